// One second-order section: audio-EQ cookbook designers, transposed direct form II in float64.
#pragma once

#include <cstdint>

namespace vn {

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0; // feed-forward, divided by a0
    double a1 = 0, a2 = 0;         // feedback, divided by a0
    double s1 = 0, s2 = 0;         // state

    // Designers change the coefficients only. Frequencies are clamped to 5 Hz .. 0.48 fs and q to at
    // least 0.05; a request with a non-finite argument, or one that yields non-finite coefficients,
    // keeps the previous design.
    void lowpass(double fs, double f, double q);
    void highpass(double fs, double f, double q);
    void lowShelf(double fs, double f, double q, double gainDb);
    void highShelf(double fs, double f, double q, double gainDb);
    void peak(double fs, double f, double q, double gainDb);

    // |H| at f (not clamped).
    double magnitude(double fs, double f) const;

    float process(float input) {
        const double x = input;
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return static_cast<float>(y);
    }

    void processBlock(float* buffer, int32_t n) {
        double z1 = s1, z2 = s2;
        for (int32_t i = 0; i < n; ++i) {
            const double x = buffer[i];
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            buffer[i] = static_cast<float>(y);
        }
        s1 = z1;
        s2 = z2;
    }

    void reset() { s1 = s2 = 0; }

private:
    void store(double nb0, double nb1, double nb2, double a0, double na1, double na2);
};

// Two independent sections run side by side in the two lanes of one vector, each lane doing exactly what
// Biquad::process does (float in, float64 arithmetic, float out). Load from and store back to the pair.
struct BiquadLanes {
    using Double2 = double __attribute__((vector_size(16)));
    using Float2 = float __attribute__((vector_size(8)));

    Double2 b0, b1, b2, a1, a2, s1, s2;

    BiquadLanes(const Biquad& first, const Biquad& second)
        : b0{first.b0, second.b0}, b1{first.b1, second.b1}, b2{first.b2, second.b2}, a1{first.a1, second.a1},
          a2{first.a2, second.a2}, s1{first.s1, second.s1}, s2{first.s2, second.s2} {}

    Float2 process(Float2 input) {
        const Double2 x = __builtin_convertvector(input, Double2);
        const Double2 y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return __builtin_convertvector(y, Float2);
    }

    void storeTo(Biquad& first, Biquad& second) const {
        first.s1 = s1[0];
        first.s2 = s2[0];
        second.s1 = s1[1];
        second.s2 = s2[1];
    }
};

} // namespace vn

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
    // A one-pole high-pass (x minus y += (x - y) c1) into a one-pole low-pass (y += (y_in - y) c2) as one
    // section: p1 (1 - z^-1) c2 / ((1 - p1 z^-1) (1 - p2 z^-1)), pn = 1 - cn.
    void onePoles(float c1, float c2);

    // |H| at f (not clamped).
    double magnitude(double fs, double f) const;

    float process(float input) {
        const double x = input;
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return static_cast<float>(y);
    }

    // In place. Blocks of eight and more run the look-ahead form: eight outputs and the state eight samples
    // on, each straight from the state and the inputs (float64). It is the same filter, differing from the
    // per-sample form by rounding only; the state carries over as `process` keeps it, and a new design
    // takes effect at the next call (remaking the form's tables costs about what ten samples do).
    void processBlock(float* buffer, int32_t n) {
        if (n >= 8) {
            processLookAhead(buffer, n);
            return;
        }
        for (int32_t i = 0; i < n; ++i)
            buffer[i] = process(buffer[i]);
    }

    // The per-sample form over a block, bit for bit what `process` gives one sample at a time (for code
    // that must match a per-sample form exactly, such as lanes running sections side by side).
    void processSamples(float* buffer, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            buffer[i] = process(buffer[i]);
    }

    void reset() { s1 = s2 = 0; }

    // Tables of the look-ahead form for the coefficients they were made for (NaN before the first block),
    // made again whenever those differ. With A, B the state's step (s' = A s + B x, y = s1 + b0 x):
    struct LookAhead {
        double b0 = __builtin_nan(""), b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double fromS1[8] = {}, fromS2[8] = {}; // y[k]'s share of s1 and s2 (the first row of A^k)
        double response[16] = {};              // seven zeros, the impulse response h[0..7], a zero
        double toState[16] = {};               // the new state's share of x[j]: A^(7-j) B at [2j], [2j+1]
        // A^8 by columns, each followed by the remainder the doubles leave (the state goes round this step
        // for the life of a note, so it is kept about twice as exact): A^8 e1, its rest, A^8 e2, its rest.
        double step[8] = {};
    };

    // The tables for the current design, made again first if the design changed since they were made.
    const LookAhead& lookAheadTables();

private:
    void store(double nb0, double nb1, double nb2, double a0, double na1, double na2);
    void processLookAhead(float* buffer, int32_t n);

    LookAhead lookAhead_;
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

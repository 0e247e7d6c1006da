// Octave: a sub octave from a square wave that flips once per period of the low-passed fundamental, an
// upper octave from full-wave rectification, mixed with the dry signal.
#pragma once

#include <cstdint>

namespace vn {

class Octave {
public:
    void prepare(double rate);
    // Once per slice: the three mix knobs, 0..1 each.
    void setParams(float sub, float up, float dry);
    void process(float* buffer, int32_t n);
    // Clears the filters and envelope, re-arms the divider; the mix gains stand at their targets.
    void reset();

    // The filters are cookbook low- and high-passes: b0 (1 + z^-1)^2 / A(z) and b0 (1 - z^-1)^2 / A(z). Each
    // pair in a row runs as its zeros, gathered into one short sum on the input (Zeros), then its two
    // recursions on their poles (Poles), float64 throughout; the three paths are rounded to float at their
    // ends only.
    struct Poles {
        double a1 = 0, a2 = 0, y1 = 0, y2 = 0;
        // The denominator of a low- or high-pass design at rate (frequency and q as Biquad's designers take
        // them); gives its b0.
        double lowpass(double rate, double f, double q);
        double highpass(double rate, double f, double q);
        void reset() { y1 = y2 = 0; }
        double process(double u) { return step(u, y1, y2, a1, a2); }
        // y = (u - a2 y2) - a1 y1, on lanes of any width: the newest output's term last, so that a sample
        // waits on the one before for one product and one subtraction.
        template <class V> [[gnu::always_inline]] static V step(V u, V& y1, V& y2, V a1, V a2) {
            const V y = (u - a2 * y2) - a1 * y1;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    // The zeros of two sections in a row, x0 the newest input: two low-passes, gain (1 + z^-1)^4, and a
    // high-pass into a low-pass, gain (1 - z^-2)^2.
    struct Zeros {
        template <class V>
        [[gnu::always_inline]] static V lowpasses(V x0, V x1, V x2, V x3, V x4, V gain, V four, V six) {
            return gain * (((x0 + x4) + four * (x1 + x3)) + six * x2);
        }
        template <class V> [[gnu::always_inline]] static V bandpass(V x0, V x2, V x4, V gain) {
            return gain * ((x0 + x4) - (x2 + x2));
        }
    };

private:
    // The square wave: it flips on a rise of the fundamental through a fifth of its envelope and re-arms on
    // the fall below its negative, once per period. Gives the fundamental times the square wave.
    struct Divider {
        float envelope, release, sign;
        bool armed;
        float operator()(float f);
    };
    // The three gains, each moving by its step every sample.
    struct Mix {
        float dry, sub, up, dryStep, subStep, upStep;
        float operator()(float x, float upper, float lower) {
            dry += dryStep;
            sub += subStep;
            up += upStep;
            return up * upper + dry * x + sub * lower;
        }
    };
    // kDivide: how far the sub-octave filters run behind the envelope, the length of the divider's passes
    // (whole groups of eight, one bit each in a 64-bit word).
    static constexpr int32_t kRun = 512, kLag = 8, kDivide = 64;
    static_assert(kDivide % 8 == 0 && kDivide <= 64);
    template <bool Ramp> void pipelinedAvx2(float* buffer, int32_t m, Mix& mix, Divider& divider);
    void perSample(float* buffer, int32_t n, Mix& mix, Divider& divider);

    double sampleRate_ = 384000.0;
    Poles fundamental1_, fundamental2_;                        // 500 Hz low-passes
    Poles sub1_, sub2_;                                        // 380 Hz low-passes on the square wave
    Poles upHighpass_;                                         // 90 Hz: the rectifier's DC out
    Poles upLowpass_;                                          // 5000 Hz
    double fundamentalZeros_ = 0, subZeros_ = 0, upZeros_ = 0; // the pairs' b0 products
    double inputs_[4] = {};                                    // the last four inputs, the newest last
    double squares_[4] = {};                                   // the last four of the square wave
    float dryGain_ = 0.8f, subGain_ = 1.2f, upGain_ = 0.0f;
    float envelope_ = 0.0f;
    float envRelease_ = 0.0f;
    float subTarget_ = 1.2f, upTarget_ = 0.0f, dryTarget_ = 0.8f;
    int32_t sign_ = 1;
    bool armed_ = true;
};

} // namespace vn

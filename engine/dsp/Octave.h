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

    // A low- or high-pass section in direct form I, float64 throughout (input, output and state):
    // y = b0 (x + x2) + b1 x1 - a2 y2 - a1 y1, the newest output's term last, so that a sample waits on the
    // one before for one product and one subtraction only. The cookbook designs have b2 = b0.
    struct Section {
        double b0 = 1, b1 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        // The designs at rate, frequency and q as Biquad's designers take them.
        void lowpass(double rate, double f, double q);
        void highpass(double rate, double f, double q);
        void reset() { x1 = x2 = y1 = y2 = 0; }
        double process(double x) { return step(x, x1, x2, y1, y2, b0, b1, a1, a2); }
        // One sample on lanes of any width, each lane doing these operations in this order.
        template <class V>
        [[gnu::always_inline]] static V step(V x, V& x1, V& x2, V& y1, V& y2, V b0, V b1, V a1, V a2) {
            const V y = ((b0 * (x + x2) + b1 * x1) - a2 * y2) - a1 * y1;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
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
    Section fundamental1_, fundamental2_; // 500 Hz low-passes
    Section sub1_, sub2_;                 // 380 Hz low-passes on the square wave
    Section upHighpass_;                  // 90 Hz: the rectifier's DC out
    Section upLowpass_;                   // 5000 Hz
    float dryGain_ = 0.8f, subGain_ = 1.2f, upGain_ = 0.0f;
    float envelope_ = 0.0f;
    float envRelease_ = 0.0f;
    float subTarget_ = 1.2f, upTarget_ = 0.0f, dryTarget_ = 0.8f;
    int32_t sign_ = 1;
    bool armed_ = true;
};

} // namespace vn

// Octave: a sub octave from a square wave that flips once per period of the low-passed fundamental, an
// upper octave from full-wave rectification, mixed with the dry signal.
#pragma once

#include "dsp/Biquad.h"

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
    void pipelined(float* buffer, int32_t m, Mix& mix, Divider& divider);
    template <bool Ramp> void pipelinedAvx2(float* buffer, int32_t m, Mix& mix, Divider& divider);
    void perSample(float* buffer, int32_t n, Mix& mix, Divider& divider);

    double sampleRate_ = 384000.0;
    Biquad fundamental1_, fundamental2_; // 500 Hz low-passes
    Biquad sub1_, sub2_;                 // 380 Hz low-passes on the square wave
    Biquad upHighpass_;                  // 90 Hz: the rectifier's DC out
    Biquad upLowpass_;                   // 5000 Hz
    float dryGain_ = 0.8f, subGain_ = 1.2f, upGain_ = 0.0f;
    float envelope_ = 0.0f;
    float envRelease_ = 0.0f;
    float subTarget_ = 1.2f, upTarget_ = 0.0f, dryTarget_ = 0.8f;
    int32_t sign_ = 1;
    bool armed_ = true;
};

} // namespace vn

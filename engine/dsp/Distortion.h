// Distortion: a bright, mid-heavy signal driven hard into a cubic clipper, then a resonant low-pass
// filter control and a DC blocker.
#pragma once

#include "dsp/Biquad.h"
#include "dsp/GainRamp.h"
#include "dsp/OnePole.h"

#include <cstdint>

namespace vn {

class Distortion {
public:
    void prepare(double rate);
    // Once per slice: gain 0..1 (+8..+50 dB), filter 0..1 (700 Hz .. 14 kHz), level in dB.
    void setParams(float gain, float tone, float levelDb);
    void process(float* buffer, int32_t n);
    // Clears every filter state; the output level stands at its target.
    void reset();

private:
    static constexpr int32_t kRun = 512;
    void pipelined(float* buffer, int32_t m);
    void pipelinedWide(float* buffer, int32_t m); // AVX2
    void perSample(float* buffer, int32_t n);
    void derive(bool gain, bool tone);

    double sampleRate_ = 384000.0;
    float gainKnob_ = 0.5f, toneKnob_ = 0.5f, levelDb_ = 0.0f;

    OnePole input_;   // 40 Hz: the input high-pass
    OnePole low_;     // 60 Hz
    OnePole mid_;     // 1500 Hz: above it the signal is pushed 2.5 times harder
    OnePole dc_;      // 25 Hz: the DC blocker after the clipper
    OnePole preClip_; // 1800 Hz .. 20 kHz, darker as the gain rises
    Biquad filter_;   // 700 Hz .. 14 kHz low-pass, Q 0.6
    GainRamp ramp_;
    float drive_ = 1.0f;
    float level_ = 1.0f;
};

} // namespace vn

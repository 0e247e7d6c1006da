// Distortion: a bright, mid-heavy signal driven hard into a cubic clipper, then a resonant low-pass
// filter control and a DC blocker.
#pragma once

#include "dsp/Biquad.h"
#include "dsp/GainRamp.h"
#include "dsp/LinearSteps.h"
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
    void derive(bool gain, bool tone);

    double sampleRate_ = 384000.0;
    float gainKnob_ = 0.5f, toneKnob_ = 0.5f, levelDb_ = 0.0f;

    // The designs (the one-poles' coefficients, the section's); the states live below.
    OnePole input_;   // 40 Hz: the input high-pass
    OnePole low_;     // 60 Hz
    OnePole mid_;     // 1500 Hz: above it the signal is pushed 2.5 times harder
    OnePole preClip_; // 1800 Hz .. 20 kHz, darker as the gain rises
    OnePole dc_;      // 25 Hz: the DC blocker after the clipper
    Biquad filter_;   // 700 Hz .. 14 kHz low-pass, Q 0.6
    // Everything before the clipper as one system (states: the input, 60 Hz, 1500 Hz and pre-clip
    // low-passes), and the filter into the DC blocker as another (the section's s1, s2, the blocker's
    // low-pass), in float64.
    LinearSteps<4> front_;
    LinearSteps<3> back_;
    double frontState_[4] = {};
    double backState_[3] = {};
    GainRamp ramp_;
    float drive_ = 1.0f;
    float level_ = 1.0f;
};

} // namespace vn

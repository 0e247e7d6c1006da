// Overdrive: the mids clipped softly and laid back beside the clean signal, then a tone low-pass.
#pragma once

#include "dsp/Biquad.h"
#include "dsp/GainRamp.h"
#include "dsp/PoleScan.h"

#include <cstdint>

namespace vn {

class Overdrive {
public:
    void prepare(double rate);
    // Once per slice: drive 0..1 (+6..+44 dB into the clipper), tone 0..1 (650..7150 Hz), level in dB.
    void setParams(float drive, float tone, float levelDb);
    void process(float* buffer, int32_t n);
    // Clears every filter state; the output level stands at its target.
    void reset();

private:
    static constexpr int32_t kRun = 512;
    template <bool Wide> void passes(float* buffer, int32_t m);
    void block(float* buffer, int32_t m);
    void blockWide(float* buffer, int32_t m); // AVX2
    void perSample(float* buffer, int32_t n);
    void derive(bool tone);

    double sampleRate_ = 384000.0;
    float driveKnob_ = 0.5f, toneKnob_ = 0.5f, levelDb_ = 0.0f;

    // One-poles with double state; a high-pass is its input minus the low-pass.
    scan::Pole low_;  // 30 Hz: the input high-pass
    scan::Pole mid_;  // 720 Hz: what the clipper does not see
    scan::Pole tone_; // 650 Hz .. 7150 Hz
    Biquad top_;      // 7500 Hz low-pass
    GainRamp ramp_;
    float drive_ = 1.0f;
    float level_ = 1.0f;
};

} // namespace vn

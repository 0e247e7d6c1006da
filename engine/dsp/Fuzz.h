// Fuzz: a biased, asymmetric first stage into a hard second stage, with a tone control that blends a
// dark and a bright band.
#pragma once

#include "dsp/GainRamp.h"
#include "dsp/PoleScan.h"

#include <cstdint>

namespace vn {

class Fuzz {
public:
    void prepare(double rate);
    // Once per slice: fuzz 0..1 (+14..+48 dB), tone 0 (dark) .. 1 (bright), level in dB.
    void setParams(float fuzz, float tone, float levelDb);
    void process(float* buffer, int32_t n);
    // Clears every filter state; the output level stands at its target.
    void reset();

private:
    static constexpr int32_t kRun = 512;
    template <bool Wide> void passes(float* buffer, int32_t m);
    void block(float* buffer, int32_t m);
    void blockWide(float* buffer, int32_t m); // AVX2
    void perSample(float* buffer, int32_t n);

    double sampleRate_ = 384000.0;
    // One-poles with double state; a high-pass is its input minus the low-pass.
    scan::Pole input_;      // 80 Hz high-pass
    scan::Pole couple1_;    // 100 Hz high-pass after the first stage
    scan::Pole couple2_;    // 100 Hz high-pass after the second stage
    scan::Pole brightCut_;  // 1100 Hz: the bright band is what lies above it
    scan::Pole interstage_; // 5000 Hz low-pass into the second stage
    scan::Pole top_;        // 3500 Hz low-pass
    scan::Pole dark_;       // 450 Hz low-pass
    GainRamp ramp_;
    float drive_ = 1.0f;
    float level_ = 1.0f;
    float tone_ = 0.5f;
};

} // namespace vn

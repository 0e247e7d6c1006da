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
    // Each also scales its output.
    template <bool Wide> void passes(float* buffer, int32_t m, float scale);
    void block(float* buffer, int32_t m, float scale);
    void blockWide(float* buffer, int32_t m, float scale); // AVX2
    void perSample(float* buffer, int32_t n, float scale);
    template <class V> V frontStep(V* s, V x, V& high) const;
    template <class V> V backStep(V* s, V v) const;
    void derive(bool tone);

    double sampleRate_ = 384000.0;
    float driveKnob_ = 0.5f, toneKnob_ = 0.5f, levelDb_ = 0.0f;

    // One-poles with double state; a high-pass is its input minus the low-pass.
    scan::Coeffs low_;  // 30 Hz: the input high-pass
    scan::Coeffs mid_;  // 720 Hz: what the clipper does not see
    scan::Coeffs tone_; // 650 Hz .. 7150 Hz
    Biquad top_;        // 7500 Hz low-pass (its design)
    // The two high-passes as one system (states: the 30 Hz and 720 Hz low-passes), the tone low-pass into
    // the top low-pass as another (the tone's state, the section's s1, s2), and the tables that finish
    // their outputs: the clean signal, the clipper's input, the output.
    scan::System<2> front_;
    scan::System<3> back_;
    scan::Double4 cleanTable_[scan::kMaxLength][2] = {};
    scan::Double4 clipTable_[scan::kMaxLength][2] = {};
    scan::Double4 outTable_[scan::kMaxLength][3] = {};
    GainRamp ramp_;
    float drive_ = 1.0f;
    float level_ = 1.0f;
};

} // namespace vn

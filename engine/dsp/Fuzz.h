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
    // Each also scales its output.
    template <bool Wide> void passes(float* buffer, int32_t m, float scale);
    void block(float* buffer, int32_t m, float scale);
    void blockWide(float* buffer, int32_t m, float scale); // AVX2
    void perSample(float* buffer, int32_t n, float scale);

    template <class V> V firstStep(V* s, V x) const;
    template <class V> V secondStep(V* s, V c) const;
    template <class V> V thirdStep(V* s, V d, double darkGain, double brightGain) const;
    void tables();

    double sampleRate_ = 384000.0;
    // One-poles with double state; a high-pass is its input minus the low-pass.
    scan::Coeffs input_;      // 80 Hz high-pass
    scan::Coeffs couple1_;    // 100 Hz high-pass after the first stage
    scan::Coeffs couple2_;    // 100 Hz high-pass after the second stage
    scan::Coeffs brightCut_;  // 1100 Hz: the bright band is what lies above it
    scan::Coeffs interstage_; // 5000 Hz low-pass into the second stage
    scan::Coeffs top_;        // 3500 Hz low-pass
    scan::Coeffs dark_;       // 450 Hz low-pass
    // The linear parts between the clippers as systems, and the tables that finish their outputs.
    scan::System<1> first_;  // the input high-pass
    scan::System<2> second_; // the coupling high-pass into the interstage low-pass
    scan::System<4> third_;  // the coupling high-pass, the top low-pass, the dark low-pass, the bright cut
    scan::Double4 firstTable_[scan::kMaxLength][1] = {};
    scan::Double4 secondTable_[scan::kMaxLength][2] = {};
    scan::Double4 thirdTable_[scan::kMaxLength][4] = {};
    GainRamp ramp_;
    float drive_ = 1.0f;
    float level_ = 1.0f;
    float tone_ = 0.5f;
};

} // namespace vn

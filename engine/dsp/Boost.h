// Boost: a clean gain with a tone control that thins the lows and lifts the highs; flat at tone 0.
#pragma once

#include "dsp/Biquad.h"
#include "dsp/GainRamp.h"
#include "dsp/LinearSteps.h"

#include <cstdint>

namespace vn {

class Boost {
public:
    void prepare(double rate);
    // Once per slice: gain in dB, tone 0..1 (low shelf down to -14 dB, high shelf up to +5 dB).
    void setParams(float gainDb, float tone);
    void process(float* buffer, int32_t n);
    // Clears both filter states; the output level stands at its target.
    void reset();

private:
    void derive(bool tone);

    double sampleRate_ = 384000.0;
    float gainDb_ = 8.0f, tone_ = 0.0f;
    Biquad lowShelf_;        // its design and state
    Biquad highShelf_;       // after the low shelf
    LinearSteps<4> shelves_; // both shelves as one system: their states (s1, s2) one after the other
    GainRamp ramp_;
    float level_ = 1.0f;
};

} // namespace vn

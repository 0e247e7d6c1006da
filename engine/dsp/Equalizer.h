// Five-band stereo equaliser: low shelf, three peaks and a high shelf at fixed frequencies, then a level.
#pragma once

#include "dsp/Biquad.h"
#include "dsp/GainRamp.h"

#include <cstdint>

namespace vn {

class Equalizer {
public:
    static constexpr int kBands = 5;
    static constexpr double kFreqs[kBands] = {100.0, 330.0, 900.0, 2400.0, 6000.0};

    void prepare(double rate);
    // Once per slice: the five band gains in dB and the output level in dB. Null bands leave them as
    // they are.
    void setParams(const float* bandsDb, float levelDb);
    void process(float* left, float* right, int32_t n);
    // Clears all ten filter states; both output levels stand at their target.
    void reset();

private:
    void derive();

    double sampleRate_ = 48000.0;
    float bandsDb_[kBands] = {};
    Biquad left_[kBands];
    Biquad right_[kBands];
    GainRamp leftRamp_, rightRamp_;
    float level_ = 1.0f;
};

} // namespace vn

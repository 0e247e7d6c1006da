// Stereo modulation: chorus, flanger, phaser, tremolo, vibrato, rotary speaker and vibe, driven by one LFO.
#pragma once

#include "dsp/DelayLine.h"

#include <cstdint>
#include <vector>

namespace vn {

class Modulation {
public:
    enum Mode : int32_t { kChorus, kFlanger, kPhaser, kTremolo, kVibrato, kRotary, kVibe };

    // Allocates both delay lines (at least 40 ms each).
    void prepare(double fs);
    // Once per slice.
    void setParams(int32_t mode, float rate, float depth, float mix, float feedback);
    // Replaces the pair with its processed version; never allocates.
    void process(float* left, float* right, int32_t n);
    // Clears the lines and every filter state; the LFO keeps its phase.
    void reset();

    float lfoPhase() const { return phase; }

private:
    // At most 64 frames: the LFOs, read positions and coefficients for them first, then the recursions.
    void processChunk(float* left, float* right, int32_t n);

    double sampleRate = 48000;
    std::vector<float> lineLeft, lineRight;
    int32_t mask = 0;
    int32_t writeIndex = 0;
    int32_t mode = kChorus;
    float phase = 0;
    float rate = 0;
    float depth = 0;
    float mix = 0;
    float feedback = 0;
    float makeup = 1;
    float allpass[2][6] = {};
    float feedbackState[2] = {};
    float drum[2] = {};
    float drumCoeff = 0;
};

} // namespace vn

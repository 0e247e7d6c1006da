// Compressor with a 6 dB soft knee, make-up gain, an output limiter and a dry blend (parallel
// compression). The gain reduction is worked out in decibels once every 8 samples; the gain in between
// moves in a straight line.
#pragma once

#include "dsp/LevelEnvelope.h"

#include <cstdint>

namespace vn {

class Compressor {
public:
    void prepare(double rate);
    // Once per slice: sustain 0..1 (threshold -14..-42 dB, ratio 3..12), attack in ms, output level in
    // dB, blend 0 (dry) .. 1 (compressed).
    void setParams(float sustain, float attackMs, float levelDb, float blend);
    void process(float* buffer, int32_t n);
    // Clears the envelope and reduction; the gain starts at the make-up gain, the limiter open.
    void reset();

    // The samples one chunk of the passes covers.
    static constexpr int32_t kChunk = 64;

private:
    struct Groups;
    void derive();
    template <class V> void run(float* buffer, int32_t n);
    void runAvx2(float* buffer, int32_t n);
    template <class Lanes> void wantedReductions(Groups& groups);
    template <class Lanes> void gains(Groups& groups);

    double sampleRate_ = 384000.0;
    float sustain_ = 0.5f, attackMs_ = 5.0f, levelDb_ = 0.0f;

    LevelEnvelope follower_;
    double envelope_ = 0.0;
    float reductionDb_ = 0.0f;
    double gain_ = 1.0;
    float gainTarget_ = 1.0f;
    double gainStep_ = 0.0;
    float envAttack_ = 0.0f;
    float envRelease_ = 0.0f;
    float reductionAttack_ = 0.0f;
    float reductionRelease_ = 0.0f;
    float limiterRelease_ = 0.0f;
    double limiterKeep_ = 1.0;
    double limiterPowers_[8] = {}; // limiterKeep_ to the 1st .. 8th
    double limiterOpen_ = 0.0;     // 1 less the limiter's gain
    float thresholdDb_ = 0.0f;
    float ratio_ = 1.0f;
    float makeupDb_ = 0.0f;
    float blend_ = 1.0f;
    float ceiling_ = 1.0f;
    int32_t countdown_ = 0;
};

} // namespace vn

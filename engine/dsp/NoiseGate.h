// Noise gate at the device rate: opens when the level envelope passes the threshold, stays open down to
// 6 dB below it, holds 35 ms after the level last stood above that, then fades out with the release time.
#pragma once

#include <cstdint>

namespace vn {

class NoiseGate {
public:
    void prepare(double rate);
    // Once per slice: threshold in dB, release time constant in ms.
    void setParams(float thresholdDb, float releaseMs);
    void process(float* buffer, int32_t n);
    // Clears the envelope, gain, hold and open state: the gate starts closed, as after prepare.
    void reset();

    // The gain in use, 0 (closed) .. 1 (open); the gate meter shows it.
    float gain() const { return gain_; }

private:
    void derive();

    double sampleRate_ = 48000.0;
    float thresholdDb_ = -64.0f;
    float releaseMs_ = 90.0f;

    float envelope_ = 0.0f;
    float gain_ = 0.0f;
    float openLevel_ = 0.0f;
    float closeLevel_ = 0.0f;
    float envAttack_ = 0.0f;
    float envRelease_ = 0.0f;
    float gainAttack_ = 0.0f;
    float gainRelease_ = 0.0f;
    int32_t holdCount_ = 0;
    int32_t holdSamples_ = 0;
    bool open_ = false;
};

} // namespace vn

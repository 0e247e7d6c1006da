/*
 * Each sample updates a level envelope, the envelope settles whether the gate is open, and a
 * second smoother moves the gain towards 1 or 0. Members carry this state between calls, so
 * consecutive blocks join without a jump. Call prepare before process: with the initial zero
 * coefficients the gain stays at 0.
 */
#include "dsp/NoiseGate.h"

#include "dsp/Formulas.h"

#include <cmath>

namespace vn {

void NoiseGate::prepare(double rate) {
    sampleRate_ = rate;
    envAttack_ = smoothingCoeff(0.0003, rate);
    envRelease_ = smoothingCoeff(0.025, rate);
    gainAttack_ = smoothingCoeff(0.0008, rate);
    holdSamples_ = static_cast<int32_t>(0.035 * rate);
    // Needs the new sampleRate_, because the release coefficient depends on it.
    derive();
    reset();
}

void NoiseGate::setParams(float thresholdDb, float releaseMs) {
    thresholdDb_ = thresholdDb;
    releaseMs_ = releaseMs;
    derive();
}

void NoiseGate::derive() {
    openLevel_ = dbToGain(thresholdDb_);
    // At -64 dB this is -70 dB; the gap stops a level hovering around the threshold from toggling
    // the gate.
    closeLevel_ = dbToGain(thresholdDb_ - 6.0f);
    gainRelease_ = smoothingCoeff(releaseMs_ / 1000.0, sampleRate_);
}

void NoiseGate::reset() {
    envelope_ = 0.0f;
    gain_ = 0.0f;
    holdCount_ = 0;
    open_ = false;
}

void NoiseGate::process(float* buffer, int32_t n) {
    float env = envelope_;
    float g = gain_;
    int32_t hold = holdCount_;
    bool open = open_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = buffer[i];
        const float level = std::fabs(x);
        env += (level - env) * (level > env ? envAttack_ : envRelease_);
        if (env > openLevel_) {
            open = true;
            hold = holdSamples_;
        } else if (open) {
            // Refilled between the two levels too, so the countdown, about 1680 samples at 48 kHz,
            // runs only at or below closeLevel_.
            if (env > closeLevel_)
                hold = holdSamples_;
            else if (hold > 0)
                --hold;
            else
                open = false;
        }
        const float target = open ? 1.0f : 0.0f;
        g += (target - g) * (target > g ? gainAttack_ : gainRelease_);
        buffer[i] = x * g;
    }
    envelope_ = env;
    gain_ = g;
    holdCount_ = hold;
    open_ = open;
}

} // namespace vn

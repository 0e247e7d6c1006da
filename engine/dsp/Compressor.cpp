#include "dsp/Compressor.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>

namespace vn {

void Compressor::prepare(double rate) {
    sampleRate_ = rate;
    envAttack_ = smoothingCoeff(0.0003, rate);
    envRelease_ = smoothingCoeff(0.06, rate);
    reductionRelease_ = static_cast<float>(1.0 - std::exp(-8.0 / (0.2 * rate)));
    limiterRelease_ = smoothingCoeff(0.008, rate);
    derive();
    reset();
}

void Compressor::setParams(float sustain, float attackMs, float levelDb, float blend) {
    sustain_ = sustain;
    attackMs_ = attackMs;
    levelDb_ = levelDb;
    blend_ = blend;
    derive();
}

void Compressor::derive() {
    const float t = -14.0f - 28.0f * sustain_;
    const float r = 3.0f + 9.0f * sustain_;
    thresholdDb_ = t;
    ratio_ = r;
    // The reduction is updated once per 8 samples, so its coefficient covers 8 samples.
    reductionAttack_ = static_cast<float>(1.0 - std::exp(-8.0 / (attackMs_ * 0.001 * sampleRate_)));
    makeupDb_ = 6.5f * sustain_ - 0.55f * t * (1.0f - 1.0f / r) - 6.6f + levelDb_;
    // The compressed level of a -6 dB input, plus 4 dB.
    ceiling_ = dbToGain((-6.0f - t) / r + t + makeupDb_ + 4.0f);
}

void Compressor::reset() {
    envelope_ = 0.0f;
    reductionDb_ = 0.0f;
    gain_ = gainTarget_ = dbToGain(makeupDb_);
    gainStep_ = 0.0f;
    countdown_ = 0;
    limiterGain_ = 1.0f;
}

void Compressor::process(float* buffer, int32_t n) {
    const float t = thresholdDb_;
    const float r = 1.0f - 1.0f / ratio_;
    const float dry = 1.0f - blend_, wet = blend_;
    float env = envelope_, reduction = reductionDb_;
    float g = gain_, step = gainStep_, limiter = limiterGain_;
    int32_t countdown = countdown_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = buffer[i];
        const float level = std::fabs(x);
        env += (level - env) * (level > env ? envAttack_ : envRelease_);
        if (countdown == 0) {
            countdown = 7;
            const float over = 20.0f * std::log10(std::max(env, 1e-9f)) - t;
            float wanted = 0.0f;
            if (over >= 3.0f)
                wanted = over * r;
            else if (over > -3.0f)
                wanted = r * (over + 3.0f) * (over + 3.0f) / 12.0f; // 6 dB soft knee
            reduction += (wanted - reduction) * (wanted > reduction ? reductionAttack_ : reductionRelease_);
            gainTarget_ = dbToGain(makeupDb_ - reduction);
            step = (gainTarget_ - g) / 8.0f;
        } else {
            --countdown;
        }
        g += step;
        const float y = g * x;
        const float peak = std::fabs(y);
        if (ceiling_ < limiter * peak)
            limiter = ceiling_ / peak;
        else
            limiter += (1.0f - limiter) * limiterRelease_;
        buffer[i] = dry * x + wet * limiter * y;
    }
    envelope_ = env;
    reductionDb_ = reduction;
    gain_ = g;
    gainStep_ = step;
    limiterGain_ = limiter;
    countdown_ = countdown;
}

} // namespace vn

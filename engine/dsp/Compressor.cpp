#include "dsp/Compressor.h"

#include "dsp/Decibels.h"
#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

namespace {

// The 8-sample groups the envelope started in one chunk: where each starts and its envelope, then its
// gain.
struct Groups {
    static constexpr int32_t kMax = Compressor::kChunk / 8 + 1;
    int32_t starts[kMax];
    alignas(16) float values[kMax + 3];
    int32_t count = 0, taken = 0;
};

} // namespace

// The work goes in chunks of kChunk samples: one loop runs the envelope over a chunk and, beside it, the
// gain ramp, limiter and blend over the chunk before, two chains that wait on nothing of each other,
// so their latencies overlap. Between the loops the gain computer works out the gains of the groups
// the envelope started, four at a time. The state lives in locals, where stores to the buffer cannot
// reach it.
void Compressor::process(float* buffer, int32_t n) {
    const float attack = envAttack_, release = envRelease_;
    float env = envelope_;
    int32_t countdown = countdown_;
    const auto envelopeAt = [&](const float* x, int32_t i, Groups& groups) __attribute__((always_inline)) {
        const float level = std::fabs(x[i]);
        env += (level - env) * (level > env ? attack : release);
        if (countdown == 0) {
            countdown = 7;
            groups.starts[groups.count] = i;
            groups.values[groups.count++] = env;
        } else {
            --countdown;
        }
    };

    // From each group's envelope to its gain: the reduction in decibels (6 dB soft knee), smoothed from
    // group to group, under the make-up gain.
    const float r = 1.0f - 1.0f / ratio_;
    const auto computeGains = [&](Groups& groups) {
        const int32_t count = groups.count;
        for (int32_t j = count; j < (count + 3) / 4 * 4; ++j)
            groups.values[j] = 1.0f;
        for (int32_t j = 0; j < count; j += 4) {
            const lanes::Float4 e = lanes::load(groups.values + j);
            const lanes::Float4 floor = lanes::splat(1e-9f);
            const lanes::Float4 db = lanes::splat(20.0f) * lanes::log10Of(e < floor ? floor : e);
            lanes::store(groups.values + j, db - lanes::splat(thresholdDb_));
        }
        float reduction = reductionDb_;
        for (int32_t j = 0; j < count; ++j) {
            const float over = groups.values[j];
            float wanted = 0.0f;
            if (over >= 3.0f)
                wanted = over * r;
            else if (over > -3.0f)
                wanted = r * (over + 3.0f) * (over + 3.0f) / 12.0f;
            reduction += (wanted - reduction) * (wanted > reduction ? reductionAttack_ : reductionRelease_);
            groups.values[j] = makeupDb_ - reduction;
        }
        reductionDb_ = reduction;
        for (int32_t j = 0; j < count; j += 4)
            lanes::store(groups.values + j, lanes::dbToGainOf(lanes::load(groups.values + j)));
        if (count > 0) gainTarget_ = groups.values[count - 1];
    };

    // The gain moves in a straight line to each group's gain over its 8 samples; the limiter catches
    // what passes the ceiling and lets go with its release.
    const float dry = 1.0f - blend_, wet = blend_, ceiling = ceiling_, letGo = limiterRelease_;
    float g = gain_, step = gainStep_, limiter = limiterGain_;
    const auto outputAt = [&](float* x, int32_t i, Groups& groups) __attribute__((always_inline)) {
        if (groups.taken < groups.count && groups.starts[groups.taken] == i)
            step = (groups.values[groups.taken++] - g) / 8.0f;
        const float in = x[i];
        g += step;
        const float y = g * in;
        const float peak = std::fabs(y);
        if (ceiling < limiter * peak)
            limiter = ceiling / peak;
        else
            limiter += (1.0f - limiter) * letGo;
        x[i] = dry * in + wet * limiter * y;
    };

    Groups current, previous;
    float* previousAt = buffer;
    int32_t previousLength = 0;
    for (int32_t at = 0; at < n || previousLength > 0;) {
        const int32_t length = std::min(kChunk, n - at);
        float* chunk = buffer + at;
        current.count = 0;
        const int32_t both = std::min(length, previousLength);
        int32_t i = 0;
        for (; i < both; ++i) {
            envelopeAt(chunk, i, current);
            outputAt(previousAt, i, previous);
        }
        for (int32_t k = i; k < length; ++k)
            envelopeAt(chunk, k, current);
        for (int32_t k = i; k < previousLength; ++k)
            outputAt(previousAt, k, previous);
        computeGains(current);
        std::swap(current, previous);
        previous.taken = 0;
        previousAt = chunk;
        previousLength = length;
        at += length;
    }
    envelope_ = env;
    countdown_ = countdown;
    gain_ = g;
    gainStep_ = step;
    limiterGain_ = limiter;
}

} // namespace vn

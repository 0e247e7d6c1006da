#include "dsp/Compressor.h"

#include "dsp/ChunkAhead.h"
#include "dsp/Decibels.h"
#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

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

// The envelopes of the 8-sample groups the envelope started in one chunk, then their gains; room for
// a whole number of eight lanes.
struct Compressor::Groups {
    alignas(32) float values[16];
    int32_t count = 0;
};

// From each group's envelope to its gain: the reduction in decibels (6 dB soft knee), smoothed from
// group to group, under the make-up gain. The decibel forms and the knee run on lanes of groups, only
// the smoothing one group after another.
template <class V> [[gnu::always_inline]] inline void Compressor::computeGains(Groups& groups) {
    constexpr int32_t kLanes = lanes::kCount<V>;
    const int32_t count = groups.count;
    const float r = 1.0f - 1.0f / ratio_;
    for (int32_t j = count; j < (count + kLanes - 1) / kLanes * kLanes; ++j)
        groups.values[j] = 1.0f;
    alignas(32) float wanted[16];
    for (int32_t j = 0; j < count; j += kLanes) {
        const V e = lanes::load<V>(groups.values + j);
        const V floor = lanes::splatOf<V>(1e-9f);
        const V over = lanes::splatOf<V>(20.0f) * lanes::log10Of(e < floor ? floor : e) -
                       lanes::splatOf<V>(thresholdDb_);
        const V three = lanes::splatOf<V>(3.0f);
        const V knee = lanes::splatOf<V>(r) * (over + three) * (over + three) / lanes::splatOf<V>(12.0f);
        const V inKnee = over > -three ? knee : lanes::splatOf<V>(0.0f);
        lanes::store(wanted + j, over >= three ? over * lanes::splatOf<V>(r) : inKnee);
    }
    float reduction = reductionDb_;
    for (int32_t j = 0; j < count; ++j) {
        const float w = wanted[j];
        reduction += (w - reduction) * (w > reduction ? reductionAttack_ : reductionRelease_);
        groups.values[j] = makeupDb_ - reduction;
    }
    reductionDb_ = reduction;
    for (int32_t j = 0; j < count; j += kLanes)
        lanes::store(groups.values + j, lanes::dbToGainOf(lanes::load<V>(groups.values + j)));
    if (count > 0) gainTarget_ = groups.values[count - 1];
}

// The work goes in chunks of kChunk samples: one loop runs the envelope over a chunk and, beside it, the
// gain ramp, limiter and blend over the chunk before, two chains that wait on nothing of each other,
// so their latencies overlap. Between the loops the gain computer works out the gains of the groups
// the envelope started. Chunks are whole groups of 8, so every chunk of a call starts its groups at the
// same offset. The state lives in locals, where stores to the buffer cannot reach it.
template <class V> [[gnu::always_inline]] inline void Compressor::run(float* buffer, int32_t n) {
    const float attack = envAttack_, release = envRelease_;
    float env = envelope_;
    const auto envelopeAt = [&](const float* x, int32_t i) __attribute__((always_inline)) {
        const float level = std::fabs(x[i]);
        // A branch rather than a select: the attack is rare, and the select would lengthen the chain.
        if (__builtin_expect(level > env, 0)) {
            asm volatile("");
            env += (level - env) * attack;
        } else {
            env += (level - env) * release;
        }
    };

    // The gain moves in a straight line to each group's gain over its 8 samples; the limiter catches
    // what passes the ceiling and lets go with its release.
    const float dry = 1.0f - blend_, wet = blend_, ceiling = ceiling_, letGo = limiterRelease_;
    float g = gain_, step = gainStep_, limiter = limiterGain_;
    const auto outputAt = [&](float* x, int32_t i) __attribute__((always_inline)) {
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

    const int32_t phase = countdown_;
    runChunkAhead<kChunk, Groups>(
        buffer, n, phase, envelopeAt, [&](Groups& current) { current.values[current.count++] = env; },
        outputAt, [&](const Groups& previous, int32_t group) { step = (previous.values[group] - g) / 8.0f; },
        [&](Groups& current) { computeGains<V>(current); });
    envelope_ = env;
    countdown_ = (phase - n % 8 + 8) % 8;
    gain_ = g;
    gainStep_ = step;
    limiterGain_ = limiter;
}

#pragma GCC push_options
#pragma GCC target("avx2")

void Compressor::runAvx2(float* buffer, int32_t n) {
    run<lanes::Float8>(buffer, n);
}

#pragma GCC pop_options

void Compressor::process(float* buffer, int32_t n) {
#if VN_HAVE_WIDE
    if (lanes::wide) {
        runAvx2(buffer, n);
        return;
    }
#endif
    run<lanes::Float4>(buffer, n);
}

} // namespace vn

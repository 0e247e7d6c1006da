#include "dsp/Compressor.h"

#include "dsp/Decibels.h"
#include "dsp/Formulas.h"
#include "dsp/Lanes.h"
#include "dsp/LevelEnvelope.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace vn {

void Compressor::prepare(double rate) {
    sampleRate_ = rate;
    envAttack_ = smoothingCoeff(0.0003, rate);
    envRelease_ = smoothingCoeff(0.06, rate);
    reductionRelease_ = static_cast<float>(1.0 - std::exp(-8.0 / (0.2 * rate)));
    limiterRelease_ = smoothingCoeff(0.008, rate);
    follower_.setCoeffs(envAttack_, envRelease_);
    limiterKeep_ = 1.0 - static_cast<double>(limiterRelease_);
    double power = 1.0;
    for (double& p : limiterPowers_)
        p = power *= limiterKeep_;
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
    envelope_ = 0.0;
    reductionDb_ = 0.0f;
    gainTarget_ = dbToGain(makeupDb_);
    gain_ = gainTarget_;
    gainStep_ = 0.0;
    countdown_ = 0;
    limiterOpen_ = 0.0;
}

// One chunk's groups on their way from envelope to gain: the envelope at each group point, then the
// reduction it asks for, then the gain; room for a whole number of eight lanes.
struct Compressor::Groups {
    alignas(32) float values[16];
    int32_t count = 0;
    int32_t at = 0, length = 0; // the chunk's samples
};

// The reduction in decibels each group's envelope asks for (6 dB soft knee), on lanes of groups.
template <class V> [[gnu::always_inline]] inline void Compressor::wantedReductions(Groups& groups) {
    constexpr int32_t kLanes = lanes::kCount<V>;
    const int32_t count = groups.count;
    const float r = 1.0f - 1.0f / ratio_;
    for (int32_t j = count; j < (count + kLanes - 1) / kLanes * kLanes; ++j)
        groups.values[j] = 1.0f;
    for (int32_t j = 0; j < count; j += kLanes) {
        const V e = lanes::load<V>(groups.values + j);
        const V floor = lanes::splatOf<V>(1e-9f);
        const V over = lanes::splatOf<V>(20.0f) * lanes::log10Of(e < floor ? floor : e) -
                       lanes::splatOf<V>(thresholdDb_);
        const V three = lanes::splatOf<V>(3.0f);
        const V knee = lanes::splatOf<V>(r) * (over + three) * (over + three) / lanes::splatOf<V>(12.0f);
        const V inKnee = over > -three ? knee : lanes::splatOf<V>(0.0f);
        lanes::store(groups.values + j, over >= three ? over * lanes::splatOf<V>(r) : inKnee);
    }
}

// The gains of the groups' levels in decibels, on lanes of groups.
template <class V> [[gnu::always_inline]] inline void Compressor::gains(Groups& groups) {
    constexpr int32_t kLanes = lanes::kCount<V>;
    for (int32_t j = groups.count; j < (groups.count + kLanes - 1) / kLanes * kLanes; ++j)
        groups.values[j] = 0.0f;
    for (int32_t j = 0; j < groups.count; j += kLanes)
        lanes::store(groups.values + j, lanes::dbToGainOf(lanes::load<V>(groups.values + j)));
}

// The work goes in chunks of kChunk samples from the group points (the call's first `phase` samples
// finish the group the last call started). The gain ramp, limiter and blend go eight samples at a time
// in double as the limiter would run letting go, one at a time where it catches a peak. The state
// lives in locals, where stores to the buffer cannot reach it.
template <class V> [[gnu::always_inline]] inline void Compressor::run(float* buffer, int32_t n) {
    using namespace blocks;
    double env = envelope_;
    const double dry = 1.0f - blend_, wet = blend_, ceiling = ceiling_, keep = limiterKeep_;
    // The gain moves in a straight line to each group's gain over its 8 samples; `open` is how far the
    // limiter is below 1: it catches what passes the ceiling and lets go with its release.
    double g = gain_, step = gainStep_, open = limiterOpen_;
    const auto one = [&](float* x, int32_t i) __attribute__((always_inline)) {
        const double in = x[i];
        g += step;
        const double y = g * in;
        const double peak = std::fabs(y);
        if (ceiling < (1.0 - open) * peak)
            open = 1.0 - ceiling / peak;
        else
            open *= keep;
        x[i] = static_cast<float>(dry * in + wet * (1.0 - open) * y);
    };
    const Double4 ramp = {1.0, 2.0, 3.0, 4.0};
    const Double4 keepLow = load(limiterPowers_), keepHigh = load(limiterPowers_ + 4);
    const double keep7 = limiterPowers_[6];
    const auto eight = [&](float* x) __attribute__((always_inline)) {
        const Double4 inLow = {x[0], x[1], x[2], x[3]}, inHigh = {x[4], x[5], x[6], x[7]};
        const Double4 gLow = splat(g) + ramp * step, gHigh = splat(g) + (ramp + 4.0) * step;
        const Double4 yLow = gLow * inLow, yHigh = gHigh * inHigh;
        const Double4 peakLow = yLow < 0.0 ? -yLow : yLow, peakHigh = yHigh < 0.0 ? -yHigh : yHigh;
        const Double4 most = peakLow > peakHigh ? peakLow : peakHigh;
        const double top = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
        // The limiter is at most 1 - a^7 open before any of the eight: below the ceiling there, it
        // catches nothing and lets go.
        if (__builtin_expect(ceiling < (1.0 - keep7 * open) * top, 0)) {
            for (int32_t k = 0; k < 8; ++k)
                one(x, k);
            return;
        }
        const Double4 openLow = keepLow * splat(open), openHigh = keepHigh * splat(open);
        const Double4 outLow = dry * inLow + wet * (1.0 - openLow) * yLow;
        const Double4 outHigh = dry * inHigh + wet * (1.0 - openHigh) * yHigh;
        for (int32_t k = 0; k < 4; ++k) {
            x[k] = static_cast<float>(outLow[k]);
            x[4 + k] = static_cast<float>(outHigh[k]);
        }
        g = gHigh[3];
        open = openHigh[3];
    };

    const int32_t phase = countdown_;
    // The group the last call started runs on.
    const int32_t lead = std::min(phase, n);
    for (int32_t i = 0; i < lead; ++i)
        follower_.step(buffer[i], env);
    for (int32_t i = 0; i < lead; ++i)
        one(buffer, i);
    // Each chunk of whole groups goes through three passes, one beside another group by group: the
    // envelope over it; a chunk later the reduction smoothed from group to group (its decibel forms
    // and knee on lanes between the passes); a chunk after that, with the gains worked out on lanes,
    // the output. So the gain computer's latency overlaps the passes' work.
    // The reduction's attack or release is picked by a mask, not a branch: which one a group takes is
    // as good as random.
    const uint32_t attack = std::bit_cast<uint32_t>(reductionAttack_);
    const uint32_t release = std::bit_cast<uint32_t>(reductionRelease_);
    const float makeup = makeupDb_;
    float reduction = reductionDb_;
    Groups stages[3];
    const int32_t chunks = (n - lead + kChunk - 1) / kChunk;
    for (int32_t c = 0; c < chunks + 2; ++c) {
        Groups& fresh = stages[c % 3];
        Groups& smoothing = stages[(c + 2) % 3];
        Groups& output = stages[(c + 1) % 3];
        fresh.count = 0;
        if (c < chunks) {
            fresh.at = lead + c * kChunk;
            fresh.length = std::min(kChunk, n - fresh.at);
            fresh.count = (fresh.length + 7) / 8;
        }
        const int32_t smoothingCount = c >= 1 ? smoothing.count : 0;
        const int32_t outputCount = c >= 2 ? output.count : 0;
        // Three whole chunks in flight (the most of a call) take the passes without the ends' tests.
        const bool whole = fresh.count == kChunk / 8 && fresh.length == kChunk &&
                           smoothingCount == kChunk / 8 && output.length == kChunk &&
                           outputCount == kChunk / 8;
        for (int32_t j = 0; whole && j < kChunk / 8; ++j) {
            fresh.values[j] = static_cast<float>(follower_.eight(buffer + fresh.at + 8 * j, env));
            const float w = smoothing.values[j];
            const uint32_t rising = 0u - static_cast<uint32_t>(w > reduction);
            reduction += (w - reduction) * std::bit_cast<float>((attack & rising) | (release & ~rising));
            smoothing.values[j] = makeup - reduction;
            step = (static_cast<double>(output.values[j]) - g) / 8.0;
            eight(buffer + output.at + 8 * j);
        }
        for (int32_t j = 0; !whole && j < std::max(fresh.count, std::max(smoothingCount, outputCount)); ++j) {
            if (j < fresh.count) {
                fresh.values[j] = static_cast<float>(
                    follower_.run(buffer + fresh.at + 8 * j, std::min(8, fresh.length - 8 * j), env));
            }
            if (j < smoothingCount) {
                const float w = smoothing.values[j];
                const uint32_t rising = 0u - static_cast<uint32_t>(w > reduction);
                reduction += (w - reduction) * std::bit_cast<float>((attack & rising) | (release & ~rising));
                smoothing.values[j] = makeup - reduction;
            }
            if (j < outputCount) {
                const int32_t from = output.at + 8 * j, to = output.at + output.length;
                step = (static_cast<double>(output.values[j]) - g) / 8.0;
                if (from + 8 <= to) {
                    eight(buffer + from);
                } else {
                    for (int32_t i = from; i < to; ++i)
                        one(buffer, i);
                }
            }
        }
        if (outputCount > 0) gainTarget_ = output.values[outputCount - 1];
        wantedReductions<V>(fresh);
        if (smoothingCount > 0) gains<V>(smoothing);
    }
    reductionDb_ = reduction;
    envelope_ = env;
    countdown_ = (phase - n % 8 + 8) % 8;
    gain_ = g;
    gainStep_ = step;
    limiterOpen_ = open;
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

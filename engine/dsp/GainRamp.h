// A gain that moves linearly to a new target over one buffer, so level changes never click.
#pragma once

#include "dsp/Lanes.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace vn {

namespace lanes {

template <class M> [[gnu::always_inline]] inline bool allSet(M m) {
    int32_t all = -1;
    for (int k = 0; k < static_cast<int>(sizeof(M) / sizeof(int32_t)); ++k)
        all &= m[k];
    return all == -1;
}

// The ramp's gains g += step, each sum rounded to float one sample after another, times the buffer;
// returns the last gain. Within one binade every rounded step adds the same amount, so a group's gains
// are guessed as g + k r in lanes, then each lane is checked to be the one before it plus the step,
// rounded as the sample loop rounds it. A group that fails the check (a binade crossed, a tie) goes one
// sample at a time, so the gains are always the sample loop's own.
template <class V>
[[gnu::always_inline]] inline float rampRun(float* buffer, int32_t n, float g, float step) {
    constexpr int kLanes = kCount<V>;
    using M = std::conditional_t<kLanes == 8, int32_t __attribute__((vector_size(32))), Mask4>;
    V from{}, upTo{};
    for (int k = 0; k < kLanes; ++k) {
        from[k] = static_cast<float>(k);
        upTo[k] = static_cast<float>(k + 1);
    }
    const V steps = splatOf<V>(step);
    int32_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const float r = (g + step) - g;
        const V base = splatOf<V>(g), rise = splatOf<V>(r);
        const V before = base + from * rise, gains = base + upTo * rise;
        const M same = std::bit_cast<M>(before + steps) == std::bit_cast<M>(gains);
        if (allSet(same) && std::bit_cast<uint32_t>(before[0]) == std::bit_cast<uint32_t>(g)) {
            store(buffer + i, load<V>(buffer + i) * gains);
            g = gains[kLanes - 1];
            continue;
        }
        for (int k = 0; k < kLanes; ++k) {
            g += step;
            buffer[i + k] *= g;
        }
    }
    for (; i < n; ++i) {
        g += step;
        buffer[i] *= g;
    }
    return g;
}

VN_WIDE inline float rampRunWide(float* buffer, int32_t n, float g, float step) {
    return rampRun<Float8>(buffer, n, g, step);
}

} // namespace lanes

struct GainRamp {
    float gain = 1.0f; // the gain in use

    void apply(float* buffer, int32_t n, float target) {
        if (n <= 0) return;
        if (gain == target) {
            shapeBlock(
                buffer, n, [target](auto x) __attribute__((always_inline)) { return x * target; });
            return;
        }
        const float step = (target - gain) / static_cast<float>(n);
        if (!std::isfinite(gain) || !std::isfinite(step)) {
            float g = gain;
            for (int32_t i = 0; i < n; ++i) {
                g += step;
                buffer[i] *= g;
            }
        }
#if VN_HAVE_WIDE
        else if (lanes::wide)
            lanes::rampRunWide(buffer, n, gain, step);
#endif
        else
            lanes::rampRun<lanes::Float4>(buffer, n, gain, step);
        gain = target;
    }

    void jump(float target) {
        gain = target;
    }
};

} // namespace vn

// The largest magnitude of a block, for the meters.
#pragma once

#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vn {

// Four running maxima, then the scalar tail. A maximum is exact in any order, and each lane keeps its
// running value when the sample is NaN, as std::max(p, |x|) does, so the result is the per-sample loop's.
inline float peakOf(const float* x, int32_t n) {
    int32_t i = 0;
    float p = 0.0f;
    if (n >= 4) {
        lanes::Float4 m = lanes::splat(0.0f);
        for (; i + 4 <= n; i += 4) {
            const lanes::Float4 a = lanes::absolute(lanes::load(x + i));
            m = m < a ? a : m;
        }
        p = std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
    }
    for (; i < n; ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

// The block's peak as peakOf finds it; false when a sample is infinite or NaN.
inline bool finitePeakOf(const float* x, int32_t n, float& peak) {
    using namespace lanes;
    const Float4 largest = splat(std::numeric_limits<float>::max());
    Float4 top = splat(0.0f);
    Mask4 finite = {-1, -1, -1, -1};
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Float4 a = absolute(load(x + i));
        finite &= a <= largest;
        top = top < a ? a : top;
    }
    bool all = (finite[0] & finite[1] & finite[2] & finite[3]) != 0;
    float p = std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
    for (; i < n; ++i) {
        all = all && std::isfinite(x[i]);
        p = std::max(p, std::fabs(x[i]));
    }
    peak = p;
    return all;
}

} // namespace vn

// The largest magnitude of a block, for the meters.
#pragma once

#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

} // namespace vn

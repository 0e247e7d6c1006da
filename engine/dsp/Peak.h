// The largest magnitude of a block, for the meters.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vn {

inline float peakOf(const float* x, int32_t n) {
    float p = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

} // namespace vn

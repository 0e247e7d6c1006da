// Memoryless shapes applied to a whole block four samples at a time. Each lane does the same IEEE
// operations in the same order as the scalar formula (no fused or reordered arithmetic), so a block comes
// out bit for bit as the per-sample loop would make it; the vector form only lets the divisions overlap.
#pragma once

#include "dsp/Formulas.h"

#include <bit>
#include <cstdint>

namespace vn {

namespace lanes {

using Float4 = float __attribute__((vector_size(16)));
using Mask4 = int32_t __attribute__((vector_size(16)));

inline Float4 splat(float v) {
    return Float4{v, v, v, v};
}

inline Float4 load(const float* p) {
    Float4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, Float4 v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// |x| on four lanes: the sign bit cleared, as std::fabs does.
inline Float4 absolute(Float4 x) {
    return std::bit_cast<Float4>(std::bit_cast<Mask4>(x) &
                                 Mask4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
}

// softClip on four lanes: the rational part everywhere, then ±1 beyond ±3 (NaN keeps the rational part,
// which is NaN, as the scalar form does).
inline Float4 softClip(Float4 x) {
    const Float4 x2 = x * x;
    const Float4 y = x * (splat(27.0f) + x2) / (splat(27.0f) + splat(9.0f) * x2);
    const Float4 top = x > splat(3.0f) ? splat(1.0f) : y;
    return x < splat(-3.0f) ? splat(-1.0f) : top;
}

} // namespace lanes

// buffer[i] = softClip(buffer[i] * gain), the product rounded to float first as the scalar form does.
inline void softClipBlock(float* buffer, int32_t n, float gain) {
    int32_t i = 0;
    const lanes::Float4 g = lanes::splat(gain);
    for (; i + 4 <= n; i += 4)
        lanes::store(buffer + i, lanes::softClip(lanes::load(buffer + i) * g));
    for (; i < n; ++i)
        buffer[i] = softClip(buffer[i] * gain);
}

} // namespace vn

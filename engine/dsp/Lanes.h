// Memoryless shapes applied to a whole block several samples at a time. Each lane does the same IEEE
// operations in the same order as the scalar formula (no fused or reordered arithmetic), so a block comes
// out bit for bit as the per-sample loop would make it; the vector form only lets the divisions overlap.
// Where the processor has AVX2 the block forms take eight lanes at a time, else four; both give the same
// bits. (AVX2 only: fused multiply-add is never enabled, it would round differently.)
#pragma once

#include "dsp/Formulas.h"

#include <bit>
#include <cstdint>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#define VN_WIDE __attribute__((target("avx2")))
#define VN_HAVE_WIDE 1
#else
#define VN_WIDE
#define VN_HAVE_WIDE 0
#endif

namespace vn {

namespace lanes {

using Float4 = float __attribute__((vector_size(16)));
using Mask4 = int32_t __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));

// Whether this processor runs AVX2 code: asked once, on first use.
inline bool processorHasAvx2() {
#if VN_HAVE_WIDE
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

// Whether the block forms run their eight-lane AVX2 code. Set once from the processor; tests clear it to
// check the four-lane code on the same machine.
inline bool wide = processorHasAvx2();

template <class V> constexpr int kCount = sizeof(V) / sizeof(float);

template <class V> [[gnu::always_inline]] inline V splatOf(float v) {
    static_assert(kCount<V> == 4 || kCount<V> == 8);
    const V first = V{v};
    if constexpr (kCount<V> == 8)
        return __builtin_shufflevector(first, first, 0, 0, 0, 0, 0, 0, 0, 0);
    else
        return __builtin_shufflevector(first, first, 0, 0, 0, 0);
}

inline Float4 splat(float v) {
    return Float4{v, v, v, v};
}

template <class V = Float4> [[gnu::always_inline]] inline V load(const float* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

template <class V> [[gnu::always_inline]] inline void store(float* p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// |x| on four lanes: the sign bit cleared, as std::fabs does.
inline Float4 absolute(Float4 x) {
    return std::bit_cast<Float4>(std::bit_cast<Mask4>(x) &
                                 Mask4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
}

// Rows to columns: afterwards a[k], b[k], c[k], d[k] hold what was row k.
[[gnu::always_inline]] inline void transpose(Float4& a, Float4& b, Float4& c, Float4& d) {
    const Float4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5),
                 t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Float4 t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5),
                 t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// softClip on every lane: the rational part everywhere, then ±1 beyond ±3 (NaN keeps the rational part,
// which is NaN, as the scalar form does). On a plain float it is the scalar form, so one generic shape
// serves the lanes and the tail of a block.
template <class V> [[gnu::always_inline]] inline V softClip(V x) {
    const V x2 = x * x;
    const V y = x * (splatOf<V>(27.0f) + x2) / (splatOf<V>(27.0f) + splatOf<V>(9.0f) * x2);
    const V top = x > splatOf<V>(3.0f) ? splatOf<V>(1.0f) : y;
    return x < splatOf<V>(-3.0f) ? splatOf<V>(-1.0f) : top;
}

[[gnu::always_inline]] inline float softClip(float x) {
    return vn::softClip(x);
}

template <int Lanes, class Shape, class... Inputs>
[[gnu::always_inline]] inline void shapeRun(float* buffer, int32_t n, const Shape& shape,
                                            const Inputs*... inputs) {
    static_assert(Lanes == 4 || Lanes == 8);
    using V = std::conditional_t<Lanes == 8, Float8, Float4>;
    int32_t i = 0;
    for (; i + Lanes <= n; i += Lanes)
        store(buffer + i, shape(load<V>(buffer + i), load<V>(inputs + i)...));
    if constexpr (Lanes > 4) {
        if (i + 4 <= n) {
            store(buffer + i, shape(load<Float4>(buffer + i), load<Float4>(inputs + i)...));
            i += 4;
        }
    }
    for (; i < n; ++i)
        buffer[i] = shape(buffer[i], inputs[i]...);
}

template <class Shape, class... Inputs>
VN_WIDE void shapeRunWide(float* buffer, int32_t n, const Shape& shape, const Inputs*... inputs) {
    shapeRun<8>(buffer, n, shape, inputs...);
}

} // namespace lanes

// buffer[i] = shape(buffer[i], inputs[i]...) over a block. `shape` is written once for any lane count: a
// generic lambda taking and returning lanes::Float4, lanes::Float8 or float, built from the lanes:: forms
// and plain arithmetic, so every lane does what the scalar form does. The block runs eight lanes at a
// time where the processor has AVX2, else four, and the last few one at a time. Give the lambda
// __attribute__((always_inline)) so that it becomes part of the eight-lane code.
template <class Shape, class... Inputs>
inline void shapeBlock(float* buffer, int32_t n, const Shape& shape, const Inputs*... inputs) {
#if VN_HAVE_WIDE
    if (lanes::wide) {
        lanes::shapeRunWide(buffer, n, shape, inputs...);
        return;
    }
#endif
    lanes::shapeRun<4>(buffer, n, shape, inputs...);
}

// buffer[i] = softClip(buffer[i] * gain), the product rounded to float first as the scalar form does.
inline void softClipBlock(float* buffer, int32_t n, float gain) {
    shapeBlock(
        buffer, n, [gain](auto x) __attribute__((always_inline)) { return lanes::softClip(x * gain); });
}

} // namespace vn

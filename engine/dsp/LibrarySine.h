// std::sin of a block of floats, four at a time, giving the C library's floats bit for bit. The C library
// (glibc 2.28 and later) reduces by the nearest multiple of pi/2 in double precision with one fused
// multiply-add, evaluates a short sine or cosine polynomial in double and rounds it to float. The same
// reduction is done here exactly without fused arithmetic (pi/2 split so that each product is exact), the
// polynomial with separate multiplies and adds, which can move the double result by a few of its last
// bits. Each lane checks that everything within 2^-40 of its result rounds to one float; a lane where it
// does not (a few in a million), or outside the polynomial's range, takes std::sin itself. The form is
// checked against std::sin once; where it differs (another C library) every value takes std::sin.
#pragma once

#include "dsp/Lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if VN_HAVE_WIDE
#include <immintrin.h>
#endif

namespace vn {

namespace sine {

using Double4 = double __attribute__((vector_size(32)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Long4 = int64_t __attribute__((vector_size(32)));

// Below, the lanes run only as AVX2 code; elsewhere sineBlock calls std::sin.

// 2/pi scaled by 2^24 (the quadrant lands in bits 24 and up), pi/2 and pi/2 in two parts: the first
// with its last seven bits clear, so that a quadrant (below 128) times it is exact.
constexpr double kQuadrantScale = 0x1.45f306dc9c883p+23;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiHigh = std::bit_cast<double>(std::bit_cast<uint64_t>(kHalfPi) & ~uint64_t{0x7f});
constexpr double kHalfPiLow = kHalfPi - kHalfPiHigh;
constexpr double kC0 = 0x1p0, kC1 = -0x1.ffffffd0c621cp-2, kC2 = 0x1.55553e1068f19p-5,
                 kC3 = -0x1.6c087e89a359dp-10, kC4 = 0x1.99343027bf8c3p-16;
constexpr double kS1 = -0x1.555545995a603p-3, kS2 = 0x1.1107605230bc4p-7, kS3 = -0x1.994eb3774cf24p-13;

#if VN_HAVE_WIDE
// Every step is AVX2 code: the conversions between four floats, ints and doubles take one instruction
// each there.
#define VN_SINE [[gnu::always_inline]] VN_WIDE inline

VN_SINE Double4 widen(lanes::Float4 v) {
    return reinterpret_cast<Double4>(_mm256_cvtps_pd(reinterpret_cast<__m128>(v)));
}
VN_SINE Double4 widen(Int4 v) {
    return reinterpret_cast<Double4>(_mm256_cvtepi32_pd(reinterpret_cast<__m128i>(v)));
}
VN_SINE lanes::Float4 narrow(Double4 v) {
    return reinterpret_cast<lanes::Float4>(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(v)));
}
VN_SINE Int4 truncate(Double4 v) {
    return reinterpret_cast<Int4>(_mm256_cvttpd_epi32(reinterpret_cast<__m256d>(v)));
}

VN_SINE Double4 sinePolynomial(Double4 xs, Double4 x2) {
    const Double4 x3 = xs * x2;
    const Double4 s1 = kS2 + x2 * kS3;
    const Double4 x7 = x3 * x2;
    const Double4 s = xs + x3 * kS1;
    return s + x7 * s1;
}

VN_SINE Double4 cosinePolynomial(Double4 x2) {
    const Double4 x4 = x2 * x2;
    const Double4 c2 = kC3 + x2 * kC4;
    const Double4 c1 = kC0 + x2 * kC1;
    const Double4 x6 = x4 * x2;
    const Double4 c = c1 + x4 * kC2;
    return c + x6 * c2;
}

// The double result rounded to float; `sure` where everything within 2^-40 of it rounds the same.
VN_SINE lanes::Float4 rounded(Double4 d, lanes::Mask4& sure) {
    const Double4 margin = (d < 0.0 ? -d : d) * 0x1p-40;
    sure = narrow(d - margin) == narrow(d + margin);
    return narrow(d);
}

VN_SINE int32_t bits(lanes::Mask4 m) {
    return _mm_movemask_ps(reinterpret_cast<__m128>(m));
}

// The first pass, four values: the quadrant and the argument reduced to it; `special` where the value is
// below 2^-12 or beyond the reduction's range (those take std::sin).
VN_SINE void reduce(lanes::Float4 y, Double4& r, Int4& quadrant, lanes::Mask4& special) {
    using lanes::Float4;
    using lanes::Mask4;
    const Mask4 top = (std::bit_cast<Mask4>(y) >> 20) & 0x7ff;
    const Mask4 small = top <= 0x3f3;           // below 0.75: no reduction
    const Mask4 inRange = top <= 0x42e;         // below 120
    const Float4 held = inRange ? y : Float4{}; // the quadrant's conversion stays in range
    const Double4 x = widen(held);
    const Int4 truncated = truncate(x * kQuadrantScale);
    quadrant = small ? Int4{} : (truncated + 0x800000) >> 24;
    const Double4 q = widen(quadrant);
    r = (x - q * kHalfPiHigh) - q * kHalfPiLow;
    special = (top <= 0x397) | ~inRange;
}

// The second pass: each lane's polynomial, rounded to float; `sure` where the float is the library's.
VN_SINE lanes::Float4 evaluate(Double4 r, Int4 quadrant, lanes::Mask4& sure) {
    const Double4 x2 = r * r;
    // Usually all four lie in one quadrant (the phases move slowly): one polynomial, its sign known.
    if (bits(quadrant == quadrant[0]) == 0xf) [[likely]] {
        const int32_t n = quadrant[0];
        Double4 d;
        if (n & 1) {
            d = cosinePolynomial(x2);
            if (n & 2) d = -d;
        } else {
            d = sinePolynomial(n & 2 ? -r : r, x2);
        }
        return rounded(d, sure);
    }
    const Long4 n64 = __builtin_convertvector(quadrant, Long4);
    const Long4 odd = (n64 & 1) != 0;
    const Long4 negative = ((n64 ^ (n64 >> 1)) & 1) != 0; // quadrants 1 and 2
    const Long4 cosineNegative = (n64 & 2) != 0;
    const Double4 sine = sinePolynomial(negative ? -r : r, x2);
    const Double4 cosine = cosinePolynomial(x2);
    return rounded(odd ? (cosineNegative ? -cosine : cosine) : sine, sure);
}

// Up to 64 values in two passes (short chains, so that many values are in flight), then std::sin for the
// few it must take.
VN_SINE void chunk(const float* x, float* out, int32_t n) {
    alignas(32) double reduced[64];
    alignas(16) int32_t quadrants[64];
    alignas(16) float inputs[64];
    uint64_t library = 0; // the values std::sin gives
    const int32_t whole = n & ~3;
    for (int32_t i = 0; i < whole; i += 4) {
        const lanes::Float4 y = lanes::load(x + i);
        Double4 r;
        Int4 q;
        lanes::Mask4 special;
        reduce(y, r, q, special);
        lanes::store(inputs + i, y);
        std::memcpy(reduced + i, &r, sizeof r);
        std::memcpy(quadrants + i, &q, sizeof q);
        library |= static_cast<uint64_t>(bits(special)) << i;
    }
    for (int32_t i = 0; i < whole; i += 4) {
        Double4 r;
        Int4 q;
        std::memcpy(&r, reduced + i, sizeof r);
        std::memcpy(&q, quadrants + i, sizeof q);
        lanes::Mask4 sure;
        lanes::store(out + i, evaluate(r, q, sure));
        library |= static_cast<uint64_t>(bits(~sure)) << i;
    }
    for (; library != 0; library &= library - 1) {
        const int i = std::countr_zero(library);
        out[i] = std::sin(inputs[i]);
    }
    for (int32_t i = whole; i < n; ++i)
        out[i] = std::sin(x[i]);
}

VN_SINE void block(const float* x, float* out, int32_t n) {
    for (int32_t at = 0; at < n; at += 64)
        chunk(x + at, out + at, std::min<int32_t>(64, n - at));
}

VN_WIDE inline void blockWide(const float* x, float* out, int32_t n) {
    block(x, out, n);
}

#undef VN_SINE
#endif

// Whether the form gives std::sin's floats here (AVX2 only): a spread of values over (-120, 120).
inline bool matches() {
#if VN_HAVE_WIDE
    static const bool same = [] {
        if (!lanes::processorHasAvx2()) return false;
        constexpr int kCount = 4096;
        float x[kCount], fast[kCount];
        for (int i = 0; i < kCount; ++i)
            x[i] = static_cast<float>((i - kCount / 2) * (120.0 / (kCount / 2)) + 0.000123 * i);
        blockWide(x, fast, kCount);
        for (int i = 0; i < kCount; ++i)
            if (std::bit_cast<uint32_t>(fast[i]) != std::bit_cast<uint32_t>(std::sin(x[i]))) return false;
        return true;
    }();
    return same;
#else
    return false;
#endif
}

} // namespace sine

// out[i] = std::sin(x[i]) for n values, the same floats. `x` and `out` may be the same. The AVX2 form
// runs where it matches and the block forms run eight lanes; std::sin one value at a time elsewhere.
inline void sineBlock(const float* x, float* out, int32_t n) {
#if VN_HAVE_WIDE
    if (lanes::wide && sine::matches()) {
        sine::blockWide(x, out, n);
        return;
    }
#endif
    for (int32_t i = 0; i < n; ++i)
        out[i] = std::sin(x[i]);
}

} // namespace vn

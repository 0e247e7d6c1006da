// std::sin of a block of floats, several at a time, giving what the C library's sinf gives bit for bit.
// The C library (glibc 2.28 and later) reduces by the nearest multiple of pi/2 in double precision with
// one fused multiply-add, evaluates a short sine or cosine polynomial in double and rounds it to float.
// The same reduction is done here exactly without fused arithmetic (pi/2 split so that each product is
// exact), and the polynomial with separate multiplies and adds, which can move the double result by a
// few of its last bits. Every lane checks that the whole interval of 2^-40 of its result around it rounds
// to one float; a lane where it does not (about one in 30,000), or outside the polynomial's range, takes
// std::sin itself. `librarySineMatches()` checks the form against std::sin once; where it fails (another
// C library) `sineBlock` calls std::sin for every value.
#pragma once

#include "dsp/Lanes.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace vn {

namespace sine {

using Double4 = double __attribute__((vector_size(32)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Long4 = int64_t __attribute__((vector_size(32)));

// 2/pi scaled by 2^24 (the quadrant lands in bits 24 and up), pi/2 and pi/2 in two parts: the first
// with its last seven bits clear, so that a quadrant (below 128) times it is exact.
constexpr double kQuadrantScale = 0x1.45f306dc9c883p+23;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiHigh = std::bit_cast<double>(std::bit_cast<uint64_t>(kHalfPi) & ~uint64_t{0x7f});
constexpr double kHalfPiLow = kHalfPi - kHalfPiHigh;
constexpr double kC0 = 0x1p0, kC1 = -0x1.ffffffd0c621cp-2, kC2 = 0x1.55553e1068f19p-5,
                 kC3 = -0x1.6c087e89a359dp-10, kC4 = 0x1.99343027bf8c3p-16;
constexpr double kS1 = -0x1.555545995a603p-3, kS2 = 0x1.1107605230bc4p-7, kS3 = -0x1.994eb3774cf24p-13;

template <class V> [[gnu::always_inline]] inline V splat(double v) {
    return V{} + v;
}

// Four values; `sure` is set in the lanes whose float is the library's.
[[gnu::always_inline]] inline lanes::Float4 four(lanes::Float4 y, lanes::Mask4& sure) {
    using lanes::Float4;
    using lanes::Mask4;
    const Mask4 top = (std::bit_cast<Mask4>(y) >> 20) & 0x7ff;
    const Mask4 tiny = top <= 0x397;            // below 2^-12: sin y is y
    const Mask4 small = top <= 0x3f3;           // below 0.75: no reduction
    const Mask4 inRange = top <= 0x42e;         // below 120
    const Float4 held = inRange ? y : Float4{}; // the quadrant's conversion stays in range
    const Double4 x = __builtin_convertvector(held, Double4);
    const Int4 truncated = __builtin_convertvector(x * kQuadrantScale, Int4);
    const Int4 n = small ? Int4{} : (truncated + 0x800000) >> 24;
    const Double4 q = __builtin_convertvector(n, Double4);
    const Double4 r = (x - q * kHalfPiHigh) - q * kHalfPiLow;
    const Long4 n64 = __builtin_convertvector(n, Long4);
    const Long4 odd = (n64 & 1) != 0;
    const Long4 negative = ((n64 ^ (n64 >> 1)) & 1) != 0; // quadrants 1 and 2
    const Long4 cosineNegative = (n64 & 2) != 0;
    const Double4 x2 = r * r;

    const Double4 xs = negative ? -r : r;
    const Double4 x3 = xs * x2;
    const Double4 s1 = kS2 + x2 * kS3;
    const Double4 x7 = x3 * x2;
    const Double4 s = xs + x3 * kS1;
    const Double4 sine = s + x7 * s1;

    const Double4 x4 = x2 * x2;
    const Double4 c2 = kC3 + x2 * kC4;
    const Double4 c1 = kC0 + x2 * kC1;
    const Double4 x6 = x4 * x2;
    const Double4 c = c1 + x4 * kC2;
    const Double4 cosine = c + x6 * c2;

    const Double4 d = odd ? (cosineNegative ? -cosine : cosine) : sine;
    const Double4 margin = (d < 0.0 ? -d : d) * 0x1p-40;
    const Float4 result = __builtin_convertvector(d, Float4);
    const Float4 below = __builtin_convertvector(d - margin, Float4);
    const Float4 above = __builtin_convertvector(d + margin, Float4);
    sure = tiny | (inRange & (below == above));
    return tiny ? y : result;
}

[[gnu::always_inline]] inline void block(const float* x, float* out, int32_t n) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        lanes::Mask4 sure;
        const lanes::Float4 in = lanes::load(x + i);
        lanes::Float4 y = four(in, sure);
        for (int k = 0; k < 4; ++k)
            if (!sure[k]) [[unlikely]]
                y[k] = std::sin(in[k]);
        lanes::store(out + i, y);
    }
    for (; i < n; ++i)
        out[i] = std::sin(x[i]);
}

#if VN_HAVE_WIDE
VN_WIDE inline void blockWide(const float* x, float* out, int32_t n) {
    block(x, out, n);
}
#endif

inline void blockPlain(const float* x, float* out, int32_t n) {
    block(x, out, n);
}

// Whether the form gives std::sin's floats here: a spread of values over (-120, 120), each path.
inline bool matches() {
    static const bool same = [] {
        constexpr int kCount = 4096;
        float x[kCount], fast[kCount];
        for (int i = 0; i < kCount; ++i)
            x[i] = static_cast<float>((i - kCount / 2) * (120.0 / (kCount / 2)) + 0.000123 * i);
        auto agree = [&] {
            for (int i = 0; i < kCount; ++i)
                if (std::bit_cast<uint32_t>(fast[i]) != std::bit_cast<uint32_t>(std::sin(x[i]))) return false;
            return true;
        };
        blockPlain(x, fast, kCount);
        bool ok = agree();
#if VN_HAVE_WIDE
        if (lanes::processorHasAvx2()) {
            blockWide(x, fast, kCount);
            ok = ok && agree();
        }
#endif
        return ok;
    }();
    return same;
}

} // namespace sine

// out[i] = std::sin(x[i]) for n values, the same floats. `x` and `out` may be the same.
inline void sineBlock(const float* x, float* out, int32_t n) {
    if (!sine::matches()) {
        for (int32_t i = 0; i < n; ++i)
            out[i] = std::sin(x[i]);
        return;
    }
#if VN_HAVE_WIDE
    if (lanes::wide) {
        sine::blockWide(x, out, n);
        return;
    }
#endif
    sine::blockPlain(x, out, n);
}

} // namespace vn

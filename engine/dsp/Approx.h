// Sine, tangent and powers of two for float arguments, evaluated in double by short polynomials and
// rounded once: the result is the float nearest the true value in all but rare ties, like the library's,
// at a fraction of its cost (the sine in every case, ties included). For the modulation's LFO and its
// per-sample filter sweeps.
#pragma once

#include "dsp/Lanes.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vn {

namespace approx {

using Double4 = double __attribute__((vector_size(32)));
using Int64x4 = int64_t __attribute__((vector_size(32)));
using Uint64x2 = uint64_t __attribute__((vector_size(16)));
using Uint64x4 = uint64_t __attribute__((vector_size(32)));

// The lane forms work in four double lanes: one AVX register, or two SSE2 ones where the caller is built
// without AVX. Their helpers hand the lanes over by reference, so no call passes them in registers.

// tan(d) for |d| <= pi/4 by a rational form (relative error near 1e-17), on a double or on double lanes.
template <class T> [[gnu::always_inline]] inline void tanRational(const T& d, T& out) {
    const T z = d * d;
    const T p = (-1.30936939181383777646e4 * z + 1.15351664838587416140e6) * z - 1.79565251976484877988e7;
    const T q =
        (((z + 1.36812963470692954678e4) * z - 1.32089234440210967447e6) * z + 2.50083801823357915839e7) * z -
        5.38695755929454629881e7;
    out = d + d * (z * p / q);
}

// tanRational's parts: tan(d) = d + d * (z * p / q), for callers that share one division among several.
template <class T> [[gnu::always_inline]] inline void tanParts(const T& d, T& z, T& p, T& q) {
    z = d * d;
    p = (-1.30936939181383777646e4 * z + 1.15351664838587416140e6) * z - 1.79565251976484877988e7;
    q = (((z + 1.36812963470692954678e4) * z - 1.32089234440210967447e6) * z + 2.50083801823357915839e7) * z -
        5.38695755929454629881e7;
}

// exp(t) for |t| <= ln 2 / 2 by its Taylor series to t^11 (relative error below 1e-14), summed in pairs
// so the multiplications overlap. On a double or on double lanes, the same operations either way.
template <class T> [[gnu::always_inline]] inline void expSeries(const T& t, T& out) {
    const T t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
    const T p0 = (1.0 + t) + t2 * (1.0 / 2 + t * (1.0 / 6));
    const T p1 = (1.0 / 24 + t * (1.0 / 120)) + t2 * (1.0 / 720 + t * (1.0 / 5040));
    const T p2 = (1.0 / 40320 + t * (1.0 / 362880)) + t2 * (1.0 / 3628800 + t * (1.0 / 39916800));
    out = (p0 + t4 * p1) + t8 * p2;
}

// exp(t) for |t| <= 0.35 by its Taylor series to t^13 (relative error below 1e-17), for results that must
// round to the nearest float after a further scaling; the same operations on a double or on lanes.
template <class T> [[gnu::always_inline]] inline void expSeries13(const T& t, T& out) {
    const T t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
    const T p0 = (1.0 + t) + t2 * (1.0 / 2 + t * (1.0 / 6));
    const T p1 = (1.0 / 24 + t * (1.0 / 120)) + t2 * (1.0 / 720 + t * (1.0 / 5040));
    const T p2 = (1.0 / 40320 + t * (1.0 / 362880)) + t2 * (1.0 / 3628800 + t * (1.0 / 39916800));
    const T p3 = 1.0 / 479001600 + t * (1.0 / 6227020800.0);
    out = (p0 + t4 * p1) + t8 * (p2 + t4 * p3);
}

// exp2 of double lanes, each |x| below 120, as the scalar exp2Of works it out.
[[gnu::always_inline]] inline void exp2Lanes(const Double4& x, Double4& out) {
    const Double4 n = (x + 6755399441055744.0) - 6755399441055744.0;
    Double4 e;
    expSeries(Double4((x - n) * 0.693147180559945309417), e);
    // 2^n: n + 1023 sits in the low bits of 2^52 + 1023 + n; shifted up it is the exponent field.
    const Int64x4 bits = __builtin_bit_cast(Int64x4, n + (4503599627370496.0 + 1023.0)) << 52;
    out = e * __builtin_bit_cast(Double4, bits);
}

// pi/2 in three parts, the first two of 33 significant bits, so n times either is exact for |n| < 2^20.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;

// The reduction both sine forms share: d less the nearest multiple n of pi/2 (n's low bits stay in
// `shifted`, by the 1.5 * 2^52 trick), and the sine and cosine series of the remainder, to r^17 and r^16
// (truncation below 1e-17 for |r| <= pi/4).
template <class T> [[gnu::always_inline]] inline void reducedSeries(const T& d, T& shifted, T& s, T& c) {
    shifted = d * 0.63661977236758134308 + 6755399441055744.0;
    const T n = shifted - 6755399441055744.0;
    const T r = ((d - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
    const T z = r * r;
    T p = -1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0);
    p = 1.0 / 6227020800.0 + z * p;
    p = -1.0 / 39916800 + z * p;
    p = 1.0 / 362880 + z * p;
    p = -1.0 / 5040 + z * p;
    p = 1.0 / 120 + z * p;
    p = -1.0 / 6 + z * p;
    s = r + r * z * p;
    T q = -1.0 / 87178291200.0 + z * (1.0 / 20922789888000.0);
    q = 1.0 / 479001600 + z * q;
    q = -1.0 / 3628800 + z * q;
    q = 1.0 / 40320 + z * q;
    q = -1.0 / 720 + z * q;
    q = 1.0 / 24 + z * q;
    q = -0.5 + z * q;
    c = 1.0 + z * q;
}

// sin(d) for |d| <= 64 (relative error below 2^-51), on a double with U = uint64_t or on double lanes with
// U = Uint64x4: the low two bits of n pick the sine or cosine series and the sign.
template <class T, class U> [[gnu::always_inline]] inline void sinSeries(const T& d, T& out) {
    T shifted, s, c;
    reducedSeries(d, shifted, s, c);
    // Odd n takes the cosine; n = 2, 3 (mod 4) the negative.
    const U bits = __builtin_bit_cast(U, shifted);
    const U odd = -(bits & 1);
    const U sign = (bits & 2) << 62;
    out =
        __builtin_bit_cast(T, ((__builtin_bit_cast(U, s) & ~odd) | (__builtin_bit_cast(U, c) & odd)) ^ sign);
}

// sin(d) and cos(d) for |d| <= 64 on double lanes, from the one reduction: each lane's sine and cosine
// picked by its quadrant (cos d is sin d a quadrant on).
[[gnu::always_inline]] inline void sinCosSeries(const Double4& d, Double4& sine, Double4& cosine) {
    Double4 shifted, s, c;
    reducedSeries(d, shifted, s, c);
    const Uint64x4 bits = __builtin_bit_cast(Uint64x4, shifted);
    const Uint64x4 odd = -(bits & 1);
    const Uint64x4 sBits = __builtin_bit_cast(Uint64x4, s), cBits = __builtin_bit_cast(Uint64x4, c);
    sine = __builtin_bit_cast(Double4, ((sBits & ~odd) | (cBits & odd)) ^ ((bits & 2) << 62));
    cosine = __builtin_bit_cast(Double4, ((cBits & ~odd) | (sBits & odd)) ^ (((bits + 1) & 2) << 62));
}

// The double result's error is far below this share of it: where y less and more this share round to
// the same float, so does the true value.
constexpr double kSinMargin = 0x1p-48;

[[gnu::always_inline]] inline bool all(lanes::Mask4 m) {
    const auto halves = std::bit_cast<Uint64x2>(m);
    return (halves[0] & halves[1]) == ~uint64_t{0};
}

} // namespace approx

// tan(x); |x| above pi/4 goes to the library.
inline float tanOf(float x) {
    if (!(std::fabs(x) <= 0.785398163397448f)) return std::tan(x);
    double t;
    approx::tanRational(static_cast<double>(x), t);
    return static_cast<float>(t);
}

// tanOf on four lanes, bit for bit as the scalar form (any lane outside its range sends all four there).
[[gnu::always_inline]] inline lanes::Float4 tanOf(lanes::Float4 x) {
    if (!approx::all(lanes::absolute(x) <= lanes::splat(0.785398163397448f)))
        return lanes::Float4{tanOf(x[0]), tanOf(x[1]), tanOf(x[2]), tanOf(x[3])};
    approx::Double4 t;
    approx::tanRational(__builtin_convertvector(x, approx::Double4), t);
    return __builtin_convertvector(t, lanes::Float4);
}

// 2^x for a double |x| below 120.
inline double exp2Of(double x) {
    // x rounded to the nearest whole number by the 1.5 * 2^52 trick: no library call without SSE4.1.
    const double n = (x + 6755399441055744.0) - 6755399441055744.0;
    const double t = (x - n) * 0.693147180559945309417; // |t| <= ln 2 / 2
    double e;
    approx::expSeries(t, e);
    const uint64_t bits = static_cast<uint64_t>(static_cast<int64_t>(n) + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return e * scale;
}

// 2^x for float x.
inline float exp2Of(float x) {
    if (!(std::fabs(x) < 120.0f)) return std::exp2(x);
    return static_cast<float>(exp2Of(static_cast<double>(x)));
}

// base^x for a positive float base and float x, as std::pow would give it.
inline float powOf(float base, float x) {
    const double y = static_cast<double>(x) * std::log2(static_cast<double>(base));
    if (!(std::fabs(y) < 120.0)) return std::pow(base, x);
    return static_cast<float>(exp2Of(y));
}

// exp2Of on four lanes, bit for bit as the scalar form (any lane outside its range sends all four there).
[[gnu::always_inline]] inline lanes::Float4 exp2Of(lanes::Float4 x) {
    if (!approx::all(lanes::absolute(x) < lanes::splat(120.0f)))
        return lanes::Float4{exp2Of(x[0]), exp2Of(x[1]), exp2Of(x[2]), exp2Of(x[3])};
    approx::Double4 y;
    approx::exp2Lanes(__builtin_convertvector(x, approx::Double4), y);
    return __builtin_convertvector(y, lanes::Float4);
}

// powOf on four lanes of x, bit for bit as the scalar form.
[[gnu::always_inline]] inline lanes::Float4 powOf(float base, lanes::Float4 x) {
    const approx::Double4 y =
        __builtin_convertvector(x, approx::Double4) * std::log2(static_cast<double>(base));
    const auto inside = (y < 120.0) & (y > -120.0);
    if (!((inside[0] & inside[1] & inside[2] & inside[3]) != 0))
        return lanes::Float4{powOf(base, x[0]), powOf(base, x[1]), powOf(base, x[2]), powOf(base, x[3])};
    approx::Double4 p;
    approx::exp2Lanes(y, p);
    return __builtin_convertvector(p, lanes::Float4);
}

// sin(x), the float nearest the true value: by the series, or where its result lies too near the middle
// between two floats to tell, in long double. |x| above 64 goes to the library.
inline float sinOf(float x) {
    if (!(std::fabs(x) <= 64.0f)) return std::sin(x);
    if (x == 0.0f) return x; // the series would lose the sign of -0
    double y;
    approx::sinSeries<double, uint64_t>(static_cast<double>(x), y);
    const auto below = static_cast<float>(y * (1.0 - approx::kSinMargin));
    const auto above = static_cast<float>(y * (1.0 + approx::kSinMargin));
    if (below == above) return below;
    return static_cast<float>(sinl(static_cast<long double>(x)));
}

// sinOf on four lanes, bit for bit as the scalar form.
[[gnu::always_inline]] inline lanes::Float4 sinOf(lanes::Float4 x) {
    if (!approx::all(lanes::absolute(x) <= lanes::splat(64.0f)))
        return lanes::Float4{sinOf(x[0]), sinOf(x[1]), sinOf(x[2]), sinOf(x[3])};
    approx::Double4 y;
    approx::sinSeries<approx::Double4, approx::Uint64x4>(__builtin_convertvector(x, approx::Double4), y);
    const auto below = __builtin_convertvector(y * (1.0 - approx::kSinMargin), lanes::Float4);
    const auto above = __builtin_convertvector(y * (1.0 + approx::kSinMargin), lanes::Float4);
    lanes::Float4 out = x == 0.0f ? x : below;
    if (approx::all(below == above)) return out;
    for (int k = 0; k < 4; ++k)
        if (below[k] != above[k]) out[k] = static_cast<float>(sinl(static_cast<long double>(x[k])));
    return out;
}

// The float nearest cos(x), as sinOf finds the sine's. |x| above 64 goes to the library.
inline float cosOf(float x) {
    if (!(std::fabs(x) <= 64.0f)) return std::cos(x);
    approx::Double4 s, c;
    approx::sinCosSeries(approx::Double4{static_cast<double>(x), 0.0, 0.0, 0.0}, s, c);
    const auto below = static_cast<float>(c[0] * (1.0 - approx::kSinMargin));
    const auto above = static_cast<float>(c[0] * (1.0 + approx::kSinMargin));
    if (below == above) return below;
    return static_cast<float>(cosl(static_cast<long double>(x)));
}

// The floats nearest sin x and cos x from their series s and c in double: where the series' error could
// round a lane either way, that lane comes from the long-double library.
[[gnu::always_inline]] inline void nearestSinCosOf(lanes::Float4 x, approx::Double4 s, approx::Double4 c,
                                                   lanes::Float4& sine, lanes::Float4& cosine) {
    const auto sBelow = __builtin_convertvector(s * (1.0 - approx::kSinMargin), lanes::Float4);
    const auto sAbove = __builtin_convertvector(s * (1.0 + approx::kSinMargin), lanes::Float4);
    const auto cBelow = __builtin_convertvector(c * (1.0 - approx::kSinMargin), lanes::Float4);
    const auto cAbove = __builtin_convertvector(c * (1.0 + approx::kSinMargin), lanes::Float4);
    sine = x == 0.0f ? x : sBelow;
    cosine = cBelow;
    if (approx::all((sBelow == sAbove) & (cBelow == cAbove))) return;
    for (int k = 0; k < 4; ++k) {
        if (sBelow[k] != sAbove[k]) sine[k] = static_cast<float>(sinl(static_cast<long double>(x[k])));
        if (cBelow[k] != cAbove[k]) cosine[k] = static_cast<float>(cosl(static_cast<long double>(x[k])));
    }
}

// sinOf and cosOf on four lanes from one reduction, each lane bit for bit as the scalar forms.
[[gnu::always_inline]] inline void sinCosOf(lanes::Float4 x, lanes::Float4& sine, lanes::Float4& cosine) {
    if (!approx::all(lanes::absolute(x) <= lanes::splat(64.0f))) {
        for (int k = 0; k < 4; ++k)
            sine[k] = sinOf(x[k]), cosine[k] = cosOf(x[k]);
        return;
    }
    approx::Double4 s, c;
    approx::sinCosSeries(__builtin_convertvector(x, approx::Double4), s, c);
    nearestSinCosOf(x, s, c, sine, cosine);
}

// The eight-lane forms: each lane gets what the scalar form gives, the double work done four lanes at a
// time (two AVX registers where the caller is built for AVX2).
namespace approx {

using Mask8 = int32_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline lanes::Float4 low(lanes::Float8 x) {
    return __builtin_shufflevector(x, x, 0, 1, 2, 3);
}
[[gnu::always_inline]] inline lanes::Float4 high(lanes::Float8 x) {
    return __builtin_shufflevector(x, x, 4, 5, 6, 7);
}
[[gnu::always_inline]] inline lanes::Float8 join(lanes::Float4 a, lanes::Float4 b) {
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}
[[gnu::always_inline]] inline Double4 lowDoubles(lanes::Float8 x) {
    return __builtin_convertvector(low(x), Double4);
}
[[gnu::always_inline]] inline Double4 highDoubles(lanes::Float8 x) {
    return __builtin_convertvector(high(x), Double4);
}
[[gnu::always_inline]] inline lanes::Float8 narrow(const Double4& a, const Double4& b) {
    return join(__builtin_convertvector(a, lanes::Float4), __builtin_convertvector(b, lanes::Float4));
}
[[gnu::always_inline]] inline bool all(Mask8 m) {
    return all(lanes::Mask4{m[0], m[1], m[2], m[3]} & lanes::Mask4{m[4], m[5], m[6], m[7]});
}
[[gnu::always_inline]] inline lanes::Float8 absolute(lanes::Float8 x) {
    return std::bit_cast<lanes::Float8>(std::bit_cast<Mask8>(x) & 0x7fffffff);
}

} // namespace approx

[[gnu::always_inline]] inline lanes::Float8 tanOf(lanes::Float8 x) {
    if (!approx::all(approx::absolute(x) <= 0.785398163397448f))
        return approx::join(tanOf(approx::low(x)), tanOf(approx::high(x)));
    approx::Double4 a, b;
    approx::tanRational(approx::lowDoubles(x), a);
    approx::tanRational(approx::highDoubles(x), b);
    return approx::narrow(a, b);
}

[[gnu::always_inline]] inline lanes::Float8 exp2Of(lanes::Float8 x) {
    if (!approx::all(approx::absolute(x) < 120.0f))
        return approx::join(exp2Of(approx::low(x)), exp2Of(approx::high(x)));
    approx::Double4 a, b;
    approx::exp2Lanes(approx::lowDoubles(x), a);
    approx::exp2Lanes(approx::highDoubles(x), b);
    return approx::narrow(a, b);
}

[[gnu::always_inline]] inline lanes::Float8 powOf(float base, lanes::Float8 x) {
    const double scale = std::log2(static_cast<double>(base));
    const approx::Double4 ya = approx::lowDoubles(x) * scale, yb = approx::highDoubles(x) * scale;
    const auto inside = (ya < 120.0) & (ya > -120.0) & (yb < 120.0) & (yb > -120.0);
    if (!((inside[0] & inside[1] & inside[2] & inside[3]) != 0))
        return approx::join(powOf(base, approx::low(x)), powOf(base, approx::high(x)));
    approx::Double4 a, b;
    approx::exp2Lanes(ya, a);
    approx::exp2Lanes(yb, b);
    return approx::narrow(a, b);
}

[[gnu::always_inline]] inline lanes::Float8 sinOf(lanes::Float8 x) {
    if (!approx::all(approx::absolute(x) <= 64.0f))
        return approx::join(sinOf(approx::low(x)), sinOf(approx::high(x)));
    approx::Double4 a, b;
    approx::sinSeries<approx::Double4, approx::Uint64x4>(approx::lowDoubles(x), a);
    approx::sinSeries<approx::Double4, approx::Uint64x4>(approx::highDoubles(x), b);
    const lanes::Float8 below =
        approx::narrow(a * (1.0 - approx::kSinMargin), b * (1.0 - approx::kSinMargin));
    const lanes::Float8 above =
        approx::narrow(a * (1.0 + approx::kSinMargin), b * (1.0 + approx::kSinMargin));
    lanes::Float8 out = x == 0.0f ? x : below;
    if (approx::all(below == above)) return out;
    for (int k = 0; k < 8; ++k)
        if (below[k] != above[k]) out[k] = static_cast<float>(sinl(static_cast<long double>(x[k])));
    return out;
}

} // namespace vn

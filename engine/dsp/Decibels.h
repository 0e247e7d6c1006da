// Levels to decibels and back for float values, evaluated in double by short series and rounded once:
// the float nearest the true value (the library's float log10 and pow can be an ulp off), with no call.
// For the dynamics units' gain computers, which need one of each every few samples.
#pragma once

#include "dsp/Approx.h"
#include "dsp/Lanes.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vn {

// log10(x) for a float x; x outside 1e-30 .. 1e30 (zero, negative, NaN, huge) goes to the library.
inline float log10Of(float x) {
    if (!(x >= 1e-30f && x <= 1e30f)) return std::log10(x);
    // x = 2^e m with m in [sqrt(1/2), sqrt(2)), taken from the bits.
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int32_t e = static_cast<int32_t>(bits >> 23) - 127;
    bits = (bits & 0x007fffffu) | 0x3f800000u;
    float mf;
    std::memcpy(&mf, &bits, sizeof mf);
    double m = mf;
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++e;
    }
    // ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| <= 0.1716: the series to s^21 (relative error
    // near 1e-17); m - 1 and m + 1 are exact.
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s, z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
    const double p0 = (1.0 + z * (1.0 / 3)) + z2 * (1.0 / 5 + z * (1.0 / 7));
    const double p1 = (1.0 / 9 + z * (1.0 / 11)) + z2 * (1.0 / 13 + z * (1.0 / 15));
    const double p2 = (1.0 / 17 + z * (1.0 / 19)) + z2 * (1.0 / 21);
    const double lnM = 2.0 * s * ((p0 + z4 * p1) + z8 * p2);
    // e log10(2) in two parts, the first exact for any e here.
    const double ed = e;
    return static_cast<float>(ed * 0.3010299956640665 +
                              (ed * -8.532344317057107e-14 + lnM * 0.4342944819032518));
}

// 10^x for a float x; |x| from 30 up (and NaN) goes to the library.
inline float exp10Of(float x) {
    if (!(std::fabs(x) < 30.0f)) return std::pow(10.0f, x);
    // x log2(10) = n + r with n whole: x times the first part of log2(10) is exact, and so is taking n
    // (rounded by the 1.5 * 2^52 trick) from it.
    const double xd = x;
    const double high = xd * 3.321928083896637;
    const double n = (high + 6755399441055744.0) - 6755399441055744.0;
    const double t = ((high - n) + xd * 1.0990725384979695e-08) * 0.6931471805599453; // |t| <= 0.35
    double e;
    approx::expSeries13(t, e);
    const uint64_t scaleBits = static_cast<uint64_t>(static_cast<int64_t>(n) + 1023) << 52;
    double scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    return static_cast<float>(e * scale);
}

// The gain of `db` decibels, as dbToGain works it out (10^(db / 20)), rounded to the nearest float.
inline float dbToGainOf(float db) {
    return exp10Of(db / 20.0f);
}

// The three forms above on four and eight lanes, each lane bit for bit as the scalar form; a lane outside
// the series' range sends them all to the scalar forms.
namespace lanes {

using Double2 = double __attribute__((vector_size(16)));
using Int2 = int64_t __attribute__((vector_size(16)));

inline Float4 log10Of(Float4 x) {
    const Mask4 inside = (x >= splat(1e-30f)) & (x <= splat(1e30f));
    if (!(inside[0] && inside[1] && inside[2] && inside[3]))
        return Float4{vn::log10Of(x[0]), vn::log10Of(x[1]), vn::log10Of(x[2]), vn::log10Of(x[3])};
    const Mask4 bits = std::bit_cast<Mask4>(x);
    const Mask4 exponent = ((bits >> 23) & 0xff) - 127;
    const Float4 mantissa = std::bit_cast<Float4>((bits & 0x007fffff) | 0x3f800000);
    Float4 result;
    for (int half = 0; half < 2; ++half) {
        Double2 m{mantissa[2 * half], mantissa[2 * half + 1]};
        Double2 e{static_cast<double>(exponent[2 * half]), static_cast<double>(exponent[2 * half + 1])};
        const auto above = m > 1.4142135623730951;
        m = above ? m * 0.5 : m;
        e = above ? e + 1.0 : e;
        const Double2 s = (m - 1.0) / (m + 1.0);
        const Double2 z = s * s, z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
        const Double2 p0 = (1.0 + z * (1.0 / 3)) + z2 * (1.0 / 5 + z * (1.0 / 7));
        const Double2 p1 = (1.0 / 9 + z * (1.0 / 11)) + z2 * (1.0 / 13 + z * (1.0 / 15));
        const Double2 p2 = (1.0 / 17 + z * (1.0 / 19)) + z2 * (1.0 / 21);
        const Double2 lnM = 2.0 * s * ((p0 + z4 * p1) + z8 * p2);
        const Double2 l = e * 0.3010299956640665 + (e * -8.532344317057107e-14 + lnM * 0.4342944819032518);
        result[2 * half] = static_cast<float>(l[0]);
        result[2 * half + 1] = static_cast<float>(l[1]);
    }
    return result;
}

inline Float4 exp10Of(Float4 x) {
    const Mask4 inside = absolute(x) < splat(30.0f);
    if (!(inside[0] && inside[1] && inside[2] && inside[3]))
        return Float4{vn::exp10Of(x[0]), vn::exp10Of(x[1]), vn::exp10Of(x[2]), vn::exp10Of(x[3])};
    Float4 result;
    for (int half = 0; half < 2; ++half) {
        const Double2 xd{x[2 * half], x[2 * half + 1]};
        const Double2 high = xd * 3.321928083896637;
        const Double2 shifted = high + 6755399441055744.0;
        const Double2 n = shifted - 6755399441055744.0;
        const Double2 t = ((high - n) + xd * 1.0990725384979695e-08) * 0.6931471805599453;
        Double2 e;
        approx::expSeries13(t, e);
        // The whole n sits in the low bits of `shifted`; 2^n is n + 1023 in the exponent field.
        const Double2 scale = std::bit_cast<Double2>((std::bit_cast<Int2>(shifted) + 1023) << 52);
        const Double2 g = e * scale;
        result[2 * half] = static_cast<float>(g[0]);
        result[2 * half + 1] = static_cast<float>(g[1]);
    }
    return result;
}

inline Float4 dbToGainOf(Float4 db) {
    return exp10Of(db / splat(20.0f));
}

// The same on eight lanes, four double lanes at a time: one AVX register each in code built for AVX2.
using Mask8 = int32_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline bool allOf(Mask8 m) {
    for (int k = 0; k < 8; ++k)
        if (!m[k]) return false;
    return true;
}

[[gnu::always_inline]] inline Float4 quarterOf(Float8 x, int half) {
    return half == 0 ? __builtin_shufflevector(x, x, 0, 1, 2, 3) : __builtin_shufflevector(x, x, 4, 5, 6, 7);
}

[[gnu::always_inline]] inline Float8 log10Of(Float8 x) {
    using approx::Double4;
    const Mask8 inside = (x >= splatOf<Float8>(1e-30f)) & (x <= splatOf<Float8>(1e30f));
    Float8 result;
    if (!allOf(inside)) {
        for (int k = 0; k < 8; ++k)
            result[k] = vn::log10Of(x[k]);
        return result;
    }
    const Mask8 bits = std::bit_cast<Mask8>(x);
    const Mask8 exponent = ((bits >> 23) & 0xff) - 127;
    const Float8 mantissa = std::bit_cast<Float8>((bits & 0x007fffff) | 0x3f800000);
    for (int half = 0; half < 2; ++half) {
        Double4 m = __builtin_convertvector(quarterOf(mantissa, half), Double4);
        const Mask4 ex = half == 0 ? __builtin_shufflevector(exponent, exponent, 0, 1, 2, 3)
                                   : __builtin_shufflevector(exponent, exponent, 4, 5, 6, 7);
        Double4 e = __builtin_convertvector(ex, Double4);
        const auto above = m > 1.4142135623730951;
        m = above ? m * 0.5 : m;
        e = above ? e + 1.0 : e;
        const Double4 s = (m - 1.0) / (m + 1.0);
        const Double4 z = s * s, z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
        const Double4 p0 = (1.0 + z * (1.0 / 3)) + z2 * (1.0 / 5 + z * (1.0 / 7));
        const Double4 p1 = (1.0 / 9 + z * (1.0 / 11)) + z2 * (1.0 / 13 + z * (1.0 / 15));
        const Double4 p2 = (1.0 / 17 + z * (1.0 / 19)) + z2 * (1.0 / 21);
        const Double4 lnM = 2.0 * s * ((p0 + z4 * p1) + z8 * p2);
        const Double4 l = e * 0.3010299956640665 + (e * -8.532344317057107e-14 + lnM * 0.4342944819032518);
        const Float4 f = __builtin_convertvector(l, Float4);
        for (int k = 0; k < 4; ++k)
            result[4 * half + k] = f[k];
    }
    return result;
}

// exp10Of on four lanes worked out on four double lanes (one AVX register in code built for AVX2, where it
// is inlined), for lanes already known to be inside the series' range (|x| < 30).
[[gnu::always_inline]] inline Float4 exp10Inside(Float4 x) {
    using approx::Double4;
    using approx::Int64x4;
    const Double4 xd = __builtin_convertvector(x, Double4);
    const Double4 high = xd * 3.321928083896637;
    const Double4 shifted = high + 6755399441055744.0;
    const Double4 n = shifted - 6755399441055744.0;
    const Double4 t = ((high - n) + xd * 1.0990725384979695e-08) * 0.6931471805599453;
    Double4 e;
    approx::expSeries13(t, e);
    const Double4 scale = std::bit_cast<Double4>((std::bit_cast<Int64x4>(shifted) + 1023) << 52);
    return __builtin_convertvector(e * scale, Float4);
}

// dbToGainOf on four lanes, inlined: the same bits as the forms above.
[[gnu::always_inline]] inline Float4 dbToGainInline(Float4 db) {
    const Float4 x = db / splat(20.0f);
    const Mask4 inside = absolute(x) < splat(30.0f);
    if (!(inside[0] && inside[1] && inside[2] && inside[3]))
        return Float4{vn::exp10Of(x[0]), vn::exp10Of(x[1]), vn::exp10Of(x[2]), vn::exp10Of(x[3])};
    return exp10Inside(x);
}

[[gnu::always_inline]] inline Float8 exp10Of(Float8 x) {
    const Float8 size = std::bit_cast<Float8>(std::bit_cast<Mask8>(x) & 0x7fffffff);
    Float8 result;
    if (!allOf(size < splatOf<Float8>(30.0f))) {
        for (int k = 0; k < 8; ++k)
            result[k] = vn::exp10Of(x[k]);
        return result;
    }
    for (int half = 0; half < 2; ++half) {
        const Float4 f = exp10Inside(quarterOf(x, half));
        for (int k = 0; k < 4; ++k)
            result[4 * half + k] = f[k];
    }
    return result;
}

[[gnu::always_inline]] inline Float8 dbToGainOf(Float8 db) {
    return exp10Of(db / splatOf<Float8>(20.0f));
}

} // namespace lanes

} // namespace vn

// Tangent and powers of two for float arguments, evaluated in double by short polynomials and rounded
// once: the result is the float nearest the true value in all but rare ties, like the library's, at a
// fraction of its cost. For the modulation's per-sample filter sweeps.
#pragma once

#include "dsp/Lanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vn {

// tan(x); |x| above pi/4 goes to the library.
inline float tanOf(float x) {
    if (!(std::fabs(x) <= 0.785398163397448f)) return std::tan(x);
    // Rational form on [-pi/4, pi/4] (relative error near 1e-17).
    const double d = x;
    const double z = d * d;
    const double p =
        (-1.30936939181383777646e4 * z + 1.15351664838587416140e6) * z - 1.79565251976484877988e7;
    const double q =
        (((z + 1.36812963470692954678e4) * z - 1.32089234440210967447e6) * z + 2.50083801823357915839e7) * z -
        5.38695755929454629881e7;
    return static_cast<float>(d + d * (z * p / q));
}

// tanOf on four lanes, bit for bit as the scalar form (any lane outside its range sends all four there).
inline lanes::Float4 tanOf(lanes::Float4 x) {
    using Double2 = double __attribute__((vector_size(16)));
    using Float2 = float __attribute__((vector_size(8)));
    const lanes::Float4 limit = lanes::splat(0.785398163397448f);
    const lanes::Mask4 inside = lanes::absolute(x) <= limit;
    if (!(inside[0] && inside[1] && inside[2] && inside[3]))
        return lanes::Float4{tanOf(x[0]), tanOf(x[1]), tanOf(x[2]), tanOf(x[3])};
    lanes::Float4 result;
    for (int half = 0; half < 2; ++half) {
        const Double2 d = __builtin_convertvector((Float2{x[2 * half], x[2 * half + 1]}), Double2);
        const Double2 z = d * d;
        const Double2 p =
            (-1.30936939181383777646e4 * z + 1.15351664838587416140e6) * z - 1.79565251976484877988e7;
        const Double2 q =
            (((z + 1.36812963470692954678e4) * z - 1.32089234440210967447e6) * z + 2.50083801823357915839e7) *
                z -
            5.38695755929454629881e7;
        const Float2 t = __builtin_convertvector(d + d * (z * p / q), Float2);
        result[2 * half] = t[0];
        result[2 * half + 1] = t[1];
    }
    return result;
}

// 2^x for a double |x| below 120.
inline double exp2Of(double x) {
    // x rounded to the nearest whole number by the 1.5 * 2^52 trick: no library call without SSE4.1.
    const double n = (x + 6755399441055744.0) - 6755399441055744.0;
    const double t = (x - n) * 0.693147180559945309417; // |t| <= ln 2 / 2
    // exp(t) by its Taylor series to t^11 (relative error below 1e-14), summed in pairs so the
    // multiplications overlap.
    const double t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
    const double p0 = (1.0 + t) + t2 * (1.0 / 2 + t * (1.0 / 6));
    const double p1 = (1.0 / 24 + t * (1.0 / 120)) + t2 * (1.0 / 720 + t * (1.0 / 5040));
    const double p2 = (1.0 / 40320 + t * (1.0 / 362880)) + t2 * (1.0 / 3628800 + t * (1.0 / 39916800));
    const double e = (p0 + t4 * p1) + t8 * p2;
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

} // namespace vn

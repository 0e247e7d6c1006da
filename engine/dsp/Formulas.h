// Small formulas the sound units share.
#pragma once

#include <algorithm>
#include <cmath>

namespace vn {

inline constexpr double kPi = 3.14159265358979323846;

// Rational soft clip: unity slope at 0, reaching ±1 with zero slope at ±3. NaN passes through so the
// chain's non-finite check still sees it.
inline float softClip(float x) {
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// Per-sample coefficient of a one-pole smoother with time constant `seconds`.
inline float smoothingCoeff(double seconds, double rate) {
    return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * rate)));
}

// Coefficient of a one-pole low-pass at `f` Hz, kept below 0.49 of the rate.
inline float onePoleCoeff(double f, double rate) {
    return static_cast<float>(1.0 - std::exp(-2.0 * kPi * std::min(f, 0.49 * rate) / rate));
}

inline float dbToGain(float db) {
    return std::pow(10.0f, db / 20.0f);
}

// Zeroth-order modified Bessel function by its power series, summed until a term falls below 1e-12 of
// the sum (at most 59 terms): the Kaiser window's shape.
inline double besselI0(double x) {
    double sum = 1, term = 1;
    const double half = x / 2;
    for (int k = 1; k < 60; ++k) {
        term *= (half / k) * (half / k);
        sum += term;
        if (term < 1e-12 * sum) break;
    }
    return sum;
}

// sin(pi u) / (pi u), 1 at 0.
inline double sinc(double u) {
    const double x = kPi * u;
    return std::fabs(x) < 1e-12 ? 1.0 : std::sin(x) / x;
}

} // namespace vn

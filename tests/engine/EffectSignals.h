// Signals and measurements shared by the effect tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace fxtest {

constexpr double kPi = 3.14159265358979323846;

// A plucked string: a few harmonics with faster decay at the top, the way a guitar note sounds.
inline std::vector<float> pluck(double freq, double rate, size_t n, double amp = 0.5) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        double v = 0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2 * kPi * freq * h * t) * std::exp(-t * (2.0 + 1.5 * h)) / h;
        x[i] = static_cast<float>(amp * v);
    }
    return x;
}

// An open E-minor chord strummed over 60 ms.
inline std::vector<float> chord(double rate, size_t n) {
    const double notes[] = {82.41, 123.47, 164.81, 196.0, 246.94, 329.63};
    std::vector<float> x(n, 0.0f);
    for (int s = 0; s < 6; ++s) {
        const auto offset = static_cast<size_t>(s * 0.012 * rate);
        const std::vector<float> p = pluck(notes[s], rate, n > offset ? n - offset : 0, 0.2);
        for (size_t i = 0; i < p.size(); ++i)
            x[i + offset] += p[i];
    }
    return x;
}

inline std::vector<float> sine(double freq, double rate, size_t n, double amp = 0.5) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amp * std::sin(2 * kPi * freq * i / rate));
    return x;
}

inline std::vector<float> noise(size_t n, uint32_t seed, float amp = 0.5f) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-amp, amp);
    std::vector<float> x(n);
    for (auto& v : x)
        v = d(gen);
    return x;
}

inline double rms(const float* x, size_t n) {
    double s = 0;
    for (size_t i = 0; i < n; ++i)
        s += double(x[i]) * x[i];
    return n ? std::sqrt(s / n) : 0.0;
}
inline double rms(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, x.size());
    return from < to ? rms(x.data() + from, to - from) : 0.0;
}

inline double peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, x.size());
    double p = 0;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, double(std::fabs(x[i])));
    return p;
}

inline double toDb(double g) {
    return 20.0 * std::log10(g);
}

// Amplitude of the component at `freq` in x[from, to) (a single-bin DFT, whole cycles make it exact).
inline double amplitudeAt(const std::vector<float>& x, double freq, double rate, size_t from, size_t to) {
    double re = 0, im = 0;
    for (size_t i = from; i < to; ++i) {
        re += x[i] * std::cos(2 * kPi * freq * i / rate);
        im += x[i] * std::sin(2 * kPi * freq * i / rate);
    }
    return 2.0 * std::hypot(re, im) / double(to - from);
}

// Amplitude of a sine of `freq` in x[from, to) by a least-squares fit of a sine and a cosine, exact for
// any window length.
inline double toneAmplitude(const std::vector<float>& x, double freq, double rate, size_t from, size_t to) {
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t i = from; i < to; ++i) {
        const double s = std::sin(2 * kPi * freq * i / rate), c = std::cos(2 * kPi * freq * i / rate);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    return std::hypot(a, b);
}

// Peak-to-peak envelope per window of `window` samples.
inline std::vector<double> envelope(const std::vector<float>& x, size_t window, size_t from = 0) {
    std::vector<double> e;
    for (size_t i = from; i + window <= x.size(); i += window) {
        float lo = x[i], hi = x[i];
        for (size_t k = i; k < i + window; ++k) {
            lo = std::min(lo, x[k]);
            hi = std::max(hi, x[k]);
        }
        e.push_back(0.5 * (double(hi) - lo));
    }
    return e;
}

// Direct convolution in double, the reference for anything that convolves.
inline std::vector<double> convolve(const std::vector<float>& x, const std::vector<float>& h) {
    std::vector<double> y(x.size(), 0.0);
    for (size_t i = 0; i < x.size(); ++i) {
        double s = 0;
        for (size_t j = 0; j < h.size() && j <= i; ++j)
            s += double(h[j]) * x[i - j];
        y[i] = s;
    }
    return y;
}

} // namespace fxtest

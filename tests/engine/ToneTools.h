// Test signals and measurements for the sound units: sines, a plucked harmonic tone, levels at one
// frequency and in decibels.
#pragma once

#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace tone {

inline constexpr double kBaseRate = 48000.0;
inline constexpr double kHighRate = 8 * kBaseRate; // where the stomps and the amplifier run

inline double toDb(double gain) {
    return 20.0 * std::log10(std::max(gain, 1e-30));
}
inline double fromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

inline std::vector<float> sine(double freq, double rate, size_t n, double amplitude) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2 * vn::kPi * freq * i / rate));
    return x;
}

// A plucked string: eight harmonics falling as 1/k, the higher ones dying faster, peak about `peak`.
inline std::vector<float> pluck(double freq, double rate, size_t n, double peak = 0.5, double seconds = 0.6) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        double v = 0;
        for (int k = 1; k <= 8; ++k)
            v += std::exp(-t * k / seconds) * std::sin(2 * vn::kPi * k * freq * t + 0.7 * k) / k;
        x[i] = static_cast<float>(0.5 * peak * v);
    }
    return x;
}

// Amplitude of the component at `freq` over [from, to), Hann-windowed so neighbours do not leak in.
inline double amplitudeAt(const std::vector<float>& y, double freq, double rate, size_t from, size_t to) {
    std::complex<double> acc = 0;
    double wsum = 0;
    const double len = static_cast<double>(to - from);
    // Both the window and the probe advance by rotation; renormalised now and then.
    std::complex<double> probe = std::polar(1.0, -2 * vn::kPi * freq * from / rate);
    const std::complex<double> probeStep = std::polar(1.0, -2 * vn::kPi * freq / rate);
    std::complex<double> window = std::polar(1.0, 2 * vn::kPi * 0.5 / len);
    const std::complex<double> windowStep = std::polar(1.0, 2 * vn::kPi / len);
    for (size_t i = from; i < to; ++i) {
        const double w = 0.5 - 0.5 * window.real();
        acc += w * y[i] * probe;
        wsum += w;
        probe *= probeStep;
        window *= windowStep;
        if ((i & 4095) == 0) {
            probe /= std::abs(probe);
            window /= std::abs(window);
        }
    }
    return 2.0 * std::abs(acc) / wsum;
}

inline double peakOf(const std::vector<float>& y, size_t from, size_t to) {
    double p = 0;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, static_cast<double>(std::fabs(y[i])));
    return p;
}

inline double rmsOf(const std::vector<float>& y, size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i)
        s += static_cast<double>(y[i]) * y[i];
    return std::sqrt(s / static_cast<double>(to - from));
}

// Runs `process` over x in blocks of `block` samples, as the chain would, and returns the output.
template <typename Process>
std::vector<float> inBlocks(std::vector<float> x, int32_t block, Process&& process) {
    for (size_t at = 0; at < x.size(); at += block) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(block, x.size() - at));
        process(x.data() + at, n);
    }
    return x;
}

} // namespace tone

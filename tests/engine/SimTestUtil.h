// Helpers for tests that run on the simulated audio system.
#pragma once

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace vn::test {

// Polls until the condition holds or the time runs out; true when it held.
template <typename F>
bool waitFor(F condition, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A plucked string: a decaying harmonic tone, mono.
inline std::vector<float> pluck(double frequency, double rate, int frames, float level = 0.5f) {
    std::vector<float> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        double v = 0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2 * M_PI * frequency * h * t) / (h * h);
        out[static_cast<size_t>(i)] = static_cast<float>(level * v * std::exp(-3.0 * t));
    }
    return out;
}

} // namespace vn::test

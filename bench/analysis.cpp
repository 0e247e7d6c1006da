// Offline analyses on a three-minute stereo track at 44.1 kHz: chord analysis and centre separation.
#include "vn_engine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr double kMinutes = 3.0;

// A band in miniature: I - vi - IV - V struck on every beat at 112 BPM in the centre (bass and triad,
// harmonic tones decaying over the beat), a lead line panned left and a noisy hi-hat panned right.
const std::vector<int16_t>& track() {
    static const std::vector<int16_t> stereo = [] {
        const int64_t frames = static_cast<int64_t>(kMinutes * 60 * kRate);
        std::vector<float> centre(frames, 0.0f), left(frames, 0.0f), right(frames, 0.0f);
        const double beat = 60.0 / 112.0;
        const int roots[4] = {0, 9, 5, 7}, thirds[4] = {4, 3, 4, 4};
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (int64_t b = 0;; ++b) {
            const int64_t from = static_cast<int64_t>(b * beat * kRate);
            if (from >= frames) break;
            const int64_t to = std::min(frames, from + static_cast<int64_t>(beat * kRate));
            const int c = static_cast<int>((b / 4) % 4);
            const int notes[4] = {36 + roots[c] + (roots[c] < 5 ? 12 : 0), 60 + roots[c],
                                  60 + roots[c] + thirds[c], 67 + roots[c]};
            for (int i = 0; i < 4; ++i) {
                const double f0 = 440.0 * std::exp2((notes[i] - 69) / 12.0);
                for (int h = 1; h <= 6; ++h) {
                    const std::complex<double> step = std::polar(1.0, 2 * M_PI * h * f0 / kRate);
                    std::complex<double> z = std::polar(1.0, 0.3 * h);
                    double env = 0.05 / h;
                    const double decay = std::exp(-(2.0 + h) / kRate);
                    for (int64_t t = from; t < to; ++t, z *= step, env *= decay)
                        centre[t] += static_cast<float>(env * z.imag());
                }
            }
            // A lead note on each beat, a fifth above the root, two octaves up; and a hi-hat.
            const double lead = 440.0 * std::exp2((79 + roots[c] - 69) / 12.0);
            for (int64_t t = from; t < to; ++t) {
                const double age = double(t - from) / kRate;
                left[t] += static_cast<float>(0.15 * std::exp(-4 * age) * std::sin(2 * M_PI * lead * age));
                if (age < 0.05) right[t] += 0.1f * std::exp(-80.0f * float(age)) * noise(rng);
            }
        }
        std::vector<int16_t> out(2 * frames);
        for (int64_t t = 0; t < frames; ++t) {
            out[2 * t] = static_cast<int16_t>(std::lround((centre[t] + left[t]) * 32767));
            out[2 * t + 1] = static_cast<int16_t>(std::lround((centre[t] + right[t]) * 32767));
        }
        return out;
    }();
    return stereo;
}

// s_per_min: seconds of work per minute of audio; rtf: seconds of audio per second of work.
void report(benchmark::State& state) {
    state.counters["s_per_min"] = benchmark::Counter(kMinutes, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
    state.counters["rtf"] = benchmark::Counter(kMinutes * 60, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ChordAnalysis(benchmark::State& state) {
    const std::vector<int16_t>& stereo = track();
    const int64_t frames = static_cast<int64_t>(stereo.size() / 2);
    for (auto _ : state) {
        vn_chord_analysis* a = vn_analyze_chords(stereo.data(), frames, kRate, nullptr, nullptr);
        if (!a) state.SkipWithError("the analysis failed");
        vn_chord_analysis_destroy(a);
    }
    report(state);
}
BENCHMARK(BM_ChordAnalysis)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CentreSeparation(benchmark::State& state) {
    const std::vector<int16_t>& stereo = track();
    const int64_t frames = static_cast<int64_t>(stereo.size() / 2);
    std::vector<int16_t> out(stereo.size());
    for (auto _ : state) {
        if (vn_separate_center(stereo.data(), frames, kRate, out.data(), nullptr, nullptr) != 1)
            state.SkipWithError("the separation failed");
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_CentreSeparation)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();

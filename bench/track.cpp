// Cost of the backing-track player (direct and stretched) in 64-frame slices at 48 kHz, and of one tuner
// reading.
#include "play/BackingTrack.h"
#include "play/Tuner.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kBlock = 64;
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// Seconds of audio per second of work: the real-time factor. 1 / rtf is the share of one core.
void reportRealtime(benchmark::State& state, double framesPerIteration) {
    state.counters["rtf"] =
        benchmark::Counter(framesPerIteration / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// Thirty seconds of a stereo chord of plucked harmonic tones, as a backing track would hold.
std::vector<int16_t> chordTrack(double rate) {
    const auto frames = static_cast<size_t>(30 * rate);
    std::vector<int16_t> x(2 * frames);
    const double notes[] = {110.0, 164.81, 220.0, 277.18};
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double pluck = std::exp(-std::fmod(t, 2.0) / 0.7);
        double l = 0, r = 0;
        for (int n = 0; n < 4; ++n)
            for (int k = 1; k <= 6; ++k) {
                const double v = std::sin(2 * kPi * k * notes[n] * t + n) / k;
                (n % 2 ? r : l) += v;
                (n % 2 ? l : r) += 0.5 * v;
            }
        x[2 * i] = static_cast<int16_t>(2500 * pluck * l);
        x[2 * i + 1] = static_cast<int16_t>(2500 * pluck * r);
    }
    return x;
}

void runTrack(benchmark::State& state, float speed, float pitch, double trackRate) {
    const std::vector<int16_t> x = chordTrack(trackRate);
    vn::BackingTrack track;
    track.setEngineRate(kRate);
    track.setSpeed(speed);
    track.setPitch(pitch);
    track.load(x.data(), static_cast<int64_t>(x.size() / 2), trackRate, false, true);
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        track.process(left.data(), right.data(), kBlock, 0.8f);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportRealtime(state, kBlock);
}

void BM_TrackDirect(benchmark::State& state) { runTrack(state, 1.0f, 0.0f, kRate); }
BENCHMARK(BM_TrackDirect);

void BM_TrackDirectResampled(benchmark::State& state) { runTrack(state, 1.0f, 0.0f, 44100); }
BENCHMARK(BM_TrackDirectResampled);

void BM_TrackSpeed075(benchmark::State& state) { runTrack(state, 0.75f, 0.0f, kRate); }
BENCHMARK(BM_TrackSpeed075);

void BM_TrackSpeed075Pitch3(benchmark::State& state) { runTrack(state, 0.75f, 3.0f, kRate); }
BENCHMARK(BM_TrackSpeed075Pitch3);

// The filtered path at its dearest: an octave up, every output frame read twice as fast.
void BM_TrackPitch12(benchmark::State& state) { runTrack(state, 1.0f, 12.0f, kRate); }
BENCHMARK(BM_TrackPitch12);

// One reading with the default range (lags 8 to 480 at 12 kHz), as the host asks 15 times a second.
void BM_TunerAnalyze(benchmark::State& state) {
    vn::Tuner tuner(kRate);
    std::vector<float> x(static_cast<size_t>(0.3 * kRate));
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(0.4 * std::sin(2 * kPi * 82.41 * i / kRate));
    tuner.push(x.data(), static_cast<int32_t>(x.size()));
    for (auto _ : state) {
        vn_tuner_reading r = tuner.analyze();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TunerAnalyze)->Unit(benchmark::kMicrosecond);

// The real-time side of the tuner: filtering and decimation of 64-frame slices.
void BM_TunerPush(benchmark::State& state) {
    vn::Tuner tuner(kRate);
    std::vector<float> x(kBlock);
    for (int i = 0; i < kBlock; ++i) x[i] = 0.4f * std::sin(0.05f * i);
    for (auto _ : state) tuner.push(x.data(), kBlock);
    reportRealtime(state, kBlock);
}
BENCHMARK(BM_TunerPush);

} // namespace

BENCHMARK_MAIN();

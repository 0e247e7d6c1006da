// The stem mix of a five-minute track at 44.1 kHz stereo: one level change remixed (one cut pass over the
// samples), a cache hit of a five-minute stem read back, and the built-in centre separation of 30 s.
// The target is a level change heard within 0.25 s of the click, mix and hand-over together.
#include "stems/StemCache.h"
#include "stems/StemMix.h"
#include "stems/StemSeparator.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kRate = 44100;

// A centre voice, a hard-left guitar and a little noise.
fv::TrackAudio track(double seconds) {
    fv::TrackAudio t;
    t.path = "/tracks/bench.wav";
    t.rate = kRate;
    const auto frames = static_cast<size_t>(seconds * kRate);
    t.samples.resize(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double time = static_cast<double>(i) / kRate;
        const double noise = std::sin(static_cast<double>(i) * 12.9898) * 43758.5453;
        const double centre = 8000 * std::sin(2 * std::numbers::pi * 220 * time);
        const double left =
            6000 * std::sin(2 * std::numbers::pi * 330 * time) + 500 * (noise - std::floor(noise));
        t.samples[2 * i] = static_cast<int16_t>(centre + left);
        t.samples[2 * i + 1] = static_cast<int16_t>(centre);
    }
    return t;
}

void mixFiveMinutes(benchmark::State& state) {
    const fv::TrackAudio five = track(300);
    const std::vector<int16_t> stem(five.samples.size(), 1234);
    for (auto _ : state) {
        std::vector<int16_t> mix = five.samples;
        fv::StemMix::cut(mix, stem, fv::StemMix::kReducedCut);
        benchmark::DoNotOptimize(mix.data());
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(300.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(mixFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(10);

// The copy of the track alone, which every mix starts from.
void copyFiveMinutes(benchmark::State& state) {
    const fv::TrackAudio five = track(300);
    for (auto _ : state) {
        std::vector<int16_t> mix = five.samples;
        benchmark::DoNotOptimize(mix.data());
    }
}
BENCHMARK(copyFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(10);

void cacheHitFiveMinutes(benchmark::State& state) {
    QTemporaryDir dir;
    const fv::StemCache cache(dir.filePath("Stems"));
    const fv::TrackAudio five = track(300);
    cache.save({{"lead", five.samples}}, "bench");
    for (auto _ : state) {
        auto stems = cache.load("bench", five.frames());
        if (!stems) {
            state.SkipWithError("the entry did not load");
            return;
        }
        benchmark::DoNotOptimize(stems->begin()->second.data());
    }
}
BENCHMARK(cacheHitFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(10);

void centreThirtySeconds(benchmark::State& state) {
    const fv::TrackAudio thirty = track(30);
    for (auto _ : state) {
        auto stems = fv::CenterSeparator().separate(thirty, [](double) { return true; });
        benchmark::DoNotOptimize(&stems);
    }
    state.counters["realtime_x"] = benchmark::Counter(30.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(centreThirtySeconds)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();

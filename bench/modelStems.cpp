// The stem mix of a backing track at 44.1 kHz stereo. Through the model, as a click reaches it: one level
// change on a five-minute track until the engine has the new mix (the mix on a worker, the hand-over on
// the main thread; the target is under 0.25 s), and the built-in centre separation of 30 s until its mix
// is in the engine. Below the model: the mix-down alone, the copy it starts from, and a cache hit of a
// five-minute stem.
#include "core/AppModel.h"
#include "stems/StemCache.h"
#include "stems/StemMix.h"
#include "track/EngineTrack.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace {

constexpr double kRate = 44100;

// A centre voice, a hard-left guitar and a little noise.
std::shared_ptr<const fv::TrackAudio> track(double seconds) {
    auto t = std::make_shared<fv::TrackAudio>();
    t->path = "/tracks/bench.wav";
    t->rate = kRate;
    const auto frames = static_cast<size_t>(seconds * kRate);
    std::vector<int16_t> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double time = static_cast<double>(i) / kRate;
        const double noise = std::sin(static_cast<double>(i) * 12.9898) * 43758.5453;
        const double centre = 8000 * std::sin(2 * std::numbers::pi * 220 * time);
        const double left =
            6000 * std::sin(2 * std::numbers::pi * 330 * time) + 500 * (noise - std::floor(noise));
        samples[2 * i] = static_cast<int16_t>(centre + left);
        samples[2 * i + 1] = static_cast<int16_t>(centre);
    }
    t->hold(std::move(samples));
    return t;
}

// A model that does not persist, on an engine of its own; counts what it hands the engine.
struct BenchModel {
    BenchModel() {
        fv::AppServices s;
        s.dataFolder = dir.filePath("data");
        s.settingsFile = dir.filePath("Fretvane.ini");
        s.swapTrack = [this](vn_engine* engine, std::span<const int16_t> samples, double rate,
                             std::shared_ptr<const void> owner) {
            const QElapsedTimer t = [] {
                QElapsedTimer e;
                e.start();
                return e;
            }();
            fv::EngineTrack::hand(engine, fv::EngineTrack::Load::swap, samples, rate, std::move(owner));
            swapNs += t.nsecsElapsed();
            ++swaps;
        };
        model = std::make_unique<fv::AppModel>(false, s);
    }
    // Turns the event loop until the engine has had `count` hand-overs.
    void waitForSwaps(int count) {
        while (swaps < count)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    QTemporaryDir dir;
    int swaps = 0;
    qint64 swapNs = 0;
    std::unique_ptr<fv::AppModel> model;
};

void levelChangeFiveMinutes(benchmark::State& state) {
    BenchModel b;
    fv::AppModel& m = *b.model;
    m.trackDecoded(track(300), 0, {{"lead", fv::StemLevel::reduced}});
    b.waitForSwaps(1); // separated once; the level changes below only remix
    bool off = true;
    for (auto _ : state) {
        const int before = b.swaps;
        b.swapNs = 0;
        m.setStemLevel("lead", off ? fv::StemLevel::off : fv::StemLevel::reduced);
        b.waitForSwaps(before + 1);
        off = !off;
        state.counters["swap_ms"] = static_cast<double>(b.swapNs) / 1e6;
    }
}
BENCHMARK(levelChangeFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void separateThirtySeconds(benchmark::State& state) {
    const auto thirty = track(30);
    for (auto _ : state) {
        BenchModel b;
        // A copy per run: a new track object, as a new load makes.
        auto copy = std::make_shared<const fv::TrackAudio>(*thirty);
        b.model->trackDecoded(copy, 0, {{"lead", fv::StemLevel::off}});
        b.waitForSwaps(1);
    }
    state.counters["realtime_x"] = benchmark::Counter(30.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(separateThirtySeconds)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void mixFiveMinutes(benchmark::State& state) {
    const auto five = track(300);
    const std::vector<int16_t> stem(five->samples.size(), 1234);
    for (auto _ : state) {
        std::vector<int16_t> mix(five->samples.begin(), five->samples.end());
        fv::StemMix::cut(mix, stem, fv::StemMix::kReducedCut);
        benchmark::DoNotOptimize(mix.data());
    }
}
BENCHMARK(mixFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(10);

// The copy of the track alone, which every mix starts from.
void copyFiveMinutes(benchmark::State& state) {
    const auto five = track(300);
    for (auto _ : state) {
        std::vector<int16_t> mix(five->samples.begin(), five->samples.end());
        benchmark::DoNotOptimize(mix.data());
    }
}
BENCHMARK(copyFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(10);

void cacheHitFiveMinutes(benchmark::State& state) {
    QTemporaryDir dir;
    const fv::StemCache cache(dir.filePath("Stems"));
    const auto five = track(300);
    cache.save({{"lead", std::vector<int16_t>(five->samples.begin(), five->samples.end())}}, "bench");
    for (auto _ : state) {
        auto stems = cache.load("bench", five->frames());
        if (!stems) {
            state.SkipWithError("the entry did not load");
            return;
        }
        benchmark::DoNotOptimize(stems->begin()->second.samples.data());
    }
}
BENCHMARK(cacheHitFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    qputenv("FRETVANE_AUDIO", "sim");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

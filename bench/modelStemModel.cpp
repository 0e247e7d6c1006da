// The stem model through the real runtime module: 30 s of 44.1 kHz stereo split by the tiny four-stem
// test model (tests/data/stems/stacked4.pt), with the network's calls, the blending around them and the
// computed lead timed apart (target under 1 s in all); and the runtime module's first open plus a load.
#include "stems/InstalledStemModels.h"
#include "stems/ModelSeparator.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kRate = 44100;
const QString kModule = QStringLiteral(FV_STEM_RUNTIME_MODULE);
const QString kModel = QStringLiteral(FV_TEST_DATA "/stems/stacked4.pt");

fv::TrackAudio track(double seconds) {
    fv::TrackAudio t;
    t.path = "/tracks/bench.wav";
    t.rate = kRate;
    const auto frames = static_cast<size_t>(seconds * kRate);
    t.samples.resize(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double time = static_cast<double>(i) / kRate;
        const double centre = 8000 * std::sin(2 * std::numbers::pi * 220 * time);
        t.samples[2 * i] = static_cast<int16_t>(centre + 6000 * std::sin(2 * std::numbers::pi * 330 * time));
        t.samples[2 * i + 1] = static_cast<int16_t>(centre);
    }
    return t;
}

// Times every call of the networks it opens.
class TimedRuntime final : public fv::StemRuntime {
public:
    explicit TimedRuntime(fv::StemRuntime& inner) : inner_(inner) {}
    fv::StemNetworkFile open(const std::string& path, int threads) override {
        fv::StemNetworkFile file = inner_.open(path, threads);
        if (file.network) file.network = std::make_shared<Timed>(file.network, *this);
        return file;
    }
    int64_t calls = 0;
    int64_t ns = 0;

private:
    struct Timed final : fv::StemNetwork {
        Timed(std::shared_ptr<fv::StemNetwork> n, TimedRuntime& r) : network(std::move(n)), runtime(r) {}
        std::string run(const std::vector<float>& input, const std::vector<int64_t>& shape,
                        std::vector<fv::StemTensor>& outputs) override {
            QElapsedTimer timer;
            timer.start();
            std::string error = network->run(input, shape, outputs);
            runtime.ns += timer.nsecsElapsed();
            ++runtime.calls;
            return error;
        }
        std::shared_ptr<fv::StemNetwork> network;
        TimedRuntime& runtime;
    };
    fv::StemRuntime& inner_;
};

fv::StemRuntime* openRuntime(benchmark::State& state) {
    auto opened = fv::InstalledStemModels::runtime(kModule);
    if (auto* error = std::get_if<QString>(&opened)) {
        state.SkipWithError(error->toUtf8().constData());
        return nullptr;
    }
    return std::get<fv::StemRuntime*>(opened);
}

void BM_FirstOpenAndLoad(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        fv::StemRuntime* runtime = openRuntime(state);
        if (!runtime) return;
        const double openMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        const fv::StemModelLoad load = fv::ModelSeparator::load(kModel, *runtime);
        const double loadMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (!std::holds_alternative<std::shared_ptr<const fv::StemSeparator>>(load)) {
            state.SkipWithError("the model didn't load");
            return;
        }
        state.counters["open_ms"] = openMs;
        state.counters["load_ms"] = loadMs;
    }
}
BENCHMARK(BM_FirstOpenAndLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Separate30Seconds(benchmark::State& state) {
    fv::StemRuntime* runtime = openRuntime(state);
    if (!runtime) return;
    TimedRuntime timed(*runtime);
    const auto load = fv::ModelSeparator::load(kModel, timed);
    const auto* model = std::get_if<std::shared_ptr<const fv::StemSeparator>>(&load);
    if (!model) {
        state.SkipWithError("the model didn't load");
        return;
    }
    const fv::TrackAudio t = track(30);
    double callsMs = 0, blendMs = 0, leadMs = 0;
    for (auto _ : state) {
        timed.calls = 0;
        timed.ns = 0;
        QElapsedTimer timer;
        timer.start();
        // The chunks end at a report of 0.9; the lead's own reports follow from 0.9 on.
        int64_t leadStart = -1;
        int atNine = 0;
        auto result = (*model)->separate(t, [&](double f) {
            if (f >= 0.9 && ++atNine == 2) leadStart = timer.nsecsElapsed();
            return true;
        });
        const int64_t total = timer.nsecsElapsed();
        benchmark::DoNotOptimize(result);
        callsMs = static_cast<double>(timed.ns) / 1e6;
        blendMs = static_cast<double>(leadStart - timed.ns) / 1e6;
        leadMs = static_cast<double>(total - leadStart) / 1e6;
    }
    state.counters["calls"] = static_cast<double>(timed.calls);
    state.counters["calls_ms"] = callsMs;
    state.counters["blend_ms"] = blendMs;
    state.counters["lead_ms"] = leadMs;
}
BENCHMARK(BM_Separate30Seconds)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

BENCHMARK_MAIN();

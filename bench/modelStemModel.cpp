// The stem model through the real runtime module: 30 s of 44.1 kHz stereo split by the tiny four-stem
// test model (tests/data/stems/stacked4.pt), with the network's calls, the blending around them and the
// computed lead timed apart (target under 1 s in all); and the runtime module's first open plus a load.
// Then a 20-minute track split into the stem cache as the model does it, with the process's memory
// high-water mark over what was resident before, as a share of the track's samples ("of_samples"; the aim:
// the stems' cache, five stems, and a few chunks, 5.25 in all); and the time of one chunk at each thread
// count up to the physical cores, with the count a separation's measuring chooses from those times.
#include "Watch.h"
#include "stems/InstalledStemModels.h"
#include "stems/ModelSeparator.h"
#include "stems/StemCache.h"
#include "stems/ThreadChoice.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kRate = 44100;
const QString kModule = QStringLiteral(FV_STEM_RUNTIME_MODULE);
const QString kModel = QStringLiteral(FV_TEST_DATA "/stems/stacked4.pt");

// Builds interleaved stereo from two tones: 220 Hz in both channels alike, 330 Hz in the left
// alone, so the two channels differ.
fv::TrackAudio track(double seconds) {
    fv::TrackAudio t;
    t.path = "/tracks/bench.wav";
    t.rate = kRate;
    // Thirty seconds give 1,323,000 frames and twice as many samples, because left and right
    // alternate in one vector.
    const auto frames = static_cast<size_t>(seconds * kRate);
    std::vector<int16_t> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double time = static_cast<double>(i) / kRate;
        const double centre = 8000 * std::sin(2 * std::numbers::pi * 220 * time);
        // The two tones peak at 8000 + 6000 = 14000 at most, well inside 16 bits, so the casts
        // can't overflow.
        samples[2 * i] = static_cast<int16_t>(centre + 6000 * std::sin(2 * std::numbers::pi * 330 * time));
        samples[2 * i + 1] = static_cast<int16_t>(centre);
    }
    t.hold(std::move(samples));
    return t;
}

// Times every call of the networks it opens.
class TimedRuntime final : public fv::StemRuntime {
public:
    // The inner runtime is only referred to, so it has to outlive this wrapper.
    explicit TimedRuntime(fv::StemRuntime& inner) : inner_(inner) {}
    // Opens through the inner runtime and swaps the network for a timing wrapper. A file that came
    // back without a network is passed on unchanged, so the caller still sees the inner runtime's
    // own result.
    fv::StemNetworkFile open(const std::string& path, int threads) override {
        fv::StemNetworkFile file = inner_.open(path, threads);
        if (file.network) file.network = std::make_shared<Timed>(file.network, *this);
        return file;
    }
    // Totals over all the networks opened here. They are plain integers without a lock, so they
    // add up correctly only while runs don't overlap, and whoever measures sets them back to zero.
    int64_t calls = 0;
    int64_t ns = 0;

private:
    // Shares ownership of the real network but only refers to the runtime that holds the totals.
    // That runtime must therefore live longer than any model loaded through it, which is why the
    // benchmark declares it before the load.
    struct Timed final : fv::StemNetwork {
        Timed(std::shared_ptr<fv::StemNetwork> n, TimedRuntime& r) : network(std::move(n)), runtime(r) {}
        std::string run(const std::vector<float>& input, const std::vector<int64_t>& shape,
                        std::vector<fv::StemTensor>& outputs) override {
            QElapsedTimer timer;
            timer.start();
            // The result is kept in a variable so the clock is read before returning. A run that
            // fails is counted and timed like the rest.
            std::string error = network->run(input, shape, outputs);
            runtime.ns += timer.nsecsElapsed();
            ++runtime.calls;
            return error;
        }
        void useThreads(int threads) override { network->useThreads(threads); }
        std::shared_ptr<fv::StemNetwork> network;
        TimedRuntime& runtime;
    };
    fv::StemRuntime& inner_;
};

// On failure the benchmark is already marked as skipped when null comes back, so callers just
// return. They use the pointer without deleting it.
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
// A single iteration, registered ahead of the other benchmarks, because a first open can be
// measured just once in a process; later passes could find the module already loaded.
BENCHMARK(BM_FirstOpenAndLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Separate30Seconds(benchmark::State& state) {
    fv::StemRuntime* runtime = openRuntime(state);
    if (!runtime) return;
    TimedRuntime timed(*runtime);
    // Loading through the timing wrapper is what puts its networks inside the model; with the
    // plain runtime the call totals would stay at zero.
    const auto load = fv::ModelSeparator::load(kModel, timed);
    // This points into the load result, which has to stay in scope for as long as the model is
    // used.
    const auto* model = std::get_if<std::shared_ptr<const fv::StemSeparator>>(&load);
    if (!model) {
        state.SkipWithError("the model didn't load");
        return;
    }
    const fv::TrackAudio t = track(30);
    double callsMs = 0, blendMs = 0, leadMs = 0;
    for (auto _ : state) {
        // Cleared for each pass, so calls made while loading are left out and the counters
        // describe the last pass.
        timed.calls = 0;
        timed.ns = 0;
        QElapsedTimer timer;
        timer.start();
        // The chunks end at a report of 0.9; the lead's own reports follow from 0.9 on.
        int64_t leadStart = -1;
        int atNine = 0;
        auto result = (*model)->separate(t, [&](double f) {
            // The first report at 0.9 or above closes the chunks and the second opens the lead.
            // With reports 0.6, 0.9, 0.9, 0.95 the time is taken at the third, and later ones
            // don't overwrite it.
            if (f >= 0.9 && ++atNine == 2) leadStart = timer.nsecsElapsed();
            return true;
        });
        const int64_t total = timer.nsecsElapsed();
        benchmark::DoNotOptimize(result);
        callsMs = static_cast<double>(timed.ns) / 1e6;
        // Blending is what remains before the lead once the network's time is taken off: a lead
        // starting at 700 ms after 500 ms of calls leaves 200 ms.
        blendMs = static_cast<double>(leadStart - timed.ns) / 1e6;
        leadMs = static_cast<double>(total - leadStart) / 1e6;
    }
    state.counters["calls"] = static_cast<double>(timed.calls);
    state.counters["calls_ms"] = callsMs;
    state.counters["blend_ms"] = blendMs;
    state.counters["lead_ms"] = leadMs;
}
BENCHMARK(BM_Separate30Seconds)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_TwentyMinutesIntoTheCache(benchmark::State& state) {
    fv::StemRuntime* runtime = openRuntime(state);
    if (!runtime) return;
    const auto load = fv::ModelSeparator::load(kModel, *runtime);
    const auto* model = std::get_if<std::shared_ptr<const fv::StemSeparator>>(&load);
    if (!model) {
        state.SkipWithError("the model didn't load");
        return;
    }
    const fv::TrackAudio t = track(1200);
    const double samples = static_cast<double>(t.samples.size_bytes());
    for (auto _ : state) {
        QTemporaryDir dir;
        const fv::StemCache cache(dir.filePath(QStringLiteral("Stems")));
        // Read once the track and the model are in memory, so neither is charged to the
        // separation; the peak is then reset to start from here.
        const int64_t before = bench::residentBytes();
        bench::resetPeak();
        {
            fv::StemCache::Writer writer(cache, QStringLiteral("k"));
            // A true value from the separation means failure, and the commit is then not
            // attempted. The enclosing block ends the writer before the entry is loaded back.
            if ((*model)->separateInto(t, nullptr, writer) || !writer.commit()) {
                state.SkipWithError("the separation failed");
                return;
            }
        }
        const std::optional<fv::HeldStems> stems = cache.load(QStringLiteral("k"), t.frames());
        if (!stems) state.SkipWithError("the stems didn't load back");
        // What the mix reads: every stem's pages, from the cache's files.
        int64_t sum = 0;
        // A step of 2048 two-byte samples is 4096 bytes, so one read lands in each 4 kB page and
        // brings it into memory before the peak is read.
        for (const auto& [name, stem] : *stems)
            for (size_t i = 0; i < stem.samples.size(); i += 2048)
                sum += stem.samples[i];
        benchmark::DoNotOptimize(sum);
        // The track is 211,680,000 bytes, so a peak 1,111,320,000 bytes above the start would give
        // 5.25.
        state.counters["of_samples"] = static_cast<double>(bench::peakBytes() - before) / samples;
    }
    state.counters["aim_of_samples"] = 5.25;
}
BENCHMARK(BM_TwentyMinutesIntoTheCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ChunkAtEachThreadCount(benchmark::State& state) {
    fv::StemRuntime* runtime = openRuntime(state);
    if (!runtime) return;
    const int cores = fv::ThreadChoice::physicalCores();
    const fv::StemNetworkFile file = runtime->open(kModel.toStdString(), cores);
    if (!file.network) {
        state.SkipWithError("the model didn't open");
        return;
    }
    // The dimensions multiply to 2048, which has to match the length of the input.
    const std::vector<int64_t> shape = {1, 2, 1024};
    std::vector<float> input(2048);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    std::vector<fv::StemTensor> outputs;
    fv::ThreadChoice choice(cores, 1);
    for (auto _ : state) {
        // Doubles the count and ends on the core count itself: six cores give 1, 2, 4, 6 and eight
        // give 1, 2, 4, 8.
        for (int count = 1; count <= cores; count = count < cores && count * 2 > cores ? cores : count * 2) {
            file.network->useThreads(count);
            constexpr int kRuns = 400;
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < kRuns; ++i)
                file.network->run(input, shape, outputs);
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kRuns;
            state.counters["ms_at_" + std::to_string(count)] = ms;
            // Each count is reported, but the chooser gets a time only for the count it is asking
            // about, and none once it has decided.
            if (!choice.chosen() && choice.next() == count) choice.took(ms);
            if (count == cores) break;
        }
    }
    state.counters["cores"] = cores;
    state.counters["chosen"] = choice.next();
}
BENCHMARK(BM_ChunkAtEachThreadCount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();

// Long backing tracks as a player meets them, on a synthetic band the benchmark makes (bass, chords and a
// voice in the centre, a lead on the left, a hi-hat on the right): what a 20-minute track costs in memory
// once loaded and when the trim editor opens on it, what decoding 5 minutes of M4A costs beside 5 minutes
// of MP3, the main thread's longest stretch while a 20-minute MP3 loads, and a stem level changed on a
// 5-minute track.
//
// Memory is the process's high-water mark over what was resident before, as a share of the decoded
// samples (the counter "of_samples"); the main thread's stretches are seen by a timer on it
// ("main_longest_ms"), with the main thread's own processor time in that stretch ("main_longest_busy_ms")
// and the most it took in any stretch ("main_busiest_ms"): on a busy machine a long stretch is mostly a
// wait for a core. The expected figures, each printed beside what was measured as "aim_...":
//   a 20-minute track loaded: at most 1.25 of its samples;
//   the trim editor opened on it: no second decoding, at most 0.1 of the samples more;
//   5 minutes of M4A decoded: no more than 5 minutes of MP3;
//   the main thread while a 20-minute MP3 loads: no stretch over 50 ms;
//   a stem level changed on a 5-minute track: 0.25 s in all, the main thread never over 50 ms.
#include "AudioFixtures.h"
#include "Watch.h"
#include "core/AppModel.h"
#include "track/EngineTrack.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

namespace {

constexpr int kRate = 44100;

// The band: bass, chords and a sung line in the centre, a lead on the left, a hi-hat on the right.
float band(long frame, int channel) {
    const double t = static_cast<double>(frame) / kRate;
    const double pi2 = 2 * std::numbers::pi;
    const int bar = static_cast<int>(t / 2) % 4;
    const double roots[] = {130.81, 98.0, 110.0, 87.31}; // C G Am F
    const double root = roots[bar];
    const double bass = 0.12 * std::sin(pi2 * root / 2 * t);
    const double chords = 0.05 * (std::sin(pi2 * root * 2 * t) + std::sin(pi2 * root * 2.52 * t) +
                                  std::sin(pi2 * root * 3 * t));
    const double note = 220 * std::pow(2.0, (static_cast<int>(t * 2) % 5) / 12.0);
    const double voice = 0.08 * std::sin(pi2 * note * t + 0.3 * std::sin(pi2 * 5.5 * t));
    const double centre = bass + chords + voice;
    if (channel == 0) return static_cast<float>(centre + 0.07 * std::sin(pi2 * 659.3 * t));
    const double noise = std::sin(static_cast<double>(frame) * 12.9898) * 43758.5453;
    const double hat = std::fmod(t, 0.25) < 0.03 ? 0.06 * (noise - std::floor(noise) - 0.5) : 0.0;
    return static_cast<float>(centre + hat);
}

// The band as a file of `seconds`, written once per run of the benchmarks.
const QString& file(const char* name, const char* muxer, const char* codec, double seconds) {
    static QTemporaryDir dir;
    static std::map<std::string, QString> written;
    const auto found = written.find(name);
    if (found != written.end()) return found->second;
    const QString path = dir.filePath(QString::fromLatin1(name));
    fixtures::writeAudio(path, {muxer, codec, kRate, 2, seconds}, band);
    return written[name] = path;
}

double samplesBytes(double seconds) {
    return seconds * kRate * 4;
}

vn_engine* simulatedEngine() {
    static vn_engine* engine = vn_engine_create();
    return engine;
}

// A model that neither plays nor saves, with what reaches the engine counted.
struct BenchModel {
    explicit BenchModel(bool persists = false) {
        fv::AppServices s;
        s.createEngine = [] { return simulatedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("music"));
        auto counted = decodes;
        s.decodeTrack = [counted](const QString& path, const std::function<bool()>& stop) {
            ++*counted;
            return fv::AppModel::decodeTrack(path, stop);
        };
        s.swapTrack = [this](vn_engine* engine, std::span<const int16_t> samples, double rate,
                             std::shared_ptr<const void> owner) {
            fv::EngineTrack::hand(engine, fv::EngineTrack::Load::swap, samples, rate, std::move(owner));
            ++swaps;
        };
        model = std::make_unique<fv::AppModel>(persists, s);
    }
    ~BenchModel() {
        model.reset();
        vn_engine_set_track(simulatedEngine(), nullptr, 0, kRate);
        vn_engine_read_meters(simulatedEngine(), nullptr);
    }
    template <class Done> void turnUntil(Done done) {
        // Idle between events: what ends the wait comes as an event from a worker.
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    bool load(const QString& path) {
        model->loadTrack(path, 1.0f, 0, {}, false);
        turnUntil([&] { return !model->trackLoading(); });
        return !model->trackError() && model->trackAudio;
    }
    QTemporaryDir dir;
    std::shared_ptr<std::atomic<int>> decodes = std::make_shared<std::atomic<int>>(0);
    int swaps = 0;
    std::unique_ptr<fv::AppModel> model;
};

void loadTwentyMinutes(benchmark::State& state) {
    const QString& path = file("twenty.wav", "wav", "pcm_s16le", 1200);
    for (auto _ : state) {
        BenchModel b;
        const int64_t before = bench::residentBytes();
        bench::resetPeak();
        if (!b.load(path)) state.SkipWithError("the track did not load");
        state.counters["of_samples"] = static_cast<double>(bench::peakBytes() - before) / samplesBytes(1200);
    }
    state.counters["aim_of_samples"] = 1.25;
}
BENCHMARK(loadTwentyMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void trimEditorOnTwentyMinutes(benchmark::State& state) {
    const QString& path = file("twenty.wav", "wav", "pcm_s16le", 1200);
    for (auto _ : state) {
        BenchModel b;
        if (!b.load(path)) state.SkipWithError("the track did not load");
        const int decoded = *b.decodes;
        const int64_t before = bench::residentBytes();
        bench::resetPeak();
        bool read = false;
        b.model->readTrackForTrim([&](const fv::AppModel::TrimReading&) { read = true; });
        b.turnUntil([&] { return read; });
        state.counters["of_samples"] = static_cast<double>(bench::peakBytes() - before) / samplesBytes(1200);
        state.counters["decodings"] = *b.decodes - decoded;
        b.model->handTrackBack(std::nullopt);
    }
    state.counters["aim_of_samples"] = 0.1;
}
BENCHMARK(trimEditorOnTwentyMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 0: MP3, 1: M4A.
void decodeFiveMinutes(benchmark::State& state) {
    const bool aac = state.range(0) == 1;
    const QString& path =
        aac ? file("five.m4a", "ipod", "aac", 300) : file("five.mp3", "mp3", "libmp3lame", 300);
    state.SetLabel(aac ? "m4a" : "mp3");
    for (auto _ : state) {
        const int64_t before = bench::residentBytes();
        bench::resetPeak();
        auto decoded = fv::AppModel::decodeTrack(path);
        if (!std::holds_alternative<fv::DecodedTrack>(decoded))
            state.SkipWithError("the file did not decode");
        state.counters["of_samples"] = static_cast<double>(bench::peakBytes() - before) / samplesBytes(300);
    }
}
BENCHMARK(decodeFiveMinutes)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void mainThreadWhileTwentyMinutesOfMp3Load(benchmark::State& state) {
    const QString& path = file("twenty.mp3", "mp3", "libmp3lame", 1200);
    for (auto _ : state) {
        BenchModel b;
        bench::MainThreadWatch watch;
        watch.start();
        if (!b.load(path)) state.SkipWithError("the track did not load");
        state.counters["main_longest_ms"] = watch.stop();
        state.counters["main_longest_busy_ms"] = watch.longestBusy();
        state.counters["main_busiest_ms"] = watch.busiest();
    }
    state.counters["aim_main_longest_ms"] = 50;
}
BENCHMARK(mainThreadWhileTwentyMinutesOfMp3Load)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void stemLevelOnFiveMinutes(benchmark::State& state) {
    const QString& path = file("five.wav", "wav", "pcm_s16le", 300);
    BenchModel b;
    if (!b.load(path)) state.SkipWithError("the track did not load");
    b.model->setStemLevel(QStringLiteral("lead"), fv::StemLevel::reduced);
    b.turnUntil([&] { return b.swaps >= 1; }); // separated once; the changes below only remix
    bool off = true;
    double longest = 0, longestBusy = 0, busiest = 0, seconds = 0;
    for (auto _ : state) {
        const int before = b.swaps;
        bench::MainThreadWatch watch;
        watch.start();
        QElapsedTimer took;
        took.start();
        b.model->setStemLevel(QStringLiteral("lead"), off ? fv::StemLevel::off : fv::StemLevel::reduced);
        b.turnUntil([&] { return b.swaps > before; });
        seconds += static_cast<double>(took.nsecsElapsed()) / 1e9;
        if (const double stretch = watch.stop(); stretch >= longest) {
            longest = stretch;
            longestBusy = watch.longestBusy();
        }
        busiest = std::max(busiest, watch.busiest());
        off = !off;
    }
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
    state.counters["main_longest_ms"] = longest;
    state.counters["main_longest_busy_ms"] = longestBusy;
    state.counters["main_busiest_ms"] = busiest;
    state.counters["aim_seconds"] = 0.25;
    state.counters["aim_main_longest_ms"] = 50;
}
BENCHMARK(stemLevelOnFiveMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

} // namespace

int main(int argc, char** argv) {
    qputenv("FRETVANE_AUDIO", "sim");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

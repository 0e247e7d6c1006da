// Decoding a five-minute backing track at 44.1 kHz stereo into 16-bit samples, per format, on one core.
// The target is under a second each; a plain FFmpeg decoding loop takes about 0.7 s on the build machine.
// Then the trim editor's shape of a twenty-minute track and a five-minute region written as a WAV file,
// reported per minute of audio. Last, a five-minute MP3 loaded through the model on the simulated engine:
// the time until the engine has the track, the main thread's share of it, and the engine's copy of the
// samples alone (target under 50 ms).
#include "AudioFixtures.h"
#include "core/AppModel.h"
#include "track/TrackTrim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <numbers>

namespace {

const char* const kFormats[][3] = {
    {"five.mp3", "mp3", "libmp3lame"},
    {"five.m4a", "ipod", "aac"},
    {"five.flac", "flac", "flac"},
};

// Music-like sound: two tones and a little noise, so the encoders have work to do.
float sound(long frame, int channel) {
    const double t = static_cast<double>(frame) / 44100.0;
    const double noise = std::sin(static_cast<double>(frame) * 12.9898 + channel) * 43758.5453;
    return static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220 * t) +
                              0.2 * std::sin(2 * std::numbers::pi * (330 + channel * 110) * t) +
                              0.05 * (noise - std::floor(noise) - 0.5));
}

const QString& file(int index) {
    static QTemporaryDir dir;
    static std::map<int, QString> written;
    auto found = written.find(index);
    if (found != written.end()) return found->second;
    const QString path = dir.filePath(QString::fromLatin1(kFormats[index][0]));
    fixtures::writeAudio(path, {kFormats[index][1], kFormats[index][2], 44100, 2, 300.0}, sound);
    return written[index] = path;
}

void decodeFiveMinutes(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const QString& path = file(index);
    state.SetLabel(kFormats[index][0]);
    for (auto _ : state) {
        auto track = fv::AppModel::decodeTrack(path);
        if (!std::holds_alternative<fv::DecodedTrack>(track)) {
            state.SkipWithError("the file did not decode");
            return;
        }
        benchmark::DoNotOptimize(std::get<fv::DecodedTrack>(track).samples.data());
    }
}
BENCHMARK(decodeFiveMinutes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Milliseconds of wall time per minute of audio, as the counter "ms_per_minute".
void reportPerMinute(benchmark::State& state, std::chrono::steady_clock::time_point started, double minutes) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    state.counters["ms_per_minute"] = ms / static_cast<double>(state.iterations()) / minutes;
}

void shapeTwentyMinutes(benchmark::State& state) {
    std::vector<int16_t> samples(static_cast<size_t>(2 * 44100 * 1200));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(sound(static_cast<long>(i / 2), static_cast<int>(i % 2)) * 32767);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::TrackShape::make(samples, 44100, 1200).sounded.data());
    reportPerMinute(state, started, 20);
}
BENCHMARK(shapeTwentyMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

void writeFiveMinuteRegion(benchmark::State& state) {
    static QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("six.flac"));
    if (!QFile::exists(source)) fixtures::writeAudio(source, {"flac", "flac", 44100, 2, 360.0}, sound);
    const QString out = dir.filePath(QStringLiteral("region.wav"));
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (fv::TrackFile::write(source, {30, 330}, out)) state.SkipWithError("the region was not written");
    reportPerMinute(state, started, 5);
}
BENCHMARK(writeFiveMinuteRegion)->Unit(benchmark::kMillisecond)->Iterations(3);

vn_engine* simulatedEngine() {
    static vn_engine* engine = vn_engine_create();
    return engine;
}

// loadTrack to the engine's hand-over; "main_ms" is what the main thread spent in the call and in the
// completion, the rest is the worker's decoding.
void loadFiveMinuteMp3(benchmark::State& state) {
    static QTemporaryDir home;
    fv::AppServices services;
    services.createEngine = [] { return simulatedEngine(); };
    services.settingsFile = home.filePath(QStringLiteral("Fretvane.ini"));
    services.dataFolder = home.filePath(QStringLiteral("data"));
    fv::AppModel model(false, services);
    const QString& path = file(0);
    double mainMs = 0;
    QElapsedTimer completion;
    const fv::Subscription onEnd = model.trackLoading.subscribe([&] {
        if (!model.trackLoading()) completion.start();
    });
    for (auto _ : state) {
        QElapsedTimer call;
        call.start();
        model.loadTrack(path, 1.0f, 0, {}, false);
        mainMs += static_cast<double>(call.nsecsElapsed()) / 1e6;
        while (model.trackLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // The completion ran inside the last turn of the loop; it began when the loading flag went off.
        mainMs += static_cast<double>(completion.nsecsElapsed()) / 1e6;
        if (model.trackError()) state.SkipWithError("the track did not load");
    }
    state.counters["main_ms"] = mainMs / static_cast<double>(state.iterations());
}
BENCHMARK(loadFiveMinuteMp3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void engineCopyFiveMinutes(benchmark::State& state) {
    const std::vector<int16_t> samples(static_cast<size_t>(2 * 44100 * 300), 1000);
    for (auto _ : state)
        vn_engine_set_track(simulatedEngine(), samples.data(), static_cast<int64_t>(samples.size() / 2),
                            44100);
    vn_engine_set_track(simulatedEngine(), nullptr, 0, 44100);
}
BENCHMARK(engineCopyFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(5);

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

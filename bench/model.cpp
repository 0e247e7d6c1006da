// The central model on the simulated audio system: how long a start-up takes from nothing to audio
// running (engine, settings, presets, session, devices and the first start), and what one 30 Hz tick
// costs the main thread.
#include "core/AppModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

vn_engine* sharedEngine() {
    static vn_engine* engine = vn_engine_create();
    return engine;
}

// A settings file that has seen a finished setup, so the model starts audio at once.
struct Home {
    QTemporaryDir dir;
    Home() {
        fv::SettingsStore s(true, settingsFile());
        s.setData(QStringLiteral("audio.config"), fv::AudioConfig{}.toJson());
        s.setBool(QStringLiteral("setup.done"), true);
        s.sync();
    }
    QString settingsFile() const { return dir.filePath(QStringLiteral("Fretvane.ini")); }
    fv::AppServices services() const {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = settingsFile();
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        return s;
    }
};

bool waitForAudio(const fv::AppModel& model) {
    QElapsedTimer t;
    t.start();
    while (model.state() == fv::EngineState::stopped() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return model.state() == fv::EngineState::running();
}

void BM_StartUpToAudioRunning(benchmark::State& state) {
    Home home;
    for (auto _ : state) {
        auto model = std::make_unique<fv::AppModel>(true, home.services());
        if (!waitForAudio(*model)) state.SkipWithError("audio did not start");
        state.PauseTiming();
        vn_engine_stop(sharedEngine());
        model.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToAudioRunning)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartUpWithoutAudio(benchmark::State& state) {
    Home home;
    for (auto _ : state) {
        fv::AppModel model(false, home.services());
        benchmark::DoNotOptimize(model.presets().size());
    }
}
BENCHMARK(BM_StartUpWithoutAudio)->Unit(benchmark::kMicrosecond);

void BM_Tick(benchmark::State& state) {
    Home home;
    fv::AppModel model(true, home.services());
    if (!waitForAudio(model)) state.SkipWithError("audio did not start");
    for (auto _ : state)
        model.tick();
    vn_engine_stop(sharedEngine());
}
BENCHMARK(BM_Tick)->Unit(benchmark::kNanosecond);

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

// The song page as a player practises with it: the whole window, a 469-line sheet scrolling by itself over
// a 5-minute MP3 that plays (the sheet spread over the track), audio running on the simulated devices.
// Over ten seconds: the share of a core the main thread takes ("main_of_core"), and the whole process
// ("process_of_core"), with the program's own look. The aim for the main thread: under 0.04 of a core.
#include "AudioFixtures.h"
#include "core/AppModel.h"
#include "kit/DarkTheme.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <ctime>
#include <numbers>
#include <string>

namespace {

constexpr int kRate = 44100;

std::string sheetOf469Lines() {
    std::string text = "{title: Long Song}\n";
    int lines = 1;
    for (int verse = 0; lines < 469; ++verse) {
        text += "[Verse " + std::to_string(verse + 1) + "]\n";
        ++lines;
        for (int i = 0; i < 8 && lines < 469; ++i, ++lines)
            text += "There [Am]is a [C]house in New [D]Orleans they call the [F]Rising Sun\n";
        if (lines < 469) {
            text += "\n";
            ++lines;
        }
    }
    return text;
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double processSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    const auto seconds = [](timeval v) {
        return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) / 1e6;
    };
    return seconds(r.ru_utime) + seconds(r.ru_stime);
}

// The event loop turns for `ms`, idle between events as the program's own is.
void turnFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_SongPageScrollingOverAPlayingTrack(benchmark::State& state) {
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("five.mp3"));
    fixtures::writeAudio(mp3, {"mp3", "libmp3lame", kRate, 2, 300.0}, [](long f, int c) {
        const double t = static_cast<double>(f) / kRate;
        return static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * (220 + 110 * c) * t));
    });
    fv::AppServices s;
    s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
    s.dataFolder = dir.filePath(QStringLiteral("data"));
    s.musicFolder = dir.filePath(QStringLiteral("Music"));
    fv::AppModel model(false, s);
    model.startAudio();
    turnFor(500);
    if (model.state() != fv::EngineState::running()) {
        state.SkipWithError("audio didn't start");
        return;
    }
    model.loadTrack(mp3, 1.0f, 0, {}, false);
    while (model.trackLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    turnFor(200);
    model.chordBook.lyrics = sheetOf469Lines();
    model.chordBook.lyricsVisible = true;
    fv::MainWindow window(model);
    window.resize(1280, 960);
    window.show();
    turnFor(1000);
    model.toggleSheetPlay();
    model.chordBook.lyricsScrolling = true;
    turnFor(1000);
    for (auto _ : state) {
        const double thread = threadSeconds(), process = processSeconds();
        QElapsedTimer wall;
        wall.start();
        turnFor(10000);
        const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        state.counters["main_of_core"] = (threadSeconds() - thread) / seconds;
        state.counters["process_of_core"] = (processSeconds() - process) / seconds;
    }
    state.counters["aim_main_of_core"] = 0.04;
    model.stopAudio();
}
BENCHMARK(BM_SongPageScrollingOverAPlayingTrack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("FRETVANE_AUDIO", "sim");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // The program's own look: its style paints the scroll bars and rows as a player sees them.
    fv::applyDarkTheme(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

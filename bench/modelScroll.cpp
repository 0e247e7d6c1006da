// Following the track on a 1,000-line sheet: one step of the auto-scroller (following the audio with the
// sheet's line and chord lookup, and rhythm scroll with the clock's report), and rebuilding the audio
// and rhythm maps, as the page does whenever its rows move. A step has 16.7 ms at 60 steps a second;
// the counter `of_step` is the share of that budget one call takes.
#include "core/AppModel.h"
#include "sheetpage/AutoScrollDriver.h"
#include "sheetpage/SheetPageState.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr int kLines = 1000;
constexpr double kRow = 60; // points per row
constexpr double kStep = 1.0 / 60;

vn_engine* engine() {
    static vn_engine* made = [] {
        setenv("FRETVANE_AUDIO", "sim", 1);
        return vn_engine_create();
    }();
    return made;
}

// A sheet of lyric lines with four chords each, rows laid out 60 points apart, a tie on every tenth
// line of a 2,000 s track.
struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<fv::AppModel> model;
    std::unique_ptr<fv::SheetPageState> page;

    explicit Setup(bool rhythm) {
        fv::AppServices s;
        s.createEngine = engine;
        s.settingsFile = dir.filePath("config/Fretvane.ini");
        s.dataFolder = dir.filePath("data");
        s.musicFolder = dir.filePath("Music");
        model = std::make_unique<fv::AppModel>(false, s);
        std::string text;
        for (int i = 0; i < kLines; ++i)
            text += "[Am]Line " + std::to_string(i) + " of the [C]song, [G]sung to the [D]end\n";
        model->chordBook.lyrics = text;
        model->chordBook.rhythmScroll = rhythm;
        page = std::make_unique<fv::SheetPageState>(*model, true);
        std::map<int, fv::SheetSpan> spans;
        for (const fv::LyricLine& line : model->chordBook.sheet().lines)
            if (line.cells()) spans[line.id] = {line.id * kRow, line.id * kRow + 50};
        page->spans = spans;
        if (rhythm) return;
        model->trackPath = QStringLiteral("/music/long.wav");
        model->transport.trackLoaded = true;
        model->transport.trackLength = 2000;
        fv::SheetSync sync;
        sync.track = "/music/long.wav";
        for (int line = 0; line < kLines; line += 10)
            sync.place(line, "line", line * 2.0, fv::SyncAnchor::Source::tapped);
        model->chordBook.sync = sync;
    }
};

class Port final : public fv::ScrollPort {
public:
    bool present() const override { return true; }
    double offset() const override { return y; }
    double viewport() const override { return 600; }
    double documentHeight() const override { return kLines * kRow; }
    void scrollTo(double to) override { y = std::round(to); }
    void setTicking(bool) override {}
    double y = 0;
};

void budget(benchmark::State& state, double seconds) {
    state.counters["of_step"] = benchmark::Counter(seconds / kStep / double(state.iterations()));
}

void BM_StepFollowingAudio(benchmark::State& state) {
    Setup setup(false);
    Port port;
    double now = 0;
    fv::AutoScrollDriver driver(port, [&] { return now; });
    double playhead = 0;
    const std::optional<fv::RhythmTrack> map = setup.page->audioMap();
    if (!map) return state.SkipWithError("no audio map");
    driver.playhead = [&] { return std::optional<fv::AutoScrollDriver::Playhead>({playhead, true}); };
    driver.onAudio = [&](double t) { setup.page->keepAudio(t, *map); };
    driver.setAudio(map);
    double spent = 0;
    for (auto _ : state) {
        now += kStep;
        playhead = std::fmod(playhead + kStep, 1990.0);
        const auto start = std::chrono::steady_clock::now();
        driver.step();
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    budget(state, spent);
}
BENCHMARK(BM_StepFollowingAudio)->Unit(benchmark::kMicrosecond);

void BM_StepRhythm(benchmark::State& state) {
    Setup setup(true);
    Port port;
    double now = 0;
    fv::AutoScrollDriver driver(port, [&] { return now; });
    const std::optional<fv::RhythmPlan> plan = setup.page->rhythmPlan();
    if (!plan) return state.SkipWithError("no rhythm plan");
    driver.rhythm = setup.page->track(*plan);
    driver.onClock = [&](double t) { setup.page->keepTime(t, *plan); };
    driver.onEnd = [&] { driver.setRunning(true); };
    driver.setRunning(true);
    double spent = 0;
    for (auto _ : state) {
        now += kStep;
        const auto start = std::chrono::steady_clock::now();
        driver.step();
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    budget(state, spent);
}
BENCHMARK(BM_StepRhythm)->Unit(benchmark::kMicrosecond);

void BM_RebuildAudioMap(benchmark::State& state) {
    Setup setup(false);
    double spent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(setup.page->audioMap());
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    budget(state, spent);
}
BENCHMARK(BM_RebuildAudioMap)->Unit(benchmark::kMicrosecond);

// The plan from the sheet at the progression's tempo and the map from it over the rows.
void BM_RebuildRhythmMap(benchmark::State& state) {
    Setup setup(true);
    double spent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<fv::RhythmPlan> plan = setup.page->rhythmPlan();
        if (plan) benchmark::DoNotOptimize(setup.page->track(*plan));
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    budget(state, spent);
}
BENCHMARK(BM_RebuildRhythmMap)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// What a paired phone costs the main thread ten times a second: building the remote state from a model
// with 500 chords, 100 presets and a long lyric sheet, and comparing it with the last one sent.
#include "core/AppModel.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Both benchmarks build a Rig, whose model borrows this one engine, and then time calls on the
// main thread: one compares a fresh state with an earlier one, the other goes through the model's
// own push with a stub server attached. The engine is created on the first call, so main must set
// the environment before any benchmark runs.
vn_engine* sharedEngine() {
    static vn_engine* engine = vn_engine_create();
    return engine;
}

// The folder is declared before the model, so it is destroyed after it and its paths outlast the
// model.
struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<fv::AppModel> model;
    Rig() {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.computerName = [] { return QStringLiteral("Studio"); };
        model = std::make_unique<fv::AppModel>(false, s);
        std::vector<fv::Preset> presets = model->presets();
        while (presets.size() < 100) {
            // Copies the first preset, so the model must start with at least one. The size at that
            // moment numbers the copy: with 12 presets present, the next becomes user:12.
            fv::Preset p = presets.front();
            p.id = QStringLiteral("user:%1").arg(presets.size());
            p.name = QStringLiteral("Preset %1").arg(presets.size());
            presets.push_back(p);
        }
        model->presets = presets;
        model->currentPresetID = presets[57].id;
        const char* names[] = {"C", "G/B", "Am7", "Fmaj7", "D7sus4", "E", "Bb", "F#m7b5"};
        std::vector<fv::Chord> chords;
        for (int i = 0; i < 500; ++i)
            chords.push_back(*fv::Chord::parse(names[i % 8]));
        model->chordBook.chords = chords;
        model->chordBook.selection = 250;
        std::string lyrics;
        // The length is tested before each line is added, so the text ends on a whole line,
        // slightly past 200,000 bytes.
        for (int i = 0; lyrics.size() < 200'000; ++i)
            lyrics += "[G]Walking down the [D/F#]road again, [Em]under skies of [C]grey " +
                      std::to_string(i) + "\n";
        model->chordBook.lyrics = lyrics;
    }
};

void BM_RemoteState(benchmark::State& state) {
    Rig rig;
    // Taken from the same unchanged model, so the comparison has no early difference to stop at.
    const fv::remote::RemoteState last = rig.model->remoteState();
    for (auto _ : state) {
        const fv::remote::RemoteState s = rig.model->remoteState();
        benchmark::DoNotOptimize(s == last);
    }
}
BENCHMARK(BM_RemoteState)->Unit(benchmark::kMicrosecond);

// One push on a multiple of three with nothing changed, a phone paired: the state built and compared,
// the lyrics compared.
void BM_IdlePush(benchmark::State& state) {
    Rig rig;
    // Reports a paired client but sends nothing, which keeps network work out of the timing.
    struct Quiet : fv::RemoteServer {
        Quiet() : fv::RemoteServer(QStringLiteral("Studio"), QStringLiteral("0000"), nullptr) {}
        void start() override {}
        void broadcast(const fv::remote::RemoteServerMessage&) override {}
        bool hasPairedClient() const override { return true; }
    };
    rig.model->remote = std::make_unique<Quiet>();
    // The first push happens outside the timed loop; the loop then passes 3, 6, 9 and so on.
    rig.model->pushRemote(0);
    int64_t tick = 0;
    for (auto _ : state)
        rig.model->pushRemote(tick += 3);
}
BENCHMARK(BM_IdlePush)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Must precede the benchmarks, since the first Rig creates the engine.
    qputenv("FRETVANE_AUDIO", "sim");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

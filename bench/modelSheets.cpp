// Sheet files on the model: opening a 1 MB sheet through the whole open path (read, decode, parse, put
// on screen, save the chord book), and listing a sheet folder of 5,000 files.
#include "core/AppModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// A ChordPro sheet just under the 1,000,000-byte limit: a progression grid, sections of chord lines and
// tab blocks.
std::string sheet(const std::string& title) {
    std::string s =
        "{title: " + title +
        "}\n{tempo: 96}\n"
        "{start_of_grid: Progression}\n| G . . . | D/F# . . . |\n| Em . . . | C . . . |\n{end_of_grid}\n";
    const std::string tab = "e|--0--3--|\nB|--1--0--|\nG|--0--0--|\nD|--2--0--|\nA|--3--2--|\nE|-----3--|\n";
    for (int i = 0;; ++i) {
        std::string part = i % 12 == 0 ? "\n[Chorus]\n" : "";
        part +=
            "[G]Walking down the [D/F#]road again, [Em]under skies of [C]grey " + std::to_string(i) + "\n";
        if (i % 40 == 39) part += tab;
        if (s.size() + part.size() > 999'000) break;
        s += part;
    }
    return s;
}

vn_engine* engine() {
    static vn_engine* made = [] {
        setenv("FRETVANE_AUDIO", "sim", 1);
        return vn_engine_create();
    }();
    return made;
}

std::unique_ptr<fv::AppModel> model(const QTemporaryDir& dir, bool persists) {
    fv::AppServices s;
    s.createEngine = engine;
    s.settingsFile = dir.filePath("config/Fretvane.ini");
    s.dataFolder = dir.filePath("data");
    s.musicFolder = dir.filePath("Music");
    return std::make_unique<fv::AppModel>(persists, s);
}

QString write(const QString& path, const std::string& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// Two 1 MB files opened in turn: each open also takes the other's progression and chords away. With
// `persists` the chord book writes its record (the whole sheet) into the settings, as in the application.
void openSheet(benchmark::State& state, bool persists) {
    QTemporaryDir dir;
    const QString a = write(dir.filePath("a.cho"), sheet("A"));
    const QString b = write(dir.filePath("b.cho"), sheet("B"));
    auto m = model(dir, persists);
    bool first = true;
    for (auto _ : state) {
        m->openSheet(first ? a : b);
        first = !first;
        if (m->sheetError()) state.SkipWithError(m->sheetError()->toStdString().c_str());
    }
    state.counters["sheet_kB"] = static_cast<double>(QFileInfo(a).size()) / 1e3;
    state.counters["lines"] = static_cast<double>(m->chordBook.sheet().lines.size());
}
void BM_OpenSheet1MB(benchmark::State& state) {
    openSheet(state, true);
}
void BM_OpenSheet1MBNotSaving(benchmark::State& state) {
    openSheet(state, false);
}
BENCHMARK(BM_OpenSheet1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSheet1MBNotSaving)->Unit(benchmark::kMillisecond);

// The parse of the same text alone, for comparison: the open path parses the sheet text twice (once to
// refuse an empty sheet, once as the chord book takes it) besides reading the file.
void BM_ParseSheet1MB(benchmark::State& state) {
    const std::string text = fv::SheetFile::parse(sheet("A")).textWithoutGrid;
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::LyricSheet(text));
}
BENCHMARK(BM_ParseSheet1MB)->Unit(benchmark::kMillisecond);

// 5,000 sheets: `state.range(0)` folders of equal share, the rest of the folder's own items.
void BM_LibrarySheets5000(benchmark::State& state) {
    QTemporaryDir dir;
    const QString root = dir.filePath("Sheets");
    const int folders = static_cast<int>(state.range(0));
    for (int i = 0; i < 5000; ++i) {
        const QString folder = folders ? root + QStringLiteral("/Artist %1").arg(i % folders) : root;
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/Song %1.%2").arg(i).arg(i % 3 ? "cho" : "gp5"));
        f.open(QIODevice::WriteOnly);
    }
    auto m = model(dir, false);
    m->sheetFolder = root;
    qsizetype listed = 0;
    for (auto _ : state)
        listed = m->librarySheets().size();
    if (listed != 5000) state.SkipWithError("not every sheet was listed");
}
BENCHMARK(BM_LibrarySheets5000)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

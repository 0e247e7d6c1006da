// A lyric row of 40 cells on the main thread, repainted as the pointer moves across it with a chord armed:
// each move finds the character under the pointer (laying the cell's text out anew, as the row keeps no
// measures) and the repaint lays out and draws every cell, the aim marker and the ghost chord. One
// repaint must fit well inside a 60 Hz frame (16.7 ms).
#include "core/AppModel.h"
#include "lyrics/CellRules.h"
#include "sheet/LyricRow.h"
#include "songs/ChordBook.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace fv;

namespace {

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    SheetPicks picks;
    Rig() {
        setenv("FRETVANE_AUDIO", "sim", 1);
        AppServices s;
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        model = std::make_unique<AppModel>(false, s);
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

// 40 cells: words of Latin text with a chord on every fourth, and a run of Chinese characters.
std::string fortyCells() {
    const char* chords[] = {"G", "C#m7", "Dsus4", "Em7/B"};
    std::string line;
    for (int i = 0; i < 30; ++i) {
        if (i % 4 == 0) line += "[" + std::string(chords[(i / 4) % 4]) + "]";
        line += "word" + std::to_string(i) + " ";
    }
    line += "[Am]春眠不觉晓处处闻啼鸟";
    return line;
}

// The row, armed, in a window 2400 points wide (the whole line on one row).
struct Sheet {
    QWidget host;
    LyricRow* row;
    Sheet() {
        ChordBook& book = rig().model->chordBook;
        book.lyrics = fortyCells();
        book.placing = Chord::parse("Bbmaj7");
        host.setAttribute(Qt::WA_DontShowOnScreen);
        auto* layout = new QVBoxLayout(&host);
        row = new LyricRow(*rig().model, rig().picks, 0, true);
        layout->addWidget(row);
        host.resize(2400, 200);
        host.show();
        layout->activate();
    }
    ~Sheet() { rig().model->chordBook.placing = std::nullopt; }
    void moveTo(double x) {
        const QPointF at(x, row->textRect(0).center().y());
        QMouseEvent move(QEvent::MouseMove, at, row->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(row, &move);
    }
};

// The move alone: the cell and the character under the pointer, and the aim it sets.
void BM_PointerMove(benchmark::State& state) {
    Sheet sheet;
    double x = 0;
    for (auto _ : state) {
        x = x + 7 > sheet.row->width() ? 0 : x + 7;
        sheet.moveTo(x);
    }
}
BENCHMARK(BM_PointerMove)->Unit(benchmark::kMicrosecond);

// A move and the repaint it causes, drawn at scale 2 as on a high-density screen.
void BM_RepaintWhileAiming(benchmark::State& state) {
    Sheet sheet;
    if (sheet.row->cellCount() != 40) state.SkipWithError("the row does not hold 40 cells");
    QImage image(sheet.host.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    double x = 0;
    for (auto _ : state) {
        x = x + 7 > sheet.row->width() ? 0 : x + 7;
        sheet.moveTo(x);
        image.fill(Qt::black);
        sheet.host.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RepaintWhileAiming)->Unit(benchmark::kMillisecond);

// A sheet of 300 lyric rows and one line edited at its end, as every chord placed or tab key typed
// rewrites the text: the sheet is re-parsed and every row looks at its own line again.
void BM_EditOneLineOfThreeHundred(benchmark::State& state) {
    ChordBook& book = rig().model->chordBook;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "[G]Some words [C]on a line [D]of the song number " + std::to_string(i) + "\n";
    book.lyrics = text;
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(&host);
    for (int i = 0; i < 300; ++i)
        layout->addWidget(new LyricRow(*rig().model, rig().picks, i, true));
    host.resize(1200, 300 * 60);
    host.show();
    layout->activate();
    int n = 0;
    for (auto _ : state) {
        book.lyrics = text + "[Em]an edited last line " + std::to_string(n++);
        benchmark::DoNotOptimize(book.sheet().lines.size());
    }
}
BENCHMARK(BM_EditOneLineOfThreeHundred)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

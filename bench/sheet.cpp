// The sheet page on the main thread: one chord placed on a 1,000-line sheet, until the sheet is laid out
// and its visible part drawn again. Rows are kept by line id, so only the touched row is made anew (the
// "rows made" counter says how many were). It must fit one 60 Hz frame (16.7 ms).
#include "core/AppModel.h"
#include "sheet/SheetContent.h"
#include "sheet/SheetPage.h"

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace fv;

namespace {

std::string thousandLines() {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        if (i % 20 == 0)
            text += "[Verse " + std::to_string(i / 20 + 1) + "]\n";
        else if (i % 20 == 19)
            text += "\n";
        else
            text += "There [Am]is a [C]house in New [D]Orleans they call the [F]Rising Sun\n";
    }
    return text;
}

void BM_PlaceChordOnThousandLines(benchmark::State& state) {
    setenv("FRETVANE_AUDIO", "sim", 1);
    QTemporaryDir dir;
    AppServices s;
    s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
    s.dataFolder = dir.filePath(QStringLiteral("data"));
    s.musicFolder = dir.filePath(QStringLiteral("Music"));
    AppModel model(false, s);
    model.chordBook.lyrics = thousandLines();
    SheetPage page(model, true);
    page.resize(900, 700);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    QCoreApplication::processEvents();
    QWidget* viewport = page.scroller()->viewport();
    QImage image(viewport->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);

    const int before = page.content()->rowsMade();
    int placed = 0;
    const char* chords[] = {"G", "Em"};
    for (auto _ : state) {
        const int line = 1 + (placed % 18);
        model.chordBook.lyrics =
            LyricSheet::placeChord(chords[placed % 2], line, 0, model.chordBook.lyrics());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        viewport->render(&image);
        ++placed;
    }
    state.counters["rows made"] = double(page.content()->rowsMade() - before) / std::max(placed, 1);
}
BENCHMARK(BM_PlaceChordOnThousandLines)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// One keystroke in a tab of a long sheet: the action carried out on the block, the block written back
// into the 1,000-line sheet text, the sheet re-read from the text, and the tab's row given its new block
// and drawn. It must fit well inside one 60 Hz frame (16.7 ms).
#include "core/AppModel.h"
#include "notation/Tuning.h"
#include "sheet/TabBlockView.h"
#include "sheet/TabSection.h"
#include "songs/ChordBook.h"
#include "tabs/TabEditor.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace fv;

namespace {

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    Rig() {
        setenv("FRETVANE_AUDIO", "sim", 1);
        AppServices s;
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        model = std::make_unique<AppModel>(false, s);
    }
};

// 1,000 lines: verses with chords, and a six-string tab block in the middle.
std::string longSheet(int& tabLine) {
    std::string text;
    int line = 0;
    for (; line < 500; ++line)
        text +=
            line % 5 == 4 ? "\n" : "[Am]There is a [C]house in New [D]Orleans they call the [F]rising sun\n";
    tabLine = line;
    for (const std::string& row : TabBlock::empty(Tuning{}).text()) {
        text += row + "-----------------|----------------|\n";
        ++line;
    }
    for (; line < 999; ++line)
        text +=
            line % 5 == 4 ? "\n" : "[Am]There is a [C]house in New [D]Orleans they call the [F]rising sun\n";
    return text + "[E]end";
}

void BM_TabKeystroke(benchmark::State& state) {
    Rig rig;
    ChordBook& book = rig.model->chordBook;
    int line = 0;
    book.lyrics = longSheet(line);
    TabEditing editing(book);
    TabSection section(*rig.model, editing, line);
    section.setDrawingSize(14);
    section.setAvailableWidth(900);
    const auto blockAt = [&] {
        for (const LyricLine& l : book.sheet().lines)
            if (l.id == line && l.tab()) return *l.tab();
        return TabBlock{};
    };
    // The sheet's part of a rewrite: the row of this line gets its new block.
    Subscription rows = book.sheet.subscribe([&] { section.setBlock(blockAt()); });
    section.setBlock(blockAt());
    section.setAttribute(Qt::WA_DontShowOnScreen);
    section.show();
    TabEditor::click(editing, line, {5, 0}, {});
    QImage image(section.size() * 2, QImage::Format_ARGB32_Premultiplied);
    const char keys[] = "0123456789";
    int i = 0;
    for (auto _ : state) {
        // Typing along the bottom string, back to its start every 30 steps.
        if (i % 30 == 0) editing.edit = TabEdit{line, {5, 0}};
        section.perform(TabAction::type(std::string(1, keys[i % 10])));
        image = QImage(section.blockView()->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        section.blockView()->render(&image);
        ++i;
    }
    state.counters["sheetLines"] = double(book.sheet().lines.size());
}
BENCHMARK(BM_TabKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

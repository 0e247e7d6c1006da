// The chord bar on the main thread: selecting a chord whose 60 fingerings are found on its first showing
// (the card and the strip redrawn), and opening the chord picker (built, laid out and drawn). Each must
// fit one 60 Hz frame (16.7 ms).
#include "chords/ChordBar.h"
#include "chords/ChordPanel.h"
#include "chords/ChordPicker.h"
#include "core/AppModel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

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
        model->chordBook.visible = true;
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

void draw(QWidget& w) {
    QImage image(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    w.render(&image);
}

// A fresh chord each time (a new root and quality), so its fingerings are searched for, as on a first
// showing.
void BM_SelectChordFirstShowing(benchmark::State& state) {
    ChordBook& book = rig().model->chordBook;
    ChordBar bar(*rig().model, true);
    bar.setCompact(false);
    bar.resize(1280, 176);
    bar.setAttribute(Qt::WA_DontShowOnScreen);
    bar.show();
    const char* names[] = {"C", "D", "E", "F", "G", "A", "B", "Db", "Eb", "Gb", "Ab", "Bb"};
    const char* suffixes[] = {"maj7", "m7", "7", "9", "m9", "13", "7#9", "add9", "6", "m6", "sus4", "7sus4"};
    int i = 0;
    int fingerings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text =
            std::string(names[i % 12]) + suffixes[(i / 12) % 12] + "/" + names[(i + 5) % 12];
        ++i;
        const Chord chord = *Chord::parse(text);
        state.ResumeTiming();
        book.show(chord);
        draw(bar);
        fingerings = ChordPanel::fingerings(book, chord).count();
    }
    state.counters["fingerings"] = fingerings;
}
BENCHMARK(BM_SelectChordFirstShowing)->Unit(benchmark::kMillisecond)->Iterations(120);

void BM_OpenPicker(benchmark::State& state) {
    ChordBook& book = rig().model->chordBook;
    book.show(*Chord::parse("Cmaj7"));
    for (auto _ : state) {
        ChordPicker picker(*rig().model, book.current(), QStringLiteral("Add"), {});
        picker.setFixedSize(picker.preferredSize());
        picker.setAttribute(Qt::WA_DontShowOnScreen);
        picker.show();
        draw(picker);
    }
}
BENCHMARK(BM_OpenPicker)->Unit(benchmark::kMillisecond);

// The same without drawing: what building and laying the picker out costs.
void BM_BuildPicker(benchmark::State& state) {
    ChordBook& book = rig().model->chordBook;
    book.show(*Chord::parse("Cmaj7"));
    for (auto _ : state) {
        ChordPicker picker(*rig().model, book.current(), QStringLiteral("Add"), {});
        picker.setFixedSize(picker.preferredSize());
        benchmark::DoNotOptimize(picker.width());
    }
}
BENCHMARK(BM_BuildPicker)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

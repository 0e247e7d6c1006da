// Saving what the song page keeps: one chord-book save into the settings, and one "Songs.json" save
// holding a 1 MB sheet among 200 songs.
#include "core/SettingsStore.h"
#include "songs/ChordBook.h"
#include "songs/SongStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A sheet of about `bytes` bytes: sections of chord lines and a tab block.
std::string sheet(std::size_t bytes) {
    std::string s = "{title: Long}\n";
    for (int i = 0; s.size() < bytes; ++i) {
        s += i % 12 == 0 ? "[Chorus]\n" : "";
        s += "[G]Walking down the [D/F#]road again, [Em]under skies of [C]grey " + std::to_string(i) + "\n";
        if (i % 40 == 39) s += "e|--0--3--|\nB|--1--0--|\nG|--0--0--|\n";
    }
    return s;
}

fv::Song song(int index, std::string lyrics) {
    fv::Song s;
    char id[40];
    std::snprintf(id, sizeof id, "%08X-0000-4000-8000-%012X", index, index);
    s.id = id;
    s.name = "Song " + std::to_string(index);
    s.presetID = "factory:clean";
    for (int p = 0; p < 40; ++p)
        s.values["param." + std::to_string(p)] = 0.25f * static_cast<float>(p);
    s.chords = {*fv::Chord::parse("G"), *fv::Chord::parse("D/F#"), *fv::Chord::parse("Em"),
                *fv::Chord::parse("C")};
    s.fingerings = {{"G", {3, 2, 0, 0, 0, 3}}};
    s.progression.text = "G D/F# | Em C";
    s.lyrics = std::move(lyrics);
    s.trackPath = "/home/player/Music/Fretvane/song" + std::to_string(index) + ".mp3";
    s.opened = 756'000'000.0 + index;
    fv::SheetSync sync;
    sync.track = *s.trackPath;
    for (int line = 0; line < 20; ++line)
        sync.place(line * 3, "line " + std::to_string(line), line * 10.0, fv::SyncAnchor::Source::tapped);
    s.sync = sync;
    return s;
}

void BM_SaveSongs(benchmark::State& state) {
    QTemporaryDir dir;
    std::vector<fv::Song> songs;
    songs.push_back(song(0, sheet(1'000'000)));
    for (int i = 1; i < 200; ++i)
        songs.push_back(song(i, sheet(3'000)));
    fv::SongStore store(dir.filePath("Songs.json"));
    for (auto _ : state)
        if (store.save(songs)) state.SkipWithError("save failed");
    state.counters["file_MB"] = static_cast<double>(QFileInfo(store.url()).size()) / 1e6;
}
BENCHMARK(BM_SaveSongs)->Unit(benchmark::kMillisecond);

// One saving write with a 20 kB sheet: the record is built and handed to the settings, which write
// their file later; with `toDisk` the settings file is written each time as well.
void saveChordBook(benchmark::State& state, bool toDisk) {
    QTemporaryDir dir;
    fv::SettingsStore settings(true, dir.filePath("Fretvane.ini"));
    fv::ChordBook book(true, &settings);
    book.lyrics = sheet(20'000);
    book.setProgression("G D/F# | Em C | Am D | G");
    bool visible = false;
    for (auto _ : state) {
        book.visible = visible;
        visible = !visible;
        if (toDisk) settings.sync();
    }
    state.counters["record_kB"] = static_cast<double>(book.savedRecord().size()) / 1e3;
}
void BM_SaveChordBook(benchmark::State& state) {
    saveChordBook(state, false);
}
void BM_SaveChordBookToDisk(benchmark::State& state) {
    saveChordBook(state, true);
}
BENCHMARK(BM_SaveChordBook)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveChordBookToDisk)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

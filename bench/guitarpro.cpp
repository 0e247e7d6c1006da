// Reading Guitar Pro files of each container from the test samples: time per file and bytes per second;
// turning a track into a sheet: time per bar.
#include "gp/GuitarPro.h"
#include "sheet/SheetFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The path hangs off `__FILE__`, so the samples are found only while the source tree stays where
// it was compiled. A file that can't be opened gives an empty vector and no error here; it is left
// to the callers to check what the reader returns.
std::vector<uint8_t> sample(const char* name) {
    const auto path = std::filesystem::path(__FILE__).parent_path() / "../tests/data/guitarpro" / name;
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The bytes are loaded once, before the loop, so disk access stays out of the timing.
void readFile(benchmark::State& state, const char* name) {
    const std::vector<uint8_t> bytes = sample(name);
    const std::vector<std::string> languages{"en-US"};
    for (auto _ : state) {
        auto song = fv::GuitarPro::read(bytes, languages);
        if (!song) state.SkipWithError("unreadable sample");
        benchmark::DoNotOptimize(song);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// `track` must be a valid index into `song.tracks`, as nothing checks it.
void sheetOf(benchmark::State& state, const fv::GPSong& song, int track) {
    std::size_t bars = 0;
    for (auto _ : state) {
        const fv::ImportedSheet sheet = song.sheet(track);
        benchmark::DoNotOptimize(sheet.text.data());
        // Bars add up over all iterations because the rate counter divides the total by elapsed
        // time: 5 passes over 10,000 bars count as 50,000.
        bars += song.tracks[std::size_t(track)].bars.size();
    }
    state.counters["bars/s"] = benchmark::Counter(double(bars), benchmark::Counter::kIsRate);
}

void sheetOfSample(benchmark::State& state) {
    const auto song = fv::GuitarPro::read(sample("serenade.gp5"), {"en-US"});
    // Leaving before the loop also keeps the dereference below from touching an empty result.
    if (!song) return state.SkipWithError("unreadable sample");
    sheetOf(state, *song, 0);
}

// The longest song the readers take: 10,000 bars of sixteenth notes with legato runs, chords and words.
void sheetOfLongSong(benchmark::State& state) {
    fv::GPSong song;
    song.bars.resize(10'000);
    fv::GPTrack track;
    track.strings = {64, 59, 55, 50, 45, 40};
    for (std::size_t b = 0; b < song.bars.size(); ++b) {
        std::vector<fv::GPBeat> bar(16);
        for (std::size_t i = 0; i < bar.size(); ++i) {
            // Sixteen beats of 0.25 make 4 per bar.
            bar[i].duration = 0.25;
            fv::GPNote note;
            // Strings run from 1 to 6, matching the six tunings above: in bar 0, beat 5 gives 6
            // and beat 6 wraps to 1.
            note.string = int(1 + (b + i) % 6);
            // Frets stay within 0 to 14; bar 2, beat 5 gives 29 % 15 = 14.
            note.fret = int((b * 7 + i * 3) % 15);
            note.legato = i % 3 == 0;
            note.palmMute = i % 4 < 2;
            bar[i].notes.push_back(note);
        }
        bar[0].chord = b % 2 ? "Am7" : "Cmaj7";
        if (b % 8 == 0) bar[0].text = "riff";
        track.bars.push_back(std::move(bar));
    }
    song.tracks.push_back(std::move(track));
    sheetOf(state, song, 0);
}

} // namespace

BENCHMARK(sheetOfSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(sheetOfLongSong)->Unit(benchmark::kMillisecond);
// The second argument only labels the result; the third is the file name handed to `readFile`.
BENCHMARK_CAPTURE(readFile, gp5_song_78_bars_4_tracks, "serenade.gp5");
BENCHMARK_CAPTURE(readFile, gp4_32_bars, "effects.gp4");
BENCHMARK_CAPTURE(readFile, gpx_container, "hammer.gpx");
BENCHMARK_CAPTURE(readFile, gp_zip_v8, "timer-v8.gp");

BENCHMARK_MAIN();

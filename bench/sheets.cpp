// Cost of the sheet code that runs on every edit (parse, normalize, transpose, plan) and on opening a file.
#include "notation/RhythmPlan.h"
#include "notation/Transpose.h"
#include "sheet/LyricSheet.h"
#include "sheet/SheetFile.h"
#include "song/Progression.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A long song: 8 sections of 6 chord lines, a tab block each, Latin and CJK lyrics.
std::string song() {
    std::string s = "{title: Long Song}\n{artist: Somebody}\n{key: G}\n{tempo: 96}\n\n";
    for (int section = 0; section < 8; ++section) {
        s += section % 2 == 0 ? "[Verse]\n" : "[Chorus]\n";
        for (int line = 0; line < 6; ++line) {
            s += "[G]Walking down the [D/F#]road again, [Em]under skies of [C]grey\n";
            s += "[Am]春の[D]風が吹いて [G]君を想う\n";
        }
        s += "\n riff\ne|--0--3--|--2--0--|\nB|--1--0--|--3--1--|\nG|--0--0--|--2--0--|\n"
             "D|--2--0--|--0--2--|\nA|--3--2--|--------|\nE|-----3--|--------|\n\n";
    }
    return s;
}

// The same song written chord-over-lyrics, as pasted from a web page.
std::string overLyrics() {
    std::string s;
    for (int i = 0; i < 96; ++i) {
        s += "G                 D/F#            Em              C\r\n";
        s += "Walking down the road again, under skies of grey\r\n";
    }
    return s;
}

void BM_ParseSheet(benchmark::State& state) {
    const std::string text = song();
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::LyricSheet(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseSheet)->Unit(benchmark::kMicrosecond);

void BM_NormalizeChordOverLyrics(benchmark::State& state) {
    const std::string text = overLyrics();
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::LyricSheet::normalize(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NormalizeChordOverLyrics)->Unit(benchmark::kMicrosecond);

void BM_PlaceChord(benchmark::State& state) {
    const std::string text = song();
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::LyricSheet::placeChord("Am7", 40, 12, text));
}
BENCHMARK(BM_PlaceChord)->Unit(benchmark::kMicrosecond);

void BM_TransposeSheet(benchmark::State& state) {
    const std::string text = song();
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::Transpose::sheet(text, 3, true));
}
BENCHMARK(BM_TransposeSheet)->Unit(benchmark::kMicrosecond);

void BM_KeyOfSheet(benchmark::State& state) {
    const fv::LyricSheet sheet(song());
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::SheetKey::guess(sheet.chords()));
}
BENCHMARK(BM_KeyOfSheet)->Unit(benchmark::kMicrosecond);

void BM_RhythmPlan(benchmark::State& state) {
    const fv::LyricSheet sheet(song());
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::RhythmPlan::make(sheet, 96, 4, 1));
}
BENCHMARK(BM_RhythmPlan)->Unit(benchmark::kMicrosecond);

void BM_ChordProRoundTrip(benchmark::State& state) {
    const std::string text = song();
    fv::Progression progression;
    progression.text = "G | D/F# | Em | C\nAm D | G | % | C D";
    for (auto _ : state) {
        const std::string written = fv::SheetFile::chordPro(text, "Song", progression);
        benchmark::DoNotOptimize(fv::SheetFile::parse(*fv::SheetFile::decode(written)));
    }
}
BENCHMARK(BM_ChordProRoundTrip)->Unit(benchmark::kMicrosecond);

// Decoding a 100 kB file that is not UTF-8: detection runs over all of it.
void BM_DecodeShiftJIS(benchmark::State& state) {
    std::string bytes;
    while (bytes.size() < 100'000)
        bytes += "[Am]\x82\xB3\x82\xAD\x82\xE7 \x82\xB3\x82\xAD\x82\xE7 [Dm]\x96\xEC\x82\xE6\x82\xA2\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::SheetFile::decode(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeShiftJIS)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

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

// ---- Sheets up to the size limit, in the shapes that stress the reader ----
// Every shape is just under kMaxTextBytes and is read the way opening a file reads it: decoded,
// parsed with its grids, made into a sheet, and its key guessed. Each must stay well under a second;
// the counter "bytes" shows the size read.

constexpr std::size_t kLimit = fv::SheetFile::kMaxTextBytes - 100;

std::string repeatUpTo(const std::string& unit, std::size_t size, const std::string& head = "",
                       const std::string& tail = "") {
    std::string s = head;
    while (s.size() + unit.size() + tail.size() <= size)
        s += unit;
    return s + tail;
}

std::string shape(int which) {
    switch (which) {
    case 0: // one line of lyrics
        return repeatUpTo("la la ", kLimit);
    case 1: // a chord line over a lyric line: 190,000 chords
        return repeatUpTo("Am   ", kLimit - 200) + "\nla la la\n";
    case 2: // a chord line alone
        return repeatUpTo("C G ", kLimit);
    case 3: // one grid line of one-chord bars
        return repeatUpTo("| C ", kLimit - 40, "{sog}\n", "|\n{eog}\n");
    case 4: // 10,000 grid lines
        return repeatUpTo(std::string("| C . G . | Am . F . | % . . . | ") + std::string(60, ' ') + "|\n",
                          kLimit - 20, "{sog}\n", "{eog}\n");
    case 5: // 100,000 short lines
        return repeatUpTo("la [C]la\n", kLimit);
    case 6: // inline chords only, on one line
        return repeatUpTo("[Am]", kLimit);
    case 7: // a tab block of one very long string row per string
    {
        std::string s;
        for (const char* name : {"e", "B", "G", "D", "A", "E"})
            s += repeatUpTo("-5-", kLimit / 6 - 4, std::string(name) + "|") + "\n";
        return s;
    }
    default: // chord lines over lyrics, 50,000 pairs
        return repeatUpTo("G     D/F#   Em\nla la la la la\n", kLimit);
    }
}

void BM_ReadSheetShape(benchmark::State& state) {
    const std::string bytes = shape(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::optional<std::string> text = fv::SheetFile::decode(bytes);
        const fv::ImportedSheet imported = fv::SheetFile::parse(*text);
        const fv::LyricSheet sheet(imported.text);
        benchmark::DoNotOptimize(fv::SheetKey::guess(sheet.chords()));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadSheetShape)
    ->ArgName("shape")
    ->DenseRange(0, 8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();

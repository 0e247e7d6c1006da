// Cost of the notation code that runs while sheets and chord panels draw.
#include "notation/Chord.h"
#include "notation/ChordQuality.h"
#include "notation/Tab.h"
#include "notation/Voicing.h"
#include "text/Text.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The name must be one the parser accepts, since the result is dereferenced unchecked. Parsing
// happens before the loop, so only the voicing search is timed.
void BM_Voicings(benchmark::State& state, const char* name) {
    const fv::Chord chord = *fv::Chord::parse(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(chord.voicings(60));
}
BENCHMARK_CAPTURE(BM_Voicings, C, "C")->Unit(benchmark::kMicrosecond);
// The second argument becomes part of the benchmark's name and the third is the chord passed in,
// hence the spelled-out sharp in the one and the real symbol in the other.
BENCHMARK_CAPTURE(BM_Voicings, Fsharp_m7b5_over_E, "F#m7b5/E")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Voicings, C13, "C13")->Unit(benchmark::kMicrosecond);

const std::vector<std::string> kNames = {"C",    "Am7",  "F#m7b5/E",  "Bbmaj7", "G7(b9)", "CΔ",
                                         "Dsus", "E7#9", "Abm(maj7)", "C6/9",   "Cxyz",   "Ebø"};

void BM_ChordParse(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& n : kNames)
            benchmark::DoNotOptimize(fv::Chord::parse(n));
    // One iteration parses the whole list of 12, so 1,000 iterations count as 12,000 items and the
    // rate is per name.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kNames.size()));
}
BENCHMARK(BM_ChordParse);

// What a chord panel does for every chord on every draw.
void BM_NormalizeAndLookup(benchmark::State& state) {
    // The empty suffix is included, and "maj7" comes twice, so a pass makes nine lookups over
    // eight different suffixes.
    const std::vector<std::string> suffixes = {"",     "m7",   "m7b5", "maj7", "7b9",
                                               "maj7", "sus4", "7#9",  "mMaj7"};
    for (auto _ : state)
        for (const auto& s : suffixes)
            benchmark::DoNotOptimize(fv::ChordQuality::lookup(fv::Chord::normalize(s)));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(suffixes.size()));
}
BENCHMARK(BM_NormalizeAndLookup);

void BM_CharactersAscii(benchmark::State& state) {
    const std::string line = "[Am]When I find myself in [G]times of trouble, [F]mother Mary [C]comes to me";
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::text::characters(line));
    // Counted in bytes, as in the mixed-script case, so the two rates can be compared.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_CharactersAscii);

void BM_CharactersMixed(benchmark::State& state) {
    // In UTF-8 each kana takes three bytes and the guitar sign four, so this line has far fewer
    // characters than bytes.
    const std::string line = "[Am]さくら さくら [G]やよいの空は [F]見わたす限り café \U0001F3B8";
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::text::characters(line));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_CharactersMixed);

void BM_TabReadAndItems(benchmark::State& state) {
    const std::vector<std::string> lines = {
        "   Am                 G",
        "e|-----0-----0---|---------3-------|",
        "B|---1---1-----1-|-------0---0-----|",
        "G|-2-------2-----|-----0-------0---|",
        "D|---------------|---0-----------0-|",
        "A|-0-------------|-2---------------|",
        "E|---------------|-----------------|",
    };
    for (auto _ : state) {
        // Reading starts at the chord line, index 0, above the six string lines. The block is
        // dereferenced below, so these lines must form one.
        const auto block = fv::TabBlock::read(lines, 0);
        // Rows 0 to 5 are the six strings, from high e to low E.
        for (int r = 0; r < 6; ++r)
            benchmark::DoNotOptimize(block->items(r));
    }
}
BENCHMARK(BM_TabReadAndItems);

// Most sheet lines are lyrics that the tab reader has to turn down.
void BM_TabSplitLyricLine(benchmark::State& state) {
    // The lone dashes give the splitter characters that real tab lines contain too.
    const std::string line = "When I find myself in times of trouble - mother Mary - comes to me - speaking";
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::TabBlock::split(line));
}
BENCHMARK(BM_TabSplitLyricLine);

} // namespace

BENCHMARK_MAIN();

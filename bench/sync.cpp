// Lining a sheet's chords up with a track's: a usual song and the largest pair aligned at all. Reports
// time and the peak of memory allocated during one alignment.
#include "sheet/LyricSheet.h"
#include "song/SheetSync.h"
#include "song/SyncAligner.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

namespace {

std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void counted(void* p) {
    if (!p) return;
    const long long now = liveBytes += static_cast<long long>(malloc_usable_size(p));
    long long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

// Replacements of the global allocation functions: the compiler cannot see that they pair malloc and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    counted(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (p) liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

using namespace fv::SyncAligner;

// A pop song's changes, eight chords that repeat with a bridge now and then.
const fv::HeardChord kChanges[] = {{7, false}, {2, false}, {4, true},  {0, false},
                                   {9, true},  {5, false}, {7, false}, {2, false}};

std::vector<SheetChord> sheetChords(std::size_t n) {
    std::vector<SheetChord> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({static_cast<int>(i / 4), kChanges[(i * 5 + i / 24) % 8], i % 4 == 0});
    return out;
}

// The same changes a tone higher, one chord every `step` seconds, with a wrong chord now and then.
std::vector<TrackChord> trackChords(std::size_t m, double step) {
    std::vector<TrackChord> out;
    for (std::size_t j = 0; j < m; ++j) {
        fv::HeardChord c = kChanges[(j * 5 + j / 24) % 8];
        c.root = (c.root + 2) % 12;
        if (j % 17 == 0) c.minor = !c.minor;
        out.push_back({static_cast<double>(j) * step, c});
    }
    return out;
}

void runAlign(benchmark::State& state, std::size_t n, std::size_t m, double step) {
    const auto sheet = sheetChords(n);
    const auto heard = trackChords(m, step);
    long long peak = 0;
    double match = 0;
    for (auto _ : state) {
        const long long before = liveBytes.load();
        peakBytes = before;
        const auto result = align(sheet, heard);
        peak = peakBytes.load() - before;
        match = result ? result->match : -1;
        benchmark::DoNotOptimize(result);
    }
    state.counters["cells"] = static_cast<double>((n + 1) * (m + 1));
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["match"] = match;
}

// 300 sheet chords against ten minutes of a track at one chord a second.
void BM_AlignSong(benchmark::State& state) {
    runAlign(state, 300, 600, 1.0);
}
BENCHMARK(BM_AlignSong)->Unit(benchmark::kMillisecond);

// The largest square pair aligned at all: 6,324 × 6,324 cells.
void BM_AlignLargest(benchmark::State& state) {
    runAlign(state, 6323, 6323, 0.1);
}
BENCHMARK(BM_AlignLargest)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 1 MB sheet of chords against a short track, the table just under the bound.
void BM_AlignLongSheet(benchmark::State& state) {
    runAlign(state, 199'999, 199, 1.0);
}
BENCHMARK(BM_AlignLongSheet)->Unit(benchmark::kMillisecond)->Iterations(1);

// Re-pinning the ties of a long sheet after an edit.
void BM_ResolveLongSheet(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "[G]Line number " + std::to_string(i) + " of the song\n";
    fv::SheetSync sync;
    for (int i = 0; i < 5000; ++i)
        sync.suggestions.push_back({i, "Line number " + std::to_string(i) + " of the song", std::nullopt,
                                    i * 2.0, fv::SyncAnchor::Source::chords, 0.8});
    const fv::LyricSheet sheet("{title: edited}\n" + text);
    for (auto _ : state)
        benchmark::DoNotOptimize(sync.resolved(sheet));
}
BENCHMARK(BM_ResolveLongSheet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

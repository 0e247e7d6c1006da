// Reading Guitar Pro files of each container from the test samples: time per file and bytes per second.
#include "gp/GuitarPro.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::vector<uint8_t> sample(const char* name) {
    const auto path = std::filesystem::path(__FILE__).parent_path() / "../tests/data/guitarpro" / name;
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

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

} // namespace

BENCHMARK_CAPTURE(readFile, gp5_song_78_bars_4_tracks, "serenade.gp5");
BENCHMARK_CAPTURE(readFile, gp4_32_bars, "effects.gp4");
BENCHMARK_CAPTURE(readFile, gpx_container, "hammer.gpx");
BENCHMARK_CAPTURE(readFile, gp_zip_v8, "timer-v8.gp");

BENCHMARK_MAIN();

// Cost of the oversampler, the soft clipper and of a chain of biquads at 48 kHz in 64-frame blocks.
#include "dsp/Biquad.h"
#include "dsp/Lanes.h"
#include "dsp/Oversampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kBlock = 64;
constexpr double kRate = 48000.0;

// Seconds of audio per second of work: the real-time factor. 1 / rtf is the share of one core.
void reportRealtime(benchmark::State& state, double framesPerIteration) {
    state.counters["rtf"] =
        benchmark::Counter(framesPerIteration / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

std::vector<float> tone(int n) {
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = 0.3f * std::sin(0.05f * i) + 0.1f * std::sin(0.31f * i);
    return x;
}

// The block forms as the processor runs them (eight lanes where it has AVX2), and held to four lanes.
void BM_OversamplerUpDown(benchmark::State& state) {
    vn::lanes::wide = state.range(0) == 8 && vn::lanes::processorHasAvx2();
    vn::Oversampler<8> os;
    os.design();
    std::vector<float> in = tone(kBlock), high(8 * kBlock), out(kBlock);
    for (auto _ : state) {
        os.up(in.data(), high.data(), kBlock);
        os.down(high.data(), out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    reportRealtime(state, kBlock);
    vn::lanes::wide = vn::lanes::processorHasAvx2();
}
BENCHMARK(BM_OversamplerUpDown)->Arg(8)->Arg(4);

// A soft clipper over one slice at 8x (the amplifier runs one to four of them), eight or four lanes.
void BM_SoftClipBlockOversampled(benchmark::State& state) {
    vn::lanes::wide = state.range(0) == 8 && vn::lanes::processorHasAvx2();
    std::vector<float> buffer = tone(8 * kBlock), work(8 * kBlock);
    for (auto _ : state) {
        work = buffer;
        vn::softClipBlock(work.data(), 8 * kBlock, 4.0f);
        benchmark::DoNotOptimize(work.data());
    }
    reportRealtime(state, kBlock);
    vn::lanes::wide = vn::lanes::processorHasAvx2();
}
BENCHMARK(BM_SoftClipBlockOversampled)->Arg(8)->Arg(4);

// Ten sections at 8x the rate, as many as an amplifier and a drive pedal run together.
void BM_BiquadChainOversampled(benchmark::State& state) {
    std::vector<vn::Biquad> sections(10);
    for (size_t i = 0; i < sections.size(); ++i)
        sections[i].peak(8 * kRate, 100.0 * (i + 1), 0.8, 3.0);
    std::vector<float> buffer = tone(8 * kBlock);
    for (auto _ : state) {
        for (auto& s : sections)
            s.processBlock(buffer.data(), 8 * kBlock);
        benchmark::DoNotOptimize(buffer.data());
    }
    reportRealtime(state, kBlock);
}
BENCHMARK(BM_BiquadChainOversampled);

void BM_BiquadDesign(benchmark::State& state) {
    vn::Biquad b;
    double f = 100;
    for (auto _ : state) {
        b.peak(kRate, f, 0.9, 4.0);
        f = f > 10000 ? 100 : f * 1.01;
        benchmark::DoNotOptimize(b.b0);
    }
}
BENCHMARK(BM_BiquadDesign);

} // namespace

BENCHMARK_MAIN();

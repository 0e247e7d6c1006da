// Cost of the gate, the seven stomps, the amplifier and the equaliser at 48 kHz in 64-frame slices:
// the stomps and the amplifier at eight times the rate, as the chain runs them. Parameters are handed
// over once per slice, as the chain does. "rtf" is seconds of audio per second of work; "core%" the share
// of one core that real time takes, in percent (the library prints it with an "s" suffix, being an
// inverted rate).
#include "dsp/Amp.h"
#include "dsp/Boost.h"
#include "dsp/Compressor.h"
#include "dsp/Distortion.h"
#include "dsp/Equalizer.h"
#include "dsp/Formulas.h"
#include "dsp/Fuzz.h"
#include "dsp/NoiseGate.h"
#include "dsp/Octave.h"
#include "dsp/Overdrive.h"
#include "dsp/Oversampler.h"
#include "dsp/Wah.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kSlice = 64;
constexpr double kRate = 48000.0;
constexpr double kHigh = 8 * kRate;

void report(benchmark::State& state) {
    const double sliceSeconds = kSlice / kRate;
    state.counters["rtf"] = benchmark::Counter(sliceSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["core%"] = benchmark::Counter(
        sliceSeconds / 100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Flush-to-zero and denormals-are-zero, as the chain sets them around its work.
struct FlushDenormals {
    unsigned saved = _mm_getcsr();
    FlushDenormals() { _mm_setcsr(saved | 0x8040); }
    ~FlushDenormals() { _mm_setcsr(saved); }
};

// Two seconds of plucked notes at `rate`, looped by the benchmarks.
std::vector<float> guitar(double rate) {
    const size_t n = static_cast<size_t>(2 * rate);
    std::vector<float> x(n);
    const double notes[4] = {82.41, 110.0, 146.83, 196.0};
    for (size_t i = 0; i < n; ++i) {
        const double t = std::fmod(i / rate, 0.5);
        const double f = notes[static_cast<size_t>(i / rate / 0.5) % 4];
        double v = 0;
        for (int k = 1; k <= 8; ++k)
            v += std::exp(-t * k / 0.6) * std::sin(2 * vn::kPi * k * f * t) / k;
        x[i] = static_cast<float>(0.3 * v);
    }
    return x;
}

// Runs `slice(buffer, n)` on consecutive slices of the looped guitar at `rate`.
template <typename Slice> void loop(benchmark::State& state, double rate, Slice&& slice) {
    FlushDenormals ftz;
    const std::vector<float> input = guitar(rate);
    const int n = static_cast<int>(kSlice * rate / kRate);
    std::vector<float> buffer(n);
    size_t at = 0;
    for (auto _ : state) {
        if (at + n > input.size()) at = 0;
        std::memcpy(buffer.data(), input.data() + at, n * sizeof(float));
        at += n;
        slice(buffer.data(), n);
        benchmark::DoNotOptimize(buffer.data());
    }
    report(state);
}

void BM_NoiseGate(benchmark::State& state) {
    vn::NoiseGate u;
    u.prepare(kRate);
    loop(state, kRate, [&](float* b, int n) {
        u.setParams(-64, 90);
        u.process(b, n);
    });
}
BENCHMARK(BM_NoiseGate);

void BM_Wah(benchmark::State& state) {
    vn::Wah u;
    u.prepare(kHigh);
    loop(state, kHigh, [&](float* b, int n) {
        u.setParams(static_cast<int32_t>(state.range(0)), 0.5f, 0.5f, 0.5f);
        u.process(b, n);
    });
}
BENCHMARK(BM_Wah)->ArgName("auto")->Arg(0)->Arg(1);

// The auto-wah with its sweep following the playing: low sensitivity keeps the pedal off the toe, so the
// filter takes a new design every group.
void BM_AutoWahMovingSweep(benchmark::State& state) {
    vn::Wah u;
    u.prepare(kHigh);
    loop(state, kHigh, [&](float* b, int n) {
        u.setParams(1, 0.5f, 0.0f, 1.0f);
        u.process(b, n);
    });
}
BENCHMARK(BM_AutoWahMovingSweep);

void BM_Compressor(benchmark::State& state) {
    vn::Compressor u;
    u.prepare(kHigh);
    loop(state, kHigh, [&](float* b, int n) {
        u.setParams(0.5f, 5, 0, 1);
        u.process(b, n);
    });
}
BENCHMARK(BM_Compressor);

void BM_Overdrive(benchmark::State& state) {
    vn::Overdrive u;
    u.prepare(kHigh);
    loop(state, kHigh, [&](float* b, int n) {
        u.setParams(0.5f, 0.5f, 0);
        u.process(b, n);
    });
}
BENCHMARK(BM_Overdrive);

void BM_Distortion(benchmark::State& state) {
    vn::Distortion u;
    u.prepare(kHigh);
    loop(state, kHigh, [&](float* b, int n) {
        u.setParams(0.5f, 0.5f, 0);
        u.process(b, n);
    });
}
BENCHMARK(BM_Distortion);

void BM_Fuzz(benchmark::State& state) {
    vn::Fuzz u;
    u.prepare(kHigh);
    loop(state, kHigh, [&](float* b, int n) {
        u.setParams(0.7f, 0.5f, 0);
        u.process(b, n);
    });
}
BENCHMARK(BM_Fuzz);

void BM_Boost(benchmark::State& state) {
    vn::Boost u;
    u.prepare(kHigh);
    loop(state, kHigh, [&](float* b, int n) {
        u.setParams(8, 0.5f);
        u.process(b, n);
    });
}
BENCHMARK(BM_Boost);

void BM_Octave(benchmark::State& state) {
    vn::Octave u;
    u.prepare(kHigh);
    loop(state, kHigh, [&](float* b, int n) {
        u.setParams(0.6f, 0.3f, 0.8f);
        u.process(b, n);
    });
}
BENCHMARK(BM_Octave);

void BM_Amp(benchmark::State& state) {
    vn::Amp u;
    u.prepare(kHigh);
    const int32_t model = static_cast<int32_t>(state.range(0));
    loop(state, kHigh, [&](float* b, int n) {
        u.setParams(model, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
        u.process(b, n);
    });
}
BENCHMARK(BM_Amp)->ArgName("model")->DenseRange(0, 9);

void BM_Equalizer(benchmark::State& state) {
    vn::Equalizer u;
    u.prepare(kRate);
    std::vector<float> right(kSlice);
    const float bands[5] = {3, -2, 1, 4, -3};
    loop(state, kRate, [&](float* b, int n) {
        std::memcpy(right.data(), b, n * sizeof(float));
        u.setParams(bands, 0);
        u.process(b, right.data(), n);
    });
}
BENCHMARK(BM_Equalizer);

// Gate, up-sampling, all seven stomps, the three-stage amplifier, down-sampling and the equaliser: the
// chain's first half without its cabinet, effects or output stage.
void BM_GateStompsAmpEqualizer(benchmark::State& state) {
    vn::NoiseGate gate;
    vn::Wah wah;
    vn::Compressor comp;
    vn::Overdrive od;
    vn::Distortion dist;
    vn::Fuzz fuzz;
    vn::Boost boost;
    vn::Octave octave;
    vn::Amp amp;
    vn::Equalizer eq;
    vn::Oversampler<8> os;
    os.design();
    gate.prepare(kRate);
    for (auto* u : {&wah})
        u->prepare(kHigh);
    comp.prepare(kHigh);
    od.prepare(kHigh);
    dist.prepare(kHigh);
    fuzz.prepare(kHigh);
    boost.prepare(kHigh);
    octave.prepare(kHigh);
    amp.prepare(kHigh);
    eq.prepare(kRate);
    std::vector<float> high(8 * kSlice), right(kSlice);
    const float bands[5] = {3, -2, 1, 4, -3};
    loop(state, kRate, [&](float* b, int n) {
        gate.setParams(-64, 90);
        wah.setParams(0, 0.5f, 0.5f, 0.5f);
        comp.setParams(0.5f, 5, 0, 1);
        od.setParams(0.5f, 0.5f, 0);
        dist.setParams(0.5f, 0.5f, 0);
        fuzz.setParams(0.7f, 0.5f, 0);
        boost.setParams(8, 0.5f);
        octave.setParams(0.6f, 0.3f, 0.8f);
        amp.setParams(2, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
        eq.setParams(bands, 0);
        gate.process(b, n);
        os.up(b, high.data(), n);
        const int m = 8 * n;
        comp.process(high.data(), m);
        octave.process(high.data(), m);
        wah.process(high.data(), m);
        od.process(high.data(), m);
        dist.process(high.data(), m);
        fuzz.process(high.data(), m);
        boost.process(high.data(), m);
        amp.process(high.data(), m);
        os.down(high.data(), b, n);
        std::memcpy(right.data(), b, n * sizeof(float));
        eq.process(b, right.data(), n);
    });
}
BENCHMARK(BM_GateStompsAmpEqualizer);

} // namespace

BENCHMARK_MAIN();

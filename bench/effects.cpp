// Cost of the cabinet, the impulse-response convolver, modulation, delay and reverb at 48 kHz in 64-frame
// slices, with parameters handed over once per slice as the chain does. "rtf" is seconds of audio per
// second of work; 1 / rtf is the share of one core the unit takes in real time.
#include "dsp/Cabinet.h"
#include "dsp/Convolver.h"
#include "dsp/Modulation.h"
#include "dsp/Reverb.h"
#include "dsp/StereoDelay.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 64;
constexpr double kRate = 48000.0;

void report(benchmark::State& state) {
    state.counters["rtf"] = benchmark::Counter(kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// A second of a strummed, decaying chord with a little noise, played in a loop.
std::vector<float> guitar() {
    std::vector<float> x(48000);
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    const double notes[] = {82.41, 123.47, 164.81, 196.0, 246.94, 329.63};
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = i / kRate;
        double v = 0;
        for (double f : notes)
            v += 0.15 * std::sin(2 * 3.141592653589793 * f * t) * std::exp(-2.5 * t);
        x[i] = static_cast<float>(v) + noise(gen);
    }
    return x;
}

std::vector<float> speakerResponse(int n) {
    std::vector<float> h(static_cast<size_t>(n));
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> d(-1, 1);
    float lp = 0;
    for (int i = 0; i < n; ++i) {
        lp += (d(gen) - lp) * 0.3f;
        h[static_cast<size_t>(i)] = lp * static_cast<float>(std::exp(-6.0 * i / n));
    }
    return h;
}

// Feeds the next slice of the looped source.
struct Feed {
    std::vector<float> source = guitar();
    size_t at = 0;
    void next(float* left, float* right) {
        for (int i = 0; i < kBlock; ++i)
            left[i] = right[i] = source[(at + static_cast<size_t>(i)) % source.size()];
        at = (at + kBlock) % source.size();
    }
};

void BM_Convolver(benchmark::State& state) {
    vn::Convolver conv;
    conv.prepare(kRate, kBlock);
    const std::vector<float> h = speakerResponse(conv.maxLength()); // 4080 taps, the longest allowed
    conv.load(h.data(), conv.maxLength(), kRate);
    Feed feed;
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        feed.next(left.data(), right.data());
        conv.process(left.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    report(state);
}
BENCHMARK(BM_Convolver);

// The dearest of every four slices in a row (the convolver spreads its longer partitions' work over four
// 64-frame blocks): the real-time budget is set by the worst slice, not the average.
void BM_ConvolverWorstSlice(benchmark::State& state) {
    vn::Convolver conv;
    conv.prepare(kRate, kBlock);
    const std::vector<float> h = speakerResponse(conv.maxLength());
    conv.load(h.data(), conv.maxLength(), kRate);
    Feed feed;
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        double worst = 0;
        for (int s = 0; s < 4; ++s) {
            feed.next(left.data(), right.data());
            const auto start = std::chrono::steady_clock::now();
            conv.process(left.data(), kBlock);
            benchmark::DoNotOptimize(left.data());
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            worst = std::max(worst, took.count());
        }
        state.SetIterationTime(worst);
    }
    report(state);
}
BENCHMARK(BM_ConvolverWorstSlice)->UseManualTime();

// The same 4080 taps by plain direct convolution, for comparison.
void BM_DirectConvolutionReference(benchmark::State& state) {
    const int taps = 4080;
    const std::vector<float> h = speakerResponse(taps);
    std::vector<float> reversed(h.rbegin(), h.rend());
    std::vector<float> history(taps - 1 + kBlock, 0.0f), out(kBlock);
    Feed feed;
    std::vector<float> right(kBlock);
    for (auto _ : state) {
        feed.next(history.data() + taps - 1, right.data());
        for (int i0 = 0; i0 < kBlock; i0 += 16) {
            float acc[16] = {};
            for (int k = 0; k < taps; ++k) {
                const float c = reversed[static_cast<size_t>(k)];
                for (int j = 0; j < 16; ++j)
                    acc[j] += c * history[static_cast<size_t>(i0 + k + j)];
            }
            for (int j = 0; j < 16; ++j)
                out[static_cast<size_t>(i0 + j)] = acc[j];
        }
        std::copy(history.end() - (taps - 1), history.end(), history.begin());
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_DirectConvolutionReference);

// Cabinet models: 2 is a speaker design, 3 the user IR with the longest response.
void BM_Cabinet(benchmark::State& state) {
    const auto model = static_cast<int32_t>(state.range(0));
    vn::Cabinet cab;
    cab.prepare(kRate, kBlock);
    const std::vector<float> h = speakerResponse(4080);
    cab.convolver().load(h.data(), 4080, kRate);
    Feed feed;
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        feed.next(left.data(), right.data());
        cab.setParams(model, 0.4f, 50, 12000);
        cab.process(left.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    report(state);
}
BENCHMARK(BM_Cabinet)->ArgName("model")->Arg(2)->Arg(3);

// A cabinet whose settings glide (a knob being turned): it redesigns every slice.
void BM_CabinetRedesigning(benchmark::State& state) {
    vn::Cabinet cab;
    cab.prepare(kRate, kBlock);
    Feed feed;
    std::vector<float> left(kBlock), right(kBlock);
    float mic = 0;
    for (auto _ : state) {
        feed.next(left.data(), right.data());
        mic = mic > 1 ? 0 : mic + 0.001f;
        cab.setParams(2, mic, 50, 12000);
        cab.process(left.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    report(state);
}
BENCHMARK(BM_CabinetRedesigning);

void BM_Modulation(benchmark::State& state) {
    const auto mode = static_cast<int32_t>(state.range(0));
    vn::Modulation mod;
    mod.prepare(kRate);
    Feed feed;
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        feed.next(left.data(), right.data());
        mod.setParams(mode, 0.8f, 0.5f, 0.5f, 0.3f);
        mod.process(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    report(state);
}
BENCHMARK(BM_Modulation)->ArgName("mode")->DenseRange(0, 6);

void BM_StereoDelay(benchmark::State& state) {
    const auto mode = static_cast<int32_t>(state.range(0));
    vn::StereoDelay delay;
    delay.prepare(kRate);
    Feed feed;
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        feed.next(left.data(), right.data());
        delay.setParams(true, mode, 380, 0.35f, 0.3f, 0.5f);
        delay.process(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    report(state);
}
BENCHMARK(BM_StereoDelay)->ArgName("mode")->DenseRange(0, 4);

void BM_Reverb(benchmark::State& state) {
    const auto type = static_cast<int32_t>(state.range(0));
    vn::Reverb reverb;
    reverb.prepare(kRate);
    Feed feed;
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        feed.next(left.data(), right.data());
        reverb.setParams(true, type, 0.25f, 2.0f, 15.0f, 0.6f);
        reverb.process(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    report(state);
}
BENCHMARK(BM_Reverb)->ArgName("type")->DenseRange(0, 4);

// Cabinet with the longest response, chorus, analog delay and hall together, as the rig runs them.
void BM_EffectsTogether(benchmark::State& state) {
    vn::Cabinet cab;
    vn::Modulation mod;
    vn::StereoDelay delay;
    vn::Reverb reverb;
    cab.prepare(kRate, kBlock);
    mod.prepare(kRate);
    delay.prepare(kRate);
    reverb.prepare(kRate);
    const std::vector<float> h = speakerResponse(4080);
    cab.convolver().load(h.data(), 4080, kRate);
    Feed feed;
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        feed.next(left.data(), right.data());
        cab.setParams(3, 0.4f, 50, 12000);
        cab.process(left.data(), kBlock);
        std::copy(left.begin(), left.end(), right.begin());
        mod.setParams(0, 0.8f, 0.5f, 0.5f, 0.3f);
        mod.process(left.data(), right.data(), kBlock);
        delay.setParams(true, 1, 380, 0.35f, 0.3f, 0.5f);
        delay.process(left.data(), right.data(), kBlock);
        reverb.setParams(true, 1, 0.25f, 2.0f, 15.0f, 0.6f);
        reverb.process(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    report(state);
}
BENCHMARK(BM_EffectsTogether);

} // namespace

BENCHMARK_MAIN();

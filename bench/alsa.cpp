// What the ALSA backend adds to each 64-frame period at 48 kHz, beside the rig itself: converting the
// card's integer samples to float and back (mono in, stereo out), a second device's input crossing a
// clock bridge, and a Meeting Mode send crossing another.
#include "Chain.h"
#include "hal/AlsaInternal.h"
#include "hal/ClockBridge.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kFrames = 64;
constexpr double kRate = 48000;

std::vector<float> tone(int32_t frames, int32_t channels) {
    std::vector<float> out(static_cast<size_t>(frames * channels));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
    return out;
}

// The rig with its default sound, for scale.
void BM_RigPeriod(benchmark::State& state) {
    vn::Chain chain(kRate, 1024);
    const std::vector<float> in = tone(kFrames, 1);
    std::vector<float> left(kFrames), right(kFrames);
    for (auto _ : state) {
        chain.process(in.data(), left.data(), right.data(), kFrames);
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["realtime_x"] =
        benchmark::Counter(kFrames / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RigPeriod);

// One period in and out of the card in its own format.
void BM_ConvertPeriod(benchmark::State& state) {
    const auto format = static_cast<snd_pcm_format_t>(state.range(0));
    const int32_t bytes = vn::hal::bytesPerSample(format);
    std::vector<uint8_t> rawIn(static_cast<size_t>(kFrames * bytes)),
        rawOut(static_cast<size_t>(2 * kFrames * bytes));
    std::vector<float> in(kFrames);
    const std::vector<float> out = tone(kFrames, 2);
    vn::hal::fromFloat(format, tone(kFrames, 1).data(), rawIn.data(), kFrames);
    for (auto _ : state) {
        vn::hal::toFloat(format, rawIn.data(), in.data(), kFrames);
        vn::hal::fromFloat(format, out.data(), rawOut.data(), 2 * kFrames);
        benchmark::DoNotOptimize(rawOut.data());
    }
    state.SetLabel(snd_pcm_format_name(format));
}
BENCHMARK(BM_ConvertPeriod)
    ->Arg(SND_PCM_FORMAT_S16_LE)
    ->Arg(SND_PCM_FORMAT_S24_3LE)
    ->Arg(SND_PCM_FORMAT_S32_LE)
    ->Arg(SND_PCM_FORMAT_FLOAT_LE);

// One period through a bridge: written on one side, read on the other, the resampler steering.
void BM_BridgePeriod(benchmark::State& state) {
    const int32_t channels = static_cast<int32_t>(state.range(0));
    const bool onWrite = state.range(1) != 0;
    vn::hal::ClockBridge bridge;
    vn::hal::ClockBridge::Setup setup;
    setup.channels = channels;
    setup.readRate = onWrite ? 44100 : kRate;
    setup.writeRate = onWrite ? kRate : 44100;
    setup.writePeriod = kFrames;
    setup.readPeriod = kFrames;
    setup.resampleOnWrite = onWrite;
    bridge.prepare(setup);
    const std::vector<float> in = tone(kFrames, channels);
    std::vector<float> out(in.size());
    double t = 0;
    // The 44.1 kHz side moves 64 frames a little less often than the 48 kHz side.
    double other = 0;
    for (auto _ : state) {
        t += kFrames / kRate;
        while (other < t) {
            if (onWrite)
                bridge.read(out.data(), kFrames, other);
            else
                bridge.write(in.data(), kFrames, other);
            other += kFrames / 44100.0;
        }
        if (onWrite)
            bridge.write(in.data(), kFrames, t);
        else
            bridge.read(out.data(), kFrames, t);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(onWrite ? "send, resampled on the rig's side" : "input, resampled on the rig's side");
}
BENCHMARK(BM_BridgePeriod)->Args({1, 0})->Args({2, 1});

} // namespace

BENCHMARK_MAIN();

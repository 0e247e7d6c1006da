// Reading a cabinet impulse response: a 5 s file and a 3 min file of the same kind should cost about
// the same, since reading stops after two seconds of audio.
#include "rig/IRFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// A 16-bit stereo WAV file at 48 kHz holding a decaying noise burst.
QString writeWav(const QTemporaryDir& dir, double seconds) {
    const QString path = dir.filePath(QStringLiteral("ir-%1s.wav").arg(seconds));
    const uint32_t rate = 48000, channels = 2, frames = static_cast<uint32_t>(seconds * rate);
    const uint32_t dataBytes = frames * channels * 2;
    QByteArray bytes;
    auto u32 = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    bytes.append("RIFF");
    u32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(channels * 2);
    u16(16);
    bytes.append("data");
    u32(dataBytes);
    uint32_t seed = 1;
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint32_t c = 0; c < channels; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (static_cast<double>(seed >> 8) / (1u << 24)) * 2 - 1;
            u16(static_cast<uint16_t>(static_cast<int16_t>(noise * 20000 * std::exp(-double(f) / rate * 3))));
        }
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

void BM_ReadImpulseResponse(benchmark::State& state) {
    static QTemporaryDir dir;
    const QString path = writeWav(dir, static_cast<double>(state.range(0)));
    size_t frames = 0;
    for (auto _ : state) {
        auto result = fv::IRFile::read(path);
        if (auto* ir = std::get_if<fv::ImpulseResponse>(&result)) frames = ir->samples.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["frames"] = static_cast<double>(frames);
    QFile::remove(path);
}
BENCHMARK(BM_ReadImpulseResponse)->Arg(5)->Arg(180)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

#include "stems/StemMix.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace fv::StemMix {
namespace {

// Clamped first (the same result as clamping the rounded value), then rounded half away from zero by
// truncating and looking at the exact remainder: compares and conversions without branches, which the
// compiler turns into vector code (see this file's flags in Model/CMakeLists.txt). NaN becomes 0.
inline int16_t rounded(float v) {
    v = v == v ? v : 0.0f;
    v = std::min(std::max(v, -32768.0f), 32767.0f);
    const auto whole = static_cast<int32_t>(v);
    const float rest = v - static_cast<float>(whole);
    const int32_t up = rest >= 0.5f;
    const int32_t down = rest <= -0.5f;
    return static_cast<int16_t>(whole + up - down);
}

void cutSamples(int16_t* __restrict out, const int16_t* __restrict in, size_t count, float factor) {
    for (size_t i = 0; i < count; ++i)
        out[i] = rounded(static_cast<float>(out[i]) - static_cast<float>(in[i]) * factor);
}

void cutFrom(int16_t* __restrict out, const int16_t* __restrict from, const int16_t* __restrict in,
             size_t count, float factor) {
    for (size_t i = 0; i < count; ++i)
        out[i] = rounded(static_cast<float>(from[i]) - static_cast<float>(in[i]) * factor);
}

void scaleSamples(int16_t* __restrict out, const float* __restrict in, size_t count, float scale) {
    for (size_t i = 0; i < count; ++i)
        out[i] = rounded(in[i] * scale);
}

} // namespace

void cut(std::span<int16_t> mix, std::span<const int16_t> stem, float factor) {
    if (!(factor > 0) || stem.size() != mix.size() || mix.empty()) return;
    cutSamples(mix.data(), stem.data(), mix.size(), factor);
}

bool mixDown(std::span<const int16_t> track, std::span<const Cut> cuts, std::span<int16_t> out, int threads,
             const std::function<bool()>& stopped) {
    if (out.size() != track.size()) return false;
    // What cut() would skip is skipped here too.
    std::vector<Cut> taken;
    for (const Cut& c : cuts)
        if (c.factor > 0 && c.stem.size() == track.size()) taken.push_back(c);
    // A block of the mix stays in the processor's cache while every stem is taken out of it.
    constexpr size_t kBlock = 16384;
    const size_t blocks = (track.size() + kBlock - 1) / kBlock;
    std::atomic<size_t> nextBlock{0};
    std::atomic<bool> gaveUp{false};
    const auto work = [&] {
        for (size_t b = nextBlock++; b < blocks; b = nextBlock++) {
            if (gaveUp.load(std::memory_order_relaxed)) return;
            if (stopped && stopped()) {
                gaveUp = true;
                return;
            }
            const size_t at = b * kBlock;
            const size_t count = std::min(kBlock, track.size() - at);
            int16_t* mix = out.data() + at;
            if (taken.empty()) {
                std::copy_n(track.data() + at, count, mix);
                continue;
            }
            cutFrom(mix, track.data() + at, taken.front().stem.data() + at, count, taken.front().factor);
            for (size_t k = 1; k < taken.size(); ++k)
                cutSamples(mix, taken[k].stem.data() + at, count, taken[k].factor);
        }
    };
    const size_t helpers = std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), blocks) - (blocks > 0);
    std::vector<std::thread> running;
    running.reserve(helpers);
    try {
        for (size_t i = 0; i < helpers; ++i)
            running.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started and this one share the blocks.
    }
    work();
    for (std::thread& t : running)
        t.join();
    return !gaveUp;
}

void toSamples(std::span<const float> in, float scale, std::span<int16_t> out) {
    scaleSamples(out.data(), in.data(), std::min(in.size(), out.size()), scale);
}

} // namespace fv::StemMix

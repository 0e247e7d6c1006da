// Taking stems out of a track's samples: the mix-down behind the stem levels and "--separate".
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace fv::StemMix {

// The share of a stem taken out of the mix at each level.
inline constexpr float kReducedCut = 0.75f;
inline constexpr float kOffCut = 1.0f;

// mix[i] - stem[i] x factor for every sample, in 32-bit float, rounded half away from zero and clamped
// to 16 bits. Nothing happens when the factor is not above 0 or the stem's length differs from the mix's.
void cut(std::span<int16_t> mix, std::span<const int16_t> stem, float factor);

// A stem and the share of it taken out.
struct Cut {
    std::span<const int16_t> stem;
    float factor = kOffCut;
};

// `out` becomes what `track` copied into it and cut by each of `cuts` in turn would be, sample for sample,
// read and written in one pass a block at a time, the blocks shared among up to `threads` threads. Stops
// early, leaving `out` part done, when `stopped` says so (it is asked between blocks, from each thread).
// Returns false then, and when `out` is not as long as the track.
bool mixDown(std::span<const int16_t> track, std::span<const Cut> cuts, std::span<int16_t> out, int threads,
             const std::function<bool()>& stopped);

// out[i] = in[i] x scale, rounded half away from zero and clamped to 16 bits the same way (NaN gives 0),
// for as many samples as both hold.
void toSamples(std::span<const float> in, float scale, std::span<int16_t> out);

} // namespace fv::StemMix

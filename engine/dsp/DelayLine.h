// Reading a power-of-two delay line between its samples (also four or eight frames at a time), a glide's
// values for a block, and the watch that lets a unit with a ringing tail clear itself once the tail has
// died.
#pragma once

#include "dsp/Lanes.h"
#include "dsp/OnePole.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if VN_HAVE_WIDE
#include <immintrin.h>
#endif

namespace vn {

// Linear interpolation between the sample `delay` (0 and up) behind `write`, rounded down, and the one
// before it. `mask` is the line's length minus one.
inline float readDelayLine(const float* line, uint32_t mask, uint32_t write, float delay) {
    const auto whole = static_cast<uint32_t>(delay);
    const float frac = delay - static_cast<float>(whole);
    const float a = line[(write - whole) & mask];
    const float b = line[(write - whole - 1) & mask];
    return a + (b - a) * frac;
}

// Copies n samples into a line from the position of `w` on, and out of one from the position of `r` on,
// wrapping at its end.
inline void copyIntoLine(float* line, uint32_t mask, uint32_t w, const float* from, int32_t n) {
    const uint32_t first = w & mask;
    const uint32_t head = std::min(mask + 1 - first, static_cast<uint32_t>(n));
    std::memcpy(line + first, from, head * sizeof(float));
    std::memcpy(line, from + head, (static_cast<uint32_t>(n) - head) * sizeof(float));
}

inline void copyFromLine(float* to, const float* line, uint32_t mask, uint32_t r, int32_t n) {
    const uint32_t first = r & mask;
    const uint32_t head = std::min(mask + 1 - first, static_cast<uint32_t>(n));
    std::memcpy(to, line + first, head * sizeof(float));
    std::memcpy(to + head, line, (static_cast<uint32_t>(n) - head) * sizeof(float));
}

namespace lanes {

using Int4 = int32_t __attribute__((vector_size(16)));

// True when the four lanes hold the same value.
inline bool allSame(Int4 v) {
    using Uint64x2 = uint64_t __attribute__((vector_size(16)));
    const auto halves = std::bit_cast<Uint64x2>(v == __builtin_shufflevector(v, v, 0, 0, 0, 0));
    return (halves[0] & halves[1]) == ~uint64_t{0};
}

// readDelayLine for four frames in a row, the first written at `w`: one load for each tap when the four
// read positions are neighbours, one read at a time otherwise. The same values either way.
inline Float4 readFrames(const float* line, uint32_t mask, uint32_t w, Float4 delay) {
    const Int4 whole = __builtin_convertvector(delay, Int4);
    const Float4 frac = delay - __builtin_convertvector(whole, Float4);
    const uint32_t first = (w - static_cast<uint32_t>(whole[0])) & mask;
    if (allSame(whole) && first >= 1 && first + 3 <= mask) {
        const Float4 a = load(line + first), b = load(line + first - 1);
        return a + (b - a) * frac;
    }
    Float4 y;
    for (uint32_t k = 0; k < 4; ++k)
        y[k] = readDelayLine(line, mask, w + k, delay[k]);
    return y;
}

// Stores the first `count` (up to four) values at the positions of frames w, w + 1 ... of a line.
inline void writeFrames(float* line, uint32_t mask, uint32_t w, Float4 v, int32_t count) {
    const uint32_t first = w & mask;
    if (count == 4 && first + 3 <= mask) {
        store(line + first, v);
        return;
    }
    for (int32_t k = 0; k < count; ++k)
        line[(w + static_cast<uint32_t>(k)) & mask] = v[k];
}

#if VN_HAVE_WIDE
// The same for eight frames, in AVX2 code only.
[[gnu::always_inline]] VN_WIDE inline Float8 readFrames(const float* line, uint32_t mask, uint32_t w,
                                                        Float8 delay) {
    const __m256i whole = _mm256_cvttps_epi32(delay);
    const Float8 frac = delay - Float8(_mm256_cvtepi32_ps(whole));
    const uint32_t first = (w - static_cast<uint32_t>(_mm256_cvtsi256_si32(whole))) & mask;
    const __m256i same =
        _mm256_cmpeq_epi32(whole, _mm256_permutevar8x32_epi32(whole, _mm256_setzero_si256()));
    if (_mm256_movemask_epi8(same) == -1 && first >= 1 && first + 7 <= mask) {
        const Float8 a = load<Float8>(line + first), b = load<Float8>(line + first - 1);
        return a + (b - a) * frac;
    }
    Float8 y;
    for (uint32_t k = 0; k < 8; ++k)
        y[k] = readDelayLine(line, mask, w + k, delay[k]);
    return y;
}

[[gnu::always_inline]] VN_WIDE inline void writeFrames(float* line, uint32_t mask, uint32_t w, Float8 v,
                                                       int32_t count) {
    const uint32_t first = w & mask;
    if (count == 8 && first + 7 <= mask) {
        store(line + first, v);
        return;
    }
    for (int32_t k = 0; k < count; ++k)
        line[(w + static_cast<uint32_t>(k)) & mask] = v[k];
}
#endif

} // namespace lanes

// The glide's next n values. When one more step would leave it where it is (bit for bit), every step
// would, so the run takes that value without stepping; otherwise it steps as ever.
inline void glideRun(Glide& glide, float* out, int32_t n) {
    const float next = glide.value + (glide.target - glide.value) * glide.coeff;
    if (std::bit_cast<uint32_t>(next) == std::bit_cast<uint32_t>(glide.value)) {
        int32_t i = 0;
        for (; i + 4 <= n; i += 4)
            lanes::store(out + i, lanes::splat(next));
        for (; i < n; ++i)
            out[i] = next;
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        out[i] = glide.step();
}

// A unit that fades only its input keeps ringing after it is switched off; once it has been off and
// quiet (below 1e-5) for more than half a second it clears itself and stops working.
class TailWatch {
public:
    void prepare(double sampleRate) {
        limit_ = static_cast<int32_t>(0.5 * sampleRate);
        idle_ = 0;
    }
    void reset() { idle_ = 0; }
    // After each block, with the block's largest activity: true when the tail has died.
    bool died(bool on, float activity, int32_t n) {
        if (on || activity >= 1e-5f) {
            idle_ = 0;
            return false;
        }
        idle_ += n;
        return idle_ > limit_;
    }

private:
    int32_t limit_ = 24000;
    int32_t idle_ = 0;
};

} // namespace vn

// Reading a power-of-two delay line between its samples (also four frames at a time), and the watch that lets
// a unit with a ringing tail clear itself once the tail has died.
#pragma once

#include "dsp/Lanes.h"

#include <bit>
#include <cstdint>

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
inline Float4 readFour(const float* line, uint32_t mask, uint32_t w, Float4 delay) {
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
inline void writeFour(float* line, uint32_t mask, uint32_t w, Float4 v, int32_t count) {
    const uint32_t first = w & mask;
    if (count == 4 && first + 3 <= mask) {
        store(line + first, v);
        return;
    }
    for (int32_t k = 0; k < count; ++k)
        line[(w + static_cast<uint32_t>(k)) & mask] = v[k];
}

} // namespace lanes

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

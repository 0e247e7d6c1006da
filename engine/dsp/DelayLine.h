// Reading a power-of-two delay line between its samples, and the watch that lets a unit with a ringing
// tail clear itself once the tail has died.
#pragma once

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

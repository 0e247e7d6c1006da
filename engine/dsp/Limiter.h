// A peak limiter on a stereo pair: when the louder side would pass the ceiling the gain drops at once
// to hold it there, otherwise it recovers towards unity by a fixed share per sample. The limited pair is
// clamped to -1..1. The rig's output and the Meeting Mode send each run one.
#pragma once

#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vn {

class Limiter {
public:
    // `release`: the share of the distance to unity the gain recovers per sample.
    void prepare(float ceiling, float release) {
        ceiling_ = ceiling;
        release_ = release;
        gain_ = 1.0f;
    }
    void reset() { gain_ = 1.0f; }

    // One frame, in place. A non-finite side passes the clamp as it is; the caller checks for it.
    void process(float& left, float& right) {
        step(std::max(std::fabs(left), std::fabs(right)));
        left = std::clamp(left * gain_, -1.0f, 1.0f);
        right = std::clamp(right * gain_, -1.0f, 1.0f);
    }

    // n frames in place, bit for bit as process() frame by frame. When the gain holds still through the
    // block (nothing reaches the ceiling and the recovery already rounds to nothing), it runs four frames
    // at a time; otherwise frame by frame.
    void processBlock(float* left, float* right, int32_t n) {
        using namespace lanes;
        // The loudest side of the block; NaN never wins, as it never lowers the gain.
        int32_t i = 0;
        Float4 loudest = splat(0.0f);
        for (; i + 4 <= n; i += 4) {
            const Float4 l = absolute(load(left + i)), r = absolute(load(right + i));
            const Float4 peak = l < r ? r : l;
            loudest = loudest < peak ? peak : loudest;
        }
        float top = std::max(std::max(loudest[0], loudest[1]), std::max(loudest[2], loudest[3]));
        for (; i < n; ++i)
            top = std::max(top, std::max(std::fabs(left[i]), std::fabs(right[i])));

        // Rounding is monotonic, so no frame drops the gain when the loudest does not.
        if (gain_ * top > ceiling_ || gain_ + (1.0f - gain_) * release_ != gain_) {
            for (i = 0; i < n; ++i)
                process(left[i], right[i]);
            return;
        }
        // x = clamp(x * gain); NaN passes the clamp as std::clamp lets it.
        const Float4 g = splat(gain_), low = splat(-1.0f), high = splat(1.0f);
        for (i = 0; i + 4 <= n; i += 4)
            for (float* side : {left, right}) {
                const Float4 x = load(side + i) * g;
                const Float4 above = x < low ? low : x;
                store(side + i, high < above ? high : above);
            }
        for (; i < n; ++i) {
            left[i] = std::clamp(left[i] * gain_, -1.0f, 1.0f);
            right[i] = std::clamp(right[i] * gain_, -1.0f, 1.0f);
        }
    }

    float gain() const { return gain_; }

private:
    void step(float peak) {
        if (gain_ * peak > ceiling_)
            gain_ = ceiling_ / peak;
        else
            gain_ += (1.0f - gain_) * release_;
    }

    float ceiling_ = 0.89f;
    float release_ = 0.0f;
    float gain_ = 1.0f;
};

} // namespace vn

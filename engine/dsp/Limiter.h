// A peak limiter on a stereo pair: when the louder side would pass the ceiling the gain drops at once
// to hold it there, otherwise it recovers towards unity by a fixed share per sample. The limited pair is
// clamped to -1..1. The rig's output and the Meeting Mode send each run one.
#pragma once

#include <algorithm>
#include <cmath>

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
        const float peak = std::max(std::fabs(left), std::fabs(right));
        if (gain_ * peak > ceiling_)
            gain_ = ceiling_ / peak;
        else
            gain_ += (1.0f - gain_) * release_;
        left = std::clamp(left * gain_, -1.0f, 1.0f);
        right = std::clamp(right * gain_, -1.0f, 1.0f);
    }

    float gain() const { return gain_; }

private:
    float ceiling_ = 0.89f;
    float release_ = 0.0f;
    float gain_ = 1.0f;
};

} // namespace vn

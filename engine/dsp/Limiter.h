// A peak limiter on a stereo pair: when the louder side would pass the ceiling the gain drops at once
// to hold it there, otherwise it recovers towards unity by a fixed share per sample. The limited pair is
// clamped to -1..1. The rig's output and the Meeting Mode send each run one.
#pragma once

#include "dsp/Lanes.h"
#include "dsp/Peak.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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
        float peakLeft, peakRight;
        limit<false>(left, right, n, loudestOf(left, right, n), peakLeft, peakRight);
    }

    // The same with the block's loudest side given (as loudestOf finds it), and each limited side's peak
    // found on the way (as peakOf finds it); false when a limited sample is infinite or NaN, and then the
    // peaks mean nothing.
    bool processBlock(float* left, float* right, int32_t n, float loudest, float& peakLeft,
                      float& peakRight) {
        return limit<true>(left, right, n, loudest, peakLeft, peakRight);
    }

    // The loudest side of a block; NaN never wins, as it never lowers the gain.
    static float loudestOf(const float* left, const float* right, int32_t n) {
        using namespace lanes;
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
        return top;
    }

    float gain() const { return gain_; }

private:
    template <bool Measure>
    [[gnu::always_inline]] bool limit(float* left, float* right, int32_t n, float top, float& peakLeft,
                                      float& peakRight) {
        using namespace lanes;
        // Rounding is monotonic, so no frame drops the gain when the loudest does not.
        if (gain_ * top > ceiling_ || gain_ + (1.0f - gain_) * release_ != gain_) {
            for (int32_t i = 0; i < n; ++i)
                process(left[i], right[i]);
            if constexpr (Measure)
                return finitePeakOf(left, n, peakLeft) && finitePeakOf(right, n, peakRight);
            return true;
        }
        // x = clamp(x * gain); NaN passes the clamp as std::clamp lets it.
        const Float4 g = splat(gain_), low = splat(-1.0f), high = splat(1.0f);
        const Float4 largest = splat(std::numeric_limits<float>::max());
        Float4 tops[2] = {splat(0.0f), splat(0.0f)};
        Mask4 finite = {-1, -1, -1, -1};
        int32_t i = 0;
        for (; i + 4 <= n; i += 4)
            for (int side = 0; side < 2; ++side) {
                float* x = (side == 0 ? left : right) + i;
                const Float4 scaled = load(x) * g;
                const Float4 above = scaled < low ? low : scaled;
                const Float4 y = high < above ? high : above;
                store(x, y);
                if constexpr (Measure) {
                    const Float4 a = absolute(y);
                    finite &= a <= largest;
                    tops[side] = tops[side] < a ? a : tops[side];
                }
            }
        bool all = (finite[0] & finite[1] & finite[2] & finite[3]) != 0;
        float peaks[2];
        for (int side = 0; side < 2; ++side)
            peaks[side] =
                std::max(std::max(tops[side][0], tops[side][1]), std::max(tops[side][2], tops[side][3]));
        for (; i < n; ++i) {
            left[i] = std::clamp(left[i] * gain_, -1.0f, 1.0f);
            right[i] = std::clamp(right[i] * gain_, -1.0f, 1.0f);
            if constexpr (Measure) {
                all = all && std::isfinite(left[i]) && std::isfinite(right[i]);
                peaks[0] = std::max(peaks[0], std::fabs(left[i]));
                peaks[1] = std::max(peaks[1], std::fabs(right[i]));
            }
        }
        peakLeft = peaks[0];
        peakRight = peaks[1];
        return all;
    }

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

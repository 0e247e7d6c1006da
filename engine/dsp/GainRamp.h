// A gain that moves linearly to a new target over one buffer, so level changes never click.
#pragma once

#include <cstdint>

namespace vn {

struct GainRamp {
    float gain = 1.0f; // the gain in use

    void apply(float* buffer, int32_t n, float target) {
        if (n <= 0) return;
        if (gain == target) {
            for (int32_t i = 0; i < n; ++i)
                buffer[i] *= target;
            return;
        }
        const float step = (target - gain) / static_cast<float>(n);
        float g = gain;
        for (int32_t i = 0; i < n; ++i) {
            g += step;
            buffer[i] *= g;
        }
        gain = target;
    }

    void jump(float target) { gain = target; }
};

} // namespace vn

// The level ramp works in vector lanes; it must give the bits of the sample loop it replaced, for steady
// and moving gains, across binades, through zero, on ties and on odd lengths, on every lane path.
#include "dsp/GainRamp.h"
#include "LanePaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The sample loop, as the ramp was first written.
void rampOneByOne(float& gain, float* buffer, int32_t n, float target) {
    // An empty or negative count leaves the gain where it was, and the division by n below never
    // sees zero.
    if (n <= 0) return;
    // A steady gain multiplies by the target alone, with no running sum to round. A NaN target
    // compares unequal and takes the ramp.
    if (gain == target) {
        for (int32_t i = 0; i < n; ++i)
            buffer[i] *= target;
        return;
    }
    const float step = (target - gain) / static_cast<float>(n);
    float g = gain;
    for (int32_t i = 0; i < n; ++i) {
        // The gain moves before it is used, so from 1.0 to 0.5 over 512 samples the first factor
        // is 1 - 1/1024. The running sum carries its rounding along, which is why a form computing
        // gain + i * step could differ in the last bits.
        g += step;
        buffer[i] *= g;
    }
    // Setting the target outright drops the rounding gathered in g, so the next buffer starts from
    // the exact value.
    gain = target;
}

std::vector<float> signal(int32_t n) {
    std::vector<float> x(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = static_cast<float>(0.9 * std::sin(0.037 * i) + 0.05 * std::cos(1.3 * i));
    return x;
}

struct Case {
    std::string name;
    float from, to;
    int32_t n;
};

TEST(GainRamp, GivesTheSampleLoopsBits) {
    // The spacing of floats from 1 to 2. A step of 1.5 ulp lands halfway between two floats and
    // rounds to even, 1 to 1 + 2 ulp; a step of 0.5 ulp rounds back to 1 on each sample.
    const float ulp = std::ldexp(1.0f, -23);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"steady", 0.7f, 0.7f, 512},
        {"steady at zero", 0.0f, 0.0f, 515},
        {"down an octave", 1.0f, 0.5f, 512},
        {"a small move", 0.8f, 0.83f, 512},
        {"across binades", 0.1f, 3.7f, 512},
        {"down across binades", 5.0f, 0.013f, 512},
        {"through zero", -1.0f, 1.0f, 512},
        {"from silence", 0.0f, 1.0f, 64},
        {"to silence", 1.0f, 0.0f, 64},
        {"from negative zero", -0.0f, 0.25f, 40},
        {"a tie every step", 1.0f, 1.0f + 1.5f * ulp * 512, 512},
        {"a step of half an ulp", 1.0f, 1.0f + 0.5f * ulp * 512, 512},
        {"odd length", 0.3f, 0.31f, 515},
        {"shorter than a group", 2.0f, 1.0f, 3},
        {"one sample", 2.0f, 1.0f, 1},
        {"huge", 1e30f, 3e38f, 64},
        {"not a number", 1.0f, nan, 16},
    };
    for (const Case& c : cases) {
        for (bool wide : lanepaths::available()) {
            lanepaths::Use path(wide);
            std::vector<float> want = signal(c.n), got = want;
            float wantGain = c.from;
            rampOneByOne(wantGain, want.data(), c.n, c.to);
            vn::GainRamp ramp;
            ramp.jump(c.from);
            ramp.apply(got.data(), c.n, c.to);
            // Comparing bytes tells -0 from 0 and lets a NaN equal itself, neither of which ==
            // would do.
            EXPECT_EQ(std::memcmp(&ramp.gain, &wantGain, sizeof(float)), 0) << c.name;
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(float)), 0)
                    << c.name << ", " << lanepaths::name(wide) << ", sample " << i << ": " << got[i] << " vs "
                    << want[i];
        }
    }
}

} // namespace

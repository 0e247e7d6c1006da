// Everything the real-time thread calls on the effects runs without allocating: parameter changes,
// redesigns, response hand-over, processing, self-clearing and resets.
#include "dsp/Cabinet.h"
#include "dsp/Modulation.h"
#include "dsp/Reverb.h"
#include "dsp/StereoDelay.h"

#include "AllocationGuard.h"
#include "EffectSignals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 256;

TEST(EffectsRealtime, NoUnitAllocatesWhileItPlays) {
    FV_REQUIRE_ALLOCATION_HOOKS();
    vn::Cabinet cabinet;
    vn::Modulation modulation;
    vn::StereoDelay delay;
    vn::Reverb reverb;
    cabinet.prepare(kRate, kBlock);
    modulation.prepare(kRate);
    delay.prepare(kRate);
    reverb.prepare(kRate);
    const std::vector<float> response = fxtest::noise(6000, 3, 1.0f);
    // The response is given at 44100 Hz while the units were prepared at 48000. Loading before the
    // guard exists keeps the loader's own allocations out of the count.
    cabinet.convolver().load(response.data(), 6000, 44100);

    const std::vector<float> source = fxtest::chord(kRate, kBlock);
    std::vector<float> left(kBlock), right(kBlock);
    // Counting starts here, so preparation and the buffers above are excluded. Anything added to
    // the loop must not allocate either.
    vn::test::AllocationGuard guard;
    for (int slice = 0; slice < 2000; ++slice) {
        const bool on = slice < 300; // then the delay and reverb ring out and clear themselves
        // Both vectors already hold kBlock samples, so this copy reuses their storage and the
        // guard sees nothing.
        left = source;
        cabinet.setParams(slice % 8, 0.1f * (slice % 10), 50 + slice % 7, 9000 + slice);
        // Lengths cycle through 256, 255, 254, 253 and 252; the samples past a shorter length stay
        // as copied from the source.
        cabinet.process(left.data(), kBlock - slice % 5);
        right = left;
        modulation.setParams(slice % 7, 2.0f, 0.7f, 0.5f, 0.6f);
        modulation.process(left.data(), right.data(), kBlock);
        delay.setParams(on, slice % 5, 80, 0.5f, 0.4f, 0.5f);
        delay.process(left.data(), right.data(), kBlock);
        // The second argument steps every 50 slices: 0 to 4 over slices 0 to 249, then 0 again
        // until the reverb is switched off at 300.
        reverb.setParams(on, (slice / 50) % 5, 0.3f, 0.3f, 10.0f, 0.5f);
        reverb.process(left.data(), right.data(), kBlock);
        // True after slices 499, 999, 1499 and 1999, so playing resumes from a reset three times
        // and the last reset comes just before the checks.
        if (slice % 500 == 499) {
            cabinet.reset();
            modulation.reset();
            delay.reset();
            reverb.reset();
        }
    }
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_TRUE(delay.isCleared());
    EXPECT_TRUE(reverb.isCleared());
    EXPECT_FALSE(cabinet.convolver().hasPending());
}

} // namespace

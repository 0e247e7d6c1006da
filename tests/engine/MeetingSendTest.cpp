// The Meeting Mode send as a unit: gains, limiter, silenced non-finite mixes and the test tone's count.
#include "play/MeetingSend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 48000;

struct Slice {
    std::vector<float> left, right, mainLeft, mainRight;
    explicit Slice(int32_t n, float rig = 0.0f) : left(n, rig), right(n, rig), mainLeft(n), mainRight(n) {}
};

// Runs whole cycles of n frames; the last cycle's buffers are returned.
Slice run(vn::MeetingSend& send, int32_t cycles, int32_t n, float rig, const float* voice = nullptr,
          float toneGain = 0.0f) {
    Slice s(n, rig);
    for (int32_t c = 0; c < cycles; ++c) {
        s = Slice(n, rig);
        send.beginCycle();
        send.process(voice, s.left.data(), s.right.data(), s.mainLeft.data(), s.mainRight.data(), toneGain,
                     n);
        send.endCycle();
    }
    return s;
}

TEST(MeetingSend, LimiterHoldsTheMixAtTheCeiling) {
    struct Case {
        float rig;
        float wantGain; // the steady level of the send over the rig's
    };
    for (const Case c : {Case{2.0f, 0.445f}, Case{0.5f, 1.0f}, Case{10.0f, 0.089f}}) {
        vn::MeetingSend send;
        send.setLevels(0.0f, 1.0f);
        send.prepare(kRate);
        const Slice s = run(send, 200, 256, c.rig);
        EXPECT_NEAR(s.left.back() / c.rig, c.wantGain, 2e-3) << c.rig;
        EXPECT_LE(send.sendPeak(), 1.0f) << c.rig;
        EXPECT_EQ(s.left.back(), s.right.back());
    }
}

TEST(MeetingSend, ANonFiniteMixIsSilencedAndLeavesTheLimiterAlone) {
    vn::MeetingSend send;
    send.prepare(kRate);
    const float voice[4] = {0.1f, NAN, INFINITY, 0.1f};
    Slice s(4, 0.2f);
    send.beginCycle();
    send.process(voice, s.left.data(), s.right.data(), s.mainLeft.data(), s.mainRight.data(), 0.0f, 4);
    EXPECT_EQ(s.left[1], 0.0f);
    EXPECT_EQ(s.right[2], 0.0f);
    EXPECT_FLOAT_EQ(s.left[3], 0.3f);
    EXPECT_FLOAT_EQ(send.voicePeak(), INFINITY);
}

TEST(MeetingSend, GainsGlideTowardsTheHostsLevels) {
    vn::MeetingSend send;
    send.prepare(kRate); // both at 1
    send.setLevels(0.0f, 0.5f);
    EXPECT_EQ(send.rigLevel(), 0.5f);
    const Slice s = run(send, 1, 1, 0.4f);
    EXPECT_FLOAT_EQ(s.left[0], 0.4f * (1.0f - 0.5f * 0.002f)); // one step of 0.002 per sample
    const Slice later = run(send, 10, 1024, 0.4f);
    EXPECT_NEAR(later.left.back(), 0.2f, 1e-5);
    send.setLevels(NAN, -3.0f); // NaN keeps, below 0 is 0
    EXPECT_EQ(send.voiceLevel(), 0.0f);
    EXPECT_EQ(send.rigLevel(), 0.0f);
}

TEST(MeetingSend, TheToneLastsOneSecondInTheSendAndTheMainPair) {
    vn::MeetingSend send;
    send.setLevels(0.0f, 0.0f);
    send.prepare(kRate);
    send.startTone();
    int32_t sounding = 0, mainSounding = 0;
    float mainPeak = 0;
    for (int32_t c = 0; c < 60; ++c) { // 1.28 s in cycles of 1024
        Slice s(1024);
        send.beginCycle();
        send.process(nullptr, s.left.data(), s.right.data(), s.mainLeft.data(), s.mainRight.data(), 0.5f,
                     1024);
        send.endCycle();
        for (int32_t i = 0; i < 1024; ++i) {
            const int32_t frame = c * 1024 + i;
            if (s.left[i] != 0.0f) sounding = frame + 1;
            if (s.mainLeft[i] != 0.0f) mainSounding = frame + 1;
            mainPeak = std::max(mainPeak, std::fabs(s.mainRight[i]));
            ASSERT_FLOAT_EQ(s.mainLeft[i], s.left[i] * 0.5f) << frame;
        }
    }
    EXPECT_LE(sounding, 48000);
    EXPECT_GT(sounding, 48000 - 5);
    EXPECT_EQ(mainSounding, sounding);
    EXPECT_NEAR(mainPeak, 0.125f, 1e-3);
}

TEST(MeetingSend, ARestartDuringACycleKeepsItsFullLength) {
    vn::MeetingSend send;
    send.prepare(kRate);
    send.startTone();
    run(send, 1, 512, 0.0f); // the tone is under way
    Slice s(512);
    send.beginCycle();
    send.process(nullptr, s.left.data(), s.right.data(), s.mainLeft.data(), s.mainRight.data(), 0.0f, 512);
    send.startTone(); // the host restarts it while the cycle runs
    send.endCycle();
    // The next cycle starts the tone again from its silent first sample.
    Slice next(1);
    send.beginCycle();
    send.process(nullptr, next.left.data(), next.right.data(), next.mainLeft.data(), next.mainRight.data(),
                 0.0f, 1);
    EXPECT_EQ(next.left[0], 0.0f);
    send.endCycle();
}

} // namespace

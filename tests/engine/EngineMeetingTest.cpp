// Meeting Mode end to end: the send to the virtual device with the rig and the voice at their gains,
// its limiter, and the test tone.
#include "EngineRunFixture.h"

#include <algorithm>
#include <cmath>

namespace {

using vn::test::EngineRun;
using vn::test::waitFor;
using namespace std::chrono_literals;

class Meeting : public EngineRun {
protected:
    // What the send and the main output play over the same stretch of time (both recorded from the
    // same cycle on, since both devices are written in one callback).
    void listenBoth(int64_t frames, std::vector<float>& send, std::vector<float>& main) {
        sim().recordOutput(kLoopback, frames);
        sim().recordOutput(kInterface, frames);
        ASSERT_TRUE(waitFor(
            [&] {
                return sim().recordedFrames(kLoopback) >= frames &&
                       sim().recordedFrames(kInterface) >= frames;
            },
            60s));
        send = sim().recordedOutput(kLoopback);
        main = sim().recordedOutput(kInterface);
    }
};

TEST_F(Meeting, SendsRigAndVoiceAtTheirGainsThroughTheLimiter) {
    play(kInterface, tone::sine(220, kRate, 48000, 0.3));
    play(kMic, tone::sine(330, kRate, 48000, 0.4));
    vn_engine_set_param(engine(), VN_PARAM_OUTPUT_LEVEL, 0.0f);
    vn_engine_set_meeting(engine(), kLoopback, kMic, 0);
    vn_engine_meeting_levels(engine(), 0.5f, 0.25f);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();
    vn_engine_status status;
    vn_engine_get_status(engine(), &status);
    EXPECT_EQ(status.meeting, 1);
    EXPECT_EQ(status.meetingVoice, 1);

    pass(9600);
    meters();
    std::vector<float> send, main;
    listenBoth(24000, send, main);
    const vn_meters m = meters();
    const auto sendLeft = channel(send, 2, 0), sendRight = channel(send, 2, 1);
    const auto mainLeft = channel(main, 2, 0);
    const double rig = amplitude(mainLeft, 220); // at a master level of 0 dB, the rig as sent
    ASSERT_GT(rig, 0.05);
    ASSERT_LT(tone::peakOf(mainLeft, 0, mainLeft.size()), 0.85); // the main limiter stays out of it
    EXPECT_NEAR(amplitude(sendLeft, 330), 0.5 * 0.4, 0.002);
    EXPECT_NEAR(amplitude(sendLeft, 220), 0.25 * rig, 0.01 * rig);
    EXPECT_NEAR(amplitude(sendRight, 330), 0.5 * 0.4, 0.002);
    EXPECT_LT(amplitude(mainLeft, 330), 1e-4) << "the voice stays out of the main output";
    EXPECT_NEAR(m.voicePeak, 0.2, 0.002);
    EXPECT_NEAR(m.rigSendPeak, 0.25 * tone::peakOf(mainLeft, 0, mainLeft.size()), 0.01);
    EXPECT_NEAR(m.sendPeak, tone::peakOf(sendLeft, 0, sendLeft.size()), 0.01);

    // A voice four times up meets the limiter: held at 0.89 (its release lets a peak creep a hair past
    // between two samples), never near 1.
    vn_engine_meeting_levels(engine(), 4.0f, 0.0f);
    pass(9600);
    listenBoth(24000, send, main);
    const auto limited = channel(send, 2, 0);
    EXPECT_NEAR(tone::peakOf(limited, 0, limited.size()), 0.89, 0.001);
    EXPECT_NEAR(amplitude(limited, 330), 0.89, 0.02);
    EXPECT_LT(amplitude(limited, 220), 1e-3);
}

TEST_F(Meeting, TheTestToneSoundsForOneSecondInTheSendAndTheOutput) {
    // Without a send the tone neither sounds nor counts down.
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();
    vn_engine_meeting_tone(engine());
    EXPECT_LT(amplitude(channel(listen(kInterface, 48000), 2, 0), 440), 1e-4);

    vn_engine_set_meeting(engine(), kLoopback, nullptr, 0);
    vn_engine_meeting_levels(engine(), 0.0f, 0.0f);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();
    pass(4800);
    sim().recordOutput(kLoopback, 72000);
    sim().recordOutput(kInterface, 72000);
    ASSERT_TRUE(waitFor([&] { return sim().recordedFrames(kLoopback) > 0; }, 60s));
    vn_engine_meeting_tone(engine());
    ASSERT_TRUE(waitFor(
        [&] { return sim().recordedFrames(kLoopback) >= 72000 && sim().recordedFrames(kInterface) >= 72000; },
        60s));
    const auto send = channel(sim().recordedOutput(kLoopback), 2, 0);
    const auto main = channel(sim().recordedOutput(kInterface), 2, 0);

    // One second of samples: 440 Hz for 0.6 s, then 659.26 Hz, at 0.25 with 15 ms edges.
    const auto first = static_cast<size_t>(
        std::find_if(send.begin(), send.end(), [](float v) { return v != 0; }) - send.begin());
    const auto last = static_cast<size_t>(
        send.rend() - std::find_if(send.rbegin(), send.rend(), [](float v) { return v != 0; }) - 1);
    ASSERT_LT(first, send.size());
    EXPECT_GE(last - first + 1, 47990u);
    EXPECT_LE(last - first + 1, 48000u);
    EXPECT_NEAR(tone::amplitudeAt(send, 440, kRate, first + 1000, first + 28000), 0.25, 0.005);
    EXPECT_NEAR(tone::amplitudeAt(send, 659.26, kRate, first + 30000, first + 47000), 0.25, 0.005);
    EXPECT_LT(tone::amplitudeAt(send, 659.26, kRate, first + 1000, first + 28000), 0.005);
    EXPECT_LT(tone::peakOf(send, first, first + 240), 0.25 * 0.5 + 0.01);              // rising
    EXPECT_NEAR(tone::peakOf(send, first + 1440, first + 28000), 0.25, 0.001);         // full
    EXPECT_LT(tone::peakOf(send, first + 28800 - 60, first + 28800 + 60), 0.25 * 0.2); // the change
    EXPECT_LT(tone::peakOf(send, last - 120, last + 1), 0.25 * 0.2);                   // falling

    // In the main output at the master level.
    const double master = tone::fromDb(-6) * 0.5;
    EXPECT_NEAR(tone::amplitudeAt(main, 440, kRate, first + 1000, first + 28000), 0.25 * master, 0.002);
    EXPECT_LT(tone::peakOf(main, last + 1, main.size()), 1e-4);
}

} // namespace

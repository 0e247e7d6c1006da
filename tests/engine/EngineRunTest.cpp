// The running engine end to end: the instrument through the rig to the outputs, the meters, the
// recorders and the computer's own audio.
#include "EngineRunFixture.h"

#include "hal/SimWav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

using vn::test::EngineRun;
using vn::test::waitFor;
using namespace std::chrono_literals;

std::vector<float> sine(double frequency, double seconds, double amplitude) {
    return tone::sine(frequency, 48000, static_cast<size_t>(seconds * 48000), amplitude);
}

// Two channels of different sines, interleaved.
std::vector<float> stereoSines(double f0, double a0, double f1, double a1, double seconds) {
    const auto n = static_cast<size_t>(seconds * 48000);
    std::vector<float> out(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = static_cast<float>(a0 * std::sin(2 * M_PI * f0 * static_cast<double>(i) / 48000));
        out[2 * i + 1] = static_cast<float>(a1 * std::sin(2 * M_PI * f1 * static_cast<double>(i) / 48000));
    }
    return out;
}

vn::hal::WavData readWavFile(const std::string& path) {
    vn::hal::WavData wav;
    std::string error;
    EXPECT_TRUE(vn::hal::readWav(path, wav, error)) << path << ": " << error;
    return wav;
}

// Where `part` starts inside `whole` (channels interleaved alike), searched at multiples of `step`
// frames; -1 when nowhere within the tolerance.
int64_t findRun(const std::vector<float>& whole, const std::vector<float>& part, int channels, int64_t step,
                float tolerance) {
    const auto c = static_cast<size_t>(channels);
    const int64_t wholeFrames = static_cast<int64_t>(whole.size() / c);
    const int64_t partFrames = static_cast<int64_t>(part.size() / c);
    for (int64_t at = 0; at + partFrames <= wholeFrames; at += step) {
        bool same = true;
        for (size_t i = 0; i < part.size() && same; ++i)
            same = std::fabs(whole[static_cast<size_t>(at) * c + i] - part[i]) <= tolerance;
        if (same) return at;
    }
    return -1;
}

// ---- The instrument through the rig ----

TEST_F(EngineRun, AToneInIsTheRigsSoundOutWithItsMeters) {
    // Inst 1 plays a 220 Hz tone at 0.3, Inst 2 a 330 Hz tone at 0.1.
    playStereo(kInterface, stereoSines(220, 0.3, 330, 0.1, 1.0));
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();
    pass(9600);
    meters(); // from here on
    const std::vector<float> out = listen(kInterface, 24000);
    const vn_meters m = meters();

    const auto left = channel(out, 2, 0), right = channel(out, 2, 1);
    // The rig's sound: the tone, shaped and levelled by amplifier and cabinet, in both channels; nothing
    // of the other input.
    EXPECT_GT(amplitude(left, 220), 0.02);
    EXPECT_LT(amplitude(left, 330), 0.01 * amplitude(left, 220));
    EXPECT_NEAR(amplitude(right, 220), amplitude(left, 220), 1e-4);
    EXPECT_LE(tone::peakOf(left, 0, left.size()), 0.9);

    EXPECT_NEAR(m.inputPeak, 0.3, 0.01);
    EXPECT_NEAR(m.outputPeakL, tone::peakOf(left, 0, left.size()), 0.05 * m.outputPeakL);
    EXPECT_NEAR(m.outputPeakR, tone::peakOf(right, 0, right.size()), 0.05 * m.outputPeakR);
    EXPECT_EQ(m.channelCount, 2);
    EXPECT_NEAR(m.channelPeaks[0], 0.3, 0.01);
    EXPECT_NEAR(m.channelPeaks[1], 0.1, 0.01);
    EXPECT_NEAR(m.gateGain, 1.0f, 1e-4); // a steady tone holds the gate open
    EXPECT_GT(m.cpuLoad, 0.0f);
    EXPECT_EQ(m.systemPeak, 0.0f);
    EXPECT_EQ(m.sendPeak, 0.0f);

    // Stopped, the meters fall to nothing and keep the gate and the overloads.
    vn_engine_stop(engine());
    meters();
    const vn_meters after = meters();
    EXPECT_EQ(after.inputPeak, 0.0f);
    EXPECT_EQ(after.outputPeakL, 0.0f);
    EXPECT_EQ(after.cpuLoad, 0.0f);
    EXPECT_EQ(after.channelCount, 0);
    EXPECT_EQ(after.channelPeaks[0], 0.0f);
    EXPECT_EQ(after.gateGain, m.gateGain);
    EXPECT_EQ(after.overloads, m.overloads);

    // The second input channel is the instrument when asked for.
    ASSERT_TRUE(start(kInterface, 1, kInterface, 0)) << lastError();
    pass(9600);
    meters();
    const auto second = channel(listen(kInterface, 24000), 2, 0);
    EXPECT_NEAR(meters().inputPeak, 0.1, 0.005);
    EXPECT_GT(amplitude(second, 330), 0.005);
    EXPECT_LT(amplitude(second, 220), 0.01 * amplitude(second, 330));
}

TEST_F(EngineRun, ParametersAndTheImpulseResponseReachTheRunningRig) {
    play(kInterface, sine(220, 1.0, 0.2));
    vn_engine_set_param(engine(), VN_PARAM_OUTPUT_LEVEL, -20.0f); // kept from before the start
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();
    pass(9600);
    const double quiet = amplitude(channel(listen(kInterface, 9600), 2, 0), 220);
    vn_engine_set_param(engine(), VN_PARAM_OUTPUT_LEVEL, 0.0f);
    pass(9600);
    const double loud = amplitude(channel(listen(kInterface, 9600), 2, 0), 220);
    EXPECT_NEAR(20 * std::log10(loud / quiet), 20.0, 0.5);

    vn_engine_stop(engine());

    // The player's impulse response in place of the cabinet: one tap, levelled to 0.9. Set while
    // stopped, it is in the next run; cleared while running, the sound passes unchanged; set again, it
    // is back.
    vn_engine_set_param(engine(), VN_PARAM_AMP_ON, 0.0f);
    vn_engine_set_param(engine(), VN_PARAM_CAB_MODEL, 3.0f);
    const float ir[] = {-0.5f};
    vn_engine_set_ir(engine(), ir, 1, 44100);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();
    pass(9600);
    const double withIr = amplitude(channel(listen(kInterface, 9600), 2, 0), 220);
    vn_engine_set_ir(engine(), nullptr, 0, 0);
    pass(9600);
    const double without = amplitude(channel(listen(kInterface, 9600), 2, 0), 220);
    vn_engine_set_ir(engine(), ir, 1, kRate);
    pass(9600);
    const double again = amplitude(channel(listen(kInterface, 9600), 2, 0), 220);
    meters(); // frees the replaced responses on this thread
    EXPECT_NEAR(withIr / without, 0.9, 0.01);
    EXPECT_NEAR(again, withIr, 0.01 * withIr);
}

// The main pair on one stereo buffer, on two mono buffers, and on the last channel alone (the mix of
// both sides); any hardware buffer size gives the same sound.
TEST_F(EngineRun, OutputRoutingAndBufferSizes) {
    vn::hal::SimDevice split = vn::hal::SimBackend::audioInterface();
    split.uid = "sim:split";
    split.name = "Split Outputs";
    split.outputStreams = {1, 1};
    sim().addDevice(split);
    play(kInterface, sine(220, 1.0, 0.3));
    play("sim:split", sine(220, 1.0, 0.3));

    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();
    pass(9600);
    const double reference = amplitude(channel(listen(kInterface, 24000), 2, 0), 220);
    ASSERT_GT(reference, 0.02);

    struct Case {
        const char* device;
        int32_t outputChannel;
        int32_t frames;
        int channelWithSound;
        int silentChannel; // -1 = none
    };
    const Case cases[] = {
        {"sim:split", 0, 128, 0, -1}, {"sim:split", 0, 128, 1, -1}, {kInterface, 1, 128, 1, 0},
        {kInterface, 0, 1500, 0, -1}, {kInterface, 0, 4096, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " channel " + std::to_string(c.outputChannel) + " buffer " +
                     std::to_string(c.frames));
        ASSERT_TRUE(start(c.device, 0, c.device, c.outputChannel, c.frames)) << lastError();
        pass(9600, c.device);
        const std::vector<float> out = listen(c.device, 24000);
        EXPECT_NEAR(amplitude(channel(out, 2, c.channelWithSound), 220), reference, 0.01 * reference);
        if (c.silentChannel >= 0) {
            EXPECT_EQ(tone::peakOf(channel(out, 2, c.silentChannel), 0, 24000), 0.0);
        }
    }
    vn_engine_stop(engine());
    sim().removeDevice("sim:split");
}

// ---- Recording ----

TEST_F(EngineRun, RecordingGivesTheHeardOutputAndTheDryInput) {
    char error[128] = "unset";
    EXPECT_FALSE(vn_engine_record_start(engine(), path("early.wav").c_str(), "", error, sizeof error));
    EXPECT_STREQ(error, "Start audio before recording.");
    EXPECT_FALSE(std::filesystem::exists(path("early.wav")));

    const std::vector<float> guitar = tone::pluck(110, kRate, 24000, 0.6);
    play(kInterface, guitar);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();
    sim().recordOutput(kInterface, 10 * 48000);
    ASSERT_TRUE(vn_engine_record_start(engine(), path("wet.wav").c_str(), path("dry.wav").c_str(), error,
                                       sizeof error));
    EXPECT_STREQ(error, "");
    EXPECT_TRUE(vn_engine_is_recording(engine()));
    ASSERT_TRUE(waitFor([&] { return vn_engine_record_seconds(engine()) >= 0.5; }, 60s));
    vn_engine_record_stop(engine());
    EXPECT_FALSE(vn_engine_is_recording(engine()));
    EXPECT_EQ(vn_engine_record_seconds(engine()), 0.0);
    const std::vector<float> heard = sim().recordedOutput(kInterface);
    EXPECT_FALSE(vn_engine_record_error(engine(), error, sizeof error));

    const vn::hal::WavData wet = readWavFile(path("wet.wav"));
    const vn::hal::WavData dry = readWavFile(path("dry.wav"));
    EXPECT_EQ(wet.channels, 2);
    EXPECT_EQ(dry.channels, 1);
    EXPECT_EQ(wet.rate, 48000);
    const int64_t frames = static_cast<int64_t>(dry.samples.size());
    EXPECT_EQ(static_cast<int64_t>(wet.samples.size()), 2 * frames);
    EXPECT_GE(frames, 24000);
    EXPECT_EQ(std::filesystem::file_size(path("wet.wav")), static_cast<uintmax_t>(44 + 6 * frames));
    EXPECT_EQ(std::filesystem::file_size(path("dry.wav")), static_cast<uintmax_t>(44 + 3 * frames));

    // The wet file is, to 24 bits, an unbroken stretch of what the interface played; the dry file the
    // guitar as it came in, from the same moment on.
    const int64_t at = findRun(heard, wet.samples, 2, 128, 1.5f / 8388607);
    ASSERT_GE(at, 0) << "the recording is not what was heard";
    int64_t guitarAt = -1;
    for (int64_t g = 0; g < 24000 && guitarAt < 0; ++g) {
        bool same = true;
        for (int64_t i = 0; i < 2000 && same; ++i)
            same = std::fabs(dry.samples[static_cast<size_t>(i)] -
                             guitar[static_cast<size_t>((g + i) % 24000)]) <= 1.5f / 8388607;
        if (same) guitarAt = g;
    }
    ASSERT_GE(guitarAt, 0) << "the dry file is not the input";
    for (int64_t i = 0; i < frames; ++i)
        ASSERT_NEAR(dry.samples[static_cast<size_t>(i)], guitar[static_cast<size_t>((guitarAt + i) % 24000)],
                    1.5f / 8388607)
            << i;

    // A recording without a dry path writes one file; stopping audio finishes it.
    ASSERT_TRUE(vn_engine_record_start(engine(), path("only.wav").c_str(), nullptr, error, sizeof error));
    ASSERT_TRUE(waitFor([&] { return vn_engine_record_seconds(engine()) >= 0.1; }, 60s));
    vn_engine_stop(engine());
    EXPECT_FALSE(vn_engine_is_recording(engine()));
    const vn::hal::WavData only = readWavFile(path("only.wav"));
    EXPECT_EQ(only.channels, 2);
    EXPECT_GE(only.samples.size(), 2u * 4800);
    EXPECT_EQ(std::filesystem::file_size(path("only.wav")), 44 + 3 * only.samples.size());
}

// ---- The computer's own audio ----

TEST_F(EngineRun, ComputerAudioIsMixedInAndCapturedOnlyWhenItRuns) {
    char error[128] = "unset";
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();
    EXPECT_FALSE(vn_engine_capture_start(engine(), path("none.wav").c_str(), error, sizeof error));
    EXPECT_STREQ(error, "Turn on computer audio before capturing.");
    EXPECT_FALSE(vn_engine_is_capturing(engine()));
    EXPECT_FALSE(std::filesystem::exists(path("none.wav")));

    vn_engine_set_system_tap(engine(), kComputerAudio);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();
    vn_engine_status status;
    vn_engine_get_status(engine(), &status);
    ASSERT_EQ(status.systemAudio, 1);

    // While the computer is silent an armed capture writes nothing.
    ASSERT_TRUE(vn_engine_capture_start(engine(), path("capture.wav").c_str(), error, sizeof error));
    EXPECT_STREQ(error, "");
    EXPECT_TRUE(vn_engine_is_capturing(engine()));
    pass(24000);
    EXPECT_EQ(vn_engine_capture_seconds(engine()), 0.0);

    // Music starts: it is captured from its first audible slice on, and heard under the guitar at the
    // track level and the master level.
    sim().setComputerAudio(stereoSines(330, 0.2, 330, 0.2, 1.0), 2, kRate);
    ASSERT_TRUE(waitFor([&] { return vn_engine_capture_seconds(engine()) >= 0.3; }, 60s));
    meters();
    const auto heard = channel(listen(kInterface, 9600), 2, 0);
    EXPECT_NEAR(meters().systemPeak, 0.2, 0.005);
    EXPECT_NEAR(amplitude(heard, 330), 0.2 * tone::fromDb(-6) * tone::fromDb(-6), 0.004);
    vn_engine_capture_stop(engine());
    EXPECT_FALSE(vn_engine_is_capturing(engine()));
    EXPECT_EQ(vn_engine_capture_seconds(engine()), 0.0);
    EXPECT_FALSE(vn_engine_capture_error(engine(), error, sizeof error));

    const vn::hal::WavData captured = readWavFile(path("capture.wav"));
    EXPECT_EQ(captured.channels, 2);
    ASSERT_GE(captured.samples.size(), 2u * 14400);
    const auto left = channel(captured.samples, 2, 0);
    EXPECT_GT(tone::peakOf(left, 0, 128), 0.001);
    EXPECT_NEAR(amplitude(left, 330), 0.2, 0.002);
    EXPECT_NEAR(amplitude(channel(captured.samples, 2, 1), 330), 0.2, 0.002);
}

} // namespace

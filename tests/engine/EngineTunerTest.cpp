// The tuner end to end: readings from the instrument input and from a tuner microphone, which shares
// the running IO when it is the engine's own input device, and the three ways listening fails.
#include "EngineRunFixture.h"

#include <cmath>

namespace {

using vn::hal::SimBackend;
using vn::hal::SimDevice;
using vn::test::EngineRun;
using vn::test::waitFor;
using namespace std::chrono_literals;

class EngineTuner : public EngineRun {
protected:
    // Waits for the reading to settle near `hz`; false (with the last reading in `last`) otherwise.
    bool reads(double hz) {
        return waitFor(
            [&] {
                vn_engine_tuner(engine(), &last);
                return std::fabs(last.frequency - hz) < 0.02 * hz && last.clarity > 0.9f;
            },
            30s);
    }
    bool listenTo(const char* uid) {
        char error[256] = "unset";
        const bool ok = vn_engine_tuner_listen(engine(), uid, error, sizeof error);
        listenError = error;
        return ok;
    }

    vn_tuner_reading last{};
    std::string listenError;
};

TEST_F(EngineTuner, ReadsTheInstrumentAndThenASeparateMicrophone) {
    // Inst 1 plays A2, Inst 2 plays E2; the microphone a G3.
    std::vector<float> strings(2 * 48000);
    for (size_t i = 0; i < 48000; ++i) {
        const double t = static_cast<double>(i) / kRate;
        strings[2 * i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 110.0 * t));
        strings[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 82.41 * t));
    }
    playStereo(kInterface, strings);
    play(kMic, tone::pluck(196.0, kRate, 48000, 0.4, 2.0));

    ASSERT_TRUE(start(kInterface, 1, kInterface, 0)) << lastError();
    EXPECT_TRUE(reads(82.41)) << last.frequency;

    ASSERT_TRUE(listenTo(kMic)) << listenError;
    EXPECT_EQ(listenError, "");
    EXPECT_EQ(sim().runningIoCount(), 2);
    EXPECT_TRUE(vn_engine_tuner_listen_in_time(engine()));
    EXPECT_TRUE(reads(196.0)) << last.frequency;

    vn_engine_tuner_listen_stop(engine());
    EXPECT_EQ(sim().runningIoCount(), 1);
    EXPECT_TRUE(reads(82.41)) << last.frequency;

    // The engine's own input device is not opened twice: its first channel is heard through the
    // running IO, through an IO of its own while audio is stopped, and through the IO of the next run.
    ASSERT_TRUE(listenTo(kInterface)) << listenError;
    EXPECT_EQ(sim().runningIoCount(), 1);
    EXPECT_TRUE(reads(110.0)) << last.frequency;
    EXPECT_TRUE(vn_engine_tuner_listen_in_time(engine()));
    vn_engine_stop(engine());
    EXPECT_EQ(sim().runningIoCount(), 1);
    EXPECT_TRUE(reads(110.0)) << last.frequency;
    ASSERT_TRUE(start(kInterface, 1, kInterface, 0)) << lastError();
    EXPECT_EQ(sim().runningIoCount(), 1);
    EXPECT_TRUE(reads(110.0)) << last.frequency;
    vn_engine_tuner_listen_stop(engine());
    EXPECT_EQ(sim().runningIoCount(), 1);
    EXPECT_TRUE(reads(82.41)) << last.frequency;

    // So is a Meeting Mode voice microphone that the run already captures.
    vn_engine_set_meeting(engine(), kLoopback, kMic, 0);
    ASSERT_TRUE(start(kInterface, 1, kInterface, 0)) << lastError();
    ASSERT_TRUE(listenTo(kMic)) << listenError;
    EXPECT_EQ(sim().runningIoCount(), 1);
    EXPECT_TRUE(reads(196.0)) << last.frequency;
    vn_engine_tuner_listen_stop(engine());
    EXPECT_TRUE(reads(82.41)) << last.frequency;

    // A search range above the string finds nothing there.
    vn_engine_tuner_range(engine(), 200, 400);
    pass(24000);
    vn_engine_tuner(engine(), &last);
    EXPECT_TRUE(last.frequency == 0 || last.frequency >= 200) << last.frequency;
}

TEST_F(EngineTuner, ListeningFailsAsItShould) {
    SimDevice old = SimBackend::microphone();
    old.uid = "sim:old-mic";
    old.name = "Old Microphone";
    old.format.isFloat = false;
    old.format.bitsPerChannel = 16;
    sim().addDevice(old);

    struct Case {
        const char* uid;
        vn::hal::SimBackend::Op failing; // CreateAggregate = nothing fails
        vn::hal::Status status;
        std::string error;
    };
    using Op = vn::hal::SimBackend::Op;
    const Case cases[] = {
        {"sim:nothing", Op::CreateAggregate, vn::hal::Status::Ok, "The microphone is not connected."},
        {nullptr, Op::CreateAggregate, vn::hal::Status::Ok, "The microphone is not connected."},
        {kSpeakers, Op::CreateAggregate, vn::hal::Status::Ok, "The microphone is not connected."},
        {"sim:old-mic", Op::CreateAggregate, vn::hal::Status::Ok,
         "This microphone doesn't provide 32-bit float audio."},
        {kMic, Op::CreateIo, vn::hal::Status::Busy, "Couldn't listen to Sim Microphone ('!hog')."},
        {kMic, Op::StartIo, static_cast<vn::hal::Status>(-50), "Couldn't listen to Sim Microphone (-50)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ASSERT_TRUE(listenTo(kMic)) << listenError; // a failure also closes what listened before
        if (c.failing != Op::CreateAggregate) sim().failNext(c.failing, c.status);
        EXPECT_FALSE(listenTo(c.uid));
        EXPECT_EQ(listenError, c.error);
        EXPECT_EQ(sim().runningIoCount(), 0);
        EXPECT_TRUE(vn_engine_tuner_listen_in_time(engine()));
    }
    sim().removeDevice("sim:old-mic");
}

TEST_F(EngineTuner, AShareThatCannotGetItsOwnStreamBackAsksToBeOpenedAgain) {
    ASSERT_TRUE(start(kInterface, 1, kInterface, 0)) << lastError();
    ASSERT_TRUE(listenTo(kInterface)) << listenError;
    EXPECT_TRUE(vn_engine_tuner_listen_in_time(engine()));
    sim().failNext(SimBackend::Op::CreateIo, vn::hal::Status::Busy);
    vn_engine_stop(engine());
    EXPECT_FALSE(vn_engine_tuner_listen_in_time(engine()));
    ASSERT_TRUE(listenTo(kInterface)) << listenError; // opened again, this time it works
    EXPECT_TRUE(vn_engine_tuner_listen_in_time(engine()));
    vn_engine_tuner_listen_stop(engine());
    EXPECT_TRUE(vn_engine_tuner_listen_in_time(engine()));
}

TEST_F(EngineTuner, AMicrophoneOutOfTimeAsksToBeOpenedAgain) {
    ASSERT_TRUE(listenTo(kMic)) << listenError;
    EXPECT_TRUE(vn_engine_tuner_listen_in_time(engine()));
    sim().moveRate(kMic, 44100);
    EXPECT_FALSE(vn_engine_tuner_listen_in_time(engine()));
    ASSERT_TRUE(listenTo(kMic)) << listenError;
    EXPECT_TRUE(vn_engine_tuner_listen_in_time(engine()));
    vn_engine_tuner_listen_stop(engine());
    sim().moveRate(kMic, 48000);

    // A microphone whose rate cannot be read is taken at 48 kHz and never out of time.
    SimDevice odd = SimBackend::microphone();
    odd.uid = "sim:odd-mic";
    odd.rateReadable = false;
    sim().addDevice(odd);
    play("sim:odd-mic", tone::sine(220, kRate, 48000, 0.3));
    ASSERT_TRUE(listenTo("sim:odd-mic")) << listenError;
    EXPECT_TRUE(vn_engine_tuner_listen_in_time(engine()));
    EXPECT_TRUE(reads(220.0)) << last.frequency;
    vn_engine_tuner_listen_stop(engine());
    sim().removeDevice("sim:odd-mic");
}

} // namespace

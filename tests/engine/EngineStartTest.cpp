/*
 * Runs an Engine against simulated audio devices and checks what a start settles on: the error
 * text of a refused request, the routing indices, the aggregate device, the rate, the buffer size
 * and the latency. Most tests share a fixture that owns the simulator, the engine and a log of
 * host events; a test arranges devices or a failure in the simulator, calls start, then reads
 * status(), routing() and the log. Refused starts must also leave nothing behind, which one shared
 * helper checks. Notifications arrive asynchronously, so the event tests wait for them before they
 * compare the log. The last tests cover stored settings, status text and the C functions.
 */
#include "Engine.h"
#include "hal/SimBackend.h"

#include "SimTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace vn::hal;
using vn::test::waitFor;
using namespace std::chrono_literals;

const std::string kInterface = SimBackend::kInterfaceUid;
const std::string kMic = SimBackend::kMicrophoneUid;
const std::string kSpeakers = SimBackend::kSpeakersUid;
const std::string kLoopback = SimBackend::kLoopbackUid;

// Log of the events the engine sends to its host. The tests expect 1 for a lost device or a
// changed device list and 2 for a changed rate. The mutex is needed because events are pushed
// while the test reads the list.
struct HostEvents {
    std::mutex m;
    std::vector<int32_t> events;
    // Static so that it can be handed over as a plain function pointer; the context given to
    // setNotify carries the object.
    static void notify(void* context, int32_t event) {
        auto* self = static_cast<HostEvents*>(context);
        std::lock_guard lock(self->m);
        self->events.push_back(event);
    }
    // Returns the events so far and empties the log under one lock, so an event that arrives
    // meanwhile lands in the next take() and is not lost.
    std::vector<int32_t> take() {
        std::lock_guard lock(m);
        return std::exchange(events, {});
    }
    size_t size() {
        std::lock_guard lock(m);
        return events.size();
    }
};

// Fixture for one engine on its own simulated machine. A test that needs another simulator
// configuration cannot use it, since the configuration is fixed in the constructor.
class EngineStart : public ::testing::Test {
protected:
    static SimConfig config() {
        SimConfig c;
        c.fastClock = true;
        return c;
    }
    // The callback is registered before a test body runs, so events of the very first start are
    // logged too; tests that count events call host.take() first to drop them.
    EngineStart() : sim(config()), engine(sim) { engine.setNotify(&HostEvents::notify, &host); }
    // Unhooks the callback before the members are destroyed.
    ~EngineStart() override { engine.setNotify(nullptr, nullptr); }

    // Forwards to the engine with the defaults most tests want: 128 frames and rate 0, which keeps
    // the device's own rate. The message goes to the member `error`, which a successful start
    // leaves empty.
    bool start(const std::string& in, int32_t inChannel, const std::string& out, int32_t outChannel,
               int32_t frames = 128, double rate = 0) {
        return engine.start(in, inChannel, out, outChannel, frames, rate, error);
    }
    // The engine's aggregate, if the machine has one.
    ObjectId aggregate() { return sim.find(vn::kAggregateUidPrefix + std::to_string(::getpid())); }
    // What must hold after a stop or a refused start alike: no run, no latency, no IO still going
    // in the simulator and no aggregate left on the machine. The aggregate is looked up in the
    // simulator itself, so one that the engine merely forgot would still be found.
    void expectStopped() {
        const vn_engine_status s = engine.status();
        EXPECT_EQ(s.running, 0);
        EXPECT_EQ(s.usesAggregate, 0);
        EXPECT_EQ(s.latencyMs, 0.0);
        EXPECT_EQ(aggregate(), kNoObject) << "no aggregate left behind";
        EXPECT_EQ(sim.runningIoCount(), 0);
        EXPECT_EQ(engine.routing().device, 0u);
    }

    HostEvents host; // outlives the engine, which may still be calling it until it is gone
    SimBackend sim;
    // Declared after `sim`, which it is built on, so it is constructed later and destroyed
    // earlier.
    vn::Engine engine;
    std::string error;
};

// ---- Failures, in the order they are tested ----

TEST_F(EngineStart, RefusesMissingDevicesAndChannelsInOrder) {
    struct Case {
        std::string in;
        int32_t inChannel;
        std::string out;
        int32_t outChannel;
        const char* error;
    };
    // Several cases are wrong in more than one way, and the message shows which check comes first:
    // output device, input device, input channel, output channel. For example {"nope", 9,
    // kInterface, 9} has a bad output channel as well, yet the missing input device is reported.
    const Case cases[] = {
        {"nope", 9, "gone", 9, "The output device is not connected."},
        {kMic, 0, kMic, 0, "That output channel doesn't exist on Sim Microphone."},
        {"nope", 9, kInterface, 9, "The input device is not connected."},
        {kInterface, 2, kSpeakers, 2, "That input channel doesn't exist on Sim Audio Interface."},
        {kMic, -1, kSpeakers, 0, "That input channel doesn't exist on Sim Microphone."},
        {kMic, 0, kSpeakers, 2, "That output channel doesn't exist on Sim Speakers."},
        {kMic, 0, kSpeakers, -1, "That output channel doesn't exist on Sim Speakers."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ASSERT_TRUE(start(kInterface, 0, kInterface, 0)); // each failure also stops what ran
        EXPECT_FALSE(start(c.in, c.inChannel, c.out, c.outChannel));
        EXPECT_EQ(error, c.error);
        expectStopped();
    }
}

TEST_F(EngineStart, RefusesMeetingModeWithoutADeviceOfItsOwn) {
    struct Case {
        std::string meeting;
        const char* error;
    };
    // The meeting device must exist, have outputs and differ from the rig's output. The microphone
    // is a valid one throughout, so it cannot be the cause of a refusal.
    const Case cases[] = {
        {"nope", "The virtual audio device for Meeting Mode is not connected."},
        {kMic, "The virtual audio device for Meeting Mode is not connected."}, // no outputs
        {kSpeakers,
         "Meeting Mode needs a virtual device of its own: the rig's output is already going to that one."},
    };
    for (const Case& c : cases) {
        engine.setMeeting(c.meeting.c_str(), kMic.c_str(), 0);
        EXPECT_FALSE(start(kInterface, 0, kSpeakers, 0));
        EXPECT_EQ(error, c.error);
        expectStopped();
    }
    // Device errors come first.
    EXPECT_FALSE(start(kInterface, 5, kSpeakers, 0));
    // Meeting Mode is still set to the speakers from the last case, so this start has two faults,
    // and the input channel is the one reported.
    EXPECT_EQ(error, "That input channel doesn't exist on Sim Audio Interface.");
}

TEST_F(EngineStart, ReportsAnAggregateThatCannotBeMade) {
    // A status whose four bytes are printable is shown as quoted text, others as a number. The
    // names are listed in the order output, input, Meeting Mode device.
    sim.failNext(SimBackend::Op::CreateAggregate, static_cast<Status>(vn::hal::fourCharCode("what")));
    EXPECT_FALSE(start(kMic, 0, kSpeakers, 0));
    EXPECT_EQ(error, "Couldn't combine Sim Speakers and Sim Microphone ('what').");
    expectStopped();

    engine.setMeeting(kLoopback.c_str(), "", 0);
    sim.failNext(SimBackend::Op::CreateAggregate, static_cast<Status>(-50));
    EXPECT_FALSE(start(kMic, 0, kSpeakers, 0));
    EXPECT_EQ(error, "Couldn't combine Sim Speakers, Sim Microphone and Sim Loopback (-50).");
    expectStopped();

    // Empty names switch Meeting Mode off again. With the interface as both input and output, only
    // the computer's audio calls for an aggregate here, and the message names the interface once.
    engine.setMeeting("", "", 0);
    engine.setSystemTap(SimBackend::kComputerAudioUid);
    sim.failNext(SimBackend::Op::CreateAggregate, Status::Busy);
    EXPECT_FALSE(start(kInterface, 0, kInterface, 0));
    EXPECT_EQ(error, "Couldn't combine Sim Audio Interface ('!hog').");
    expectStopped();
}

TEST_F(EngineStart, RefusesDevicesWithoutFloatAudio) {
    // A copy of the simulated interface that differs only in identity and sample format, so the
    // format is the one reason for the refusal.
    SimDevice old = SimBackend::audioInterface();
    old.uid = "test:int16";
    old.name = "Old Interface";
    old.format.isFloat = false;
    old.format.bitsPerChannel = 16;
    sim.addDevice(old);
    EXPECT_FALSE(start("test:int16", 0, "test:int16", 0));
    EXPECT_EQ(error, "This device doesn't provide 32-bit float audio.");
    expectStopped();
    // Joined with a float device, the aggregate goes again.
    EXPECT_FALSE(start("test:int16", 0, kSpeakers, 0));
    EXPECT_EQ(error, "This device doesn't provide 32-bit float audio.");
    expectStopped();
}

TEST_F(EngineStart, ReportsTheDeviceRefusingToRun) {
    // The failure is injected on a single device here and on an aggregate below, so the clean-up
    // is checked both without and with an aggregate to remove.
    sim.failNext(SimBackend::Op::CreateIo, Status::Busy);
    EXPECT_FALSE(start(kInterface, 0, kInterface, 0));
    EXPECT_EQ(error, "Couldn't attach to the audio device ('!hog').");
    expectStopped();

    sim.failNext(SimBackend::Op::StartIo, static_cast<Status>(-50));
    EXPECT_FALSE(start(kMic, 0, kSpeakers, 0));
    EXPECT_EQ(error, "Couldn't start the audio device (-50).");
    expectStopped();

    // An injected failure applies to one call only, so the same request now succeeds, and the
    // earlier message must be cleared.
    EXPECT_TRUE(start(kMic, 0, kSpeakers, 0));
    EXPECT_EQ(error, "");
}

// An aggregate that never shows its channels: the engine gives it a second, then finds the input (or
// the Meeting Mode device) missing.
TEST(EngineStartSlowAggregate, ReportsChannelsThatNeverAppear) {
    SimConfig config;
    config.fastClock = true;
    // Far longer than the engine waits, so the channels cannot turn up in time.
    config.aggregateSettle = 10s;
    SimBackend sim(config);
    vn::Engine engine(sim);
    std::string error;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine.start(kMic, 0, kSpeakers, 0, 128, 0, error));
    // Proves that the engine did wait before it gave up; 900 ms leaves some slack below the full
    // second.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 900ms);
    EXPECT_EQ(error, "Couldn't combine Sim Microphone and Sim Speakers.");
    EXPECT_EQ(engine.routing().aggregate, 0u);

    engine.setMeeting(kLoopback.c_str(), "", 0);
    // Without an input there is no input channel to miss, so the aggregate of speakers and
    // loopback fails on the Meeting Mode device instead.
    EXPECT_FALSE(engine.start("", 0, kSpeakers, 0, 128, 0, error));
    EXPECT_EQ(error, "Couldn't reach Sim Loopback for Meeting Mode.");
    EXPECT_EQ(engine.status().usesAggregate, 0);
    EXPECT_EQ(sim.find(vn::kAggregateUidPrefix + std::to_string(::getpid())), kNoObject);
}

// ---- Routing ----

TEST_F(EngineStart, OneDeviceNeedsNoAggregate) {
    ASSERT_TRUE(start(kInterface, 1, kInterface, 0)) << error;
    const vn_engine_status s = engine.status();
    EXPECT_EQ(s.running, 1);
    EXPECT_EQ(s.usesAggregate, 0);
    EXPECT_EQ(s.systemAudio, 0);
    EXPECT_EQ(s.meeting, 0);
    EXPECT_EQ(engine.routing().device, sim.find(kInterface));
    // The inputs of a lone device start at offset 0, so the index equals the requested channel 1.
    // Both of its inputs are metered, hence two peak channels.
    EXPECT_EQ(engine.routing().inputIndex, 1);
    EXPECT_EQ(engine.routing().inputOffset, 0);
    EXPECT_EQ(engine.routing().peakChannels, 2);
    EXPECT_TRUE(engine.routing().stereoOutput);
    EXPECT_EQ(s.sampleRate, 48000.0);
    // The sum is 359 frames, which at 48000 Hz is about 7.48 ms.
    EXPECT_EQ(s.bufferFrames, 128);
    // Interface latencies: in 24 + 8, out 32 + 16, two buffers and 23 frames.
    EXPECT_DOUBLE_EQ(s.latencyMs, (24 + 8 + 128 + 32 + 16 + 128 + 23) / 48000.0 * 1000.0);

    // The IO runs and the outputs stay silent.
    sim.recordOutput(kInterface, 1024);
    // 1024 frames are eight buffers of 128, so this passes only if the IO callback keeps running.
    ASSERT_TRUE(waitFor([&] { return sim.recordedFrames(kInterface) == 1024; }));
    for (float v : sim.recordedOutput(kInterface))
        ASSERT_EQ(v, 0.0f);

    engine.stop();
    expectStopped();
    EXPECT_EQ(engine.status().sampleRate, 48000.0) << "the last run's values stay";
    engine.stop(); // harmless
}

TEST_F(EngineStart, InputAndOutputOnTwoDevicesJoinInAnAggregate) {
    ASSERT_TRUE(start(kMic, 0, kInterface, 1)) << error;
    const ObjectId agg = aggregate();
    ASSERT_NE(agg, kNoObject);
    EXPECT_EQ(engine.routing().device, agg);
    EXPECT_EQ(engine.status().usesAggregate, 1);
    EXPECT_EQ(sim.name(agg), "Fretvane I/O");
    // The output device first (the clock), then the input: the microphone follows the interface's inputs.
    EXPECT_EQ(sim.channelLayout(agg, Scope::Input), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(sim.channelName(agg, Scope::Input, 0), "Inst 1");
    // The interface's two inputs come first, so the microphone's channel 0 is index 2 + 0 = 2. The
    // offset marks where the input device begins, and only its single channel is metered.
    EXPECT_EQ(engine.routing().inputIndex, 2);
    EXPECT_EQ(engine.routing().inputOffset, 2);
    EXPECT_EQ(engine.routing().peakChannels, 1);
    // Output channel 1 is the last of two, so there is no neighbour to form a stereo pair with and
    // the output is mono.
    EXPECT_EQ(engine.routing().outputChannel, 1);
    EXPECT_FALSE(engine.routing().stereoOutput) << "the interface's last output";
    EXPECT_EQ(engine.routing().tapIndex, -1);

    engine.stop();
    expectStopped();
}

TEST_F(EngineStart, WithoutAnInputTheChannelIsNotChecked) {
    // An empty input name means no input at all; channel 99 would be refused on a real device but
    // is ignored here.
    ASSERT_TRUE(start("", 99, kSpeakers, 0)) << error;
    EXPECT_EQ(engine.routing().inputIndex, -1);
    EXPECT_EQ(engine.routing().peakChannels, 0);
    EXPECT_EQ(engine.status().usesAggregate, 0);
}

TEST_F(EngineStart, ComputerAudioFollowsTheInputsOfEveryDevice) {
    engine.setSystemTap(SimBackend::kComputerAudioUid);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << error;
    EXPECT_EQ(engine.status().usesAggregate, 1) << "one device and the computer's audio";
    // The tap's channels follow the device inputs: index 2 after the interface's two, and 3 below
    // once the microphone adds one.
    EXPECT_EQ(engine.routing().tapIndex, 2);
    EXPECT_EQ(engine.status().systemAudio, 1);

    ASSERT_TRUE(start(kMic, 0, kInterface, 0)) << error;
    EXPECT_EQ(engine.routing().tapIndex, 3);
    EXPECT_EQ(engine.routing().inputIndex, 2);

    // With Meeting Mode too: interface (2 in), microphone (1 in), loopback (2 in), then the two taps.
    engine.setMeeting(kLoopback.c_str(), kMic.c_str(), 0);
    ASSERT_TRUE(start(kInterface, 1, kInterface, 0)) << error;
    // Inputs: 2 + 1 + 2 = 5 channels come before the tap. Outputs: the microphone has none, so the
    // send begins right after the interface's two, at 2. The voice is the microphone's channel 0,
    // behind the interface's two inputs.
    EXPECT_EQ(engine.routing().tapIndex, 5);
    EXPECT_EQ(engine.routing().sendIndex, 2);
    EXPECT_EQ(engine.routing().micIndex, 2);
    EXPECT_EQ(engine.routing().inputIndex, 1);
    EXPECT_EQ(sim.channelLayout(engine.routing().device, Scope::Input), (std::vector<int32_t>{2, 1, 2, 2}));

    engine.setMeeting("", "", 0);
    engine.setSystemTap(nullptr);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << error;
    EXPECT_EQ(engine.status().usesAggregate, 0);
    EXPECT_EQ(engine.status().systemAudio, 0);
}

TEST_F(EngineStart, ComputerAudioIsNotTakenFromTheRigsOwnOutput) {
    // The speakers play the computer's audio; capturing it there would feed the rig back into itself.
    engine.setSystemTap(SimBackend::kComputerAudioUid);
    ASSERT_TRUE(start(kInterface, 0, kSpeakers, 0)) << error;
    const vn_engine_status s = engine.status();
    EXPECT_EQ(s.running, 1);
    // The aggregate is there because input and output are different devices, not because of the
    // tap. The start still succeeds; only the computer's audio is left out.
    EXPECT_EQ(s.usesAggregate, 1);
    EXPECT_EQ(s.systemAudio, 0);
    EXPECT_EQ(engine.routing().tapIndex, -1);
}

TEST_F(EngineStart, MeetingModeSendAndVoiceSitAfterTheRig) {
    struct Case {
        std::string mic;
        int32_t micChannel;
        int32_t micIndex;
    };
    // Devices: interface (2 in, 2 out), then the microphone (1 in), then the loopback (2 in, 2 out).
    const Case cases[] = {
        {kMic, 0, 2},       {kMic, 5, 2},       // past its last channel: its last
        {kMic, -1, 2},                          // below 0: its first
        {kLoopback, 0, -1},                     // the send's own device is no voice
        {"", 0, -1},        {kSpeakers, 0, -1}, // no inputs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mic + " " + std::to_string(c.micChannel));
        // The settings are stored and take effect at the next start, so each case sets them first.
        // The start replaces the run of the case before.
        engine.setMeeting(kLoopback.c_str(), c.mic.c_str(), c.micChannel);
        ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << error;
        const vn_engine_status s = engine.status();
        EXPECT_EQ(s.usesAggregate, 1);
        EXPECT_EQ(s.meeting, 1);
        EXPECT_EQ(engine.routing().sendIndex, 2);
        EXPECT_TRUE(engine.routing().stereoSend);
        // A microphone that cannot be used does not refuse the start: the index is -1,
        // meetingVoice is 0 and the send goes on working. Channels out of range are clamped, so 5
        // and -1 both give the microphone's only channel, 2 + 0 = 2.
        EXPECT_EQ(engine.routing().micIndex, c.micIndex);
        EXPECT_EQ(s.meetingVoice, c.micIndex >= 0 ? 1 : 0);
    }
    engine.setMeeting("", "", 0);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << error;
    EXPECT_EQ(engine.status().meeting, 0);
    EXPECT_EQ(engine.routing().sendIndex, -1);
}

TEST_F(EngineStart, MonoMeetingDeviceAfterAnotherOutput) {
    SimDevice mono = SimBackend::loopback();
    mono.uid = "test:mono";
    mono.name = "Mono Cable";
    mono.inputStreams = {1};
    mono.outputStreams = {1};
    sim.addDevice(mono);
    engine.setMeeting("test:mono", kMic.c_str(), 0);
    ASSERT_TRUE(start(kMic, 0, kSpeakers, 0)) << error;
    // Speakers (0 in, 2 out), microphone (1 in), mono cable (1 in, 1 out).
    EXPECT_EQ(engine.routing().sendIndex, 2);
    // The cable has a single output, so the send cannot be a stereo pair.
    EXPECT_FALSE(engine.routing().stereoSend);
    // The same microphone channel serves as voice and as instrument input, so both indices are 0:
    // the speakers ahead of it have no inputs.
    EXPECT_EQ(engine.routing().micIndex, 0);
    EXPECT_EQ(engine.routing().inputIndex, 0);
}

// ---- Rate and buffer size ----

TEST_F(EngineStart, WaitsForARequestedRate) {
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0, 128, 96000)) << error;
    // The simulated device changes its rate with a delay; a start that returned sooner would not
    // have waited for the new rate.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 60ms) << "the device takes a moment to move";
    EXPECT_EQ(engine.status().sampleRate, 96000.0);
    EXPECT_EQ(*sim.nominalRate(sim.find(kInterface)), 96000.0);
    // The same 359 frames as at 48000 Hz, now about 3.74 ms: the latency must be worked out with
    // the rate reached.
    EXPECT_DOUBLE_EQ(engine.status().latencyMs, (24 + 8 + 128 + 32 + 16 + 128 + 23) / 96000.0 * 1000.0);

    // Stop, and start again at another rate.
    engine.stop();
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0, 256, 44100)) << error;
    EXPECT_EQ(engine.status().sampleRate, 44100.0);
    EXPECT_EQ(engine.status().bufferFrames, 256);
    EXPECT_EQ(engine.status().running, 1);

    // A rate the device refuses: it runs at its own.
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0, 128, 12345)) << error;
    // 44100 is what the previous start left on the device; a refused rate changes nothing and is
    // no error.
    EXPECT_EQ(engine.status().sampleRate, 44100.0);
}

TEST_F(EngineStart, RateZeroKeepsTheDevicesRate) {
    sim.moveRate(kInterface, 88200, false);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0, 128, 0)) << error;
    EXPECT_EQ(engine.status().sampleRate, 88200.0);
    // On an aggregate, the output device's rate.
    ASSERT_TRUE(start(kMic, 0, kInterface, 0, 128, -1)) << error;
    EXPECT_EQ(engine.status().sampleRate, 88200.0);
}

TEST_F(EngineStart, AnAggregateMovesToTheRequestedRate) {
    ASSERT_TRUE(start(kMic, 0, kSpeakers, 0, 128, 44100)) << error;
    EXPECT_EQ(engine.status().sampleRate, 44100.0);
    // The rate is read from both member devices too, since a request made to the aggregate has to
    // reach each of them.
    EXPECT_EQ(*sim.nominalRate(sim.find(kSpeakers)), 44100.0);
    EXPECT_EQ(*sim.nominalRate(sim.find(kMic)), 44100.0);
}

TEST_F(EngineStart, BufferSizeStaysWithinTheDevicesRange) {
    struct Case {
        std::string device;
        int32_t requested, expected;
    };
    // Requests are clamped, not rounded: 17 stays 17, while 8 becomes 16 on the interface and 32
    // on the speakers, whose lower limit is higher. Even a negative size gives the lower limit.
    const Case cases[] = {
        {kInterface, 8, 16},      {kInterface, 17, 17}, {kInterface, 64, 64},
        {kInterface, 9000, 4096}, {kSpeakers, 8, 32},   {kSpeakers, -5, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device + " " + std::to_string(c.requested));
        // The speakers have no inputs, so naming them as input would fail the channel check.
        const std::string in = c.device == kSpeakers ? "" : c.device;
        ASSERT_TRUE(start(in, 0, c.device, 0, c.requested)) << error;
        EXPECT_EQ(engine.status().bufferFrames, c.expected);
    }
}

// ---- Events ----

TEST_F(EngineStart, UnpluggingTheRunningDeviceIsADeviceEvent) {
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << error;
    host.take();
    sim.removeDevice(kInterface);
    // The device's death and the new device list.
    ASSERT_TRUE(waitFor([&] { return host.size() >= 2; }));
    // Leaves time for a third, unwanted event to arrive before the exact list is compared.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(host.take(), (std::vector<int32_t>{1, 1}));
}

// Counts the rate notifications of one object. Added after the engine's own listener, it hears each
// notification after the engine has judged it, so waiting for it waits for the engine.
class RateNotices {
public:
    RateNotices(SimBackend& sim, ObjectId object) : sim_(sim), object_(object) {
        sim_.addListener(object_, Event::NominalRate, &RateNotices::listen, this);
    }
    ~RateNotices() { sim_.removeListener(object_, Event::NominalRate, &RateNotices::listen, this); }
    // Read by a polling test while notices come in, hence the atomic counter.
    int count() const { return count_.load(); }

private:
    static void listen(void* context, ObjectId, const Event*, int32_t) {
        ++static_cast<RateNotices*>(context)->count_;
    }
    SimBackend& sim_;
    ObjectId object_;
    std::atomic<int> count_{0};
};

TEST_F(EngineStart, AMovedRateIsARateEvent) {
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0, 128, 48000)) << error;
    {
        // Built after the start, because it must register behind the engine's own listener;
        // otherwise a count could be seen before the engine has logged its event.
        RateNotices notices(sim, sim.find(kInterface));
        host.take();
        sim.moveRate(kSpeakers, 44100);    // not the device in use
        sim.moveRate(kInterface, 48000.4); // within tolerance
        // Only the interface's notice is counted, not that of the speakers. 48000.4 is 0.4 Hz from
        // the running rate and must not be reported.
        ASSERT_TRUE(waitFor([&] { return notices.count() == 1; }));
        EXPECT_EQ(host.take(), std::vector<int32_t>{});
        sim.moveRate(kInterface, 44100);
        ASSERT_TRUE(waitFor([&] { return notices.count() == 2; }));
        EXPECT_EQ(host.take(), std::vector<int32_t>{2});
        // A late or repeated notice of a rate already reported is not a new change.
        sim.raise(sim.find(kInterface), {Event::NominalRate});
        ASSERT_TRUE(waitFor([&] { return notices.count() == 3; }));
        EXPECT_EQ(host.take(), std::vector<int32_t>{});
        // Back within tolerance of the running rate is no event either; away again is.
        sim.moveRate(kInterface, 48000);
        sim.moveRate(kInterface, 96000);
        // Notices 4 and 5 are the moves to 48000 and to 96000; exactly one event may come from the
        // pair, the one for 96000.
        ASSERT_TRUE(waitFor([&] { return notices.count() == 5; }));
        EXPECT_EQ(host.take(), std::vector<int32_t>{2});
    }

    // On an aggregate, its clock moving moves it; notices of the start itself are no event.
    sim.moveRate(kInterface, 48000, false);
    ASSERT_TRUE(start(kMic, 0, kInterface, 0, 128, 48000)) << error;
    // Listens on the aggregate, not on the interface, since the engine is running on the
    // aggregate.
    RateNotices notices(sim, aggregate());
    sim.raise(aggregate(), {Event::NominalRate});
    ASSERT_TRUE(waitFor([&] { return notices.count() == 1; }));
    host.take();
    sim.moveRate(kInterface, 96000);
    ASSERT_TRUE(waitFor([&] { return notices.count() == 2; }));
    const std::vector<int32_t> events = host.take(); // device-list events of the aggregate may be among them
    // Counts only the rate events, so that device-list events in between do not upset the result.
    EXPECT_EQ(std::count(events.begin(), events.end(), 2), 1);
    engine.stop();
}

TEST_F(EngineStart, OneNotificationCanCarrySeveralEvents) {
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0, 128, 48000)) << error;
    host.take();
    // Moved without a notice of its own: otherwise a 2 would be logged ahead of the 1. The raise
    // below is then the single notification that carries the three events.
    sim.moveRate(kInterface, 96000, false);
    sim.raise(sim.find(kInterface), {Event::Alive, Event::NominalRate, Event::Overload});
    ASSERT_TRUE(waitFor([&] { return host.size() >= 2; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(host.take(), (std::vector<int32_t>{1, 2}));
    // The overload is counted in the meters and not sent to the host, which is why the list above
    // has two entries for three events.
    EXPECT_EQ(engine.readMeters().overloads, 1);
}

TEST_F(EngineStart, OverloadsAreCountedOnceAndResetByAStart) {
    ASSERT_TRUE(start(kMic, 0, kInterface, 0)) << error;
    sim.overload(kInterface); // the interface is inside the running aggregate
    ASSERT_TRUE(waitFor([&] { return engine.readMeters().overloads >= 1; }));
    // Time for a second count to show up, in case the same overload were heard twice.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(engine.readMeters().overloads, 1);

    engine.stop();
    sim.overload(kInterface);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(engine.readMeters().overloads, 1) << "not listening while stopped";
    ASSERT_TRUE(start(kMic, 0, kInterface, 0)) << error;
    // The count survives the stop and goes back to 0 only with the next start.
    EXPECT_EQ(engine.readMeters().overloads, 0);
}

TEST_F(EngineStart, DeviceListChangesReachTheHostWhileStopped) {
    // No start comes before this: the engine listens for device-list changes from its creation,
    // not just during a run.
    sim.addDevice(SimBackend::audioInterface());
    ASSERT_TRUE(waitFor([&] { return host.size() >= 1; }));
    EXPECT_EQ(host.take(), std::vector<int32_t>{1});

    // With the callback switched off nothing arrives.
    engine.setNotify(nullptr, nullptr);
    sim.removeDevice(kInterface);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(host.size(), 0u);
}

// ---- Stored settings ----

TEST_F(EngineStart, ParametersAreKeptAsGiven) {
    EXPECT_EQ(engine.param(VN_PARAM_OUTPUT_LEVEL), vn::paramInfo(VN_PARAM_OUTPUT_LEVEL).defaultValue);
    engine.setParam(VN_PARAM_INPUT_GAIN, 1000.0f); // the chain clamps its own copy
    EXPECT_EQ(engine.param(VN_PARAM_INPUT_GAIN), 1000.0f);
    // Values that are not finite are ignored and the last good one stays.
    for (float bad : {NAN, INFINITY, -INFINITY})
        engine.setParam(VN_PARAM_INPUT_GAIN, bad);
    EXPECT_EQ(engine.param(VN_PARAM_INPUT_GAIN), 1000.0f);
    // 77 and -1 lie just outside the valid ids. The ids next to them, 76 and 0, are read back to
    // show that neither write spilled over.
    engine.setParam(77, 1.0f);
    engine.setParam(-1, 1.0f);
    EXPECT_EQ(engine.param(0), 1000.0f);
    EXPECT_EQ(engine.param(76), vn::paramInfo(76).defaultValue);

    const float ir[3] = {1, 0.5f, 0.25f};
    engine.setImpulseResponse(ir, 3, 44100);
    EXPECT_EQ(engine.impulseResponse(), (std::vector<float>{1, 0.5f, 0.25f}));
    EXPECT_EQ(engine.impulseResponseRate(), 44100);
    // A length of 0 and a null pointer both mean no impulse response.
    engine.setImpulseResponse(ir, 0, 48000);
    EXPECT_TRUE(engine.impulseResponse().empty());
    engine.setImpulseResponse(nullptr, 3, 48000);
    EXPECT_TRUE(engine.impulseResponse().empty());
}

TEST(EngineStatusText, Describe) {
    EXPECT_EQ(describe(static_cast<Status>(fourCharCode("stop"))), "'stop'");
    EXPECT_EQ(describe(static_cast<Status>(-50)), "-50");
    EXPECT_EQ(describe(static_cast<Status>(1)), "1");
    // The byte 0x7f is not printable, so the whole code is shown as a number. The literal is split
    // because a following "c" would otherwise be read as a further hex digit of the escape.
    EXPECT_EQ(describe(static_cast<Status>(fourCharCode("ab\x7f"
                                                        "c"))),
              std::to_string(fourCharCode("ab\x7f"
                                          "c")));
}

// ---- The C functions ----

class EngineFunctions : public ::testing::Test {
protected:
    // Set before an engine of this suite is created, because vn_engine_create takes no argument to
    // choose the simulator.
    static void SetUpTestSuite() { setenv("FRETVANE_AUDIO", "sim", 1); }
};

TEST_F(EngineFunctions, AFreshEngine) {
    // Never destroyed, like every engine: held for the life of the process.
    static vn_engine* const engine = vn_engine_create();
    ASSERT_NE(engine, nullptr);
    // The handle is the engine itself.
    auto* self = reinterpret_cast<vn::Engine*>(engine);
    vn_engine_status s;
    // Fills the struct with a pattern that matches none of the expected values, so a field that
    // the call fails to write is noticed.
    std::memset(&s, 0xFF, sizeof s);
    vn_engine_get_status(engine, &s);
    EXPECT_EQ(s.running, 0);
    EXPECT_EQ(s.sampleRate, 48000.0);
    EXPECT_EQ(s.bufferFrames, 128);
    EXPECT_EQ(s.latencyMs, 0.0);
    EXPECT_EQ(s.usesAggregate, 0);
    EXPECT_EQ(s.systemAudio, 0);
    EXPECT_EQ(s.meeting, 0);
    EXPECT_EQ(s.meetingVoice, 0);
    // Stopping an engine that has not been started and asking for the status with a null pointer
    // must both be harmless.
    vn_engine_stop(engine);
    vn_engine_get_status(engine, nullptr);

    vn_engine_set_param(engine, 77, 1.0f);
    vn_engine_set_param(engine, VN_PARAM_OUTPUT_LEVEL, -6.0f);
    // The C function ignores NAN like the method does, so the -6 set just before must remain.
    vn_engine_set_param(engine, VN_PARAM_OUTPUT_LEVEL, NAN);
    EXPECT_EQ(self->param(VN_PARAM_OUTPUT_LEVEL), -6.0f);
    vn_engine_set_system_tap(engine, nullptr);
    // Null names are stored as empty strings, while the channel is kept as given even though no
    // microphone is named.
    vn_engine_set_meeting(engine, nullptr, nullptr, 3);
    EXPECT_EQ(self->meetingDevice(), "");
    EXPECT_EQ(self->meetingMicrophoneChannel(), 3);
}

} // namespace

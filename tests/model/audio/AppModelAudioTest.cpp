// Audio on the model, on the simulated machine: devices coming and going, starts and restarts, Meeting
// Mode at the start, and the tick's meters and lights. Time on the model is the test's clock; the
// engine's events and the deferred starts come round on the event loop.
#include "AudioLog.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "core/Localization.h"

#include "hal/SimBackend.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::AudioConfig;
using fv::EngineState;
using fv::SettingsStore;
using fv::test::AudioLog;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;
using vn::hal::SimBackend;

// The engine is asked for first because creating it sets the environment variable that selects the
// simulated audio system. Should the backend be of another type, the reference cast throws
// std::bad_cast instead of returning null.
SimBackend& sim() {
    sharedEngine();
    return dynamic_cast<SimBackend&>(vn::hal::systemBackend());
}

// An audio interface of its own, to unplug without disturbing the standard devices.
vn::hal::SimDevice usbInterface() {
    vn::hal::SimDevice d = SimBackend::audioInterface();
    d.uid = "test:usb";
    d.name = "USB Interface";
    return d;
}

// Each test has its own folder, clock and model, but the engine and the simulated machine belong
// to the whole process. A test therefore arranges the devices, makes a model, waits for it to
// settle, and relies on TearDown to undo what it did to the shared part.
class AppModelAudioTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The model goes first, so that the engine's stop and the device changes below find no
        // model left to react to them.
        model.reset();
        vn_engine_stop(sharedEngine());
        drainEvents();
        // Leave the simulated machine as the next test expects it.
        for (const char* uid : {"test:usb"})
            while (sim().removeDevice(uid)) {
            }
        // A standard device is added only when its uid is not found, so one that a test removed
        // comes back and one it left alone is not doubled.
        const std::pair<const char*, vn::hal::SimDevice> standard[] = {
            {SimBackend::kInterfaceUid, SimBackend::audioInterface()},
            {SimBackend::kMicrophoneUid, SimBackend::microphone()},
            {SimBackend::kSpeakersUid, SimBackend::speakers()},
            {SimBackend::kLoopbackUid, SimBackend::loopback()}};
        for (const auto& [uid, device] : standard)
            if (sim().find(uid) == vn::hal::kNoObject) sim().addDevice(device);
        sim().setDefaultDevice(vn::hal::Scope::Input, SimBackend::kMicrophoneUid);
        sim().setDefaultDevice(vn::hal::Scope::Output, SimBackend::kSpeakersUid);
        // Putting devices back may raise events of its own; they are used up here rather than in
        // the next test.
        drainEvents();
    }

    QString settingsPath() const { return dir.filePath(QStringLiteral("config/Fretvane.ini")); }

    // A model that starts audio with this device choice, as after a finished setup.
    AppModel& make(const AudioConfig& choice, bool persists = true) {
        {
            // The inner block closes this store, already synced, before the model opens the same
            // file.
            SettingsStore s(true, settingsPath());
            s.setData(QStringLiteral("audio.config"), choice.toJson());
            s.setBool(QStringLiteral("setup.done"), true);
            s.sync();
        }
        return launch(persists);
    }

    // The program launched again on the settings as they are.
    AppModel& launch(bool persists = true) {
        // The old model is destroyed before the new one is built, so two never work on the engine
        // and the settings file at once. References returned by an earlier make or launch dangle
        // from here on.
        model.reset();
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = settingsPath();
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = clock;
        model = std::make_unique<AppModel>(persists, s);
        return *model;
    }

    // Waits for the start under way to come to an end.
    bool settlesIn(AppModel& m, const EngineState& wanted) {
        // Turns the event loop in real time, for up to ten seconds, while the model's clock stands
        // still. A state that already holds returns at once, so a restart from running to running
        // has to be watched through the log instead.
        return spinUntil([&] { return m.state() == wanted; });
    }

    // Waits for the engine's device-list event to reach the model, then lets the debounce run out.
    void deviceEventHandled(AppModel& m) {
        // Checks both sides of the debounce: still pending at 399 ms, handled at 400 ms. The wait
        // comes first because the clock may only move once the event has started the delay. A
        // failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(spinUntil([&] { return m.isDeviceChangePending(); }));
        clock->advance(399ms);
        ASSERT_TRUE(m.isDeviceChangePending()) << "handled before 0.4 s had passed";
        clock->advance(1ms);
        ASSERT_FALSE(m.isDeviceChangePending());
    }

    // Reads the file through a store of its own, so it shows what was saved and not what the model
    // holds in memory. The key must be present, which make sees to; JSON that does not parse gives
    // a default AudioConfig.
    AudioConfig stored() const {
        return AudioConfig::fromJson(
                   *SettingsStore(false, settingsPath()).data(QStringLiteral("audio.config")))
            .value_or(AudioConfig{});
    }

    // Asks the engine itself, so that a test can tell when the model's state and the engine
    // disagree.
    bool engineRunning() const {
        vn_engine_status s{};
        vn_engine_get_status(sharedEngine(), &s);
        return s.running != 0;
    }

    QTemporaryDir dir;
    // Debouncers hold a plain reference to this clock and unregister from it when destroyed, so
    // the clock must outlive the model. It is declared before the model, which is therefore
    // destroyed earlier.
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
};

const QString kDisconnected =
    QStringLiteral("Audio device disconnected. Reconnect it, or pick another in Settings.");

// Channels count from 0 here, while the log counts from 1: input channel 1 is logged as "in 2".
// The uid "none" asks for a run without input.
AudioConfig choice(const char* input, const char* output, int inputChannel = 0, int outputChannel = 0) {
    return AudioConfig{
        QString::fromLatin1(input), inputChannel, QString::fromLatin1(output), outputChannel, 256, 0};
}

// ---- Devices coming and going ----

TEST_F(AppModelAudioTest, UnpluggingTheRunningDeviceFailsAfterTheDebounceAndItsReturnRestarts) {
    // Plugged in before the model exists, so that the stored uid can be found at the first start.
    sim().addDevice(usbInterface());
    AppModel& m = make(choice("test:usb", "test:usb"));
    ASSERT_TRUE(settlesIn(m, EngineState::running())) << m.state().message().toStdString();
    drainEvents();
    // One second is more than the 0.4 s debounce. Left pending, that event would satisfy the wait
    // in deviceEventHandled before the unplugging had been noticed at all.
    clock->advance(1s); // the plug-in's own device event

    sim().removeDevice("test:usb");
    deviceEventHandled(m);
    EXPECT_EQ(m.state(), EngineState::failed(kDisconnected));
    EXPECT_FALSE(engineRunning());
    // A failure does not withdraw the wish for audio. That is why the device's return can restart
    // the engine below without anyone pressing a button.
    EXPECT_TRUE(m.wantsAudio);
    EXPECT_EQ(m.config().inputUID, QStringLiteral("test:usb")); // the choice is kept for its return

    sim().addDevice(usbInterface());
    deviceEventHandled(m);
    ASSERT_TRUE(settlesIn(m, EngineState::running())) << m.state().message().toStdString();
    EXPECT_TRUE(engineRunning());
    EXPECT_EQ(m.config().outputUID, QStringLiteral("test:usb"));
}

TEST_F(AppModelAudioTest, WithoutAnyRealOutputTheStartFailsAndAnOutputArrivingStartsIt) {
    sim().removeDevice(SimBackend::kInterfaceUid);
    sim().removeDevice(SimBackend::kSpeakersUid); // the loopback is all that plays now
    // Lets the removals come round before there is a model, so that its first start is judged on
    // the final device list.
    drainEvents();
    AppModel& m = make(AudioConfig{});
    ASSERT_TRUE(settlesIn(m, EngineState::failed(QStringLiteral("No audio output device found."))));
    EXPECT_TRUE(m.wantsAudio);
    drainEvents();
    // Runs out any device event still waiting, so the one handled below belongs to the speakers'
    // arrival.
    clock->advance(1s);

    sim().addDevice(SimBackend::speakers());
    deviceEventHandled(m);
    ASSERT_TRUE(settlesIn(m, EngineState::running())) << m.state().message().toStdString();
    EXPECT_EQ(m.config().outputUID, QString::fromLatin1(SimBackend::kSpeakersUid));
}

TEST_F(AppModelAudioTest, AVirtualLoopbackPresentAtFirstStartIsNotPicked) {
    // Without the interface, the loopback is the one device with inputs and outputs that is not built in.
    sim().removeDevice(SimBackend::kInterfaceUid);
    drainEvents();
    AppModel& m = make(AudioConfig{});
    ASSERT_TRUE(settlesIn(m, EngineState::running())) << m.state().message().toStdString();
    // An empty AudioConfig names no device; the start settles on the microphone and speakers,
    // which TearDown also keeps as the machine's defaults.
    EXPECT_EQ(m.config().inputUID, QString::fromLatin1(SimBackend::kMicrophoneUid));
    EXPECT_EQ(m.config().outputUID, QString::fromLatin1(SimBackend::kSpeakersUid));
    EXPECT_EQ(m.inputOff(), std::nullopt);
    // The resolved choice is kept like one the player made.
    EXPECT_EQ(
        AudioConfig::fromJson(*SettingsStore(false, settingsPath()).data(QStringLiteral("audio.config"))),
        m.config());
}

TEST_F(AppModelAudioTest, AStandInForAMissingDeviceServesTheRunButTheChoiceOutlivesRetryAndRelaunch) {
    // Nothing with this uid has been plugged in yet, so the first start must look for a
    // substitute. Channel 1 on both sides differs from the default 0, which lets the comparisons
    // notice a lost channel as well.
    const AudioConfig chosen = choice("test:usb", "test:usb", 1, 1);
    AppModel& m = make(chosen);
    ASSERT_TRUE(settlesIn(m, EngineState::running())) << m.state().message().toStdString();
    EXPECT_EQ(m.config().inputUID, QString::fromLatin1(SimBackend::kInterfaceUid)); // this run's stand-in
    // The config in use and the stored one part ways here: the model names the interface, the file
    // still names the missing device.
    EXPECT_EQ(stored(), chosen);

    m.toggleAudio(); // stopped...
    m.toggleAudio(); // ...and a Retry
    ASSERT_TRUE(settlesIn(m, EngineState::running())) << m.state().message().toStdString();
    EXPECT_EQ(stored(), chosen);

    // A buffer change on the stand-in keeps the stored devices.
    AudioConfig bigger = m.config();
    bigger.bufferFrames = 512;
    m.config = bigger;
    AudioConfig expected = chosen;
    expected.bufferFrames = 512;
    EXPECT_EQ(stored(), expected);

    // Destroys the model behind m, so only the new reference is used from here.
    AppModel& again = launch();
    ASSERT_TRUE(settlesIn(again, EngineState::running())) << again.state().message().toStdString();
    EXPECT_EQ(stored(), expected);
    drainEvents();
    clock->advance(1s);

    sim().addDevice(usbInterface()); // the player's device is back: the rig moves to it by itself
    deviceEventHandled(again);
    ASSERT_TRUE(spinUntil([&] { return again.config().inputUID == QStringLiteral("test:usb"); }));
    ASSERT_TRUE(settlesIn(again, EngineState::running())) << again.state().message().toStdString();
    EXPECT_EQ(again.config(), expected);
    EXPECT_EQ(stored(), expected);
}

TEST_F(AppModelAudioTest, WithNothingListedTheWindowSaysNoDeviceWasFound) {
    for (const char* uid : {SimBackend::kInterfaceUid, SimBackend::kMicrophoneUid, SimBackend::kSpeakersUid,
                            SimBackend::kLoopbackUid})
        sim().removeDevice(uid);
    drainEvents();
    // With the loopback left in the list, the start fails for want of an output; with an empty
    // list the message is a different one.
    AppModel& m = make(AudioConfig{});
    ASSERT_TRUE(settlesIn(m, EngineState::failed(QStringLiteral("No audio device found"))))
        << m.state().message().toStdString();
    EXPECT_TRUE(m.wantsAudio);
}

TEST_F(AppModelAudioTest, AnInputPluggedInWhileRunningWithoutOneRestartsWithIt) {
    sim().removeDevice(SimBackend::kInterfaceUid);
    sim().removeDevice(SimBackend::kMicrophoneUid);
    drainEvents();
    AppModel& m = make(AudioConfig{});
    ASSERT_TRUE(settlesIn(m, EngineState::running())) << m.state().message().toStdString();
    // noDevice is kept apart from chosen, the value for a player who picked "none": here a
    // microphone arriving later is expected to be taken into use.
    EXPECT_EQ(m.inputOff(), fv::InputOff::noDevice);
    drainEvents();
    clock->advance(1s);

    // Made only after the first start has settled, so a count of one means exactly one restart.
    // The state could not show this, being running before and after.
    AudioLog log;
    sim().addDevice(SimBackend::microphone());
    deviceEventHandled(m);
    ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 1; }));
    EXPECT_EQ(m.inputOff(), std::nullopt);
    EXPECT_EQ(m.config().inputUID, QString::fromLatin1(SimBackend::kMicrophoneUid));
}

TEST_F(AppModelAudioTest, FiveDeviceEventsInABurstAreHandledOnce) {
    AppModel& m = make(choice("none", SimBackend::kSpeakersUid));
    ASSERT_TRUE(settlesIn(m, EngineState::running()));
    drainEvents();
    clock->advance(1s);
    AudioLog log;
    for (int i = 0; i < 5; ++i) {
        // Event 1 reports a changed device list. Calling the handler directly, and not through the
        // event loop, fixes each event's time on the manual clock.
        m.handleEngineEvent(1);
        clock->advance(60ms);
    }
    // The events fall at 0, 60, 120, 180 and 240 ms, and the loop leaves the clock at 300. Adding
    // 339 gives 639, which is 399 ms after the last event; the next millisecond completes the 400.
    clock->advance(399ms - 60ms); // 0.4 s after the last event, less a millisecond
    EXPECT_EQ(log.count("Audio devices changed"), 0);
    clock->advance(1ms);
    EXPECT_EQ(log.count("Audio devices changed"), 1);
    // Long enough for a delay left over from one of the earlier events to show itself as a second
    // line.
    clock->advance(2s);
    EXPECT_EQ(log.count("Audio devices changed"), 1);
}

TEST_F(AppModelAudioTest, ARateEventRestartsOnlyWhileAudioIsWanted) {
    AppModel& m = make(choice("none", SimBackend::kSpeakersUid));
    ASSERT_TRUE(settlesIn(m, EngineState::running()));
    drainEvents();
    {
        // Log lines sit in static storage shared by every AudioLog, and constructing one clears
        // them. The block ends this log, and restores the message handler, before the next is
        // made.
        AudioLog log;
        m.handleEngineEvent(2);
        ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 1; }));
    }
    // Withdraws the wish for audio, so the same event 2 that caused a restart above must now leave
    // the engine alone.
    m.stopAudio();
    AudioLog log;
    m.handleEngineEvent(2);
    m.handleEngineEvent(7); // not an event the model knows
    drainEvents();
    clock->advance(1s);
    EXPECT_EQ(m.state(), EngineState::stopped());
    EXPECT_EQ(log.count("Audio running"), 0);
    EXPECT_FALSE(engineRunning());
}

// ---- Starting, stopping and the restart ----

TEST_F(AppModelAudioTest, NoInputChosenRunsWithoutTheGuitar) {
    AppModel& m = make(choice("none", SimBackend::kSpeakersUid, 4, 1));
    ASSERT_TRUE(settlesIn(m, EngineState::running())) << m.state().message().toStdString();
    // The player's own choice is reported as chosen, unlike a machine with no input at all, which
    // gives noDevice.
    EXPECT_EQ(m.inputOff(), fv::InputOff::chosen);
    EXPECT_EQ(m.config().inputUID, QStringLiteral("none"));
    EXPECT_EQ(m.config().inputChannel, 4); // no device to check it against
    EXPECT_EQ(m.config().outputChannel, 1);
}

TEST_F(AppModelAudioTest, AnInputThatWontOpenLeavesTheRigPlayingAndSaysWhy) {
    // The microphone and the speakers are two devices: combining them fails, the speakers alone work.
    sim().failNext(SimBackend::Op::CreateAggregate, vn::hal::Status::Busy);
    // The failure is armed before the model is made, since making it queues the first start. It
    // hits the combined device only; the second attempt, with the speakers alone, needs no
    // combining and goes through.
    AppModel& m = make(choice(SimBackend::kMicrophoneUid, SimBackend::kSpeakersUid));
    ASSERT_TRUE(settlesIn(m, EngineState::running())) << m.state().message().toStdString();
    EXPECT_TRUE(engineRunning());
    EXPECT_EQ(m.inputOff(), fv::InputOff::noPermission);
    // The text names both devices and ends with the status code, so a change to either device's
    // name or to the wording breaks this line.
    EXPECT_EQ(m.inputError(), QStringLiteral("Couldn't combine Sim Speakers and Sim Microphone ('!hog')."));
    EXPECT_EQ(m.config().inputUID, QString::fromLatin1(SimBackend::kMicrophoneUid)); // kept for next time

    // The next start that opens the input clears the reason.
    AudioLog log;
    // Starting while already running is a restart, so the log tells when it is done.
    m.startAudio();
    ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 1; }));
    EXPECT_EQ(m.inputOff(), std::nullopt);
    EXPECT_EQ(m.inputError(), std::nullopt);

    // When the output alone won't run either, the start fails as before.
    sim().failNext(SimBackend::Op::CreateIo, vn::hal::Status::Busy);
    // Two failures are armed because the start has two attempts: one with the input and one with
    // the output alone. Failing a different operation for each leaves neither able to run.
    sim().failNext(SimBackend::Op::StartIo, vn::hal::Status::Busy);
    m.startAudio();
    ASSERT_TRUE(spinUntil([&] { return m.state().kind() == EngineState::Kind::failed; }));
    // When the whole start fails, the reason belongs to the state and is not also reported as an
    // input problem.
    EXPECT_EQ(m.inputError(), std::nullopt);
}

TEST_F(AppModelAudioTest, AStartFailingOnlyForMeetingModeRunsWithMeetingModeOff) {
    // The send device cannot be joined to the rig's device: only Meeting Mode stands in the way.
    AppModel& m = make(choice(SimBackend::kInterfaceUid, SimBackend::kInterfaceUid));
    ASSERT_TRUE(settlesIn(m, EngineState::running()));
    m.meetingDeviceUID = QString::fromLatin1(SimBackend::kLoopbackUid);
    m.meetingMode = true;
    sim().failNext(SimBackend::Op::CreateAggregate, vn::hal::Status::Busy);
    m.startAudio();
    // The state may still read running from before the restart, so Meeting Mode going off is the
    // first sign that the new start has been through its fallback.
    ASSERT_TRUE(spinUntil([&] { return !m.meetingMode(); }));
    ASSERT_TRUE(settlesIn(m, EngineState::running())) << m.state().message().toStdString();
    EXPECT_TRUE(engineRunning());
    ASSERT_TRUE(m.meetingError().has_value());
    // The voice comes from the default input, the microphone, without being chosen.
    EXPECT_EQ(
        *m.meetingError(),
        QStringLiteral("Couldn't combine Sim Audio Interface, Sim Microphone and Sim Loopback ('!hog')."));
    EXPECT_EQ(m.status().meeting, 0);

    // The rig's own output is never a send device: the start goes without one and says so.
    m.config = choice(SimBackend::kInterfaceUid, SimBackend::kLoopbackUid);
    // Clears the message from the first half, so that the one compared below must come from this
    // start.
    m.meetingError = std::nullopt;
    m.meetingMode = true;
    m.startAudio();
    ASSERT_TRUE(spinUntil([&] { return !m.meetingMode(); }));
    ASSERT_TRUE(settlesIn(m, EngineState::running())) << m.state().message().toStdString();
    EXPECT_EQ(m.meetingError(),
              std::optional(QStringLiteral("The virtual audio device for Meeting Mode is not connected.")));
    EXPECT_EQ(m.status().meeting, 0);
}

TEST_F(AppModelAudioTest, MeetingModeSendsToItsDeviceAndGoesOffWhenTheDeviceIsMissing) {
    AppModel& m = make(choice(SimBackend::kInterfaceUid, SimBackend::kInterfaceUid));
    ASSERT_TRUE(settlesIn(m, EngineState::running()));
    m.meetingMicUID = QString::fromLatin1(SimBackend::kMicrophoneUid);
    // A channel beyond the device's range must not stop the voice: meetingVoice is still expected
    // to be 1 below.
    m.meetingMicChannel = 9; // the microphone has one channel
    m.meetingMode = true;
    AudioLog log;
    m.startAudio();
    ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 1; }));
    EXPECT_EQ(m.state(), EngineState::running());
    EXPECT_TRUE(m.meetingMode());
    EXPECT_EQ(m.status().meeting, 1); // the loopback is found without being chosen
    EXPECT_EQ(m.status().meetingVoice, 1);

    sim().removeDevice(SimBackend::kLoopbackUid);
    deviceEventHandled(m);
    // Checked straight after the debounce with no further turn of the event loop: the mode and its
    // message change while the device event is handled, and the restart follows later.
    EXPECT_FALSE(m.meetingMode());
    EXPECT_EQ(m.meetingError(), std::optional(QStringLiteral(
                                    "The virtual audio device was disconnected, so Meeting Mode is off.")));
    ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 2; }));
    EXPECT_EQ(m.state(), EngineState::running());
    EXPECT_EQ(m.status().meeting, 0);

    // Turned on again with no send device at all: off before the engine is asked.
    m.meetingError = std::nullopt;
    m.meetingMode = true;
    m.startAudio();
    // The same log has been counting since the first restart, so 3 stands for this start alone.
    // Audio still comes up; only Meeting Mode is dropped.
    ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 3; }));
    EXPECT_FALSE(m.meetingMode());
    EXPECT_EQ(m.meetingError(),
              std::optional(QStringLiteral("The virtual audio device for Meeting Mode is not connected.")));
}

TEST_F(AppModelAudioTest, TwoQuickSwitchesOfComputerAudioMakeOneRestart) {
    AppModel& m = make(choice("none", SimBackend::kSpeakersUid));
    ASSERT_TRUE(settlesIn(m, EngineState::running()));
    drainEvents();
    AudioLog log;
    m.macAudioEnabled = true;
    clock->advance(100ms);
    m.macAudioEnabled = false;
    EXPECT_TRUE(m.isRestartPending());
    // The second switch, at 100 ms, begins the 250 ms wait afresh. At 349 ms nothing has started
    // yet; at 350 ms the one restart is due, even though the setting is back where it began.
    clock->advance(249ms);
    drainEvents();
    EXPECT_EQ(log.count("Audio running"), 0);
    clock->advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 1; }));
    // Gives a second restart, had one been queued for the first switch, time to appear before the
    // count is checked again.
    clock->advance(2s);
    drainEvents();
    EXPECT_EQ(log.count("Audio running"), 1);
    EXPECT_EQ(m.state(), EngineState::running());
    EXPECT_FALSE(m.macAudioEnabled());
}

TEST_F(AppModelAudioTest, TwoQuickDeviceChoicesMakeOneRestartWithTheLast) {
    AppModel& m = make(choice("none", SimBackend::kSpeakersUid));
    ASSERT_TRUE(settlesIn(m, EngineState::running()));
    drainEvents();
    AudioLog log;
    m.config = choice(SimBackend::kMicrophoneUid, SimBackend::kSpeakersUid);
    clock->advance(200ms);
    m.config = choice(SimBackend::kInterfaceUid, SimBackend::kInterfaceUid, 1, 1);
    // This is 450 ms after the first choice. A delay of its own for that choice would have ended
    // at 250 ms, within this step, and shown up as an extra start.
    clock->advance(250ms);
    ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 1; }));
    drainEvents();
    EXPECT_EQ(log.count("Audio running"), 1);
    // Input channel 1 counted from one; the line proves that the restart used the later choice,
    // not the microphone.
    EXPECT_EQ(log.count("Sim Audio Interface in 2"), 1);
    EXPECT_EQ(m.inputOff(), std::nullopt);
}

TEST_F(AppModelAudioTest, StoppingDuringAPendingRestartStaysStopped) {
    AppModel& m = make(choice("none", SimBackend::kSpeakersUid));
    ASSERT_TRUE(settlesIn(m, EngineState::running()));
    drainEvents();
    m.config = choice(SimBackend::kInterfaceUid, SimBackend::kInterfaceUid);
    ASSERT_TRUE(m.isRestartPending());
    m.stopAudio();
    // Stopping cancels the waiting restart at once. The second that passes next shows that nothing
    // was left on the clock or the event loop to start audio again.
    EXPECT_FALSE(m.isRestartPending());
    clock->advance(1s);
    drainEvents();
    EXPECT_EQ(m.state(), EngineState::stopped());
    EXPECT_FALSE(engineRunning());
    EXPECT_FALSE(m.wantsAudio);
    // A setting changed while stopped restarts nothing.
    m.config = choice(SimBackend::kMicrophoneUid, SimBackend::kSpeakersUid);
    EXPECT_FALSE(m.isRestartPending());
}

TEST_F(AppModelAudioTest, AStopBeforeTheStartComesRoundStartsNothing) {
    AppModel& m = make(choice("none", SimBackend::kSpeakersUid));
    // The event loop has not turned since make, so the queued start has not run. When drainEvents
    // brings it round, it has to find that audio is no longer wanted.
    m.stopAudio(); // the start-up's own start is still queued
    drainEvents();
    EXPECT_EQ(m.state(), EngineState::stopped());
    EXPECT_FALSE(engineRunning());
}

TEST_F(AppModelAudioTest, ToggleStopsWhenRunningAndStartsFromStoppedOrFailed) {
    AppModel& m = make(choice("none", SimBackend::kSpeakersUid));
    ASSERT_TRUE(settlesIn(m, EngineState::running()));
    m.toggleAudio();
    EXPECT_EQ(m.state(), EngineState::stopped());
    EXPECT_EQ(m.status().running, 0);
    m.toggleAudio();
    ASSERT_TRUE(settlesIn(m, EngineState::running()));
    EXPECT_EQ(m.status().running, 1);

    // Set by hand while the engine is in fact running: the toggle goes by the model's state, and a
    // failed one is treated as a request to start, not to stop.
    m.state = EngineState::failed(QStringLiteral("earlier"));
    m.toggleAudio();
    ASSERT_TRUE(settlesIn(m, EngineState::running()));
}

TEST_F(AppModelAudioTest, ComputerAudioComesInUnlessTheRigPlaysThroughThatVeryOutput) {
    struct Case {
        const char* output;
        bool reachable;
    };
    // The computer's audio is what its default output plays: taken from there it would carry the rig.
    for (const Case c : {Case{SimBackend::kInterfaceUid, true}, Case{SimBackend::kSpeakersUid, false}}) {
        AppModel& m = make(choice("none", c.output));
        ASSERT_TRUE(settlesIn(m, EngineState::running()));
        drainEvents();
        AudioLog log;
        m.macAudioEnabled = true;
        EXPECT_EQ(SettingsStore(false, settingsPath()).boolValue(QStringLiteral("macaudio.enabled")), true);
        clock->advance(250ms);
        ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 1; }));
        // A refusal costs only the computer's audio; the rig itself runs in both cases.
        EXPECT_EQ(m.state(), EngineState::running()) << c.output;
        EXPECT_EQ(m.status().systemAudio, c.reachable ? 1 : 0) << c.output;
        EXPECT_EQ(m.macAudioError().has_value(), !c.reachable) << c.output;
        if (!c.reachable) {
            EXPECT_EQ(m.macAudioError(), std::optional(QStringLiteral("Couldn't reach computer audio")));
            EXPECT_EQ(log.count("Computer audio unavailable (tap not in the device)"), 1);
        }
        m.macAudioEnabled = false;
        // The message goes with the switch itself, before the restart 250 ms later.
        EXPECT_EQ(m.macAudioError(), std::nullopt);
        clock->advance(250ms);
        ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 2; }));
        EXPECT_EQ(m.status().systemAudio, 0);
        // The model is destroyed before the key is removed. make rewrites only the device choice
        // and the setup flag, so without the removal the setting would carry over into the next
        // case.
        model.reset();
        SettingsStore(true, settingsPath()).remove(QStringLiteral("macaudio.enabled"));
    }
}

TEST_F(AppModelAudioTest, TheFailureReadsInTheInterfaceLanguage) {
    sim().removeDevice(SimBackend::kInterfaceUid);
    sim().removeDevice(SimBackend::kSpeakersUid);
    drainEvents();
    ASSERT_TRUE(fv::installTranslations(QStringLiteral("ja")));
    AppModel& m = make(AudioConfig{});
    // The outcome is kept and judged only after the translation has been changed back. The
    // language is shared by the process, and an ASSERT here would return early and leave later
    // tests in Japanese.
    const bool failed =
        settlesIn(m, EngineState::failed(QStringLiteral("オーディオ出力デバイスが見つかりません。")));
    fv::installTranslations(QStringLiteral("none"));
    EXPECT_TRUE(failed) << m.state().message().toStdString();
}

// ---- Channel names and rates ----

TEST_F(AppModelAudioTest, ChannelNamesComeFromTheDeviceOrAreNumbered) {
    AppModel& m = make(choice("none", SimBackend::kSpeakersUid));
    // Looks a device up by uid in the model's list and gives an empty optional when it is not
    // there, the same value passed directly below for the case of no device.
    const auto find = [&](const char* uid) {
        for (const fv::AudioDevice& d : m.devices())
            if (d.uid == QString::fromLatin1(uid)) return std::optional(d);
        return std::optional<fv::AudioDevice>();
    };
    // The flag asks for inputs when true and outputs when false. A channel the device names is
    // shown as number and name, "1: Inst 1"; one without a name gets a numbered "Input" or
    // "Output".
    EXPECT_EQ(m.channelNames(find(SimBackend::kInterfaceUid), true),
              QStringList({QStringLiteral("1: Inst 1"), QStringLiteral("2: Inst 2")}));
    EXPECT_EQ(m.channelNames(find(SimBackend::kLoopbackUid), false),
              QStringList({QStringLiteral("Output 1"), QStringLiteral("Output 2")}));
    EXPECT_EQ(m.channelNames(find(SimBackend::kMicrophoneUid), true),
              QStringList({QStringLiteral("Input 1")}));
    EXPECT_TRUE(m.channelNames(std::nullopt, true).isEmpty());
    EXPECT_EQ(m.sampleRates(find(SimBackend::kSpeakersUid)), (std::vector<double>{44100, 48000, 96000}));
    EXPECT_TRUE(m.sampleRates(std::nullopt).empty());
    // Two devices counted twice make 4, and the microphone and the speakers add one each, hence 6.
    EXPECT_EQ(m.inputDevices().size() + m.outputDevices().size(), 6u); // interface and loopback count twice
}

// ---- The output mute and the setup guide ----

TEST_F(AppModelAudioTest, TheTunerAndTheSetupGuideMuteTheOutput) {
    AppModel& m = make(choice("none", SimBackend::kSpeakersUid));
    // Reads the engine parameter through the model. The checks below neither move the clock nor
    // turn the event loop, so the mute has to follow each change immediately.
    const auto muted = [&] { return m.param(VN_PARAM_TUNER_MUTE).value(); };
    m.showTuner = true;
    EXPECT_EQ(muted(), 1.0f);
    m.showTuner = false;
    EXPECT_EQ(muted(), 0.0f);
    m.tunerMutesOutput = false;
    m.showTuner = true;
    EXPECT_EQ(muted(), 0.0f);
    m.showTuner = false;

    m.showAudioSettings = true;
    m.runSetup();
    EXPECT_FALSE(m.showAudioSettings());
    EXPECT_TRUE(m.showSetup());
    EXPECT_EQ(muted(), 1.0f);
    // Two reasons to mute now overlap. Closing the tuner takes away only its own, so the output
    // must stay silent until the guide is finished.
    m.tunerMutesOutput = true;
    m.showTuner = true;
    m.showTuner = false;
    EXPECT_EQ(muted(), 1.0f); // the guide still mutes

    vn_meters reading{};
    reading.channelCount = 2;
    // Full scale on the second channel reads 0 dB and the silent first channel sits on the floor
    // of -120. At the next tick the peak has fallen by 0.8 dB.
    reading.channelPeaks[1] = 1.0f;
    m.tickWith(reading);
    EXPECT_EQ(m.inputChannelDb(), (std::vector<float>{-120, 0}));
    reading.channelPeaks[1] = 0.0f;
    m.tickWith(reading);
    EXPECT_EQ(m.inputChannelDb(), (std::vector<float>{-120, -0.8f}));
    // make wrote this key, so it is removed first; otherwise the last check would pass without
    // finishSetup having stored anything.
    m.settings().remove(QStringLiteral("setup.done"));
    m.finishSetup();
    m.settings().sync();
    EXPECT_FALSE(m.showSetup());
    EXPECT_EQ(muted(), 0.0f);
    EXPECT_TRUE(m.inputChannelDb().empty());
    EXPECT_EQ(SettingsStore(false, settingsPath()).boolValue(QStringLiteral("setup.done")), true);
}

TEST_F(AppModelAudioTest, FinishingTheSetupWithoutPersistingWritesNothing) {
    // The second argument makes a model that does not persist. make still writes the setup flag
    // through its own store, which is why the flag is taken out by hand before the guide runs.
    AppModel& m = make(AudioConfig{}, false);
    {
        SettingsStore s(true, settingsPath());
        s.remove(QStringLiteral("setup.done"));
        s.sync();
    }
    m.runSetup();
    m.finishSetup();
    EXPECT_FALSE(m.showSetup());
    // The unmuting is not part of what is held back: only the file must stay as it was.
    EXPECT_EQ(m.param(VN_PARAM_TUNER_MUTE).value(), 0.0f);
    EXPECT_FALSE(SettingsStore(false, settingsPath()).contains(QStringLiteral("setup.done")));
}

// ---- The tick ----

class TickTest : public AppModelAudioTest {
protected:
    void SetUp() override {
        // The model is stopped before its queued start can run, so the readings the tests pass in
        // are not mixed with a live engine's. Not persisting keeps these tests off the settings
        // file.
        AppModel& m = make(choice("none", SimBackend::kSpeakersUid), false);
        m.stopAudio();
        // Records each channel and level the model passes on, so a test can check their order as
        // well as their values.
        m.meters.feed = [this](fv::MeterChannel channel, float db) { fed.emplace_back(channel, db); };
    }
    // One tick 1/30 s after the last.
    void tick(const vn_meters& reading) {
        clock->advance(33ms);
        model->tickWith(reading);
    }
    std::vector<std::pair<fv::MeterChannel, float>> fed;
};

TEST_F(TickTest, APeakJumpsUpAndFallsEightTenthsOfADecibelATick) {
    AppModel& m = *model;
    vn_meters loud{};
    loud.inputPeak = 1.0f;
    loud.outputPeakL = 0.5f;
    tick(loud);
    EXPECT_FLOAT_EQ(m.meters.inputDb, 0.0f);
    // Half of full scale is 20 * log10(0.5) = -6.02 dB; a peak of zero, as on the right, gives the
    // floor of -120.
    EXPECT_NEAR(m.meters.outLDb, -6.0206f, 1e-3);
    EXPECT_FLOAT_EQ(m.meters.outRDb, -120.0f);
    // One tick feeds six levels, beginning with the input and ending with the meeting send.
    ASSERT_EQ(fed.size(), 6u);
    EXPECT_EQ(fed[0], std::pair(fv::MeterChannel::input, 0.0f));
    EXPECT_EQ(fed[5].first, fv::MeterChannel::meetingSend);

    const vn_meters silence{};
    for (int i = 1; i <= 3; ++i) {
        tick(silence);
        EXPECT_NEAR(m.meters.inputDb, -0.8f * static_cast<float>(i), 1e-4);
    }
    // The input stands at -2.4 dB, so it needs 147 more ticks of 0.8 to reach -120. The remaining
    // ones show that it stops at the floor.
    for (int i = 0; i < 150; ++i)
        tick(silence);
    EXPECT_FLOAT_EQ(m.meters.inputDb, -120.0f);
    EXPECT_FLOAT_EQ(m.meters.outLDb, -120.0f);
}

TEST_F(TickTest, TheClipLightHoldsForOneAndAHalfSeconds) {
    struct Case {
        float peak;
        bool lights;
    };
    // The threshold lies above 0.97 and no higher than 0.98, so the light comes on slightly before
    // full scale.
    for (const Case c : {Case{1.0f, true}, Case{0.98f, true}, Case{0.97f, false}}) {
        clock->advance(10s); // any earlier light has gone out
        vn_meters reading{};
        reading.inputPeak = c.peak;
        model->tickWith(reading);
        EXPECT_EQ(model->meters.inputClip(), c.lights) << c.peak;
        if (!c.lights) continue;
        // Goes to 1499 ms after the peak, where the light still holds; one more millisecond puts
        // it out. tickWith is called directly because tick would add 33 ms of its own.
        clock->advance(1499ms);
        model->tickWith(vn_meters{});
        EXPECT_TRUE(model->meters.inputClip()) << c.peak;
        clock->advance(1ms);
        model->tickWith(vn_meters{});
        EXPECT_FALSE(model->meters.inputClip()) << c.peak;
    }
}

TEST_F(TickTest, OverloadsLogAndWarnOnlyWhenTheyGrow) {
    AppModel& m = *model;
    vn_meters reading{};
    reading.overloads = 3;
    tick(reading);
    ASSERT_EQ(m.meters.overloads(), 3);
    // Lets any warning from the first count of 3 run out, so the next one can only come from the
    // growth to 4.
    clock->advance(30s);
    tick(reading);
    ASSERT_FALSE(m.meters.droppingOut());

    AudioLog log;
    reading.overloads = 4;
    tick(reading);
    EXPECT_EQ(log.count("Audio dropout: 4 since start"), 1);
    EXPECT_EQ(m.meters.overloads(), 4);
    EXPECT_TRUE(m.meters.droppingOut());
    // Each tick adds 33 ms, so the checks fall at 19.033 s and 20.066 s after the growth: the
    // warning is still on at the first and gone by the second.
    clock->advance(19s);
    tick(reading);
    EXPECT_TRUE(m.meters.droppingOut());
    clock->advance(1s);
    tick(reading);
    EXPECT_FALSE(m.meters.droppingOut());

    reading.overloads = 0; // a restarted engine counts afresh
    // A falling count is taken over as it is, with neither a warning nor a log line; growth is
    // measured from the new figure afterwards.
    tick(reading);
    EXPECT_EQ(m.meters.overloads(), 0);
    EXPECT_FALSE(m.meters.droppingOut());
    EXPECT_EQ(log.count("Audio dropout"), 1);
}

TEST_F(TickTest, TheLoadFigureDecaysAndIsShownEveryFifteenTicks) {
    AppModel& m = *model;
    vn_meters reading{};
    reading.cpuLoad = 0.40f;
    tick(reading); // tick 0: shown at once
    EXPECT_EQ(m.meters.cpuPercent(), 40);
    reading.cpuLoad = 0.10f;
    tick(reading);
    // A lower reading pulls the figure down by 5% a tick: 0.40 * 0.95 = 0.38, then 0.361. The
    // shown percentage stays at 40 meanwhile.
    EXPECT_NEAR(m.meters.cpu, 0.38f, 1e-6);
    tick(reading);
    EXPECT_NEAR(m.meters.cpu, 0.361f, 1e-6);
    while (m.tickCount < 15) {
        EXPECT_EQ(m.meters.cpuPercent(), 40);
        tick(reading);
    }
    tick(reading); // the sixteenth tick shows the figure again
    // Fifteen steps of decay give 0.40 * 0.95^15, about 0.185, which is shown as 19.
    EXPECT_EQ(m.meters.cpuPercent(), static_cast<int>(std::lround(0.40 * std::pow(0.95, 15) * 100)));
    for (int i = 0; i < 200; ++i)
        tick(reading);
    // The decay stops at the current reading and does not run on towards zero.
    EXPECT_NEAR(m.meters.cpu, 0.10f, 1e-6);
}

TEST_F(TickTest, TheGateLightFollowsTheGateOrShowsOpenWhenItIsOff) {
    AppModel& m = *model;
    struct Case {
        float gateOn;
        float gain;
        bool open;
    };
    // The boundary is strict: a gain of 0.5 still counts as closed and 0.51 as open. The last case
    // has the gate switched off, where even a gain of 0 shows as open.
    for (const Case c :
         {Case{1, 0.0f, false}, Case{1, 0.5f, false}, Case{1, 0.51f, true}, Case{0, 0.0f, true}}) {
        m.set(VN_PARAM_GATE_ON, c.gateOn);
        vn_meters reading{};
        reading.gateGain = c.gain;
        tick(reading);
        EXPECT_EQ(m.meters.gateOpen(), c.open) << c.gateOn << " " << c.gain;
    }
}

TEST_F(TickTest, TheComputerAudioLightNeedsARunningRigWithComputerAudio) {
    AppModel& m = *model;
    vn_meters reading{};
    reading.systemPeak = 0.5f;
    tick(reading);
    EXPECT_FALSE(m.transport.macAudioSignal()); // stopped
    // State and status are written by hand, so the light can be tested without starting the
    // engine.
    m.state = EngineState::running();
    vn_engine_status s{};
    s.running = 1;
    s.systemAudio = 1;
    m.status = s;
    tick(reading);
    EXPECT_TRUE(m.transport.macAudioSignal());
    // With the 33 ms of each tick, the checks come 1433 ms and 1566 ms after the last signal, on
    // either side of a hold of one and a half seconds.
    clock->advance(1400ms);
    tick(vn_meters{});
    EXPECT_TRUE(m.transport.macAudioSignal());
    clock->advance(100ms);
    tick(vn_meters{});
    EXPECT_FALSE(m.transport.macAudioSignal());
}

} // namespace

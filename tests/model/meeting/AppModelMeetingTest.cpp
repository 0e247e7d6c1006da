// Meeting Mode on the model: which device carries the send and which microphone the voice, the name a
// call program shows, the settings, the switch and the pickers, what reaches the engine at a start, the
// send device going away, and the loopback pair asked of the sound server (a fake one here).
// The engine's inside first: Qt's keywords would read one of its member names as a macro.
#include "Engine.h"
#include "hal/SimBackend.h"

#include "AudioLog.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "core/QueuedCall.h"
#include "meeting/MeetingPresentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::AudioConfig;
using fv::AudioDevice;
using fv::EngineState;
using fv::SettingsStore;
using fv::test::AudioLog;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;
using vn::hal::SimBackend;

constexpr double kPi = 3.14159265358979323846;

// A device as the engine lists it: name, inputs, outputs, virtual; uid from the name unless given.
AudioDevice device(const char* name, int inputs, int outputs, bool isVirtual, const char* uid = nullptr) {
    AudioDevice d;
    d.name = QString::fromUtf8(name);
    // The name must be set before this line, because the default uid is built from it: "BlackHole
    // 2ch" becomes "uid:BlackHole 2ch", the literal the engine test compares with later. The flags
    // for built-in and default devices are not parameters, so a device that needs them is edited
    // afterwards.
    d.uid = uid ? QString::fromUtf8(uid) : QStringLiteral("uid:") + d.name;
    d.inputs = inputs;
    d.outputs = outputs;
    d.isVirtual = isVirtual;
    d.sampleRate = 48000;
    return d;
}

// Keeps the order of the devices, so comparing the result with a QStringList checks the ranking as
// well as which devices are present.
QStringList names(const std::vector<AudioDevice>& devices) {
    QStringList out;
    for (const AudioDevice& d : devices)
        out << d.name;
    return out;
}

const AudioDevice kBlackHole16 = device("BlackHole 16ch", 16, 16, true);
const AudioDevice kBlackHole2 = device("BlackHole 2ch", 2, 2, true);
const AudioDevice kLoopbackAudio = device("Loopback Audio", 0, 2, true);
const AudioDevice kBuiltInMic = [] {
    AudioDevice d = device("Built-in Microphone", 2, 0, false);
    d.isBuiltIn = true;
    return d;
}();
const AudioDevice kSpeakers = device("Speakers", 0, 2, false);
// The sound server's own PCM: the player's microphone and speakers behind it, not a virtual device.
const AudioDevice kServerDefault = [] {
    AudioDevice d = device("Default (sound server)", 2, 2, false, "default");
    d.isDefaultInput = d.isDefaultOutput = true;
    return d;
}();
// The pair made on the sound server: an output-only null sink and a source that plays its monitor.
const AudioDevice kFretvaneLoopback =
    device("Fretvane Loopback", 0, 2, true, "pulse:DEVICE=fretvane_loopback");
// These two uids are the same strings as kPairSink and kPairSource in FakeSoundServer, so the pure
// rules and the model tests speak of the same pair. Change them together.
const AudioDevice kFretvaneMicrophone =
    device("Fretvane Microphone", 2, 0, true, "pulse:DEVICE=fretvane_microphone");
// The ALSA loopback card's two devices.
const AudioDevice kCard0 = device("Loopback, Loopback PCM (device 0)", 2, 2, true, "hw:CARD=Loopback,DEV=0");
const AudioDevice kCard1 = device("Loopback, Loopback PCM (device 1)", 2, 2, true, "hw:CARD=Loopback,DEV=1");

// ---- The pure rules ----

TEST(MeetingRules, CandidatesAreKnownDriversFirstThenFewerOutputsThenTheFileManagersOrder) {
    struct Case {
        const char* what;
        std::vector<AudioDevice> devices;
        // The uid of the rig's output, not its name. A case that gives {} leaves it empty, and
        // want lists names in the expected order.
        QString output;
        QStringList want;
    };
    // Only the uid ties this device to a known driver: the name says nothing and it is not
    // virtual. Its eight outputs against two also show that rank is compared before width.
    const AudioDevice nonVirtualBlackHole = device("Studio Out", 0, 8, false, "com.blackhole.driver:8");
    // A null sink the server plays by default, as the speakers of a desktop without a card.
    AudioDevice deskSpeakers = device("Desk Speakers", 0, 2, true, "pulse:DEVICE=speakers");
    // The flag decides two cases below. With the rig on the server's PCM, that PCM plays into this
    // default sink, so the call may not use it. With the rig on kSpeakers the same sink is free
    // and becomes a candidate.
    deskSpeakers.isDefaultOutput = true;
    const std::vector<Case> cases = {
        {"BlackHole before Loopback, the narrower BlackHole first",
         {kLoopbackAudio, kBlackHole16, kBlackHole2, kSpeakers},
         {},
         {"BlackHole 2ch", "BlackHole 16ch", "Loopback Audio"}},
        {"a call program's own device never; written apart it is an ordinary virtual device",
         {device("ZoomAudioDevice", 2, 2, true), device("Zoom Audio Device", 2, 2, true),
          device("Microsoft Teams Audio", 2, 2, true), device("Fretvane Mixer", 0, 2, true)},
         {},
         {"Zoom Audio Device"}},
        {"a known driver's identifier ranks a device that is not virtual",
         {device("Other Virtual", 0, 2, true), nonVirtualBlackHole},
         {},
         {"Studio Out", "Other Virtual"}},
        {"the rig's output is no candidate", {kBlackHole2, kSpeakers}, kBlackHole2.uid, {}},
        {"no outputs, no candidate", {kFretvaneMicrophone}, {}, {}},
        {"unranked by outputs, then by name: digits by value, case ignored",
         {device("virtual 10", 0, 2, true), device("Virtual 9", 0, 2, true), device("Alpha", 0, 4, true)},
         {},
         {"Virtual 9", "virtual 10", "Alpha"}},
        {"on a desktop: the pair's sink, never the server's own PCM or the pair's source",
         {kServerDefault, kFretvaneMicrophone, kFretvaneLoopback},
         {},
         {"Fretvane Loopback"}},
        {"the loopback card's two devices", {kCard1, kCard0}, {}, {kCard0.name, kCard1.name}},
        {"the server's default sink is where the rig's default output plays: never the call's",
         {kServerDefault, deskSpeakers, kFretvaneLoopback, kFretvaneMicrophone},
         kServerDefault.uid,
         {"Fretvane Loopback"}},
        {"the same sink while the rig plays elsewhere",
         {kServerDefault, kSpeakers, deskSpeakers},
         kSpeakers.uid,
         {"Desk Speakers"}},
        {"the pair's sink without its microphone is half a device: none",
         {kServerDefault, kFretvaneLoopback},
         kServerDefault.uid,
         {}},
    };
    // Each row is checked with EXPECT, so a failing row does not hide the later ones, and the text
    // in what tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(names(AppModel::meetingCandidates(c.devices, c.output)), c.want) << c.what;

    // A lower rank is offered earlier, and nullopt means no known driver. Studio Out gets 0
    // although it is not virtual, which is why it comes before Other Virtual in the table above.
    // The numbers are part of the expected order, so a driver put in between shifts those after
    // it.
    EXPECT_EQ(AppModel::loopbackRank(nonVirtualBlackHole), 0);
    EXPECT_EQ(AppModel::loopbackRank(kFretvaneLoopback), 1);
    EXPECT_EQ(AppModel::loopbackRank(device("VB-Cable", 2, 2, true)), 2);
    EXPECT_EQ(AppModel::loopbackRank(device("Soundflower (2ch)", 2, 2, true)), 5);
    EXPECT_EQ(AppModel::loopbackRank(kServerDefault), std::nullopt);
}

TEST(MeetingRules, TheNameTheCallProgramShows) {
    // The two halves share the first word, "Relay", and that word is what pairs them. The rows
    // below break one condition at a time: no other half, "relay" in lower case, and a partner
    // that is not virtual.
    const AudioDevice relayOut = device("Relay Out", 0, 2, true);
    const AudioDevice relayIn = device("Relay In", 2, 0, true);
    struct Case {
        const char* what;
        AudioDevice send;
        std::vector<AudioDevice> devices;
        std::optional<QString> want;
    };
    const std::vector<Case> cases = {
        {"a device with inputs is its own microphone", kBlackHole2, {kBlackHole2}, kBlackHole2.name},
        {"the input half of the same family", relayOut, {relayOut, kBuiltInMic, relayIn}, relayIn.name},
        {"no partner", relayOut, {relayOut, kBuiltInMic}, std::nullopt},
        {"the family word is case-sensitive",
         relayOut,
         {relayOut, device("relay In", 2, 0, true)},
         std::nullopt},
        {"the partner is virtual", relayOut, {relayOut, device("Relay Mic", 1, 0, false)}, std::nullopt},
        {"a name of spaces only has no family",
         device("   ", 0, 2, true),
         {device("  x", 2, 0, true)},
         std::nullopt},
        {"the server's pair",
         kFretvaneLoopback,
         {kServerDefault, kFretvaneLoopback, kFretvaneMicrophone},
         kFretvaneMicrophone.name},
        {"the loopback card: device 0 is heard on device 1", kCard0, {kCard0, kCard1}, kCard1.name},
        {"and device 1 on device 0", kCard1, {kCard0, kCard1}, kCard0.name},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppModel::microphoneName(c.send, c.devices), c.want) << c.what;
}

// ---- The model ----

SimBackend& sim() {
    // The engine is asked for first so that it exists before its backend is used. The cast to a
    // reference throws std::bad_cast if the backend is not the simulated one, so these tests
    // depend on main() setting FRETVANE_AUDIO to "sim" beforehand.
    sharedEngine();
    return dynamic_cast<SimBackend&>(vn::hal::systemBackend());
}

vn::Engine& engineSide() {
    // Looks behind the C handle at the engine object, so that a test can read what the model
    // really handed over. This holds only while the handle is a pointer to a vn::Engine.
    return *reinterpret_cast<vn::Engine*>(sharedEngine());
}

// Answers as the test says, after the model has gone back to its loop.
class FakeSoundServer final : public fv::SoundServer {
public:
    fv::SoundServerAnswer answer() override { return fv::SoundServerAnswer::runs; }
    // As the server does: only the halves that are missing.
    void createMeetingDevice(QObject* receiver, Done done) override {
        // Counted before anything else, so a request that adds no device or ends in an error
        // counts too. The tests use this to show that a second request made during the first never
        // reached the server.
        ++calls;
        if (addsDevice) {
            if (sim().find(kPairSink) == vn::hal::kNoObject) sim().addDevice(pairSink());
            if (sim().find(kPairSource) == vn::hal::kNoObject) sim().addDevice(pairSource());
        }
        // The answer is queued and not given inside the call, which leaves a span in which
        // meetingDeviceCreating() can be seen as true. The error is copied when the request is
        // made, so changing the member afterwards does not alter an answer already on its way.
        fv::callQueued(receiver, [done = std::move(done), error = error] { done(error); });
    }
    static constexpr const char* kPairSink = "pulse:DEVICE=fretvane_loopback";
    static constexpr const char* kPairSource = "pulse:DEVICE=fretvane_microphone";
    static vn::hal::SimDevice pairSink() {
        vn::hal::SimDevice d;
        d.uid = kPairSink;
        d.name = "Fretvane Loopback";
        d.transport = vn::hal::Transport::Virtual;
        d.outputStreams = {2};
        return d;
    }
    static vn::hal::SimDevice pairSource() {
        vn::hal::SimDevice d;
        d.uid = kPairSource;
        d.name = "Fretvane Microphone";
        d.transport = vn::hal::Transport::Virtual;
        d.inputStreams = {2};
        return d;
    }
    int calls = 0;
    bool addsDevice = true;
    std::optional<QString> error;
};

class AppModelMeetingTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The model goes first, while the engine it works with is still there, and so that it does
        // not react to the device changes below. The engine and the simulated devices are shared
        // by the tests, so whatever is left here would show up in the next one.
        model.reset();
        vn_engine_stop(sharedEngine());
        vn_engine_set_meeting(sharedEngine(), nullptr, nullptr, 0);
        drainEvents();
        // Removal is repeated until it reports nothing left, so a uid that was added more than
        // once is cleared as well.
        for (const char* uid : {FakeSoundServer::kPairSink, FakeSoundServer::kPairSource})
            while (sim().removeDevice(uid)) {
            }
        // Some tests unplug this device. It is put back only when missing, because a plain add
        // would risk a second copy under the same uid.
        if (sim().find(SimBackend::kLoopbackUid) == vn::hal::kNoObject)
            sim().addDevice(SimBackend::loopback());
        // Silence replaces the tone that the level test plays into the microphone. 480 samples are
        // 10 ms at 48000 Hz.
        sim().setInput(SimBackend::kMicrophoneUid, std::vector<float>(480, 0.0f), 1, 48000);
        drainEvents();
    }

    QString settingsPath() const { return dir.filePath(QStringLiteral("config/Fretvane.ini")); }

    // The program launched on these settings; `audio`: setup done and audio started on the interface
    // (a model that does not persist starts no audio).
    AppModel& launch(bool persists, bool audio, const std::map<QString, double>& numbers = {}) {
        // The old model is destroyed before the settings are touched, so it cannot write over
        // them. Every reference an earlier launch() returned is dangling from here on. The file
        // itself stays, so a second launch() in one test acts as a restart of the program with
        // what the first one stored.
        model.reset();
        {
            SettingsStore s(true, settingsPath());
            if (audio) {
                s.setData(QStringLiteral("audio.config"),
                          AudioConfig{QString::fromLatin1(SimBackend::kInterfaceUid), 0,
                                      QString::fromLatin1(SimBackend::kInterfaceUid), 0, 256, 0}
                              .toJson());
                s.setBool(QStringLiteral("setup.done"), true);
            }
            for (const auto& [key, value] : numbers)
                s.setDouble(key, value);
            // The store is synced and then closed by the end of the block, before the new model
            // opens the same file.
            s.sync();
        }
        fv::AppServices services;
        // The model gets the shared engine instead of a new one, so sim() and engineSide() look at
        // the very engine the model drives.
        services.createEngine = [] { return sharedEngine(); };
        services.settingsFile = settingsPath();
        services.dataFolder = dir.filePath(QStringLiteral("data"));
        // Time in the model moves only when the test advances this clock, so a delayed restart
        // happens at a chosen point and not by chance.
        services.clock = clock;
        services.soundServer = server;
        model = std::make_unique<AppModel>(persists, services);
        if (audio) {
            // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in
            // functions returning void, and this one returns the model.
            EXPECT_TRUE(spinUntil([&] { return model->state() == EngineState::running(); }));
        }
        drainEvents();
        return *model;
    }

    std::optional<QString> storedText(const char* key) const {
        // Reads through a store opened just for this call, so a test sees what was stored and not
        // what the model holds in memory. A missing key gives nullopt.
        return SettingsStore(false, settingsPath()).text(QString::fromLatin1(key));
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::shared_ptr<FakeSoundServer> server = std::make_shared<FakeSoundServer>();
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelMeetingTest, TheSendDeviceIsTheChoiceElseAKnownDriverAndAnOtherVirtualDeviceOnlyOnceChosen) {
    AppModel& m = launch(false, false);
    const AudioDevice lone = device("Mixer Bus", 0, 2, true);
    // The list is set by hand on a model without audio, so the simulated devices play no part.
    // "Mixer Bus" is virtual and therefore listed, but it belongs to no known driver, so it is not
    // used until somebody picks it.
    m.devices = std::vector<AudioDevice>{kBuiltInMic, kSpeakers, lone};
    EXPECT_EQ(names(m.meetingDevices()), QStringList{lone.name});
    EXPECT_EQ(m.meetingDevice(), std::nullopt);
    m.chooseMeetingDevice(lone.uid);
    EXPECT_EQ(m.meetingDevice(), lone);

    // The choice gone, BlackHole present: BlackHole carries the send and Meeting Mode stays on.
    m.devices = std::vector<AudioDevice>{kBuiltInMic, kSpeakers, kBlackHole2};
    // Set directly and not through setMeetingMode(), which would scan again and replace the list
    // made by hand.
    m.meetingMode = true;
    m.meetingDevicesChanged();
    EXPECT_EQ(m.meetingDevice(), kBlackHole2);
    EXPECT_TRUE(m.meetingMode());
    EXPECT_EQ(m.meetingError(), std::nullopt);
    EXPECT_EQ(m.meetingDeviceUID(), std::optional(lone.uid)); // the choice is kept for its return

    // The rig's own output is never the call's: with no other virtual device there is none.
    m.config = AudioConfig{kBuiltInMic.uid, 0, kBlackHole2.uid, 0, 256, 0};
    // The stored choice is still absent and BlackHole 2ch is now the rig's output, so no candidate
    // remains. Without this rule the call's send and the rig would share one device.
    EXPECT_EQ(m.meetingDevice(), std::nullopt);
    m.meetingMode = false;

    // On a desktop the pair is used without asking and names its microphone.
    m.config = AudioConfig{};
    m.meetingDeviceUID = std::nullopt;
    m.devices = std::vector<AudioDevice>{kServerDefault, kFretvaneLoopback, kFretvaneMicrophone};
    EXPECT_EQ(m.meetingDevice(), kFretvaneLoopback);
    EXPECT_EQ(m.meetingMicrophoneName(), std::optional(kFretvaneMicrophone.name));
    EXPECT_EQ(names(m.meetingMics()), QStringList{kServerDefault.name}); // never the pair's source
    m.devices = std::vector<AudioDevice>{kServerDefault};
    EXPECT_EQ(m.meetingMicrophoneName(), std::nullopt);
}

TEST_F(AppModelMeetingTest, TheVoiceMicrophoneIsTheChoiceElseTheDefaultElseBuiltInElseTheFirst) {
    AppModel& m = launch(false, false);
    AudioDevice usb = device("USB Mic", 1, 0, false);
    AudioDevice headset = device("Headset", 1, 1, false);
    AudioDevice builtIn = kBuiltInMic;
    m.devices = std::vector<AudioDevice>{kBlackHole2, usb, builtIn, headset};
    EXPECT_EQ(names(m.meetingMics()), (QStringList{"USB Mic", "Built-in Microphone", "Headset"}));
    // No input is marked as default yet, so the built-in one wins although the USB microphone
    // comes before it in the list.
    EXPECT_EQ(m.meetingMic(), builtIn);
    headset.isDefaultInput = true;
    // The list holds copies, so setting the flag on the local headset changes nothing in the model
    // until the list is assigned again.
    m.devices = std::vector<AudioDevice>{kBlackHole2, usb, builtIn, headset};
    EXPECT_EQ(m.meetingMic(), headset);
    m.meetingMicUID = usb.uid;
    EXPECT_EQ(m.meetingMic(), usb);
    m.meetingMicUID = QStringLiteral("gone");
    m.devices = std::vector<AudioDevice>{usb, device("Line In", 2, 0, false)};
    // The chosen uid is not connected, and neither device left is default or built in, so the
    // first in the list is taken.
    EXPECT_EQ(m.meetingMic(), usb);
    m.devices = std::vector<AudioDevice>{kBlackHole2, kFretvaneMicrophone};
    EXPECT_TRUE(m.meetingMics().empty());
    EXPECT_EQ(m.meetingMic(), std::nullopt);
}

TEST_F(AppModelMeetingTest, TheEngineGetsTheSendTheClampedChannelAndTheLevels) {
    AppModel& m = launch(false, false);
    const AudioDevice twoInputs = device("Interface", 2, 2, false);
    struct Case {
        const char* what;
        std::vector<AudioDevice> devices;
        int storedChannel;
        std::string wantMic;
        int wantChannel;
    };
    // The channel counts from 0 and is held within the microphone's inputs: with two inputs, 5
    // becomes 1 and -1 becomes 0. Without a usable microphone the engine gets an empty uid and
    // channel 0, whatever was stored.
    const std::vector<Case> cases = {
        {"channel 5 on two inputs", {kBlackHole2, twoInputs}, 5, "uid:Interface", 1},
        {"a negative channel", {kBlackHole2, twoInputs}, -1, "uid:Interface", 0},
        {"only virtual inputs: the rig alone", {kBlackHole2, kFretvaneMicrophone}, 3, "", 0},
    };
    for (const Case& c : cases) {
        m.devices = c.devices;
        m.meetingMicChannel = c.storedChannel;
        m.meetingMode = true;
        m.configureMeeting();
        EXPECT_EQ(engineSide().meetingDevice(), "uid:BlackHole 2ch") << c.what;
        EXPECT_EQ(engineSide().meetingMicrophone(), c.wantMic) << c.what;
        EXPECT_EQ(engineSide().meetingMicrophoneChannel(), c.wantChannel) << c.what;
        // The clamping applies only to what the engine receives. The user's number survives, so it
        // counts again once a device with enough inputs is back.
        EXPECT_EQ(m.meetingMicChannel(), c.storedChannel) << "the choice itself is kept: " << c.what;
    }

    struct Levels {
        float voiceDb, rigDb;
        bool muted;
        float wantVoice, wantRig;
    };
    // Decibels become factors by 10^(dB/20): -6 gives 0.501 and 12 gives about 3.98. In the last
    // row the mute wins over +6 dB and the voice factor is 0, while the rig's level is left alone.
    for (const Levels& l : std::vector<Levels>{
             {0, -6, false, 1.0f, 0.501f}, {-6, 12, false, 0.501f, 3.98f}, {6, 0, true, 0.0f, 1.0f}}) {
        m.meetingVoiceDb = l.voiceDb;
        m.meetingRigDb = l.rigDb;
        m.meetingVoiceMuted = l.muted;
        m.configureMeeting();
        EXPECT_NEAR(engineSide().meetingSend().voiceLevel(), l.wantVoice, 0.001f) << l.voiceDb;
        EXPECT_NEAR(engineSide().meetingSend().rigLevel(), l.wantRig, 0.01f) << l.rigDb;
    }

    // On with no send device: off, said why, and the routing cleared.
    m.devices = std::vector<AudioDevice>{twoInputs};
    // The mode is still on from the loop above, and the only device left is not virtual. The empty
    // uid checked at the end matters because the engine would otherwise keep the BlackHole route
    // from the previous call.
    m.configureMeeting();
    EXPECT_FALSE(m.meetingMode());
    EXPECT_EQ(m.meetingError(),
              std::optional(QStringLiteral("The virtual audio device for Meeting Mode is not connected.")));
    EXPECT_EQ(engineSide().meetingDevice(), "");
}

TEST_F(AppModelMeetingTest, ChoicesAndLevelsAreStoredAndRestoredButNeverTheModeOrTheMute) {
    {
        // The block ends the life of this reference before the next launch() destroys the model it
        // refers to.
        AppModel& fresh = launch(true, false);
        EXPECT_EQ(fresh.meetingVoiceDb(), 0.0f); // absent keys: 0 dB
        EXPECT_EQ(fresh.meetingRigDb(), 0.0f);
        EXPECT_EQ(fresh.meetingMicChannel(), 0);
    }
    AppModel& m = launch(true, false, {{QStringLiteral("meeting.rigDb"), -3.5}});
    EXPECT_EQ(m.meetingRigDb(), -3.5f);
    EXPECT_EQ(m.meetingVoiceDb(), 0.0f);
    m.devices = std::vector<AudioDevice>{kBlackHole2, kBuiltInMic};

    // The microphone in use by default, on its channel: nothing stored, no restart.
    m.meetingMode = true;
    m.wantsAudio = true; // as while audio runs
    // This is already the microphone in use without a choice, so choosing it changes nothing. With
    // wantsAudio set, a real change would leave a restart pending, so the check below does tell
    // the two apart.
    m.chooseMeetingMic(kBuiltInMic.uid, 0);
    EXPECT_EQ(storedText("meeting.mic"), std::nullopt);
    EXPECT_FALSE(m.isRestartPending());
    // The same microphone on another channel is a real change: now the uid is stored and a restart
    // is due.
    m.chooseMeetingMic(kBuiltInMic.uid, 1);
    EXPECT_EQ(storedText("meeting.mic"), std::optional(kBuiltInMic.uid));
    EXPECT_TRUE(m.isRestartPending());
    m.chooseMeetingDevice(kBlackHole2.uid);
    m.meetingVoiceDb = -12;
    m.meetingVoiceMuted = true;
    m.rememberMeeting();
    m.meetingMode = false;

    // From here m is dangling, since launch() has destroyed its model. The mute was on when the
    // levels were remembered, so finding it off below shows it was left out of the settings.
    AppModel& again = launch(true, false);
    EXPECT_EQ(again.meetingDeviceUID(), std::optional(kBlackHole2.uid));
    EXPECT_EQ(again.meetingMicUID(), std::optional(kBuiltInMic.uid));
    EXPECT_EQ(again.meetingMicChannel(), 1);
    EXPECT_EQ(again.meetingVoiceDb(), -12.0f);
    EXPECT_EQ(again.meetingRigDb(), -3.5f);
    EXPECT_FALSE(again.meetingMode());
    EXPECT_FALSE(again.meetingVoiceMuted());

    // None removes the key; a model that does not persist writes nothing.
    again.meetingDeviceUID = std::nullopt;
    again.rememberMeeting();
    EXPECT_EQ(storedText("meeting.device"), std::nullopt);
    AppModel& quiet = launch(false, false);
    quiet.meetingDeviceUID = QStringLiteral("x");
    quiet.rememberMeeting();
    EXPECT_EQ(storedText("meeting.device"), std::nullopt);
}

TEST_F(AppModelMeetingTest, SwitchingOnRestartsOnceAndTheDeviceVanishingRestartsWithoutTheSend) {
    AppModel& m = launch(true, true);
    // Created after launch() has seen audio running, so the first start is not in the log. The
    // counts 1, 2 and 3 below are the restarts this test causes.
    AudioLog log;
    m.setMeetingMode(true);
    EXPECT_EQ(storedText("meeting.device"), std::optional(QString::fromLatin1(SimBackend::kLoopbackUid)));
    ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 1; }));
    EXPECT_TRUE(m.meetingMode());
    EXPECT_EQ(m.status().meeting, 1);

    // Again while on: rescanned and stored, no restart.
    SettingsStore(true, settingsPath()).remove(QStringLiteral("meeting.device"));
    m.setMeetingMode(true);
    drainEvents();
    // A restart that was wrongly scheduled would be waiting on the clock. Events are drained
    // before the step so that such a timer would be set, and after it so that its effect would
    // arrive before the count is read.
    clock->advance(1s);
    drainEvents();
    EXPECT_EQ(log.count("Audio running"), 1);
    EXPECT_EQ(storedText("meeting.device"), std::optional(QString::fromLatin1(SimBackend::kLoopbackUid)));

    sim().removeDevice(SimBackend::kLoopbackUid);
    ASSERT_TRUE(spinUntil([&] { return m.isDeviceChangePending(); }));
    // The model does not act on a device change at once but waits on its clock. The test first
    // waits until the change is pending, because advancing earlier would pass before the delay has
    // begun.
    clock->advance(400ms);
    EXPECT_FALSE(m.meetingMode());
    EXPECT_EQ(m.meetingError(), std::optional(QStringLiteral(
                                    "The virtual audio device was disconnected, so Meeting Mode is off.")));
    ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 2; }));
    EXPECT_EQ(m.status().meeting, 0);

    // On with nothing to send to: the panel opens, the mode stays off, the error is cleared.
    m.setMeetingMode(true);
    EXPECT_TRUE(m.showMeeting());
    EXPECT_FALSE(m.meetingMode());
    EXPECT_EQ(m.meetingError(), std::nullopt);

    // Off while audio is not wanted starts nothing.
    sim().addDevice(SimBackend::loopback());
    m.setMeetingMode(true);
    ASSERT_TRUE(spinUntil([&] { return log.count("Audio running") == 3; }));
    m.stopAudio();
    m.setMeetingMode(false);
    drainEvents();
    EXPECT_FALSE(m.meetingMode());
    EXPECT_EQ(log.count("Audio running"), 3);
    EXPECT_EQ(m.state(), EngineState::stopped());
}

TEST_F(AppModelMeetingTest, TheLevelsChangeTheSendAtOnceWhileRunning) {
    // The microphone sings a steady half-scale tone.
    std::vector<float> tone(4800);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.5 * std::sin(2 * kPi * 400.0 * double(i) / 48000.0));
    sim().setInput(SimBackend::kMicrophoneUid, tone, 1, 48000);
    AppModel& m = launch(true, true);
    m.meetingMicUID = QString::fromLatin1(SimBackend::kMicrophoneUid);
    // -60 dB is a factor of 0.001, so the rig adds next to nothing and the peak measured below is
    // the voice's.
    m.meetingRigDb = -60;
    m.setMeetingMode(true);
    ASSERT_TRUE(spinUntil([&] { return m.status().meeting == 1 && m.status().meetingVoice == 1; }));

    // The send's peak over the next stretch of audio, once the gains have glided.
    const auto sendPeak = [&] {
        vn_meters reading{};
        // This reading is not used: peak starts at 0 and takes only the readings made in the loop,
        // so sound from before the call does not count.
        vn_engine_read_meters(sharedEngine(), &reading);
        float peak = 0;
        // The condition never becomes true, so spinUntil() runs to its limit of 300 and serves as
        // a timed wait that collects the highest reading.
        spinUntil(
            [&] {
                vn_engine_read_meters(sharedEngine(), &reading);
                peak = std::max(peak, reading.sendPeak);
                return false;
            },
            300);
        return peak;
    };
    EXPECT_NEAR(sendPeak(), 0.5f, 0.05f);
    m.meetingVoiceDb = -20;
    m.pushMeetingLevels();
    sendPeak(); // the glide
    // -20 dB is a factor of 0.1, so the tone of 0.5 should come out at 0.05. The call before is
    // needed because a peak taken during the glide would still hold the old, louder level.
    EXPECT_NEAR(sendPeak(), 0.05f, 0.01f);
    m.meetingVoiceMuted = true;
    m.pushMeetingLevels();
    sendPeak();
    EXPECT_LT(sendPeak(), 0.005f);
    EXPECT_EQ(m.status().meeting, 1); // no restart for a level
}

TEST_F(AppModelMeetingTest, MakingTheLoopbackPairListsItOrSaysWhyNot) {
    AppModel& m = launch(false, false);
    m.refreshDevices();
    m.createMeetingDevice();
    EXPECT_TRUE(m.meetingDeviceCreating());
    ASSERT_TRUE(spinUntil([&] { return !m.meetingDeviceCreating(); }));
    EXPECT_EQ(server->calls, 1);
    EXPECT_EQ(m.meetingError(), std::nullopt);
    // The test does not refresh the list again after the request, so the new device is here
    // because the model scanned on the server's answer.
    const auto listed = names(m.devices());
    EXPECT_TRUE(listed.contains(QStringLiteral("Fretvane Loopback"))) << listed.join(", ").toStdString();

    server->addsDevice = false;
    server->error = QStringLiteral("Connection refused");
    m.createMeetingDevice();
    m.createMeetingDevice(); // one at a time
    ASSERT_TRUE(spinUntil([&] { return !m.meetingDeviceCreating(); }));
    // One call from the first part and one from this: the second of the two requests above was
    // dropped while the first was still open.
    EXPECT_EQ(server->calls, 2);
    EXPECT_EQ(m.meetingError(),
              std::optional(QStringLiteral("Couldn't make the loopback device: Connection refused")));
}

TEST_F(AppModelMeetingTest, TheLoopbackPairIsOneDeviceAndAMissingHalfIsMadeAgain) {
    // Removed before launch(), so the model never lists it and cannot fall back on it when the
    // pair breaks.
    sim().removeDevice(SimBackend::kLoopbackUid); // the pair is the only way to the call
    AppModel& m = launch(true, true);
    m.createMeetingDevice();
    ASSERT_TRUE(spinUntil([&] { return !m.meetingDeviceCreating() && m.meetingDevice(); }));
    m.setMeetingMode(true);
    ASSERT_TRUE(m.meetingMode());
    ASSERT_TRUE(spinUntil([&] { return m.status().meeting == 1; })) << "the send never started";

    // The microphone half goes (unloaded by hand, or by another program): the sink alone carries
    // nothing a call can hear.
    sim().removeDevice(FakeSoundServer::kPairSource);
    ASSERT_TRUE(spinUntil([&] { return m.isDeviceChangePending(); }));
    clock->advance(400ms);
    EXPECT_FALSE(m.meetingMode());
    EXPECT_EQ(m.meetingError(), std::optional(QStringLiteral(
                                    "The virtual audio device was disconnected, so Meeting Mode is off.")));
    // The sink is still connected here. It no longer counts because its source is gone, the same
    // rule as in the candidates table.
    EXPECT_EQ(m.meetingDevice(), std::nullopt);
    // Both conditions are needed: the state alone could still be that of the run with the send,
    // and only a meeting status of 0 shows the new start.
    ASSERT_TRUE(spinUntil([&] { return m.state() == EngineState::running() && m.status().meeting == 0; }))
        << "audio did not come back without the send";

    // The panel offers to make the pair again, and making it adds only the missing half.
    const fv::MeetingPresentation p = fv::MeetingPresentation::of(fv::meetingFacts(m));
    // ASSERT, because the guidance is optional and the lines below dereference it.
    ASSERT_TRUE(p.guidance);
    EXPECT_TRUE(p.guidance->offersCreate);
    EXPECT_TRUE(p.guidance->createEnabled);
    m.createMeetingDevice();
    ASSERT_TRUE(spinUntil([&] { return !m.meetingDeviceCreating() && m.meetingDevice(); }));
    EXPECT_EQ(m.meetingDevice()->name, QStringLiteral("Fretvane Loopback"));
    // One request made the pair and one repaired it. In the second, the fake server found the sink
    // still there and added only the source.
    EXPECT_EQ(server->calls, 2);
}

} // namespace

// What the Meeting Mode panel shows, as tables over what it reads: the status line in its order, the
// steps, the pickers, the level texts and rounding, the copy button over a hand-moved clock, the
// guidance, and what the level, mute and "Use" clicks leave in the model.
#include "meeting/MeetingPresentation.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "meeting/SoundServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using fv::AudioDevice;
using fv::CopiedText;
using fv::EngineState;
using fv::MeetingFacts;
using fv::MeetingPresentation;
using fv::MeetingStatusLine;
using fv::MeetingTint;

// The uid is derived from the name, so "Speakers" becomes "uid:Speakers". Two devices built with
// the same name therefore share one identity, and the lookups by uid in these tests work without
// listing uids by hand.
AudioDevice device(const char* name, int inputs, int outputs, bool isVirtual = false) {
    AudioDevice d;
    d.name = QString::fromUtf8(name);
    d.uid = QStringLiteral("uid:") + d.name;
    d.inputs = inputs;
    d.outputs = outputs;
    d.isVirtual = isVirtual;
    return d;
}

// The channel counts drive the tests below. The two virtual devices have outputs only and compete
// as send devices. The microphone has a single input and the interface has two, which is what
// separates "no channel picker" from "channel picker" in RoutingPickers.
const AudioDevice kSend = device("Fretvane Loopback", 0, 2, true);
const AudioDevice kOther = device("Other Virtual", 0, 2, true);
const AudioDevice kSpeakers = device("Speakers", 0, 2);
const AudioDevice kMic = device("USB Microphone", 1, 0);
const AudioDevice kInterface = device("Audio Interface", 2, 2);

// Meeting Mode set up with a send device, audio running on the speakers, the engine not sending.
MeetingFacts setUp() {
    // A fresh value on each call, so a test can change fields without touching the next row. The
    // switch, the send flag and the levels are left at their defaults, and a test sets those it is
    // about.
    MeetingFacts f;
    f.state = EngineState::Kind::running;
    f.device = kSend;
    f.candidates = {kSend};
    f.mic = kMic;
    // The order matters: RoutingPickers expects the interface at index 0 and the microphone at
    // index 1.
    f.mics = {kInterface, kMic};
    f.devices = {kSpeakers, kSend, kMic, kInterface};
    // This has to match the uid of an entry in the devices list, because the live text finds the
    // speaker's name that way.
    f.outputUID = kSpeakers.uid;
    f.microphoneName = QStringLiteral("Fretvane Microphone");
    return f;
}

// The rows fix which condition wins when several hold. With the switch on, audio that isn't
// running gives audioOff even if the send flag is still set. With audio running, sending gives
// live even if the switch is already off. With the switch off and nothing sent, the answer is off,
// whether or not audio runs. Only running audio, switch on and nothing sent gives starting.
TEST(MeetingPanel, StatusCasesInTheirOrder) {
    using Case = MeetingStatusLine::Case;
    using Kind = EngineState::Kind;
    // The first group of fields is the input, the second what the panel must show. The field
    // outputListed says whether the speakers are still among the known devices.
    struct Row {
        const char* what;
        Kind state;
        bool sends;
        bool on;
        bool outputListed;
        Case want;
        QString text;
        MeetingTint tint;
        bool steps;
    };
    const QString live = QStringLiteral("Your voice and guitar are now mixed into “Fretvane Loopback”. You "
                                        "still hear the guitar on Speakers.");
    const std::vector<Row> rows = {
        {"live", Kind::running, true, true, true, Case::live, live, MeetingTint::ok, true},
        {"still sending right after the switch went off", Kind::running, true, false, true, Case::live, live,
         MeetingTint::ok, false},
        {"live with the output gone", Kind::running, true, true, false, Case::live,
         QStringLiteral(
             "Your voice and guitar are now mixed into “Fretvane Loopback”. You still hear the guitar on ?."),
         MeetingTint::ok, true},
        {"off", Kind::running, false, false, true, Case::off,
         QStringLiteral("Turn it on to send to “Fretvane Loopback”. Your own output stays as it is."),
         MeetingTint::secondary, false},
        {"off with audio stopped", Kind::stopped, false, false, true, Case::off,
         QStringLiteral("Turn it on to send to “Fretvane Loopback”. Your own output stays as it is."),
         MeetingTint::secondary, false},
        {"on, running, the engine not sending yet", Kind::running, false, true, true, Case::starting,
         QStringLiteral("Starting…"), MeetingTint::warn, true},
        {"on, audio stopped", Kind::stopped, false, true, true, Case::audioOff,
         QStringLiteral("Audio is off: start it to send to the call."), MeetingTint::warn, true},
        {"on, audio failed, a stale send flag", Kind::failed, true, true, true, Case::audioOff,
         QStringLiteral("Audio is off: start it to send to the call."), MeetingTint::warn, true},
        {"on, waiting for permission", Kind::needsPermission, false, true, true, Case::audioOff,
         QStringLiteral("Audio is off: start it to send to the call."), MeetingTint::warn, true},
    };
    // Each row starts from the complete setup and changes only what it names, so no state passes
    // from one row to the next.
    for (const Row& r : rows) {
        MeetingFacts f = setUp();
        f.state = r.state;
        f.engineSends = r.sends;
        f.meetingMode = r.on;
        // outputUID still points at the speakers, but the list no longer holds them, so the name
        // lookup fails and the text ends in "on ?." instead of leaving a gap.
        if (!r.outputListed) f.devices = {kSend, kMic};
        const MeetingPresentation p = MeetingPresentation::of(f);
        EXPECT_EQ(p.status.kind, r.want) << r.what;
        EXPECT_EQ(p.status.text, r.text) << r.what;
        EXPECT_EQ(p.status.tint, r.tint) << r.what;
        // In each row the steps agree with the switch, not with the sending: they go as soon as
        // the switch is off, even while the status still reads live.
        EXPECT_EQ(p.showsSteps, r.steps) << r.what;
        // Both conditions are needed. The failed row has its send flag set, and going by that flag
        // alone would leave the test button enabled with no audio running.
        EXPECT_EQ(p.testEnabled, r.state == Kind::running && r.sends) << r.what;
        EXPECT_EQ(p.switchOn, r.on) << r.what;
        // A send device is present in all the rows, and that is enough here: stopped audio or a
        // missing permission doesn't lock the switch. The guidance test has the opposite case,
        // without a device.
        EXPECT_TRUE(p.switchEnabled) << r.what;
        // The dimming follows the switch too, so the row that still sends after switching off is
        // drawn at 0.55 although its status is live.
        EXPECT_EQ(p.levelsOpacity, r.on ? 1.0 : 0.55) << r.what;
    }
}

// The microphone name is optional. While it is there, the sentence and the copy button both use
// it. Without it both fall back to the send device's name, and the sentence changes to "the one
// that carries", since that name is not the microphone's own.
TEST(MeetingPanel, StepOneNamesAndCopiesTheMicrophoneOrTheSendDevice) {
    MeetingFacts f = setUp();
    MeetingPresentation p = MeetingPresentation::of(f);
    EXPECT_EQ(p.stepOne, QStringLiteral("In your meeting app, set the microphone to “Fretvane Microphone”."));
    EXPECT_EQ(p.stepOneCopy, QStringLiteral("Fretvane Microphone"));
    f.microphoneName.reset();
    p = MeetingPresentation::of(f);
    EXPECT_EQ(p.stepOne,
              QStringLiteral(
                  "In your meeting app, set the microphone to the one that carries “Fretvane Loopback”."));
    EXPECT_EQ(p.stepOneCopy, QStringLiteral("Fretvane Loopback"));
}

TEST(MeetingPanel, CopyLabelOverAClock) {
    // The time is handed to each call, so the test never sleeps. The starting point is the clock's
    // epoch, and only the distances from it matter.
    const CopiedText::Clock::time_point t0{};
    const QString name = QStringLiteral("Fretvane Microphone");
    const QString label = QStringLiteral("Copy Name");
    CopiedText copied;
    EXPECT_EQ(copied.label(label, name, t0), label);
    // Before the first copy there is no deadline.
    EXPECT_EQ(copied.until(), std::nullopt);
    copied.copy(name, t0);
    copied.copy(name, t0 + 1s); // a second click does not prolong it
    struct Row {
        std::chrono::milliseconds at;
        const char* want;
    };
    // The end is exclusive: at 1499 ms the button still says "Copied", at exactly 1500 ms it is
    // back to its label.
    for (const Row& r : std::vector<Row>{{0ms, "Copied"},
                                         {1000ms, "Copied"},
                                         {1499ms, "Copied"},
                                         {1500ms, "Copy Name"},
                                         {2400ms, "Copy Name"}})
        EXPECT_EQ(copied.label(label, name, t0 + r.at), QString::fromUtf8(r.want)) << r.at.count();
    // The deadline counts from the first click. Had the click at 1 s restarted it, this would be
    // 2500 ms and the row at 2400 ms would still say "Copied".
    EXPECT_EQ(copied.until(), t0 + 1500ms);
    // The text to copy changes while "Copied" shows: the label at once.
    copied.copy(name, t0 + 3s);
    EXPECT_EQ(copied.label(label, name, t0 + 3100ms), QStringLiteral("Copied"));
    // "Copied" belongs to the text that was copied, not to the button. At 3100 ms the deadline of
    // 4500 ms is still ahead, yet another text gets the plain label because that one isn't on the
    // clipboard.
    EXPECT_EQ(copied.label(label, QStringLiteral("Fretvane Loopback"), t0 + 3100ms), label);
    // A click after it went back shows "Copied" anew for the whole time.
    copied.copy(name, t0 + 5s);
    // The click at 5 s comes after the deadline of 4500 ms, so it counts and runs to 6500 ms,
    // which leaves 6400 ms inside.
    EXPECT_EQ(copied.label(label, name, t0 + 6400ms), QStringLiteral("Copied"));
}

TEST(MeetingPanel, LevelTextsAndSliderRounding) {
    struct Text {
        float db;
        bool muted;
        const char* want;
    };
    // Zero carries a plus sign, and -0.4 is rounded before the sign is chosen, so it must read "+0
    // dB" and not "-0 dB". Muting replaces the number altogether.
    for (const Text& t : std::vector<Text>{{0, false, "+0 dB"},
                                           {-24, false, "-24 dB"},
                                           {12, false, "+12 dB"},
                                           {-6, false, "-6 dB"},
                                           {-0.4f, false, "+0 dB"},
                                           {-6, true, "Muted"}})
        EXPECT_EQ(fv::meetingLevelText(t.db, t.muted), QString::fromUtf8(t.want)) << t.db;
    struct Move {
        double position;
        float want;
    };
    // Halves round away from zero: -6.5 gives -7 and 0.5 gives 1. Positions outside the range are
    // clamped to its ends, -30 to -24 and 40 to 12.
    for (const Move& m : std::vector<Move>{
             {-6.4, -6}, {-6.5, -7}, {0.5, 1}, {-0.4, 0}, {-30, -24}, {40, 12}, {11.6, 12}, {-23.5, -24}}) {
        const float got = fv::meetingLevelFromSlider(m.position);
        EXPECT_EQ(got, m.want) << m.position;
        // Negative zero compares equal to zero, so the check above would let it through. Rounding
        // -0.4 can produce it, hence the separate look at the sign bit.
        EXPECT_FALSE(std::signbit(got) && got == 0.0f) << "negative zero from " << m.position;
    }

    MeetingFacts f = setUp();
    f.voiceDb = -6;
    // Muting hides the level but doesn't change it: once the flag is cleared below, the same -6
    // shows again. The guitar's text is unaffected by it.
    f.voiceMuted = true;
    MeetingPresentation p = MeetingPresentation::of(f);
    EXPECT_EQ(p.voiceText, QStringLiteral("Muted"));
    EXPECT_EQ(p.voiceTint, MeetingTint::bad);
    EXPECT_EQ(p.muteSymbol, QStringLiteral("mic.slash.fill"));
    EXPECT_EQ(p.muteName, QStringLiteral("Unmute your voice"));
    EXPECT_EQ(p.rigText, QStringLiteral("+0 dB"));
    f.voiceMuted = false;
    p = MeetingPresentation::of(f);
    EXPECT_EQ(p.voiceText, QStringLiteral("-6 dB"));
    EXPECT_EQ(p.muteSymbol, QStringLiteral("mic.fill"));
    EXPECT_EQ(p.muteHelp, QStringLiteral("Mute your voice and keep sending the guitar"));
}

// The send picker appears only when there is more than one candidate, the channel picker only when
// the microphone has more than one input. The stored channel is a wish that may not fit the
// current microphone, so the index shown is limited to its last input.
TEST(MeetingPanel, RoutingPickers) {
    struct Row {
        const char* what;
        std::vector<AudioDevice> candidates;
        std::optional<AudioDevice> mic;
        int storedChannel;
        bool sendPicker;
        int sendIndex;
        bool channelPicker;
        int channelIndex;
    };
    // With {kOther, kSend} the index is 1 because setUp chose kSend. A stored channel of 3 on two
    // inputs becomes min(3, 2 - 1) = 1, and on one input it becomes 0.
    const std::vector<Row> rows = {
        {"one candidate: no send row", {kSend}, kMic, 0, false, 0, false, 0},
        {"two: the current one selected", {kOther, kSend}, kMic, 0, true, 1, false, 0},
        {"one input: no channel picker, whatever is stored", {kSend}, kMic, 3, false, 0, false, 0},
        {"stored 3 on two inputs shows the second", {kSend}, kInterface, 3, false, 0, true, 1},
        {"stored 0 on two inputs", {kSend}, kInterface, 0, false, 0, true, 0},
    };
    for (const Row& r : rows) {
        MeetingFacts f = setUp();
        f.candidates = r.candidates;
        f.mic = r.mic;
        f.micChannel = r.storedChannel;
        // Two names are given even for the microphone with one input, so the picker hidden there
        // follows from the device's input count and not from the list of names.
        f.micChannelNames = {QStringLiteral("1"), QStringLiteral("2")};
        const MeetingPresentation p = MeetingPresentation::of(f);
        EXPECT_EQ(p.showsSendPicker, r.sendPicker) << r.what;
        EXPECT_EQ(p.sendIndex, r.sendIndex) << r.what;
        EXPECT_TRUE(p.hasMic) << r.what;
        // The index refers to the list of microphones in setUp, where the interface comes first.
        EXPECT_EQ(p.micIndex, r.mic->uid == kInterface.uid ? 0 : 1) << r.what;
        EXPECT_EQ(p.showsChannelPicker, r.channelPicker) << r.what;
        EXPECT_EQ(p.channelIndex, r.channelIndex) << r.what;
    }
    MeetingFacts f = setUp();
    // Without a microphone there are no inputs to count, and the channel picker has to stay hidden
    // rather than fail on the empty value.
    f.mic.reset();
    f.mics.clear();
    EXPECT_FALSE(MeetingPresentation::of(f).hasMic);
    EXPECT_FALSE(MeetingPresentation::of(f).showsChannelPicker);
}

// One set of facts is carried through the whole test and changed a field at a time, so each block
// builds on the one before. It never gets a send device, which is why guidance stands in place of
// the setup all the way.
TEST(MeetingPanel, GuidanceWithAndWithoutASoundServer) {
    MeetingFacts f;
    f.state = EngineState::Kind::running;
    f.error = QStringLiteral("Couldn't make the loopback device: refused");
    f.soundServer = fv::SoundServerAnswer::runs;
    MeetingPresentation p = MeetingPresentation::of(f);
    // The lines below dereference the guidance, so the test must stop here if there is none.
    ASSERT_TRUE(p.guidance);
    EXPECT_FALSE(p.setup);
    EXPECT_FALSE(p.switchEnabled);
    EXPECT_EQ(p.error, f.error);
    EXPECT_TRUE(p.guidance->offersCreate);
    EXPECT_TRUE(p.guidance->createEnabled);
    EXPECT_EQ(p.guidance->createTitle, QStringLiteral("Create Loopback Device"));
    EXPECT_EQ(p.guidance->createHelp,
              QStringLiteral("Adds “Fretvane Loopback” and “Fretvane Microphone” to the "
                             "sound server until it restarts"));
    EXPECT_EQ(p.guidance->command, fv::SoundServer::terminalCommand());
    EXPECT_TRUE(p.guidance->offerText.isEmpty());
    EXPECT_TRUE(p.guidance->offers.empty());

    // While the pair is being made the button stays in place under another title, disabled, so it
    // can't be pressed a second time.
    f.creating = true;
    p = MeetingPresentation::of(f);
    EXPECT_EQ(p.guidance->createTitle, QStringLiteral("Creating…"));
    EXPECT_FALSE(p.guidance->createEnabled);

    // A server that took the connection and never answered (stopped, hung) is there: the same way to
    // make the pair, which waits until it answers, and no talk of a missing server.
    f.creating = false;
    f.soundServer = fv::SoundServerAnswer::notAnswering;
    p = MeetingPresentation::of(f);
    EXPECT_TRUE(p.guidance->offersCreate);
    // Here creating is false again, so it is the silent server that disables the button, and the
    // title goes back to the normal one.
    EXPECT_FALSE(p.guidance->createEnabled);
    EXPECT_EQ(p.guidance->createTitle, QStringLiteral("Create Loopback Device"));
    EXPECT_EQ(p.guidance->command, fv::SoundServer::terminalCommand());
    EXPECT_TRUE(p.guidance->explanation.contains(QStringLiteral("isn't answering")));
    EXPECT_FALSE(p.guidance->explanation.contains(QStringLiteral("no sound server")));

    // Without a server there is nothing to add the pair to, so the button goes and the terminal
    // command becomes the one that loads the ALSA loopback module.
    f.soundServer = fv::SoundServerAnswer::absent;
    p = MeetingPresentation::of(f);
    EXPECT_FALSE(p.guidance->offersCreate);
    EXPECT_EQ(p.guidance->commandLead, QStringLiteral("In a terminal:"));
    EXPECT_EQ(p.guidance->command, QStringLiteral("sudo modprobe snd-aloop"));
    EXPECT_TRUE(p.guidance->explanation.endsWith(QStringLiteral("the ALSA loopback card serves as well.")));

    // Six unranked candidates: four offers in list order; the switch stays disabled.
    for (const char* name : {"V1", "V2", "V3", "V4", "V5", "V6"})
        f.candidates.push_back(device(name, 0, 2, true));
    p = MeetingPresentation::of(f);
    // The list is cut from six to four. The size is asserted because the loop indexes into it.
    ASSERT_EQ(p.guidance->offers.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(p.guidance->offers[i].name, f.candidates[i].name);
    EXPECT_FALSE(p.guidance->offerText.isEmpty());
    // Candidates alone don't enable the switch: one of them has to be chosen first.
    EXPECT_FALSE(p.switchEnabled);
    EXPECT_EQ(fv::meetingUseTitle(QStringLiteral("V1")), QStringLiteral("Use “V1”"));
}

// The command is compared character by character because users paste it into a shell. The outer
// double quotes keep the argument one word, the escaped ones reach pactl, and the single quotes
// hold the description with its space. The second command runs only if the first succeeded, since
// its master is the monitor of the sink the first one makes.
TEST(MeetingPanel, TheTerminalCommandMakesThePairTheServiceMakes) {
    EXPECT_EQ(fv::SoundServer::terminalCommand(),
              QStringLiteral("pactl load-module module-null-sink sink_name=fretvane_loopback "
                             "\"sink_properties=\\\"device.description='Fretvane Loopback'\\\"\" && "
                             "pactl load-module module-remap-source master=fretvane_loopback.monitor "
                             "source_name=fretvane_microphone "
                             "\"source_properties=\\\"device.description='Fretvane Microphone'\\\"\""));
    // The service's own arguments carry the same names and descriptions.
    for (const QString& part : fv::SoundServer::sinkArguments().split(QLatin1Char(' '))) {
        // The sink name has no space, so splitting at spaces leaves this part whole. A description
        // with a space would come out in pieces.
        if (part.startsWith(QLatin1String("sink_name="))) {
            EXPECT_TRUE(fv::SoundServer::terminalCommand().contains(part));
        }
    }
    EXPECT_TRUE(
        fv::SoundServer::sourceArguments().contains(QLatin1String("master=fretvane_loopback.monitor")));
}

// The level, mute and "Use" clicks through a model that keeps its settings.
class MeetingPanelClicks : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so the folder exists when the paths are
    // built. Each test gets its own settings file and finds no levels stored by an earlier one.
    MeetingPanelClicks() {
        fv::AppServices s;
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.createEngine = [] { return fv::test::sharedEngine(); };
        model = std::make_unique<fv::AppModel>(true, s);
    }
    // Reads the settings rather than the model's value, so a test can tell a write from a change
    // of value.
    std::optional<double> stored(const char* key) {
        return model->settings().doubleValue(QString::fromLatin1(key));
    }
    // Declared before the model and so destroyed after it: the folder is still there while the
    // model shuts down.
    QTemporaryDir dir;
    std::unique_ptr<fv::AppModel> model;
};

// Two effects are kept apart here: observers hear only of a changed value, while the setting is
// written on each move. -6.5 rounds to -7, a change, so the observer is told once.
TEST_F(MeetingPanelClicks, AMoveStoresAndPushesEvenWhenItRoundsToTheStoredLevel) {
    int told = 0;
    const fv::Subscription watch = model->meetingVoiceDb.subscribe([&] { ++told; });
    fv::setMeetingLevel(*model, fv::MeetingLevel::voice, -6.5);
    EXPECT_EQ(model->meetingVoiceDb(), -7.0f);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(stored("meeting.voiceDb"), -7.0);
    // Something else wrote the setting; a move to the same whole level writes it again, telling nobody.
    model->settings().setDouble(QStringLiteral("meeting.voiceDb"), 3.0);
    // -6.8 rounds to -7, which the model already holds, so the count stays at 1. The 3.0 in the
    // settings must still be overwritten, or the next start would bring back a level the user
    // never chose.
    fv::setMeetingLevel(*model, fv::MeetingLevel::voice, -6.8);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(stored("meeting.voiceDb"), -7.0);

    fv::setMeetingLevel(*model, fv::MeetingLevel::rig, 0.5);
    EXPECT_EQ(model->meetingRigDb(), 1.0f);
    EXPECT_EQ(stored("meeting.rigDb"), 1.0);
    // The two levels are independent: moving the guitar leaves the voice where it was.
    EXPECT_EQ(model->meetingVoiceDb(), -7.0f);

    fv::toggleMeetingVoiceMute(*model);
    EXPECT_TRUE(model->meetingVoiceMuted());
    fv::toggleMeetingVoiceMute(*model);
    EXPECT_FALSE(model->meetingVoiceMuted());
}

TEST_F(MeetingPanelClicks, UseChoosesTheDeviceAndSwitchesOn) {
    // The candidates are read from the model's device list, so that list is refreshed first.
    model->refreshDevices();
    // This is a copy, so the reference taken from it below stays valid while the model changes its
    // own state.
    const std::vector<AudioDevice> candidates = model->meetingDevices();
    ASSERT_FALSE(candidates.empty()) << "the simulated loopback device is a candidate";
    const AudioDevice& pick = candidates.back();
    fv::useMeetingDevice(*model, pick.uid);
    EXPECT_EQ(model->meetingDeviceUID(), std::optional(pick.uid));
    EXPECT_TRUE(model->meetingMode());
    // A stored uid is not enough: the model must also resolve it to a device that is present. It
    // is asserted because the next line dereferences it.
    ASSERT_TRUE(model->meetingDevice());
    EXPECT_EQ(model->meetingDevice()->uid, pick.uid);
}

} // namespace

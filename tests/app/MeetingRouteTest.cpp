// Which devices the Meeting Mode self-check uses, and what it says when it can't be set up.
#include "devtools/MeetingSelfCheck.h"
#include "meeting/SoundServer.h"

#include <gtest/gtest.h>

namespace fv {
namespace {

using DevTools::pickMeetingRoute;

// Checks how the self-check picks its output, send and listening devices from a device list, the
// three options and a flag for the sound server. Made-up devices go straight to pickMeetingRoute,
// so no real audio hardware is involved. A table covers both the complete routes and the set-ups
// that stop early with a message, and two further tests pin the advice given without a sound
// server and the wording of the voice note. The devices are shared constants, told apart by their
// channel counts and flags, so changing one can alter the expected result of several cases.
AudioDevice device(const char* name, const char* uid, int inputs, int outputs, bool builtIn, bool isVirtual,
                   bool defaultOutput = false) {
    AudioDevice d;
    d.name = QString::fromUtf8(name);
    d.uid = QString::fromUtf8(uid);
    d.inputs = inputs;
    d.outputs = outputs;
    d.isBuiltIn = builtIn;
    d.isVirtual = isVirtual;
    d.isDefaultOutput = defaultOutput;
    return d;
}

const AudioDevice kCard = device("Analog Stereo", "hw:CARD=PCH,DEV=0", 2, 2, true, false);
// The one device here flagged as the default output. It isn't built in, so it gives way to kCard
// when both are listed.
const AudioDevice kServer = device("Default (sound server)", "default", 2, 2, false, false, true);
const AudioDevice kHeadset = device("USB Headset", "hw:CARD=Headset,DEV=0", 1, 2, false, false);
const AudioDevice kLoopback =
    device("Fretvane Loopback", "pulse:DEVICE=fretvane_loopback", 0, 2, false, true);
// The listening half of the pair: with 0 outputs it can't be sent to, and it is left out of the
// "virtual devices found" line although it is virtual.
const AudioDevice kMicrophone =
    device("Fretvane Microphone", "pulse:DEVICE=fretvane_microphone", 2, 0, false, true);
// Has channels both ways, so what is sent to it can be heard at its own input without a partner.
const AudioDevice kBoth = device("Loopback Bus", "loopbus", 2, 2, false, true);
// Output-only like kLoopback, but not half of that pair: it still counts as a send candidate when
// alone, and the run then stops for want of an input.
const AudioDevice kSendOnly = device("Call Bus", "pulse:DEVICE=call_bus", 0, 2, false, true);

struct Case {
    const char* what;
    std::vector<AudioDevice> devices;
    // The options as given, each matched against a device's name or uid; an empty one leaves the
    // choice to the list.
    std::optional<QString> out, send, hear;
    QStringList lines;                                // printed before the engine starts
    // Fill all three or none: the loop tests only `output` before it dereferences the other two.
    std::optional<QString> output, sendTo, listening; // names; none when the run can't be set up
    bool voiceChecked = false;
};

TEST(MeetingCheckRoute, DevicesAreChosenAsTheOptionsAndTheListSay) {
    // The counts are the device's own: kLoopback has 2 outputs and 0 inputs, hence "(2 out, 0
    // in)".
    const QString found = QStringLiteral("virtual devices found: Fretvane Loopback (2 out, 0 in)");
    const QString none = QStringLiteral("virtual devices found: none");
    // kServer stands before kCard on purpose: choosing "Analog Stereo" then shows that being built
    // in outweighs both list order and the default flag.
    const std::vector<AudioDevice> desktop = {kServer, kCard, kHeadset, kLoopback, kMicrophone};
    // An unknown output or send name falls back to the automatic choice, while an unknown
    // listening name ends the run. For "Nowhere" the found line is still printed, then the message
    // names the send device, Fretvane Loopback, and no route is returned.
    const std::vector<Case> cases = {
        {"the built-in output, the first candidate and the loopback's microphone",
         desktop,
         {},
         {},
         {},
         {found},
         "Analog Stereo",
         "Fretvane Loopback",
         "Fretvane Microphone",
         false},
        {"devices named by uid, a real microphone heard",
         desktop,
         QStringLiteral("default"),
         QStringLiteral("pulse:DEVICE=fretvane_loopback"),
         QStringLiteral("USB Headset"),
         {found},
         "Default (sound server)",
         "Fretvane Loopback",
         "USB Headset",
         true},
        {"names that match nothing fall back for the output and the send",
         desktop,
         QStringLiteral("Nothing"),
         QStringLiteral("Nothing"),
         {},
         {found},
         "Analog Stereo",
         "Fretvane Loopback",
         "Fretvane Microphone",
         false},
        {"without a built-in output, the default one",
         {kHeadset, kServer, kLoopback, kMicrophone},
         {},
         {},
         {},
         {found},
         "Default (sound server)",
         "Fretvane Loopback",
         "Fretvane Microphone",
         false},
        {"a virtual device with an input of its own is heard there",
         {kCard, kBoth},
         {},
         {},
         {},
         {QStringLiteral("virtual devices found: Loopback Bus (2 out, 2 in)")},
         "Analog Stereo",
         "Loopback Bus",
         "Loopback Bus",
         false},
        {"a send named outright need not be a candidate",
         {kCard, kHeadset, kBoth},
         {},
         QStringLiteral("USB Headset"),
         {},
         {QStringLiteral("virtual devices found: Loopback Bus (2 out, 2 in)")},
         "Analog Stereo",
         "USB Headset",
         "USB Headset",
         false},
        {"no output at all",
         {kMicrophone},
         {},
         {},
         {},
         {QStringLiteral("no output device")},
         {},
         {},
         {},
         false},
        {"nothing to send to",
         {kCard, kHeadset},
         {},
         {},
         {},
         {none, QStringLiteral("No virtual audio device to send to. Make Fretvane's own in the "
                               "Meeting Mode panel, or with: ") +
                    SoundServer::terminalCommand()},
         {},
         {},
         {},
         false},
        {"a listening device that isn't there",
         desktop,
         {},
         {},
         QStringLiteral("Nowhere"),
         {found, QStringLiteral("Fretvane Loopback has no input to listen at; name one with --hear")},
         {},
         {},
         {},
         false},
        {"half of the pair is no send device: the pair is made again",
         {kCard, kLoopback},
         {},
         {},
         {},
         {none, QStringLiteral("No virtual audio device to send to. Make Fretvane's own in the "
                               "Meeting Mode panel, or with: ") +
                    SoundServer::terminalCommand()},
         {},
         {},
         {},
         false},
        {"an output-only send without a partner",
         {kCard, kSendOnly},
         {},
         {},
         {},
         {QStringLiteral("virtual devices found: Call Bus (2 out, 0 in)"),
          QStringLiteral("Call Bus has no input to listen at; name one with --hear")},
         {},
         {},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DevTools::MeetingPick pick = pickMeetingRoute(c.devices, c.out, c.send, c.hear, true);
        EXPECT_EQ(pick.lines, c.lines);
        // Stops the whole test on a mismatch, since the lines below dereference the expected names
        // whenever a route exists.
        ASSERT_EQ(pick.route.has_value(), c.output.has_value());
        if (!pick.route) continue;
        EXPECT_EQ(pick.route->output.name, *c.output);
        EXPECT_EQ(pick.route->send.name, *c.sendTo);
        EXPECT_EQ(pick.route->listening.name, *c.listening);
        // A missing note means the voice is checked, hence the negation; among these cases that
        // happens where the USB headset listens while the loopback is sent to.
        EXPECT_EQ(!pick.route->voiceNote, c.voiceChecked);
    }
}

TEST(MeetingCheckRoute, WithoutASoundServerTheLoopbackCardIsAdvised) {
    const DevTools::MeetingPick pick = pickMeetingRoute({kCard}, {}, {}, {}, false);
    // Index 1 is the advice, after the "virtual devices found" line. value() gives an empty string
    // when the list is shorter, so the comparison fails instead of reading out of range.
    EXPECT_EQ(pick.lines.value(1),
              QStringLiteral("No virtual audio device to send to. Make Fretvane's own in the "
                             "Meeting Mode panel, or with: sudo modprobe snd-aloop"));
}

TEST(MeetingCheckRoute, TheNoteSaysWhyTheVoiceIsntChecked) {
    const auto own = pickMeetingRoute({kCard, kBoth}, {}, {}, {}, true).route;
    // Both optionals are tested before the text is read: the route may be missing, or present
    // without a note.
    ASSERT_TRUE(own && own->voiceNote);
    EXPECT_EQ(*own->voiceNote,
              QStringLiteral("      (the voice isn't checked: Loopback Bus is its own input, and a "
                             "real microphone would be needed)"));
    // Here the input belongs to another device than the send, so the note names both, where the
    // case above names one device as its own input.
    const auto partner = pickMeetingRoute({kCard, kLoopback, kMicrophone}, {}, {}, {}, true).route;
    ASSERT_TRUE(partner && partner->voiceNote);
    EXPECT_EQ(*partner->voiceNote,
              QStringLiteral("      (the voice isn't checked: Fretvane Microphone hears what is "
                             "sent to Fretvane Loopback, and a real microphone would be needed)"));
}

} // namespace
} // namespace fv

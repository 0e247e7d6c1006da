#include "audio/AudioChoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fv::AudioConfig;
using fv::AudioDevice;

// Flags for device(), all false unless named, so a plain device needs no argument. The constants
// below use designated initializers, which C++ requires in declaration order: moving a field here
// breaks those that name several.
struct Kind {
    bool builtIn = false;
    bool bluetooth = false;
    bool isVirtual = false;
    bool defaultIn = false;
    bool defaultOut = false;
};

// Uses the uid as the name too. Channel counts decide which side a device can serve: 0 inputs
// makes it output-only, 0 outputs input-only.
AudioDevice device(const char* uid, int inputs, int outputs, Kind k = {}) {
    AudioDevice d;
    d.uid = QString::fromLatin1(uid);
    d.name = d.uid;
    d.inputs = inputs;
    d.outputs = outputs;
    d.isBuiltIn = k.builtIn;
    d.isBluetooth = k.bluetooth;
    d.isVirtual = k.isVirtual;
    d.isDefaultInput = k.defaultIn;
    d.isDefaultOutput = k.defaultOut;
    return d;
}

// The usual laptop pair: two one-way devices, each the system default for its own side. A row that
// falls back to both must therefore find input and output separately.
const AudioDevice mic = device("mic", 1, 0, {.builtIn = true, .defaultIn = true});
const AudioDevice speakers = device("speakers", 0, 2, {.builtIn = true, .defaultOut = true});
// No flags at all, which is what makes it count as an interface. It wins over mic and speakers
// although they are the system defaults.
const AudioDevice interface2 = device("iface", 2, 2);
// Wide enough to tell a real range check from a fixed limit: channels 5 and 7 are valid here but
// not on the two-channel iface.
const AudioDevice interface8 = device("iface8", 8, 8);
const AudioDevice loopback = device("loop", 2, 2, {.isVirtual = true});
// Virtual and default output at once, so a row can show that the default flag does not outweigh
// the virtual one. The speakers carry the default flag as well and are taken instead.
const AudioDevice nullSink = device("null", 0, 2, {.isVirtual = true, .defaultOut = true});
// Default input over Bluetooth, passed over for mic when nothing is stored. Compare the next
// device: Bluetooth is accepted for a default output, so the flag counts differently on the two
// sides.
const AudioDevice headset = device("headset", 1, 2, {.bluetooth = true, .defaultIn = true});
const AudioDevice btSpeaker = device("bt-out", 0, 2, {.bluetooth = true, .defaultOut = true});
// A desktop: the cards' hw: devices (held by the server) come first, then the sound server's own PCMs,
// whose "default" is the system default both ways.
const AudioDevice serverDefault = device("default", 2, 2, {.defaultIn = true, .defaultOut = true});
// Same channels as serverDefault but without its default flags. Rows place it before and after
// serverDefault, and "default" is expected either way.
const AudioDevice serverPulse = device("pulse", 2, 2);
const AudioDevice serverPipewire = device("pipewire", 2, 2);
// The built-in card as seen beside a sound server, where the server's PCM holds the default flags.
// The next constant is the same card, with the same uid, when no server runs and the card itself
// is the default.
const AudioDevice hwBuiltIn = device("hw:CARD=PCH,DEV=0", 2, 2, {.builtIn = true});
const AudioDevice hwBuiltInDefault =
    device("hw:CARD=PCH,DEV=0", 2, 2, {.builtIn = true, .defaultIn = true, .defaultOut = true});
// Has the same shape as iface, yet loses to serverDefault when both are present. Without a server
// it wins over the built-in card.
const AudioDevice hwUsb = device("hw:CARD=USB,DEV=0", 2, 2);
const AudioDevice hwLoopback = device("hw:CARD=Loopback,DEV=0", 2, 2, {.isVirtual = true});
const AudioDevice serverNullSink = device("fretvane-send", 0, 2, {.isVirtual = true});
const AudioDevice bluealsa = device("bluealsa", 1, 2, {.bluetooth = true});

// One row for resolveConfig: a stored choice and the devices present go in, the configuration to
// open comes out.
struct Case {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits and underscores, or GoogleTest rejects it.
    const char* name;
    // A uid takes three forms: a device, "" for no choice yet, and "none" for deliberately no
    // input. "none" is kept with its channel, even 3 or with no devices at all, while "" is filled
    // in if something suitable is present.
    AudioConfig stored;
    // Order matters: without a default, the first device with channels on that side is expected.
    // Several rows list the unwanted device first, so that simply taking the first one fails.
    std::vector<AudioDevice> present;
    // A side that changes device starts at channel 0 while the other side keeps its own: "gone" 1
    // with "speakers" 1 becomes "mic" 0 with "speakers" 1.
    AudioConfig expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case. Without it a failing row is printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

AudioConfig cfg(const char* in, int inCh, const char* out, int outCh) {
    // Buffer size and sample rate are the same for every row. The resolveConfig test repeats both
    // numbers, so change them together.
    return AudioConfig{QString::fromLatin1(in), inCh, QString::fromLatin1(out), outCh, 256, 48000};
}

class ResolveConfig : public ::testing::TestWithParam<Case> {};

TEST_P(ResolveConfig, OpensThePresentDevices) {
    const Case& c = GetParam();
    // A stored device is kept if it is present and has channels on that side; its channel must lie
    // from 0 to the count minus one. So 5 stays on iface8, while 5 and -1 on iface both become 0.
    const AudioConfig got = fv::resolveConfig(c.stored, c.present);
    // Compared as std::string so that a mismatch prints readable text.
    EXPECT_EQ(got.inputUID.toStdString(), c.expected.inputUID.toStdString());
    EXPECT_EQ(got.inputChannel, c.expected.inputChannel);
    EXPECT_EQ(got.outputUID.toStdString(), c.expected.outputUID.toStdString());
    EXPECT_EQ(got.outputChannel, c.expected.outputChannel);
    // Choosing devices must leave these two untouched, whichever device is opened.
    EXPECT_EQ(got.bufferFrames, 256);
    EXPECT_EQ(got.sampleRate, 48000);
}

// With nothing stored, an interface serves both sides: {mic, speakers, interface2} gives "iface"
// twice. Otherwise each side finds its own default, then the first suitable device. A missing
// output follows a kept input that has outputs: "iface" with "gone" gives "iface" 0, although
// speakers are the default. With input "none" the output is speakers even though iface is listed
// first.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveConfig,
    ::testing::Values(
        Case{"NoInputStaysWhateverIsPresent",
             cfg("none", 3, "", 0),
             {interface2, mic, speakers},
             cfg("none", 3, "speakers", 0)},
        Case{"NoInputWithNoDevicesAtAll", cfg("none", 1, "", 0), {}, cfg("none", 1, "", 0)},
        Case{"PresentDevicesAreKeptWithTheirChannels",
             cfg("mic", 0, "iface", 1),
             {interface2, mic, speakers},
             cfg("mic", 0, "iface", 1)},
        Case{"EmptyChoiceTakesTheInterfaceBothWays",
             cfg("", 0, "", 0),
             {mic, speakers, interface2},
             cfg("iface", 0, "iface", 0)},
        Case{"EmptyChoiceWithOnlyBuiltInsTakesTheDefaults",
             cfg("", 0, "", 0),
             {speakers, mic},
             cfg("mic", 0, "speakers", 0)},
        Case{"AnUnpluggedInputFallsBackWithChannelReset",
             cfg("gone", 1, "speakers", 1),
             {mic, speakers},
             cfg("mic", 0, "speakers", 1)},
        Case{"AnUnpluggedOutputFollowsTheInputDevice",
             cfg("iface", 1, "gone", 1),
             {speakers, interface2},
             cfg("iface", 1, "iface", 0)},
        Case{"WithoutADefaultTheFirstInputAndOutput",
             cfg("", 0, "", 0),
             {device("in-a", 1, 0, {.builtIn = true}), device("out-a", 0, 2, {.builtIn = true})},
             cfg("in-a", 0, "out-a", 0)},
        Case{"NoInputDeviceLeavesTheInputEmpty", cfg("", 2, "", 0), {speakers}, cfg("", 0, "speakers", 0)},
        Case{"NoOutputDeviceLeavesTheOutputEmpty", cfg("", 0, "", 1), {mic}, cfg("mic", 0, "", 0)},
        Case{"AChannelBeyondTheDeviceResetsToZero",
             cfg("iface", 5, "iface", 3),
             {interface2},
             cfg("iface", 0, "iface", 0)},
        Case{"AChannelWithinAWideDeviceIsKept",
             cfg("iface8", 5, "iface8", 7),
             {interface8},
             cfg("iface8", 5, "iface8", 7)},
        Case{"ANegativeChannelResetsToZero",
             cfg("iface", -1, "iface", -2),
             {interface2},
             cfg("iface", 0, "iface", 0)},
        // Devices the rig would be silent or late on are never chosen by themselves...
        Case{"ALoopbackIsNotTakenForAnInterface",
             cfg("", 0, "", 0),
             {loopback, mic, speakers},
             cfg("mic", 0, "speakers", 0)},
        Case{"AVirtualDefaultOutputIsPassedOver",
             cfg("", 0, "", 0),
             {nullSink, mic, speakers},
             cfg("mic", 0, "speakers", 0)},
        // The server's loopbacks and null sinks are virtual; its own PCMs are not.
        Case{"OnlyLoopbacksAndNullSinksMeansNoneFound",
             cfg("", 0, "", 0),
             {loopback, nullSink, serverNullSink},
             cfg("", 0, "", 0)},
        Case{"TheServersPcmBesideItsLoopbackAndNullSinkIsFound",
             cfg("", 0, "", 0),
             {hwLoopback, serverDefault, serverPulse, serverNullSink},
             cfg("default", 0, "default", 0)},
        Case{"ABluetoothHeadsetIsNoInstrumentInput",
             cfg("", 0, "", 0),
             {headset, mic, speakers},
             cfg("mic", 0, "speakers", 0)},
        Case{"ABluetoothDefaultOutputIsFine",
             cfg("", 0, "", 0),
             {mic, device("plain-out", 0, 2, {.builtIn = true}), btSpeaker},
             cfg("mic", 0, "bt-out", 0)},
        // A desktop with a sound server: its PCM is the device a player means.
        Case{"ADesktopOpensTheServersDefaultBothWays",
             cfg("", 0, "", 0),
             {hwBuiltIn, serverDefault, serverPulse},
             cfg("default", 0, "default", 0)},
        Case{"AUsbCardTheServerHoldsIsPassedOverForTheServersDefault",
             cfg("", 0, "", 0),
             {hwUsb, hwBuiltIn, serverPulse, serverDefault},
             cfg("default", 0, "default", 0)},
        Case{"AServerWithoutAnyCardStillPlays",
             cfg("", 0, "", 0),
             {serverDefault},
             cfg("default", 0, "default", 0)},
        Case{"APipewireDesktopOpensItsDefault",
             cfg("", 0, "", 0),
             {hwBuiltIn, hwUsb, serverDefault, serverPipewire, serverPulse},
             cfg("default", 0, "default", 0)},
        Case{"AChosenServerPcmIsKept",
             cfg("pulse", 1, "pulse", 1),
             {hwBuiltIn, serverDefault, serverPulse},
             cfg("pulse", 1, "pulse", 1)},
        Case{"AChosenCardBehindTheServerIsKept",
             cfg("hw:CARD=USB,DEV=0", 1, "hw:CARD=USB,DEV=0", 0),
             {hwBuiltIn, hwUsb, serverDefault, serverPulse},
             cfg("hw:CARD=USB,DEV=0", 1, "hw:CARD=USB,DEV=0", 0)},
        Case{"AChosenServerPcmGoneWithItsServerFallsBackToTheCard",
             cfg("pulse", 1, "pulse", 1),
             {hwBuiltInDefault},
             cfg("hw:CARD=PCH,DEV=0", 0, "hw:CARD=PCH,DEV=0", 0)},
        // No server: the cards themselves.
        Case{"WithoutAServerTheBuiltInCardIsTheDefault",
             cfg("", 0, "", 0),
             {hwBuiltInDefault, hwLoopback},
             cfg("hw:CARD=PCH,DEV=0", 0, "hw:CARD=PCH,DEV=0", 0)},
        Case{"WithoutAServerAUsbInterfaceWinsOverTheBuiltInCard",
             cfg("", 0, "", 0),
             {hwBuiltInDefault, hwUsb},
             cfg("hw:CARD=USB,DEV=0", 0, "hw:CARD=USB,DEV=0", 0)},
        Case{"ABluetoothPcmIsNoInterface",
             cfg("", 0, "", 0),
             {bluealsa, hwBuiltInDefault},
             cfg("hw:CARD=PCH,DEV=0", 0, "hw:CARD=PCH,DEV=0", 0)},
        // ...but stay when the player chose them.
        Case{"AChosenLoopbackIsKept",
             cfg("loop", 1, "loop", 1),
             {loopback, interface2},
             cfg("loop", 1, "loop", 1)},
        Case{"AChosenHeadsetIsKept",
             cfg("headset", 0, "headset", 1),
             {headset, interface2},
             cfg("headset", 0, "headset", 1)},
        Case{"AnOutputOnlyDeviceIsNoInput",
             cfg("speakers", 0, "speakers", 0),
             {speakers, mic},
             cfg("mic", 0, "speakers", 0)}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// What is written over the stored choice when the configuration in use changes.
struct StoreCase {
    const char* name;
    AudioConfig stored;
    // The configuration before the change. Comparing it with next shows which side was really
    // changed: from mic/speakers to iface/speakers only the input was, so the stored output
    // "pulse" 1 survives.
    AudioConfig previous;
    AudioConfig next;
    // True when next came from resolving, false when it was asked for. When true, a device that
    // replaces a missing one is not stored: "gone" stays although next says "speakers". When
    // false, a new pick is stored even if absent, as "usb" is.
    bool resolution;
    std::vector<AudioDevice> present;
    // Can mix both sources, since each side is decided alone: "iface" 1 from next beside "pulse" 1
    // from stored.
    AudioConfig expected;
};

void PrintTo(const StoreCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes its argument by value, so the caller's configuration is left alone and calls can wrap
// cfg() inside a row.
AudioConfig withBuffer(AudioConfig c, int frames) {
    c.bufferFrames = frames;
    return c;
}

class ChoiceToStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(ChoiceToStore, KeepsThePlayersDevices) {
    const StoreCase& c = GetParam();
    const AudioConfig got = fv::choiceToStore(c.stored, c.previous, c.next, c.resolution, c.present);
    EXPECT_EQ(got.inputUID.toStdString(), c.expected.inputUID.toStdString());
    EXPECT_EQ(got.inputChannel, c.expected.inputChannel);
    EXPECT_EQ(got.outputUID.toStdString(), c.expected.outputUID.toStdString());
    EXPECT_EQ(got.outputChannel, c.expected.outputChannel);
    EXPECT_EQ(got.bufferFrames, c.expected.bufferFrames);
}

// In the buffer row, mic and speakers stand in for pulse. They are equal in previous and next, so
// both sides keep "pulse" 1, and only 512 is carried over from next.
INSTANTIATE_TEST_SUITE_P(Table, ChoiceToStore,
                         ::testing::Values(StoreCase{"AStandInForAMissingDeviceIsNotStored",
                                                     cfg("pulse", 1, "pulse", 1),
                                                     cfg("pulse", 1, "pulse", 1),
                                                     cfg("hw:CARD=PCH,DEV=0", 0, "hw:CARD=PCH,DEV=0", 0),
                                                     true,
                                                     {hwBuiltInDefault},
                                                     cfg("pulse", 1, "pulse", 1)},
                                           StoreCase{"NothingPresentAtAllStoresNothing",
                                                     cfg("iface", 1, "iface", 1),
                                                     cfg("iface", 1, "iface", 1),
                                                     cfg("", 0, "", 0),
                                                     true,
                                                     {},
                                                     cfg("iface", 1, "iface", 1)},
                                           StoreCase{"AnAutomaticChoiceIsStoredLikeThePlayers",
                                                     cfg("", 0, "", 0),
                                                     cfg("", 0, "", 0),
                                                     cfg("default", 0, "default", 0),
                                                     true,
                                                     {serverDefault},
                                                     cfg("default", 0, "default", 0)},
                                           StoreCase{"AChannelFixOnAPresentDeviceIsStored",
                                                     cfg("iface", 5, "iface", 3),
                                                     cfg("iface", 5, "iface", 3),
                                                     cfg("iface", 0, "iface", 0),
                                                     true,
                                                     {interface2},
                                                     cfg("iface", 0, "iface", 0)},
                                           StoreCase{"OnlyTheMissingSideIsKept",
                                                     cfg("mic", 0, "gone", 1),
                                                     cfg("mic", 0, "gone", 1),
                                                     cfg("mic", 0, "speakers", 0),
                                                     true,
                                                     {mic, speakers},
                                                     cfg("mic", 0, "gone", 1)},
                                           StoreCase{"ABufferChangeOnAStandInKeepsTheStoredDevices",
                                                     withBuffer(cfg("pulse", 1, "pulse", 1), 256),
                                                     withBuffer(cfg("mic", 0, "speakers", 0), 256),
                                                     withBuffer(cfg("mic", 0, "speakers", 0), 512),
                                                     false,
                                                     {mic, speakers},
                                                     withBuffer(cfg("pulse", 1, "pulse", 1), 512)},
                                           StoreCase{"ThePlayersPickIsStored",
                                                     cfg("pulse", 1, "pulse", 1),
                                                     cfg("mic", 0, "speakers", 0),
                                                     cfg("iface", 1, "speakers", 0),
                                                     false,
                                                     {mic, speakers, interface2},
                                                     cfg("iface", 1, "pulse", 1)},
                                           StoreCase{"ThePlayersPickOfAnAbsentDeviceIsStored",
                                                     cfg("iface", 0, "iface", 0),
                                                     cfg("iface", 0, "iface", 0),
                                                     cfg("iface", 0, "usb", 0),
                                                     false,
                                                     {interface2},
                                                     cfg("iface", 0, "usb", 0)}),
                         [](const ::testing::TestParamInfo<StoreCase>& info) {
                             // Names each test after its row instead of its index, so adding or
                             // moving rows does not rename the others.
                             return std::string(info.param.name);
                         });

} // namespace

#include "audio/AudioChoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fv::AudioConfig;
using fv::AudioDevice;

struct Kind {
    bool builtIn = false;
    bool bluetooth = false;
    bool isVirtual = false;
    bool defaultIn = false;
    bool defaultOut = false;
};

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

const AudioDevice mic = device("mic", 1, 0, {.builtIn = true, .defaultIn = true});
const AudioDevice speakers = device("speakers", 0, 2, {.builtIn = true, .defaultOut = true});
const AudioDevice interface2 = device("iface", 2, 2);
const AudioDevice interface8 = device("iface8", 8, 8);
const AudioDevice loopback = device("loop", 2, 2, {.isVirtual = true});
const AudioDevice nullSink = device("null", 0, 2, {.isVirtual = true, .defaultOut = true});
const AudioDevice headset = device("headset", 1, 2, {.bluetooth = true, .defaultIn = true});
const AudioDevice btSpeaker = device("bt-out", 0, 2, {.bluetooth = true, .defaultOut = true});

struct Case {
    const char* name;
    AudioConfig stored;
    std::vector<AudioDevice> present;
    AudioConfig expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

AudioConfig cfg(const char* in, int inCh, const char* out, int outCh) {
    return AudioConfig{QString::fromLatin1(in), inCh, QString::fromLatin1(out), outCh, 256, 48000};
}

class ResolveConfig : public ::testing::TestWithParam<Case> {};

TEST_P(ResolveConfig, OpensThePresentDevices) {
    const Case& c = GetParam();
    const AudioConfig got = fv::resolveConfig(c.stored, c.present);
    EXPECT_EQ(got.inputUID.toStdString(), c.expected.inputUID.toStdString());
    EXPECT_EQ(got.inputChannel, c.expected.inputChannel);
    EXPECT_EQ(got.outputUID.toStdString(), c.expected.outputUID.toStdString());
    EXPECT_EQ(got.outputChannel, c.expected.outputChannel);
    EXPECT_EQ(got.bufferFrames, 256);
    EXPECT_EQ(got.sampleRate, 48000);
}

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
        Case{"OnlyVirtualDevicesMeansNoneFound", cfg("", 0, "", 0), {loopback, nullSink}, cfg("", 0, "", 0)},
        Case{"ABluetoothHeadsetIsNoInstrumentInput",
             cfg("", 0, "", 0),
             {headset, mic, speakers},
             cfg("mic", 0, "speakers", 0)},
        Case{"ABluetoothDefaultOutputIsFine",
             cfg("", 0, "", 0),
             {mic, device("plain-out", 0, 2, {.builtIn = true}), btSpeaker},
             cfg("mic", 0, "bt-out", 0)},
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

} // namespace

// What the settings window decides from the model's values: channel pairs, buffer and rate labels, the
// latency and processing texts with their colours, the route sentence, the routing warnings, the writes
// of the device pickers, the MIDI rows and the language note.
#include "settings/AudioSettings.h"
#include "ModelTestSupport.h"

#include "core/Localization.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

namespace S = fv::AudioSettings;
using fv::AudioDevice;
using fv::InputOff;
using S::Tone;

// Inputs and outputs are channel counts, so a microphone has 0 outputs and speakers have 0 inputs.
// Fields not set here keep the defaults of AudioDevice; tests that need the Bluetooth or built-in
// flag set it themselves.
AudioDevice device(const char* uid, const char* name, int inputs, int outputs, double rate = 48000) {
    AudioDevice d;
    d.uid = QString::fromUtf8(uid);
    d.name = QString::fromUtf8(name);
    d.inputs = inputs;
    d.outputs = outputs;
    d.sampleRate = rate;
    return d;
}

// The built-in flag is what makes a device eligible for the feedback warning, so a device of the
// same name made without it behaves differently.
AudioDevice builtIn(const char* uid, const char* name, int inputs, int outputs) {
    AudioDevice d = device(uid, name, inputs, outputs);
    d.isBuiltIn = true;
    return d;
}

TEST(AudioSettings, OutputPairsOfEachChannelCount) {
    struct Case {
        std::optional<int> outputs; // none: no device
        std::vector<int> channels;
        std::vector<const char*> labels;
    };
    // Channels are counted from 0 but labelled from 1, so channel 2 is the pair "3–4". A lone
    // output becomes a mono entry, while the odd third channel of a three-channel device is left
    // out. No device and a device without outputs both give an empty list.
    const Case cases[] = {
        {std::nullopt, {}, {}},
        {0, {}, {}},
        {1, {0}, {"Output 1 (mono)"}},
        {2, {0}, {"Outputs 1\u20132"}},
        {3, {0}, {"Outputs 1\u20132"}},
        {8, {0, 2, 4, 6}, {"Outputs 1\u20132", "Outputs 3\u20134", "Outputs 5\u20136", "Outputs 7\u20138"}},
    };
    for (const Case& c : cases) {
        std::optional<AudioDevice> out;
        // The optional stays empty for the first case, which keeps "no device" apart from "a
        // device with 0 outputs".
        if (c.outputs) out = device("out", "Out", 0, *c.outputs);
        const std::vector<S::OutputPair> pairs = S::outputPairs(out);
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // vectors by the size of the result. A count of -1 in the message means no device.
        ASSERT_EQ(pairs.size(), c.channels.size()) << c.outputs.value_or(-1);
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(pairs[i].channel, c.channels[i]);
            EXPECT_EQ(pairs[i].label, QString::fromUtf8(c.labels[i]));
        }
    }
}

TEST(AudioSettings, BufferLabelsFollowTheRateInUse) {
    // The time is the buffer length divided by the rate, to one decimal: 32 / 48000 s is 0.67 ms,
    // shown as 0.7. The entries pair with kBufferSizes by position, so a size added there needs
    // its label at the same place here.
    const std::vector<QString> at48 = {"32 samples (0.7 ms)",   "64 samples (1.3 ms)",
                                       "128 samples (2.7 ms)",  "256 samples (5.3 ms)",
                                       "512 samples (10.7 ms)", "1024 samples (21.3 ms)"};
    for (size_t i = 0; i < S::kBufferSizes.size(); ++i)
        EXPECT_EQ(S::bufferLabel(S::kBufferSizes[i], 48000), at48[i]);

    // Stopped, the output device's own rate counts; running, the engine's; with neither, 48 kHz.
    const AudioDevice at441 = device("out", "Out", 0, 2, 44100);
    // The engine's 96000 is ignored because it is not running.
    EXPECT_EQ(S::currentRate(false, 96000, at441), 44100);
    // 64 / 44100 s is 1.45 ms, against 1.3 ms at 48 kHz, so the label shows which rate was used.
    EXPECT_EQ(S::bufferLabel(64, S::currentRate(false, 96000, at441)), "64 samples (1.5 ms)");
    EXPECT_EQ(S::currentRate(true, 96000, at441), 96000);
    // A running engine that reports a rate of 0 has none to offer, so the device's rate is used
    // again.
    EXPECT_EQ(S::currentRate(true, 0, at441), 44100);
    EXPECT_EQ(S::currentRate(false, 96000, std::nullopt), 48000);
}

TEST(AudioSettings, SampleRateLabels) {
    // Whole kilohertz values are shown without a decimal, the others with one.
    const std::pair<double, const char*> cases[] = {
        {44100, "44.1 kHz"}, {48000, "48 kHz"},     {88200, "88.2 kHz"},
        {96000, "96 kHz"},   {176400, "176.4 kHz"}, {192000, "192 kHz"},
    };
    for (const auto& [rate, label] : cases)
        EXPECT_EQ(S::sampleRateLabel(rate), QString::fromUtf8(label)) << rate;
}

TEST(AudioSettings, LatencyColourByRoundTrip) {
    // Both limits belong to the worse side: 10.0 is already a warning and 20.0 already bad. The
    // decimal stays even for whole values. While stopped, the 5.0 passed in is ignored and a dash
    // in the secondary colour is shown, so an old figure cannot look current.
    const std::tuple<bool, double, const char*, Tone> cases[] = {
        {true, 9.9, "9.9 ms", Tone::ok},         {true, 10.0, "10.0 ms", Tone::warn},
        {true, 19.9, "19.9 ms", Tone::warn},     {true, 20.0, "20.0 ms", Tone::bad},
        {false, 5.0, "\u2014", Tone::secondary},
    };
    for (const auto& [running, ms, text, tone] : cases)
        EXPECT_EQ(S::latencyText(running, ms), (S::ToneText{QString::fromUtf8(text), tone})) << ms;
}

TEST(AudioSettings, ProcessingWarnsFromTheFirstDropout) {
    // Qt takes the singular or plural of a counted text from the installed translation, so the
    // English one has to be loaded before "1 dropout" and "4 dropouts" can be told apart. Without
    // it the checks below mean nothing, hence the assert.
    ASSERT_TRUE(fv::installTranslations(QStringLiteral("en")));
    // With no dropouts the count is left out altogether, and the load alone does not change the
    // colour.
    EXPECT_EQ(S::processingText(12, 0), (S::ToneText{"DSP 12%", Tone::secondary}));
    EXPECT_EQ(S::processingText(31, 1), (S::ToneText{"DSP 31% · 1 dropout", Tone::warn}));
    EXPECT_EQ(S::processingText(31, 4), (S::ToneText{"DSP 31% · 4 dropouts", Tone::warn}));
    // Replaces the English texts at the end, so that they do not carry over into tests that run
    // later in the same process. The result is not checked.
    fv::installTranslations(QStringLiteral("none"));
}

TEST(AudioSettings, RouteText) {
    const AudioDevice iface = device("iface", "Scarlett 2i2", 2, 2);
    const AudioDevice mic = device("mic", "Microphone", 1, 0);
    const AudioDevice speakers = device("spk", "Speakers", 0, 2);
    const AudioDevice loopback = device("loop", "Fretvane Loopback", 2, 2);
    // An output of the same name as the input, though another device, also reads as one interface.
    const AudioDevice twin = device("iface-out", "Scarlett 2i2", 0, 2);
    struct Case {
        // Fields that a case leaves out take their defaults: the first input channel, input not
        // switched off, engine stopped and no Meeting Mode.
        S::RouteFacts facts;
        const char* route;
    };
    // The input channel is stored from 0 and shown from 1, so 1 reads "In 2". Equal names collapse
    // into one, a missing device becomes "?", and an input that is off replaces the whole input
    // part with its reason, even when an input device is still set. The Meeting Mode device is
    // added only if the engine runs, sends to it and the device is known; with any of the three
    // absent the plain route stays.
    const Case cases[] = {
        {{.input = iface, .output = iface, .inputChannel = 1}, "Scarlett 2i2 · In 2"},
        {{.input = iface, .output = twin}, "Scarlett 2i2 · In 1"},
        {{.input = mic, .output = speakers}, "Microphone · In 1 → Speakers"},
        {{.input = std::nullopt, .output = std::nullopt}, "? · In 1"},
        {{.input = mic, .output = std::nullopt}, "Microphone · In 1 → ?"},
        {{.inputOff = InputOff::chosen, .input = mic, .output = speakers},
         "No guitar input · play-along only → Speakers"},
        {{.inputOff = InputOff::noDevice, .output = speakers},
         "No guitar input found · play-along only → Speakers"},
        {{.inputOff = InputOff::noPermission, .output = speakers},
         "No microphone access · play-along only → Speakers"},
        // The Meeting Mode device joins only while the running engine sends to it.
        {{.input = mic, .output = speakers, .running = true, .meetingSends = true, .meetingDevice = loopback},
         "Microphone · In 1 → Speakers + Fretvane Loopback"},
        {{.input = mic,
          .output = speakers,
          .running = false,
          .meetingSends = true,
          .meetingDevice = loopback},
         "Microphone · In 1 → Speakers"},
        {{.input = mic,
          .output = speakers,
          .running = true,
          .meetingSends = false,
          .meetingDevice = loopback},
         "Microphone · In 1 → Speakers"},
        {{.input = mic, .output = speakers, .running = true, .meetingSends = true},
         "Microphone · In 1 → Speakers"},
        // Play-along stays as it is, Meeting Mode or not.
        {{.inputOff = InputOff::chosen,
          .output = speakers,
          .running = true,
          .meetingSends = true,
          .meetingDevice = loopback},
         "No guitar input · play-along only → Speakers"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::routeText(c.facts), QString::fromUtf8(c.route));
}

TEST(AudioSettings, WarningsInOrder) {
    const QString bluetooth =
        "Bluetooth adds 150 ms or more of delay, which is too much to play along with. Use "
        "wired headphones on your interface.";
    const QString feedback = "The built-in mic and speakers will feed back. Use headphones.";
    const QString apart = "Input and output are different devices, so they're joined with drift correction. "
                          "Using one interface for both gives the lowest latency.";
    // One device serves as input and output in its first case, which shows that the Bluetooth text
    // appears once and that a shared device does not count as two.
    AudioDevice buds = device("bt", "AirBuds", 1, 2);
    buds.isBluetooth = true;
    // Microphone and speakers share a name but not a uid. The warning about different devices
    // still appears for them, so it cannot go by name, unlike the route text, which merges equal
    // names.
    const AudioDevice mic = builtIn("mic", "Built-in Audio Analog Stereo", 2, 0);
    const AudioDevice speakers = builtIn("spk", "Built-in Audio Analog Stereo", 0, 2);
    const AudioDevice iface = device("iface", "Scarlett 2i2", 2, 2);
    struct Case {
        std::optional<AudioDevice> input, output;
        QStringList warnings;
    };
    // The order is fixed: Bluetooth, feedback, different devices. Feedback needs both sides built
    // in and an output whose name does not contain "headphone" in upper or lower case, so "Front
    // Headphone Jack" and "HEADPHONES" avoid it, and USB speakers do because they are not built
    // in. With one side gone, the warnings that compare both are dropped, while Bluetooth on the
    // output alone still counts.
    const Case cases[] = {
        {iface, iface, {}},
        {buds, buds, {bluetooth}},
        {iface, buds, {bluetooth, apart}},
        {mic, speakers, {feedback, apart}},
        {mic, builtIn("hp", "Headphones", 0, 2), {apart}},
        {mic, builtIn("hp", "Built-in Audio Headphones", 0, 2), {apart}},
        {mic, builtIn("hp", "HEADPHONES", 0, 2), {apart}},
        {mic, builtIn("hp", "Front Headphone Jack", 0, 2), {apart}},
        {mic, device("usb", "USB Speakers", 0, 2), {apart}},
        // A configured device that has gone: no warning that needs it.
        {std::nullopt, speakers, {}},
        {mic, std::nullopt, {}},
        {std::nullopt, buds, {bluetooth}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::warnings(c.input, c.output), c.warnings)
            << (c.input ? c.input->name : "-").toStdString() << " / "
            << (c.output ? c.output->name : "-").toStdString();
}

TEST(AudioSettings, ChoosingADeviceStartsItsChannelAtZero) {
    // The fields are input uid and channel, output uid and channel, buffer size and sample rate.
    // Both channels start above 0 so that a reset can be seen.
    fv::AudioConfig config{"iface", 1, "iface", 2, 256, 44100};
    // The new device has a channel 1 too: the choice still starts again at the first.
    const fv::AudioConfig in = S::withInputDevice(config, "other");
    EXPECT_EQ(in, (fv::AudioConfig{"other", 0, "iface", 2, 256, 44100}));
    // Switching the input off is stored as the special uid "none" in place of a device's uid.
    EXPECT_EQ(S::withInputDevice(config, fv::AudioConfig::kNoInput).inputUID, "none");
    // Only the output pair changes, here channel 2 to 0; the input keeps its channel 1, and buffer
    // and rate stay too.
    EXPECT_EQ(S::withOutputDevice(config, "spk"), (fv::AudioConfig{"iface", 1, "spk", 0, 256, 44100}));
}

TEST(AudioSettings, MappingRowsByControllerNumber) {
    // The entries are given out of order on purpose. The rows must come back sorted by number:
    // sorting the labels as text would put "CC 11" before "CC 7".
    const fv::MIDIMap map = {
        {64, fv::MIDITarget::action(fv::MIDIAction::looperRecord)},
        {7, fv::MIDITarget::param("output.level")},
        {11, fv::MIDITarget::param("wah.position")},
    };
    const std::vector<S::MappingRow> rows = S::mappingRows(map);
    // Asserted because the lines below index three rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "CC 7");
    EXPECT_EQ(rows[1].label, "CC 11");
    EXPECT_EQ(rows[2].label, "CC 64");
    // The title must match midiTitle for the same target, so the wording is not repeated here and
    // can change in one place.
    EXPECT_EQ(rows[1].title, fv::midiTitle(fv::MIDITarget::param("wah.position")));
    EXPECT_EQ(rows[2].target, fv::MIDITarget::action(fv::MIDIAction::looperRecord));
    EXPECT_TRUE(S::mappingRows({}).empty());
}

TEST(AudioSettings, NamesJoinedOrTheEmptyWords) {
    // Controllers keep the secondary colour whether or not one is connected. Phones turn to the ok
    // colour as soon as there is a name to show.
    EXPECT_EQ(S::controllersText({}), (S::ToneText{"None connected", Tone::secondary}));
    EXPECT_EQ(S::controllersText({"nanoKONTROL2", "FCB1010"}),
              (S::ToneText{"nanoKONTROL2, FCB1010", Tone::secondary}));
    EXPECT_EQ(S::connectedText({}), (S::ToneText{"No phones", Tone::secondary}));
    EXPECT_EQ(S::connectedText({"Ana's phone", "Ben"}), (S::ToneText{"Ana's phone, Ben", Tone::ok}));
}

TEST(AudioSettings, LanguageNoteWhileTheChoiceDiffersFromTheStart) {
    const std::optional<QString> none;
    // Each row holds the present choice, the choice at launch and whether the note shows. An empty
    // optional means that no language was chosen, and it differs from an explicit "en" in either
    // direction. Going back to the launch choice hides the note again.
    const std::tuple<std::optional<QString>, std::optional<QString>, bool> cases[] = {
        {none, none, false},
        {QString("en"), none, true},
        {none, QString("ja"), true},
        {QString("ja"), QString("ja"), false},
        {QString("ja"), QString("zh-Hans"), true},
    };
    for (const auto& [choice, atLaunch, shown] : cases)
        EXPECT_EQ(S::languageNoteShown(choice, atLaunch), shown);
}

// Builds a real AppModel on the shared test engine, with settings and data in a temporary folder
// and a clock moved by hand, so the facts can be read without audio hardware or the user's own
// files. GoogleTest makes a new fixture for each test, so a changed configuration or MIDI map does
// not reach the next one.
class AudioFactsTest : public ::testing::Test {
protected:
    AudioFactsTest() {
        fv::AppServices s;
        s.createEngine = [] { return fv::test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = std::make_shared<fv::test::ManualClock>();
        // The false makes a model that does not persist, which the language check at the end
        // relies on.
        model = std::make_unique<fv::AppModel>(false, s);
        // The device list has to be filled before a test asks for facts, because a configuration
        // holds only uids that are looked up in it.
        model->refreshDevices();
    }
    // Declared before the model so that it is destroyed after it: members go in reverse order, and
    // the model's paths lie inside this folder.
    QTemporaryDir dir;
    std::unique_ptr<fv::AppModel> model;
};

TEST_F(AudioFactsTest, APresentInterfaceGivesItsChannelsRatesAndPairs) {
    // The same uid on both sides makes one interface, so the route shows a single name and no
    // warning appears. Channel 1 reads "In 2".
    model->config = fv::AudioConfig{"sim:interface", 1, "sim:interface", 0, 128, 0};
    const S::AudioFacts f = S::audioFacts(*model);
    // Asserted first, since the lines below dereference both optionals.
    ASSERT_TRUE(f.input && f.output);
    EXPECT_EQ(f.route, f.input->name + " · In 2");
    EXPECT_EQ(f.inputChannels.size(), static_cast<qsizetype>(f.input->inputs));
    EXPECT_FALSE(f.sampleRates.empty());
    EXPECT_EQ(f.outputPairs, S::outputPairs(f.output));
    // The engine has not been started, so the rate is the output device's own, and the latency
    // below is a dash.
    EXPECT_EQ(f.rate, f.output->sampleRate);
    EXPECT_TRUE(f.warnings.isEmpty());
    EXPECT_EQ(f.latency, (S::ToneText{"\u2014", Tone::secondary}));
}

TEST_F(AudioFactsTest, AVanishedDeviceShowsAsAQuestionMarkWithNothingToChoose) {
    // Neither uid is in the device list. The configured channel 3 still shows as "In 4", but the
    // configured 96000 does not count as the rate in use: with no engine running and no output
    // device it falls back to 48000. Two different uids give no warning either, as both devices
    // are missing.
    model->config = fv::AudioConfig{"usb:gone", 3, "usb:gone-too", 2, 128, 96000};
    const S::AudioFacts f = S::audioFacts(*model);
    EXPECT_EQ(f.route, "? · In 4");
    EXPECT_TRUE(f.inputChannels.isEmpty());
    EXPECT_TRUE(f.outputPairs.empty());
    EXPECT_TRUE(f.sampleRates.empty());
    EXPECT_TRUE(f.warnings.isEmpty());
    EXPECT_EQ(f.rate, 48000);
}

TEST_F(AudioFactsTest, ResetLeavesTheWahOnControllerEleven) {
    // Neither entry is meant to survive: a reset replaces the whole map with the default one and
    // does not merge the two.
    model->midiMap = fv::MIDIMap{{7, fv::MIDITarget::param("output.level")},
                                 {64, fv::MIDITarget::action(fv::MIDIAction::looperStop)}};
    S::resetMIDIMappings(*model);
    EXPECT_EQ(model->midiMap(), fv::defaultMIDIMap());
    // A model that does not persist writes no language either.
    S::chooseLanguage(*model, QStringLiteral("ja"));
    // The choice of "ja" above must leave the settings without a language, so the stored value
    // still reads as none.
    EXPECT_EQ(fv::AppLanguage::chosen(model->settings()), std::nullopt);
}

} // namespace

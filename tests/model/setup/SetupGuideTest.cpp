// The setup guide's decisions: the automatic channel switch and its limits, the level bar, the device
// rows with their notes and warnings, the level it sets, the buffer it raises and the delay verdict; then
// the guide's state on a model: pages, mutes, the sound check's fresh start and the footer.
#include "setup/SetupGuide.h"
#include "ModelTestSupport.h"

#include "core/AppModel.h"
#include "core/Localization.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace G = fv::SetupGuide;
using fv::AudioConfig;
using fv::AudioDevice;
using G::Step;
using G::Tone;

AudioDevice device(const char* uid, const char* name, int inputs, int outputs, bool builtIn = false,
                   bool bluetooth = false) {
    AudioDevice d;
    d.uid = QString::fromUtf8(uid);
    d.name = QString::fromUtf8(name);
    d.inputs = inputs;
    d.outputs = outputs;
    d.isBuiltIn = builtIn;
    d.isBluetooth = bluetooth;
    return d;
}

// The fields are filled by position, and the fifth is bufferFrames, so every config built here
// asks for 128 frames. Tests can compare whole configs, because a call that differs from another
// in one argument differs in just that field.
AudioConfig config(const char* input, int channel, const char* output) {
    return AudioConfig{QString::fromUtf8(input), channel, QString::fromUtf8(output), 0, 128, 0};
}

// A fixed moment replaces the real clock. autoSwitch takes both times as arguments, so the wait
// between switches can be tested to the millisecond without sleeping.
const fv::Instant kNow = fv::Instant(std::chrono::hours(1000));

// Three limits must all be passed before a switch: the loudest channel is above -35 dB, it beats
// the chosen one by more than 12 dB, and more than 2 s have gone by since the last switch. Each
// limit is tested once exactly on its value, where nothing happens, and once just past it.
TEST(SetupGuide, AutomaticSwitchTakesTheLoudestChannelWithinItsLimits) {
    struct Case {
        const char* what;
        std::vector<float> levels;
        int chosen;
        std::chrono::milliseconds sinceLast; // negative: never switched
        std::optional<int> switchesTo;
    };
    // Traced through: levels of -32.1 and -20 are 12.1 dB apart and switch to channel 1, while -32
    // and -20 are exactly 12 apart and stay. In the case with chosen channel 5, the list has no
    // level for it, so -30 dB easily clears the margin and channel 0 wins.
    const Case cases[] = {
        {"a tie goes to the lower channel", {-120, -20, -20}, 0, -1ms, 1},
        {"the chosen channel is already the loudest", {-20, -50}, 0, -1ms, std::nullopt},
        {"exactly -35 dB is not loud enough", {-120, -35.0f}, 0, -1ms, std::nullopt},
        {"-34.9 dB is", {-120, -34.9f}, 0, -1ms, 1},
        {"exactly 12 dB above the chosen one stays", {-32, -20}, 0, -1ms, std::nullopt},
        {"12.1 dB above switches", {-32.1f, -20}, 0, -1ms, 1},
        {"2.0 s after the last switch is too soon", {-120, -20}, 0, 2000ms, std::nullopt},
        {"2.1 s after it is taken", {-120, -20}, 0, 2100ms, 1},
        {"a chosen channel beyond the list counts as silent", {-30, -120}, 5, -1ms, 0},
        {"no levels, no switch", {}, 0, -1ms, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A negative sinceLast becomes the distant past, so the two-second wait has long run out
        // and only the level limits decide.
        const fv::Instant last = c.sinceLast < 0ms ? fv::kDistantPast : kNow - c.sinceLast;
        EXPECT_EQ(G::autoSwitch(c.levels, c.chosen, kNow, last), c.switchesTo);
    }
    // An index past the end or below zero reads as silence rather than reaching outside the list.
    // A device with fewer channels than the stored one therefore can't break the meter.
    EXPECT_EQ(G::liveDb({-10, -20}, 2), G::kSilentDb);
    EXPECT_EQ(G::liveDb({-10, -20}, -1), G::kSilentDb);
    EXPECT_EQ(G::liveDb({-10, -20}, 1), -20.0f);
}

TEST(SetupGuide, LevelBarFillAndColour) {
    struct Case {
        float db;
        double fraction;
        Tone tone;
    };
    // The bar maps -60 to 0 dB onto 0 to 1 as (dB + 60) / 60 and clamps at both ends: -45 gives 15
    // / 60 = 0.25, and +6 still gives 1. The colour changes strictly above -45 and strictly above
    // -3, so both limits themselves keep the calmer tone.
    const Case cases[] = {
        {-120, 0, Tone::secondary},
        {-60, 0, Tone::secondary},
        {-45, 0.25, Tone::secondary},
        {-44.9f, 15.1 / 60, Tone::ok},
        {-3, 57.0 / 60, Tone::ok},
        {-2.9f, 57.1 / 60, Tone::bad},
        {0, 1, Tone::bad},
        {6, 1, Tone::bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        const G::BarFill f = G::barFill(c.db);
        // Levels such as -44.9f have no exact float value, so the fraction is compared with a
        // small tolerance. The tone is a choice and must match exactly.
        EXPECT_NEAR(f.fraction, c.fraction, 1e-6);
        EXPECT_EQ(f.tone, c.tone);
    }
}

TEST(SetupGuide, HeaderTitlesAndStepCounter) {
    // The welcome page stands outside the count, which is why input is step 1 and check, with
    // index 3, is the last of three.
    EXPECT_EQ(G::stepCounter(Step::welcome), std::nullopt);
    EXPECT_EQ(G::stepCounter(Step::input), QStringLiteral("Step 1 of 3"));
    EXPECT_EQ(G::stepCounter(Step::check), QStringLiteral("Step 3 of 3"));
    EXPECT_EQ(G::title(Step::output), QStringLiteral("Where do you want to hear it?"));
    EXPECT_EQ(G::step(3), Step::check);
    // An index outside 0 to 3 gives no step at all instead of being clamped, so a caller must
    // handle the empty result.
    EXPECT_EQ(G::step(4), std::nullopt);
    EXPECT_EQ(G::step(-1), std::nullopt);
}

TEST(SetupGuide, InputRowsAndWhatChoosingThemWrites) {
    // Qt picks between singular and plural from a loaded translation, even for English, so the
    // catalogue is installed before notes such as "1 input" and "4 inputs" are built. Without it
    // there is no use in going on, hence the assertion.
    ASSERT_TRUE(fv::installTranslations(QStringLiteral("en")));
    const std::vector<AudioDevice> inputs{device("mic", "Built-in Microphone", 1, 0, true),
                                          device("one", "Mono Box", 1, 2),
                                          device("usb", "USB Interface", 4, 4)};
    // The config names "usb" as input, so that row must come out selected. The row for playing
    // without a guitar is added after the three devices, which makes four.
    const std::vector<G::DeviceRow> rows = G::inputRows(inputs, config("usb", 3, "usb"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].note, QStringLiteral("Built-in microphone: fine for a look around, not for a guitar"));
    EXPECT_EQ(rows[0].symbol, QStringLiteral("laptopcomputer"));
    EXPECT_EQ(rows[1].note, QStringLiteral("1 input"));
    EXPECT_EQ(rows[2].note, QStringLiteral("4 inputs"));
    EXPECT_EQ(rows[2].symbol, QStringLiteral("cable.connector"));
    EXPECT_TRUE(rows[2].selected);
    EXPECT_EQ(rows[3].title, QStringLiteral("No guitar input"));
    // The extra row carries the reserved id kNoInput where the others carry a device id. Choosing
    // it can then go through chooseInput like any device.
    EXPECT_EQ(rows[3].uid, AudioConfig::kNoInput);
    EXPECT_FALSE(rows[3].selected);
    for (const G::DeviceRow& row : rows)
        EXPECT_FALSE(row.warning);

    // The selected device keeps its channel; another starts at 0; "none" leaves the channel alone.
    EXPECT_EQ(G::chooseInput(config("usb", 3, "usb"), QStringLiteral("usb")), std::nullopt);
    // The channel falls from 3 to 0 because channel 3 of the old device means nothing on the new
    // one, here a box with a single input.
    EXPECT_EQ(G::chooseInput(config("usb", 3, "usb"), QStringLiteral("one")), config("one", 0, "usb"));
    EXPECT_EQ(G::chooseInput(config("usb", 3, "usb"), QStringLiteral("none")), config("none", 3, "usb"));

    // "No guitar input" lets the page continue; an unlisted device does not.
    const std::vector<AudioDevice> devices = inputs;
    EXPECT_TRUE(G::canContinue(Step::input, devices, config("none", 0, "gone")));
    // Each page checks its own device and ignores the other: the input page lets "usb" through
    // although the output "gone" isn't listed, and the output page does the reverse.
    EXPECT_TRUE(G::canContinue(Step::input, devices, config("usb", 0, "gone")));
    EXPECT_FALSE(G::canContinue(Step::input, devices, config("gone", 0, "usb")));
    EXPECT_FALSE(G::canContinue(Step::output, devices, config("usb", 0, "gone")));
    EXPECT_TRUE(G::canContinue(Step::output, devices, config("gone", 0, "usb")));
    // An installed translation applies to the whole application, so it is taken out again for the
    // tests that expect the source texts.
    fv::installTranslations(QStringLiteral("none"));
}

TEST(SetupGuide, OutputNotesWarningsAndSymbols) {
    const AudioDevice mic = device("mic", "Built-in Microphone", 1, 0, true);
    const AudioDevice usb = device("usb", "USB Interface", 2, 4);
    const AudioDevice speakers = device("spk", "Built-in Speakers", 0, 2, true);
    // This output is built in just like the speakers and differs by its name. The capitals check
    // that headphones are recognised whatever the case of the letters.
    const AudioDevice jack = device("hp", "Built-in HEADPHONES", 0, 2, true);
    const AudioDevice buds = device("bt", "Buds", 0, 2, false, true);
    const std::vector<AudioDevice> devices{mic, usb, speakers, jack, buds};
    const QString howl =
        QStringLiteral("The computer's microphone will pick up its speakers and howl. Use headphones.");
    const QString bluetooth =
        QStringLiteral("Bluetooth adds too much delay to play along with. Use wired headphones.");
    struct Case {
        const char* input;
        AudioDevice output;
        std::optional<QString> warning;
        QString note;
        const char* symbol;
    };
    // The howl warning needs both sides: the built-in microphone as input and a built-in output
    // that isn't headphones. Bluetooth is warned about with any of the inputs tried, even "none".
    // The note on sharing one device depends on the pairing too: "usb" into itself gets it, while
    // "mic" into "usb" just gets the output count.
    const Case cases[] = {
        {"mic", speakers, howl, howl, "laptopcomputer"},
        {"mic", jack, std::nullopt, QStringLiteral("The computer's own speakers or headphone socket"),
         "laptopcomputer"},
        {"usb", speakers, std::nullopt, QStringLiteral("The computer's own speakers or headphone socket"),
         "laptopcomputer"},
        {"usb", buds, bluetooth, bluetooth, "dot.radiowaves.left.and.right"},
        {"none", buds, bluetooth, bluetooth, "dot.radiowaves.left.and.right"},
        {"usb", usb, std::nullopt, QStringLiteral("Same device as your guitar: the least delay"),
         "headphones"},
        {"mic", usb, std::nullopt, QStringLiteral("4 outputs"), "headphones"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + (" -> " + c.output.name.toStdString()));
        // The configured output stays "spk" in all cases, so the results prove that a warning
        // describes the row's own device and not the one currently selected. A player sees the
        // trouble before choosing.
        const AudioConfig cfg = config(c.input, 0, "spk");
        EXPECT_EQ(G::outputWarning(c.output, devices, cfg), c.warning);
        const std::vector<G::DeviceRow> rows = G::outputRows({c.output}, devices, cfg);
        ASSERT_EQ(rows.size(), 1u);
        // A warning replaces the ordinary note instead of standing beside it, so in those cases
        // the expected note is the same text as the warning.
        EXPECT_EQ(rows[0].note, c.note);
        EXPECT_EQ(rows[0].warning, c.warning.has_value());
        EXPECT_EQ(rows[0].symbol, QString::fromLatin1(c.symbol));
    }

    // The pair picker: none for 2 outputs, only the complete pairs from 3.
    EXPECT_TRUE(G::guidePairs(device("o", "Two", 0, 2)).empty());
    EXPECT_TRUE(G::guidePairs(std::nullopt).empty());
    // With three outputs the third has no partner and is left out, and with five the fifth is. Two
    // outputs offer nothing to choose between, so no picker is needed.
    ASSERT_EQ(G::guidePairs(device("o", "Three", 0, 3)).size(), 1u);
    EXPECT_EQ(G::guidePairs(device("o", "Three", 0, 3))[0].label, QStringLiteral("Outputs 1\u20132"));
    EXPECT_EQ(G::guidePairs(device("o", "Five", 0, 5)).size(), 2u);
}

// The gain aims the loudest strum at -12 dB, so it is -12 minus the peak, held within the limits
// passed in. A peak above -1 dB gets no gain at all, because digital gain can't undo clipping that
// happened before it.
TEST(SetupGuide, LevelSetFromTheLoudestStrum) {
    const QString clipping =
        QStringLiteral("Your interface is clipping before the sound reaches Fretvane. Turn "
                       "its gain knob down a little, then strum again.");
    const QString quiet =
        QStringLiteral("Set as high as it goes, but the guitar is still quiet. Turn up the "
                       "gain knob on your interface and switch on Inst/Hi-Z, then strum again.");
    // Builds the expected note from the rounded figure with its sign, so the table holds just the
    // number that changes.
    const auto set = [](const char* shown) {
        return QStringLiteral(
                   "Level set (%1 dB). The meter should reach the marked zone when you strum hard.")
            .arg(QString::fromUtf8(shown));
    };
    struct Case {
        float peak;
        std::optional<float> gain;
        QString note;
    };
    // A peak of -39 would need +27 dB and gets 24, landing at -15, which still counts as set. At
    // -39.1 the same 24 reaches only -15.1, and the note turns to "still quiet". The gain itself
    // isn't rounded: -11.8 gives -0.2 dB but shows as "+0", and -20.4 gives 8.4 but shows as "+8".
    const Case cases[] = {
        {-1, -11, set("-11")},       {-0.9f, std::nullopt, clipping},
        {3, std::nullopt, clipping}, {-39, 24, set("+24")},
        {-39.1f, 24, quiet},         {-60, 24, quiet},
        {-12, 0, set("+0")},         {-11.8f, -0.2f, set("+0")},
        {-20.4f, 8.4f, set("+8")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        const G::LevelSetting s = G::levelFor(c.peak, -24, 24);
        // The gain is read through the optional below, so a mismatch in whether there is one must
        // end the test here.
        ASSERT_EQ(s.gain.has_value(), c.gain.has_value());
        if (c.gain) {
            EXPECT_NEAR(*s.gain, *c.gain, 1e-4);
        }
        EXPECT_EQ(s.note, c.note);
    }
    // Playing counts as heard from -55 dB upwards, with the limit included, unlike the strict
    // limits of the bar.
    EXPECT_EQ(G::levelNote(std::nullopt, -55.1f).text, QStringLiteral("Waiting to hear you play\u2026"));
    EXPECT_EQ(G::levelNote(std::nullopt, -55).tone, Tone::secondary);
    EXPECT_TRUE(G::levelNote(std::nullopt, -55).text.startsWith(QStringLiteral("Heard you.")));
    // Once a level has been set, its note is shown whatever the meter reads, here even at -120 dB,
    // and in the plain text tone.
    EXPECT_EQ(G::levelNote(QStringLiteral("x"), -120), (G::ToneText{QStringLiteral("x"), Tone::text}));
}

// What counts is the number of dropouts since the starting count, not the total: 5 since 4 is one
// new dropout and changes nothing, 6 since 4 is two and raises the buffer. A single one may be
// chance.
TEST(SetupGuide, BufferRaisedOnTheSecondNewDropout) {
    struct Case {
        int count, since, frames;
        std::optional<int> raised;
    };
    // The new size is the next step up and not simply double: 16 goes straight to 64, and an odd
    // size such as 300 goes to 512. At 512 or more there is nothing left to raise, however many
    // dropouts come in.
    const Case cases[] = {
        {1, 0, 128, std::nullopt},
        {2, 0, 128, 256},
        {5, 4, 128, std::nullopt},
        {6, 4, 128, 256},
        {2, 0, 32, 64},
        {2, 0, 16, 64},
        {2, 0, 256, 512},
        {9, 0, 512, std::nullopt},
        {9, 0, 1024, std::nullopt},
        {2, 0, 300, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " since " + std::to_string(c.since) + " at " +
                     std::to_string(c.frames));
        EXPECT_EQ(G::raisedBuffer(c.count, c.since, c.frames), c.raised);
    }
}

TEST(SetupGuide, DelayVerdicts) {
    struct Case {
        bool running;
        double ms;
        const char* figure;
        Tone tone;
        const char* begins;
    };
    // The verdict uses the exact delay and the figure the rounded one. So 11.9 and 12.0 both read
    // "12 ms" but fall on different sides of the limit. When audio isn't running the 5 ms passed
    // in is ignored and a dash stands in its place.
    const Case cases[] = {
        {false, 5, "\u2014", Tone::secondary, "Audio isn't running."},
        {true, 11.9, "12 ms", Tone::ok, "from string to ear. Feels instant."},
        {true, 12.0, "12 ms", Tone::warn, "from string to ear. Fine for most playing."},
        {true, 19.9, "20 ms", Tone::warn, "from string to ear. Fine"},
        {true, 20.0, "20 ms", Tone::bad, "from string to ear. You may notice it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        const G::DelayVerdict d = G::delay(c.running, c.ms);
        EXPECT_EQ(d.figure, QString::fromUtf8(c.figure));
        EXPECT_EQ(d.tone, c.tone);
        // Only the opening words are compared, enough to tell the verdicts apart while leaving the
        // advice after them free to change.
        EXPECT_TRUE(d.text.startsWith(QString::fromUtf8(c.begins))) << d.text.toStdString();
    }
}

TEST(SetupGuide, HeardTextShortNamesAndProblems) {
    const QStringList names{QStringLiteral("1: Inst 1"), QStringLiteral("2: Inst 2")};
    EXPECT_EQ(G::shortName(names, 1), QStringLiteral("2: Inst 2"));
    // Channels count from 0 but are shown from 1, so index 4, beyond the two known names, reads
    // "Input 5".
    EXPECT_EQ(G::shortName(names, 4), QStringLiteral("Input 5"));
    EXPECT_EQ(G::heardText(false, 0, QStringLiteral("x")), QStringLiteral("Audio isn't running yet."));
    // The limit is the one at which the level bar turns to its ok tone, so the text and the colour
    // agree on when a guitar has been heard. Exactly -45 is still listening.
    EXPECT_EQ(G::heardText(true, -44.9f, QStringLiteral("2: Inst 2")),
              QStringLiteral("Heard you on 2: Inst 2. That's the one."));
    EXPECT_TRUE(
        G::heardText(true, -45, QStringLiteral("x")).startsWith(QStringLiteral("Listening on every")));

    // A failed engine brings its own message. The last argument is a ready message too, and it is
    // shown even while the engine runs with its input off.
    EXPECT_EQ(G::problem(fv::EngineState::failed(QStringLiteral("No output")), std::nullopt, std::nullopt),
              QStringLiteral("No output"));
    EXPECT_EQ(G::problem(fv::EngineState::running(), std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(G::problem(fv::EngineState::running(), fv::InputOff::noPermission, QStringLiteral("Busy")),
              QStringLiteral("Busy"));
    // Waiting for permission is a normal state during setup, so by itself it isn't reported as a
    // problem.
    EXPECT_EQ(G::problem(fv::EngineState::needsPermission(), std::nullopt, std::nullopt), std::nullopt);
}

// ---- The state on a model ----

class SetupGuideStateTest : public ::testing::Test {
protected:
    // Tests begin with a model that doesn't persist. One that needs the other kind calls make
    // again, which replaces the model.
    SetupGuideStateTest() { make(false); }
    void make(bool persists) {
        // The old model goes first, because the new one uses the same engine, settings path and
        // data folder.
        model.reset();
        fv::AppServices s;
        s.createEngine = [] { return fv::test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = clock;
        // The setting must be on disk before the model is built, since the model opens the same
        // path with a store of its own. sync writes it out, and the block ends this store before
        // the model starts.
        if (persists) {
            fv::SettingsStore store(true, s.settingsFile);
            store.setBool(QStringLiteral("remote.enabled"), false);
            store.sync();
        }
        model = std::make_unique<fv::AppModel>(persists, s);
        // The devices are looked up before the config names two of them, since a page whose device
        // isn't listed refuses to continue.
        model->refreshDevices();
        model->config =
            AudioConfig{QStringLiteral("sim:interface"), 0, QStringLiteral("sim:speakers"), 0, 128, 0};
        model->runSetup();
    }
    // Reads the mute from the model's parameters: 1 is muted, 0 lets the sound through.
    float muted() const { return model->param(VN_PARAM_TUNER_MUTE).value(); }

    // Members are destroyed in reverse order, so the model goes before the clock and the folder it
    // was given.
    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<fv::AppModel> model;
};

TEST_F(SetupGuideStateTest, PagesMuteAllButTheCheckWhichStartsAfreshButKeepsItsBufferNote) {
    fv::SetupGuideState guide(*model);
    guide.next(); // not persisting: no audio starts
    EXPECT_EQ(guide.step(), Step::input);
    EXPECT_FALSE(model->wantsAudio && model->isRestartPending());
    guide.next();
    EXPECT_EQ(muted(), 1.0f);
    // Entering the check takes the current overload count as its starting point, so the three
    // dropouts from before it are never held against the buffer.
    model->meters.overloads = 3;
    guide.next();
    ASSERT_EQ(guide.step(), Step::check);
    EXPECT_EQ(muted(), 0.0f);
    EXPECT_EQ(guide.dropoutsAtCheck(), 3);

    model->inputChannelDb = std::vector<float>{-20, -120};
    // listen takes the level of the channel in the config, here 0 with -20 dB. That leaves
    // something to set a level from.
    guide.listen(model->inputChannelDb());
    EXPECT_EQ(guide.heardDb(), -20.0f);
    EXPECT_TRUE(guide.canSetLevel());
    guide.setLevel();
    // The strum peaked at -20 dB, so -12 - (-20) = 8 dB of gain.
    EXPECT_EQ(model->param(VN_PARAM_INPUT_GAIN).value(), 8.0f);
    EXPECT_FALSE(guide.canSetLevel()); // waits for new playing
    // Counted from 3, this is the first new dropout. The 5 that follows is the second and doubles
    // the buffer from 128 to 256.
    guide.dropouts(4);
    EXPECT_EQ(model->config().bufferFrames, 128);
    guide.dropouts(5);
    EXPECT_EQ(model->config().bufferFrames, 256);
    // Changing the buffer restarts the engine, whose count begins again at 0, so the starting
    // point must drop to 0 as well.
    EXPECT_EQ(guide.dropoutsAtCheck(), 0);
    ASSERT_TRUE(guide.bufferNoteText());
    // The old engine counting on before its restart does not raise again; the restarted one does.
    guide.dropouts(7);
    EXPECT_EQ(model->config().bufferFrames, 256);
    // A count of 0 shows that the restarted engine is now reporting. From here two more dropouts
    // are again enough for the next step.
    guide.dropouts(0);
    guide.dropouts(1);
    EXPECT_EQ(model->config().bufferFrames, 256);
    guide.dropouts(2);
    EXPECT_EQ(model->config().bufferFrames, 512);
    // The buffer is put back to 256 by hand, because at 512 it couldn't rise any further and the
    // next checks would prove nothing.
    model->config =
        AudioConfig{QStringLiteral("sim:interface"), 0, QStringLiteral("sim:speakers"), 0, 256, 0};

    guide.back();
    EXPECT_EQ(guide.step(), Step::output);
    EXPECT_EQ(muted(), 1.0f);
    model->meters.overloads = 9;
    guide.dropouts(9); // not on the check
    EXPECT_EQ(model->config().bufferFrames, 256);
    // Loud levels come in on the output page and must leave no trace: the next check starts from
    // silence and without the old level note. The buffer note stays, as it tells of a change still
    // in force.
    guide.listen({0, 0});
    guide.next();
    EXPECT_EQ(guide.heardDb(), G::kSilentDb);
    EXPECT_EQ(guide.levelNoteText(), std::nullopt);
    EXPECT_TRUE(guide.bufferNoteText());
    EXPECT_EQ(guide.dropoutsAtCheck(), 9);

    guide.next(); // "Start Playing"
    EXPECT_FALSE(model->showSetup());
}

TEST_F(SetupGuideStateTest, TheInputPageSwitchesOncePerTwoSecondsAndOnlyThere) {
    fv::SetupGuideState guide(*model);
    guide.listen({-120, -10}); // welcome: nothing
    EXPECT_EQ(model->config().inputChannel, 0);
    guide.go(Step::input);
    // The first switch needs no wait. The clock then stands still until it is moved by hand, so
    // the next two calls fall exactly 2000 ms and 2100 ms after it.
    guide.listen({-120, -10});
    EXPECT_EQ(model->config().inputChannel, 1);
    clock->advance(2000ms);
    guide.listen({-10, -120});
    EXPECT_EQ(model->config().inputChannel, 1);
    clock->advance(100ms);
    guide.listen({-10, -120});
    EXPECT_EQ(model->config().inputChannel, 0);

    guide.chooseInput(QStringLiteral("none"));
    EXPECT_TRUE(guide.canContinue());
    model->config = AudioConfig{QStringLiteral("sim:gone"), 0, QStringLiteral("sim:speakers"), 0, 128, 0};
    EXPECT_FALSE(guide.canContinue());
    // next applies the same test as canContinue, so calling it directly can't get past an unlisted
    // device either.
    guide.next();
    EXPECT_EQ(guide.step(), Step::input);
}

TEST_F(SetupGuideStateTest, SkipStartsAudioOnlyWhenItIsNotRunning) {
    make(true);
    ASSERT_TRUE(model->showSetup()); // a first run
    {
        fv::SetupGuideState guide(*model);
        guide.skip();
        EXPECT_FALSE(model->showSetup());
        EXPECT_TRUE(model->wantsAudio);
        // Audio is stopped and the queued events are run while this guide still exists, so nothing
        // from the first half reaches the second.
        model->stopAudio();
        fv::test::drainEvents();
    }
    model->runSetup();
    fv::SetupGuideState guide(*model);
    // The state is set by hand and audio is not wanted at this point. If skip started audio
    // regardless, wantsAudio would turn true and give it away.
    model->state = fv::EngineState::running();
    guide.skip();
    EXPECT_FALSE(model->showSetup());
    EXPECT_FALSE(model->wantsAudio);
    EXPECT_FALSE(model->isRestartPending());
}

} // namespace

/*
 * Drives a whole AppModel with MIDI messages from a fake input and checks what they do to
 * parameters, presets, the transport, the song page and the stored map. The model hands its
 * callbacks to the fake when it starts, and the fixture's helpers call them directly, so a message
 * is handled by the time the helper returns. Time comes from a clock the tests move by hand, which
 * makes the limits for the activity light and the footswitches exact. A test has to build its
 * model before it sends anything, and the model has to be one that persists, because otherwise the
 * input is never started.
 */
#include "ModelTestSupport.h"
#include "core/AppModel.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::MIDIAction;
using fv::MIDIEvent;
using fv::MIDITarget;
using fv::SettingsStore;
using fv::test::drainEvents;
using fv::test::sharedEngine;

// Stands for the sequencer: the test sends what a controller would.
class FakeInput final : public fv::MIDIService {
public:
    // Only keeps the callbacks. Nothing is reported from here, so the model hears a message or a
    // source list at the moment a test sends it.
    void start(std::function<void(const MIDIEvent&)> event,
               std::function<void(const QStringList&)> sources) override {
        ++starts;
        onEvent = std::move(event);
        onSources = std::move(sources);
    }
    // Shows whether the model asked for MIDI at all, and that it did so only once.
    int starts = 0;
    std::function<void(const MIDIEvent&)> onEvent;
    std::function<void(const QStringList&)> onSources;
};

MIDITarget param(const char* key) {
    return MIDITarget::param(QString::fromLatin1(key));
}

class AppModelMIDITest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The model goes before the events are drained, and both happen while the folder, the clock
    // and the input still exist.
    void TearDown() override {
        model.reset();
        drainEvents();
    }

    QString settingsPath() const { return dir.filePath(QStringLiteral("config/Fretvane.ini")); }

    AppModel& make(bool persists = true) {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = settingsPath();
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.midi = input;
        s.clock = clock;
        model = std::make_unique<AppModel>(persists, s);
        // Puts the start of a test two seconds after the model's creation, further than the 150 ms
        // of the activity light and the one second of the release rule.
        clock->advance(2s);
        return *model;
    }

    // Calls the stored callback, which is empty until a persisting model has started; calling an
    // empty std::function throws.
    void cc(int number, int value) { input->onEvent(MIDIEvent::controlChange(number, value)); }
    void program(int p) { input->onEvent(MIDIEvent::programChange(p)); }
    // The lookup gives a pointer that is dereferenced unchecked, so the key must exist.
    float value(const char* key) { return model->param(QString::fromLatin1(key))->value(); }

    // Opens the file anew instead of asking the model, which proves that the map reached the disk.
    // The result is empty both when nothing is stored and when the bytes can't be decoded.
    std::optional<fv::MIDIMap> storedMap() const {
        const SettingsStore onDisk(false, settingsPath());
        auto bytes = onDisk.data(QStringLiteral("midi.map"));
        return bytes ? fv::decodeMIDIMap(*bytes) : std::nullopt;
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::shared_ptr<FakeInput> input = std::make_shared<FakeInput>();
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelMIDITest, StoredMapIsReadWholeOrReplacedByTheDefault) {
    struct Case {
        const char* name;
        std::optional<QByteArray> stored;
        fv::MIDIMap expect;
    };
    const fv::MIDIMap gain = {{7, param("amp.gain")}};
    // In the unknown action case the entry for controller 7 is valid by itself, yet it is lost
    // too: one bad entry brings in the default for the whole map.
    const Case cases[] = {
        {"nothing stored", std::nullopt, fv::defaultMIDIMap()},
        {"a map", fv::encodeMIDIMap(gain), gain},
        {"an unknown action", QByteArray(R"({"7":{"param":{"_0":"amp.gain"}},"8":{"action":{"_0":"x"}}})"),
         fv::defaultMIDIMap()},
        {"not JSON", QByteArray("midi"), fv::defaultMIDIMap()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before left, so "nothing stored" really starts from no file.
        QFile::remove(settingsPath());
        if (c.stored) {
            // The writer is synced and closed at the end of this block, before the model opens the
            // same file.
            SettingsStore s(true, settingsPath());
            s.setData(QStringLiteral("midi.map"), *c.stored);
            s.sync();
        }
        AppModel& m = make(true);
        EXPECT_EQ(m.midiMap(), c.expect);
        EXPECT_EQ(input->starts, 1);
        // The model is closed before the file is read again, so a write on its way out would be
        // noticed as well.
        model.reset();
        // The default that stood in is not written back.
        const SettingsStore after(false, settingsPath());
        EXPECT_EQ(after.data(QStringLiteral("midi.map")), c.stored);
        // The fake is shared by all the cases, so its count starts again for the next one.
        input->starts = 0;
    }
}

TEST_F(AppModelMIDITest, ModelThatDoesNotPersistHasNoInputAndSavesNothing) {
    AppModel& m = make(false);
    EXPECT_EQ(input->starts, 0);
    m.forgetMIDI(param("wah.position"));
    // The default map holds a single entry, controller 11 for the wah, so forgetting that target
    // leaves the map empty.
    EXPECT_TRUE(m.midiMap().empty());
    EXPECT_FALSE(QFile::exists(settingsPath()));
}

TEST_F(AppModelMIDITest, SourcesAndTheActivityLightFollowTheInput) {
    AppModel& m = make();
    input->onSources({QStringLiteral("Pedal Board"), QStringLiteral("Keys")});
    EXPECT_EQ(m.midiSources(), QStringList({QStringLiteral("Pedal Board"), QStringLiteral("Keys")}));

    m.tick();
    EXPECT_FALSE(m.transport.midiBlink());
    cc(99, 1); // unmapped: still blinks
    m.tick();
    EXPECT_TRUE(m.transport.midiBlink());
    // The light lasts 150 ms with an exclusive end: lit at 149, dark one millisecond later. It is
    // read after a tick each time, since the tick is what updates it.
    clock->advance(149ms);
    m.tick();
    EXPECT_TRUE(m.transport.midiBlink());
    clock->advance(1ms);
    m.tick();
    EXPECT_FALSE(m.transport.midiBlink());
}

TEST_F(AppModelMIDITest, ExpressionPedalSweepsTheWah) {
    AppModel& m = make();
    ASSERT_EQ(m.midiMap(), fv::defaultMIDIMap());
    cc(11, 0);
    EXPECT_EQ(value("wah.position"), 0.0f);
    cc(11, 64);
    // The value is the controller divided by 127, so 64 gives about 0.504 and both ends are
    // reached exactly.
    EXPECT_NEAR(value("wah.position"), 64.0 / 127.0, 1e-6);
    cc(11, 127);
    EXPECT_EQ(value("wah.position"), 1.0f);
}

TEST_F(AppModelMIDITest, ContinuousAndSteppedParametersFollowTheController) {
    struct Case {
        const char* key;
        int value;
        float expect;
        float tolerance;
    };
    // The delay time follows a curve by ratio, 20 · 75^(v/127): 64 gives about 176, where a
    // straight line would give about 766. Stepped parameters divide 128 values evenly, index =
    // floor(v · n / 128). With ten amps, 12 gives 0.94 and so 0, 13 gives 1.02 and so 1, and 115
    // gives 8.98 and so 8. With eight cabs each choice spans 16 values.
    const Case cases[] = {
        {"delay.time", 0, 20.0f, 0.01f},
        {"delay.time", 127, 1500.0f, 0.1f},
        {"delay.time", 64, static_cast<float>(20.0 * std::pow(75.0, 64.0 / 127.0)), 0.05f},
        {"amp.model", 0, 0, 0},
        {"amp.model", 12, 0, 0},
        {"amp.model", 13, 1, 0},
        {"amp.model", 25, 1, 0},
        {"amp.model", 26, 2, 0},
        {"amp.model", 115, 8, 0},
        {"amp.model", 116, 9, 0},
        {"amp.model", 127, 9, 0},
        {"cab.model", 15, 0, 0},
        {"cab.model", 16, 1, 0},
        {"cab.model", 63, 3, 0},
        {"cab.model", 112, 7, 0},
        {"cab.model", 127, 7, 0},
    };
    AppModel& m = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " at " + std::to_string(c.value));
        m.midiMap = {{20, param(c.key)}};
        cc(20, c.value);
        EXPECT_NEAR(value(c.key), c.expect, c.tolerance);
    }
    m.set(VN_PARAM_DELAY_TIME, 300.0f);
    cc(20, 64); // now on cab.model: the delay stays
    EXPECT_EQ(value("delay.time"), 300.0f);
}

TEST_F(AppModelMIDITest, FootswitchesToggleOnPressesAndIgnoreQuickReleases) {
    struct Step {
        std::chrono::milliseconds after;
        int value;
        float expect;
    };
    struct Case {
        const char* name;
        const char* key;
        std::vector<Step> steps;
    };
    // A high value is a press. A low one is ignored as a release only if it follows a high one by
    // less than a second; otherwise it is a press too, as a latching switch sends it. In
    // "momentary" the 0 after 100 ms is ignored, in "latching, slow" the 0 after 1500 ms toggles.
    // The limit itself counts as a press, and so does a low value with no high one before it.
    const Case cases[] = {
        {"momentary", "od.on", {{0ms, 127, 1}, {100ms, 0, 1}, {2s, 127, 0}, {50ms, 0, 0}}},
        {"latching, slow", "od.on", {{0ms, 127, 1}, {1500ms, 0, 0}, {1500ms, 127, 1}, {3s, 0, 0}}},
        {"latching, twice within a second", "od.on", {{0ms, 127, 1}, {400ms, 0, 1}}},
        {"a second after the press counts", "od.on", {{0ms, 127, 1}, {1s, 0, 0}}},
        {"low after low is a press", "od.on", {{0ms, 0, 1}, {10ms, 0, 0}, {10ms, 10, 1}}},
        {"two-choice parameter", "wah.mode", {{0ms, 127, 1}, {100ms, 0, 1}, {2s, 100, 0}}},
    };
    AppModel& m = make();
    int controller = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++controller; // a fresh controller: no history
        m.midiMap = {{controller, param(c.key)}};
        // Sets the parameter back to off, so the expected values don't depend on how the case
        // before ended.
        m.set(m.param(QString::fromLatin1(c.key))->info.id, 0.0f);
        for (const Step& s : c.steps) {
            clock->advance(s.after);
            cc(controller, s.value);
            EXPECT_EQ(value(c.key), s.expect) << "value " << s.value << " after " << s.after.count() << " ms";
        }
    }
}

// Actions use the same press rule as the switches: the 0 after 200 ms must not close the tuner
// that the press opened.
TEST_F(AppModelMIDITest, ActionsRunOnPressesOnly) {
    AppModel& m = make();
    m.midiMap = {{64, MIDITarget::action(MIDIAction::tuner)},
                 {65, MIDITarget::action(MIDIAction::presetNext)},
                 {66, MIDITarget::action(MIDIAction::presetPrevious)}};
    ASSERT_FALSE(m.showTuner());
    cc(64, 127);
    EXPECT_TRUE(m.showTuner());
    clock->advance(200ms);
    cc(64, 0); // the release
    EXPECT_TRUE(m.showTuner());
    clock->advance(2s);
    cc(64, 127);
    EXPECT_FALSE(m.showTuner());

    ASSERT_GE(m.presets().size(), 2u);
    cc(65, 127);
    // Read after the first press, so the comparison starts from a preset that is certainly loaded.
    // The second press follows with no time between, and still counts because its value is high.
    const auto first = m.currentPresetID();
    cc(65, 127);
    EXPECT_NE(m.currentPresetID(), first);
    cc(66, 127);
    EXPECT_EQ(m.currentPresetID(), first);
}

TEST_F(AppModelMIDITest, ProgressionAndSheetActionsReachTheSongPage) {
    fv::AppServices s;
    s.createEngine = [] { return sharedEngine(); };
    s.settingsFile = settingsPath();
    s.dataFolder = dir.filePath(QStringLiteral("data"));
    s.midi = input;
    s.clock = clock;
    model = std::make_unique<AppModel>(true, s);
    AppModel& m = *model;
    m.midiMap = {{70, MIDITarget::action(MIDIAction::progressionPlay)},
                 {71, MIDITarget::action(MIDIAction::lyricsScroll)}};
    m.chordBook.setProgression("G | D");

    cc(70, 127);
    EXPECT_TRUE(m.transport.progressionPlaying());
    clock->advance(2s);
    cc(70, 127);
    EXPECT_FALSE(m.transport.progressionPlaying());

    cc(71, 127);
    EXPECT_TRUE(m.chordBook.lyricsScrolling()) << "without a track the sheet scrolls";
    // Only the flag is set, no track is loaded. It is enough to make the model send the press to
    // the track instead of the sheet.
    m.transport.trackLoaded = true;
    vn_engine_track_play(sharedEngine(), false);
    clock->advance(2s);
    cc(71, 127);
    // With a track the press goes to the track (which waits for audio to play), not to the sheet.
    EXPECT_TRUE(m.chordBook.lyricsScrolling()) << "with a track the sheet's scrolling stays as it was";
    // The test reaches the same engine as the model, so playback the press may have asked for is
    // switched off here and doesn't pass to a later test.
    vn_engine_track_play(sharedEngine(), false);
}

// A controller has one target and a target one controller. Learning reverb.mix on 20 pushes out
// delay.mix, which was there. Learning amp.gain on 31 removes its old entry at 30. Entries that
// share neither stay.
TEST_F(AppModelMIDITest, LearningReplacesTheMappingsOfTargetAndControllerAndSaves) {
    AppModel& m = make();
    m.midiMap = {{20, param("delay.mix")}, {30, param("amp.gain")}, {11, param("wah.position")}};
    const float mix = value("reverb.mix");

    m.midiLearnTarget = param("reverb.mix");
    cc(20, 127);
    EXPECT_EQ(m.midiLearnTarget(), std::nullopt);
    const fv::MIDIMap afterFirst = {
        {20, param("reverb.mix")}, {30, param("amp.gain")}, {11, param("wah.position")}};
    EXPECT_EQ(m.midiMap(), afterFirst);
    EXPECT_EQ(value("reverb.mix"), mix); // the learning message moves nothing
    EXPECT_TRUE(m.midiLastMessage.empty());
    EXPECT_EQ(storedMap(), afterFirst); // saved at once
    EXPECT_EQ(m.midiCC(param("delay.mix")), std::nullopt);
    EXPECT_EQ(m.midiCC(param("reverb.mix")), 20);

    m.midiLearnTarget = param("amp.gain");
    // A value of 0 teaches as well as any other: only the controller number matters.
    cc(31, 0);
    const fv::MIDIMap afterSecond = {
        {20, param("reverb.mix")}, {31, param("amp.gain")}, {11, param("wah.position")}};
    EXPECT_EQ(m.midiMap(), afterSecond);
    EXPECT_EQ(storedMap(), afterSecond);

    m.forgetMIDI(param("wah.position"));
    EXPECT_EQ(m.midiCC(param("wah.position")), std::nullopt);
    EXPECT_EQ(storedMap(), fv::MIDIMap({{20, param("reverb.mix")}, {31, param("amp.gain")}}));

    // A mapping to a key that no parameter has does nothing.
    m.midiMap = {{5, param("no.such")}};
    cc(5, 127);
}

TEST_F(AppModelMIDITest, ProgramChangesLoadPresetsEvenWhileLearning) {
    AppModel& m = make();
    const auto presets = m.presets();
    ASSERT_GE(presets.size(), 2u);

    // The program number is a zero-based index into the preset list, so 1 selects the second
    // preset. Numbers past the end leave the current preset alone.
    program(1);
    EXPECT_EQ(m.currentPresetID(), presets[1].id);
    program(static_cast<int>(presets.size())); // one past the last: nothing
    EXPECT_EQ(m.currentPresetID(), presets[1].id);
    program(127);
    EXPECT_EQ(m.currentPresetID(), presets[1].id);

    m.midiLearnTarget = param("amp.gain");
    program(0);
    EXPECT_EQ(m.currentPresetID(), presets[0].id);
    // Only a control change ends the learning. The program change did its normal work and left the
    // target waiting for the controller that follows.
    EXPECT_EQ(m.midiLearnTarget(), param("amp.gain"));
    cc(12, 3);
    EXPECT_EQ(m.midiLearnTarget(), std::nullopt);
    EXPECT_EQ(m.midiCC(param("amp.gain")), 12);
}

} // namespace

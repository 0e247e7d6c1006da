/*
 * Checks how an AppModel applies, compares, steps through and stores presets, and how impulse
 * responses and pedal order take part in the sound. The tests change parameters by set(), load()
 * or apply() and then ask isModified(), which compares the live sound with the current preset.
 * What should survive is checked on disk by reading the presets file directly or through a
 * separate PresetStore. Time comes from a manual clock shared with the model, so a pending save
 * falls due only when a test advances it.
 */
#include "AudioFixtures.h"
#include "ModelTestSupport.h"
#include "ReadOnlyFolder.h"
#include "core/AppModel.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::EffectKind;
using fv::Preset;
using fv::StompKind;
using fv::test::drainEvents;
using fv::test::sharedEngine;

// The parameter most tests turn to make the sound differ; presets hold it under the key
// "amp.gain".
constexpr vn_param_id kAmpGain = VN_PARAM_AMP_GAIN;

// Returns an empty array when the file cannot be opened, so a test comparing two reads must first
// make sure the earlier one is not empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AppModelPresetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755); // reachable by an ordinary user
    }
    // The model is destroyed before the events are drained and before the temporary directory is
    // removed, so its last work still finds the folder.
    void TearDown() override {
        model.reset();
        drainEvents();
    }

    QString dataPath() const { return dir.filePath(QStringLiteral("data")); }
    // The file a persisting model writes its user presets to; tests open it independently to see
    // what really reached the disk.
    QString presetsPath() const { return dataPath() + QStringLiteral("/UserPresets.json"); }
    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Engine and clock are shared, while settings and presets live in this test's own directory.
    // With `persists` false the model keeps its presets in memory only.
    AppModel& make(bool persists = true) {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dataPath();
        s.clock = clock;
        model = std::make_unique<AppModel>(persists, s);
        clock->advance(2s); // the start-up's own saves
        return *model;
    }

    // The model's list as ids, for comparing orders.
    QStringList ids() const {
        QStringList out;
        for (const Preset& p : model->presets())
            out << p.id;
        return out;
    }
    // Gives -1 for an id that is not in the list.
    qsizetype position(const QString& id) const { return ids().indexOf(id); }

    // Has no values at all, so loading it sets the parameters a preset covers to their defaults.
    static Preset packPreset(int index) {
        return Preset{.id = QStringLiteral("pack:Blues:%1").arg(index),
                      .name = QStringLiteral("Pack %1").arg(index),
                      .values = {},
                      .irPath = {}};
    }

    // Writes a stereo file with a one-sample impulse: frame 0 is 1 in both channels and the rest
    // is silence. At 48000 frames a second the default 0.25 seconds makes 12000 frames. Returns
    // whether the file was written, which callers assert.
    bool writeIR(const char* name, double seconds = 0.25) {
        return fixtures::writeAudio(file(name), {"wav", "pcm_f32le", 48000, 2, seconds},
                                    [](long f, int) { return f == 0 ? 1.0f : 0.0f; });
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
};

// ---- Setting, applying and the modified mark ----

TEST_F(AppModelPresetsTest, ModifiedMarkToleratesOnlyRoundingNoise) {
    AppModel& m = make();
    // A copy, so the values compared against cannot change with the model's list.
    const Preset first = m.presets().front();
    m.load(first);
    ASSERT_FALSE(m.isModified());
    const float saved = first.values.at(QStringLiteral("amp.gain"));
    struct Case {
        float offset;
        bool modified;
    };
    // The tolerance lies between 5e-5 and 2e-4 and holds in both directions. The saved gain must
    // lie inside its range by at least 2e-4, or clamping would swallow one of the larger offsets.
    for (const Case c : {Case{5e-5f, false}, Case{-5e-5f, false}, Case{2e-4f, true}, Case{-2e-4f, true}}) {
        m.set(kAmpGain, saved + c.offset);
        EXPECT_EQ(m.isModified(), c.modified) << c.offset;
        // Back to the exact preset, so that offsets do not add up from case to case.
        m.load(first);
    }
    // A parameter outside presets never marks the sound.
    m.set(VN_PARAM_OUTPUT_LEVEL, -20);
    EXPECT_FALSE(m.isModified());
}

TEST_F(AppModelPresetsTest, SetClampsSkipsEqualValuesAndRefusesWhatIsNotANumber) {
    AppModel& m = make();
    m.set(VN_PARAM_DELAY_TIME, 99999);
    EXPECT_EQ(m.param(VN_PARAM_DELAY_TIME).value(), 1500.0f);
    // Lets the save caused by the first change run out, so that isSavePending() below speaks only
    // for the calls that follow.
    clock->advance(1s);
    // 2000 is clamped to 1500, which the parameter already holds, so nothing changes and no save
    // is scheduled.
    m.set(VN_PARAM_DELAY_TIME, 2000); // clamps to what it holds
    EXPECT_FALSE(m.isSavePending());
    // NaN compares false with everything, so a range check alone would let it through; it has to
    // be refused explicitly.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        m.set(VN_PARAM_DELAY_TIME, bad);
        EXPECT_EQ(m.param(VN_PARAM_DELAY_TIME).value(), 1500.0f);
        // The same values by the other route, where parameters are addressed by their preset key.
        m.apply({{QStringLiteral("delay.time"), bad}}, false);
        EXPECT_EQ(m.param(VN_PARAM_DELAY_TIME).value(), 1500.0f);
    }
    EXPECT_FALSE(m.isSavePending());
}

TEST_F(AppModelPresetsTest, APresetWithoutAKeyGivesThatParameterItsDefault) {
    AppModel& m = make();
    // Moves the gain off its default first, so that the load below has something to put back.
    m.set(kAmpGain, 0.9f);
    // Holds one known key and one that matches no parameter. The unknown key must be ignored, both
    // when loading and when deciding whether the sound is modified.
    m.replacePackPresets({Preset{.id = QStringLiteral("pack:P:0"),
                                 .name = QStringLiteral("Sparse"),
                                 .values = {{QStringLiteral("delay.on"), 1}, {QStringLiteral("no.such"), 5}},
                                 .irPath = {}}});
    m.load(m.presets().back());
    EXPECT_EQ(m.param(kAmpGain).value(), m.param(kAmpGain).info.defaultValue);
    EXPECT_EQ(m.param(VN_PARAM_DELAY_ON).value(), 1.0f);
    // The comparison also has to read a missing key as the default, or this preset would look
    // modified as soon as it was loaded.
    EXPECT_FALSE(m.isModified());
    m.set(kAmpGain, m.param(kAmpGain).info.defaultValue + 0.1f);
    EXPECT_TRUE(m.isModified());
}

// ---- Stepping ----

TEST_F(AppModelPresetsTest, SteppingWrapsAroundTheWholeList) {
    AppModel& m = make();
    m.replacePackPresets({packPreset(0), packPreset(1)});
    // A reference into the model; it stays usable because loading and stepping change the current
    // preset but not the list.
    const auto& list = m.presets();
    const int n = static_cast<int>(list.size());
    ASSERT_GT(n, 3);
    struct Case {
        int from; // -1: no current preset
        int step;
        int expected;
    };
    // Without a current preset either direction lands on the first entry. Otherwise the index
    // wraps: from 2 by -(2n) - 1 the sum is 1 - 2n, and two whole turns bring it to 1. The %
    // operator in C++ keeps the sign of a negative sum, so a plain remainder would not do.
    const Case cases[] = {
        {-1, 1, 0},    {-1, -1, 0},          {n - 1, 1, 0}, {0, -1, n - 1},
        {2, n + 2, 4}, {2, -(2 * n) - 1, 1}, {0, 1, 1},
    };
    for (const Case& c : cases) {
        // Assigned directly, which takes away the current preset without deleting anything from
        // the list.
        if (c.from < 0)
            m.currentPresetID = std::nullopt;
        else
            m.load(list[static_cast<size_t>(c.from)]);
        m.stepPreset(c.step);
        ASSERT_TRUE(m.currentPresetID().has_value());
        EXPECT_EQ(*m.currentPresetID(), list[static_cast<size_t>(c.expected)].id)
            << c.from << " by " << c.step;
        // A step loads the preset as well as selecting it, so the sound matches straight away.
        EXPECT_FALSE(m.isModified());
    }
}

// ---- Saving, reverting and deleting ----

TEST_F(AppModelPresetsTest, SavingANewPresetPutsItAfterTheUserPresetsAndBeforeThePacks) {
    AppModel& m = make();
    m.replacePackPresets({packPreset(0)});
    m.set(kAmpGain, 0.8f);
    // Spaces, tabs and line breaks are trimmed from both ends, leaving "Warm".
    m.savePreset(QStringLiteral("  \n Warm \t\n"));
    ASSERT_TRUE(m.currentPresetID().has_value());
    const QString first = *m.currentPresetID();
    EXPECT_TRUE(first.startsWith(QStringLiteral("user:")));
    // "user:" takes 5 characters, and a UUID written with hyphens but without braces takes 36.
    EXPECT_EQ(first.size(), 5 + 36);
    EXPECT_FALSE(m.isModified());

    m.set(kAmpGain, 0.3f);
    m.savePreset(QStringLiteral("Bright"));
    const QString second = *m.currentPresetID();
    const qsizetype factories = static_cast<qsizetype>(m.factoryPresets().size());
    // The factory presets occupy the indexes from 0 to factories - 1, so the first user preset
    // sits exactly at `factories`, with later ones following in the order they were saved.
    EXPECT_EQ(position(first), factories);
    EXPECT_EQ(position(second), factories + 1);
    EXPECT_EQ(m.presets().back().id, QStringLiteral("pack:Blues:0"));

    // The same trimmed name overwrites in place; a factory preset's name makes a user preset.
    m.set(kAmpGain, 0.5f);
    // Trims to the name already saved, so the values are replaced while the id and the place in
    // the list stay.
    m.savePreset(QStringLiteral("Warm "));
    EXPECT_EQ(*m.currentPresetID(), first);
    EXPECT_EQ(m.userPresets().size(), 2u);
    EXPECT_EQ(m.userPresets()[0].values.at(QStringLiteral("amp.gain")), 0.5f);
    // Names are matched among the user presets only, so a factory preset cannot be overwritten
    // this way.
    m.savePreset(m.factoryPresets()[0].name);
    EXPECT_EQ(m.userPresets().size(), 3u);
    EXPECT_EQ(m.factoryPresets().size(), static_cast<size_t>(factories));

    // Blank names save nothing.
    const auto before = m.presets();
    m.savePreset(QStringLiteral(" \n\t "));
    m.savePreset(QString());
    EXPECT_EQ(m.presets(), before);

    // The file holds the user presets, in list order, and reads back equal.
    EXPECT_EQ(fv::PresetStore(presetsPath()).load().presets, m.userPresets());
    // Input gain and tuner mute are left out of a saved preset, so loading one cannot change them.
    for (const Preset& p : m.userPresets()) {
        EXPECT_EQ(p.values.count(QStringLiteral("input.gain")), 0u);
        EXPECT_EQ(p.values.count(QStringLiteral("tuner.mute")), 0u);
    }
}

TEST_F(AppModelPresetsTest, SavedPresetKeepsTheImpulseResponseOnlyWhenTheCabinetPlaysIt) {
    ASSERT_TRUE(writeIR("room.wav"));
    AppModel& m = make();
    // Passing true also switches the cabinet to the loaded file, which is why the preset saved
    // next records its path.
    ASSERT_TRUE(m.loadIR(file("room.wav"), true));
    m.savePreset(QStringLiteral("With IR"));
    EXPECT_EQ(m.userPresets().back().irPath, file("room.wav"));
    // With a built-in cabinet model the loaded file is not heard. The preset then stores no path,
    // although the model still has the file loaded.
    m.set(VN_PARAM_CAB_MODEL, 1);
    m.savePreset(QStringLiteral("Built-in"));
    EXPECT_EQ(m.userPresets().back().irPath, std::nullopt);
    // A different file counts as a change only while the cabinet plays the loaded file.
    ASSERT_TRUE(writeIR("hall.wav"));
    ASSERT_TRUE(m.loadIR(file("hall.wav"), false));
    EXPECT_FALSE(m.isModified());
    // Goes back to "With IR", whose stored path brings room.wav back in place of hall.wav.
    m.load(m.userPresets().front());
    EXPECT_EQ(m.irPath(), file("room.wav"));
    EXPECT_FALSE(m.isModified());
    // Now the cabinet is playing the user's file, so exchanging it alters the sound even though
    // the call does not ask to select the cabinet.
    ASSERT_TRUE(m.loadIR(file("hall.wav"), false));
    EXPECT_TRUE(m.isModified());
}

TEST_F(AppModelPresetsTest, OnlyThePlayersPresetsAreOverwrittenOrDeleted) {
    AppModel& m = make();
    m.replacePackPresets({packPreset(0)});
    // One factory preset and one pack preset, held as copies in the braced list, so they stay
    // valid whatever the model does to its own list.
    for (const Preset& p : {m.presets().front(), m.presets().back()}) {
        m.load(p);
        m.set(kAmpGain, 0.99f);
        // A copy taken after the change to the gain: neither saving nor deleting may alter the
        // list or move the current preset.
        const auto before = m.presets();
        EXPECT_FALSE(m.saveCurrentPreset()) << p.id.toStdString();
        m.deleteCurrentPreset();
        EXPECT_EQ(m.presets(), before) << p.id.toStdString();
        EXPECT_EQ(m.currentPresetID(), p.id);
    }
    m.currentPresetID = std::nullopt;
    EXPECT_FALSE(m.saveCurrentPreset());

    m.savePreset(QStringLiteral("Mine"));
    const QString id = *m.currentPresetID();
    m.set(kAmpGain, 0.2f);
    EXPECT_TRUE(m.isModified());
    // Saving in place keeps the id, so the preset stays current and stops being marked modified.
    EXPECT_TRUE(m.saveCurrentPreset());
    EXPECT_FALSE(m.isModified());
    EXPECT_EQ(m.currentPresetID(), id);
    EXPECT_EQ(fv::PresetStore(presetsPath()).load().presets.at(0).values.at(QStringLiteral("amp.gain")),
              0.2f);

    // Reverting reloads the preset; deleting keeps the sound and marks it modified.
    m.set(kAmpGain, 0.7f);
    m.resetPreset();
    EXPECT_EQ(m.param(kAmpGain).value(), 0.2f);
    EXPECT_FALSE(m.isModified());
    m.set(kAmpGain, 0.6f);
    // The gain stays at 0.6 instead of falling back to the saved 0.2. Without a current preset
    // there is nothing for the sound to match, so it counts as modified.
    m.deleteCurrentPreset();
    EXPECT_EQ(m.param(kAmpGain).value(), 0.6f);
    EXPECT_EQ(m.currentPresetID(), std::nullopt);
    EXPECT_TRUE(m.isModified());
    EXPECT_TRUE(m.userPresets().empty());
    EXPECT_TRUE(fv::PresetStore(presetsPath()).load().presets.empty());
}

TEST_F(AppModelPresetsTest, SavingTheSameSoundTwiceWritesTheSameBytes) {
    AppModel& m = make();
    m.set(kAmpGain, 0.35f);
    m.savePreset(QStringLiteral("Same"));
    const QByteArray first = readAll(presetsPath());
    ASSERT_FALSE(first.isEmpty());
    // Overwrites by name. Identical bytes mean that the order of keys is stable and that no new id
    // or time is written on a repeated save.
    m.savePreset(QStringLiteral("Same"));
    EXPECT_EQ(readAll(presetsPath()), first);
    EXPECT_TRUE(m.saveCurrentPreset());
    EXPECT_EQ(readAll(presetsPath()), first);
}

TEST_F(AppModelPresetsTest, AFailedSaveIsShownAndKeepsTheOldFile) {
    AppModel& m = make();
    m.savePreset(QStringLiteral("Kept"));
    const QByteArray old = readAll(presetsPath());
    {
        // While the folder is read-only the save cannot reach the disk; release() makes it
        // writable again for the second half of the test.
        fixtures::ReadOnlyFolder readOnly(dataPath());
        m.set(kAmpGain, 0.1f);
        m.savePreset(QStringLiteral("Lost for now"));
        readOnly.release();
    }
    ASSERT_TRUE(m.presetError().has_value());
    EXPECT_TRUE(m.presetError()->startsWith(QStringLiteral("Couldn't save your presets")));
    // A failed write must not truncate or partly replace what was there.
    EXPECT_EQ(readAll(presetsPath()), old);
    EXPECT_EQ(m.userPresets().size(), 2u); // the list in memory keeps the change

    // The next save that works writes the whole list and clears the notice.
    EXPECT_TRUE(m.saveCurrentPreset());
    EXPECT_EQ(m.presetError(), std::nullopt);
    EXPECT_EQ(fv::PresetStore(presetsPath()).load().presets, m.userPresets());
}

TEST_F(AppModelPresetsTest, AModelThatDoesNotPersistWritesNoPresets) {
    AppModel& m = make(false);
    m.savePreset(QStringLiteral("Nowhere"));
    EXPECT_EQ(m.userPresets().size(), 1u);
    EXPECT_FALSE(QFile::exists(presetsPath()));
}

TEST_F(AppModelPresetsTest, ReplacingPackPresetsKeepsFactoryAndUserPresets) {
    AppModel& m = make();
    m.savePreset(QStringLiteral("Mine"));
    m.replacePackPresets({packPreset(0), packPreset(1)});
    // Makes pack:Blues:1 current, the one missing from the next replacement.
    m.load(m.presets().back());
    EXPECT_FALSE(m.isModified());
    const size_t kept = m.factoryPresets().size() + m.userPresets().size();
    // The new list takes the place of the earlier pack presets instead of being added to them, so
    // just one remains after the `kept` others.
    m.replacePackPresets({packPreset(0)});
    EXPECT_EQ(m.presets().size(), kept + 1);
    EXPECT_EQ(m.presets().back().id, QStringLiteral("pack:Blues:0"));
    EXPECT_TRUE(m.isModified()); // its preset went with the pack
}

// ---- Impulse responses ----

TEST_F(AppModelPresetsTest, LoadingAnImpulseResponseSelectsTheCabinetWhenAsked) {
    ASSERT_TRUE(writeIR("Big Room.v2.wav"));
    AppModel& m = make();
    // The cabinet is switched off beforehand, so the test can see that loading with false leaves
    // the switch alone: the file is loaded but not in use.
    m.set(VN_PARAM_CAB_ON, 0);
    ASSERT_TRUE(m.loadIR(file("Big Room.v2.wav"), false));
    EXPECT_EQ(m.param(VN_PARAM_CAB_ON).value(), 0.0f);
    EXPECT_FALSE(m.usesUserIR());
    ASSERT_TRUE(m.loadIR(file("Big Room.v2.wav"), true));
    EXPECT_EQ(m.irPath(), file("Big Room.v2.wav"));
    // Only the last extension is dropped; the dot within the name stays.
    EXPECT_EQ(m.irName(), QStringLiteral("Big Room.v2"));
    EXPECT_EQ(m.irError(), std::nullopt);
    EXPECT_EQ(m.param(VN_PARAM_CAB_ON).value(), 1.0f);
    // 3 is the cabinet model that plays the user's file, in contrast to the built-in ones.
    EXPECT_EQ(m.param(VN_PARAM_CAB_MODEL).value(), 3.0f);
    EXPECT_TRUE(m.usesUserIR());
    EXPECT_EQ(m.settings().text(QStringLiteral("session.irPath")), file("Big Room.v2.wav"));
}

TEST_F(AppModelPresetsTest, AFailedImpulseResponseSaysWhyAndChangesNothing) {
    ASSERT_TRUE(writeIR("good.wav"));
    {
        QFile empty(file("empty.wav"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        QFile text(file("readme.wav"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not audio");
    }
    AppModel& m = make();
    ASSERT_TRUE(m.loadIR(file("good.wav"), true));
    struct Case {
        const char* name;
        const char* error;
    };
    // A missing file gets a message of its own. One with no bytes and one without audio in it are
    // both reported as unreadable, despite the .wav extension.
    const Case cases[] = {
        {"missing.wav", "IR file not found: missing.wav"},
        {"empty.wav", "Couldn't read empty.wav"},
        {"readme.wav", "Couldn't read readme.wav"},
    };
    for (const Case& c : cases) {
        // Asks to select the cabinet as well, but the file loaded before must stay in place, in
        // the model and in the stored settings alike.
        EXPECT_FALSE(m.loadIR(file(c.name), true)) << c.name;
        EXPECT_EQ(m.irError(), QString::fromUtf8(c.error));
        EXPECT_EQ(m.irPath(), file("good.wav"));
        EXPECT_EQ(m.irName(), QStringLiteral("good"));
        EXPECT_EQ(m.settings().text(QStringLiteral("session.irPath")), file("good.wav"));
    }
    // A load that succeeds clears the error left by the last failure.
    ASSERT_TRUE(m.loadIR(file("good.wav"), false));
    EXPECT_EQ(m.irError(), std::nullopt);
}

TEST_F(AppModelPresetsTest, ChoosingAnImpulseResponseAsksThePanel) {
    ASSERT_TRUE(writeIR("cab.wav"));
    AppModel& m = make();
    std::vector<fv::OpenPanelRequest> asked;
    std::optional<QString> answer;
    // The lambda refers to locals of this test while the model lives on until TearDown, so nothing
    // may open the panel once the body has ended.
    m.openPanel = [&](const fv::OpenPanelRequest& r) {
        asked.push_back(r);
        return answer;
    };
    // `answer` is still unset, so the request is recorded but no file is loaded.
    m.chooseIR(); // cancelled
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message, QStringLiteral("Choose a speaker cabinet impulse response (WAV or AIFF)"));
    EXPECT_TRUE(asked[0].filters.front().contains(QStringLiteral("*.wav")));
    EXPECT_TRUE(asked[0].filters.front().contains(QStringLiteral("*.aiff")));
    EXPECT_EQ(m.irPath(), std::nullopt);

    answer = file("cab.wav");
    m.chooseIR();
    EXPECT_EQ(m.irPath(), file("cab.wav"));
    EXPECT_TRUE(m.usesUserIR());
    m.chooseIR();
    EXPECT_EQ(asked.back().folder, dir.path()); // starts beside the loaded file
}

// ---- Pedal order ----

TEST_F(AppModelPresetsTest, MovingAPedalClampsItsPlaceToTheEnds) {
    AppModel& m = make();
    using S = StompKind;
    EXPECT_EQ(m.stompOrder(),
              (std::vector<S>{S::comp, S::octave, S::wah, S::overdrive, S::distortion, S::fuzz, S::boost}));
    struct Case {
        S kind;
        int position;
        std::vector<S> order;
    };
    // The cases build on one another, each starting from the order the last one left. Places are
    // clamped to 0 to 6, so 99 means the end and -3 the front. The place counts after the pedal is
    // taken out: without fuzz the list starts boost, octave, wah, and inserting at 2 puts fuzz
    // before wah.
    const Case cases[] = {
        {S::comp, 99, {S::octave, S::wah, S::overdrive, S::distortion, S::fuzz, S::boost, S::comp}},
        {S::boost, -3, {S::boost, S::octave, S::wah, S::overdrive, S::distortion, S::fuzz, S::comp}},
        {S::fuzz, 2, {S::boost, S::octave, S::fuzz, S::wah, S::overdrive, S::distortion, S::comp}},
    };
    for (const Case& c : cases) {
        m.move(c.kind, c.position);
        EXPECT_EQ(m.stompOrder(), c.order) << c.position;
    }
    EXPECT_TRUE(m.isModified()); // the order is part of the sound

    using E = EffectKind;
    EXPECT_EQ(m.effectOrder(), (std::vector<E>{E::eq, E::modulation, E::delay, E::reverb}));
    m.move(E::reverb, 0);
    EXPECT_EQ(m.effectOrder(), (std::vector<E>{E::reverb, E::eq, E::modulation, E::delay}));
    // Effects keep an order of their own with four places, so 10 is clamped to 3 and the equalizer
    // goes last.
    m.move(E::eq, 10);
    EXPECT_EQ(m.effectOrder(), (std::vector<E>{E::reverb, E::modulation, E::delay, E::eq}));
}

} // namespace

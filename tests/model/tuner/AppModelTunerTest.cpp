// The tuner on the model: stored settings, tunings and custom strings, the string lock, what it
// listens with, and the reading with its smoothing and hold, from handed-in readings and a clock moved
// by hand; and once end to end, with a tone played into the simulated input.
#include "ModelTestSupport.h"
#include "core/AppModel.h"

#include "hal/SimBackend.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::AppServices;
using fv::SettingsStore;
using fv::TunerEar;
using fv::TunerInstrument;
using fv::TunerSettings;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;

// The tests use this key to read and seed the stored settings directly, without going through a
// model.
const QString kKey = QStringLiteral("tuner.settings");

// Every test gets its own folder, clock and handed-in reading, but the engine is shared by all of
// them, so whatever a test starts there has to be stopped again in TearDown.
class TunerTest : public ::testing::Test {
protected:
    // The model goes first, while the engine and the members its reader lambda uses are still
    // there. Then listening and the engine are stopped, and the events left in the queue are
    // drained so that they do not run in the next test.
    void TearDown() override {
        model.reset();
        vn_engine_tuner_listen_stop(sharedEngine());
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    // Below the temporary folder, so the settings of whoever runs the tests are not touched.
    QString settingsPath() const { return dir.filePath(QStringLiteral("config/Fretvane.ini")); }
    SettingsStore stored() { return SettingsStore(true, settingsPath()); }
    // A new store is opened on each call, so a test sees what was stored and not what the model
    // holds in memory. `stored()` is the counterpart for seeding data before a model is made.
    SettingsStore onDisk() const { return SettingsStore(false, settingsPath()); }

    // `fake` false: the engine's own tuner is read.
    AppModel& make(bool persists, QStringList arguments = {}, bool fake = true) {
        // Models made one after another in a test get the same settings file and folders, which is
        // how a restart is played through.
        AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = settingsPath();
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.arguments = std::move(arguments);
        s.clock = clock;
        // The reader captures `this` and hands out whatever `reading` holds at that moment.
        // Without it the engine's own tuner is read, which the end-to-end test needs.
        if (fake)
            s.readTuner = [this](vn_engine*, vn_tuner_reading* out) {
                // Counted so that a test can tell an engine that was not asked from one that
                // reported silence.
                ++reads;
                *out = reading;
            };
        // The new model is built before the assignment destroys the old one. Tests that make a
        // second model therefore call model.reset() first, or two would share the engine for a
        // moment.
        model = std::make_unique<AppModel>(persists, s);
        return *model;
    }

    // One update with the engine reporting `hz` (clarity 0.9, -30 dB).
    void hear(double hz, float clarity = 0.9f) {
        // updateTuner is called directly and not through tick, so one call is exactly one
        // smoothing step. The clock stands still unless the test moves it.
        reading = {static_cast<float>(hz), clarity, -30.0f};
        model->updateTuner();
    }
    // An update with no frequency, no clarity and the level at -120 dB. Whether the last note
    // stays on show then depends on how far the clock has moved.
    void silence() {
        reading = {0.0f, 0.0f, -120.0f};
        model->updateTuner();
    }

    QTemporaryDir dir;
    // Shared with the model through the services, so advancing it here moves the model's time too.
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    vn_tuner_reading reading{0.0f, 0.0f, -120.0f};
    int reads = 0;
};

// Equal temperament with A4, MIDI note 69, at 440 Hz. Fractions are cents: hzOf(45.1) is 10 cents
// above A2, which is 110 Hz.
double hzOf(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// The number of inputs is the same for every device, so the tests differ only in the flags that
// decide the choice of microphone.
fv::AudioDevice device(const char* uid, bool builtIn, bool isDefault = false, bool bluetooth = false) {
    fv::AudioDevice d;
    d.uid = QString::fromLatin1(uid);
    d.name = QStringLiteral("Device ") + d.uid;
    d.inputs = 2;
    d.isBuiltIn = builtIn;
    d.isDefaultInput = isDefault;
    d.isBluetooth = bluetooth;
    return d;
}

// ---- Settings ----

TEST_F(TunerTest, FirstLaunchIsAStandardGuitarWithNothingStoredUntilTheFirstChange) {
    AppModel& m = make(true);
    EXPECT_EQ(m.tunerSettings().instrument, TunerInstrument::guitar);
    EXPECT_EQ(m.tunerSettings().tuning().id, "standard");
    EXPECT_FALSE(m.tunerLockedString().has_value());
    EXPECT_EQ(m.tunerEar().kind, TunerEar::Kind::input);
    // Reading the defaults must not store them; the first write comes with the first change.
    EXPECT_FALSE(onDisk().data(kKey).has_value());

    m.selectInstrument(TunerInstrument::bass);
    const auto written = onDisk().data(kKey);
    ASSERT_TRUE(written.has_value());
    // The exact bytes pin the stored format: the keys, their order, and that empty maps and a
    // false value are written out. `tuningIDs` stays empty because choosing an instrument does not
    // choose a tuning.
    EXPECT_EQ(*written,
              QByteArray(R"({"instrument":"bass","tuningIDs":{},"custom":{},"prefersMicrophone":false})"));
}

TEST_F(TunerTest, SettingsComeBackAtTheNextStart) {
    {
        AppModel& m = make(true);
        m.selectTuning(QStringLiteral("drop-d"));
        m.stepString(0, 1); // drop D's low D up to D#: a custom tuning
        // This also switches the instrument to the ukulele, while the guitar's custom tuning stays
        // stored under its own key.
        m.selectTuning(QStringLiteral("standard"), TunerInstrument::ukulele);
        m.tunerSettings.modify([](TunerSettings& s) { s.prefersMicrophone = true; });
        // Ends the first run before the second model opens the same file.
        model.reset();
    }
    AppModel& m = make(true);
    EXPECT_EQ(m.tunerSettings().instrument, TunerInstrument::ukulele);
    EXPECT_TRUE(m.tunerSettings().prefersMicrophone);
    // The tuning is remembered per instrument, so going back to the guitar brings up its custom
    // one: drop D's 38 raised to 39.
    m.selectInstrument(TunerInstrument::guitar);
    EXPECT_EQ(m.tunerSettings().tuning().id, "custom");
    EXPECT_EQ(m.tunerSettings().tuning().notes, (std::vector<int>{39, 45, 50, 55, 59, 64}));
}

TEST_F(TunerTest, UnreadableStoredSettingsLeaveTheDefaultsAndTheDataInPlace) {
    // Broken text, an unknown instrument, a missing field, a custom tuning without its notes, and
    // an array in place of an object. The rows that name the bass or set the microphone to true
    // show that nothing is taken over in part: one unreadable piece gives the defaults for
    // everything.
    const QByteArray cases[] = {
        "not json",
        R"({"instrument":"banjo","tuningIDs":{},"custom":{},"prefersMicrophone":false})",
        R"({"instrument":"bass","tuningIDs":{},"custom":{}})",
        R"({"instrument":"bass","tuningIDs":{},"prefersMicrophone":true})",
        R"({"instrument":"bass","tuningIDs":{},"custom":{"bass":{"id":"custom","name":"C"}},"prefersMicrophone":true})",
        R"([1,2])",
    };
    for (const QByteArray& data : cases) {
        {
            SettingsStore s = stored();
            s.setData(kKey, data);
            // Written out before the model opens its own store on the same file.
            s.sync();
        }
        AppModel& m = make(true);
        EXPECT_EQ(m.tunerSettings(), TunerSettings{}) << data.constData();
        // The data is still there after the start, so loading the defaults does not overwrite it.
        EXPECT_EQ(onDisk().data(kKey), data) << data.constData();
        model.reset();
    }
}

TEST_F(TunerTest, TheTuningInUseFallsBackToTheStandardTuning) {
    struct Case {
        const char* id;
        bool withCustom;
        std::string expected;
    };
    // "custom" is valid only while a custom tuning is stored for the instrument; without one it
    // falls back like an unknown identifier.
    const Case cases[] = {
        {"", false, "standard"},    {"no-such", false, "standard"},    {"custom", false, "standard"},
        {"custom", true, "custom"}, {"chromatic", false, "chromatic"}, {"drop-d", false, "drop-d"},
    };
    for (const Case& c : cases) {
        TunerSettings s;
        // The guitar is the default instrument, so its entry is the one tuning() looks up.
        s.tuningIDs[QStringLiteral("guitar")] = QString::fromLatin1(c.id);
        if (c.withCustom)
            s.custom[QStringLiteral("guitar")] = fv::Tuning{"custom", "Custom", {40, 45}, false};
        EXPECT_EQ(s.tuning().id, c.expected) << c.id;
    }
}

// ---- Tunings, custom strings and the lock ----

TEST_F(TunerTest, SteppingAStringMakesTheCustomTuningAndSteppingBackSelectsTheBuiltInOne) {
    AppModel& m = make(true);
    m.toggleStringLock(2);
    // The low string goes from 40 to 39. No built-in tuning has these notes, so they are stored as
    // the custom one and selected.
    m.stepString(0, -1);
    EXPECT_EQ(m.tunerSettings().tuningIDs.at(QStringLiteral("guitar")), QStringLiteral("custom"));
    ASSERT_TRUE(m.customTuning().has_value());
    EXPECT_EQ(m.customTuning()->name, "Custom");
    EXPECT_EQ(m.customTuning()->notes, (std::vector<int>{39, 45, 50, 55, 59, 64}));
    EXPECT_FALSE(m.tunerLockedString().has_value()) << "the identifier changed";

    // Within the custom tuning the lock holds, the display starts over.
    m.toggleStringLock(1);
    // Set by hand so that the next step has something to clear. The lock follows the tuning's
    // identifier, which stays "custom", while the reading on show was measured against notes that
    // have now changed.
    m.tuner.hasPitch = true;
    m.stepString(5, 1);
    EXPECT_EQ(m.tunerLockedString(), 1);
    EXPECT_FALSE(m.tuner.hasPitch());

    // String 5 returns from 65 to 64 and string 0 from 39 to 40, which are the standard notes. The
    // step that reaches a built-in tuning selects it and leaves the stored custom notes as they
    // were before that step.
    m.stepString(5, -1);
    m.stepString(0, 1);
    EXPECT_EQ(m.tunerSettings().tuning().id, "standard");
    EXPECT_EQ(m.customTuning()->notes, (std::vector<int>{39, 45, 50, 55, 59, 64})) << "custom stays stored";

    // Two down on the low string is drop D: the built-in tuning is selected, not a custom one.
    m.stepString(0, -2);
    EXPECT_EQ(m.tunerSettings().tuning().id, "drop-d");
}

TEST_F(TunerTest, SteppingAgainstABoundOrOffTheStringsChangesNothing) {
    struct Case {
        TunerInstrument instrument;
        int note;
        int delta;
    };
    // Each note is already at its instrument's limit and the step points outwards: 28 to 76 for
    // the guitar, 21 to 60 for the bass, 43 to 84 for the ukulele.
    const Case cases[] = {
        {TunerInstrument::guitar, 76, 1},  {TunerInstrument::guitar, 28, -1},
        {TunerInstrument::bass, 60, 1},    {TunerInstrument::bass, 21, -1},
        {TunerInstrument::ukulele, 84, 1}, {TunerInstrument::ukulele, 43, -1},
    };
    AppModel& m = make(true);
    for (const Case& c : cases) {
        TunerSettings s;
        s.instrument = c.instrument;
        const QString key = fv::instrumentKey(c.instrument);
        // Two strings on the same note, so that index 1 is a valid string and only the limit can
        // stop the step.
        s.custom[key] = fv::Tuning{"custom", "Custom", {c.note, c.note}, false};
        s.tuningIDs[key] = QStringLiteral("custom");
        // The settings are replaced as a whole, which puts a custom tuning in place without
        // stepping to it.
        m.tunerSettings = s;
        const TunerSettings before = m.tunerSettings();
        m.stepString(1, c.delta);
        EXPECT_EQ(m.tunerSettings(), before) << c.note;
    }
    // Chromatic has no strings, so even index 0 is off the end.
    m.selectTuning(QStringLiteral("chromatic"));
    const TunerSettings before = m.tunerSettings();
    for (int index : {-1, 0, 6})
        m.stepString(index, 1);
    EXPECT_EQ(m.tunerSettings(), before);
}

TEST_F(TunerTest, TheStringLock) {
    AppModel& m = make(false);
    m.toggleStringLock(3);
    EXPECT_EQ(m.tunerLockedString(), 3);
    m.toggleStringLock(3);
    EXPECT_FALSE(m.tunerLockedString().has_value());
    // Locking another string moves the lock; a second call on the same string is what releases it.
    m.toggleStringLock(0);
    m.toggleStringLock(5);
    EXPECT_EQ(m.tunerLockedString(), 5);
    // The standard guitar has strings 0 to 5. An index outside them, above or below, releases a
    // lock that is held and does not set a new one.
    m.toggleStringLock(6);
    EXPECT_FALSE(m.tunerLockedString().has_value());
    m.toggleStringLock(2);
    m.toggleStringLock(-1);
    EXPECT_FALSE(m.tunerLockedString().has_value());

    // Switching instrument releases it and brings back that instrument's own choice.
    m.selectTuning(QStringLiteral("drop-d"));
    m.toggleStringLock(1);
    m.selectInstrument(TunerInstrument::ukulele);
    EXPECT_FALSE(m.tunerLockedString().has_value());
    m.selectInstrument(TunerInstrument::guitar);
    EXPECT_EQ(m.tunerSettings().tuning().id, "drop-d");

    m.selectTuning(QStringLiteral("chromatic"));
    // Without strings there is nothing to lock to.
    m.toggleStringLock(0);
    EXPECT_FALSE(m.tunerLockedString().has_value());

    // A tuning for another instrument switches to it; an unknown one changes nothing.
    m.selectTuning(QStringLiteral("standard"), TunerInstrument::bass);
    EXPECT_EQ(m.tunerSettings().instrument, TunerInstrument::bass);
    const TunerSettings before = m.tunerSettings();
    // The bass has no custom tuning stored here, so "custom" is as unknown as "nothing", and both
    // leave the standard tuning selected.
    m.selectTuning(QStringLiteral("custom"));
    m.selectTuning(QStringLiteral("nothing"));
    EXPECT_EQ(m.tunerSettings(), before);
}

// ---- What the tuner listens with ----

TEST_F(TunerTest, TheMicrophoneIsBuiltInElseTheDefaultElseTheFirstAndNeverBluetooth) {
    AppModel& m = make(false);
    struct Case {
        std::vector<fv::AudioDevice> devices;
        std::optional<QString> expected;
    };
    // The rows take away one reason at a time: built in wins over the default even when listed
    // last, then the default wins over the first, then the first is taken. The "bt" device is
    // built in and the default as well, and is still passed over, even when it leaves no
    // microphone at all.
    const Case cases[] = {
        {{}, std::nullopt},
        {{device("a", false), device("b", false, true), device("c", true)}, QStringLiteral("c")},
        {{device("a", false), device("b", false, true)}, QStringLiteral("b")},
        {{device("a", false), device("b", false)}, QStringLiteral("a")},
        {{device("bt", true, true, true), device("x", false)}, QStringLiteral("x")},
        {{device("bt", true, true, true)}, std::nullopt},
    };
    for (const Case& c : cases) {
        m.devices = c.devices;
        const auto mic = m.tunerMicrophone();
        // Compared by uid, with an empty optional standing for no microphone.
        EXPECT_EQ(mic ? std::optional<QString>(mic->uid) : std::nullopt, c.expected);
    }
}

TEST_F(TunerTest, TheEarDecisionWhileThePanelShows) {
    AppModel& m = make(true);
    const fv::AudioDevice guitar = device("guitar", false);
    const fv::AudioDevice mic = device("mic", true);
    struct Case {
        const char* what;
        bool running;
        std::optional<fv::InputOff> off;
        QString inputUID;
        bool prefersMic;
        std::vector<fv::AudioDevice> devices;
        TunerEar::Kind expected;
    };
    // With audio off, a free microphone is not used unless it is preferred. When the preferred
    // microphone is already the input it is not opened a second time: the ear is the input, or
    // audioOff while the engine is stopped. Missing permission is reported as such although a
    // usable device is listed.
    const Case cases[] = {
        {"live input", true, std::nullopt, "guitar", false, {guitar, mic}, TunerEar::Kind::input},
        {"no permission",
         true,
         fv::InputOff::noPermission,
         "guitar",
         false,
         {guitar},
         TunerEar::Kind::needsPermission},
        {"audio off", false, std::nullopt, "guitar", false, {guitar, mic}, TunerEar::Kind::audioOff},
        {"mic is the input", false, std::nullopt, "mic", true, {mic}, TunerEar::Kind::audioOff},
        {"mic is the input, running", true, std::nullopt, "mic", true, {mic}, TunerEar::Kind::input},
        {"nothing at all", false, std::nullopt, "none", false, {}, TunerEar::Kind::noMicrophone},
        {"running, input chosen off, no mic",
         true,
         fv::InputOff::chosen,
         "none",
         false,
         {},
         TunerEar::Kind::noMicrophone},
    };
    // Shown before the loop, because the decision being tested is the one for a visible panel.
    m.showTuner = true;
    for (const Case& c : cases) {
        m.devices = c.devices;
        m.config.modify([&](fv::AudioConfig& a) { a.inputUID = c.inputUID; });
        m.state = c.running ? fv::EngineState::running() : fv::EngineState::stopped();
        m.inputOff = c.off;
        m.tunerSettings.modify([&](TunerSettings& s) { s.prefersMicrophone = c.prefersMic; });
        // Asked for once all the values of the row are set; a decision made halfway would mix two
        // rows.
        m.refreshTunerEar();
        EXPECT_EQ(m.tunerEar().kind, c.expected) << c.what;
        // None of these rows ends in listening through a separate microphone, so none may be
        // recorded as open.
        EXPECT_FALSE(m.tunerMicUID.has_value()) << c.what;
    }
}

TEST_F(TunerTest, AMicrophoneIsHeardThroughTheEngineAndAFailedOneIsRetriedOnlyAfterHiding) {
    AppModel& m = make(true);
    // Fills the device list from the simulated backend, which offers the microphone expected
    // below.
    m.refreshDevices();
    m.config.modify([](fv::AudioConfig& a) { a.inputUID = QStringLiteral("none"); });
    // Showing the panel decides the ear at once, without a call to refreshTunerEar. With the input
    // set to "none", the microphone is what is left.
    m.showTuner = true;
    ASSERT_EQ(m.tunerEar().kind, TunerEar::Kind::microphone);
    EXPECT_EQ(m.tunerMicUID, QString::fromLatin1(vn::hal::SimBackend::kMicrophoneUid));

    // Hiding stops it; the panel shows the device's own reason when it cannot be opened.
    m.showTuner = false;
    EXPECT_EQ(m.tunerEar().kind, TunerEar::Kind::input);
    EXPECT_FALSE(m.tunerMicUID.has_value());

    // Marked as built in so that it is chosen, with a uid that cannot be opened.
    fv::AudioDevice gone = device("sim:gone", true);
    m.devices = {gone};
    m.showTuner = true;
    ASSERT_EQ(m.tunerEar().kind, TunerEar::Kind::failed);
    EXPECT_FALSE(m.tunerEar().text.isEmpty());
    EXPECT_EQ(m.tunerMicFailed, QStringLiteral("sim:gone"));
    // The failed uid is remembered, so deciding again keeps the failure and does not try the same
    // device over and over.
    m.refreshTunerEar();
    EXPECT_EQ(m.tunerMicFailed, QStringLiteral("sim:gone"));
    // Hiding the panel forgets the failure, and the next showing may try the device again.
    m.showTuner = false;
    EXPECT_FALSE(m.tunerMicFailed.has_value());
}

TEST_F(TunerTest, AModelThatDoesNotPersistListensOnlyToItsTrialPitch) {
    {
        AppModel& m = make(false);
        m.showTuner = true;
        // Without a trial pitch such a model has nothing to listen to and does not open a
        // microphone.
        EXPECT_EQ(m.tunerEar().kind, TunerEar::Kind::audioOff);
        model.reset();
    }
    AppModel& m = make(false, {QStringLiteral("fretvane"), QStringLiteral("--pitch"), QStringLiteral("440")});
    m.showTuner = true;
    EXPECT_EQ(m.tunerEar().kind, TunerEar::Kind::input);
    // With a trial pitch the choice between input and microphone still follows the setting, and
    // changing the setting decides the ear at once.
    m.tunerSettings.modify([](TunerSettings& s) { s.prefersMicrophone = true; });
    EXPECT_EQ(m.tunerEar().kind, TunerEar::Kind::microphone);
    m.devices = std::vector<fv::AudioDevice>{};
    m.refreshTunerEar();
    // With no device to name, the text falls back to a general word.
    EXPECT_EQ(m.tunerEar().text, QStringLiteral("the microphone"));
}

// ---- The reading ----

TEST_F(TunerTest, TheTrialPitchIsTakenOnlyWhenItIsAUsableFrequency) {
    struct Case {
        QStringList arguments;
        std::optional<float> expected;
    };
    // Both limits, 1 and 20000, are included. The first --pitch wins over a later one, and the
    // whole value must be a number, so "440Hz" is refused and not read as 440. "inf" and "nan"
    // parse as numbers in some readers and are refused too.
    const Case cases[] = {
        {{"x", "--pitch", "440"}, 440.0f},
        {{"x", "--pitch", "82.41", "--pitch", "100"}, 82.41f},
        {{"x", "--pitch", "1"}, 1.0f},
        {{"x", "--pitch", "20000"}, 20000.0f},
        {{"x", "--pitch"}, std::nullopt},
        {{"x", "--pitch", "abc"}, std::nullopt},
        {{"x", "--pitch", "440Hz"}, std::nullopt},
        {{"x", "--pitch", "inf"}, std::nullopt},
        {{"x", "--pitch", "nan"}, std::nullopt},
        {{"x", "--pitch", "1e300"}, std::nullopt},
        {{"x", "--pitch", "0.5"}, std::nullopt},
        {{"x", "--pitch", "20000.5"}, std::nullopt},
        {{"x", "--pitch", "-440"}, std::nullopt},
        {{"x"}, std::nullopt},
    };
    for (const Case& c : cases) {
        AppModel& m = make(false, c.arguments);
        EXPECT_EQ(m.trialPitch(), c.expected) << c.arguments.join(' ').toStdString();
        // The arguments are handed over when a model is made, so each row needs its own, with the
        // one before already gone.
        model.reset();
    }
}

TEST_F(TunerTest, TheTrialPitchShowsOnEveryEarOfAModelThatDoesNotPersist) {
    AppModel& m = make(false, {QStringLiteral("x"), QStringLiteral("--pitch"), QStringLiteral("440")});
    m.selectTuning(QStringLiteral("chromatic"));
    for (TunerEar::Kind ear :
         {TunerEar::Kind::input, TunerEar::Kind::audioOff, TunerEar::Kind::noMicrophone}) {
        m.tunerEar = TunerEar{ear, {}};
        // The engine's 100 Hz must not show: the trial pitch takes its place, with a level of -24
        // dB, even on ears that otherwise hear nothing.
        hear(100.0);
        EXPECT_TRUE(m.tuner.hasPitch());
        EXPECT_EQ(m.tuner.note(), QStringLiteral("A"));
        EXPECT_EQ(m.tuner.octave(), 4);
        EXPECT_FLOAT_EQ(m.tuner.frequency(), 440.0f);
        EXPECT_FLOAT_EQ(m.tuner.levelDb(), -24.0f);
        EXPECT_NEAR(m.tuner.cents(), 0.0f, 1e-3);
    }
    // With strings, the distance to the nearest one (E4).
    m.selectTuning(QStringLiteral("standard"));
    // 440 Hz is note 69 and the highest string is 64, so the reading is 5 semitones, or 500 cents,
    // sharp.
    m.updateTuner();
    EXPECT_EQ(m.tuner.target(), 64);
    EXPECT_NEAR(m.tuner.cents(), 500.0f, 1e-2);
}

TEST_F(TunerTest, ReadingsBecomeNoteTargetStringAndCents) {
    struct Case {
        const char* what;
        const char* tuning;
        std::optional<int> lock;
        double hz;
        const char* note;
        int octave;
        int target;
        std::optional<int> string;
        float cents;
    };
    // The note names what is played and the target what it is measured against, so they can
    // differ: 87.31 Hz is an F, 100 cents above the low E string. Locked to the A string, an E is
    // 45 - 40 = 5 semitones flat. Chromatic has no string and measures from the nearest semitone:
    // 61.4 is 61 plus 40 cents, 61.6 is 62 less 40. Note 11 checks that octaves go below 0.
    const Case cases[] = {
        {"worked example", "standard", std::nullopt, 83.0, "E", 2, 40, 0, 12.42f},
        {"an F2 on the low E", "standard", std::nullopt, 87.31, "F", 2, 40, 0, 100.0f},
        {"locked to the A string", "standard", 1, hzOf(40), "E", 2, 45, 1, -500.0f},
        {"a lock the tuning lacks", "standard", 6, hzOf(45.1), "A", 2, 45, 1, 10.0f},
        {"chromatic", "chromatic", std::nullopt, hzOf(61.4), "C\u266F", 4, 61, std::nullopt, 40.0f},
        {"chromatic, just below", "chromatic", std::nullopt, hzOf(61.6), "D", 4, 62, std::nullopt, -40.0f},
        {"sharps", "standard", std::nullopt, hzOf(63), "D\u266F", 4, 64, 5, -100.0f},
        {"very low", "chromatic", std::nullopt, hzOf(11), "B", -1, 11, std::nullopt, 0.0f},
    };
    AppModel& m = make(false);
    for (const Case& c : cases) {
        m.tunerSettings = TunerSettings{};
        m.selectTuning(QString::fromLatin1(c.tuning));
        // Set directly, because toggleStringLock refuses string 6. The reading has to cope with
        // such a lock and go by the nearest string.
        if (c.lock) m.tunerLockedString = c.lock;
        // With nothing on show the next reading is taken as it is; otherwise it could be smoothed
        // with the row before.
        m.tuner.hasPitch = false;
        hear(c.hz);
        EXPECT_TRUE(m.tuner.hasPitch()) << c.what;
        EXPECT_EQ(m.tuner.note(), QString::fromUtf8(c.note)) << c.what;
        EXPECT_EQ(m.tuner.octave(), c.octave) << c.what;
        EXPECT_EQ(m.tuner.target(), c.target) << c.what;
        EXPECT_EQ(m.tuner.string(), c.string) << c.what;
        EXPECT_NEAR(m.tuner.cents(), c.cents, 0.3f) << c.what;
        EXPECT_FLOAT_EQ(m.tuner.levelDb(), -30.0f) << c.what;
    }
    // A tuning written with flats names the played note with flats.
    m.tunerSettings = TunerSettings{};
    m.selectTuning(QStringLiteral("half-down"));
    ASSERT_TRUE(m.tunerSettings().tuning().flats);
    // Note 63 again, which the standard tuning above calls D sharp.
    hear(hzOf(63));
    EXPECT_EQ(m.tuner.note(), QStringLiteral("E\u266D"));
}

TEST_F(TunerTest, SmallMovesAreSmoothedAndBigOnesShowAtOnce) {
    AppModel& m = make(false);
    hear(83.0);
    EXPECT_NEAR(m.tuner.cents(), 12.42f, 0.01f);
    // The shown value becomes 45 % of the new one and 55 % of the old: 0.45 * 4.05 + 0.55 * 12.42
    // is about 8.65 cents. The frequency is smoothed in the same way, to 82.82 Hz.
    hear(82.6); // +4.05 cents on the same string
    EXPECT_NEAR(m.tuner.cents(), 0.45f * 4.05f + 0.55f * 12.42f, 0.01f);
    EXPECT_NEAR(m.tuner.frequency(), 0.45f * 82.6f + 0.55f * 83.0f, 1e-3f);

    // 60 cents against the 8.65 on show. The target is still the low E, so it is the size of the
    // move that skips the smoothing, and the note changes with it.
    hear(hzOf(40.6)); // 51 cents away from the shown value: at once
    EXPECT_NEAR(m.tuner.cents(), 60.0f, 0.1f);
    EXPECT_EQ(m.tuner.note(), QStringLiteral("F"));
    hear(hzOf(45)); // another string
    EXPECT_NEAR(m.tuner.cents(), 0.0f, 0.1f);
    EXPECT_EQ(m.tuner.string(), 1);

    // Repeated small moves converge by 45 % per update.
    hear(hzOf(45.2));
    EXPECT_NEAR(m.tuner.cents(), 9.0f, 0.1f);
    hear(hzOf(45.2));
    EXPECT_NEAR(m.tuner.cents(), 20.0f - 0.55f * 11.0f, 0.1f);
}

TEST_F(TunerTest, TheLastReadingIsHeldForSixTenthsOfASecondOfSilence) {
    AppModel& m = make(false);
    hear(110.0);
    const float cents = m.tuner.cents();
    // Exactly 600 ms is still held. The silent update does not renew the hold, so one more
    // millisecond ends it.
    clock->advance(600ms);
    silence();
    EXPECT_TRUE(m.tuner.hasPitch());
    EXPECT_FLOAT_EQ(m.tuner.cents(), cents);
    EXPECT_EQ(m.tuner.note(), QStringLiteral("A"));
    clock->advance(1ms);
    silence();
    EXPECT_FALSE(m.tuner.hasPitch());
    EXPECT_EQ(m.tuner.note(), QStringLiteral("A")) << "kept, just not shown";

    // No pitch: clarity at the threshold, or no frequency.
    m.tuner.hasPitch = false;
    // A clarity of 0.75 is not enough; it has to be above that.
    hear(110.0, 0.75f);
    EXPECT_FALSE(m.tuner.hasPitch());
    hear(0.0, 1.0f);
    EXPECT_FALSE(m.tuner.hasPitch());
    // After silence the first reading shows unsmoothed.
    hear(hzOf(45.1));
    EXPECT_NEAR(m.tuner.cents(), 10.0f, 0.1f);
}

TEST_F(TunerTest, AnEarThatHearsNothingReadsSilenceNotFullScale) {
    AppModel& m = make(false);
    // A clear note at full scale, which would be plain to see if one of these ears let it through.
    reading = {440.0f, 1.0f, 0.0f};
    for (TunerEar::Kind ear : {TunerEar::Kind::failed, TunerEar::Kind::audioOff, TunerEar::Kind::noMicrophone,
                               TunerEar::Kind::needsPermission}) {
        m.tunerEar = TunerEar{ear, {}};
        m.updateTuner();
        EXPECT_FLOAT_EQ(m.tuner.levelDb(), -120.0f);
        EXPECT_FALSE(m.tuner.hasPitch());
    }
    // The engine was not even asked, so the -120 dB comes from the model itself.
    EXPECT_EQ(reads, 0);
    m.tunerEar = TunerEar{TunerEar::Kind::input, {}};
    reading.level = -33.5f;
    m.updateTuner();
    EXPECT_EQ(reads, 1);
    // The level is shown in whole decibels; -33.5 becomes -34.
    EXPECT_FLOAT_EQ(m.tuner.levelDb(), -34.0f);
}

TEST_F(TunerTest, TheTickReadsFifteenTimesASecondOnlyWhileThePanelShows) {
    AppModel& m = make(false);
    m.tunerEar = TunerEar{TunerEar::Kind::input, {}};
    // Starts the count at a known point, since which ticks read and which decide the ear depends
    // on it.
    m.tickCount = 0;
    for (int i = 0; i < 30; ++i)
        m.tick();
    EXPECT_EQ(reads, 0);
    m.showTuner = true;
    m.tunerEar = TunerEar{TunerEar::Kind::input, {}}; // the model that does not persist decides audioOff
    const int before = reads;
    for (int i = 0; i < 30; ++i)
        m.tick();
    // The ear is decided again every 15th tick (audioOff here), after which nothing is read.
    EXPECT_EQ(reads - before, 7);
}

// ---- End to end ----

TEST_F(TunerTest, ATonePlayedIntoTheInputShowsItsNoteWithinACent) {
    {
        // Stored before the model is made, so that it starts on the simulated interface's first
        // channel.
        SettingsStore s = stored();
        fv::AudioConfig config;
        config.inputUID = QString::fromLatin1(vn::hal::SimBackend::kInterfaceUid);
        config.inputChannel = 0;
        s.setData(QStringLiteral("audio.config"), config.toJson());
        s.sync();
    }
    // The cast to a reference throws if the backend is not the simulated one, so the test cannot
    // go on with real hardware.
    auto& sim = dynamic_cast<vn::hal::SimBackend&>(vn::hal::systemBackend());
    struct Case {
        double hz;
        const char* note;
        int octave;
    };
    const Case cases[] = {{82.41, "E", 2}, {110.0, "A", 2}, {440.0, "A", 4}, {659.26, "E", 5}};
    for (const Case& c : cases) {
        // One second of a sine at 48 kHz. Its amplitude of 0.3 is about -10 dB at the peak, well
        // above the -30 dB checked below.
        std::vector<float> tone(48000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * c.hz * static_cast<double>(i) / 48000.0));
        sim.setInput(vn::hal::SimBackend::kInterfaceUid, tone, 1, 48000);

        // It has to persist, because a model that does not persist would not listen to the input,
        // and it reads the engine's own tuner, not the handed-in reading.
        AppModel& m = make(true, {}, false);
        // Waited for before the panel is shown, since the ear is audioOff until the engine runs.
        ASSERT_TRUE(spinUntil([&] { return m.state().kind() == fv::EngineState::Kind::running; }))
            << m.state().message().toStdString();
        m.selectTuning(QStringLiteral("chromatic"));
        m.showTuner = true;
        ASSERT_EQ(m.tunerEar().kind, TunerEar::Kind::input);

        // The exact pitch as a fractional MIDI note. Its distance from the nearest whole one,
        // times 100, is what the chromatic tuning should show: about 0.06 cents for 82.41 Hz.
        const double m0 = 12.0 * std::log2(c.hz / 440.0) + 69.0;
        const float expected = static_cast<float>((m0 - std::lround(m0)) * 100.0);
        // Waits for note and cents together, as the first readings may be off and smoothing needs
        // several updates to settle.
        const bool settled = spinUntil([&] {
            return m.tuner.hasPitch() && std::fabs(m.tuner.cents() - expected) < 1.0f &&
                   m.tuner.note() == QString::fromLatin1(c.note);
        });
        EXPECT_TRUE(settled) << c.hz << " Hz read as " << m.tuner.note().toStdString() << " "
                             << m.tuner.cents() << " cents, " << m.tuner.frequency() << " Hz";
        EXPECT_EQ(m.tuner.octave(), c.octave) << c.hz;
        EXPECT_GT(m.tuner.levelDb(), -30.0f) << c.hz;
        // The engine is stopped before the next tone is set, so each one is heard from a fresh
        // start.
        model.reset();
        vn_engine_stop(sharedEngine());
        drainEvents();
    }
    // The backend outlives this test, so the tone is replaced with 10 ms of silence for those that
    // follow.
    sim.setInput(vn::hal::SimBackend::kInterfaceUid, std::vector<float>(480, 0.0f), 1, 48000);
}

} // namespace

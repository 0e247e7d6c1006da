#include "core/AppModel.h"
#include "ModelTestSupport.h"
#include "core/Localization.h"

#include "hal/SimBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::AppServices;
using fv::SettingsStore;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;

// Ignores the folder and returns what packs holds at the moment of the call, so a test fills packs
// before it makes the model.
class FakePacks final : public fv::PackLibrary {
public:
    std::vector<fv::TonePack> loadAll(const QString&) override { return packs; }
    std::vector<fv::TonePack> packs;
};

// Drops both callbacks, so no MIDI event can reach a model from here. The count of starts is all a
// test can ask for.
class FakeMIDI final : public fv::MIDIService {
public:
    void start(std::function<void(const fv::MIDIEvent&)>, std::function<void(const QStringList&)>) override {
        ++starts;
    }
    int starts = 0;
};

// The preset's identifier carries the pack's own identifier, "blues", which is what the test on
// pack presets looks for.
fv::TonePack onePack() {
    fv::TonePack pack;
    pack.id = QStringLiteral("blues");
    pack.name = QStringLiteral("Blues");
    fv::Preset p;
    p.id = QStringLiteral("pack:blues:0");
    p.name = QStringLiteral("Texas");
    pack.presets = {p};
    return pack;
}

class AppModelTest : public ::testing::Test {
protected:
    // The model goes while the engine it uses still exists; then the engine stops, and whatever
    // was posted meanwhile is delivered here and not in the middle of the next test.
    void TearDown() override {
        model.reset();
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    // Settings and data sit in separate folders, so a test can write settings and still check that
    // the data folder was never created.
    QString settingsPath() const { return dir.filePath(QStringLiteral("config/Fretvane.ini")); }
    QString dataPath() const { return dir.filePath(QStringLiteral("data")); }
    QString presetsPath() const { return dataPath() + QStringLiteral("/UserPresets.json"); }

    // Settings as they were left by an earlier run.
    SettingsStore stored() { return SettingsStore(true, settingsPath()); }
    // The settings file as it is on disk now.
    SettingsStore onDisk() const { return SettingsStore(false, settingsPath()); }

    // The new model is built before the assignment frees the previous one, so a test that makes
    // several resets model in between. The returned reference is good only until that reset.
    // Without a settings store, the model is given just the path to open.
    AppModel& make(bool startsAudio, QStringList arguments = {},
                   std::shared_ptr<SettingsStore> settings = nullptr) {
        AppServices s;
        // Only the factory is handed in, not a disposer, so the model leaves the shared engine
        // alive when it goes and the next test can use it again.
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = settingsPath();
        s.settings = std::move(settings);
        s.dataFolder = dataPath();
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.arguments = std::move(arguments);
        s.packs = packs;
        s.midi = midi;
        s.clock = clock;
        model = std::make_unique<AppModel>(startsAudio, s);
        return *model;
    }

    // Lets the start-up's own saves happen, so what follows starts from a quiet store.
    void settle() {
        // Two seconds outlast both the half-second save delay and the 0.4 s wait after a device
        // change.
        clock->advance(2s);
        drainEvents();
    }

    // Asks the engine itself and not the model's state, so the two can be checked against each
    // other.
    bool engineRunning() const {
        vn_engine_status s{};
        vn_engine_get_status(sharedEngine(), &s);
        return s.running != 0;
    }

    // Stores a default configuration; that the key is there is what matters, not which devices it
    // names. The sync puts it on disk before a model opens the file.
    void storeDeviceChoice() {
        SettingsStore s = stored();
        s.setData(QStringLiteral("audio.config"), fv::AudioConfig{}.toJson());
        s.sync();
    }

    // The test framework builds a new fixture for each test, so every test gets an empty folder of
    // its own and no settings carry over.
    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::shared_ptr<FakePacks> packs = std::make_shared<FakePacks>();
    std::shared_ptr<FakeMIDI> midi = std::make_shared<FakeMIDI>();
    std::unique_ptr<AppModel> model;
};

// ---- Start-up: first run, a finished setup, a model that does not persist ----

TEST_F(AppModelTest, FirstLaunchShowsTheGuideWithTheOutputMutedAndNoAudio) {
    AppModel& m = make(true);
    drainEvents();
    EXPECT_TRUE(m.showSetup());
    EXPECT_TRUE(m.setupMuted());
    EXPECT_EQ(m.param(VN_PARAM_TUNER_MUTE).value(), 1.0f);
    // Audio was asked for, but an unfinished setup holds it back.
    EXPECT_FALSE(m.wantsAudio);
    EXPECT_EQ(m.state(), fv::EngineState::stopped());
    EXPECT_FALSE(engineRunning());
    // The offer is recorded as soon as the guide shows, and finishing it is not. A later start can
    // thus tell a guide that was broken off from one that was never needed.
    EXPECT_EQ(onDisk().boolValue(QStringLiteral("setup.offered")), true);
    EXPECT_FALSE(onDisk().contains(QStringLiteral("setup.done")));
    EXPECT_TRUE(m.isTimerRunning());
}

TEST_F(AppModelTest, StoredDeviceChoiceCountsAsAFinishedSetupAndAudioStarts) {
    storeDeviceChoice();
    AppModel& m = make(true);
    // The finished setup is derived from the device choice, with no earlier offer on record, and
    // is then written down as a setting of its own.
    EXPECT_EQ(onDisk().boolValue(QStringLiteral("setup.done")), true);
    EXPECT_FALSE(onDisk().contains(QStringLiteral("setup.offered")));
    EXPECT_TRUE(m.wantsAudio);
    EXPECT_FALSE(m.showSetup());
    // Waits for any state but stopped, so that a failed start ends the wait at once and shows its
    // message in the next check.
    ASSERT_TRUE(spinUntil([&] { return m.state() != fv::EngineState::stopped(); }));
    EXPECT_EQ(m.state(), fv::EngineState::running()) << m.state().message().toStdString();
    EXPECT_TRUE(engineRunning());
    EXPECT_EQ(m.status().running, 1);
    EXPECT_EQ(m.param(VN_PARAM_TUNER_MUTE).value(), 0.0f);
    EXPECT_FALSE(m.devices().empty());
}

TEST_F(AppModelTest, SetupOfferedBeforeWithoutFinishingOffersItAgain) {
    storeDeviceChoice();
    {
        // The only difference from the test before: with the offer on record and no finish, the
        // same device choice no longer counts as a finished setup.
        SettingsStore s = stored();
        s.setBool(QStringLiteral("setup.offered"), true);
        s.sync();
    }
    AppModel& m = make(true);
    EXPECT_TRUE(m.showSetup());
    EXPECT_FALSE(m.wantsAudio);
    EXPECT_FALSE(onDisk().contains(QStringLiteral("setup.done")));
}

TEST_F(AppModelTest, ModelThatDoesNotPersistWritesNoSettingAndNoFile) {
    storeDeviceChoice(); // even a finished setup starts nothing
    {
        SettingsStore s = stored();
        s.setBool(QStringLiteral("setup.done"), true);
        s.sync();
    }
    QFile settingsFile(settingsPath());
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    // The raw bytes are kept, so even rewriting the same values in another order would show up at
    // the end.
    const QByteArray before = settingsFile.readAll();
    settingsFile.close();

    AppModel& m = make(false, {QStringLiteral("fretvane"), QStringLiteral("--setup")});
    EXPECT_FALSE(m.persists);
    EXPECT_FALSE(m.wantsAudio);
    EXPECT_TRUE(m.showSetup());                            // "--setup" shows the guide...
    EXPECT_EQ(m.param(VN_PARAM_TUNER_MUTE).value(), 0.0f); // ...without muting
    EXPECT_EQ(midi->starts, 0);

    // Assignments of the kind a persisting model stores: a parameter, display switches, recording,
    // remote control and the device configuration.
    m.set(VN_PARAM_INPUT_GAIN, m.param(VN_PARAM_INPUT_GAIN).info.max);
    m.showsFullRig = true;
    m.advanced = true;
    m.recordDI = false;
    m.remoteEnabled = false;
    m.config =
        fv::AudioConfig{QStringLiteral("sim:microphone"), 0, QStringLiteral("sim:speakers"), 0, 128, 0};
    m.scheduleSave();
    // Even an explicit request leaves nothing pending.
    EXPECT_FALSE(m.isSavePending());
    // The three moments at which a late write could still happen are passed in turn: time running
    // on, the shutdown and the destruction.
    clock->advance(5s);
    m.shutDown();
    model.reset();
    drainEvents();

    EXPECT_FALSE(engineRunning());
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(settingsFile.readAll(), before);
    EXPECT_FALSE(QFileInfo::exists(dataPath()));
}

TEST_F(AppModelTest, NoEngineIsFatal) {
    AppServices s;
    s.createEngine = []() -> vn_engine* { return nullptr; };
    // Throwing leaves the constructor at once, so it can't go on with a null engine, and brings
    // the message to the handler below.
    s.fatal = [](const QString& message) { throw std::runtime_error(message.toStdString()); };
    s.settingsFile = settingsPath();
    s.dataFolder = dataPath();
    s.clock = clock;
    try {
        AppModel m(false, s);
        FAIL() << "a model without an engine was made";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Couldn't create the audio engine");
    }
}

// The model frees the engine its own services made, with whatever still runs on it, and leaves an engine
// handed in by its maker to the maker.
TEST_F(AppModelTest, TheModelFreesOnlyTheEngineItsServicesMade) {
    // The cast throws if the system backend is not the simulated one, so the test can't touch real
    // devices.
    vn::hal::SimBackend& sim = dynamic_cast<vn::hal::SimBackend&>(vn::hal::systemBackend());
    (void)sharedEngine(); // the simulated audio system
    // Counts are taken relative to this start value, since the shared engine may have activity of
    // its own.
    const int idleIos = sim.runningIoCount();
    struct Case {
        const char* name;
        bool ownFactory;  // createEngine handed in (the test program's shared engine)
        bool ownDisposer; // destroyEngine handed in as well
        bool engineFreed;
    };
    // The middle row is how the fixture hands over its engine: a factory without a disposer means
    // the engine stays the maker's.
    for (const Case& c :
         {Case{"standard services", false, false, true}, Case{"an engine of the maker's", true, false, false},
          Case{"a maker that frees it too", true, true, true}}) {
        SCOPED_TRACE(c.name);
        int freed = 0;
        vn_engine* made = nullptr;
        AppServices s;
        s.settingsFile = settingsPath();
        s.dataFolder = dataPath();
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.packs = packs;
        s.midi = midi;
        s.clock = clock;
        // The assignment both records the new engine and returns it, so the disposer can check
        // that it is given this very one.
        if (c.ownFactory) s.createEngine = [&made] { return made = vn_engine_create(); };
        if (c.ownDisposer)
            s.destroyEngine = [&](vn_engine* e) {
                EXPECT_EQ(e, made);
                ++freed;
                vn_engine_destroy(e);
            };
        auto m = std::make_unique<AppModel>(false, s);
        char error[256];
        // The engine's own run and the tuner listening to a second device together add two running
        // streams, so the test also covers an engine freed while busy.
        ASSERT_TRUE(vn_engine_start(m->engine, vn::hal::SimBackend::kInterfaceUid, 0,
                                    vn::hal::SimBackend::kInterfaceUid, 0, 128, 48000, error, sizeof error))
            << error;
        ASSERT_TRUE(
            vn_engine_tuner_listen(m->engine, vn::hal::SimBackend::kMicrophoneUid, error, sizeof error))
            << error;
        EXPECT_EQ(sim.runningIoCount(), idleIos + 2);
        // Copied out because the model is gone when the pointer is needed again.
        vn_engine* engine = m->engine;
        m.reset();
        drainEvents();
        EXPECT_EQ(freed, c.ownDisposer ? 1 : 0);
        // A freed engine takes both its streams with it, back to the start value; one left to its
        // maker keeps them running.
        EXPECT_EQ(sim.runningIoCount(), c.engineFreed ? idleIos : idleIos + 2);
        // Without this the two streams would still count in the next row, which expects exactly
        // two above the start value.
        if (!c.engineFreed) vn_engine_destroy(engine); // the maker's own end of it
    }
}

TEST_F(AppModelTest, FreshModelShowsRestingValues) {
    AppModel& m = make(false);
    ASSERT_EQ(m.params.size(), size_t(VN_PARAM_COUNT));
    // Parameters are stored in the order of their identifiers, so an identifier also serves as an
    // index into the list.
    for (size_t i = 0; i < m.params.size(); ++i)
        EXPECT_EQ(m.params[i].info.id, i);
    EXPECT_EQ(m.tuner.note(), QStringLiteral("\u2013"));
    EXPECT_EQ(m.tuner.target(), 69);
    EXPECT_EQ(m.tuner.levelDb(), -120.0f);
    for (float db : {m.meters.inputDb, m.meters.outLDb, m.meters.outRDb, m.meters.voiceDb, m.meters.rigSendDb,
                     m.meters.sendDb})
        EXPECT_EQ(db, -120.0f);
    EXPECT_TRUE(m.transport.trackLooping());
    EXPECT_EQ(m.state(), fv::EngineState::stopped());
    EXPECT_EQ(m.midiMap(), fv::defaultMIDIMap());
    EXPECT_TRUE(m.tunerMutesOutput());
    EXPECT_EQ(m.trackFolder(), dir.filePath(QStringLiteral("Music/Fretvane")));
    EXPECT_EQ(m.sheetFolder(), dir.filePath(QStringLiteral("Music/Fretvane/Sheets")));
    // A factory preset comes first even with no files at all; the fallback for unreadable saved
    // values relies on it.
    EXPECT_FALSE(m.presets().empty());
    EXPECT_TRUE(m.presets().front().isFactory());
}

// ---- The saved sound ----

TEST_F(AppModelTest, TenChangesWithinFourTenthsOfASecondSaveOnceHalfASecondAfterTheLast) {
    AppModel& m = make(true);
    settle();
    // The start-up's own save is over, so from here on the key can only come back through a new
    // save.
    m.settings().remove(QStringLiteral("session.values"));

    const fv::ParamValue& gain = m.param(VN_PARAM_INPUT_GAIN);
    const float lo = gain.info.min, hi = gain.info.max;
    float last = 0;
    for (int i = 0; i < 10; ++i) {
        // Steps from a twentieth of the range at i = 0 to half of it at i = 9. Each value differs
        // from the last, because setting an unchanged one would not ask for a save.
        last = lo + (hi - lo) * float(i + 1) / 20.0f;
        m.set(VN_PARAM_INPUT_GAIN, last);
        clock->advance(40ms);
        EXPECT_FALSE(m.settings().contains(QStringLiteral("session.values"))) << "saved after change " << i;
    }
    // The last change has already had 40 ms, and 40 + 459 makes 499. The first change is 859 ms
    // old by now, so a delay that did not restart with each change would have saved long ago.
    clock->advance(459ms); // 499 ms after the last change
    EXPECT_FALSE(m.settings().contains(QStringLiteral("session.values")));
    clock->advance(1ms);
    ASSERT_TRUE(m.settings().contains(QStringLiteral("session.values")));
    // Read back from the file and not from the model's store, so the save must have reached the
    // disk, with the last of the ten values.
    EXPECT_FLOAT_EQ(onDisk().map(QStringLiteral("session.values"))->value(gain.info.key).toFloat(), last);

    m.settings().remove(QStringLiteral("session.values"));
    clock->advance(10s);
    EXPECT_FALSE(m.settings().contains(QStringLiteral("session.values"))) << "a second save followed";
}

TEST_F(AppModelTest, SavedSoundComesBackAtTheNextStart) {
    QString key;
    float value = 0;
    QString presetID;
    {
        AppModel& m = make(true);
        settle();
        const fv::ParamValue& mix = m.param(VN_PARAM_DELAY_MIX);
        key = mix.info.key;
        value = (mix.info.min + mix.info.max) * 0.37f;
        m.set(VN_PARAM_DELAY_MIX, value);
        presetID = *m.currentPresetID();
        // The clock has not moved since the change, so the delayed save can't have run; only the
        // shutdown can have stored the value.
        m.shutDown(); // saves at once
        model.reset();
    }
    // A model that does not persist still reads the settings; it just writes none.
    AppModel& again = make(false);
    EXPECT_FLOAT_EQ(again.param(VN_PARAM_DELAY_MIX).value(), value);
    EXPECT_EQ(again.currentPresetID(), presetID);
    // The restored sound still counts as changed from its preset, although the preset's identifier
    // came back with it.
    EXPECT_TRUE(again.isModified());
}

TEST_F(AppModelTest, TheOutputMuteIsNeverSaved) {
    AppModel& m = make(true); // first run: the guide mutes the output
    m.showTuner = true;
    EXPECT_EQ(m.param(VN_PARAM_TUNER_MUTE).value(), 1.0f);
    settle();
    const auto values = onDisk().map(QStringLiteral("session.values"));
    ASSERT_TRUE(values);
    // Every parameter but the mute is stored, hence one fewer than the count.
    EXPECT_EQ(values->size(), VN_PARAM_COUNT - 1);
    EXPECT_FALSE(values->contains(QStringLiteral("tuner.mute")));
    // The player's wish that the tuner should mute is a setting and is kept; only the momentary
    // mute is left out.
    EXPECT_EQ(onDisk().boolValue(QStringLiteral("tuner.mutes")), true);
}

TEST_F(AppModelTest, ATextAmongTheSavedValuesLoadsTheFirstFactoryPreset) {
    {
        // One text spoils the whole map: the usable 0.1 beside it is dropped too, and so is the
        // stored preset identifier. A number that is not finite, in contrast, costs only its own
        // entry.
        SettingsStore s = stored();
        s.setMap(QStringLiteral("session.values"),
                 {{QStringLiteral("input.gain"), QStringLiteral("loud")}, {QStringLiteral("amp.gain"), 0.1}});
        s.setText(QStringLiteral("session.preset"), QStringLiteral("user:gone"));
        s.sync();
    }
    AppModel& m = make(false);
    const fv::Preset& first = m.presets().front();
    ASSERT_TRUE(first.isFactory());
    EXPECT_EQ(m.currentPresetID(), first.id);
    EXPECT_FALSE(m.isModified());
    EXPECT_FLOAT_EQ(m.param(VN_PARAM_AMP_GAIN).value(), first.values.at(QStringLiteral("amp.gain")));
}

// Each saved value as it reads back: clamped to the range, and a value that is not finite skipped as if
// it were missing (the parameter keeps its default and the engine never sees it).
TEST_F(AppModelTest, SavedValuesAreClampedAndNonFiniteOnesSkipped) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        QVariant stored;
        enum { asStored, min, max, keepsDefault } expect;
    };
    // Finite values outside the range go to the nearer limit. 1e300 is finite as a double but too
    // large for a float, so it is skipped like infinity and not clamped to the maximum. A whole
    // number is accepted as well as a fraction.
    const Case cases[] = {
        {"in range", 0.25, Case::asStored},
        {"below", -1e6, Case::min},
        {"above", 1e6, Case::max},
        {"not a number", std::nan(""), Case::keepsDefault},
        {"infinity", double(inf), Case::keepsDefault},
        {"minus infinity", -double(inf), Case::keepsDefault},
        {"beyond float", 1e300, Case::keepsDefault},
        {"integer", 1, Case::asStored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fv::ParamInfo& info = fv::ParamInfo::all()[VN_PARAM_DELAY_MIX];
        // Each row starts from an absent file, so no value of the row before can be read.
        QFile::remove(settingsPath());
        {
            SettingsStore s = stored();
            s.setMap(QStringLiteral("session.values"),
                     {{info.key, c.stored}, {QStringLiteral("amp.gain"), double(info.min)}});
            s.setText(QStringLiteral("session.preset"), QStringLiteral("user:mine"));
            s.sync();
        }
        AppModel& m = make(false);
        const float v = m.param(VN_PARAM_DELAY_MIX).value();
        switch (c.expect) {
        case Case::asStored:
            EXPECT_FLOAT_EQ(v, c.stored.toFloat());
            break;
        case Case::min:
            EXPECT_EQ(v, info.min);
            break;
        case Case::max:
            EXPECT_EQ(v, info.max);
            break;
        case Case::keepsDefault:
            EXPECT_EQ(v, info.defaultValue);
            break;
        }
        EXPECT_EQ(m.currentPresetID(), QStringLiteral("user:mine")); // the rest of the map still counts
        // Frees this row's model before the next row deletes and rewrites the settings file.
        model.reset();
    }
}

// ---- Settings written on every assignment ----

TEST_F(AppModelTest, AssigningTheSameValueWritesItsSettingAgainAndNotifiesNobody) {
    AppModel& m = make(true);
    // Each row refers to a field of the model made above, so the table must not outlive it.
    struct Case {
        fv::Observed<bool>& field;
        const char* key;
    };
    const Case cases[] = {{m.showsFullRig, "rig.full"},
                          {m.showsAllPedals, "rig.allPedals"},
                          {m.advanced, "ui.advanced"},
                          {m.recordDI, "record.di"},
                          {m.chordsFollowKey, "track.chordsFollowKey"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        int notified = 0;
        const fv::Subscription sub = c.field.subscribe([&] { ++notified; });
        // With the key gone, its return proves that assigning the same value wrote it. Subscribers
        // hear only of the real change further down, once.
        m.settings().remove(key);
        c.field = c.field();
        EXPECT_EQ(notified, 0);
        EXPECT_EQ(m.settings().boolValue(key), c.field());
        c.field = !c.field();
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(m.settings().boolValue(key), c.field());
    }
}

TEST_F(AppModelTest, TheComputerAudioSwitchIsStoredOnlyWhenItChanges) {
    AppModel& m = make(true);
    settle();
    // An error is planted by hand, so that the test can tell an assignment that does nothing from
    // one that clears it.
    m.macAudioError = QStringLiteral("Couldn't reach the computer's audio");
    m.macAudioEnabled = false; // unchanged: nothing happens
    EXPECT_FALSE(m.settings().contains(QStringLiteral("macaudio.enabled")));
    EXPECT_TRUE(m.macAudioError().has_value());
    // A real change stores the switch and also clears the error left from the earlier attempt.
    m.macAudioEnabled = true;
    EXPECT_EQ(m.settings().boolValue(QStringLiteral("macaudio.enabled")), true);
    EXPECT_FALSE(m.macAudioError().has_value());
}

TEST_F(AppModelTest, AssigningTheSameTunerFlagStillRecomputesTheMute) {
    AppModel& m = make(false);
    m.showTuner = true;
    ASSERT_EQ(m.param(VN_PARAM_TUNER_MUTE).value(), 1.0f);
    m.param(VN_PARAM_TUNER_MUTE).value = 0.0f; // out of step, as nothing but the mute may do
    // The flag is already true, yet the assignment brings the mute back in line; skipping equal
    // values here would leave it at 0.
    m.showTuner = true;
    EXPECT_EQ(m.param(VN_PARAM_TUNER_MUTE).value(), 1.0f);
    // Takes effect at once, although the tuner is still showing.
    m.tunerMutesOutput = false;
    EXPECT_EQ(m.param(VN_PARAM_TUNER_MUTE).value(), 0.0f);
}

// With no stored choice, the advanced controls show for a player who already uses what they offer.
TEST_F(AppModelTest, AdvancedModeFollowsPacksImpulseResponsesAndTheMIDIMap) {
    struct Case {
        const char* name;
        std::optional<bool> stored;
        bool pack;
        std::optional<fv::MIDIMap> midiMap;
        bool userIR;
        bool expect;
    };
    // One map gives 11 a different target, the other adds an entry for 64. Either difference from
    // the default map counts as the player's own use of MIDI.
    const fv::MIDIMap other = {{11, fv::MIDITarget::param(QStringLiteral("amp.gain"))}};
    const fv::MIDIMap more = {{11, fv::MIDITarget::param(QStringLiteral("wah.position"))},
                              {64, fv::MIDITarget::action(fv::MIDIAction::looperRecord)}};
    // A stored default map is no sign of use, since it equals what a new player has. A stored
    // choice wins both ways: off despite a pack, a map and a response, and on with none of them.
    const Case cases[] = {
        {"nothing", {}, false, {}, false, false},
        {"one pack", {}, true, {}, false, true},
        {"default map stored", {}, false, fv::defaultMIDIMap(), false, false},
        {"another target", {}, false, other, false, true},
        {"one more mapping", {}, false, more, false, true},
        {"cabinet on the loaded response", {}, false, {}, true, true},
        {"stored off wins", false, true, other, true, false},
        {"stored on wins", true, false, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath());
        {
            SettingsStore s = stored();
            if (c.stored) s.setBool(QStringLiteral("ui.advanced"), *c.stored);
            if (c.midiMap) s.setData(QStringLiteral("midi.map"), fv::encodeMIDIMap(*c.midiMap));
            // The cabinet's choice is taken from the saved sound, so that is where the row puts
            // it.
            if (c.userIR) s.setMap(QStringLiteral("session.values"), {{QStringLiteral("cab.model"), 3.0}});
            s.sync();
        }
        // Has to be set before the model is made, and emptied again for the rows without a pack.
        packs->packs = c.pack ? std::vector<fv::TonePack>{onePack()} : std::vector<fv::TonePack>{};
        AppModel& m = make(true);
        EXPECT_EQ(m.advanced(), c.expect);
        EXPECT_EQ(m.packs().size(), c.pack ? 1u : 0u);
        model.reset();
    }
}

TEST_F(AppModelTest, PackPresetsFollowTheUserPresetsWithPackIdentifiers) {
    packs->packs = {onePack()};
    AppModel& m = make(true);
    ASSERT_FALSE(m.presets().empty());
    EXPECT_EQ(m.presets().back().id, QStringLiteral("pack:blues:0"));
    EXPECT_EQ(m.presets().back().name, QStringLiteral("Texas"));
}

// ---- The player's presets file ----

TEST_F(AppModelTest, UnreadablePresetsAreMovedAsideBeforeAnythingCanSaveOverThem) {
    struct Case {
        const char* name;
        bool startsAudio;
        bool movedAside;
    };
    for (const Case c : {Case{"persisting", true, true}, Case{"not persisting", false, false}}) {
        SCOPED_TRACE(c.name);
        // Clears what the first row left; otherwise its file moved aside would be found in the
        // second row, which expects none.
        QDir(dataPath()).removeRecursively();
        QDir().mkpath(dataPath());
        // Breaks off inside the values, so the text is not valid JSON, although the identifier and
        // name before the break are readable.
        const QByteArray damaged = "[{\"id\": \"user:1\", \"name\": \"Mine\", \"values\": {";
        {
            QFile f(presetsPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        AppModel& m = make(c.startsAudio);
        // Both kinds of model report the problem; they differ only in whether they touch the file.
        // No half-read preset is kept, which the loop below checks.
        EXPECT_TRUE(m.presetError().has_value());
        for (const fv::Preset& p : m.presets())
            EXPECT_TRUE(p.isFactory()) << p.id.toStdString();

        // The part of the name after the dash varies, so the file is found by pattern.
        const QStringList aside =
            QDir(dataPath()).entryList({QStringLiteral("UserPresets.unreadable-*.json")});
        if (c.movedAside) {
            ASSERT_EQ(aside.size(), 1);
            QFile kept(QDir(dataPath()).filePath(aside.front()));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), damaged);
        } else {
            EXPECT_TRUE(aside.isEmpty());
            QFile untouched(presetsPath());
            ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
            EXPECT_EQ(untouched.readAll(), damaged);
        }
        model.reset();
    }
}

// The program opens its settings once, reads the language from them and hands the same store to the
// model: a file that doesn't read is kept aside as it was and said in the model's notice, and what the
// model saves goes into a new file.
TEST_F(AppModelTest, TheModelReadsTheStoreTheProgramOpenedForTheLanguage) {
    // Opening a file for writing does not create its folder.
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    // The second section header lacks its closing bracket. The lines around it look usable, and
    // the checks below make sure none of them is taken over: no language, no full rig, no advanced
    // mode.
    const QByteArray damaged = "[ui]\nui.advanced=true\n[rig\nrig.full=true\nAppleLanguages=ja\n";
    {
        QFile f(settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    // Opened before the model exists, and asked for the language first, in the order the program
    // does it.
    const auto settings = std::make_shared<SettingsStore>(true, settingsPath());
    EXPECT_EQ(fv::AppLanguage::chosen(*settings), std::nullopt);
    AppModel& m = make(true, {}, settings);
    EXPECT_EQ(&m.settings(), settings.get());
    const QStringList kept = QDir(dir.filePath(QStringLiteral("config")))
                                 .entryList({QStringLiteral("Fretvane.unreadable-*.ini")}, QDir::Files);
    // Exactly one copy, so the model did not move a file aside a second time.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(m.settingsError(),
              QStringLiteral("Your settings couldn't be read. The file was kept as “%1”.").arg(kept[0]));
    EXPECT_FALSE(m.showsFullRig());
    m.showsFullRig = true;
    m.shutDown();
    QFile keptFile(dir.filePath(QStringLiteral("config/") + kept[0]));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), damaged);
    // The new file stands under the original name and holds what the model saved. Its advanced
    // setting is the model's own false and not the true of the damaged file.
    EXPECT_EQ(onDisk().boolValue(QStringLiteral("rig.full")), true);
    EXPECT_EQ(onDisk().boolValue(QStringLiteral("ui.advanced")), false);
}

// ---- The engine's events ----

TEST_F(AppModelTest, DeviceEventsReachTheModelOnTheMainThread) {
    AppModel& m = make(true);
    settle();
    // With nothing pending now, a timer that appears later can only come from the device added
    // below.
    ASSERT_EQ(clock->pendingCount(), 0);
    auto& sim = dynamic_cast<vn::hal::SimBackend&>(vn::hal::systemBackend());
    vn::hal::SimDevice usb = vn::hal::SimBackend::microphone();
    // A copy of the built-in microphone with its own identifier, so the simulation sees a further
    // device and not the same one again.
    usb.uid = "test:usb-guitar";
    usb.name = "USB Guitar";
    sim.addDevice(usb);
    // The event must reach the main thread before there is a timer at all; advancing the clock
    // first would move past nothing.
    ASSERT_TRUE(spinUntil([&] { return clock->pendingCount() > 0; })); // the device rule waits 0.4 s
    clock->advance(400ms);
    const auto& list = m.devices();
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const fv::AudioDevice& d) {
        return d.uid == QStringLiteral("test:usb-guitar");
    }));
    // The simulated system is shared by the whole test program, so a device left in it would turn
    // up in later tests.
    sim.removeDevice("test:usb-guitar");
    drainEvents();
}

TEST_F(AppModelTest, AnEventPostedForAModelThatIsGoneIsDropped) {
    make(true);
    auto& sim = dynamic_cast<vn::hal::SimBackend&>(vn::hal::systemBackend());
    vn::hal::SimDevice usb = vn::hal::SimBackend::microphone();
    usb.uid = "test:gone";
    sim.addDevice(usb); // posted to the main thread, not yet delivered
    // Destroyed between posting and delivery, which is the moment this test is about: the event is
    // still queued when its receiver goes.
    model.reset();
    drainEvents();
    sim.removeDevice("test:gone"); // the engine no longer calls the old model at all
    drainEvents();
    // There is no value to compare; the test passes by getting here without touching the destroyed
    // model.
    SUCCEED();
}

TEST_F(AppModelTest, ShutDownSavesAtOnceAndStopsTheEngine) {
    storeDeviceChoice();
    AppModel& m = make(true);
    ASSERT_TRUE(spinUntil([&] { return m.state() == fv::EngineState::running(); }));
    settle();
    m.settings().remove(QStringLiteral("session.values"));
    // Leaves a save pending. The clock is not moved again, so the value on disk can only come from
    // the shutdown.
    m.set(VN_PARAM_REVERB_MIX, m.param(VN_PARAM_REVERB_MIX).info.max);
    m.shutDown();
    EXPECT_FALSE(engineRunning());
    const auto values = onDisk().map(QStringLiteral("session.values"));
    ASSERT_TRUE(values);
    EXPECT_FLOAT_EQ(values->value(m.param(VN_PARAM_REVERB_MIX).info.key).toFloat(),
                    m.param(VN_PARAM_REVERB_MIX).info.max);
}

TEST_F(AppModelTest, TheApplicationQuittingShutsTheModelDown) {
    storeDeviceChoice();
    AppModel& m = make(true);
    ASSERT_TRUE(spinUntil([&] { return m.state() == fv::EngineState::running(); }));
    settle();
    m.settings().remove(QStringLiteral("session.values"));
    // Queued before the loop starts, because a quit asked for outside a running loop would have no
    // loop to end.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec(); // ends at once, announcing the quit
    EXPECT_FALSE(engineRunning());
    // No parameter was changed and no shutdown was called by the test, so quitting alone triggers
    // it, and it saves even with no change waiting.
    EXPECT_TRUE(onDisk().contains(QStringLiteral("session.values")));
}

// A value from a control is clamped to the range; one that is not finite is refused; an unchanged
// value sends, marks and saves nothing.
TEST_F(AppModelTest, SettingAParameterClampsAndRefusesWhatIsNotFinite) {
    AppModel& m = make(true);
    settle();
    const fv::ParamInfo& info = m.param(VN_PARAM_AMP_GAIN).info;
    const float mid = (info.min + info.max) / 2;
    struct Case {
        const char* name;
        float value;
        float expect;
        bool saves;
    };
    // The rows build on each other: "same again" needs the value set by the first, and the two
    // refused values must leave the minimum that "below" put there.
    const Case cases[] = {
        {"inside", mid, mid, true},
        {"same again", mid, mid, false},
        {"above", info.max + 100, info.max, true},
        {"below", info.min - 100, info.min, true},
        {"not a number", std::nanf(""), info.min, false},
        {"infinity", std::numeric_limits<float>::infinity(), info.min, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.set(VN_PARAM_AMP_GAIN, c.value);
        EXPECT_EQ(m.param(VN_PARAM_AMP_GAIN).value(), c.expect);
        // Only a value that really changed asks for a save. Clamping comes first, so what counts
        // is the clamped value.
        EXPECT_EQ(m.isSavePending(), c.saves);
        // Lets a pending save run out, so the next row's check sees only its own.
        clock->advance(1s);
    }
    EXPECT_TRUE(m.isModified());
}

} // namespace

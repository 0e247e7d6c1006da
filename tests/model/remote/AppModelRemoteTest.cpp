// The phone remote on the model: set-up and the switch, a new code, every command applied as the
// desktop's controls do, and what is pushed on which tick; on a stand-in server and once end to end.
#include "AudioFixtures.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteTestSupport.h"
#include "text/Text.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace fv;
using namespace fv::remote;
using fv::test::FakeAdvertiser;
using fv::test::Phone;
using fv::test::sharedEngine;
using fv::test::spinUntil;

// What the stand-in server was asked to do.
struct ServerLog {
    QString name, code;
    int made = 0, starts = 0, stops = 0, closes = 0;
    bool paired = false;
    std::vector<RemoteServerMessage> sent;
    // Points at the server most recently built and still alive, without owning it. The log is
    // shared with the fixture, so its counts can still be read after the model has destroyed its
    // server.
    RemoteServer* live = nullptr;
    template <class M> int count() const {
        return int(std::count_if(sent.begin(), sent.end(),
                                 [](const auto& m) { return std::holds_alternative<M>(m); }));
    }
    // Searches from the newest message back. The pointer leads into `sent`, so it must not be kept
    // across a clear or another broadcast.
    template <class M> const M* last() const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (const M* m = std::get_if<M>(&*it)) return m;
        return nullptr;
    }
};

class FakeServer final : public RemoteServer {
public:
    FakeServer(const QString& name, const QString& code, std::shared_ptr<ServerLog> log)
        : RemoteServer(name, code, std::make_unique<FakeAdvertiser>()), log_(std::move(log)) {
        log_->name = name;
        log_->code = code;
        ++log_->made;
        log_->live = this;
    }
    ~FakeServer() override {
        // When one model replaces another, the new server is built before the old one is
        // destroyed. Without this check the old destructor would wipe the pointer to its
        // successor.
        if (log_->live == this) log_->live = nullptr;
    }
    void start() override { ++log_->starts; }
    // Stopping drops the pairing first and then reports an empty client list, so a callback that
    // asks hasPairedClient() already gets false. The callback is tested because calling an empty
    // std::function throws.
    void stop() override {
        ++log_->stops;
        log_->paired = false;
        if (onClientsChanged) onClientsChanged({});
    }
    // Records every message whether or not a phone is paired, so an empty `sent` proves that the
    // model itself held back.
    void broadcast(const RemoteServerMessage& m) override { log_->sent.push_back(m); }
    void closePaired() override { ++log_->closes; }
    void setCode(const QString& code) override { log_->code = code; }
    bool hasPairedClient() const override { return log_->paired; }

private:
    std::shared_ptr<ServerLog> log_;
};

// All models made here run on one shared engine, while the settings, data and music folders lie in
// a temporary directory of each test's own.
class RemoteModelTest : public ::testing::Test {
protected:
    // The model goes first, while the engine, log and clock it uses still exist. The engine is
    // then stopped because the next test gets the same one, and the last step clears events still
    // queued.
    void TearDown() override {
        model.reset();
        vn_engine_stop(sharedEngine());
        fv::test::drainEvents();
    }
    QString settingsPath() const { return dir.filePath(QStringLiteral("config/Fretvane.ini")); }
    // A second store on the model's own file, opened anew on each call. Tests use it to put values
    // in before make() and to check what the model wrote.
    SettingsStore stored() { return SettingsStore(true, settingsPath()); }

    // `realServer`: the real listener (with a stand-in advertiser) instead of the recording stand-in.
    AppModel& make(bool persists, bool realServer = false) {
        AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = settingsPath();
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        s.midi = std::make_shared<MIDIService>();
        // Captures the fixture and not the number, so a test can change `nextCode` after the model
        // is made and the next code drawn uses it. The computer's name below works the same way.
        s.remoteCodeNumber = [this] { return nextCode; };
        s.computerName = [this] { return computer; };
        if (realServer)
            s.makeRemoteServer = [](const QString& name, const QString& code) {
                return std::make_unique<RemoteServer>(name, code, std::make_unique<FakeAdvertiser>());
            };
        else
            s.makeRemoteServer = [this](const QString& name, const QString& code) {
                return std::make_unique<FakeServer>(name, code, log);
            };
        // The new model is complete before the assignment destroys the old one. A reference from
        // an earlier make() dangles after this line, and tests that need the first model gone
        // beforehand reset it themselves.
        model = std::make_unique<AppModel>(persists, s);
        return *model;
    }
    // A persisting model with a stand-in server that one phone has paired with, its first push done.
    AppModel& paired() {
        AppModel& m = make(true);
        phones({"Phone"});
        // Tick 0 counts as a multiple of three, so the first state goes out here. With the log
        // then cleared, a state seen later comes from a change or a command.
        m.pushRemote(0);
        log->sent.clear();
        return m;
    }
    void phones(const QStringList& names) {
        // The flag is set before the callback runs, so a model that asks hasPairedClient() from
        // inside it sees the new answer. A live server is required: `log->live` is not checked.
        log->paired = !names.isEmpty();
        log->live->onClientsChanged(names);
    }
    // Enters at the callback the model put on the server, which skips the JSON decoding and the
    // pairing; the end-to-end tests below cover those.
    void command(const RemoteClientMessage& m) { log->live->onMessage(m); }
    // The state the next push on a multiple of three sends; none when it sends none.
    std::optional<RemoteState> pushedState(int64_t tick = 3) {
        log->sent.clear();
        model->pushRemote(tick);
        if (const auto* s = log->last<server::State>()) return s->state;
        return std::nullopt;
    }
    float value(const char* key) { return model->param(QString::fromLatin1(key))->value(); }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::shared_ptr<ServerLog> log = std::make_shared<ServerLog>();
    std::unique_ptr<AppModel> model;
    int nextCode = 7;
    QString computer = QStringLiteral("Studio");
};

// ---- set-up, the switch and the code ----

TEST_F(RemoteModelTest, FreshInstallationIsOnWithANewCode) {
    AppModel& m = make(true);
    EXPECT_TRUE(m.remoteEnabled());
    // The number 7 is padded with zeros to four digits.
    EXPECT_EQ(m.remoteCode(), "0007");
    EXPECT_EQ(stored().text(QStringLiteral("remote.code")), "0007");
    EXPECT_EQ(log->made, 1);
    EXPECT_EQ(log->starts, 1);
    EXPECT_EQ(log->code, "0007");
    EXPECT_EQ(log->name, "Studio");
    // The settings file holds the code: its owner's alone.
    m.settings().sync();
    // Qt's permission flags are hexadecimal digits, not octal: 0x0070 covers the group and 0x0007
    // everyone else. The sync before this writes the file out, so its real permissions are read.
    EXPECT_EQ(QFileInfo(settingsPath()).permissions() & 0x0077, 0);
}

TEST_F(RemoteModelTest, StoredSettingsDecide) {
    {
        // The block ends this store before the model opens the same file.
        auto s = stored();
        s.setBool(QStringLiteral("remote.enabled"), true);
        s.setText(QStringLiteral("remote.code"), QStringLiteral("4321"));
    }
    make(true);
    EXPECT_EQ(log->made, 1);
    EXPECT_EQ(log->code, "4321");
    model.reset();

    *log = ServerLog{};
    stored().setBool(QStringLiteral("remote.enabled"), false);
    AppModel& off = make(true);
    // Switched off in the settings, the model builds no server at all, yet it still loads the code
    // so that switching on later can use it.
    EXPECT_EQ(log->made, 0);
    EXPECT_EQ(off.remoteCode(), "4321");
    // Assigning the switch acts at once: the server is made within the assignment and the choice
    // is stored.
    off.remoteEnabled = true;
    EXPECT_EQ(log->made, 1);
    EXPECT_EQ(log->code, "4321");
    EXPECT_EQ(stored().boolValue(QStringLiteral("remote.enabled")), true);
    off.remoteEnabled = false;
    EXPECT_EQ(log->stops, 1);
    // Switching off does more than stop the server: the model lets go of it, so switching on again
    // has to build a new one.
    EXPECT_FALSE(off.remote);
    EXPECT_TRUE(off.remoteClients().isEmpty());
    model.reset();

    // A stored code that is not four digits is never used (an empty one would pair any empty hello).
    *log = ServerLog{};
    stored().setBool(QStringLiteral("remote.enabled"), true);
    stored().setText(QStringLiteral("remote.code"), QString());
    make(true);
    // The empty stored code is replaced by a fresh one drawn from `nextCode`, 7, instead of
    // reaching the server.
    EXPECT_EQ(log->code, "0007");
}

TEST_F(RemoteModelTest, ANonPersistingModelNeverMakesAServer) {
    AppModel& m = make(false);
    m.remoteEnabled = true;
    m.remoteEnabled = false;
    m.remoteEnabled = true;
    // Checked after switching on twice, so neither set-up nor the switch reaches the factory. The
    // setting is not written either.
    EXPECT_EQ(log->made, 0);
    EXPECT_FALSE(m.remote);
    EXPECT_FALSE(stored().contains(QStringLiteral("remote.enabled")));
}

TEST_F(RemoteModelTest, NewCodeClosesPairedPhonesOnlyAndPairsWithTheNewCode) {
    AppModel& m = make(true, true);
    ASSERT_TRUE(m.remote);
    const quint16 port = m.remote->port();
    // Both phones are connected, but only the first says hello, which gives one paired and one
    // unpaired connection when the code changes.
    Phone paired(port), waiting(port);
    ASSERT_TRUE(paired.connected());
    paired.hello("0007", "Old");
    ASSERT_TRUE(paired.waitLines(1));
    ASSERT_TRUE(waiting.connected());
    EXPECT_EQ(m.remoteClients(), QStringList{"Old"});

    nextCode = 815;
    m.regenerateRemoteCode();
    EXPECT_EQ(m.remoteCode(), "0815");
    EXPECT_EQ(stored().text(QStringLiteral("remote.code")), "0815");
    EXPECT_TRUE(paired.waitClosed());
    EXPECT_TRUE(m.remoteClients().isEmpty());
    // The unpaired connection survives the change of code. Its hello with the old code is denied
    // without closing the line, so the same connection can try again; hence the answers at index 0
    // and 1.
    EXPECT_TRUE(waiting.open());
    waiting.hello("0007");
    ASSERT_TRUE(waiting.waitLines(1));
    EXPECT_EQ(waiting.kind(0), "denied");
    waiting.hello("0815", "New");
    ASSERT_TRUE(waiting.waitLines(2));
    EXPECT_EQ(waiting.kind(1), "welcome");
    EXPECT_EQ(m.remoteClients(), QStringList{"New"});
}

// ---- commands ----

TEST_F(RemoteModelTest, CommandTable) {
    AppModel& m = paired();
    using namespace fv::remote::client;

    // "set" of a parameter outside the knob table: nothing, and no state forced.
    m.set(3, -40.0f); // gate.threshold
    // This push also uses up the change just made on the desktop. Without it, the state expected
    // to be absent at tick 6 would be sent for that change.
    EXPECT_TRUE(pushedState());
    command(Set{"gate.threshold", 1.0});
    EXPECT_EQ(value("gate.threshold"), -40.0f);
    EXPECT_FALSE(pushedState(6));

    const ParamInfo& gain = *ParamInfo::find(QStringLiteral("amp.gain"));
    // Knob values from the phone run from 0 to 1 and are clamped before scaling: 2.0 becomes 1 and
    // gives the maximum, -1.0 becomes 0 and gives the minimum.
    command(Set{"amp.gain", 2.0});
    EXPECT_EQ(value("amp.gain"), gain.max);
    command(Set{"amp.gain", -1.0});
    EXPECT_EQ(value("amp.gain"), gain.min);
    command(Set{"output.level", 0.818});
    EXPECT_NEAR(value("output.level"), -6.0f, 0.02f); // -60 + 66 x 0.818
    EXPECT_TRUE(pushedState(9));                      // a command forces a state

    // The gain is a knob and not a switch, so toggling it leaves its value alone.
    command(Toggle{"amp.gain"});
    EXPECT_EQ(value("amp.gain"), gain.min);
    m.set(2, 1.0f);
    command(Toggle{"gate.on"});
    EXPECT_EQ(value("gate.on"), 0.0f);
    // A switch at exactly 0.5 counts as off, so the toggle takes it to 1.
    m.set(2, 0.5f);
    command(Toggle{"gate.on"});
    EXPECT_EQ(value("gate.on"), 1.0f);
    command(Toggle{"no.such"});

    // Six strings: 6 is past the last (follow any string), 5 locks the sixth.
    ASSERT_EQ(m.tunerSettings().tuning().notes.size(), 6u);
    command(TunerString{5});
    EXPECT_EQ(m.tunerLockedString(), 5);
    command(TunerString{6});
    EXPECT_EQ(m.tunerLockedString(), std::nullopt);
    // The lowest 64-bit number has 32 zero low bits. Narrowed to int before the range check it
    // would become 0 and lock the first string.
    command(TunerString{std::numeric_limits<int64_t>::min()});
    EXPECT_EQ(m.tunerLockedString(), std::nullopt);
    const TunerSettings before = m.tunerSettings();
    command(TunerTuning{"banjo", "standard"});
    // An unknown instrument rejects the whole command; no part of the tuner settings changes.
    EXPECT_EQ(m.tunerSettings(), before);
    command(TunerTuning{"bass", "drop-d"});
    EXPECT_EQ(m.tunerSettings().instrument, TunerInstrument::bass);

    command(TrackSpeed{0.3});
    EXPECT_EQ(m.transport.trackSpeed(), 0.5f);
    command(TrackSpeed{1.7});
    EXPECT_EQ(m.transport.trackSpeed(), 1.0f);

    // Amp channel 0 is the first of the layout, model 6.
    command(AmpChannel{0});
    EXPECT_EQ(value("amp.model"), 6.0f);
    // The layout has ten channels, 0 to 9, so 10 is the first position past the end.
    command(AmpChannel{10});
    command(AmpChannel{-1});
    EXPECT_EQ(value("amp.model"), 6.0f);

    // Presets by position: outside the list nothing; steps of any size land where the modulo says.
    const auto& presets = m.presets();
    ASSERT_GE(presets.size(), 3u);
    const auto n = int64_t(presets.size());
    command(client::Preset{1});
    EXPECT_EQ(m.currentPresetID(), presets[1].id);
    command(client::Preset{-1});
    command(client::Preset{n});
    EXPECT_EQ(m.currentPresetID(), presets[1].id);
    // Steps at the limits of int64_t, where adding to the position or negating the step directly
    // would overflow. The last one is an ordinary step back.
    for (const int64_t by : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                             -std::numeric_limits<int64_t>::max(), int64_t(-1)}) {
        // Looked up again on each round because each step starts where the one before it ended.
        const auto at = [&] {
            for (int64_t i = 0; i < n; ++i)
                if (presets[std::size_t(i)].id == m.currentPresetID()) return i;
            return int64_t(-1);
        }();
        command(StepPreset{by});
        // Reducing the step first keeps the sum within range, and the second modulo lifts a
        // negative result. With 10 presets, from position 1, the largest step leaves 7 and lands
        // on 8; the smallest then leaves -8 and lands on 0.
        const int64_t expected = ((at + by % n) % n + n) % n;
        EXPECT_EQ(m.currentPresetID(), presets[std::size_t(expected)].id) << by;
    }
}

TEST_F(RemoteModelTest, ChordCommands) {
    AppModel& m = paired();
    using namespace fv::remote::client;
    command(ChordAdd{"C"});
    ASSERT_EQ(m.chordBook.chords().size(), 1u);
    // "C" with a suffix of 39 characters makes 40 and is added; one more character and it is not, though
    // both parse.
    const std::string forty = "C" + std::string(39, '9'), fortyOne = "C" + std::string(40, '9');
    // Both names have to parse, so that the length alone explains why the longer one is refused.
    ASSERT_TRUE(Chord::parse(forty) && Chord::parse(fortyOne));
    command(ChordAdd{forty});
    EXPECT_EQ(m.chordBook.chords().size(), 2u);
    command(ChordAdd{fortyOne});
    command(ChordShow{fortyOne});
    EXPECT_EQ(m.chordBook.chords().size(), 2u);

    // Characters are counted as perceived: 40 letters with combining accents (79 code points) pass the
    // length check where a count of code points would refuse them.
    std::string accented = "C";
    // Each round adds one letter and its combining acute accent: one perceived character, two code
    // points and three bytes.
    for (int i = 0; i < 39; ++i)
        accented += "a\xCC\x81";
    EXPECT_EQ(fv::text::count(accented), 40u);
    ASSERT_TRUE(Chord::parse(accented));
    command(ChordAdd{accented});
    EXPECT_EQ(m.chordBook.chords().size(), 3u);

    // A full book takes nothing new, but shows a chord it has.
    m.chordBook.chords.modify([](std::vector<Chord>& list) {
        // Fills the book directly, past the command's own checks. The repeated G chords show that
        // the list may hold duplicates.
        while (list.size() < 500)
            list.push_back(*Chord::parse("G"));
    });
    command(ChordAdd{"D"});
    command(ChordShow{"E"});
    EXPECT_EQ(m.chordBook.chords().size(), 500u);
    command(ChordShow{"C"});
    EXPECT_EQ(m.chordBook.selection(), 0);

    command(ChordSelect{499});
    EXPECT_EQ(m.chordBook.selection(), 499);
    command(ChordSelect{500});
    command(ChordSelect{-1});
    EXPECT_EQ(m.chordBook.selection(), 499);
    // From 499, 499 - 308 = 191; the next step then gives 191 + 307 = 498.
    command(ChordStep{std::numeric_limits<int64_t>::min()}); // -2^63 ≡ -308 (mod 500)
    EXPECT_EQ(m.chordBook.selection(), 191);
    command(ChordStep{std::numeric_limits<int64_t>::max()}); // 2^63-1 ≡ 307 (mod 500)
    EXPECT_EQ(m.chordBook.selection(), 498);
    // 2^40 narrowed to 32 bits is 0, which would remove the first chord, so the range has to be
    // checked at full width.
    command(ChordRemove{int64_t(1) << 40});
    EXPECT_EQ(m.chordBook.chords().size(), 500u);
    command(ChordRemove{499});
    EXPECT_EQ(m.chordBook.chords().size(), 499u);

    m.chordBook.chords = {*Chord::parse("C")};
    m.chordBook.fingerings = std::map<std::string, std::vector<int>>{};
    // These five frets are not stored, while the frets of a voicing that the book itself offers
    // are taken below.
    command(ChordFingering{"C", {-1, 3, 2, 0, 1}});
    EXPECT_TRUE(m.chordBook.fingerings().empty());
    const Voicing first = m.chordBook.voicings(*Chord::parse("C")).at(0);
    std::vector<int64_t> frets(first.frets.begin(), first.frets.end());
    command(ChordFingering{"C", frets});
    EXPECT_EQ(m.chordBook.fingerings().count("C"), 1u);
    // A fret past int's range never narrows into a real one.
    frets[0] += int64_t(1) << 32;
    // The fingering stored above is cleared, so an empty map afterwards shows that this command
    // stored nothing. Adding 2^32 left the low 32 bits as they were, so a narrowed copy would
    // match the voicing.
    m.chordBook.fingerings = std::map<std::string, std::vector<int>>{};
    command(ChordFingering{"C", frets});
    EXPECT_TRUE(m.chordBook.fingerings().empty());
}

TEST_F(RemoteModelTest, ThePhonesTunerClosesWhenTheLastPhoneLeaves) {
    AppModel& m = paired();
    command(client::Tuner{true});
    EXPECT_TRUE(m.showTuner());
    phones({"Phone", "Other"});
    phones({"Other"});
    // The phone present when the tuner was opened has gone, but another is still paired, so the
    // tuner stays open. It closes with the last phone and not with a particular one.
    EXPECT_TRUE(m.showTuner());
    phones({});
    EXPECT_FALSE(m.showTuner());
    EXPECT_FALSE(m.remoteOwnsTuner);

    // Opened on the desktop: it stays.
    phones({"Phone"});
    // Opened without a phone's command, so `remoteOwnsTuner` stays false and the phones leaving
    // must not close it.
    m.showTuner = true;
    phones({});
    EXPECT_TRUE(m.showTuner());
}

// ---- the push ----

TEST_F(RemoteModelTest, NothingIsBuiltWithoutAPairedPhone) {
    AppModel& m = make(true);
    for (int t = 0; t < 30; ++t)
        m.pushRemote(t);
    // Counts the states built, not just those sent, so the work itself is shown to be skipped
    // without a phone.
    EXPECT_EQ(m.remoteStateBuilds(), 0);
    EXPECT_TRUE(log->sent.empty());
}

TEST_F(RemoteModelTest, PushCadence) {
    AppModel& m = make(true);
    phones({"Phone"});
    m.pushRemote(1);
    m.pushRemote(2);
    EXPECT_TRUE(log->sent.empty());
    m.pushRemote(3);
    ASSERT_EQ(log->sent.size(), 2u);
    EXPECT_EQ(log->count<server::State>(), 1);
    EXPECT_EQ(log->last<server::Lyrics>()->text, ""); // even an empty text goes once
    log->sent.clear();
    // Ticks 6, 9 and 12 are due for a state, but it equals the last one sent and is held back.
    for (int t = 4; t <= 12; ++t)
        m.pushRemote(t);
    EXPECT_TRUE(log->sent.empty()); // unchanged rig: nothing more

    m.set(17, 0.2f); // a knob turned on the desktop
    m.pushRemote(13);
    m.pushRemote(14);
    EXPECT_TRUE(log->sent.empty());
    m.pushRemote(15);
    EXPECT_EQ(log->count<server::State>(), 1);

    // Any command, even one that changes nothing, is followed by a state.
    m.chordBook.chords = {*Chord::parse("C")};
    m.chordBook.selection = 0;
    // Sends the change made on the desktop first, so that the state at tick 21 can only come from
    // the command, which selects what is already selected.
    m.pushRemote(18);
    log->sent.clear();
    command(client::ChordSelect{0});
    m.pushRemote(21);
    EXPECT_EQ(log->count<server::State>(), 1);

    // With the tuner shown: a reading on every even tick, both on tick 6s.
    m.showTuner = true;
    // Showing the tuner changes the state as well; this push gets that out of the way before the
    // readings are counted.
    m.pushRemote(24);
    log->sent.clear();
    for (int t = 25; t <= 30; ++t)
        m.pushRemote(t);
    EXPECT_EQ(log->count<server::Tuner>(), 3); // 26, 28, 30
    EXPECT_TRUE(log->last<server::Tuner>()->reading.target.has_value());
    m.showTuner = false;
    log->sent.clear();
    for (int t = 31; t <= 40; ++t)
        m.pushRemote(t);
    EXPECT_EQ(log->count<server::Tuner>(), 0);
    ASSERT_TRUE(log->last<server::State>());
    EXPECT_FALSE(log->last<server::State>()->state.tunerNotice);
}

TEST_F(RemoteModelTest, StateFields) {
    AppModel& m = paired();
    // The looper length is rounded to tenths of a second: 3.04 goes out as 3.0 and 3.06 as 3.1.
    m.transport.looperLength = 3.04;
    EXPECT_EQ(pushedState(3)->looperLength, 3.0);
    m.transport.looperLength = 3.06;
    EXPECT_EQ(pushedState(6)->looperLength, 3.1);
    m.transport.trackSpeed = 0.85f;
    // The speed is not rounded. This is the double that the float 0.85f widens to.
    EXPECT_EQ(*pushedState(9)->trackSpeed, 0.8500000238418579);

    // A missing key gives a default knob, so the comparison fails instead of the test reading
    // through a null pointer.
    const auto knob = [](const RemoteState& s, const char* key) {
        for (const RemoteKnob& k : s.knobs)
            if (k.key == key) return k;
        return RemoteKnob{};
    };
    const ParamInfo& gain = *ParamInfo::find(QStringLiteral("amp.gain"));
    m.set(gain.id, gain.min);
    m.set(1, -6.0f);
    auto s = *pushedState(12);
    EXPECT_EQ(knob(s, "amp.gain").value, 0.0);
    // The reverse of the scaling above: (-6 + 60) / 66 = 0.81818, rounded to three decimals.
    EXPECT_EQ(knob(s, "output.level").value, 0.818);
    EXPECT_EQ(knob(s, "output.level").name, "Master");
    EXPECT_EQ(s.knobs.size(), 13u);
    m.set(gain.id, gain.max);
    EXPECT_EQ(knob(*pushedState(15), "amp.gain").value, 1.0);

    // Gate first, the stomps in their order, amp and cabinet, then the effects in theirs.
    m.move(StompKind::octave, 0);
    m.move(EffectKind::reverb, 0);
    m.set(48, 2.0f); // mod.mode: Phaser
    s = *pushedState(18);
    std::vector<std::string> keys;
    for (const RemotePedal& p : s.pedals)
        keys.push_back(p.key);
    // One gate, seven stomps, amp and cabinet, and four effects. The stomps therefore fill 1 to 7
    // and the effects start at 10.
    ASSERT_EQ(keys.size(), 14u);
    EXPECT_EQ(keys[0], "gate.on");
    EXPECT_EQ(keys[1], "octave.on");
    EXPECT_EQ(keys[8], "amp.on");
    EXPECT_EQ(keys[9], "cab.on");
    EXPECT_EQ(keys[10], "reverb.on");
    for (const RemotePedal& p : s.pedals)
        if (p.key == "mod.on") {
            // The modulation pedal is named after its current mode.
            EXPECT_EQ(p.name, "Phaser");
        }

    EXPECT_EQ(s.ampChannels.size(), 10u);
    // An ID that matches no preset leaves the index out and gives a placeholder name.
    m.currentPresetID = QStringLiteral("user:gone");
    s = *pushedState(21);
    EXPECT_FALSE(s.presetIndex);
    EXPECT_EQ(s.presetName, "Untitled");
    EXPECT_EQ(s.macName, "Studio");
    EXPECT_FALSE(s.trackName);
    // These optional fields are filled even though no track is loaded and the track's name is
    // absent.
    EXPECT_TRUE(s.chords && s.trackSpeed && s.trackSection && s.fingerings && s.tuning);
}

TEST_F(RemoteModelTest, TunerNoticesAndTheNameWithoutOne) {
    AppModel& m = paired();
    using Kind = TunerEar::Kind;
    const std::pair<TunerEar, std::optional<QString>> rows[] = {
        {{Kind::microphone, QStringLiteral("USB Mic")}, QStringLiteral("Listening with USB Mic")},
        {{Kind::failed, QStringLiteral("The microphone went away")},
         QStringLiteral("The microphone went away")},
        {{Kind::input, {}}, std::nullopt},
        {{Kind::audioOff, {}}, QStringLiteral("Audio is off on the computer")},
        {{Kind::noMicrophone, {}},
         QStringLiteral("The computer has no microphone or guitar input to listen with")},
        {{Kind::needsPermission, {}}, QStringLiteral("Fretvane needs microphone access on the computer")},
    };
    for (const auto& [ear, notice] : rows) {
        m.tunerEar = ear;
        EXPECT_EQ(m.tunerNotice(), notice) << ear.text.toStdString();
    }

    // A computer without a name is "this computer", as everywhere else; the network name stays Fretvane.
    computer.clear();
    // The name is asked for when a state is built, so the cleared one shows without a new model.
    EXPECT_EQ(m.remoteState().macName, "this computer");
    AppModel& other = make(true);
    EXPECT_EQ(other.remote->macName(), QStringLiteral("Fretvane"));
}

// Without a track nothing plays, and the phone is not told that something does.
TEST_F(RemoteModelTest, TrackPlayWithoutATrackChangesNothing) {
    AppModel& m = make(true, true);
    // The engine is shared, so a track left in it by another test has to be removed before this
    // one starts.
    vn_engine_set_track(sharedEngine(), nullptr, 0, 8000);
    vn_engine_track_play(sharedEngine(), false);
    m.pollTransport();
    ASSERT_FALSE(m.transport.trackLoaded());
    Phone phone(m.remote->port());
    ASSERT_TRUE(phone.connected());
    phone.hello("0007");
    ASSERT_TRUE(phone.waitLines(1));
    phone.sendLine(R"({"trackPlay":{}})");
    phone.sendLine(R"({"chordAdd":{"_0":"E"}})"); // seen once the trackPlay before it was handled
    ASSERT_TRUE(spinUntil([&] { return !m.chordBook.chords().empty(); }));
    m.pollTransport();
    const RemoteState s = m.remoteState();
    EXPECT_FALSE(s.trackLoaded);
    EXPECT_FALSE(s.trackPlaying);
    // Asks the engine itself, since the model's own view could say stopped while the engine plays.
    vn_track_status status{};
    vn_engine_track_status(sharedEngine(), &status);
    EXPECT_EQ(status.playing, 0);
}

// ---- end to end ----

TEST_F(RemoteModelTest, APhoneTogglesTheGateAndSeesIt) {
    AppModel& m = make(true, true);
    ASSERT_TRUE(m.remote);
    m.set(2, 1.0f);
    Phone phone(m.remote->port());
    ASSERT_TRUE(phone.connected());
    phone.hello("0007");
    ASSERT_TRUE(phone.waitLines(1));
    int64_t tick = 0;
    // Returns the gate's switch from the first state at or after `from`, or nothing if none has
    // arrived. Lines that are not a state are passed over.
    const auto gateIn = [&](std::size_t from) -> std::optional<bool> {
        for (std::size_t i = from; i < phone.lines.size(); ++i) {
            const auto decoded = decodeServer(phone.lines[i]);
            if (const auto* s = decoded ? std::get_if<server::State>(&*decoded.message) : nullptr)
                for (const RemotePedal& p : s->state.pedals)
                    if (p.key == "gate.on") return p.on;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(spinUntil([&] {
        // The push sits inside the wait because the test drives the ticks itself. Steps of three
        // make each one due for a state.
        m.pushRemote(tick += 3);
        return gateIn(1).has_value();
    }));
    EXPECT_EQ(gateIn(1), true);
    // Marks where the new lines begin. Searching from the start again would find the earlier
    // state, in which the gate is still on.
    const std::size_t seen = phone.lines.size();
    phone.sendLine(R"({"toggle":{"key":"gate.on"}})");
    ASSERT_TRUE(spinUntil([&] {
        m.pushRemote(tick += 3);
        return gateIn(seen).has_value();
    }));
    EXPECT_EQ(gateIn(seen), false);
    EXPECT_EQ(m.param(2).value(), 0.0f);
}

TEST_F(RemoteModelTest, APhonePlaysTheTrackChangesItsSpeedAndMarksASection) {
    AppModel& m = make(true, true);
    ASSERT_TRUE(m.remote);
    const QString path = dir.filePath(QStringLiteral("take.wav"));
    ASSERT_TRUE(
        fixtures::writeAudio(path, {"wav", "pcm_s16le", 8000, 2, 20.0}, [](long, int) { return 0.1f; }));
    m.startAudio();
    ASSERT_TRUE(spinUntil([&] { return m.state() == EngineState::running(); }));
    m.loadTrack(path, 1.0f, 0, {}, false);
    ASSERT_TRUE(spinUntil([&] {
        // Loading finishes in the background, and the model learns of it by polling the engine.
        m.pollTransport();
        return m.transport.trackLoaded();
    }));
    Phone phone(m.remote->port());
    ASSERT_TRUE(phone.connected());
    phone.hello("0007");
    ASSERT_TRUE(phone.waitLines(1));
    const auto engineTrack = [] {
        vn_track_status s{};
        vn_engine_track_status(sharedEngine(), &s);
        return s;
    };

    phone.sendLine(R"({"trackPlay":{}})");
    ASSERT_TRUE(spinUntil([&] { return engineTrack().playing != 0; }));
    phone.sendLine(R"({"trackSpeed":{"_0":0.75}})");
    // An exact comparison works because 0.75 has an exact binary form.
    ASSERT_TRUE(spinUntil([&] { return m.transport.trackSpeed() == 0.75f; }));
    EXPECT_FLOAT_EQ(engineTrack().speed, 0.75f);
    phone.sendLine(R"({"trackSection":{}})");
    // The first press sets a mark, which the state reports as section 1.
    ASSERT_TRUE(spinUntil([&] { return m.transport.sectionMark().has_value(); }));
    m.pollTransport();
    EXPECT_EQ(m.remoteState().trackSection, 1);

    // Stops and unloads the track, because the shared engine would carry it into the next test.
    vn_engine_track_play(sharedEngine(), false);
    vn_engine_set_track(sharedEngine(), nullptr, 0, 8000);
}

TEST_F(RemoteModelTest, APhoneRecordsWhatIsHeardAndStopsIt) {
    AppModel& m = make(true, true);
    ASSERT_TRUE(m.remote);
    m.recordDI = false;
    m.startAudio();
    ASSERT_TRUE(spinUntil([&] { return m.state() == EngineState::running(); }));
    Phone phone(m.remote->port());
    ASSERT_TRUE(phone.connected());
    phone.hello("0007");
    ASSERT_TRUE(phone.waitLines(1));

    phone.sendLine(R"({"record":{}})");
    ASSERT_TRUE(spinUntil([&] { return m.transport.recording(); }));
    EXPECT_TRUE(vn_engine_is_recording(sharedEngine()));
    EXPECT_TRUE(m.remoteState().recording);
    ASSERT_TRUE(m.lastRecording().has_value());
    // Lets the recording grow to 0.2 s, which the size check at the end relies on.
    ASSERT_TRUE(spinUntil([&] { return vn_engine_record_seconds(sharedEngine()) >= 0.2; }));
    // The same message starts and stops a recording, depending on whether one is running.
    phone.sendLine(R"({"record":{}})");
    ASSERT_TRUE(spinUntil([&] { return !m.transport.recording(); }));
    EXPECT_FALSE(vn_engine_is_recording(sharedEngine()));
    EXPECT_FALSE(m.remoteState().recording);
    // 0.2 s of stereo 24-bit at the engine's rate, at least, behind the header.
    EXPECT_GT(QFileInfo(*m.lastRecording()).size(), 44 + 6 * 8000);
    EXPECT_EQ(QFileInfo(*m.lastRecording()).path(), m.recordingsFolder());
}

} // namespace

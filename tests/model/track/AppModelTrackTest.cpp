// The backing track on the model, on the simulated engine: loading (failures, kept trims, playing or
// not, overlapping loads, recents, the restore at start), speed steps, the A-B section, the key and the
// per-track hooks, the track library and a song's track on screen.
#include "AudioFixtures.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "track/TrackToolsRules.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::StemLevel;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;

// Frames per second of the fixture files and hand-made buffers. Samples are stereo, so 2 * kRate
// of them last one second, and an 80 s file holds 640000 frames.
constexpr int kRate = 8000;

// Decodes for real, but a path the test holds waits at a gate until released, and every decode reports
// whether it was told to stop.
class HeldDecoder {
public:
    // Called by the model in place of its own decoder. The order matters: the arrival is noted
    // before the wait, so a test can tell that the decode has reached the gate, and `stop` is
    // asked after it, so a newer load begun in the meantime shows in the answer.
    std::variant<fv::DecodedTrack, fv::DecodeError> operator()(const QString& path,
                                                               const std::function<bool()>& stop) {
        {
            // The wait gives the mutex up while it sleeps. With it kept locked, hold(), release()
            // and the polls of arrived() would block against a decode at the gate. A path that is
            // not held passes straight through.
            std::unique_lock lock(mutex_);
            ++arrived_[path];
            changed_.notify_all();
            changed_.wait(lock, [&] { return !held_.contains(path); });
        }
        // Asked outside the lock, because `stop` is the model's code and need not run under this
        // class's mutex.
        const bool stopped = stop();
        {
            std::lock_guard lock(mutex_);
            stopped_[path] = stopped;
        }
        // A decode told to stop still goes to the real decoder with the same `stop`, so the model
        // gets whatever result it would get without the gate.
        return AppModel::decodeTrack(path, stop);
    }
    // Must come before the load that is to wait: a decode which has already passed the gate is not
    // brought back.
    void hold(const QString& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    // Releasing a path that is not held does nothing, so TearDown can release paths the test has
    // already let go. Every sleeper wakes, and one whose own path is still held goes back to
    // sleep.
    void release(const QString& path) {
        std::lock_guard lock(mutex_);
        held_.remove(path);
        changed_.notify_all();
    }
    // Stays true once a decode of the path has come, since the counts are not reset. A test that
    // repeats a scenario needs a new file name for each round.
    bool arrived(const QString& path) {
        std::lock_guard lock(mutex_);
        return arrived_.value(path) > 0;
    }
    // No value means that no decode of the path has got past the gate yet, which is different from
    // one that passed and was not told to stop.
    std::optional<bool> stopped(const QString& path) {
        std::lock_guard lock(mutex_);
        return stopped_.contains(path) ? std::optional(stopped_.value(path)) : std::nullopt;
    }

private:
    // Guards the three containers below, which the decoding threads and the test thread both use.
    // Changes to `held_` that may free a sleeper are announced through `changed_`.
    std::mutex mutex_;
    std::condition_variable changed_;
    QSet<QString> held_;
    QHash<QString, int> arrived_;
    QHash<QString, bool> stopped_;
};

// Gives each test its own folder, clock and decoder, while the engine is shared by all tests. The
// model is not built here: a test calls make(), and may call it again to act out a restart on the
// same files.
class AppModelTrackTest : public ::testing::Test {
protected:
    // The gates open first, since a decode still waiting at one would sleep forever. The model
    // goes next, before the engine it uses is emptied. Track, region, playing and audio are then
    // put back because the next test gets the same engine.
    void TearDown() override {
        for (const QString& path : heldPaths)
            decoder->release(path);
        model.reset();
        vn_engine_set_track(sharedEngine(), nullptr, 0, kRate);
        vn_engine_track_region(sharedEngine(), 0, 0);
        vn_engine_track_play(sharedEngine(), false);
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("config/Fretvane.ini")); }
    // What the settings file holds, read apart from any model.
    std::optional<QString> stored(const char* key) const {
        return fv::SettingsStore(false, settingsFile()).text(QString::fromLatin1(key));
    }
    std::optional<QStringList> storedList(const char* key) const {
        return fv::SettingsStore(false, settingsFile()).texts(QString::fromLatin1(key));
    }
    void store(const char* key, const QString& value) const {
        // Opened for writing, unlike the readers above, and synced so that a model made afterwards
        // finds the value in the file.
        fv::SettingsStore settings(true, settingsFile());
        settings.setText(QString::fromLatin1(key), value);
        settings.sync();
    }

    // Replaces the model, so a reference from an earlier call is dead afterwards; copy what is
    // still needed from the old model first. Settings file, data folder, clock and decoder carry
    // over, and `persists` says whether this model may write settings.
    AppModel& make(bool persists = true) {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = settingsFile();
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("music"));
        s.clock = clock;
        // The callback owns a share of the decoder, so a job that still holds the callback can use
        // it whatever becomes of the fixture.
        auto held = decoder;
        s.decodeTrack = [held](const QString& path, const std::function<bool()>& stop) {
            return (*held)(path, stop);
        };
        // The old model has to go before the new one is constructed. Assigning alone would build
        // the new one first, and two models would share one engine and one settings file for a
        // moment.
        model.reset();
        model = std::make_unique<AppModel>(persists, s);
        return *model;
    }

    // A file of `seconds` of a quiet tone at 8 kHz in the test's folder.
    QString track(const char* name, double seconds = 2) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QDir().mkpath(QFileInfo(path).path());
        // The tone is a square wave, 20 frames at 0 and 20 at 0.1, so 40 frames a period or 200 Hz
        // at 8 kHz. With `seconds` at 0 the file has no audio in it, which the failing load relies
        // on.
        EXPECT_TRUE(fixtures::writeAudio(path, {"wav", "pcm_s16le", kRate, 2, seconds},
                                         [](long f, int) { return 0.1f * float((f / 20) % 2); }));
        return path;
    }

    void audioOn(AppModel& m) {
        m.startAudio();
        ASSERT_TRUE(spinUntil([&] { return m.state() == fv::EngineState::running(); }))
            << m.state().message().toStdString();
    }
    static void loaded(AppModel& m) {
        // Ends for a failed load as well as a good one, and says nothing about the audio thread,
        // which takes the track later. Use engineHolds() before checking the engine.
        ASSERT_TRUE(spinUntil([&] { return !m.trackLoading(); }));
    }

    static vn_track_status engineTrack() {
        vn_track_status s{};
        vn_engine_track_status(sharedEngine(), &s);
        return s;
    }
    // Waits until the audio thread has taken a track of this length.
    static bool engineHolds(double seconds) {
        // Tells tracks apart by length alone, to within 1 ms, and 0 stands for no track. Reloading
        // a track of the same length would pass at once on the old one, so empty the engine first
        // or use another length.
        return spinUntil([&] { return std::fabs(engineTrack().duration - seconds) < 0.001; });
    }
    // A loaded track at `seconds`, paused, once the audio thread has moved there.
    static void seek(AppModel& m, double seconds) {
        // The track has to be paused, or the position would run on past the value waited for. The
        // poll comes last so that the model's transport takes up the new position before the test
        // acts on it.
        vn_engine_track_seek(sharedEngine(), seconds);
        ASSERT_TRUE(spinUntil([&] { return std::fabs(engineTrack().position - seconds) < 1e-6; }));
        m.pollTransport();
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::shared_ptr<HeldDecoder> decoder = std::make_shared<HeldDecoder>();
    // Paths TearDown releases. List a path here before holding it, so that an assertion failing
    // halfway leaves no decode at the gate.
    QStringList heldPaths;
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelTrackTest, ALoadHandsTheTrackToTheEngineAndAFailedOneKeepsTheLastTrack) {
    AppModel& m = make();
    audioOn(m);
    const QString good = track("Good Song.wav", 3);
    // Stems, section mark and error are given old values so that the checks below can show the
    // load clearing them. The error and stems go when the load starts; the mark is checked once it
    // has ended.
    m.stemLevels = std::map<QString, StemLevel>{{QStringLiteral("drums"), StemLevel::off}};
    m.transport.sectionMark = 1.0;
    m.trackError = QStringLiteral("an old error");
    m.loadTrack(good, 0.8f, 2, {}, false);
    EXPECT_TRUE(m.trackLoading());
    EXPECT_EQ(m.trackError(), std::nullopt) << "cleared when the load starts";
    EXPECT_FLOAT_EQ(m.transport.trackSpeed(), 0.8f) << "shown at once";
    EXPECT_EQ(m.transport.trackPitch(), 2);
    EXPECT_TRUE(m.stemLevels().empty());
    loaded(m);
    ASSERT_TRUE(engineHolds(3.0));
    EXPECT_FALSE(engineTrack().playing);
    EXPECT_FLOAT_EQ(engineTrack().speed, 0.8f);
    EXPECT_FLOAT_EQ(engineTrack().pitch, 2.0f);
    EXPECT_TRUE(engineTrack().looping) << "tracks loop until the player says otherwise";
    EXPECT_EQ(m.transport.sectionMark(), std::nullopt);
    ASSERT_TRUE(m.trackAudio);
    EXPECT_EQ(m.trackAudio->path, good);
    EXPECT_EQ(m.trackPath(), good);
    EXPECT_EQ(m.trackName(), QStringLiteral("Good Song"));
    EXPECT_EQ(m.settings().text(QStringLiteral("track.path")), good);
    EXPECT_EQ(m.recentTracks(), QStringList{good});

    // Keeps the pointer itself, so the comparison after the failed load shows that the very same
    // audio object stayed, not an equal copy.
    const auto held = m.trackAudio;
    const QString empty = track("empty.wav", 0);
    m.loadTrack(empty, 1.0f, 0, {}, false);
    loaded(m);
    EXPECT_EQ(m.trackError(), QStringLiteral("Couldn't open empty.wav"));
    EXPECT_EQ(m.trackAudio, held);
    EXPECT_EQ(m.trackPath(), good);
    EXPECT_EQ(m.settings().text(QStringLiteral("track.path")), good);
    EXPECT_EQ(m.recentTracks(), QStringList{good});
    // Lets queued work reach the model first, so that a late change to the engine's track would be
    // seen by the next check.
    drainEvents();
    EXPECT_NEAR(engineTrack().duration, 3.0, 0.001) << "the engine keeps its track";

    m.loadTrack(dir.filePath(QStringLiteral("gone.mp3")), 1.0f, 0, {}, false);
    loaded(m);
    EXPECT_EQ(m.trackError(), QStringLiteral("Couldn't open gone.mp3"));
}

TEST_F(AppModelTrackTest, AKeptTrimCutsTheTrackAndABackwardOneIsIgnored) {
    AppModel& m = make(false);
    const QString path = track("take.wav", 80);
    struct Case {
        const char* name;
        double start, end;
        double seconds, offset;
    };
    // From 80 s, the trim 10 to 70 leaves 480000 frames, which is 60 s, and the offset 10 records
    // how much was cut from the front. With the end at or before the start the whole 80 s stay and
    // the offset is 0.
    for (const Case& c : {Case{"10 to 70", 10, 70, 60, 10}, Case{"start not below end", 70, 10, 80, 0},
                          Case{"empty", 20, 20, 80, 0}}) {
        SCOPED_TRACE(c.name);
        fv::ClipInfo info;
        info.trimStart = c.start;
        info.trimEnd = c.end;
        m.clips = fv::ClipMap{{path, info}};
        m.loadTrack(path, 1.0f, 0, {}, false);
        loaded(m);
        ASSERT_TRUE(m.trackAudio);
        EXPECT_NEAR(static_cast<double>(m.trackAudio->frames()) / kRate, c.seconds, 1e-3);
        EXPECT_DOUBLE_EQ(m.trackAudio->offset, c.offset);
    }
}

TEST_F(AppModelTrackTest, AskingToPlayPlaysOnlyWhileAudioRuns) {
    AppModel& m = make(false);
    const QString path = track("song.wav", 4);
    m.loadTrack(path, 1.0f, 0, {}, true);
    loaded(m);
    audioOn(m);
    ASSERT_TRUE(engineHolds(4.0));
    EXPECT_FALSE(engineTrack().playing) << "audio was stopped when the track arrived";

    // The same 4 s file is loaded again, so the engine is emptied first. Otherwise the wait for 4
    // s would be met by the track already there, and the playing check could run too early.
    vn_engine_set_track(sharedEngine(), nullptr, 0, kRate);
    ASSERT_TRUE(engineHolds(0));
    m.loadTrack(path, 1.0f, 0, {}, true);
    loaded(m);
    ASSERT_TRUE(engineHolds(4.0));
    EXPECT_TRUE(engineTrack().playing);
    // Playback may have moved on before the status is read, so the start is checked with a bound
    // and not as exactly 0.
    EXPECT_LT(engineTrack().position, 1.0) << "from the start";
}

// With audio off (as "--no-audio" or the first start's setup guide leave it) a loaded track is loaded: its
// length shows and its tools are offered, and nothing plays until audio runs, so no pause button shows
// over a clock that never moves. Audio going off while it plays leaves it paused where it was.
TEST_F(AppModelTrackTest, WithAudioOffALoadedTrackIsLoadedAndPaused) {
    AppModel& m = make(false);
    ASSERT_NE(m.state(), fv::EngineState::running());
    m.loadTrack(track("song.wav", 6), 1.0f, 0, {}, false);
    loaded(m);
    m.pollTransport();
    EXPECT_TRUE(m.transport.trackLoaded());
    EXPECT_NEAR(m.transport.trackLength(), 6.0, 1e-9);
    EXPECT_FALSE(m.transport.trackPlaying());
    EXPECT_EQ(m.transport.trackPosition(), 0.0);
    EXPECT_TRUE(fv::TrackTools::trim(m).enabled);
    EXPECT_TRUE(fv::TrackTools::chords(m).findEnabled);

    m.toggleSheetPlay();
    m.pollTransport();
    EXPECT_FALSE(m.transport.trackPlaying()) << "nothing plays without audio";
    EXPECT_FALSE(m.chordBook.lyricsScrolling()) << "the press went to the track";
    EXPECT_EQ(m.trackClock(), std::nullopt);

    audioOn(m);
    ASSERT_TRUE(engineHolds(6.0));
    m.pollTransport();
    // The test leaves open whether the press made without audio takes effect once audio runs.
    // Toggling only while paused ends in playing either way, where an unconditional press could
    // pause it.
    if (!m.transport.trackPlaying()) m.toggleSheetPlay();
    // Waits until the position is well past 0, so that the checks after stopAudio() can tell a
    // pause in place from a jump back to the start.
    ASSERT_TRUE(spinUntil([&] { return engineTrack().position > 1.0; }));
    m.pollTransport();
    EXPECT_TRUE(m.transport.trackPlaying());

    m.stopAudio();
    m.pollTransport();
    EXPECT_TRUE(m.transport.trackLoaded());
    EXPECT_FALSE(m.transport.trackPlaying());
    EXPECT_GT(engineTrack().position, 1.0) << "paused where it was, not back at 0:00";
    EXPECT_GT(m.transport.trackPosition(), 0.75);
    EXPECT_NEAR(m.transport.trackLength(), 6.0, 1e-9);
}

TEST_F(AppModelTrackTest, TheNewestOfTwoOverlappingLoadsStays) {
    for (const bool olderEndsFirst : {false, true}) {
        SCOPED_TRACE(olderEndsFirst ? "the older decode ends first" : "the newer decode ends first");
        AppModel& m = make(false);
        // New names in each round, because the decoder remembers arrivals and stops by path and
        // would answer from the round before.
        const QString older = track(olderEndsFirst ? "a1.wav" : "a2.wav", 2);
        const QString newer = track(olderEndsFirst ? "b1.wav" : "b2.wav", 3);
        heldPaths = {older, newer};
        decoder->hold(older);
        decoder->hold(newer);
        m.loadTrack(older, 1.0f, 0, {}, false);
        // The older decode must be at its gate before the newer load starts; otherwise the two
        // would not be sure to overlap in this order.
        ASSERT_TRUE(spinUntil([&] { return decoder->arrived(older); }));
        m.loadTrack(newer, 0.9f, 0, {}, false);
        ASSERT_TRUE(spinUntil([&] { return decoder->arrived(newer); }));

        decoder->release(olderEndsFirst ? older : newer);
        // One job left means that the released decode has ended. Its result still has to be
        // delivered to the model, which the drain does before anything is checked.
        ASSERT_TRUE(spinUntil([&] { return m.jobs.running() == 1; }));
        drainEvents();
        if (olderEndsFirst) {
            EXPECT_EQ(decoder->stopped(older), true) << "the older decode was told to stop";
            EXPECT_TRUE(m.trackLoading()) << "on until the newest load ends";
            EXPECT_EQ(m.trackPath(), std::nullopt) << "the older result is dropped";
        } else {
            EXPECT_EQ(m.trackPath(), newer);
            EXPECT_FALSE(m.trackLoading());
        }
        decoder->release(olderEndsFirst ? newer : older);
        ASSERT_TRUE(spinUntil([&] { return m.jobs.running() == 0; }));
        drainEvents();
        EXPECT_FALSE(m.trackLoading());
        EXPECT_EQ(m.trackPath(), newer);
        ASSERT_TRUE(m.trackAudio);
        EXPECT_EQ(m.trackAudio->path, newer);
        EXPECT_EQ(m.recentTracks(), QStringList{newer}) << "the dropped load is no recent track";
        EXPECT_FLOAT_EQ(m.transport.trackSpeed(), 0.9f);
    }
}

TEST_F(AppModelTrackTest, RecentTracksKeepTwentyWithoutRepeatsAndAreStoredOnlyWhenPersisting) {
    AppModel& m = make();
    const QString a = track("a.wav", 1), b = track("b.wav", 1);
    for (const QString& path : {a, b, a}) {
        m.loadTrack(path, 1.0f, 0, {}, false);
        loaded(m);
    }
    // Loading `a` a second time moves it to the front and adds no second entry, so a, b, a gives
    // a, b.
    EXPECT_EQ(m.recentTracks(), (QStringList{a, b}));
    QStringList paths;
    // With a and b already listed, 21 more paths make 23. The newest 20 stay, /music/20.mp3 down
    // to /music/1.mp3, so /music/0.mp3 drops off along with a and b.
    for (int i = 0; i < 21; ++i) {
        paths.prepend(QStringLiteral("/music/%1.mp3").arg(i));
        m.noteRecentTrack(paths.front());
    }
    ASSERT_EQ(m.recentTracks().size(), 20);
    EXPECT_EQ(m.recentTracks().front(), QStringLiteral("/music/20.mp3"));
    EXPECT_FALSE(m.recentTracks().contains(a)) << "the oldest drops off";
    m.settings().sync();
    // Copied before the next make(), which destroys the model behind `m`. The sync above puts the
    // list in the file, where storedList() reads it.
    const QStringList kept = m.recentTracks();
    EXPECT_EQ(storedList("track.recents"), kept);

    AppModel& quiet = make(false);
    quiet.loadTrack(b, 1.0f, 0, {}, false);
    loaded(quiet);
    // Only `b`, though the file holds twenty paths: a model that does not persist starts without
    // the stored list.
    EXPECT_EQ(quiet.recentTracks(), QStringList{b});
    EXPECT_EQ(stored("track.path"), a) << "nothing written when not persisting";
    EXPECT_EQ(storedList("track.recents"), kept);
}

TEST_F(AppModelTrackTest, TheLastTrackComesBackAtStartWithTheOpenSongsSettings) {
    const QString path = track("Backing.wav", 2);
    {
        AppModel& m = make();
        m.loadTrack(path, 1.0f, 0, {}, false);
        loaded(m);
        clock->advance(1s);
    }
    {
        // A second model on the same settings file stands for the next start of the program. Its
        // constructor already begins the load, so loading is on before any event is handled.
        AppModel& m = make(); // no song names the file
        EXPECT_TRUE(m.trackLoading());
        loaded(m);
        EXPECT_EQ(m.trackPath(), path);
        EXPECT_FLOAT_EQ(m.transport.trackSpeed(), 1.0f);
        EXPECT_EQ(m.transport.trackPitch(), 0);
        EXPECT_TRUE(m.stemLevels().empty());
        EXPECT_FALSE(engineTrack().playing);

        m.newSong(QStringLiteral("With the track"), true);
        // Two steps down from 1.0 go through 0.9 to 0.8, the speed expected after the next start.
        m.stepTrackSpeed(2);
        m.setTrackPitch(-3, false);
        m.stemLevels = std::map<QString, StemLevel>{{QStringLiteral("vocals"), StemLevel::reduced}};
        m.saveCurrentSong();
        clock->advance(1s);
    }
    {
        AppModel& m = make(); // the open song names the file
        loaded(m);
        EXPECT_EQ(m.trackPath(), path);
        EXPECT_FLOAT_EQ(m.transport.trackSpeed(), 0.8f);
        EXPECT_EQ(m.transport.trackPitch(), -3);
        EXPECT_EQ(m.stemLevels().at(QStringLiteral("vocals")), StemLevel::reduced);
        // Closed so that the last start has no song naming the file. What is tested there is the
        // remembered path alone, whose absence gives no error, unlike a song's missing track in
        // showTrack().
        m.closeSong();
        clock->advance(1s);
    }
    QFile::remove(path);
    {
        AppModel& m = make(); // the file has gone and no song is open
        EXPECT_FALSE(m.trackLoading());
        EXPECT_EQ(m.trackPath(), std::nullopt);
        EXPECT_EQ(m.trackError(), std::nullopt) << "silently";
    }
}

// A positive step goes slower, a negative one faster, and both stop at the ends, 0.5 and 1.0. The
// count starts from the table entry nearest the present speed: 0.77 is nearer 0.75 than 0.8, so
// one step gives 0.7. From 0.85 the tie goes to 0.9, and one step gives 0.8.
TEST_F(AppModelTrackTest, SpeedStepsFollowTheTableFromTheNearestEntry) {
    AppModel& m = make(false);
    struct Case {
        float from;
        int steps;
        float to;
    };
    for (const Case& c : {Case{1.0f, 1, 0.9f}, Case{0.5f, 1, 0.5f}, Case{0.77f, 1, 0.7f},
                          Case{0.75f, 1, 0.7f}, Case{0.75f, -1, 0.8f}, Case{1.0f, -1, 1.0f},
                          Case{0.9f, 9, 0.5f}, Case{0.85f, 1, 0.8f}}) { // a tie keeps the faster entry
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.steps);
        m.transport.trackSpeed = c.from;
        // A speed that none of the cases ends on. It shows that the engine is told even where the
        // model's speed does not change, as from 0.5 by one step.
        vn_engine_track_speed(sharedEngine(), 0.6f);
        m.stepTrackSpeed(c.steps);
        EXPECT_FLOAT_EQ(m.transport.trackSpeed(), c.to);
        EXPECT_FLOAT_EQ(engineTrack().speed, c.to) << "the engine is always told";
    }
}

TEST_F(AppModelTrackTest, TheABSectionMarksSetsAndClears) {
    AppModel& m = make(false);
    audioOn(m);
    m.loadTrack(track("song.wav", 20), 1.0f, 0, {}, false);
    loaded(m);
    ASSERT_TRUE(engineHolds(20));
    m.pollTransport();
    ASSERT_TRUE(m.transport.trackLoaded());
    EXPECT_EQ(m.trackClock(), std::nullopt) << "no clock while paused";
    // Off beforehand, so that looping found on after the section is set must come from
    // markSection(). The end of each round turns it off again for the same reason.
    m.setTrackLooping(false);

    // The first press sets the mark. The second, 0.2 s away, is too close and leaves that mark
    // where it was. The third, 0.3 s away, makes the section, with the earlier point as its start
    // whichever was marked first. One more press clears the section.
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "B before A" : "A before B");
        seek(m, backwards ? 10.3 : 10.0);
        m.markSection();
        seek(m, backwards ? 10.1 : 10.2);
        m.markSection();
        EXPECT_NEAR(*m.transport.sectionMark(), backwards ? 10.3 : 10.0, 1e-6) << "too close: only the mark";
        EXPECT_EQ(m.transport.sectionEnd(), 0);
        seek(m, backwards ? 10.0 : 10.3);
        m.markSection();
        EXPECT_EQ(m.transport.sectionMark(), std::nullopt);
        EXPECT_NEAR(m.transport.sectionStart(), 10.0, 1e-6);
        EXPECT_NEAR(m.transport.sectionEnd(), 10.3, 1e-6);
        EXPECT_TRUE(m.transport.trackLooping());
        EXPECT_EQ(engineTrack().regionStart, m.transport.sectionStart());
        EXPECT_EQ(engineTrack().regionEnd, m.transport.sectionEnd());
        EXPECT_TRUE(engineTrack().looping);

        m.markSection();
        EXPECT_EQ(m.transport.sectionStart(), 0);
        EXPECT_EQ(m.transport.sectionEnd(), 0);
        EXPECT_EQ(engineTrack().regionEnd, 0);
        EXPECT_TRUE(m.transport.trackLooping()) << "looping stays on";
        m.setTrackLooping(false);
    }

    seek(m, 5.0);
    m.markSection();
    // The track goes while a mark is waiting for its second press, so the next press has nothing
    // to pair it with and drops it.
    vn_engine_set_track(sharedEngine(), nullptr, 0, kRate);
    ASSERT_TRUE(engineHolds(0));
    m.pollTransport();
    m.markSection();
    EXPECT_EQ(m.transport.sectionMark(), std::nullopt) << "no track: cleared";
}

TEST_F(AppModelTrackTest, PlayAndPauseActOnTheEngineAndTheClockRunsWhilePlaying) {
    AppModel& m = make(false);
    audioOn(m);
    m.toggleSheetPlay();
    EXPECT_TRUE(m.chordBook.lyricsScrolling()) << "no track: the sheet scrolls";
    EXPECT_FALSE(engineTrack().playing);
    // Put back to off, so that finding it off after the next press shows that the press went to
    // the track.
    m.chordBook.lyricsScrolling = false;

    m.loadTrack(track("song.wav", 10), 0.75f, 0, {}, false);
    loaded(m);
    ASSERT_TRUE(engineHolds(10));
    m.pollTransport();
    m.toggleSheetPlay();
    EXPECT_TRUE(engineTrack().playing);
    EXPECT_FALSE(m.chordBook.lyricsScrolling());
    ASSERT_TRUE(spinUntil([&] { return m.trackClock().has_value(); }));
    EXPECT_NEAR(m.trackClock()->length, 10.0, 1e-3);
    EXPECT_DOUBLE_EQ(m.trackClock()->speed, 0.75);
    // Brings the transport up to date with the playing engine before the second press, which is
    // meant to pause.
    m.pollTransport();
    m.toggleSheetPlay();
    EXPECT_FALSE(engineTrack().playing);
    EXPECT_EQ(m.trackClock(), std::nullopt);
}

TEST_F(AppModelTrackTest, TheKeyIsHeldAndMovesTheChordsOnlyWhenAsked) {
    AppModel& m = make(false);
    const auto chordText = [&] { return m.chordBook.chords().front().text(); };
    m.chordBook.chords = std::vector<fv::Chord>{*fv::Chord::parse("C")};

    m.setTrackPitch(13, true);
    EXPECT_EQ(m.transport.trackPitch(), 12);
    EXPECT_FLOAT_EQ(engineTrack().pitch, 12.0f);
    EXPECT_EQ(chordText(), "C") << "twelve semitones are the same chords";

    // Moves the track to 11 without the chords. The 15 asked for next is held to 12, so the chords
    // move by 12 - 11 = 1, not by the 4 semitones between the requests.
    m.setTrackPitch(11, false);
    m.setTrackPitch(15, true);
    EXPECT_EQ(m.transport.trackPitch(), 12);
    EXPECT_EQ(chordText(), "Db") << "moved by the one semitone the track moved";

    m.chordsFollowKey = false;
    m.setTrackPitch(10, true);
    EXPECT_EQ(chordText(), "Db") << "chords not following the key stay";
    m.chordsFollowKey = true;

    // One second of stereo silence, handed straight to the hook that follows a decode. No file is
    // loaded and the engine gets no track, which the transposeSong() step below depends on.
    auto audio = std::make_shared<fv::TrackAudio>();
    audio->hold(std::vector<int16_t>(2 * kRate, 0));
    audio->rate = kRate;
    m.trackDecoded(audio, -2, {});
    EXPECT_EQ(m.transport.trackPitch(), -2);
    EXPECT_EQ(chordText(), "Db") << "the load hook never moves the chords";

    ASSERT_FALSE(m.transport.trackLoaded());
    m.transposeSong(2);
    EXPECT_EQ(chordText(), "Eb");
    EXPECT_EQ(m.transport.trackPitch(), -2) << "no track: only the chords move";

    // Set so that the check after unloadTrack() can show that unloading resets the key and the
    // audio but keeps this message.
    m.chordDetectionError = QStringLiteral("No chords were found.");
    m.unloadTrack();
    EXPECT_EQ(m.transport.trackPitch(), 0);
    EXPECT_FLOAT_EQ(engineTrack().pitch, 0.0f);
    EXPECT_EQ(m.trackAudio, nullptr);
    EXPECT_EQ(m.chordDetectionError(), QStringLiteral("No chords were found."));

    // The minus is the character U+2212, not the ASCII hyphen, so compare with this text exactly.
    // Zero has no sign.
    EXPECT_EQ(AppModel::pitchText(-3), QStringLiteral("\u22123"));
    EXPECT_EQ(AppModel::pitchText(0), QStringLiteral("0"));
    EXPECT_EQ(AppModel::pitchText(5), QStringLiteral("+5"));
}

TEST_F(AppModelTrackTest, TheLibraryListsTheFolderAndItsSubfoldersInTheFileManagersOrder) {
    AppModel& m = make(false);
    const QString folder = dir.filePath(QStringLiteral("library"));
    // The files are empty, so the listing goes by name and place alone. Left out are the text
    // file, hidden files and folders, the "Fretvane ... at ..." take, and Live/Old/b.wav, which
    // lies two folders down. Upper and lower case sort alike, and 2 comes before 10.
    for (const char* name :
         {"Song 10.mp3", "song 2.MP3", "Fretvane 2026-12-02 at 10.00.00.wav", "notes.txt", ".hidden.mp3",
          "Live/a.flac", "Live/.secret.wav", "Live/Old/b.wav", ".Hidden/c.mp3"}) {
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    m.trackFolder = folder;
    QStringList names;
    for (const QString& path : m.libraryTracks())
        names << QFileInfo(path).fileName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.flac"), QStringLiteral("song 2.MP3"),
                                  QStringLiteral("Song 10.mp3")}));
    m.trackFolder = dir.filePath(QStringLiteral("nowhere"));
    EXPECT_TRUE(m.libraryTracks().isEmpty());

    for (const char* ext : {"mp3", "M4A", "wav", "aif", "AIFF", "aac", "flac", "caf", "mp4", "m4b"})
        EXPECT_TRUE(AppModel::audioExtensions().contains(QString::fromLatin1(ext).toLower())) << ext;
}

// What the reader opens, the library lists: a file of each of these kinds, made by FFmpeg, is listed and
// loads.
TEST_F(AppModelTrackTest, TheLibraryListsEveryKindTheReaderOpens) {
    struct Case {
        const char* name;
        fixtures::AudioSpec spec;
    };
    const Case cases[] = {
        {"vorbis.ogg", {"ogg", "libvorbis", 48000, 2, 1.0}},
        {"flac.oga", {"ogg", "flac", 48000, 2, 1.0}},
        {"voice.opus", {"ogg", "libopus", 48000, 2, 1.0}},
        {"media.wma", {"asf", "wmav2", 48000, 2, 1.0}},
        {"cut.wv", {"wv", "wavpack", 48000, 2, 1.0}},
        {"film.mka", {"matroska", "flac", 48000, 2, 1.0}},
        {"dolby.ac3", {"ac3", "ac3", 48000, 2, 1.0}},
        {"layer2.mp2", {"mp2", "mp2", 48000, 2, 1.0}},
        {"sun.au", {"au", "pcm_s16be", 48000, 2, 1.0}},
        {"long.w64", {"w64", "pcm_s16le", 48000, 2, 1.0}},
        {"apple.aifc", {"aiff", "pcm_s16be", 48000, 2, 1.0}},
    };
    AppModel& m = make(false);
    const QString folder = dir.filePath(QStringLiteral("kinds"));
    QDir().mkpath(folder);
    QStringList made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(c.name);
        ASSERT_TRUE(
            fixtures::writeAudio(path, c.spec, [](long f, int) { return 0.2f * float((f / 50) % 2); }));
        made << path;
        auto decoded = AppModel::decodeTrack(path);
        ASSERT_TRUE(std::holds_alternative<fv::DecodedTrack>(decoded)) << "the reader opens it";
        // Samples are interleaved stereo, so half their number is the frame count, divided by the
        // rate the decoder reports. The 0.1 s of leeway is for codecs that pad or trim the ends.
        EXPECT_NEAR(double(std::get<fv::DecodedTrack>(decoded).samples.size() / 2) /
                        std::get<fv::DecodedTrack>(decoded).rate,
                    1.0, 0.1);
    }
    m.trackFolder = folder;
    QStringList listed = m.libraryTracks();
    // Both lists are sorted because only the set of files matters here; the library's own order
    // has its test above.
    listed.sort();
    made.sort();
    EXPECT_EQ(listed, made);
}

TEST_F(AppModelTrackTest, TheFolderChooserStoresTheFolderOnlyWhenPersisting) {
    // Not persisting has to come first. Both rounds use one settings file, and a folder stored by
    // the persisting round would still be there when the other expects none.
    for (const bool persists : {false, true}) {
        AppModel& m = make(persists);
        std::optional<fv::FolderRequest> asked;
        m.sheetPrompts.chooseFolder = [&](const fv::FolderRequest& r) -> std::optional<QString> {
            asked = r;
            return QStringLiteral("/music/Backing");
        };
        const QString before = m.trackFolder();
        m.chooseTrackFolder();
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->message,
                  QStringLiteral("Choose the folder where you keep songs and backing tracks"));
        EXPECT_EQ(asked->button, QStringLiteral("Use This Folder"));
        EXPECT_EQ(asked->folder, before);
        EXPECT_EQ(m.trackFolder(), QStringLiteral("/music/Backing"));
        m.settings().sync();
        EXPECT_EQ(stored("track.folder"),
                  persists ? std::optional(QStringLiteral("/music/Backing")) : std::nullopt);
        // An empty answer stands for a cancelled dialog.
        m.sheetPrompts.chooseFolder = [](const fv::FolderRequest&) { return std::optional<QString>(); };
        m.chooseTrackFolder();
        EXPECT_EQ(m.trackFolder(), QStringLiteral("/music/Backing")) << "cancelling changes nothing";
    }
}

TEST_F(AppModelTrackTest, ASongsTrackIsShownMissingOrCleared) {
    for (const bool persists : {true, false}) {
        SCOPED_TRACE(persists ? "persisting" : "not persisting");
        // Gives the file a known earlier path in each round, so the check after clearing can tell
        // the cases apart: a persisting model removes the key, the other leaves this value.
        store("track.path", QStringLiteral("/earlier/run.wav"));
        AppModel& m = make(persists);
        audioOn(m);
        const QString path = track("here.wav", 2);
        m.loadTrack(path, 1.0f, 0, {}, false);
        loaded(m);
        ASSERT_TRUE(engineHolds(2));

        const std::map<QString, StemLevel> stems{{QStringLiteral("vocals"), StemLevel::off}};
        // Unlike a failed loadTrack(), which keeps the last track, showing a song's missing track
        // takes on its path, speed, key and stems and empties the engine, so the previous song's
        // audio is not left under the new name.
        m.showTrack(dir.filePath(QStringLiteral("moved/away.wav")), 0.7f, 3, stems);
        EXPECT_EQ(m.trackError(), QStringLiteral("Can't find away.wav"));
        EXPECT_EQ(m.trackPath(), dir.filePath(QStringLiteral("moved/away.wav")));
        EXPECT_FLOAT_EQ(m.transport.trackSpeed(), 0.7f);
        EXPECT_EQ(m.transport.trackPitch(), 3);
        EXPECT_EQ(m.stemLevels(), stems);
        EXPECT_EQ(m.trackAudio, nullptr);
        EXPECT_TRUE(engineHolds(0)) << "no track in the engine";

        m.transport.sectionMark = 1.5;
        m.showTrack(std::nullopt, 1.0f, 0, {});
        EXPECT_EQ(m.trackPath(), std::nullopt);
        EXPECT_EQ(m.trackName(), std::nullopt);
        EXPECT_EQ(m.trackError(), std::nullopt);
        EXPECT_EQ(m.transport.sectionMark(), std::nullopt);
        m.settings().sync();
        EXPECT_EQ(stored("track.path"),
                  persists ? std::nullopt : std::optional(QStringLiteral("/earlier/run.wav")));

        m.showTrack(path, 0.9f, 1, {});
        EXPECT_EQ(m.trackName(), QStringLiteral("here")) << "named at once";
        loaded(m);
        EXPECT_TRUE(engineHolds(2));
        EXPECT_FALSE(engineTrack().playing);
        EXPECT_EQ(m.transport.trackPitch(), 1);
        EXPECT_FLOAT_EQ(engineTrack().speed, 0.9f);
        // Stopped so that the next round's model starts the shared engine itself.
        m.stopAudio();
    }
}

} // namespace

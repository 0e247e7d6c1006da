// The trim editor on the model and the simulated engine: reading the track and taking the player, giving
// it back, previews and the playhead, and the verdict, naming and saving on generated fixtures.
#include "track/TrimEditor.h"
#include "AudioFixtures.h"
#include "ModelTestSupport.h"
#include "ReadOnlyFolder.h"
#include "core/AppModel.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::ClipInfo;
using fv::TrimEditor;
using fv::TrimEnd;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;

// The sample rate of the fixtures unless a test asks for a lower one to keep a long file small.
constexpr int kRate = 8000;

// Decodes for real, but a held path waits at a gate until released.
class Gate {
public:
    // Stop is not looked at while waiting, only by the decoding that follows. A test that holds a
    // path has to release it, or the job never ends.
    std::variant<fv::DecodedTrack, fv::DecodeError> operator()(const QString& path,
                                                               const std::function<bool()>& stop) {
        {
            // The lock ends with this block, before the decoding starts, so hold and release never
            // wait for a whole file to be decoded.
            std::unique_lock lock(mutex_);
            // The predicate is checked before the first wait and after each wake, so a release
            // that comes before the wait is not lost, and a wake meant for another path just waits
            // again.
            changed_.wait(lock, [&] { return !held_.contains(path); });
        }
        return AppModel::decodeTrack(path, stop);
    }
    // Holds only decodings that have yet to reach the gate; one already past it runs on. Nobody is
    // notified, because adding a path can't let a waiter through.
    void hold(const QString& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    // Wakes all waiters, since they share one condition variable and may be waiting for different
    // paths.
    void release(const QString& path) {
        std::lock_guard lock(mutex_);
        held_.remove(path);
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    QSet<QString> held_;
};

// Where sound is, in seconds of the file.
struct Sound {
    double from, to;
};

// Each test gets its own model, editor and temporary folder, but the engine is shared by all of
// them, so whatever a test leaves in the engine has to be cleared in TearDown.
class TrimEditorTest : public ::testing::Test {
protected:
    // The editor works on the model it was given by reference, so it goes first. Only then is the
    // engine emptied: no track, no region, not playing, stopped. Draining last lets queued events
    // run before the next test starts.
    void TearDown() override {
        editor.reset();
        model.reset();
        vn_engine_set_track(sharedEngine(), nullptr, 0, kRate);
        vn_engine_track_region(sharedEngine(), 0, 0);
        vn_engine_track_play(sharedEngine(), false);
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    // Builds the model on the shared engine, with its settings, data and music all inside the
    // temporary folder. Without audio the engine never takes up a track, so engineHolds can't
    // succeed in such a test.
    AppModel& make(bool audio = true) {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("music"));
        s.clock = clock;
        // The decoder captures its own shared pointer and not the fixture, so the gate lives as
        // long as any copy of the decoder does.
        auto g = gate;
        s.decodeTrack = [g](const QString& path, const std::function<bool()>& stop) {
            return (*g)(path, stop);
        };
        model = std::make_unique<AppModel>(true, s);
        // The engine takes a track on its audio thread.
        if (audio) audioOn(*model);
        return *model;
    }

    // `seconds` of a tone wherever `sounds` say, silence elsewhere.
    QString track(const QString& name, double seconds, std::vector<Sound> sounds, int rate = kRate) {
        const QString path = dir.filePath(name);
        // Some names carry folders, such as music/Fretvane/Captured 1.wav, and those have to exist
        // before the file is written.
        QDir().mkpath(QFileInfo(path).path());
        // Frame f lies at f / rate seconds, and a sound includes its start but not its end: {2,
        // 18} at 8000 fills frames 16000 to 143999. The 220 Hz tone stays below half the rate even
        // at 1000, the lowest used here.
        EXPECT_TRUE(fixtures::writeAudio(path, {"wav", "pcm_s16le", rate, 1, seconds}, [=](long f, int) {
            const double t = static_cast<double>(f) / rate;
            for (const Sound& s : sounds)
                if (t >= s.from && t < s.to)
                    return 0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * 220 * t));
            return 0.0f;
        }));
        return path;
    }

    // Loading finishes later, so the helper waits for it. A failed ASSERT returns from this helper
    // only; the test that called it goes on with the failure recorded.
    void load(AppModel& m, const QString& path, float speed = 1, int pitch = 0) {
        m.loadTrack(path, speed, pitch, {}, false);
        ASSERT_TRUE(spinUntil([&] { return !m.trackLoading(); }));
        ASSERT_EQ(m.trackPath(), path);
    }

    // An editor opened over the loaded track, once it has read it.
    TrimEditor& open(AppModel& m) {
        // A second call replaces the editor, so a reference from an earlier call is dead from here
        // on. The dismissed count is not reset and runs on through the whole test.
        editor = std::make_unique<TrimEditor>(m);
        editor->onDismiss = [this] { ++dismissed; };
        editor->open();
        // Reading ends with either a shape or a problem. This waits for both alike, so the caller
        // has to check which one it got.
        EXPECT_TRUE(spinUntil([&] { return !editor->reading(); }));
        return *editor;
    }

    void audioOn(AppModel& m) {
        m.startAudio();
        ASSERT_TRUE(spinUntil([&] { return m.state() == fv::EngineState::running(); }));
    }

    // Each call takes a new snapshot, and playback may move between two calls. Keep one copy where
    // several fields must belong to the same moment.
    static vn_track_status engineTrack() {
        vn_track_status s{};
        vn_engine_track_status(sharedEngine(), &s);
        return s;
    }
    // Polls, because a new track reaches the status only once the audio thread has taken it. The
    // duration tells the whole file from its trim, so tests choose the two lengths to differ.
    static bool engineHolds(double seconds) {
        return spinUntil([&] { return std::fabs(engineTrack().duration - seconds) < 0.01; });
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TrimEditor> editor;
    int dismissed = 0;
};

TEST_F(TrimEditorTest, ReadingFailures) {
    AppModel& m = make();
    {
        SCOPED_TRACE("no track");
        // Without a track the editor still opens and finishes reading; it ends with a problem and
        // offers no save.
        TrimEditor& e = open(m);
        EXPECT_EQ(e.problem(), QStringLiteral("There is no track to trim."));
        EXPECT_FALSE(e.footer().saveShown);
    }
    {
        SCOPED_TRACE("a file of one second");
        const QString path = track(QStringLiteral("Short.wav"), 1, {{0, 1}});
        // The model loads this file without trouble; only the editor refuses it. Speed and pitch
        // differ from their defaults so that a reset of the player would show below.
        load(m, path, 0.8f, 3);
        ASSERT_TRUE(engineHolds(1));
        TrimEditor& e = open(m);
        EXPECT_EQ(e.problem(), QStringLiteral("Couldn't open Short.wav"));
        EXPECT_FALSE(e.shape());
        // The player is taken only once there is a shape to edit, so a failed reading has nothing
        // to give back.
        EXPECT_FALSE(m.trackEditing);
        EXPECT_FLOAT_EQ(engineTrack().speed, 0.8f) << "the player keeps what the model had set";
        EXPECT_FLOAT_EQ(engineTrack().pitch, 3);
        EXPECT_EQ(e.title(), QStringLiteral("Trim “Short”"));
    }
}

TEST_F(TrimEditorTest, ReadingTakesThePlayerAndClosingGivesItBack) {
    AppModel& m = make();
    const QString path = track(QStringLiteral("Take.wav"), 20, {{2, 18}});
    ClipInfo stored;
    // The stored trim keeps 16 - 4 = 12 s of the 20 s file, so the engine's duration shows whether
    // it holds the trim or the whole file.
    stored.trimStart = 4;
    stored.trimEnd = 16;
    stored.imported = true;
    // The clip has to be in the model before the load, which picks the trim up from there.
    m.clips = fv::ClipMap{{path, stored}};
    load(m, path, 0.75f, -2);
    ASSERT_TRUE(engineHolds(12)) << "the model plays the kept trim";
    // A section mark and a looped region are put in place here so that the checks below can see
    // both cleared when the editor takes the player.
    m.transport.sectionMark = 1.0;
    vn_engine_track_region(sharedEngine(), 2, 5);

    TrimEditor& e = open(m);
    ASSERT_TRUE(e.shape());
    EXPECT_TRUE(m.trackEditing);
    EXPECT_DOUBLE_EQ(e.duration(), 20);
    EXPECT_DOUBLE_EQ(e.start(), 4);
    EXPECT_DOUBLE_EQ(e.end(), 16);
    EXPECT_TRUE(e.isTrimmed());
    EXPECT_FALSE(e.changed());
    // Wait for the new track before taking the snapshot, or its fields could still describe the
    // trimmed one.
    ASSERT_TRUE(engineHolds(20)) << "the whole file";
    const vn_track_status held = engineTrack();
    EXPECT_FALSE(held.playing);
    EXPECT_DOUBLE_EQ(held.position, 0);
    EXPECT_FALSE(held.looping);
    EXPECT_FLOAT_EQ(held.speed, 1);
    EXPECT_FLOAT_EQ(held.pitch, 0);
    EXPECT_DOUBLE_EQ(held.regionEnd, 0);
    EXPECT_EQ(m.transport.sectionMark(), std::nullopt);

    // A stem change while editing leaves the player's track alone.
    m.setStemLevel(QStringLiteral("lead"), fv::StemLevel::off);
    // Work queued by the stem change has to run before the check, or the check would pass simply
    // because nothing had happened yet.
    drainEvents();
    EXPECT_NEAR(engineTrack().duration, 20, 0.01);
    m.stemLevels = std::map<QString, fv::StemLevel>{};

    e.cancel();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(m.trackEditing);
    // Giving the player back reloads the track in the background. Speed and pitch return with it,
    // but the region set before opening does not.
    ASSERT_TRUE(spinUntil([&] { return !m.trackLoading(); }));
    ASSERT_TRUE(engineHolds(12)) << "the kept trim again";
    EXPECT_FALSE(engineTrack().playing);
    EXPECT_FLOAT_EQ(engineTrack().speed, 0.75f);
    EXPECT_FLOAT_EQ(engineTrack().pitch, -2);
    EXPECT_DOUBLE_EQ(engineTrack().regionEnd, 0);
}

TEST_F(TrimEditorTest, OpeningHandlesOnLongAndStoredTracks) {
    AppModel& m = make();
    {
        SCOPED_TRACE("21 minutes: only the first 20");
        // At 1000 frames a second the 1260 s file is 1,260,000 frames long.
        const QString path = track(QStringLiteral("Long.wav"), 21 * 60, {{0, 1260}}, 1000);
        load(m, path);
        TrimEditor& e = open(m);
        ASSERT_TRUE(e.shape());
        EXPECT_DOUBLE_EQ(e.duration(), 1200);
        EXPECT_DOUBLE_EQ(e.end(), 1200);
        // Trimmed is judged against the 1200 s that were read, not the 1260 s in the file, so the
        // cut at 20 minutes doesn't count as a trim.
        EXPECT_FALSE(e.isTrimmed());
        EXPECT_FALSE(e.changed());
        e.cancel();
    }
    {
        SCOPED_TRACE("a stored start under half a second before the end");
        const QString path = track(QStringLiteral("Stub.wav"), 6, {{0, 6}});
        ClipInfo stored;
        // The stored end of 9 lies past the file and is held to 6. The start of 5.8 would then
        // leave 0.2 s, so it moves back to 6 - 0.5 = 5.5.
        stored.trimStart = 5.8;
        stored.trimEnd = 9;
        stored.imported = true;
        m.clips = fv::ClipMap{{path, stored}};
        load(m, path);
        TrimEditor& e = open(m);
        EXPECT_DOUBLE_EQ(e.start(), 5.5);
        EXPECT_DOUBLE_EQ(e.end(), 6);
        e.cancel();
    }
}

TEST_F(TrimEditorTest, ClosingWhileReadingLeavesThePlayerAlone) {
    AppModel& m = make();
    const QString path = track(QStringLiteral("Take.wav"), 5, {{0, 5}});
    load(m, path, 0.9f, 1);
    ASSERT_TRUE(engineHolds(5));
    // Held only after the load, so whatever decoding the load needed is already done and just the
    // editor's own reading stops at the gate.
    gate->hold(path);
    editor = std::make_unique<TrimEditor>(m);
    editor->open();
    EXPECT_TRUE(editor->reading());
    // The editor goes while its job still waits, and the path is released only after that. The
    // reading therefore finishes with no editor left to receive it.
    editor.reset();
    gate->release(path);
    // First the job has to end, then any result it queued has to be delivered. Checking earlier
    // could miss a late takeover of the player.
    ASSERT_TRUE(spinUntil([&] { return m.jobs.running() == 0; }));
    drainEvents();
    EXPECT_FALSE(m.trackEditing);
    EXPECT_FLOAT_EQ(engineTrack().speed, 0.9f);
    EXPECT_FALSE(m.trackLoading()) << "nothing was reloaded";
}

TEST_F(TrimEditorTest, WithoutAudioPreviewsPlayNothing) {
    AppModel& m = make(false);
    load(m, track(QStringLiteral("Take.wav"), 10, {{0, 10}}));
    TrimEditor& e = open(m);
    // Taking the player doesn't depend on audio: editing starts as usual, and only the previews do
    // nothing.
    ASSERT_TRUE(m.trackEditing);
    EXPECT_FALSE(e.audioRunning());
    e.preview(fv::trim::Preview::start);
    e.seek(2);
    EXPECT_DOUBLE_EQ(engineTrack().regionEnd, 0);
    EXPECT_FALSE(engineTrack().playing);
}

TEST_F(TrimEditorTest, PreviewsPlayTheirRangeAndThePlayheadFollows) {
    AppModel& m = make();
    const QString path = track(QStringLiteral("Take.wav"), 30, {{0, 30}});
    ClipInfo stored;
    stored.trimStart = 0;
    // The trim stops at 25 s so that it can be told from the whole 30 s file. A trim of the full
    // length would let the wait below pass before the engine had changed tracks.
    stored.trimEnd = 25;
    stored.imported = true;
    m.clips = fv::ClipMap{{path, stored}};
    load(m, path);
    ASSERT_TRUE(engineHolds(25));
    TrimEditor& e = open(m);
    ASSERT_TRUE(engineHolds(30)) << "the audio thread took the whole file";

    ASSERT_TRUE(m.trackEditing);
    e.setHandles(10, 20);
    // The end preview plays the last four seconds before the end handle: 20 - 4 = 16.
    e.preview(fv::trim::Preview::end);
    EXPECT_DOUBLE_EQ(engineTrack().regionStart, 16);
    EXPECT_DOUBLE_EQ(engineTrack().regionEnd, 20);
    ASSERT_TRUE(spinUntil([&] { return engineTrack().playing && engineTrack().position >= 16; }));
    // The playhead is refreshed by tick alone, so each change in the engine needs one before the
    // editor shows it.
    e.tick();
    ASSERT_TRUE(e.playhead());
    EXPECT_GE(*e.playhead(), 16);

    // Zoomed in on a window the playhead is not in: the window jumps to put it a tenth in.
    e.zoomBy(3, 0); // a 10 s window from 0
    // The window covers 0 to 10 s and the playhead is at 16 or later, so it is outside. A tenth of
    // the 10 s window is 1 s, which puts the origin 1 s before the playhead.
    e.tick();
    EXPECT_NEAR(e.view().origin, *e.playhead() - 1, 0.5);

    // The same call starts and stops: with a preview playing it stops it, and further down, with
    // none playing, it starts one.
    e.playResult(); // "Stop"
    EXPECT_FALSE(engineTrack().playing);
    e.tick();
    EXPECT_FALSE(e.playhead());

    // A short preview ends by itself; the playhead goes within a tick.
    e.setHandles(10, 10.6);
    e.playResult();
    ASSERT_TRUE(spinUntil([&] { return !engineTrack().playing; }, 5000));
    e.tick();
    EXPECT_FALSE(e.playhead());

    // A click in the kept part plays from there to the end handle; grabbing a handle pauses.
    e.setHandles(10, 20);
    e.seek(12);
    EXPECT_DOUBLE_EQ(engineTrack().regionStart, 12);
    EXPECT_DOUBLE_EQ(engineTrack().regionEnd, 20);
    EXPECT_TRUE(engineTrack().playing);
    // Grabbing also moves the focus to that handle.
    e.grab(TrimEnd::end);
    EXPECT_FALSE(engineTrack().playing);
    EXPECT_EQ(e.focus(), TrimEnd::end);
}

TEST_F(TrimEditorTest, TheVerdictOnGeneratedFixtures) {
    AppModel& m = make();
    struct Case {
        const char* what;
        double seconds;
        std::vector<Sound> sounds;
        double start, end;
        bool different;
        const char* percent; // in the note, for a different piece
        const char* saveTitle;
    };
    // Sound kept decides, not file length. In the second case 7 of 10 s of sound remain, so 70% is
    // kept and 3 s are gone: a different piece. The third keeps only 50%, but just 1.5 s are gone,
    // so it stays a small trim. A low share alone is not enough.
    const Case cases[] = {
        {"only silence cut", 15, {{1, 14}}, 0.8, 14.2, false, nullptr, "Save Trim"},
        {"3 s of sound removed, 70% kept", 12, {{1, 11}}, 0, 8, true, "70%", "Save as a New Track"},
        {"1.5 s removed, 50% kept", 4, {{0.5, 3.5}}, 0, 2, false, nullptr, "Save Trim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The length doubles as the file name, so the cases need different lengths to get a file
        // each.
        const QString path = track(QStringLiteral("%1.wav").arg(c.seconds), c.seconds, c.sounds);
        load(m, path);
        TrimEditor& e = open(m);
        e.setHandles(c.start, c.end);
        EXPECT_EQ(e.judgement().isDifferent, c.different);
        // Nobody has picked a segment yet, so saving as a new track follows the verdict.
        EXPECT_EQ(e.asNew(), c.different);
        EXPECT_EQ(e.footer().saveTitle.toStdString(), c.saveTitle);
        EXPECT_TRUE(e.footer().saveEnabled);
        EXPECT_EQ(e.rows().name, c.different);
        // The full stop and space matter: the note for a small trim saved as a new track begins
        // with the same words but goes on with a comma.
        const QString expected =
            c.percent ? QString::fromLatin1(c.percent) : QStringLiteral("A small trim. ");
        EXPECT_TRUE(e.note().text.contains(expected)) << e.note().text.toStdString();
        e.cancel();
    }
}

TEST_F(TrimEditorTest, ChoicesNamesAndTheDeleteButton) {
    AppModel& m = make();
    const QString path = track(QStringLiteral("music/Fretvane/Captured 1.wav"), 80, {{5, 75}}, 2000);
    ClipInfo clip;
    clip.name = QStringLiteral("Intro take");
    clip.song = QStringLiteral("Intro");
    // Where the clip starts in its song. A suggested name adds the start handle to it: 42 + 10
    // gives 00:52, and later 42 + 11 gives 00:53.
    clip.position = 42;
    m.clips = fv::ClipMap{{path, clip}};
    load(m, path);
    TrimEditor& e = open(m);
    ASSERT_TRUE(e.shape());
    EXPECT_TRUE(e.name().isEmpty()) << "no name before the first change";

    e.setHandles(10, 70);
    EXPECT_EQ(e.name(), QStringLiteral("Intro - 00:52"));
    // Without the song the name is built from the clip's own name and the range between the
    // handles.
    e.setKeepSong(false);
    EXPECT_EQ(e.name(), QStringLiteral("Intro take (00:10–01:10)"));
    e.setKeepSong(true);

    // A different piece kept as this track: the third note, the name row, and for a clip the delete button.
    e.setHandles(10, 30);
    ASSERT_TRUE(e.judgement().isDifferent);
    e.pick(false);
    EXPECT_TRUE(e.note().text.contains(QStringLiteral("itself will be trimmed")));
    EXPECT_TRUE(e.rows().name);
    EXPECT_TRUE(e.rows().keepSong);
    EXPECT_EQ(e.keepSongLabel(), QStringLiteral("Still from “Intro”")) << "no artist";
    // Deleting is offered only for a clip that is trimmed in place, so it goes again once a new
    // track is picked below.
    EXPECT_TRUE(e.footer().deleteShown);
    EXPECT_EQ(e.footer().saveTitle, QStringLiteral("Save Trim"));

    // A typed name survives a drag; a segment pick replaces it.
    e.typeName(QStringLiteral("My part"));
    e.setHandles(11, 30);
    EXPECT_EQ(e.name(), QStringLiteral("My part"));
    e.pick(true);
    EXPECT_EQ(e.name(), QStringLiteral("Intro - 00:53"));
    EXPECT_FALSE(e.footer().deleteShown);

    // "A New Track" over the whole file: nothing to save.
    e.showAll();
    // The new-track pick from above still holds, and a new track of the whole file would only be a
    // copy.
    EXPECT_FALSE(e.isTrimmed());
    EXPECT_FALSE(e.footer().saveEnabled);
    EXPECT_FALSE(e.canShowAll());

    // Trim Silence puts the handles round the sound.
    e.trimSilence();
    // A margin of about 0.15 s is left on each side of the sound, which runs from 5 to 75.
    EXPECT_NEAR(e.start(), 4.85, 0.05);
    EXPECT_NEAR(e.end(), 75.15, 0.05);
}

TEST_F(TrimEditorTest, HandlesOnTheStoredTrimOfferNothingToSave) {
    AppModel& m = make();
    const QString path = track(QStringLiteral("music/Fretvane/Captured 2.wav"), 10, {{0, 10}});
    ClipInfo clip;
    // The editor opens with its handles on this trim, so nothing has changed. The clip has no
    // name, so the note uses the file's.
    clip.trimStart = 2;
    clip.trimEnd = 8;
    m.clips = fv::ClipMap{{path, clip}};
    load(m, path);
    TrimEditor& e = open(m);
    EXPECT_EQ(e.note().text, QStringLiteral("This is the trim “Captured 2” has now."));
    EXPECT_EQ(e.rows(), fv::trim::OutcomeRows{});
    EXPECT_FALSE(e.footer().saveEnabled);
    EXPECT_FALSE(e.footer().deleteShown);
}

TEST_F(TrimEditorTest, SavingAsANewTrackLoadsTheNewFile) {
    AppModel& m = make();
    // The line about songs needs an open song to speak of.
    m.newSong(QStringLiteral("Open"), false);
    const QString path = track(QStringLiteral("Song.wav"), 12, {{1, 11}});
    load(m, path);
    TrimEditor& e = open(m);
    // Keeps 7 of the 10 s of sound, which is a different piece, so a new track is chosen without a
    // pick.
    e.setHandles(0, 8);
    ASSERT_TRUE(e.asNew());
    EXPECT_TRUE(e.rows().songLine);
    EXPECT_EQ(e.songLine(),
              QStringLiteral("“Open” will go on with the new track. Other songs that use “Song” keep it."));
    e.save(false);
    ASSERT_TRUE(spinUntil([&] { return dismissed == 1; }));
    EXPECT_FALSE(m.trackEditing);
    // The old path stays set until the new file is loaded, so waiting for loading alone could pass
    // too early.
    ASSERT_TRUE(spinUntil([&] { return !m.trackLoading() && m.trackPath() != path; }));
    const QString made = *m.trackPath();
    EXPECT_EQ(QFileInfo(made).dir().absolutePath(), QDir(m.recordingsFolder()).absolutePath());
    // The file name writes the times with hyphens, where the name shown in the editor has colons.
    EXPECT_EQ(made.endsWith(QStringLiteral("Song (00-00–00-08).wav")), true) << made.toStdString();
    ASSERT_TRUE(engineHolds(8));
    EXPECT_FALSE(engineTrack().playing);
}

TEST_F(TrimEditorTest, AFailedSaveShowsWhyAndACancelledOneChangesNothing) {
    AppModel& m = make();
    const QString path = track(QStringLiteral("Song.wav"), 12, {{1, 11}});
    load(m, path);
    {
        SCOPED_TRACE("cancelled");
        TrimEditor& e = open(m);
        e.setHandles(0, 8);
        // Save returns while the work goes on, so there is still something to cancel.
        e.save(false);
        EXPECT_TRUE(e.saving());
        // While saving, cancel stops only the save and keeps the editor open. A second cancel,
        // once saving has ended, closes it.
        e.cancel();
        ASSERT_TRUE(spinUntil([&] { return !e.saving(); }));
        EXPECT_TRUE(e.shape()) << "still editing";
        EXPECT_EQ(dismissed, 0);
        EXPECT_TRUE(m.trackEditing);
        // Hidden files are listed too, so a part-written file left under a hidden name would be
        // found.
        EXPECT_EQ(QDir(m.recordingsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
        e.cancel();
        EXPECT_EQ(dismissed, 1);
    }
    {
        SCOPED_TRACE("a folder that can't be written");
        QDir().mkpath(m.musicFolder());
        TrimEditor& e = open(m);
        e.setHandles(0, 8);
        // With its folder gone, the save has to make it again inside a music folder that takes no
        // writes.
        QDir(m.recordingsFolder()).removeRecursively();
        fixtures::ReadOnlyFolder readOnly(m.musicFolder());
        e.save(false);
        ASSERT_TRUE(spinUntil([&] { return !e.saving(); }));
        readOnly.release();
        ASSERT_TRUE(e.problem());
        EXPECT_TRUE(e.problem()->startsWith(QStringLiteral("Couldn't save the trim: ")))
            << e.problem()->toStdString();
        // A failed save drops the shape, so the editor can only be closed from here. The count of
        // 1 below is from the cancelled case above.
        EXPECT_FALSE(e.shape());
        EXPECT_EQ(dismissed, 1) << "the sheet stays";
        EXPECT_TRUE(m.trackEditing) << "given back only when it closes";
        e.cancel();
        EXPECT_FALSE(m.trackEditing);
    }
}

} // namespace

// Trims on the model, on 15 s fixture files: a kept trim in the record, a permanent cut of a clip, a region
// saved as a new track, the bar times and sheet-sync ties of the songs that follow the file, failures and
// a cancelled save, and when the trim editor opens.
#include "AudioFixtures.h"
#include "FileSizeLimit.h"
#include "ModelTestSupport.h"
#include "ReadOnlyFolder.h"
#include "core/AppModel.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::ClipInfo;
using fv::SheetSync;
using fv::SyncAnchor;
using fv::TrackFileError;
using fv::TrimRegion;
using fv::TrimSave;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;

// Low on purpose, so 15 s files stay small. It also gives the expected sample counts: both
// channels are counted, so 9 s are 2 × 9 × 8000 = 144000 samples.
constexpr int kRate = 8000;

SyncAnchor tie(int line, double time) {
    return SyncAnchor{line, "line " + std::to_string(line), std::nullopt,
                      time, SyncAnchor::Source::tapped,     {}};
}

// Keeps the stored order, so comparing the result with a list checks the order of the ties as well
// as their times.
std::vector<double> timesOf(const std::vector<SyncAnchor>& ties) {
    std::vector<double> out;
    for (const SyncAnchor& t : ties)
        out.push_back(t.time);
    return out;
}

class AppModelTrackTrimTest : public ::testing::Test {
protected:
    // The model goes first, then whatever is still queued runs while the clock and the folder
    // exist; the fixture's members are destroyed only after this.
    void TearDown() override {
        model.reset();
        drainEvents();
    }

    // The reference holds until the model is reset or made again. Tests that call this in a loop
    // reset the model at the end of each turn: the assignment below builds the new model before it
    // destroys the old one, so two would otherwise be alive on the same settings and data files.
    AppModel& make() {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("music"));
        s.clock = clock;
        model = std::make_unique<AppModel>(true, s);
        AppModel& m = *model;
        m.newSong(QStringLiteral("Open"), false);
        return m;
    }

    // `seconds` of stereo at 8 kHz whose level tells the second: 0.04 in the first, 0.08 in the next, ….
    QString track(const QString& name, double seconds = 15) {
        const QString path = dir.filePath(name);
        // The name may hold folders, as in "music/Fretvane/…", which have to exist before the file
        // is written.
        QDir().mkpath(QFileInfo(path).path());
        // The division is in whole numbers, so the level steps once a second: frame 8000 gives 1 +
        // 1 = 2, which is 0.08. Levels tell the seconds apart up to 25 × 0.04 = 1.0, full scale;
        // the longer file is checked by its length alone.
        EXPECT_TRUE(fixtures::writeAudio(path, {"wav", "pcm_s16le", kRate, 2, seconds}, [](long f, int) {
            return 0.04f * static_cast<float>(f / kRate + 1);
        }));
        return path;
    }

    // A stored song other than the open one, following the file with bar times and ties.
    fv::Song follower(const QString& path) {
        fv::Song song;
        song.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
        song.name = "Other";
        // The same bars and ties as follow() gives the open song, so both songs can be held to the
        // same expected numbers. Bars and sync each name the file on their own.
        song.progression.barTimes = std::vector<double>{2, 3, 4};
        song.progression.barTrack = path.toStdString();
        song.sync = SheetSync{path.toStdString(), {tie(1, 0.5), tie(2, 2), tie(3, 5)}, {tie(4, 7)}, 0.5};
        return song;
    }

    // The open song follows the file too.
    static void follow(AppModel& m, const QString& path) {
        // Changed as a copy and assigned back whole, so the model sees one change with the bar
        // times and their track together.
        fv::Progression p = m.chordBook.progression();
        p.barTimes = std::vector<double>{2, 3, 4};
        p.barTrack = path.toStdString();
        m.chordBook.progression = p;
        m.chordBook.sync =
            SheetSync{path.toStdString(), {tie(1, 0.5), tie(2, 2), tie(3, 5)}, {tie(4, 7)}, 0.5};
    }

    // Commits and waits for the outcome.
    static AppModel::TrimOutcome commit(AppModel& m, const QString& path, const TrimSave& save,
                                        const std::optional<QString>& folder = std::nullopt) {
        // Empty until the callback runs, which is what the wait below looks for.
        std::optional<AppModel::TrimOutcome> outcome;
        m.commitTrim(
            path, 15, save, [&](const AppModel::TrimOutcome& o) { outcome = o; }, folder);
        // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used in a
        // function that returns one. If nothing arrived, the error below stands in for the
        // outcome, so the caller's own checks fail instead of reading an empty optional.
        EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(TrackFileError{"no outcome"});
    }

    // None means there is no record at all, which the tests tell apart from a record with empty
    // fields.
    static std::optional<ClipInfo> record(AppModel& m, const QString& path) {
        const auto found = m.clips().find(path);
        return found == m.clips().end() ? std::nullopt : std::optional(found->second);
    }

    // A failed decode comes back as an empty track. A check of the length then fails, but front()
    // and back() need a check for empty samples first.
    static fv::DecodedTrack decoded(const QString& path) {
        auto d = AppModel::decodeTrack(path, {});
        return std::holds_alternative<fv::DecodedTrack>(d) ? std::get<fv::DecodedTrack>(d)
                                                           : fv::DecodedTrack{};
    }

    // Declared first so that it is destroyed last: the folder is removed only once the model that
    // writes into it is gone.
    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelTrackTrimTest, KeptTrimsOfThePlayersOwnFile) {
    struct Case {
        const char* what;
        std::optional<TrimRegion> region;
        bool permanent;
        std::optional<TrimRegion> kept; // none: no record left
        std::vector<double> bars;       // of the open song, which began at {2, 3, 4} with no kept trim
    };
    // Bar times count from where playing starts, so a start at 1 s turns {2, 3, 4} into {1, 2, 3}.
    // A region of 0.005 to 14.995 is within 0.01 s of 0 and 15 and counts as the whole file. A
    // start at 0.0004 is kept in the record, but the bars stay at exactly 2, 3, 4 and don't become
    // 1.9996 and so on.
    const Case cases[] = {
        {"a kept trim", TrimRegion{1, 14.2}, false, TrimRegion{1, 14.2}, {1, 2, 3}},
        {"a permanent cut is never made of the player's file",
         TrimRegion{1, 14.2},
         true,
         TrimRegion{1, 14.2},
         {1, 2, 3}},
        {"within 0.01 s of both ends", TrimRegion{0.005, 14.995}, false, std::nullopt, {2, 3, 4}},
        {"no region", std::nullopt, false, std::nullopt, {2, 3, 4}},
        {"a shift too small to move the bars",
         TrimRegion{0.0004, 14},
         false,
         TrimRegion{0.0004, 14},
         {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppModel& m = make();
        const QString path = track(QStringLiteral("mine.wav"));
        const qint64 size = QFileInfo(path).size();
        follow(m, path);
        TrimSave save;
        save.region = c.region;
        save.permanent = c.permanent;
        EXPECT_EQ(commit(m, path, save), AppModel::TrimOutcome(path));

        EXPECT_EQ(m.trim(path), c.kept);
        if (c.kept) {
            ClipInfo expected;
            // A file that had no record gets one marked as imported, holding nothing but the trim.
            // That is why isClip() stays false below although a record exists.
            expected.imported = true;
            expected.trimStart = c.kept->lower;
            expected.trimEnd = c.kept->upper;
            EXPECT_EQ(record(m, path), expected);
        } else {
            EXPECT_EQ(record(m, path), std::nullopt);
        }
        // Holds for the permanent case too: asking for a cut leaves this file's bytes alone and
        // keeps the trim in the record instead.
        EXPECT_EQ(QFileInfo(path).size(), size);
        EXPECT_FALSE(m.isClip(path));
        EXPECT_EQ(m.canRename(path), c.kept.has_value());
        ASSERT_TRUE(m.chordBook.progression().barTimes.has_value());
        const std::vector<double> bars = *m.chordBook.progression().barTimes;
        ASSERT_EQ(bars.size(), c.bars.size());
        for (size_t i = 0; i < bars.size(); ++i)
            EXPECT_NEAR(bars[i], c.bars[i], 1e-9);
        // The sync is counted in the file, which did not change.
        EXPECT_EQ(timesOf(m.chordBook.sync().anchors), (std::vector<double>{0.5, 2, 5}));
        // Read back from disk by a second store, so the record must have been written and not just
        // changed in memory.
        EXPECT_EQ(fv::ClipStore(m.clipStore.url()).load(false).clips, m.clips());
        // Each case uses the same path, so a record or file left behind would carry this case's
        // trim into the next one.
        model.reset();
        QFile::remove(path);
        QFile::remove(dir.filePath(QStringLiteral("data/Clips.json")));
    }
}

TEST_F(AppModelTrackTrimTest, RemovingAKeptTrimMovesTheBarsBackAndDropsTheEmptyRecord) {
    AppModel& m = make();
    const QString path = track(QStringLiteral("mine.wav"));
    TrimSave save;
    save.region = TrimRegion{1, 14.2};
    commit(m, path, save);
    follow(m, path); // bars tied to what plays from 1 s
    // The bars were set after the first commit, so they count from 1 s. With no region, playing
    // starts at 0 again and each bar moves 1 s later: the one at 2 s becomes 3. Had follow() come
    // before the first commit, the bars would have gone to {1, 2, 3} and come back to {2, 3, 4}.
    save.region = std::nullopt;
    commit(m, path, save);
    EXPECT_EQ(record(m, path), std::nullopt);
    EXPECT_EQ(*m.chordBook.progression().barTimes, (std::vector<double>{3, 4, 5}));
}

TEST_F(AppModelTrackTrimTest, APermanentCutOfAClipShortensTheFileAndEveryTieFollowingIt) {
    AppModel& m = make();
    const QString path = track(QStringLiteral("music/Fretvane/Song - 01.00.wav"));
    ClipInfo clip;
    clip.name = QStringLiteral("Song - 01:00");
    clip.song = QStringLiteral("Song");
    clip.position = 60;
    clip.captured = fv::clipDate(clock->date());
    // This record, not marked as imported, is what lets the permanent cut change the file itself.
    m.clips.modify([&](fv::ClipMap& all) { all[path] = clip; });
    follow(m, path);
    const fv::Song other = follower(path);
    // This song is only in the stored list, not open, so the cut has to reach it by the path its
    // bars and sync name.
    m.songs.modify([&](std::vector<fv::Song>& all) { all.push_back(other); });
    m.trackPath = path;

    TrimSave save;
    save.region = TrimRegion{1, 10};
    save.permanent = true;
    save.keepSong = true;
    EXPECT_EQ(commit(m, path, save), AppModel::TrimOutcome(path));

    const fv::DecodedTrack cut = decoded(path);
    EXPECT_EQ(cut.samples.size(), 2u * 9 * kRate);
    ASSERT_FALSE(cut.samples.empty());
    EXPECT_NEAR(cut.samples.front() / 32767.0, 0.08, 0.002); // second 1 of the old file
    EXPECT_NEAR(cut.samples.back() / 32767.0, 0.40, 0.002);  // second 9

    ClipInfo expected = clip;
    // The clip began 60 s into its song and loses its first second, so it now begins at 61. The
    // name keeps its old "01:00", and no trim is left, because the file now is the region.
    expected.position = 61;
    EXPECT_EQ(record(m, path), expected);
    EXPECT_EQ(m.trim(path), std::nullopt);
    // Ties before the new start go, the rest move 1 s earlier in order; the bars play from the same
    // place, so they move by the played start too.
    EXPECT_EQ(timesOf(m.chordBook.sync().anchors), (std::vector<double>{1, 4}));
    EXPECT_EQ(timesOf(m.chordBook.sync().suggestions), (std::vector<double>{6}));
    EXPECT_EQ(*m.chordBook.progression().barTimes, (std::vector<double>{1, 2, 3}));
    // Loaded from disk, so the moved ties of the song that isn't open must have been saved.
    const fv::SongStore::Loaded stored = m.songStore.load(false);
    auto storedOther = std::find_if(stored.songs.begin(), stored.songs.end(),
                                    [&](const fv::Song& s) { return s.id == other.id; });
    ASSERT_NE(storedOther, stored.songs.end());
    ASSERT_TRUE(storedOther->sync.has_value());
    EXPECT_EQ(timesOf(storedOther->sync->anchors), (std::vector<double>{1, 4}));
    EXPECT_EQ(storedOther->sync->track, path.toStdString());
    EXPECT_EQ(*storedOther->progression.barTimes, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(m.trackName(), QStringLiteral("Song - 01:00"));
}

TEST_F(AppModelTrackTrimTest, ARegionSavedAsANewTrackTakesTheSongAlong) {
    struct Case {
        const char* what;
        std::optional<QString> typed;
        bool keepSong;
        QString file;
        ClipInfo record; // without its capture date
    };
    ClipInfo named;
    // The new clip starts at 60 + 2 = 62 s of the song, which gives 01:02. The file name has "-"
    // where the record's name has ":".
    named.name = QStringLiteral("Song - 01:02");
    named.song = QStringLiteral("Song");
    named.artist = QStringLiteral("Artist");
    named.player = QStringLiteral("Player");
    named.position = 62;
    ClipInfo typed;
    // A typed name loses the spaces and line break around it. Without keepSong the record has no
    // song, artist, player or position, just the name.
    typed.name = QStringLiteral("My Take: two");
    const Case cases[] = {
        {"named from the song", std::nullopt, true, QStringLiteral("Song - 01-02.wav"), named},
        {"a typed name", QStringLiteral("  My Take: two\n"), false, QStringLiteral("My Take- two.wav"),
         typed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppModel& m = make();
        const QString path = track(QStringLiteral("music/Fretvane/Song - 01.00.wav"));
        ClipInfo clip;
        clip.song = QStringLiteral("Song");
        clip.artist = QStringLiteral("Artist");
        clip.player = QStringLiteral("Player");
        clip.position = 60;
        // The clip has a kept trim of its own, to show that the region counts in seconds of the
        // file: {2, 5} begins at level 0.12, second 2. Counted from the trim's start it would
        // begin at second 3, level 0.16.
        clip.trimStart = 1;
        clip.trimEnd = 12;
        m.clips.modify([&](fv::ClipMap& all) { all[path] = clip; });
        follow(m, path);
        const fv::Song other = follower(path);
        m.songs.modify([&](std::vector<fv::Song>& all) { all.push_back(other); });
        const QString folder = dir.filePath(QStringLiteral("new"));

        TrimSave save;
        save.region = TrimRegion{2, 5};
        save.asNewTrack = true;
        save.name = c.typed;
        save.keepSong = c.keepSong;
        const QString file = QDir(folder).filePath(c.file);
        const AppModel::TrimOutcome outcome = commit(m, path, save, folder);
        // The text after << is evaluated only when the check fails, so std::get doesn't throw on a
        // good outcome.
        ASSERT_TRUE(std::holds_alternative<QString>(outcome))
            << std::get<TrackFileError>(outcome).description.toStdString();
        EXPECT_EQ(std::get<QString>(outcome).toStdString(), file.toStdString());

        const fv::DecodedTrack written = decoded(file);
        EXPECT_EQ(written.samples.size(), 2u * 3 * kRate);
        ASSERT_FALSE(written.samples.empty());
        EXPECT_NEAR(written.samples.front() / 32767.0, 0.12, 0.002); // second 2
        ASSERT_TRUE(record(m, file).has_value());
        ClipInfo got = *record(m, file);
        EXPECT_EQ(got.captured, fv::clipDate(clock->date()));
        got.captured.reset();
        EXPECT_EQ(got, c.record);
        EXPECT_TRUE(m.isClip(file));
        // The old clip and the other song stay as they were; the open song moves over to the new file,
        // its bars by the change of the played start (2 − 1).
        EXPECT_EQ(record(m, path), clip);
        EXPECT_EQ(decoded(path).samples.size(), 2u * 15 * kRate);
        EXPECT_EQ(m.chordBook.progression().barTrack, file.toStdString());
        EXPECT_EQ(*m.chordBook.progression().barTimes, (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(m.chordBook.sync().track, file.toStdString());
        // Ties move by the region's start in the file, 2 s, while the bars move by 1: 0.5 goes, 2
        // becomes 0 and 5 becomes 3. A tie past the new end is kept: the suggestion at 7 becomes
        // 5, although the new file lasts 3 s.
        EXPECT_EQ(timesOf(m.chordBook.sync().anchors), (std::vector<double>{0, 3}));
        EXPECT_EQ(timesOf(m.chordBook.sync().suggestions), (std::vector<double>{5}));
        EXPECT_EQ(m.songs().back(), other);
        model.reset();
        QDir(folder).removeRecursively();
    }
}

TEST_F(AppModelTrackTrimTest, AFailedOrCancelledSaveChangesNothing) {
    AppModel& m = make();
    const QString path = track(QStringLiteral("long.wav"), 120);
    ClipInfo clip;
    clip.song = QStringLiteral("Song");
    clip.position = 60;
    m.clips.modify([&](fv::ClipMap& all) { all[path] = clip; });
    follow(m, path);
    const fv::ClipMap clipsBefore = m.clips();
    const fv::Progression barsBefore = m.chordBook.progression();
    const SheetSync syncBefore = m.chordBook.sync();
    const QString folder = dir.filePath(QStringLiteral("new"));
    QDir().mkpath(folder);
    auto unchanged = [&] {
        EXPECT_EQ(m.clips(), clipsBefore);
        EXPECT_EQ(m.chordBook.progression(), barsBefore);
        EXPECT_EQ(m.chordBook.sync(), syncBefore);
        // Hidden files are listed too, so a half-written file under a dotted name would also be
        // found.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(m.trimSaving(), std::nullopt);
        EXPECT_EQ(decoded(path).samples.size(), 2u * 120 * kRate);
    };
    TrimSave save;
    save.region = TrimRegion{2, 100};
    save.asNewTrack = true;

    {
        SCOPED_TRACE("a full disk");
        // The limit lasts to the end of this block and covers both saves. The 98 s region takes
        // about 3 MB as 16-bit stereo, far over 64 KB, so writing fails partway.
        fixtures::FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.ok);
        const auto outcome = commit(m, path, save, folder);
        ASSERT_TRUE(std::holds_alternative<TrackFileError>(outcome));
        EXPECT_FALSE(std::get<TrackFileError>(outcome).cancelled);
        unchanged();
        // Now the cut of the clip itself, where a failure must leave the old file whole. The flags
        // are set back afterwards because the later blocks use the same save.
        save.asNewTrack = false;
        save.permanent = true;
        EXPECT_TRUE(std::holds_alternative<TrackFileError>(commit(m, path, save, folder)));
        unchanged();
        save.asNewTrack = true;
        save.permanent = false;
    }
    {
        SCOPED_TRACE("a folder that can't be made");
        const QString locked = dir.filePath(QStringLiteral("locked"));
        QDir().mkpath(locked);
        fixtures::ReadOnlyFolder readOnly(locked);
        const auto outcome = commit(m, path, save, QDir(locked).filePath(QStringLiteral("new")));
        readOnly.release();
        ASSERT_TRUE(std::holds_alternative<TrackFileError>(outcome));
        EXPECT_EQ(std::get<TrackFileError>(outcome).description,
                  QStringLiteral("Couldn't create ") + QDir(locked).filePath(QStringLiteral("new")));
        unchanged();
    }
    {
        SCOPED_TRACE("cancelled");
        std::optional<AppModel::TrimOutcome> outcome;
        // Called directly because commit() waits for the end, which would leave no moment to
        // cancel. Progress stands at 0 as soon as the call returns, and a cancelled save still
        // reports an outcome, marked as cancelled, unlike the full disk above.
        m.commitTrim(
            path, 120, save, [&](const AppModel::TrimOutcome& o) { outcome = o; }, folder);
        EXPECT_EQ(m.trimSaving(), std::optional(0.0));
        m.cancelTrimCommit();
        ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
        ASSERT_TRUE(std::holds_alternative<TrackFileError>(*outcome));
        EXPECT_TRUE(std::get<TrackFileError>(*outcome).cancelled);
        unchanged();
    }
    {
        SCOPED_TRACE("the same save run to the end reports its progress");
        std::vector<double> progress;
        auto watch = m.trimSaving.subscribe([&] {
            // The value is also empty when no save runs, so it is checked before it is read.
            if (m.trimSaving()) progress.push_back(*m.trimSaving());
        });
        ASSERT_TRUE(std::holds_alternative<QString>(commit(m, path, save, folder)));
        ASSERT_GE(progress.size(), 3u);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    }
}

TEST_F(AppModelTrackTrimTest, TheTrimEditorOpensOnlyOverALoadedTrackAndAfterThePopoversClose) {
    AppModel& m = make();
    const QString path = track(QStringLiteral("mine.wav"));
    struct Case {
        const char* what;
        bool track, capturing, loading;
    };
    // Each case has one reason to refuse: the last two do have a track.
    for (const Case& c : {Case{"no track", false, false, false}, Case{"capturing", true, true, false},
                          Case{"loading", true, false, true}}) {
        SCOPED_TRACE(c.what);
        m.trackPath = c.track ? std::optional(path) : std::nullopt;
        m.transport.capturing = c.capturing;
        m.trackLoading = c.loading;
        m.showTrackLibrary = true;
        m.openTrackTrim();
        // Well past the 350 ms the editor waits below, so a late opening would show. The library
        // staying open shows that the refusal comes before any popover is closed.
        clock->advance(1s);
        drainEvents();
        EXPECT_FALSE(m.showTrackTrim());
        EXPECT_TRUE(m.showTrackLibrary());
    }
    m.transport.capturing = false;
    m.trackLoading = false;
    m.trackPath = path;

    // The library closes at once and the editor follows 350 ms later: still shut at 349, open at
    // 350.
    m.openTrackTrim();
    EXPECT_FALSE(m.showTrackLibrary());
    clock->advance(349ms);
    EXPECT_FALSE(m.showTrackTrim());
    clock->advance(1ms);
    EXPECT_TRUE(m.showTrackTrim());

    m.showTrackTrim = false;
    m.openTrackTrim();
    // No popover was open this time, so there is nothing to wait for and the editor opens without
    // the clock moving on.
    clock->advance(0ms);
    EXPECT_TRUE(m.showTrackTrim());
}

} // namespace

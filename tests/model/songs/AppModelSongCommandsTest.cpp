/*
 * Drives an AppModel through opening, creating, renaming, closing and deleting songs, and checks
 * the outcome both on the model and in the Songs.json file of a temporary folder. Within a test,
 * each call to make builds a model over the same folder and hand-driven clock, so a second call
 * acts as a restart of the program. Songs the model should find at start-up are written before
 * make; afterwards the clock is moved forward to let the debounced save run. Disk checks read the
 * file afresh, so they show what was saved rather than what the model holds in memory.
 */
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "core/Localization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::Song;
using fv::test::drainEvents;
using fv::test::sharedEngine;

class SongCommandsTest : public ::testing::Test {
protected:
    // Draining after the model is gone keeps events it left in the queue from being delivered
    // during the next test.
    void TearDown() override {
        model.reset();
        drainEvents();
    }

    QString dataPath() const { return dir.filePath(QStringLiteral("data")); }
    QString songsPath() const { return dataPath() + QStringLiteral("/Songs.json"); }

    // Returns a reference to the model owned by the fixture. The next call destroys that model, so
    // references obtained earlier, including those from presetParam, must not be used after it.
    AppModel& make(bool persists = true) {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dataPath();
        s.clock = clock;
        // Without this reset the new model would be built before the assignment destroyed the old
        // one, and two models would be live over one settings file and one song file. Now the old
        // one has finished before the new one reads them.
        model.reset();
        model = std::make_unique<AppModel>(persists, s);
        // Lets timers started during construction and due within two seconds run here, so they
        // don't fire in the middle of a test's own, shorter advances.
        clock->advance(2s);
        return *model;
    }

    // Replaces the whole file. A failed ASSERT leaves only this helper, not the calling test,
    // which then runs on without its songs.
    void writeSongs(const std::vector<Song>& songs) {
        // Opening a QFile for writing doesn't create missing folders, and before the first make
        // nothing has created this one.
        QDir().mkpath(dataPath());
        QFile f(songsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(fv::SongList::encode(songs)));
    }
    std::vector<Song> storedSongs() const { return fv::SongStore(songsPath()).load(false).songs; }
    // A file that can't be opened gives the same empty array as an empty file, so comparing two
    // reads means something only when the file is known to exist.
    QByteArray storedBytes() const {
        QFile f(songsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static Song song(const char* id, const char* name) {
        Song s;
        s.id = id;
        s.name = name;
        return s;
    }
    // A parameter that belongs to presets, for telling one sound from another.
    static fv::ParamValue& presetParam(AppModel& m) {
        // The range must not be empty, or the different fractions of it that the tests compute
        // would collapse into one value and prove nothing.
        for (fv::ParamValue& p : m.params)
            if (p.info.inPresets && p.info.max > p.info.min) return p;
        throw std::runtime_error("no preset parameter");
    }

    static constexpr const char* kA = "AAAAAAAA-0000-0000-0000-000000000001";
    static constexpr const char* kB = "BBBBBBBB-0000-0000-0000-000000000002";
    static constexpr const char* kC = "CCCCCCCC-0000-0000-0000-000000000003";

    // Members are destroyed in reverse order, so the model would go before the clock and the
    // folder it works with even without the reset in TearDown.
    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
};

TEST_F(SongCommandsTest, OpeningTheOpenSongAgainKeepsItsDate) {
    writeSongs({song(kA, "A"), song(kB, "B")});
    AppModel& m = make();
    m.openSong(kA);
    ASSERT_EQ(m.currentSong()->name, "A");
    // A copy, because currentSong gives access to the live song: reading the date through it on
    // both sides would compare it with itself.
    const auto opened = m.currentSong()->opened;
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(m.settings().text(QStringLiteral("session.song")), QString(kA));
    m.openSong(kA);
    EXPECT_EQ(m.currentSong()->opened, opened);
    m.openSong(QStringLiteral("DDDDDDDD-0000-0000-0000-000000000004")); // no such song
    EXPECT_EQ(m.currentSongID(), QString(kA));
}

TEST_F(SongCommandsTest, TheSoundIsRestoredOnlyFromASongThatHasOne) {
    Song silent = song(kA, "Silent");
    Song loud = song(kB, "Loud");
    writeSongs({silent});
    AppModel& m = make();
    fv::ParamValue& p = presetParam(m);
    // A quarter and three quarters of the range are both valid and clearly apart: for a range of 0
    // to 10 they are 2.5 and 7.5.
    const float mine = p.info.min + (p.info.max - p.info.min) * 0.25f;
    const float theirs = p.info.min + (p.info.max - p.info.min) * 0.75f;
    m.set(p.info.id, mine);
    m.currentPresetID = QStringLiteral("mine");
    m.irPath = QStringLiteral("/nowhere/room.wav"); // stands for the loaded impulse response

    loud.values = {{p.info.key.toStdString(), theirs}};
    loud.presetID = "theirs";
    loud.irPath = "/nowhere/room.wav";
    // Added through the model because the file has already been read; the song couldn't be written
    // earlier, since its key comes from a parameter of the running model.
    m.songs.modify([&](std::vector<Song>& list) { list.push_back(loud); });

    // This song has no stored values, so the parameter, the preset and the impulse response are
    // all expected to stay as set above.
    m.openSong(kA);
    EXPECT_FLOAT_EQ(m.param(p.info.id).value(), mine);
    EXPECT_EQ(m.currentPresetID(), QStringLiteral("mine"));
    EXPECT_EQ(m.irPath(), QStringLiteral("/nowhere/room.wav"));

    m.openSong(kB);
    EXPECT_FLOAT_EQ(m.param(p.info.id).value(), theirs);
    EXPECT_EQ(m.currentPresetID(), QStringLiteral("theirs"));
    // The path leads nowhere, so an attempt to read it would leave an error. Its absence shows
    // that the equal path was recognised and skipped.
    EXPECT_EQ(m.irError(), std::nullopt) << "the impulse response already loaded is not read again";

    Song other = song(kC, "Other room");
    // The values are needed for the case: a song without any counts as having no sound, as the
    // first one did.
    other.values = loud.values;
    other.irPath = "/nowhere/hall.wav";
    m.songs.modify([&](std::vector<Song>& list) { list.push_back(other); });
    m.openSong(kC);
    EXPECT_TRUE(m.irError().has_value()) << "a different impulse response is loaded (and fails here)";
}

TEST_F(SongCommandsTest, OpeningPutsTheSongsTrackOnScreenOrUnloadsIt) {
    const QString present = dir.filePath(QStringLiteral("take.wav"));
    {
        // An empty file will do, since the test only needs the path to exist and looks at the
        // model while the load is still under way.
        QFile f(present);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Song withTrack = song(kA, "With");
    withTrack.trackPath = present.toStdString();
    withTrack.trackPitch = 2;
    Song gone = song(kB, "Gone");
    gone.trackPath = "/nowhere/lost.wav";
    Song without = song(kC, "Without");
    writeSongs({withTrack, gone, without});
    AppModel& m = make();

    m.openSong(kA);
    EXPECT_EQ(m.trackPath(), present);
    EXPECT_EQ(m.transport.trackPitch(), 2);
    EXPECT_TRUE(m.trackLoading()) << "the file is being read";
    m.transport.sectionMark = 3.0;
    m.syncNotice = QStringLiteral("about the last track");
    m.openSong(kC);
    EXPECT_EQ(m.trackPath(), std::nullopt);
    EXPECT_FALSE(m.trackLoading()) << "the load of the song before is dropped";
    EXPECT_EQ(m.transport.sectionMark(), std::nullopt);
    EXPECT_EQ(m.transport.trackPitch(), 0) << "what belonged to the track goes";
    EXPECT_EQ(m.syncNotice(), std::nullopt);
    m.syncNotice = QStringLiteral("about the last track");
    m.openSong(kB);
    EXPECT_EQ(m.trackPath(), QStringLiteral("/nowhere/lost.wav")) << "the link stays while the file is gone";
    // The name shown drops the extension, while the error below keeps the full file name.
    EXPECT_EQ(m.trackName(), QStringLiteral("lost"));
    EXPECT_EQ(m.trackError(), QStringLiteral("Can't find lost.wav"));
    EXPECT_FALSE(m.transport.trackLoaded());
    EXPECT_EQ(m.syncNotice(), std::nullopt) << "what belonged to the decoded track goes";

    // The notice is in the player's language.
    m.openSong(kC);
    ASSERT_TRUE(fv::installTranslations(QStringLiteral("ja")));
    // The error text is built at this opening, after the language change, and is expected to stay
    // Japanese although the language is switched again before the check.
    m.openSong(kB);
    // The language isn't tied to the model, so it is changed back before later tests compare
    // English messages.
    fv::installTranslations(QStringLiteral("none"));
    EXPECT_EQ(m.trackError(), QStringLiteral("見つかりません: lost.wav"));
}

// A song whose backing track is missing keeps its link, speed, pitch and stems through saves and
// restarts, and plays them again once the file is back.
TEST_F(SongCommandsTest, ASongKeepsItsMissingTrackThroughRestartsUntilTheFileReturns) {
    const QString path = dir.filePath(QStringLiteral("tracks/take.wav"));
    Song withTrack = song(kA, "With");
    withTrack.trackPath = path.toStdString();
    withTrack.trackSpeed = 0.75f;
    withTrack.trackPitch = -2;
    withTrack.trackStems = std::map<std::string, fv::StemLevel>{{"vocals", fv::StemLevel::off}};
    writeSongs({withTrack, song(kB, "Other")});

    // The same stem levels as in the song, but keyed by QString as the model holds them; the song
    // record uses std::string.
    const std::map<QString, fv::StemLevel> stems{{QStringLiteral("vocals"), fv::StemLevel::off}};
    auto expectOnScreen = [&](AppModel& m, bool missing) {
        EXPECT_EQ(m.trackPath(), path);
        EXPECT_FLOAT_EQ(m.transport.trackSpeed(), 0.75f);
        EXPECT_EQ(m.transport.trackPitch(), -2);
        EXPECT_EQ(m.stemLevels(), stems);
        if (missing)
            EXPECT_EQ(m.trackError(), QStringLiteral("Can't find take.wav"));
        else
            EXPECT_EQ(m.trackError(), std::nullopt);
    };
    auto expectStored = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::vector<Song> stored = storedSongs();
        // Guards the indexing below. As it stands in a lambda, a failure leaves only the lambda.
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0].trackPath, withTrack.trackPath);
        EXPECT_FLOAT_EQ(stored[0].trackSpeed, 0.75f);
        EXPECT_EQ(stored[0].trackPitch, -2);
        EXPECT_EQ(stored[0].trackStems, withTrack.trackStems);
    };

    {
        AppModel& m = make();
        m.openSong(kA);
        expectOnScreen(m, true);
        m.chordBook.lyrics = "[G]Still here"; // a change the debounced save writes into the song
        clock->advance(1s);
        // Proves that a save really took place. Without it, the track checks that follow would
        // also pass on the untouched original file.
        ASSERT_EQ(storedSongs()[0].lyrics, "[G]Still here");
        expectStored("opened with the file missing");
    }
    {
        AppModel& m = make(); // a restart with the song open and the file still missing
        expectOnScreen(m, true);
        m.chordBook.lyrics = "[G]After a restart";
        clock->advance(1s);
        ASSERT_EQ(storedSongs()[0].lyrics, "[G]After a restart");
        expectStored("saved after a restart");
    }
    // The tracks folder has been missing too, so it must be created before the file can be.
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        AppModel& m = make(); // the file is back
        expectOnScreen(m, false);
        clock->advance(1s);
        expectStored("with the file back");
    }
}

TEST_F(SongCommandsTest, ANewEmptySongKeepsTheSoundAndClearsTheSheet) {
    writeSongs({song(kA, "Was open")});
    AppModel& m = make();
    m.openSong(kA);
    fv::ParamValue& p = presetParam(m);
    const float sound = p.info.min + (p.info.max - p.info.min) * 0.3f;
    m.set(p.info.id, sound);
    m.chordBook.setProgression("G D | Em");
    m.chordBook.lyrics = "[G]Hello";
    m.chordBook.lyricsScrollSpeed = 30;
    m.trackPath = QStringLiteral("/nowhere/take.wav");

    // The clock hasn't moved since the edits, so no debounced save has run: the new song command
    // itself has to store the old song before it clears the sheet.
    m.newSong(QStringLiteral("  Demo \n"), false);

    const std::vector<Song> stored = storedSongs();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].progression.text, "G D | Em") << "the song that was open keeps its last state";
    EXPECT_EQ(stored[0].lyrics, "[G]Hello");
    const Song& demo = stored[1];
    EXPECT_EQ(demo.name, "Demo");
    EXPECT_EQ(QString::fromStdString(demo.id), m.currentSongID());
    EXPECT_TRUE(demo.chords.empty());
    EXPECT_EQ(demo.progression, fv::Progression{});
    EXPECT_EQ(demo.lyrics, "");
    EXPECT_EQ(demo.trackPath, std::nullopt);
    // The scroll speed is carried over like the sound, while the chords, progression, lyrics and
    // track start empty.
    EXPECT_EQ(demo.lyricsScrollSpeed, 30);
    EXPECT_FLOAT_EQ(demo.values.at(p.info.key.toStdString()), sound);

    EXPECT_TRUE(m.chordBook.chords().empty());
    EXPECT_EQ(m.chordBook.lyrics(), "");
    EXPECT_EQ(m.chordBook.progression().text, "");
    EXPECT_EQ(m.chordBook.lyricsScrollSpeed(), 30);
    EXPECT_EQ(m.trackPath(), std::nullopt);
    EXPECT_FLOAT_EQ(m.param(p.info.id).value(), sound);

    m.newSong(QStringLiteral(" \t\n"), false); // blank: nothing
    EXPECT_EQ(m.songs().size(), 2u);
}

TEST_F(SongCommandsTest, SaveAsNewSongCopiesTheScreen) {
    AppModel& m = make();
    m.chordBook.setProgression("Am | F");
    m.chordBook.lyrics = "[Am]Words";
    const std::string before = m.chordBook.savedRecord();
    m.newSong(QStringLiteral("Copy"), true);
    ASSERT_NE(m.currentSong(), nullptr);
    // A snapshot lays the current screen over the song. Equality means the new song already holds
    // what a save would write now.
    Song expected = m.snapshot(*m.currentSong());
    EXPECT_EQ(*m.currentSong(), expected);
    EXPECT_TRUE(m.currentSong()->opened.has_value());
    EXPECT_EQ(m.currentSong()->progression.text, "Am | F");
    EXPECT_EQ(m.chordBook.savedRecord(), before);

    // Names needn't be unique; the identifier tells the two copies apart.
    m.newSong(QStringLiteral("Copy"), true);
    ASSERT_EQ(m.songs().size(), 2u);
    EXPECT_NE(m.songs()[0].id, m.songs()[1].id);
}

TEST_F(SongCommandsTest, AfterClosingEditsReachNoSong) {
    writeSongs({song(kA, "A")});
    AppModel& m = make();
    m.openSong(kA);
    // Lets the save that follows opening finish first, so a later difference in the bytes could
    // come only from the edit made after closing.
    clock->advance(1s);
    m.closeSong();
    EXPECT_EQ(m.currentSongID(), std::nullopt);
    EXPECT_FALSE(m.settings().contains(QStringLiteral("session.song")));
    const QByteArray bytes = storedBytes();
    m.chordBook.setProgression("C | G");
    clock->advance(1s);
    EXPECT_EQ(storedBytes(), bytes);
    EXPECT_EQ(m.songs()[0].progression.text, "");
}

TEST_F(SongCommandsTest, CloseAndClearKeepsOnlyTheSound) {
    writeSongs({song(kA, "A")});
    AppModel& m = make();
    m.openSong(kA);
    m.chordBook.setProgression("C | G");
    fv::ParamValue& p = presetParam(m);
    const float sound = p.value();
    m.closeSongAndClear();
    EXPECT_EQ(m.currentSongID(), std::nullopt);
    // No time has passed since the edit, so closing must store it before the screen is cleared.
    EXPECT_EQ(storedSongs()[0].progression.text, "C | G");
    EXPECT_EQ(m.chordBook.progression().text, "");
    EXPECT_TRUE(m.chordBook.chords().empty());
    EXPECT_FLOAT_EQ(p.value(), sound);
}

TEST_F(SongCommandsTest, SongsSharingAnIdentifierAreActedOnFirstAndDeletedTogether) {
    // The two songs with the same identifier stand at positions 0 and 2, with another between
    // them, so the checks can tell which one a command reached.
    writeSongs({song(kA, "First"), song(kB, "Other"), song(kA, "Second")});
    AppModel& m = make();
    m.openSong(kA);
    EXPECT_EQ(m.currentSong()->name, "First");
    EXPECT_TRUE(m.songs()[0].opened.has_value());
    EXPECT_FALSE(m.songs()[2].opened.has_value());
    m.renameCurrentSong(QStringLiteral("  Renamed "));
    EXPECT_EQ(m.songs()[0].name, "Renamed");
    EXPECT_EQ(m.songs()[2].name, "Second");
    // A name that is blank after trimming is ignored and the old one stays.
    m.renameCurrentSong(QStringLiteral("   "));
    EXPECT_EQ(m.songs()[0].name, "Renamed");

    m.chordBook.setProgression("E");
    clock->advance(1s);
    EXPECT_EQ(storedSongs()[0].progression.text, "E");
    EXPECT_EQ(storedSongs()[2].progression.text, "");

    m.chordBook.setProgression("A");
    // Both entries with the open identifier go, leaving one of three, and the edit still waiting
    // to be saved must not bring either back.
    m.deleteCurrentSong(); // at once, without waiting for the debounced save
    const std::vector<Song> left = storedSongs();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "Other");
    EXPECT_EQ(m.currentSongID(), std::nullopt);
    EXPECT_EQ(m.chordBook.progression().text, "A") << "the screen stays";
    m.deleteCurrentSong(); // nothing open: nothing happens
    EXPECT_EQ(m.songs().size(), 1u);
}

TEST_F(SongCommandsTest, RecentSongsAreNewestFirstThenInReverseListOrder) {
    AppModel& m = make(false);
    // Opening times are in seconds: 36000 and 39600. The larger comes first; the two songs never
    // opened follow, position 3 before position 1.
    const double ten = 10 * 3600, eleven = 11 * 3600;
    std::vector<Song> list = {song(kA, "10:00"), song(kB, "never 2"), song(kC, "11:00"),
                              song("DDDDDDDD-0000-0000-0000-000000000004", "never 4")};
    list[0].opened = ten;
    list[2].opened = eleven;
    m.songs = list;
    std::vector<std::string> names;
    for (const Song& s : m.recentSongs())
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"11:00", "10:00", "never 4", "never 2"}));
}

TEST_F(SongCommandsTest, AChangeUndoneBeforeTheSaveWritesNothing) {
    AppModel& m = make();
    m.newSong(QStringLiteral("Kept"), true);
    clock->advance(1s);
    const QByteArray bytes = storedBytes();
    // Rewriting the file with identical content would leave the bytes equal, so the modification
    // time is compared as well.
    const QDateTime written = QFileInfo(songsPath()).lastModified();
    ASSERT_FALSE(bytes.isEmpty());

    const std::string lyrics = m.chordBook.lyrics();
    m.chordBook.lyrics = "[Am]Changed";
    // Shorter than the save delay, so the change is still pending when it is undone.
    clock->advance(200ms);
    m.chordBook.lyrics = lyrics;
    clock->advance(1s);
    EXPECT_EQ(storedBytes(), bytes);
    EXPECT_EQ(QFileInfo(songsPath()).lastModified(), written);
}

TEST_F(SongCommandsTest, ASongStoredWithoutASoundTakesTheScreensSound) {
    writeSongs({song(kA, "Bare")});
    AppModel& m = make();
    m.openSong(kA);
    EXPECT_TRUE(storedSongs()[0].values.empty());
    // Opening alone leaves the file without values; the debounced save, due within this time,
    // fills them in from the screen.
    clock->advance(600ms);
    const Song stored = storedSongs()[0];
    std::map<std::string, float> expected;
    for (const auto& [k, v] : m.presetValues())
        expected[k.toStdString()] = v;
    EXPECT_EQ(stored.values, expected);
    EXPECT_EQ(stored.presetID,
              m.currentPresetID() ? std::optional(m.currentPresetID()->toStdString()) : std::nullopt);
    EXPECT_EQ(stored.irPath, std::nullopt);
}

TEST_F(SongCommandsTest, TheOpenSongComesBackAtStartUp) {
    writeSongs({song(kA, "A"), song(kB, "B")});
    {
        AppModel& m = make();
        m.openSong(kB);
    }
    // The second song is used, so a model that merely opened the first in the list would fail.
    // This call also destroys the model that opened it.
    EXPECT_EQ(make().currentSongID(), QString(kB));

    // The setting is written by one model and read by the next. This text is no identifier at all;
    // the one after it is well formed but belongs to no stored song. Both must start with nothing
    // open.
    make().settings().setText(QStringLiteral("session.song"), QStringLiteral("not an identifier"));
    EXPECT_EQ(make().currentSongID(), std::nullopt);

    make().settings().setText(QStringLiteral("session.song"),
                              QStringLiteral("CCCCCCCC-0000-0000-0000-000000000003"));
    EXPECT_EQ(make().currentSongID(), std::nullopt);

    writeSongs({});
    QFile f(songsPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    // The file object is still in scope when make runs, so it is closed here to push the buffered
    // text to disk; otherwise the model might read an empty file instead of broken JSON.
    f.close();
    AppModel& broken = make();
    EXPECT_TRUE(broken.songs().empty());
    EXPECT_EQ(broken.currentSongID(), std::nullopt);
}

} // namespace

// Clip records: their names and subtitles, the file names of clips, "Clips.json", and the model's rules
// of what is a clip, how it is renamed and how clips are listed.
#include "track/Clips.h"
#include "ModelTestSupport.h"
#include "ReadOnlyFolder.h"
#include "core/AppModel.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::ClipInfo;
using fv::ClipMap;
using fv::ClipStore;
using fv::PlayingTrack;
using fv::test::drainEvents;
using fv::test::sharedEngine;

QDateTime utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// Creates missing parent folders and replaces a file that is there. A failed open ends this helper
// only, and the calling test goes on with the failure recorded.
void touch(const QString& path, const QByteArray& bytes = "RIFF") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file and an empty one both give an empty array, so a test that compares contents must
// first make sure that there are some.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What was logged while it lives, whatever the category.
class LogLines {
public:
    // Starts from an empty list, because the list is static and still holds what an earlier object
    // caught. Messages are collected here and not passed on to the previous handler.
    LogLines() {
        lines().clear();
        previous_ = qInstallMessageHandler(&LogLines::handle);
    }
    // Puts the earlier handler back. The lines stay readable until the next object clears them.
    ~LogLines() { qInstallMessageHandler(previous_); }
    static std::vector<QString>& lines() {
        static std::vector<QString> all;
        return all;
    }

private:
    // Static because Qt takes a plain function pointer without an object, which is also why the
    // list cannot be a member of the instance.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        lines().push_back(message);
    }
    QtMessageHandler previous_ = nullptr;
};

// Fractions are cut and not rounded, so 3599.9 stays 59:59 and does not become an hour. Hours
// appear from 3600 s without a leading zero, and negative times read as 00:00.
TEST(PlayingTrackClock, MinutesThenHours) {
    const std::pair<double, const char*> cases[] = {
        {83.9, "01:23"}, {3723, "1:02:03"}, {-4, "00:00"}, {3599.9, "59:59"}, {3600, "1:00:00"}, {0, "00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PlayingTrack::clock(seconds).toStdString(), text) << seconds;
}

TEST(ClipInfoNames, SuggestedNameDetailAndEmptiness) {
    ClipInfo captured;
    captured.song = QStringLiteral("Song");
    captured.artist = QStringLiteral("Band");
    captured.position = 83;
    EXPECT_EQ(captured.suggestedName(), QStringLiteral("Song - 01:23"));
    EXPECT_EQ(captured.detail(), QStringLiteral("Band \u00B7 01:23"));
    EXPECT_FALSE(captured.isEmpty());
    // The kept trim's start moves where the clip begins in the song.
    captured.trimStart = 8;
    EXPECT_EQ(captured.suggestedName(), QStringLiteral("Song - 01:31"));

    ClipInfo songOnly;
    songOnly.song = QStringLiteral("Song");
    songOnly.artist = QString();
    // Without a position the name has no time, and with an empty artist there is no second line
    // either.
    EXPECT_EQ(songOnly.suggestedName(), QStringLiteral("Song"));
    EXPECT_EQ(songOnly.detail(), std::nullopt);
    EXPECT_EQ(ClipInfo{}.suggestedName(), std::nullopt);
    EXPECT_FALSE(ClipInfo{}.isEmpty()); // a clip's record is never empty

    ClipInfo own;
    own.imported = true;
    EXPECT_TRUE(own.isEmpty());
    // A kept trim needs an end after its start: 5 to 5 holds nothing, 5 to 6 does.
    own.trimStart = 5;
    own.trimEnd = 5;
    EXPECT_TRUE(own.isEmpty()); // no valid kept trim
    own.trimEnd = 6;
    EXPECT_FALSE(own.isEmpty());
    // A start without an end is no trim, so from here on the name alone is what makes the record
    // worth keeping.
    own.trimEnd.reset();
    own.name = QStringLiteral("Mine");
    EXPECT_FALSE(own.isEmpty());
}

TEST(ClipStoreFileName, SafeTrimmedShortAndFree) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    // The time has a dot where the shown names have a colon, since a colon is among the characters
    // replaced in file names.
    EXPECT_EQ(ClipStore::fileName(QStringLiteral("A/B: Live"), 5, folder),
              QStringLiteral("A-B- Live - 00.05"));
    EXPECT_EQ(ClipStore::fileName(QStringLiteral(" \tTab\\Line\nEnd\r "), 3723, folder),
              QStringLiteral("-Tab-Line-End- - 1.02.03")); // tabs are replaced before the trim

    // The name is returned without an extension, yet it is a .wav of that name in the folder that
    // makes it taken.
    touch(folder + QStringLiteral("/Song - 01.23.wav"));
    EXPECT_EQ(ClipStore::fileName(QStringLiteral("Song"), 83, folder), QStringLiteral("Song - 01.23 (2)"));
    touch(folder + QStringLiteral("/Song - 01.23 (2).wav"));
    // 83.4 s also reads as 01.23, so both existing files are in the way and the number goes on to
    // 3.
    EXPECT_EQ(ClipStore::fileName(QStringLiteral("Song"), 83.4, folder), QStringLiteral("Song - 01.23 (3)"));

    // Characters as the player sees them: "é" written as e and a combining accent counts once.
    QString long100;
    // Every tenth character takes two code units: 100 characters as seen, 110 code units. A cut
    // that counted code units would keep fewer than 80 visible characters.
    for (int i = 0; i < 100; ++i)
        long100 += i % 10 == 0 ? QStringLiteral("e\u0301") : QStringLiteral("x");
    const QString cut = ClipStore::fileName(long100, 0, folder);
    // Takes off the time at the end, so that only the shortened song name is compared.
    const QString head = cut.left(cut.size() - QStringLiteral(" - 00.00").size());
    EXPECT_EQ(head, long100.left(80 + 8)); // eight of the first 80 characters are two code units
    EXPECT_TRUE(cut.endsWith(QStringLiteral(" - 00.00")));
}

TEST(ClipStoreFile, RoundTripDatesToTheSecondAndForgivingReading) {
    QTemporaryDir dir;
    // The folder "sub" does not exist yet, so saving has to create it.
    ClipStore store(dir.filePath(QStringLiteral("sub/Clips.json")));
    ClipMap clips;
    ClipInfo c;
    c.name = QStringLiteral("Take");
    c.song = QStringLiteral("Song");
    c.artist = QString();
    c.position = 81.5;
    c.player = QStringLiteral("Spotify");
    // The 400 ms are there to be lost: the file keeps whole seconds, and the expected record is
    // set to 10:00:00 before the comparison.
    c.captured = QDateTime(QDate(2026, 12, 2), QTime(10, 0, 0, 400), QTimeZone::utc());
    c.trimStart = 1.25;
    c.trimEnd = 7;
    c.imported = false;
    clips[QStringLiteral("/music/Captured 1.wav")] = c;
    clips[QStringLiteral("/music/a.wav")] = ClipInfo{.name = QStringLiteral("A"), .imported = true};
    ASSERT_EQ(store.save(clips), std::nullopt);

    const QByteArray text = readAll(store.url());
    EXPECT_TRUE(text.contains("\"captured\": \"2026-12-02T10:00:00Z\"")) << text.toStdString();
    EXPECT_LT(text.indexOf("\"artist\""), text.indexOf("\"captured\"")); // sorted
    // Keys are ordered by character code, where capitals come before small letters.
    EXPECT_LT(text.indexOf("/music/Captured 1.wav"), text.indexOf("/music/a.wav"));
    // Fields without a value are left out of the file and not written as null.
    EXPECT_FALSE(text.contains("null"));

    const ClipStore::Loaded loaded = store.load();
    EXPECT_EQ(loaded.error, std::nullopt);
    ASSERT_EQ(loaded.clips.size(), 2u);
    c.captured = utc(2026, 12, 2, 10, 0, 0);
    EXPECT_EQ(loaded.clips.at(QStringLiteral("/music/Captured 1.wav")), c);

    // Escaped slashes, unknown keys and other time zones.
    const auto read = ClipStore::decode(
        R"({"\/music\/b.wav": {"name": "B", "colour": "red", "captured": "2026-12-02T11:00:00+01:00"}})");
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->count(QStringLiteral("/music/b.wav")), 1u);
    EXPECT_EQ(read->at(QStringLiteral("/music/b.wav")).name, QStringLiteral("B"));
    // 11:00 at an offset of one hour is 10:00 UTC.
    EXPECT_EQ(read->at(QStringLiteral("/music/b.wav")).captured, utc(2026, 12, 2, 10, 0, 0));

    // One bad field makes the whole text unreadable, not just its record. The cases are a list at
    // the top level, a number as the name, a date that is none, and JSON that breaks off.
    for (const char* bad : {"[]", R"({"/a": {"name": 3}})", R"({"/a": {"captured": "soon"}})", "{"})
        EXPECT_FALSE(ClipStore::decode(bad).has_value()) << bad;
}

class AppModelClipsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The model goes before the queue is drained, so that what is still queued runs while no
        // model exists.
        model.reset();
        drainEvents();
    }
    QString dataPath() const { return dir.filePath(QStringLiteral("data")); }
    QString clipsPath() const { return dataPath() + QStringLiteral("/Clips.json"); }
    // Only builds a path inside the temporary folder. Nothing exists there until a test calls
    // touch().
    QString music(const char* name) const {
        return dir.filePath(QStringLiteral("music/")) + QString::fromUtf8(name);
    }

    // Each call replaces the model on the same folders, so a test can open the same records again.
    // The reference returned by an earlier call is dead after that.
    AppModel& make(bool persists = true) {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dataPath();
        s.clock = clock;
        model.reset();
        model = std::make_unique<AppModel>(persists, s);
        return *model;
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelClipsTest, WhatIsAClipAndWhatItIsCalled) {
    AppModel& m = make();
    const QString captured = music("Captured 2026-12-02 10.00.00.wav");
    const QString own = music("My Song.mp3");
    const QString named = music("Riff.flac");
    // One record for three files: the first is a clip by its name alone, the second is an ordinary
    // file, and the third has a record marked as imported, which allows renaming but does not make
    // it a clip.
    m.clips = ClipMap{{named, ClipInfo{.name = QStringLiteral("Main riff"), .imported = true}}};

    EXPECT_TRUE(m.isClip(captured));
    EXPECT_TRUE(m.canRename(captured));
    EXPECT_EQ(m.displayName(captured), QStringLiteral("Captured 2026-12-02 10.00.00"));
    EXPECT_FALSE(m.isClip(own));
    EXPECT_FALSE(m.canRename(own));
    EXPECT_EQ(m.displayName(own), QStringLiteral("My Song"));
    EXPECT_FALSE(m.isClip(named));
    EXPECT_TRUE(m.canRename(named));
    EXPECT_EQ(m.displayName(named), QStringLiteral("Main riff"));
}

TEST_F(AppModelClipsTest, RenamesAreTrimmedSavedAndShown) {
    AppModel& m = make();
    const QString clip = music("Song - 01.23.wav");
    const QString own = music("Riff.flac");
    m.clips = ClipMap{
        {clip,
         ClipInfo{.song = QStringLiteral("Song"), .position = 83, .captured = utc(2026, 12, 2, 10, 0, 0)}},
        {own, ClipInfo{.name = QStringLiteral("Main riff"), .imported = true}},
    };
    m.trackPath = clip;

    m.renameClip(clip, QStringLiteral("  Solo take \n"));
    EXPECT_EQ(m.clips().at(clip).name, QStringLiteral("Solo take"));
    EXPECT_EQ(m.trackName(), QStringLiteral("Solo take"));
    // Reads the file through a store of its own, so this compares what reached the disk with what
    // the model holds.
    EXPECT_EQ(ClipStore(clipsPath()).load().clips, m.clips());

    // A name of nothing but white space counts as none, and the clip falls back to the one
    // suggested by its song and position: 83 s gives "Song - 01:23".
    m.renameClip(clip, QStringLiteral(" \n "));
    EXPECT_EQ(m.clips().at(clip).name, QStringLiteral("Song - 01:23"));
    EXPECT_EQ(m.trackName(), QStringLiteral("Song - 01:23"));

    // The player's own file with nothing left to keep loses its record.
    m.renameClip(own, QString());
    EXPECT_EQ(m.clips().count(own), 0u);
    EXPECT_EQ(ClipStore(clipsPath()).load().clips.count(own), 0u);
}

TEST_F(AppModelClipsTest, ClipsListedNewestFirstOnceAndOnlyWithTheirFiles) {
    AppModel& m = make();
    const QString early = music("Captured early.wav");
    const QString late = music("late take.wav");
    // The newest of all the records, but its file is never created, so it must not head the list.
    const QString gone = music("gone take.wav");
    const QString sameA = music("b same.wav");
    const QString sameB = music("a same.wav");
    const QString own = music("own.wav");
    for (const QString& p : {early, late, sameA, sameB, own})
        touch(p);
    m.clips = ClipMap{
        {early, ClipInfo{.captured = utc(2026, 12, 2, 9, 0, 0)}},
        {late, ClipInfo{.captured = utc(2026, 12, 2, 10, 0, 0)}},
        {gone, ClipInfo{.captured = utc(2026, 12, 2, 11, 0, 0)}},
        {sameA, ClipInfo{.captured = utc(2026, 12, 1, 0, 0, 0)}},
        {sameB, ClipInfo{.captured = utc(2026, 12, 1, 0, 0, 0)}},
    };
    // `late` is known from three sides, as a record, a recent track and an argument, and must
    // still appear once. `own` has no record and stays out.
    m.recentTracks = QStringList{late, own};
    const QStringList listed = m.capturedClips({early, late, own});
    // Newest first, and for equal times by path, so "a same" comes before "b same" although it was
    // given later.
    EXPECT_EQ(listed, (QStringList{late, early, sameB, sameA}));

    // Without a record or a birth time a capture sorts as added in the distant past.
    EXPECT_LE(m.clipAdded(music("nowhere.wav")), utc(1, 1, 2, 0, 0, 0));
}

TEST_F(AppModelClipsTest, AnUndecodableFileIsKeptAsideAndTheRecordsSavedBesideIt) {
    // Written before the model is made, because the records are read while it is being built.
    touch(clipsPath(), "{ this is not json");
    AppModel& m = make();
    EXPECT_TRUE(m.clips().empty());
    ASSERT_TRUE(m.trackError().has_value());
    const QStringList kept = QDir(dataPath()).entryList({QStringLiteral("Clips.unreadable-*.json")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readAll(dataPath() + QLatin1Char('/') + kept.first()), QByteArray("{ this is not json"));

    const QString clip = music("Captured 1.wav");
    // The first save after the failed read. It writes a new Clips.json, and the last check shows
    // that the file put aside keeps its bytes.
    m.renameClip(clip, QStringLiteral("Kept"));
    EXPECT_EQ(ClipStore(clipsPath()).load().clips.at(clip).name, QStringLiteral("Kept"));
    EXPECT_EQ(readAll(dataPath() + QLatin1Char('/') + kept.first()), QByteArray("{ this is not json"));
}

TEST_F(AppModelClipsTest, AFailedSaveLogsItsLineAndLeavesTheOldFile) {
    AppModel& m = make();
    const QString clip = music("Captured 1.wav");
    m.renameClip(clip, QStringLiteral("First"));
    // The contents after a save that worked. They must not be empty, or the comparison after the
    // failed save would also hold for a missing file.
    const QByteArray before = readAll(clipsPath());
    ASSERT_FALSE(before.isEmpty());
    // Created after the first rename, so the count at the end covers the failing save alone.
    LogLines log;
    {
        // Lives in a block of its own, so the lock is gone before the checks and before the
        // temporary folder is removed.
        fixtures::ReadOnlyFolder locked(dataPath());
        m.renameClip(clip, QStringLiteral("Second"));
    }
    // The new name holds in memory although it could not be saved, while the file still has the
    // old one.
    EXPECT_EQ(m.clips().at(clip).name, QStringLiteral("Second"));
    EXPECT_EQ(readAll(clipsPath()), before);
    EXPECT_EQ(
        std::count_if(LogLines::lines().begin(), LogLines::lines().end(),
                      [](const QString& l) { return l.startsWith("Fretvane: couldn't save clip names: "); }),
        1);
}

TEST_F(AppModelClipsTest, OnlyAPersistingModelReadsTheRecords) {
    // Written by a store directly, so the record is there before a model exists. Both models below
    // then use the same folder and differ only in whether they persist.
    ClipStore(clipsPath()).save({{music("Captured 1.wav"), ClipInfo{.name = QStringLiteral("Kept")}}});
    EXPECT_EQ(make(true).clips().size(), 1u);
    EXPECT_TRUE(make(false).clips().empty());
}

} // namespace

/*
 * Checks how a list of songs reaches a JSON file and comes back, and what becomes of a file that
 * can't be read. The file tests work in temporary folders and often reopen the path with a new
 * SongStore, so that the songs compared come from the disk. load() returns the songs together with
 * an error and the place a bad file was moved to, while save() returns an error text or nothing.
 * An unreadable file is moved aside by load(), or by the next save() if load() was told to leave
 * it.
 */
#include "songs/SongStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

using fv::Song;
using fv::SongStore;

Song song(const char* id, const char* name) {
    Song s;
    s.id = id;
    s.name = name;
    s.lyrics = "[G]Hello\n";
    s.chords = {*fv::Chord::parse("G")};
    return s;
}

const std::vector<Song> kSongs = {song("11111111-2222-3333-4444-555555555555", "One"),
                                  song("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", "Two")};

// A file that can't be opened reads as empty, just like an empty one, so a test that cares whether
// a file exists has to ask separately.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Returns void because ASSERT_TRUE needs it. A failure leaves only this helper; the calling test
// goes on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The files in a folder whose names start with "Songs.unreadable-".
QStringList asideFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("Songs.unreadable-*.json")}, QDir::Files);
}

TEST(SongStore, SavesAndLoadsTheList) {
    QTemporaryDir dir;
    // Neither folder exists yet, so the first save has to make both.
    const QString path = dir.filePath("nested/folder/Songs.json");
    SongStore store(path);
    const SongStore::Loaded none = store.load(); // no file yet: an empty list and no notice
    EXPECT_TRUE(none.songs.empty());
    EXPECT_EQ(none.error, std::nullopt);

    ASSERT_EQ(store.save(kSongs), std::nullopt);
    const QByteArray once = readAll(path);
    EXPECT_EQ(SongStore(path).load().songs, kSongs);
    ASSERT_EQ(store.save(kSongs), std::nullopt);
    EXPECT_EQ(readAll(path), once); // byte-identical

    ASSERT_EQ(store.save({}), std::nullopt);
    // An empty list is written as a file of its own and is not the same as having no file.
    EXPECT_EQ(readAll(path), "[]");
}

TEST(SongStore, UnreadableFileIsMovedAside) {
    const QByteArray good = QByteArray::fromStdString(fv::SongList::encode(kSongs));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray noSpeed = good;
    // Relies on the encoder's exact spacing. The ASSERT_NE below catches a change in it, which
    // would otherwise leave this case with a good file.
    noSpeed.replace("\"lyricsScrollSpeed\": 12.0,", "");
    ASSERT_NE(noSpeed, good);
    const Case cases[] = {
        {"a missing lyricsScrollSpeed", noSpeed},
        {"a stem level half",
         QByteArray(good).replace("\"trackSpeed\"",
                                  "\"trackStems\": {\"vocals\": \"half\"}, \"trackSpeed\"")},
        {"broken JSON", good.left(good.size() / 2)},
        {"not a list", "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that exactly one file set aside can be expected.
        QTemporaryDir dir;
        const QString path = dir.filePath("Songs.json");
        writeAll(path, c.bytes);
        SongStore store(path);
        const SongStore::Loaded loaded = store.load();
        EXPECT_TRUE(loaded.songs.empty());
        EXPECT_TRUE(loaded.error.has_value());
        ASSERT_TRUE(loaded.movedTo.has_value());
        EXPECT_FALSE(QFile::exists(path));
        const QStringList aside = asideFiles(dir.path());
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readAll(dir.filePath(aside[0])), c.bytes); // the player's file, untouched

        EXPECT_EQ(QFileInfo(*loaded.movedTo).fileName(), aside[0]);

        ASSERT_EQ(store.save(kSongs), std::nullopt); // a fresh file beside the kept one
        EXPECT_EQ(SongStore(path).load().songs, kSongs);
        EXPECT_EQ(asideFiles(dir.path()).size(), 1);
    }
}

// Here load() reports the error but leaves the file where it is, which passes the duty of keeping
// it on to save().
TEST(SongStore, AnUnreadableFileLeftInPlaceIsNeverSavedOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Songs.json");
    writeAll(path, "not json");
    SongStore store(path);
    const SongStore::Loaded loaded = store.load(false); // a model that does not persist moves nothing
    EXPECT_TRUE(loaded.error.has_value());
    EXPECT_EQ(loaded.movedTo, std::nullopt);
    EXPECT_EQ(readAll(path), "not json");
    // The first save keeps it aside before writing.
    ASSERT_EQ(store.save(kSongs), std::nullopt);
    const QStringList aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(dir.filePath(aside[0])), "not json");
    EXPECT_EQ(SongStore(path).load().songs, kSongs);
}

// The two loads follow each other at once, so the names given to the files must differ even when
// the time hardly does.
TEST(SongStore, TwoUnreadableStartsKeepBothFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Songs.json");
    writeAll(path, "first");
    SongStore(path).load();
    writeAll(path, "second");
    SongStore(path).load();
    EXPECT_EQ(asideFiles(dir.path()).size(), 2);
}

TEST(SongStore, FailedSaveKeepsTheOldFileAndSetsTheError) {
    QTemporaryDir dir;
    {
        SCOPED_TRACE("the folder is a file");
        // A plain file stands where the folder should be, so the folder can't be made.
        writeAll(dir.filePath("blocker"), "x");
        SongStore store(dir.filePath("blocker/Songs.json"));
        const auto failure = store.save(kSongs);
        ASSERT_TRUE(failure.has_value());
        EXPECT_FALSE(failure->isEmpty());
    }
    {
        SCOPED_TRACE("the file is a folder");
        const QString path = dir.filePath("Songs.json");
        // A folder with something in it stands where the file should go. The save has to fail
        // without clearing it away.
        ASSERT_TRUE(QDir().mkpath(path + "/inside"));
        SongStore store(path);
        EXPECT_TRUE(store.save(kSongs).has_value());
        EXPECT_TRUE(QFileInfo(path + "/inside").isDir());
    }
}

TEST(SongStore, NonFiniteTempoIsWrittenAsTheDefault) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Songs.json");
    std::vector<Song> songs = kSongs;
    songs[0].progression.bpm = std::numeric_limits<double>::quiet_NaN();
    SongStore store(path);
    ASSERT_EQ(store.save(songs), std::nullopt);
    const std::vector<Song> back = SongStore(path).load().songs;
    ASSERT_EQ(back.size(), 2u);
    // Only the tempo is replaced, by the default of 90. The songs are not compared whole here,
    // since NaN equals nothing, itself included.
    EXPECT_EQ(back[0].progression.bpm, 90);
    EXPECT_EQ(back[1], kSongs[1]);
}

TEST(SongStoreID, NewIdentifiersAreUpperCaseUUIDTexts) {
    const std::string a = SongStore::newID();
    const std::string b = SongStore::newID();
    EXPECT_TRUE(Song::isValidID(a)) << a;
    EXPECT_NE(a, b);
    // The letters a to f are the only ones a UUID can hold, so finding none in lower case is
    // enough.
    EXPECT_EQ(a.find_first_of("abcdef"), std::string::npos) << a;
}

TEST(SongStoreID, DefaultFileLiesInTheFretvaneDataFolder) {
    // Only the end is checked, since the folder before it depends on the user and the system.
    EXPECT_TRUE(SongStore().url().endsWith(QStringLiteral("/Fretvane/Songs.json")));
}

} // namespace

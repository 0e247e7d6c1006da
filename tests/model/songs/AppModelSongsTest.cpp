/*
 * Drives an AppModel over a temporary folder and checks what it reads from and writes to
 * Songs.json, and that the chord book survives from one model to the next. A test lays down its
 * file first and then calls make(), since the songs are read while the model starts. Calling
 * make() again stands for a restart: the old model is destroyed before the new one is built on the
 * same folder and settings file.
 */
#include "ModelTestSupport.h"
#include "core/AppModel.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::test::drainEvents;
using fv::test::sharedEngine;

class AppModelSongsTest : public ::testing::Test {
protected:
    void TearDown() override {
        model.reset();
        drainEvents();
    }

    QString dataPath() const { return dir.filePath(QStringLiteral("data")); }
    QString songsPath() const { return dataPath() + QStringLiteral("/Songs.json"); }

    AppModel& make(bool persists = true) {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dataPath();
        s.clock = clock;
        // Assigning alone would build the second model while the first was still alive with
        // changes to save. References returned by earlier calls dangle from here on.
        model.reset();
        model = std::make_unique<AppModel>(persists, s);
        clock->advance(2s);
        return *model;
    }

    void writeSongs(const QByteArray& bytes) {
        QDir().mkpath(dataPath());
        QFile f(songsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static fv::Song song(const char* name) {
        fv::Song s;
        // Every song gets this one id, so a list made here should hold a single song.
        s.id = "11111111-2222-3333-4444-555555555555";
        s.name = name;
        return s;
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelSongsTest, StartUpReadsTheSongs) {
    writeSongs(QByteArray::fromStdString(fv::SongList::encode({song("Kept")})));
    AppModel& m = make();
    ASSERT_EQ(m.songs().size(), 1u);
    EXPECT_EQ(m.songs()[0].name, "Kept");
    EXPECT_EQ(m.songError(), std::nullopt);
}

TEST_F(AppModelSongsTest, AnUnreadableFileIsKeptAsideWithANotice) {
    writeSongs("[{\"id\": \"not an id\"}]");
    AppModel& m = make();
    EXPECT_TRUE(m.songs().empty());
    ASSERT_TRUE(m.songError().has_value());
    const QStringList aside = QDir(dataPath()).entryList({QStringLiteral("Songs.unreadable-*.json")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(m.songError()->contains(aside[0]));

    m.songs = {song("New")};
    m.saveSongs();
    EXPECT_EQ(fv::SongStore(songsPath()).load().songs.size(), 1u);
    EXPECT_EQ(QDir(dataPath()).entryList({QStringLiteral("Songs.unreadable-*.json")}).size(), 1);
}

TEST_F(AppModelSongsTest, AFailedSaveIsShownAndClearedByTheNextGoodOne) {
    AppModel& m = make();
    QDir().mkpath(songsPath() + "/blocked"); // the file's place is taken by a folder
    m.songs = {song("One")};
    m.saveSongs();
    ASSERT_TRUE(m.songError().has_value());
    QDir(songsPath()).removeRecursively();
    // The list has not changed since the failed save, yet this call must write it again.
    m.saveSongs();
    EXPECT_EQ(m.songError(), std::nullopt);
    EXPECT_EQ(fv::SongStore(songsPath()).load().songs, m.songs());
}

TEST_F(AppModelSongsTest, TheChordBookComesBackAndSchedulesTheSessionSave) {
    {
        AppModel& m = make();
        m.chordBook.add(*fv::Chord::parse("Am"));
        EXPECT_TRUE(m.isSavePending());
    }
    // No event loop runs between the edit and this call, so the pending save has to be written by
    // the time make() has destroyed the first model.
    AppModel& again = make();
    EXPECT_EQ(again.chordBook.chords(), std::vector<fv::Chord>{*fv::Chord::parse("Am")});

    AppModel& quiet = make(false);
    EXPECT_TRUE(quiet.chordBook.chords().empty()) << "a model that does not persist reads nothing";
    quiet.chordBook.add(*fv::Chord::parse("C"));
    EXPECT_FALSE(quiet.isSavePending());
}

} // namespace

/*
 * Checks how the list of user presets is saved to and loaded from one JSON file, with a temporary
 * folder per test. Loading returns the presets, an optional error text and the path an unreadable
 * file was moved to; saving returns an error text or nothing on success. The rule behind most of
 * the tests is that a file which can't be decoded is never lost: it goes aside on load or, failing
 * that, on the next save, and a save that can't move it must fail. Fresh stores are often opened
 * on the same path, so that the result comes from the disk and not from the first store's memory.
 */
#include "rig/PresetStore.h"
#include "CommaLocale.h"
#include "ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using fv::Preset;
using fv::PresetStore;

// A file that can't be opened and an empty file both give empty bytes, so a caller that compares
// two reads should first make sure that one of them isn't empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, as the fixture leaves it out. The file is flushed and closed
// when the local object goes out of scope, so the bytes are on disk for the store under test. A
// failed assertion here ends just this helper, not the calling test.
void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class PresetStoreTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs without a
    // valid folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Lets an ordinary user reach the folders below.
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    }
    // Only a path: the folder doesn't exist until a save or writeAll creates it, which some tests
    // depend on.
    QString folder() const { return dir.filePath(QStringLiteral("data/Fretvane")); }
    QString url() const { return folder() + QStringLiteral("/UserPresets.json"); }
    QStringList asideFiles() const {
        return QDir(folder()).entryList({QStringLiteral("UserPresets.unreadable-*.json")}, QDir::Files);
    }

    // One preset has values and no impulse response, the other an impulse response and no values,
    // so both optional parts are seen filled and empty.
    std::vector<Preset> sample() const {
        return {
            Preset{.id = QStringLiteral("user:1"),
                   .name = QStringLiteral("Lead"),
                   .values = {{QStringLiteral("amp.gain"), 0.7f}, {QStringLiteral("delay.time"), 420}},
                   .irPath = {}},
            Preset{.id = QStringLiteral("user:2"),
                   .name = QStringLiteral("Room"),
                   .values = {},
                   .irPath = QStringLiteral("/irs/room.wav")},
        };
    }

    QTemporaryDir dir;
};

TEST_F(PresetStoreTest, DefaultFileLiesInTheFretvaneDataFolder) {
    EXPECT_TRUE(PresetStore().url().endsWith(QStringLiteral("/Fretvane/UserPresets.json")));
    EXPECT_TRUE(PresetStore::defaultUrl().endsWith(QStringLiteral("/Fretvane/UserPresets.json")));
}

TEST_F(PresetStoreTest, SavingCreatesTheFolderAndWritesTheSameBytesEveryTime) {
    PresetStore store(url());
    ASSERT_FALSE(QFileInfo::exists(folder()));
    EXPECT_EQ(store.save(sample()), std::nullopt);
    const QByteArray first = readAll(url());
    ASSERT_FALSE(first.isEmpty());

    PresetStore again(url());
    const PresetStore::Loaded loaded = again.load();
    // Loading has to give back exactly what was saved, as the byte comparison after the second
    // save is made from this loaded list.
    EXPECT_EQ(loaded.presets, sample());
    EXPECT_EQ(loaded.error, std::nullopt);
    EXPECT_EQ(again.save(loaded.presets), std::nullopt);
    EXPECT_EQ(readAll(url()), first);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("UserPresets.json")});

    // An empty list is still written, as an empty array, and replaces the two presets saved
    // before. Trimming allows for a final line break.
    EXPECT_EQ(store.save({}), std::nullopt);
    EXPECT_EQ(readAll(url()).trimmed(), QByteArray("[]"));
}

// The file is spelled the same under a locale that writes a decimal comma, and reads back the same.
TEST_F(PresetStoreTest, TheFileIsTheSameUnderACommaDecimalLocale) {
    PresetStore store(url());
    ASSERT_EQ(store.save(sample()), std::nullopt);
    const QByteArray plain = readAll(url());
    // Makes sure that the file holds a decimal fraction at all; without one, the comparison under
    // the other locale would prove nothing.
    ASSERT_TRUE(plain.contains("0.7")) << plain.toStdString();

    fixtures::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale here: " << comma.whyNot();
    ASSERT_EQ(store.save(sample()), std::nullopt);
    EXPECT_EQ(readAll(url()), plain);
    EXPECT_EQ(PresetStore(url()).load().presets, sample());
}

TEST_F(PresetStoreTest, MissingFileGivesNoPresetsAndNoError) {
    PresetStore store(url());
    const PresetStore::Loaded loaded = store.load();
    EXPECT_TRUE(loaded.presets.empty());
    EXPECT_EQ(loaded.error, std::nullopt);
    // Loading must not create the folder as a side effect; that is left to saving.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(PresetStoreTest, UnreadableFileIsKeptAsideBeforeAnySave) {
    // The first case is valid JSON and a list, yet one element without values is enough to make
    // the whole file unreadable.
    const QByteArray cases[] = {
        QByteArray("[{\"id\":\"user:1\",\"name\":\"Lead\"}]"), // one element without values
        QByteArray("not json at all"),
        QByteArray("{\"id\":\"user:1\",\"name\":\"Lead\",\"values\":{}}"), // an object, not a list
    };
    for (const QByteArray& bytes : cases) {
        // Starts from an empty folder, so that the count of files set aside is 1 for this case and
        // not the sum of the cases before it.
        QDir(folder()).removeRecursively();
        writeAll(url(), bytes);
        PresetStore store(url());
        const PresetStore::Loaded loaded = store.load();
        EXPECT_TRUE(loaded.presets.empty()) << bytes.constData();
        ASSERT_TRUE(loaded.error.has_value()) << bytes.constData();
        ASSERT_TRUE(loaded.movedTo.has_value()) << bytes.constData();
        EXPECT_TRUE(loaded.error->contains(QFileInfo(*loaded.movedTo).fileName()));
        EXPECT_EQ(asideFiles().size(), 1);
        EXPECT_EQ(readAll(*loaded.movedTo), bytes);
        EXPECT_FALSE(QFileInfo::exists(url()));

        EXPECT_EQ(store.save(sample()), std::nullopt);
        EXPECT_EQ(PresetStore(url()).load().presets, sample());
        // Read again after the save, to show that the new list didn't touch the file set aside.
        EXPECT_EQ(readAll(*loaded.movedTo), bytes);
    }
}

TEST_F(PresetStoreTest, WithoutMovingAsideTheFileStaysUntilTheNextSave) {
    writeAll(url(), "garbage");
    PresetStore store(url());
    // With false the load reports the error but leaves the file in place, and the move is put off
    // until the save below.
    const PresetStore::Loaded loaded = store.load(false);
    EXPECT_TRUE(loaded.error.has_value());
    EXPECT_FALSE(loaded.movedTo.has_value());
    EXPECT_EQ(readAll(url()), QByteArray("garbage"));
    EXPECT_TRUE(asideFiles().isEmpty());

    EXPECT_EQ(store.save(sample()), std::nullopt);
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(readAll(QDir(folder()).filePath(asideFiles().first())), QByteArray("garbage"));
}

TEST_F(PresetStoreTest, SaveIntoReadOnlyFolderFailsAndKeepsTheOldFile) {
    PresetStore store(url());
    ASSERT_EQ(store.save(sample()), std::nullopt);
    const QByteArray old = readAll(url());
    {
        fixtures::ReadOnlyFolder readOnly(folder());
        // Saves one preset where the file holds two, so a write that went through despite the
        // failure would change the bytes compared below.
        const auto failure = store.save({sample()[0]});
        ASSERT_TRUE(failure.has_value());
        EXPECT_FALSE(failure->isEmpty());
        EXPECT_TRUE(PresetStore::saveErrorText(*failure).contains(*failure));
        readOnly.release();
    }
    EXPECT_EQ(readAll(url()), old);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("UserPresets.json")});
    // The next save that can write, writes the whole list.
    EXPECT_EQ(store.save({sample()[0]}), std::nullopt);
    EXPECT_EQ(PresetStore(url()).load().presets, std::vector<Preset>{sample()[0]});
}

TEST_F(PresetStoreTest, UnreadableFileThatCannotBeMovedIsNeverOverwritten) {
    writeAll(url(), "garbage");
    PresetStore store(url());
    {
        fixtures::ReadOnlyFolder readOnly(folder());
        const PresetStore::Loaded loaded = store.load();
        EXPECT_TRUE(loaded.error.has_value());
        EXPECT_FALSE(loaded.movedTo.has_value());
        // The bad file is still in place because the load couldn't move it, so the save has to
        // report a failure and not replace it.
        EXPECT_TRUE(store.save(sample()).has_value());
        readOnly.release();
    }
    EXPECT_EQ(readAll(url()), QByteArray("garbage"));
    // Once the folder can be written, the old file goes aside first.
    EXPECT_EQ(store.save(sample()), std::nullopt);
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(readAll(QDir(folder()).filePath(asideFiles().first())), QByteArray("garbage"));
    EXPECT_EQ(PresetStore(url()).load().presets, sample());
}

} // namespace

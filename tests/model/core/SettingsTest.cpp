/*
 * Checks that settings survive in an ini file, that delayed work runs once or not at all, and that
 * the audio value types convert and compare correctly. The settings tests write through one store,
 * sync it, and then look at the file's bytes or open a second store on the same path. The failure
 * tests first take away the right to read or write, then check both the notice and what is left on
 * disk. The delayed work needs a running event loop, so those tests turn it by hand for a set time
 * or until a condition holds.
 */
#include "ReadOnlyFolder.h"
#include "audio/AudioRecords.h"
#include "core/DebouncedWork.h"
#include "core/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Each test gets a temporary folder of its own, removed with the fixture. `path()` only names a
// file in it; nothing exists there until a store writes.
class SettingsTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("settings.ini")); }
    QTemporaryDir dir;
};

TEST_F(SettingsTest, PersistingStoreWritesTypedValuesToItsFile) {
    {
        // The block ends this store before the file is opened below, so the raw read sees what the
        // sync put on disk.
        fv::SettingsStore store(true, path());
        store.setBool(QStringLiteral("remote.enabled"), false);
        store.setInt(QStringLiteral("tuner.mutes"), 3);
        store.setDouble(QStringLiteral("meeting.voice"), 0.75);
        // Commas separate list items in Qt's ini format, so this value checks that one text with a
        // comma is not read back as a list.
        store.setText(QStringLiteral("track.path"), QStringLiteral("/music/a, b.wav"));
        store.setData(QStringLiteral("audio.config"), QByteArray("{\"a\":1}"));
        // In Qt's ini format a list of one item looks like plain text, yet `texts()` must still
        // return a list.
        store.setTexts(QStringLiteral("AppleLanguages"), {QStringLiteral("ja")});
        store.sync();
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("track.path="));
    EXPECT_TRUE(written.contains("audio.config=@ByteArray("));

    fv::SettingsStore again(true, path());
    EXPECT_EQ(again.boolValue(QStringLiteral("remote.enabled")), false);
    EXPECT_EQ(again.intValue(QStringLiteral("tuner.mutes")), 3);
    EXPECT_EQ(again.doubleValue(QStringLiteral("meeting.voice")), 0.75);
    EXPECT_EQ(again.text(QStringLiteral("track.path")), QStringLiteral("/music/a, b.wav"));
    EXPECT_EQ(again.data(QStringLiteral("audio.config")), QByteArray("{\"a\":1}"));
    EXPECT_EQ(again.texts(QStringLiteral("AppleLanguages")), QStringList{QStringLiteral("ja")});
    EXPECT_FALSE(again.contains(QStringLiteral("session.values")));
    // The key is present but its text is no number. That gives nullopt, so a caller can tell it
    // from a stored 0.
    EXPECT_EQ(again.intValue(QStringLiteral("track.path")), std::nullopt);
    again.remove(QStringLiteral("track.path"));
    EXPECT_FALSE(again.contains(QStringLiteral("track.path")));
}

TEST_F(SettingsTest, StoreThatDoesNotPersistWritesNothing) {
    fv::SettingsStore store(false, path());
    // Setting, removing and syncing are all tried, since any of them could create the file.
    store.setBool(QStringLiteral("setup.done"), true);
    store.setTexts(QStringLiteral("AppleLanguages"), {QStringLiteral("ja")});
    store.remove(QStringLiteral("setup.done"));
    store.sync();
    EXPECT_FALSE(store.contains(QStringLiteral("setup.done")));
    EXPECT_FALSE(QFile::exists(path()));
}

// Returns an empty array when the path is missing, is a folder or may not be read. Callers that
// compare contents must therefore make the file readable first.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated. `fillRange`
// counts 32-bit values, hence the division: 4096 bytes are 1024 values. `size` must be a multiple
// of 4, or the last bytes stay uninitialized.
QByteArray noise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(42);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// A settings file that does not read is kept beside, under a name the notice gives, and the session
// starts from nothing and writes a file of its own.
TEST_F(SettingsTest, AnUnreadableFileIsKeptAsideWithTheReason) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    // The first two cases can be opened but hold no settings, one small and one large. In the
    // third, opening the path as a file fails outright.
    const Case cases[] = {
        {"4 KB of random bytes",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(noise(4096));
         }},
        {"50 MB of random bytes",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(noise(50 * 1024 * 1024));
         }},
        {"a folder in its place", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p + "/inside")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps the count of set-aside files at one.
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Fretvane.ini"));
        c.make(file);
        // Read before the store exists, because its constructor already moves the file away.
        const QByteArray before = readAll(file);
        {
            fv::SettingsStore store(true, file);
            ASSERT_TRUE(store.failure().has_value());
            // Folders are listed too, since the third case leaves a folder under the new name.
            const QStringList kept =
                QDir(folder.path())
                    .entryList({QStringLiteral("Fretvane.unreadable-*.ini")}, QDir::Files | QDir::Dirs);
            ASSERT_EQ(kept.size(), 1);
            // Part of the kept name is not known beforehand, so the expected notice is built from
            // the name found on disk.
            EXPECT_EQ(
                *store.failure(),
                QStringLiteral("Your settings couldn't be read. The file was kept as “%1”.").arg(kept[0]));
            EXPECT_EQ(readAll(folder.filePath(kept[0])), before) << "kept as it was";
            EXPECT_FALSE(store.contains(QStringLiteral("setup.done")));
            store.setBool(QStringLiteral("setup.done"), true);
            store.sync();
            EXPECT_TRUE(store.failure().has_value()) << "the notice stays for the session";
        }
        // A new store on the same path finds the value, so the session's own file took the place
        // of the one set aside.
        EXPECT_EQ(fv::SettingsStore(true, file).boolValue(QStringLiteral("setup.done")), true);
    }
}

// Without read permission (and no way to move the file), nothing of the session is written over it.
TEST_F(SettingsTest, AFileThatCannotBeReadOrMovedIsNeverWrittenOver) {
    // A subfolder is used so that it can be locked while the temporary folder around it stays
    // reachable.
    const QString folder = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(folder);
    // Anyone may reach the file, so that it is its own permission that keeps it from being read.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
    const QString file = folder + QStringLiteral("/Fretvane.ini");
    {
        // A valid file is written first, so there are real bytes to compare at the end.
        fv::SettingsStore store(true, file);
        store.setBool(QStringLiteral("setup.done"), true);
        store.sync();
    }
    const QByteArray before = readAll(file);
    // Only writing stays allowed. An attempt to write over the file would succeed, so the store
    // itself has to hold back.
    QFile::setPermissions(file, QFileDevice::WriteOwner);
    {
        // A read-only folder stops the file from being renamed, which closes the way out that the
        // unreadable files above took.
        fixtures::ReadOnlyFolder locked(folder);
        fv::SettingsStore store(true, file);
        ASSERT_TRUE(store.failure().has_value());
        EXPECT_TRUE(store.failure()->contains(QStringLiteral("couldn't be read")))
            << store.failure()->toStdString();
        locked.release(); // even where the folder lets it write
        // A new key and the removal of an old one are both tried; either would change the bytes if
        // it reached the file.
        store.setBool(QStringLiteral("setup.offered"), true);
        store.remove(QStringLiteral("setup.done"));
        // Keeping the file to its owner (the remote's code goes in it) leaves a file it couldn't read
        // locked as it was.
        store.restrictToOwner();
        store.sync();
    }
    // Qt can also report permission flags for the current user. The mask leaves those out, so the
    // comparison covers owner, group and others.
    const auto ownerGroupOther = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                 QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                 QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(file) & ownerGroupOther, QFileDevice::WriteOwner)
        << "the locked file was opened";
    // Reading must be allowed again before the comparison, or `readAll` would return an empty
    // array.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readAll(file), before);
}

// A write that fails is logged and kept for a notice; once the folder takes writes again, the next sync
// saves everything of the session and the notice goes.
TEST_F(SettingsTest, AFailedWriteIsReportedAndMadeGoodLater) {
    const QString folder = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/Fretvane.ini");
    fv::SettingsStore store(true, file);
    store.setBool(QStringLiteral("setup.done"), true);
    store.sync();
    // Saving works before the folder is locked, so the failure below comes from the lock.
    ASSERT_EQ(store.failure(), std::nullopt);
    {
        fixtures::ReadOnlyFolder locked(folder);
        store.setText(QStringLiteral("session.preset"), QStringLiteral("factory:Clean"));
        store.sync();
        ASSERT_TRUE(store.failure().has_value());
        EXPECT_TRUE(store.failure()->startsWith(QStringLiteral("Couldn't save your settings")));
        // A second value is added while saving still fails. The later sync must then write both
        // this one and the preset.
        store.setBool(QStringLiteral("rig.full"), true);
        store.sync();
        EXPECT_TRUE(store.failure().has_value());
    }
    // Nothing is set between the unlock and this sync, so the store must have remembered the
    // values it could not write.
    store.sync();
    EXPECT_EQ(store.failure(), std::nullopt);
    // Reads back the two values set during the failure and the one saved before it, so the late
    // write kept the older value as well.
    const fv::SettingsStore again(true, file);
    EXPECT_EQ(again.text(QStringLiteral("session.preset")), QStringLiteral("factory:Clean"));
    EXPECT_EQ(again.boolValue(QStringLiteral("rig.full")), true);
    EXPECT_EQ(again.boolValue(QStringLiteral("setup.done")), true);
}

TEST(SettingsStoreDefault, LivesUnderTheConfigFolder) {
    EXPECT_TRUE(fv::SettingsStore::defaultFilePath().endsWith(QStringLiteral("Fretvane/Fretvane.ini")));
}

// Turns the event loop for the whole duration, for tests that must show nothing happens. The 5 ms
// limit on each turn keeps the elapsed time checked often.
void spinEventLoop(std::chrono::milliseconds duration) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < duration.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Turns the event loop until `done` holds or a generous deadline passes (a busy machine runs timers late).
template <class Done> bool spinUntil(Done done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asks once more after the loop, so a condition met during the last turn before the deadline
    // still counts.
    return done();
}

TEST(DebouncedWork, NewerRequestReplacesThePendingOne) {
    QObject owner;
    fv::DebouncedWork save(&owner);
    std::vector<int> ran;
    save.schedule(20ms, [&] { ran.push_back(1); });
    // Both requests have the same delay, so if the first were still waiting it would put a 1 into
    // `ran` as well.
    save.schedule(20ms, [&] { ran.push_back(2); });
    EXPECT_TRUE(save.isPending());
    ASSERT_TRUE(spinUntil([&] { return !ran.empty(); }));
    spinEventLoop(60ms); // nothing else may follow
    EXPECT_EQ(ran, std::vector<int>{2});
    EXPECT_FALSE(save.isPending());

    save.schedule(10ms, [&] { ran.push_back(3); });
    // Cancelled before the event loop turns again, so the timer has had no chance to fire. The 40
    // ms wait is four times its delay.
    save.cancel();
    spinEventLoop(40ms);
    EXPECT_EQ(ran, std::vector<int>{2});
}

TEST(DebouncedWork, WorkOfAVanishedOwnerDoesNotRun) {
    auto owner = std::make_unique<QObject>();
    fv::DebouncedWork restart(owner.get());
    bool ran = false;
    restart.schedule(10ms, [&] { ran = true; });
    owner.reset();
    // Waits on the pending state because `ran` must stay false. Losing the owner has to end the
    // pending state too, or this would run into the deadline.
    ASSERT_TRUE(spinUntil([&] { return !restart.isPending(); }));
    EXPECT_FALSE(ran);
}

TEST(AudioConfig, RoundTripsThroughItsCompactJson) {
    // The buffer size and sample rate differ from their defaults of 256 and 0, and the two
    // channels differ from each other. A field that is lost or swapped on the way would show.
    fv::AudioConfig c;
    c.inputUID = QStringLiteral("sim:interface");
    c.inputChannel = 1;
    c.outputUID = QStringLiteral("sim:speakers");
    c.outputChannel = 0;
    c.bufferFrames = 128;
    c.sampleRate = 44100;
    const QByteArray json = c.toJson();
    EXPECT_FALSE(json.contains('\n'));
    EXPECT_EQ(fv::AudioConfig::fromJson(json), c);
}

TEST(AudioConfig, AnythingButTheSixKeysReadsAsNothing) {
    // The first four lack one key each. The next five have all six keys but one value of the wrong
    // kind: 64.5 is no whole number of frames, and "1" and true are not taken as channel numbers.
    // The last three are not JSON objects at all.
    const char* bad[] = {
        R"({"inputChannel":0,"outputUID":"","outputChannel":0,"bufferFrames":64,"sampleRate":0})",
        R"({"inputUID":"","outputUID":"","outputChannel":0,"bufferFrames":64,"sampleRate":0})",
        R"({"inputUID":"","inputChannel":0,"outputUID":"","outputChannel":0,"sampleRate":0})",
        R"({"inputUID":"","inputChannel":0,"outputUID":"","outputChannel":0,"bufferFrames":64})",
        R"({"inputUID":"","inputChannel":"1","outputUID":"","outputChannel":0,"bufferFrames":64,"sampleRate":0})",
        R"({"inputUID":"","inputChannel":0,"outputUID":"","outputChannel":0,"bufferFrames":64.5,"sampleRate":0})",
        R"({"inputUID":3,"inputChannel":0,"outputUID":"","outputChannel":0,"bufferFrames":64,"sampleRate":0})",
        R"({"inputUID":"","inputChannel":0,"outputUID":"","outputChannel":0,"bufferFrames":64,"sampleRate":"48000"})",
        R"({"inputUID":"","inputChannel":true,"outputUID":"","outputChannel":0,"bufferFrames":64,"sampleRate":0})",
        R"([1,2])",
        R"(not json)",
        "",
    };
    for (const char* json : bad)
        EXPECT_EQ(fv::AudioConfig::fromJson(json), std::nullopt) << json;
    const fv::AudioConfig defaults;
    EXPECT_EQ(defaults.inputUID, QString());
    EXPECT_EQ(defaults.bufferFrames, 256);
    EXPECT_EQ(defaults.sampleRate, 0.0);
}

TEST(AudioDevice, EveryFieldCountsForEquality) {
    fv::AudioDevice a;
    a.uid = QStringLiteral("sim:speakers");
    a.outputs = 2;
    a.sampleRate = 48000;
    fv::AudioDevice b = a;
    EXPECT_EQ(a, b);
    // One flag is enough to make two otherwise equal devices differ.
    b.isDefaultOutput = true;
    EXPECT_NE(a, b);

    fv::AudioDevice zero = a, negativeZero = a;
    // 0.0 and -0.0 compare equal but have different bits. Equal devices must hash alike, or a set
    // could keep both, so the hash cannot be taken from the raw bits of the rate.
    zero.sampleRate = 0.0;
    negativeZero.sampleRate = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));
    EXPECT_EQ(QSet<fv::AudioDevice>({zero, negativeZero}).size(), 1);
}

TEST(EngineState, FailuresWithDifferentTextsDiffer) {
    EXPECT_NE(fv::EngineState::failed(QStringLiteral("a")), fv::EngineState::failed(QStringLiteral("b")));
    EXPECT_EQ(fv::EngineState::failed(QStringLiteral("a")), fv::EngineState::failed(QStringLiteral("a")));
    // A default-constructed state is the stopped one, so a new state needs no explicit setting.
    EXPECT_EQ(fv::EngineState(), fv::EngineState::stopped());
    EXPECT_NE(fv::EngineState::running(), fv::EngineState::stopped());
}

} // namespace

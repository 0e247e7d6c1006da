#include "audio/AudioRecords.h"
#include "core/DebouncedWork.h"
#include "core/SettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

class SettingsTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("settings.ini")); }
    QTemporaryDir dir;
};

TEST_F(SettingsTest, PersistingStoreWritesTypedValuesToItsFile) {
    {
        fv::SettingsStore store(true, path());
        store.setBool(QStringLiteral("remote.enabled"), false);
        store.setInt(QStringLiteral("tuner.mutes"), 3);
        store.setDouble(QStringLiteral("meeting.voice"), 0.75);
        store.setText(QStringLiteral("track.path"), QStringLiteral("/music/a, b.wav"));
        store.setData(QStringLiteral("audio.config"), QByteArray("{\"a\":1}"));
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
    EXPECT_EQ(again.intValue(QStringLiteral("track.path")), std::nullopt);
    again.remove(QStringLiteral("track.path"));
    EXPECT_FALSE(again.contains(QStringLiteral("track.path")));
}

TEST_F(SettingsTest, StoreThatDoesNotPersistWritesNothing) {
    fv::SettingsStore store(false, path());
    store.setBool(QStringLiteral("setup.done"), true);
    store.setTexts(QStringLiteral("AppleLanguages"), {QStringLiteral("ja")});
    store.remove(QStringLiteral("setup.done"));
    store.sync();
    EXPECT_FALSE(store.contains(QStringLiteral("setup.done")));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST(SettingsStoreDefault, LivesUnderTheConfigFolder) {
    EXPECT_TRUE(fv::SettingsStore::defaultFilePath().endsWith(QStringLiteral("Fretvane/Fretvane.ini")));
}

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
    return done();
}

TEST(DebouncedWork, NewerRequestReplacesThePendingOne) {
    QObject owner;
    fv::DebouncedWork save(&owner);
    std::vector<int> ran;
    save.schedule(20ms, [&] { ran.push_back(1); });
    save.schedule(20ms, [&] { ran.push_back(2); });
    EXPECT_TRUE(save.isPending());
    ASSERT_TRUE(spinUntil([&] { return !ran.empty(); }));
    spinEventLoop(60ms); // nothing else may follow
    EXPECT_EQ(ran, std::vector<int>{2});
    EXPECT_FALSE(save.isPending());

    save.schedule(10ms, [&] { ran.push_back(3); });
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
    ASSERT_TRUE(spinUntil([&] { return !restart.isPending(); }));
    EXPECT_FALSE(ran);
}

TEST(AudioConfig, RoundTripsThroughItsCompactJson) {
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
    b.isDefaultOutput = true;
    EXPECT_NE(a, b);

    fv::AudioDevice zero = a, negativeZero = a;
    zero.sampleRate = 0.0;
    negativeZero.sampleRate = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));
    EXPECT_EQ(QSet<fv::AudioDevice>({zero, negativeZero}).size(), 1);
}

TEST(EngineState, FailuresWithDifferentTextsDiffer) {
    EXPECT_NE(fv::EngineState::failed(QStringLiteral("a")), fv::EngineState::failed(QStringLiteral("b")));
    EXPECT_EQ(fv::EngineState::failed(QStringLiteral("a")), fv::EngineState::failed(QStringLiteral("a")));
    EXPECT_EQ(fv::EngineState(), fv::EngineState::stopped());
    EXPECT_NE(fv::EngineState::running(), fv::EngineState::stopped());
}

} // namespace

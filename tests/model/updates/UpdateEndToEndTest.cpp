// The whole update on a model with the real updater: a feed over http on 127.0.0.1, an archive signed
// with a key made here, an install root in a temporary folder, and the install at quit once the process
// it waits for has ended.
#include "ModelTestSupport.h"
#include "UpdateTestSupport.h"

#include "updates/UpdateKeys.h"
#include "updates/UpdatePanel.h"
#include "updates/UpdateService.h"

#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

namespace fv {
namespace {

using namespace std::chrono_literals;
using Kind = UpdateState::Kind;

TEST(UpdateEndToEnd, AScheduledCheckStagesTheReleaseAndTheQuitPutsItInPlace) {
#if defined(__SANITIZE_THREAD__)
    // The installer starts as a process: after Qt's process start the checker no longer sees this
    // thread's locks, and the shared engine's teardown at exit reads as a race. The schedule, the
    // download and the unpacking worker are checked by the schedule and download tests.
    GTEST_SKIP() << "starting processes through Qt confuses ThreadSanitizer's view of this thread";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("lib/fretvane"));
    test::CopySpec old;
    old.build = QStringLiteral("57");
    old.files = {{QStringLiteral("bin/fretvane"), {"#!/bin/sh\necho 57\n", true}}};
    ASSERT_TRUE(test::writeCopy(root + QStringLiteral("/releases/57"), old));
    ASSERT_TRUE(QFile::link(QStringLiteral("releases/57"), root + QStringLiteral("/current")));

    // Build 58, packed and signed as a release is.
    test::CopySpec fresh;
    fresh.version = QStringLiteral("1.2");
    fresh.files = {{QStringLiteral("bin/fretvane"), {"#!/bin/sh\necho 58\n", true}}};
    ASSERT_TRUE(test::writeCopy(dir.filePath(QStringLiteral("source/Fretvane")), fresh));
    const QByteArray archive =
        ReleaseFiles::pack(dir.filePath(QStringLiteral("source/Fretvane"))).value_or("");
    ASSERT_FALSE(archive.isEmpty());
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("served/Fretvane-1.2-58.zip")), archive));
    const UpdateKeys::KeyPair key = UpdateKeys::make();
    AppRelease release;
    release.version = QStringLiteral("1.2");
    release.build = 58;
    release.url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("served/Fretvane-1.2-58.zip")));
    release.size = archive.size();
    release.signature = UpdateKeys::sign(UpdateKeys::bytes(archive), key.privateKey).value();
    release.notes = QStringList{QStringLiteral("Faster.")};
    test::TestServer server;
    server.serve(QStringLiteral("/updates/beta.json"), {200, release.toJson()});

    // The process the installer waits for, in place of this one.
    QProcess program;
    program.start(QStringLiteral("/bin/sleep"), {QStringLiteral("1")});
    ASSERT_TRUE(program.waitForStarted());

    StandardUpdateService::Options options;
    options.keys = {key.publicKey};
    options.program = root + QStringLiteral("/current/bin/fretvane");
    options.updatesFolder = dir.filePath(QStringLiteral("cache/Fretvane/Updates"));
    options.waitFor = program.processId();
    int quits = 0;
    options.quit = [&quits] { ++quits; };
    auto updater = std::make_shared<StandardUpdateService>(options);
    ASSERT_EQ(updater->runningCopy().installed,
              QFileInfo(root + QStringLiteral("/releases/57")).canonicalFilePath());

    auto clock = std::make_shared<test::ManualClock>();
    AppServices s;
    s.createEngine = [] { return test::sharedEngine(); };
    s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
    s.dataFolder = dir.filePath(QStringLiteral("data"));
    s.musicFolder = dir.filePath(QStringLiteral("Music"));
    s.clock = clock;
    s.midi = std::make_shared<MIDIService>();
    s.updates = updater;
    {
        SettingsStore settings(true, s.settingsFile);
        settings.setBool(QStringLiteral("remote.enabled"), false);
        settings.setText(Updater::kFeedSetting, server.url(QStringLiteral("/updates/beta.json")).toString());
    }
    auto model = std::make_unique<AppModel>(true, s);

    clock->advance(8s);
    ASSERT_TRUE(test::spinUntil([&] {
        const Kind k = model->update().kind;
        return k != Kind::checking && k != Kind::downloading;
    }));
    ASSERT_EQ(model->update(), UpdateState::ready(release)) << model->update().text.toStdString();
    const auto badge = UpdateBadgeLook::of(model->update());
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->title, QStringLiteral("Update to 1.2"));
    ASSERT_TRUE(model->stagedUpdate);
    EXPECT_TRUE(model->stagedUpdate->startsWith(options.updatesFolder + QStringLiteral("/58/unpacked/")));
    EXPECT_FALSE(server.lastRequest(QStringLiteral("/updates/beta.json")).isEmpty());

    // The application quits: the hook starts the installer, which waits for the program to end.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_FALSE(model->stagedUpdate);
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(),
              root + QStringLiteral("/releases/57"));

    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(root + QStringLiteral("/current")).symLinkTarget() !=
               root + QStringLiteral("/releases/58") &&
           waited.elapsed() < 10'000)
        test::spin(50);
    test::spin(300);
    EXPECT_EQ(program.state(), QProcess::NotRunning);
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(),
              root + QStringLiteral("/releases/58"));
    EXPECT_EQ(test::readAll(root + QStringLiteral("/current/bin/fretvane")),
              QByteArray("#!/bin/sh\necho 58\n"));
    EXPECT_EQ(QDir(root + QStringLiteral("/releases")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("58")});
    EXPECT_FALSE(QFileInfo::exists(options.updatesFolder + QStringLiteral("/58")));
    EXPECT_EQ(quits, 0);
    model.reset();
    test::drainEvents();
}

} // namespace
} // namespace fv

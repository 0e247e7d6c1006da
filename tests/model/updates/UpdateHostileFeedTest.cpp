// Feeds and archives that try to hold the updater up: a named pipe that never gets a writer, devices, and
// a server that sends one byte at a time. Each check ends within its bound, and the main thread (the
// window's) keeps answering all along.
#include "ModelTestSupport.h"
#include "UpdateTestSupport.h"

#include "core/AppModel.h"
#include "core/SettingsStore.h"
#include "updates/UpdateService.h"
#include "updates/Updater.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fv {
namespace {

using namespace std::chrono_literals;
using test::TestServer;
using Kind = UpdateState::Kind;

const UpdateError kUnreadable = UpdateError::of(UpdateError::Case::feedUnreadable);
const UpdateError kDownloadFailed = UpdateError::of(UpdateError::Case::downloadFailed);

// The longest the main thread went without turning its event loop, while it lives.
class MainThreadWatch {
public:
    MainThreadWatch() {
        since_.start();
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, since_.restart()); });
        timer_.start(10);
    }
    qint64 longestGapMs() {
        longest_ = std::max(longest_, since_.elapsed());
        return longest_;
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// A named pipe nobody writes to. So that a reader that does wait for it is not stuck for good (and the
// test can say what it saw), from ten seconds on a writer comes and goes at once for every reader, until
// the test ends.
class Pipe {
public:
    explicit Pipe(const QString& path) : path_(QFile::encodeName(path)) {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
        writer_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (ended_.wait_for(lock, 10s, [this] { return over_; })) return;
            while (!over_) {
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
                ended_.wait_for(lock, 20ms, [this] { return over_; });
            }
        });
    }
    ~Pipe() {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        ended_.notify_all();
        writer_.join();
    }
    bool made() const { return made_; }

private:
    QByteArray path_;
    bool made_ = false;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool over_ = false;
    std::thread writer_;
};

const QByteArray kFeed =
    R"({"version": "1.2", "build": 58, "url": "https://updates.fretvane.invalid/Fretvane.zip",
  "size": 4000, "signature": "c2lnbmF0dXJl"})";

AppRelease releaseAt(const QUrl& url, qint64 size = 4000) {
    AppRelease r;
    r.version = QStringLiteral("1.2");
    r.build = 58;
    r.url = url;
    r.size = size;
    r.signature = QStringLiteral("c2lnbmF0dXJl");
    return r;
}

class HostileFeedTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* relative) const { return dir.filePath(QString::fromUtf8(relative)); }

    std::optional<UpdateResult<AppRelease>> fetch(const QUrl& url, std::chrono::milliseconds timeout) {
        return test::answerOf<UpdateResult<AppRelease>>(
            [&](auto done) { Updater::fetchFeed(network, url, done, timeout); });
    }
    std::optional<UpdateResult<QString>> download(const AppRelease& r, const TransferBounds& bounds) {
        return test::answerOf<UpdateResult<QString>>(
            [&](auto done) { Updater::download(network, r, path("Updates/58"), {}, done, bounds); });
    }

    QTemporaryDir dir;
    test::TrustingNetwork network;
};

// Seen at first: an archive address naming a pipe froze the whole program from its first look.
TEST_F(HostileFeedTest, PipesAndDevicesAreRefusedWithoutWaitingForThem) {
    Pipe pipe(path("pipe"));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QDir().mkpath(path("folder")));
    const char* const files[] = {"pipe", "/dev/zero", "/dev/null", "folder", "missing"};
    MainThreadWatch watch;
    for (const char* file : files) {
        const QString where = file[0] == '/' ? QString::fromLatin1(file) : path(file);
        const auto feed = fetch(QUrl::fromLocalFile(where), Updater::kFeedTimeout);
        ASSERT_TRUE(feed) << file << ": the feed was never answered";
        ASSERT_FALSE(feed->ok()) << file << " was read as a feed";
        EXPECT_EQ(feed->error(), kUnreadable) << file;

        const auto archive = download(releaseAt(QUrl::fromLocalFile(where)), Updater::kDownloadBounds);
        ASSERT_TRUE(archive) << file << ": the download was never answered";
        ASSERT_FALSE(archive->ok()) << file << " was taken as the archive";
        EXPECT_EQ(archive->error(), kDownloadFailed) << file;
        EXPECT_TRUE(QDir(path("Updates/58")).isEmpty()) << file << ": something of it stayed";
    }
    EXPECT_LT(watch.longestGapMs(), 5'000) << "the main thread waited for a file";

    // A regular file is still read.
    ASSERT_TRUE(test::writeFile(path("beta.json"), kFeed));
    const auto feed = fetch(QUrl::fromLocalFile(path("beta.json")), Updater::kFeedTimeout);
    ASSERT_TRUE(feed && feed->ok());
    EXPECT_EQ(feed->value().build, 58);
}

// Seen at first: a feed sending one byte every 5 s kept the check "checking" for ever.
TEST_F(HostileFeedTest, ATrickleEndsWithinItsBound) {
    FV_SKIP_HTTP_UNDER_TSAN();
    TestServer server;
    server.serve(QStringLiteral("/beta.json"), {200, kFeed, TestServer::Response::Kind::trickle});
    server.serve(QStringLiteral("/Fretvane.zip"),
                 {200, QByteArray(4000, 'z'), TestServer::Response::Kind::trickle});
    MainThreadWatch watch;

    // The feed as a whole within its time, though each byte comes well within it.
    const auto feed = fetch(server.url(QStringLiteral("/beta.json")), 1s);
    ASSERT_TRUE(feed) << "the trickling feed was never given up";
    ASSERT_FALSE(feed->ok()) << "the trickling feed was read to its end";
    EXPECT_EQ(feed->error(), kUnreadable);

    // The archive at a floor of throughput.
    const auto archive =
        download(releaseAt(server.url(QStringLiteral("/Fretvane.zip"))), {std::nullopt, 1024, 500ms});
    ASSERT_TRUE(archive) << "the trickling archive was never given up";
    ASSERT_FALSE(archive->ok());
    EXPECT_EQ(archive->error(), kDownloadFailed);
    EXPECT_LT(watch.longestGapMs(), 5'000);
}

// The whole check on the model: a copy that pretends to be installed and replaceable, pointed at the
// test's feeds.
class InstalledService final : public StandardUpdateService {
public:
    using StandardUpdateService::StandardUpdateService;
    RunningCopy runningCopy() override {
        return {QStringLiteral("/nowhere/releases/57"),
                ReleaseManifest{ReleaseFiles::kAppId, QStringLiteral("1.1"), QStringLiteral("57"), {}}};
    }
    bool canReplace(const QString&) override { return true; }
};

TEST_F(HostileFeedTest, TheModelsCheckEndsAndTheNextOneStarts) {
    FV_SKIP_HTTP_UNDER_TSAN();
    Pipe pipe(path("pipe"));
    ASSERT_TRUE(pipe.made());
    QByteArray pipeFeed = kFeed;
    pipeFeed.replace("https://updates.fretvane.invalid/Fretvane.zip",
                     QUrl::fromLocalFile(path("pipe")).toEncoded());
    TestServer server;
    server.serve(QStringLiteral("/pipe.json"), {200, pipeFeed});
    server.serve(QStringLiteral("/trickle.json"), {200, kFeed, TestServer::Response::Kind::trickle});

    StandardUpdateService::Options options;
    options.updatesFolder = path("cache/Updates");
    options.feedTimeout = 1s;
    SettingsStore(true, path("config/Fretvane.ini")).setBool(QStringLiteral("remote.enabled"), false);
    AppServices s;
    s.createEngine = [] { return test::sharedEngine(); };
    s.settingsFile = path("config/Fretvane.ini");
    s.dataFolder = path("data");
    s.musicFolder = path("Music");
    s.clock = std::make_shared<test::ManualClock>();
    s.midi = std::make_shared<MIDIService>();
    s.updates = std::make_shared<InstalledService>(options);
    AppModel model(true, s);

    MainThreadWatch watch;
    const auto ended = [&] {
        const Kind k = model.update().kind;
        return k != Kind::checking && k != Kind::downloading;
    };
    model.checkForUpdates(false, server.url(QStringLiteral("/pipe.json")));
    ASSERT_TRUE(test::spinUntil(ended, 30'000)) << "the check that met a pipe never ended";
    EXPECT_EQ(model.update().kind, Kind::idle);

    model.checkForUpdates(false, server.url(QStringLiteral("/trickle.json")));
    EXPECT_EQ(model.update().kind, Kind::checking);
    ASSERT_TRUE(test::spinUntil(ended, 30'000)) << "the check of a trickling feed never ended";
    EXPECT_EQ(model.update().kind, Kind::idle);
    EXPECT_LT(watch.longestGapMs(), 5'000);

    // And the next check starts.
    model.checkForUpdates(true, server.url(QStringLiteral("/trickle.json")));
    EXPECT_EQ(model.update().kind, Kind::checking);
    ASSERT_TRUE(test::spinUntil(ended, 30'000));
    EXPECT_EQ(model.update().kind, Kind::failed);
}

} // namespace
} // namespace fv

// The update schedule and state on the model, with a fake updater and a clock moved by hand: when checks
// run, what each outcome shows, and installing at quit or on restart.
#include "ModelTestSupport.h"
#include "UpdateTestSupport.h"

#include "core/QueuedCall.h"
#include "updates/UpdateService.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace fv {
namespace {

using namespace std::chrono_literals;
using Kind = UpdateState::Kind;

// An updater whose every answer the test chooses. Answers arrive on the next turn of the event loop.
class FakeUpdater final : public UpdateService {
public:
    RunningCopy copy{QStringLiteral("/fake/releases/57"),
                     ReleaseManifest{ReleaseFiles::kAppId, QStringLiteral("1.1"), QStringLiteral("57"), {}}};
    QString folder;
    Updater::SystemVersion system{2, 36, 0};
    std::optional<AppRelease> feed;           // none: the feed can't be read
    std::optional<UpdateError> downloadError; // else the download gives an archive
    bool holdDownload = false;                // the download never answers
    std::optional<UpdateError> unpackError;   // else the unpack gives `staged`
    QString staged;                           // made by the test
    bool replaceable = true;
    bool installStarts = true;

    int fetches = 0;
    int downloads = 0;
    int quits = 0;
    struct Install {
        QString newCopy, over;
        qint64 build;
        bool relaunch;
    };
    std::vector<Install> installs;

    RunningCopy runningCopy() override { return copy; }
    QString updatesFolder() override { return folder; }
    Updater::SystemVersion systemVersion() override { return system; }
    void fetchFeed(const QUrl&, std::function<void(const UpdateResult<AppRelease>&)> done) override {
        ++fetches;
        const std::optional<AppRelease> answer = feed;
        callQueued(QCoreApplication::instance(), [done, answer] {
            if (answer)
                done(*answer);
            else
                done(UpdateError::of(UpdateError::Case::feedUnreadable));
        });
    }
    void download(const AppRelease&, const QString& to,
                  std::function<void(const UpdateResult<QString>&)> done) override {
        ++downloads;
        if (holdDownload) return;
        const std::optional<UpdateError> error = downloadError;
        callQueued(QCoreApplication::instance(), [done, error, to] {
            if (error)
                done(*error);
            else
                done(to + QStringLiteral("/Fretvane.zip"));
        });
    }
    UpdateResult<QString> unpack(const QString&, const AppRelease&, const ReleaseManifest&) override {
        if (unpackError) return *unpackError;
        return staged;
    }
    bool canReplace(const QString&) override { return replaceable; }
    bool install(const QString& newCopy, const QString& over, qint64 build, bool relaunch) override {
        installs.push_back({newCopy, over, build, relaunch});
        return installStarts;
    }
    void requestQuit() override { ++quits; }
};

AppRelease release58(std::optional<QString> minimum = std::nullopt) {
    AppRelease r;
    r.version = QStringLiteral("1.2");
    r.build = 58;
    r.minimumSystem = std::move(minimum);
    r.url = QUrl(QStringLiteral("https://updates.fretvane.invalid/Fretvane.zip"));
    r.size = 10;
    r.signature = QStringLiteral("c2ln");
    r.notes = QStringList{QStringLiteral("A line.")};
    return r;
}

class UpdateScheduleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        updater->folder = dir.filePath(QStringLiteral("cache/Updates"));
        updater->staged = dir.filePath(QStringLiteral("cache/Updates/58/unpacked/Fretvane"));
        // Something staged by an earlier run.
        ASSERT_TRUE(test::writeFile(updater->folder + QStringLiteral("/57/Fretvane.zip"), "old"));
        store().setBool(QStringLiteral("remote.enabled"), false);
    }
    void TearDown() override {
        model.reset();
        test::drainEvents();
    }

    SettingsStore& store() {
        if (!settings) settings = std::make_unique<SettingsStore>(true, settingsFile());
        return *settings;
    }
    QString settingsFile() const { return dir.filePath(QStringLiteral("config/Fretvane.ini")); }
    void storeLastCheck(std::chrono::hours ago) {
        const auto at = clock->date() - ago;
        store().setText(
            QStringLiteral("updates.lastCheck"),
            QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count(), Qt::UTC)
                .toString(Qt::ISODate));
    }

    AppModel& make(bool persists = true) {
        if (settings) settings->sync();
        settings.reset();
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        s.settingsFile = settingsFile();
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        s.midi = std::make_shared<MIDIService>();
        s.updates = updater;
        model = std::make_unique<AppModel>(persists, s);
        return *model;
    }

    // Moves the clock and lets the answers of the fake arrive.
    void advance(std::chrono::milliseconds by) {
        clock->advance(by);
        test::drainEvents();
    }
    // Runs a check to its end.
    void check(bool userAsked) {
        model->checkForUpdates(userAsked, QUrl(QStringLiteral("https://updates.fretvane.invalid/f.json")));
        test::spinUntil([&] {
            const Kind k = model->update().kind;
            return k != Kind::checking && k != Kind::downloading;
        });
    }
    std::optional<QString> lastCheck() {
        SettingsStore reread(false, settingsFile());
        return reread.text(QStringLiteral("updates.lastCheck"));
    }
    void makeStaged() {
        ASSERT_TRUE(test::writeFile(updater->staged + QStringLiteral("/bin/fretvane"), "x", true));
    }

    QTemporaryDir dir;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<FakeUpdater> updater = std::make_shared<FakeUpdater>();
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<AppModel> model;
};

TEST_F(UpdateScheduleTest, OnlyAPersistingInstalledCopyLooksReadsOrDeletes) {
    struct Case {
        const char* what;
        bool persists;
        bool installed;
        bool starts;
    } cases[] = {
        {"a model that does not persist", false, true, false},
        {"a program run from the build tree", true, false, false},
        {"an installed copy", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::writeFile(updater->folder + QStringLiteral("/57/Fretvane.zip"), "old"));
        store().setBool(QStringLiteral("updates.automatic"), false);
        store().remove(QStringLiteral("updates.lastCheck"));
        updater->copy.installed =
            c.installed ? std::optional<QString>(QStringLiteral("/fake/releases/57")) : std::nullopt;
        updater->fetches = 0;
        make(c.persists);
        EXPECT_EQ(model->updatesAutomatic(), !c.starts);
        EXPECT_EQ(QFileInfo::exists(updater->folder), !c.starts);
        // Checks on: the schedule alone decides.
        model->updatesAutomatic = true;
        advance(25h);
        EXPECT_EQ(updater->fetches > 0, c.starts);
    }
}

TEST_F(UpdateScheduleTest, TheFirstLookComesEightSecondsAfterTheStartAndTheNextWhenADayIsNear) {
    updater->feed = release58();
    updater->feed->build = 57; // nothing newer
    make();
    advance(7900ms);
    EXPECT_EQ(updater->fetches, 0);
    advance(100ms);
    EXPECT_EQ(updater->fetches, 1);
    EXPECT_EQ(model->update(), UpdateState::of(Kind::idle));
    // Stored as an ISO 8601 date after the fetch.
    ASSERT_TRUE(lastCheck());
    EXPECT_TRUE(QDateTime::fromString(*lastCheck(), Qt::ISODate).isValid()) << lastCheck()->toStdString();
    // The 6-hour ticks find it fresh until the one past 20 hours.
    advance(18h);
    EXPECT_EQ(updater->fetches, 1);
    advance(6h);
    EXPECT_EQ(updater->fetches, 2);
}

TEST_F(UpdateScheduleTest, ACheckNineteenHoursOldWaitsForTheTickThatFindsItOverTwenty) {
    storeLastCheck(19h);
    make();
    advance(8s);
    EXPECT_EQ(updater->fetches, 0);
    advance(6h - 9s);
    EXPECT_EQ(updater->fetches, 0);
    advance(1s);
    EXPECT_EQ(updater->fetches, 1);
    // That fetch failed, so nothing was stored, and the next tick tries again.
    EXPECT_FALSE(lastCheck() &&
                 QDateTime::fromString(*lastCheck(), Qt::ISODate).secsTo(QDateTime::currentDateTimeUtc()) <
                     3600);
    advance(6h);
    EXPECT_EQ(updater->fetches, 2);
}

TEST_F(UpdateScheduleTest, OutcomesOfScheduledAndAskedChecks) {
    const UpdateError anotherApp = UpdateError::wrongApp(WrongApp::anotherApp);
    const UpdateError notSigned = UpdateError::of(UpdateError::Case::notSigned);
    const QString cannot = UpdateError::of(UpdateError::Case::cannotReplace).message();
    struct Case {
        const char* what;
        std::function<void(FakeUpdater&)> set;
        bool userAsked;
        UpdateState expected;
    } cases[] = {
        {"no newer build, scheduled", [](FakeUpdater& u) { u.feed->build = 57; }, false,
         UpdateState::of(Kind::idle)},
        {"no newer build, asked", [](FakeUpdater& u) { u.feed->build = 57; }, true,
         UpdateState::of(Kind::upToDate)},
        {"a feed that can't be read, scheduled", [](FakeUpdater& u) { u.feed.reset(); }, false,
         UpdateState::of(Kind::idle)},
        {"a feed that can't be read, asked", [](FakeUpdater& u) { u.feed.reset(); }, true,
         UpdateState::failed(QStringLiteral("Couldn't reach the update server."))},
        {"a bad signature, scheduled", [&](FakeUpdater& u) { u.downloadError = notSigned; }, false,
         UpdateState::failed(QStringLiteral(
             "The update that arrived isn't the one Fretvane's makers signed, so it was thrown away."))},
        {"another app inside, scheduled", [&](FakeUpdater& u) { u.unpackError = anotherApp; }, false,
         UpdateState::of(Kind::idle)},
        {"another app inside, asked", [&](FakeUpdater& u) { u.unpackError = anotherApp; }, true,
         UpdateState::failed(anotherApp.message())},
        {"a system too old", [](FakeUpdater& u) { u.feed->minimumSystem = QStringLiteral("2.99"); }, false,
         UpdateState::manual(
             release58(QStringLiteral("2.99")),
             QStringLiteral("Fretvane 1.2 needs a newer system (GNU C Library 2.99 or later)."))},
        {"a copy that can't replace itself", [](FakeUpdater& u) { u.replaceable = false; }, false,
         UpdateState::manual(release58(), cannot)},
        {"a build tree", [](FakeUpdater& u) { u.copy.installed.reset(); }, true,
         UpdateState::manual(release58(), cannot)},
        {"no minimum at all", [](FakeUpdater&) {}, false, UpdateState::ready(release58())},
        {"a minimum this system meets",
         [](FakeUpdater& u) { u.feed->minimumSystem = QStringLiteral("2.17"); }, false,
         UpdateState::ready(release58(QStringLiteral("2.17")))},
    };
    make(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *updater = FakeUpdater();
        updater->folder = dir.filePath(QStringLiteral("cache/Updates"));
        updater->staged = dir.filePath(QStringLiteral("cache/Updates/58/unpacked/Fretvane"));
        updater->feed = release58();
        c.set(*updater);
        model->update = UpdateState::of(Kind::idle);
        model->stagedUpdate.reset();
        check(c.userAsked);
        EXPECT_EQ(model->update().kind, c.expected.kind);
        EXPECT_EQ(model->update(), c.expected) << model->update().text.toStdString();
        EXPECT_EQ(model->stagedUpdate.has_value(), c.expected.kind == Kind::ready);
        EXPECT_EQ(model->showUpdate(), c.userAsked);
        model->showUpdate = false;
    }
    // A check that stages the release downloads it into its build's folder.
    EXPECT_EQ(model->stagedUpdate, updater->staged);
}

TEST_F(UpdateScheduleTest, WhatAnAskedCheckDoesInEachState) {
    updater->feed = release58();
    make(false);
    // While downloading: the panel opens, the download goes on, nothing is fetched again.
    updater->holdDownload = true;
    model->checkForUpdates(false);
    test::drainEvents();
    ASSERT_EQ(model->update(), UpdateState::downloading(release58()));
    model->checkForUpdates(true);
    test::drainEvents();
    EXPECT_TRUE(model->showUpdate());
    EXPECT_EQ(updater->fetches, 1);
    EXPECT_EQ(updater->downloads, 1);
    EXPECT_EQ(model->update().kind, Kind::downloading);

    // From manual or failed a new check starts.
    updater->holdDownload = false;
    for (const UpdateState& from : {UpdateState::manual(release58(), QStringLiteral("why")),
                                    UpdateState::failed(QStringLiteral("what"))}) {
        model->update = from;
        const int before = updater->fetches;
        check(true);
        EXPECT_EQ(updater->fetches, before + 1);
        EXPECT_EQ(model->update().kind, Kind::ready);
        // Staged: asking again fetches nothing.
        check(true);
        EXPECT_EQ(updater->fetches, before + 1);
    }
}

TEST_F(UpdateScheduleTest, TheSwitchChecksOnlyWhenTheLastCheckIsOverTwentyHoursOld) {
    updater->feed = release58();
    updater->feed->build = 57;
    storeLastCheck(2h);
    make();
    model->setUpdatesAutomatic(false);
    EXPECT_EQ(SettingsStore(false, settingsFile()).boolValue(QStringLiteral("updates.automatic")), false);
    // Off: the ticks look at nothing.
    advance(30h);
    EXPECT_EQ(updater->fetches, 0);
    model->setUpdatesAutomatic(true);
    test::drainEvents();
    EXPECT_EQ(updater->fetches, 1);
    // Just checked: off and on again looks at nothing.
    model->setUpdatesAutomatic(false);
    model->setUpdatesAutomatic(true);
    test::drainEvents();
    EXPECT_EQ(updater->fetches, 1);
    EXPECT_EQ(SettingsStore(false, settingsFile()).boolValue(QStringLiteral("updates.automatic")), true);
}

TEST_F(UpdateScheduleTest, RestartAndUpdateStartsOneInstallerAndAsksTwentyTimesToQuit) {
    updater->feed = release58();
    makeStaged();
    make(false);
    check(true);
    ASSERT_EQ(model->update(), UpdateState::ready(release58()));

    model->installUpdate(true);
    ASSERT_EQ(updater->installs.size(), 1u);
    EXPECT_EQ(updater->installs[0].newCopy, updater->staged);
    EXPECT_EQ(updater->installs[0].over, QStringLiteral("/fake/releases/57"));
    EXPECT_EQ(updater->installs[0].build, 58);
    EXPECT_TRUE(updater->installs[0].relaunch);
    EXPECT_FALSE(model->showUpdate());
    EXPECT_FALSE(model->stagedUpdate);
    EXPECT_EQ(model->update().kind, Kind::ready);

    // The quit that follows finds nothing left to install.
    model->installUpdate(false);
    EXPECT_EQ(updater->installs.size(), 1u);

    advance(499ms);
    EXPECT_EQ(updater->quits, 0);
    advance(1ms);
    EXPECT_EQ(updater->quits, 1);
    advance(60s);
    EXPECT_EQ(updater->quits, 20);
}

TEST_F(UpdateScheduleTest, InstallingNeedsAStagedCopyThatStillExistsAndAnInstallerThatStarts) {
    updater->feed = release58();
    makeStaged();
    make(false);
    check(false);
    ASSERT_EQ(model->update().kind, Kind::ready);

    // Deleted meanwhile: nothing happens, still ready.
    QDir(dir.filePath(QStringLiteral("cache/Updates/58"))).removeRecursively();
    model->installUpdate(true);
    EXPECT_TRUE(updater->installs.empty());
    EXPECT_EQ(model->update().kind, Kind::ready);
    EXPECT_TRUE(model->stagedUpdate);

    // Back, but the installer can't start: the cannot-update text, and no quit.
    makeStaged();
    updater->installStarts = false;
    model->installUpdate(true);
    EXPECT_EQ(updater->installs.size(), 1u);
    EXPECT_EQ(model->update(),
              UpdateState::failed(UpdateError::of(UpdateError::Case::cannotReplace).message()));
    advance(20s);
    EXPECT_EQ(updater->quits, 0);

    // Not ready: nothing.
    model->stagedUpdate = updater->staged;
    model->installUpdate(false);
    EXPECT_EQ(updater->installs.size(), 1u);
}

} // namespace
} // namespace fv

// The update schedule and state on the model: the daily look at the feed, staging a verified release,
// and putting it in place when the program quits or when the player restarts into it.
#include "core/AppModel.h"

#include "core/Log.h"
#include "core/QueuedCall.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <filesystem>
#include <system_error>
#include <thread>

namespace fv {
namespace {

using namespace std::chrono_literals;
using Kind = UpdateState::Kind;

const QString kAutomaticKey = QStringLiteral("updates.automatic");
const QString kLastCheckKey = QStringLiteral("updates.lastCheck");

constexpr std::chrono::milliseconds kCheckEvery = 6h;
constexpr std::chrono::milliseconds kFirstLook = 8s;
// Shorter than a day and not a multiple of the tick: after a check at hour 0 the ticks at 6, 12
// and 18 come too early, and the one at 24 is due.
constexpr std::chrono::seconds kDueAfter = 20h;
constexpr std::chrono::milliseconds kQuitEvery = 500ms;
constexpr int kQuitAttempts = 20;

QDateTime asDate(std::chrono::system_clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QString cannotUpdateText() {
    return UpdateError::of(UpdateError::Case::cannotReplace).message();
}

QString needsNewerSystemText(const AppRelease& release) {
    // Both values go into one `arg` call, so a percent sign followed by a digit inside the version
    // isn't taken for a placeholder.
    return QCoreApplication::translate("Updates",
                                       "Fretvane %1 needs a newer system (GNU C Library %2 or later).")
        .arg(release.version, release.minimumSystem.value_or(QString()));
}

} // namespace

QString AppModel::updatesFolder() const {
    return updater().updatesFolder();
}

void AppModel::startUpdates() {
    if (!persists) return;
    // A program run from a build tree never looks for updates and deletes nothing.
    if (!updater().runningCopy().installed) return;
    // A stored choice wins over the default; a value that can't be read as a boolean leaves the
    // default in place.
    if (settings_->contains(kAutomaticKey))
        updatesAutomatic = settings_->boolValue(kAutomaticKey).value_or(updatesAutomatic());
    // A release staged in an earlier run and never installed is fetched again when due.
    std::error_code ec;
    // The overload with an error code doesn't throw on a file system error, so a folder that can't
    // be removed doesn't stop the start.
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(updatesFolder()).toStdString()), ec);
    // A staged release goes in at an ordinary quit, without starting the program again.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { installUpdate(false); });
    scheduleUpdateTick();
    updateFirstLook->schedule(kFirstLook, [this] { checkForUpdatesIfDue(); });
}

void AppModel::scheduleUpdateTick() {
    updateTimer->schedule(kCheckEvery, [this] {
        // Each tick arms the next one before it checks, so the schedule goes on whatever the check
        // decides.
        scheduleUpdateTick();
        checkForUpdatesIfDue();
    });
}

void AppModel::checkForUpdatesIfDue() {
    if (!updatesAutomatic()) return;
    const std::optional<QString> stored = settings_->text(kLastCheckKey);
    // No stored time, or one that can't be parsed, gives an invalid date and counts as due.
    const QDateTime last = stored ? QDateTime::fromString(*stored, Qt::ISODate) : QDateTime();
    const QDateTime now = asDate(services_.clock->date());
    if (last.isValid() && last.secsTo(now) <= std::chrono::seconds(kDueAfter).count()) return;
    checkForUpdates(false);
}

void AppModel::setUpdatesAutomatic(bool on) {
    updatesAutomatic = on;
    settings_->setBool(kAutomaticKey, on);
    if (on) checkForUpdatesIfDue();
}

void AppModel::checkForUpdates(bool userAsked, const std::optional<QUrl>& feed) {
    if (userAsked) showUpdate = true;
    const Kind kind = update().kind;
    // One run at a time: a second check would replace the state that the running download or the
    // staged release depends on. A player who asks meanwhile still gets the panel, opened above.
    if (kind == Kind::checking || kind == Kind::downloading || kind == Kind::ready) return;
    update = UpdateState::of(Kind::checking);
    // The answer can come after the model is gone; the guarded pointer is then null and the answer
    // is dropped.
    QPointer<AppModel> self(this);
    updater().fetchFeed(feed.value_or(Updater::feed(settings())),
                        [self, userAsked](const UpdateResult<AppRelease>& result) {
                            if (self) self->feedArrived(result, userAsked);
                        });
}

void AppModel::feedArrived(const UpdateResult<AppRelease>& result, bool userAsked) {
    if (!result) return updateCheckFailed(result.error(), userAsked);
    const AppRelease& release = result.value();
    // Written once the feed has been read. A failed fetch leaves the old time, so the next tick
    // tries again, while a later download failure waits until a check is due.
    settings_->setText(kLastCheckKey, asDate(services_.clock->date()).toString(Qt::ISODateWithMs));

    const RunningCopy running = updater().runningCopy();
    // An equal or older build is not offered. A scheduled check then goes back to idle without a
    // word.
    if (running.build() >= release.build) {
        update = UpdateState::of(userAsked ? Kind::upToDate : Kind::idle);
        return;
    }
    if (!Updater::runs(release, updater().systemVersion())) {
        update = UpdateState::manual(release, needsNewerSystemText(release));
        return;
    }
    // Asked before downloading, so a copy that can't be replaced doesn't fetch an archive it has
    // no use for.
    if (!running.installed || !updater().canReplace(*running.installed)) {
        update = UpdateState::manual(release, cannotUpdateText());
        return;
    }
    update = UpdateState::downloading(release);
    // The build number names the folder, which keeps releases apart under the folder that
    // startUpdates clears.
    const QString folder = QDir(updatesFolder()).filePath(QString::number(release.build));
    QPointer<AppModel> self(this);
    updater().download(release, folder, [self, release, userAsked](const UpdateResult<QString>& archive) {
        if (self) self->downloaded(archive, release, userAsked);
    });
}

void AppModel::downloaded(const UpdateResult<QString>& archive, const AppRelease& release, bool userAsked) {
    if (!archive) return updateCheckFailed(archive.error(), userAsked);
    // Unpacking reads and hashes the whole release: off the main thread, the answer queued back.
    std::shared_ptr<UpdateService> service = services_.updates;
    // Read here, before the thread starts, so the worker has its own copy to compare the release
    // with.
    const ReleaseManifest replacing = service->runningCopy().manifest;
    QPointer<AppModel> self(this);
    // The worker is detached and may outlive the model. It therefore holds the service by shared
    // pointer and merely carries `self` along, which is tested in the queued call.
    std::thread([self, service, path = archive.value(), release, replacing, userAsked] {
        UpdateResult<QString> copy = service->unpack(path, release, replacing);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        callQueued(app, [self, copy = std::move(copy), release, userAsked] {
            if (self) self->unpacked(copy, release, userAsked);
        });
    }).detach();
}

void AppModel::unpacked(const UpdateResult<QString>& copy, const AppRelease& release, bool userAsked) {
    if (!copy) return updateCheckFailed(copy.error(), userAsked);
    // The path and the ready state are set together; installUpdate requires both.
    stagedUpdate = copy.value();
    update = UpdateState::ready(release);
    qCInfo(logUpdates, "Update %s (%lld) is ready to install", qUtf8Printable(release.version),
           static_cast<long long>(release.build));
}

void AppModel::updateCheckFailed(const UpdateError& error, bool userAsked) {
    // Logged for scheduled checks as well, which otherwise leave most failures unseen by the
    // player.
    qCCritical(logUpdates, "Update check failed: %s", qUtf8Printable(error.description()));
    // A scheduled check speaks up only about an archive that isn't the makers' own.
    if (userAsked || error.kind == UpdateError::Case::notSigned)
        update = UpdateState::failed(error.message());
    else
        update = UpdateState::of(Kind::idle);
}

// Serves both ways in: the restart the player asks for and the quit signal connected in
// startUpdates. Without a staged release that is still on disk it does nothing, so calling it at
// every quit is harmless.
void AppModel::installUpdate(bool relaunch) {
    if (!stagedUpdate || update().kind != Kind::ready || !update().release ||
        !QFileInfo::exists(*stagedUpdate))
        return;
    // Cleared first, so the quit that follows a restart finds nothing to start again.
    const QString staged = *std::exchange(stagedUpdate, std::nullopt);
    const RunningCopy running = updater().runningCopy();
    const bool started =
        running.installed && updater().install(staged, *running.installed, update().release->build, relaunch);
    // The staged path is already given up, so another try has to go through a new check; the
    // failed state permits one.
    if (!started) {
        update = UpdateState::failed(cannotUpdateText());
        return;
    }
    if (relaunch) quitForUpdate();
}

void AppModel::quitForUpdate() {
    showUpdate = false;
    quit(kQuitAttempts);
}

// Asks to quit repeatedly, since one request may not end the program. 20 attempts spaced 500 ms
// apart run from half a second to about 10 seconds after the call.
void AppModel::quit(int attempts) {
    quitWork->schedule(kQuitEvery, [this, attempts] {
        if (attempts > 1) quit(attempts - 1);
        updater().requestQuit();
    });
}

} // namespace fv

/*
 * Binds the update service to the running process: it finds out which copy is running and passes
 * the other work to the Updater functions with the configured keys, limits and process id. Options
 * left empty or zero fall back to this process and the user's own folders. The network manager is
 * the one object built on demand, shared by feed requests and downloads.
 */
#include "updates/UpdateService.h"

#include "BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fv {

namespace Updater {

QString builtVersion() {
    return QStringLiteral(FRETVANE_VERSION);
}

QString builtBuild() {
    return QStringLiteral(FRETVANE_BUILD);
}

RunningCopy runningCopyOf(const QString& programPath) {
    RunningCopy running;
    // The compiled-in identity is set first, so every early return below yields a usable manifest
    // with installed left empty.
    running.manifest = ReleaseManifest{ReleaseFiles::kAppId, builtVersion(), builtBuild(), std::nullopt};
    if (programPath.isEmpty()) return running;
    namespace fs = std::filesystem;
    std::error_code ec;
    // canonical resolves links, so a program started as R/current/bin/fretvane becomes
    // R/releases/57/bin/fretvane when current points to releases/57. It fails when the path does
    // not exist.
    const fs::path program = fs::canonical(fs::path(QFile::encodeName(programPath).toStdString()), ec);
    if (ec) return running;
    // Two steps up from R/releases/57/bin/fretvane is R/releases/57, the copy itself.
    const fs::path copy = program.parent_path().parent_path();
    if (program.parent_path().filename() != "bin" || copy.parent_path().filename() != "releases")
        return running;
    // The link itself is examined, not its target, so a plain folder named current does not count
    // as an installation.
    if (!fs::is_symlink(fs::symlink_status(copy.parent_path().parent_path() / "current", ec))) return running;
    const QString folder = QFile::decodeName(QByteArray::fromStdString(copy.string()));
    const std::optional<ReleaseManifest> manifest = ReleaseFiles::read(folder);
    if (!manifest) return running;
    running.installed = folder;
    // The manifest on disk replaces the compiled-in one whole: a version or build it lacks stays
    // none and is not filled in.
    running.manifest = *manifest;
    running.manifest.files.reset();
    return running;
}

QString defaultUpdatesFolder() {
    // The generic cache location adds no application name, so the path does not change with the
    // name Qt was given.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("Fretvane/Updates"));
}

} // namespace Updater

StandardUpdateService::StandardUpdateService() : StandardUpdateService(Options()) {}

StandardUpdateService::StandardUpdateService(Options options) : options_(std::move(options)) {}

// Defined here, where QNetworkAccessManager is a complete type; the header only declares it, and
// the unique_ptr needs the full type to delete it.
StandardUpdateService::~StandardUpdateService() = default;

QNetworkAccessManager& StandardUpdateService::network() {
    // The manager belongs to the thread that first gets here, so feed requests and downloads must
    // start on the main thread, where their answers are due.
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    return *network_;
}

RunningCopy StandardUpdateService::runningCopy() {
    QString program = options_.program;
    // applicationFilePath needs an application object. Without one the path stays empty, and
    // runningCopyOf answers with the compiled-in identity.
    if (program.isEmpty() && QCoreApplication::instance()) program = QCoreApplication::applicationFilePath();
    return Updater::runningCopyOf(program);
}

QString StandardUpdateService::updatesFolder() {
    return options_.updatesFolder.isEmpty() ? Updater::defaultUpdatesFolder() : options_.updatesFolder;
}

Updater::SystemVersion StandardUpdateService::systemVersion() {
    return Updater::systemVersion();
}

void StandardUpdateService::fetchFeed(const QUrl& feed,
                                      std::function<void(const UpdateResult<AppRelease>&)> done) {
    Updater::fetchFeed(network(), feed, std::move(done), options_.feedTimeout);
}

void StandardUpdateService::download(const AppRelease& release, const QString& folder,
                                     std::function<void(const UpdateResult<QString>&)> done) {
    Updater::download(network(), release, folder, options_.keys, std::move(done), options_.downloadBounds);
}

UpdateResult<QString> StandardUpdateService::unpack(const QString& archive, const AppRelease& as,
                                                    const ReleaseManifest& replacing) {
    // No member is touched here, so this can run off the main thread without sharing the network
    // manager or the options.
    return Updater::unpack(archive, as, replacing);
}

bool StandardUpdateService::canReplace(const QString& copy) {
    return Updater::canReplace(copy);
}

bool StandardUpdateService::install(const QString& newCopy, const QString& over, qint64 build,
                                    bool relaunch) {
    // The script gets the id of the process to wait for: 0 means this one, and any other value is
    // passed on unchanged.
    const qint64 pid = options_.waitFor != 0 ? options_.waitFor : qint64(::getpid());
    return Updater::install(newCopy, over, build, relaunch, pid);
}

void StandardUpdateService::requestQuit() {
    if (options_.quit)
        options_.quit();
    else
        QCoreApplication::quit();
}

} // namespace fv

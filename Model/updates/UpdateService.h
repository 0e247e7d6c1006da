// What the model's update schedule is given instead of reaching for the process, the network and the
// file system itself: the copy that runs, the feed, the download, the unpacking, the install and the quit.
// The standard service is the updater on this process; tests hand in fakes, or the standard service
// pointed at a copy, keys and a process of their own.
#pragma once

#include "updates/AppRelease.h"
#include "updates/ReleaseFiles.h"
#include "updates/Updater.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace fv {

// The copy of Fretvane this program runs from.
struct RunningCopy {
    // R/releases/<build> when the program runs from an installed copy; none in a build tree.
    std::optional<QString> installed;
    // Its id, version and build: the installed copy's release.json, else the compiled-in ones.
    ReleaseManifest manifest;

    qint64 build() const { return Updater::currentBuild(manifest); }
    QString version() const { return Updater::currentVersion(manifest); }
};

class UpdateService {
public:
    virtual ~UpdateService() = default;

    virtual RunningCopy runningCopy() = 0;
    // The folder where releases are staged, one subfolder per build; deleted at every start.
    virtual QString updatesFolder() = 0;
    virtual Updater::SystemVersion systemVersion() = 0;

    // Both answer later on the main thread, never inside the call.
    virtual void fetchFeed(const QUrl& feed, std::function<void(const UpdateResult<AppRelease>&)> done) = 0;
    // Downloads and checks the archive against the keys this copy trusts; the answer is its path.
    virtual void download(const AppRelease& release, const QString& folder,
                          std::function<void(const UpdateResult<QString>&)> done) = 0;
    // Blocks; the model calls it off the main thread.
    virtual UpdateResult<QString> unpack(const QString& archive, const AppRelease& as,
                                         const ReleaseManifest& replacing) = 0;

    virtual bool canReplace(const QString& copy) = 0;
    // Starts the install script for the staged copy over `over`; whether it started.
    virtual bool install(const QString& newCopy, const QString& over, qint64 build, bool relaunch) = 0;
    // Asks the program to quit (its main window to close, then the application).
    virtual void requestQuit() = 0;
};

// The updater on this process.
class StandardUpdateService : public UpdateService {
public:
    struct Options {
        // The trusted keys; the keys shipped with the program unless a test gives its own.
        QStringList keys = Updater::shippedPublicKeys();
        // The program's path; empty: this process's.
        QString program;
        // The staging folder; empty: "Fretvane/Updates" under the user's cache folder.
        QString updatesFolder;
        // The process the install script waits for; 0: this one.
        qint64 waitFor = 0;
        // Asks the program to quit; empty: the application's quit.
        std::function<void()> quit;
        // How long a feed and an archive may take; tests shorten them.
        std::chrono::milliseconds feedTimeout = Updater::kFeedTimeout;
        TransferBounds downloadBounds = Updater::kDownloadBounds;
    };

    StandardUpdateService();
    explicit StandardUpdateService(Options options);
    ~StandardUpdateService() override;

    RunningCopy runningCopy() override;
    QString updatesFolder() override;
    Updater::SystemVersion systemVersion() override;
    void fetchFeed(const QUrl& feed, std::function<void(const UpdateResult<AppRelease>&)> done) override;
    void download(const AppRelease& release, const QString& folder,
                  std::function<void(const UpdateResult<QString>&)> done) override;
    UpdateResult<QString> unpack(const QString& archive, const AppRelease& as,
                                 const ReleaseManifest& replacing) override;
    bool canReplace(const QString& copy) override;
    bool install(const QString& newCopy, const QString& over, qint64 build, bool relaunch) override;
    void requestQuit() override;

    // Asks for the quit through `quit` from now on (the window, once it exists).
    void setQuit(std::function<void()> quit) { options_.quit = std::move(quit); }

private:
    QNetworkAccessManager& network();

    Options options_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

namespace Updater {

// The version and build this program was built as: the project version and the commit count.
QString builtVersion();
QString builtBuild();

// The copy the program at `programPath` belongs to: installed when it lies in R/releases/<name> beside
// R's `current` link and holds a release.json.
RunningCopy runningCopyOf(const QString& programPath);

// "Fretvane/Updates" under the user's cache folder.
QString defaultUpdatesFolder();

} // namespace Updater

} // namespace fv

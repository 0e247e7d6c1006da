// The pack commands: choose and install packs, export the player's presets as one, remove a pack and
// show the packs folder. Outcomes go to `packNotice` and `packError`.
#include "core/AppModel.h"
#include "core/Localization.h"
#include "core/TemporaryFolder.h"
#include "rig/PackStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace fv {
namespace {

// The last path component of what the player chose, as the messages name it.
QString shownName(const QString& path) {
    // Cleaning the path first drops a trailing slash: "/music/Cabs/" gives "Cabs", where QFileInfo
    // alone would find an empty file name.
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

} // namespace

// Takes the text before the first comma of the account's comment field, so "Player One,Room 4"
// gives "Player One". A blank field falls back to the login name, and a user without an account
// entry gives an empty string. The entry is owned by the C library, so both texts are copied into
// a QString here.
QString accountFullName() {
    if (const passwd* account = ::getpwuid(::getuid())) {
        const QString comment =
            QString::fromLocal8Bit(account->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
        if (!comment.isEmpty()) return comment;
        return QString::fromLocal8Bit(account->pw_name);
    }
    return {};
}

std::vector<TonePack> PackLibrary::loadAll(const QString& folder) {
    return PackStore::loadAll(folder);
}

// Install, load, remove and reveal all ask here, so they have to get the same folder on each call.
// A model that persists uses the data folder; one that doesn't makes a temporary folder at the
// first call and keeps it in `scratchPacks_`. QTemporaryDir deletes that folder when the model
// lets go of it.
QString AppModel::packsFolder() const {
    if (persists) return PackStore::folder(dataFolder());
    if (!scratchPacks_)
        scratchPacks_ = std::make_unique<QTemporaryDir>(
            QDir(temporaryFolder()).filePath(QStringLiteral("Fretvane-packs-XXXXXX")));
    return PackStore::folder(scratchPacks_->path());
}

// Keeps the order of the packs and, within a pack, the order of its presets. It reads `packs`, so
// it shows what the last refreshPacks loaded and not what is on disk now.
std::vector<Preset> AppModel::packPresets() const {
    std::vector<Preset> out;
    for (const TonePack& pack : packs())
        out.insert(out.end(), pack.presets.begin(), pack.presets.end());
    return out;
}

// The order matters: packPresets reads `packs`, so the new list must be in place before the
// presets of the old packs are replaced.
void AppModel::refreshPacks() {
    packs = services_.packs->loadAll(packsFolder());
    replacePackPresets(packPresets());
}

// Does nothing when no open panel is set. Several chosen packs are installed one after the other,
// each with its own reload of the folder.
void AppModel::choosePack() {
    if (!packPanels.open) return;
    PackOpenRequest request;
    request.message = QCoreApplication::translate(
        "AppModel", "Choose a preset or IR pack: a .vanepack or .zip file, or a folder of impulse responses");
    request.button = QCoreApplication::translate("AppModel", "Install");
    request.filters = {QCoreApplication::translate("AppModel", "Packs") +
                           QStringLiteral(" (*.vanepack *.zip)"),
                       QCoreApplication::translate("AppModel", "All files") + QStringLiteral(" (*)")};
    for (const QString& chosen : packPanels.open(request))
        installPack(chosen);
}

// Installs one pack and turns the outcome into a message. Success sets the notice and clears the
// error; failure sets the error and leaves the notice as it was.
void AppModel::installPack(const QString& source) {
    const PackStore::InstallResult result = PackStore::install(source, packsFolder());
    if (const auto* pack = std::get_if<TonePack>(&result)) {
        const auto irs = static_cast<long long>(pack->irs.size());
        // Two counts in one sentence: each counted on its own, then put in place.
        if (!pack->presets.empty())
            packNotice =
                QCoreApplication::translate("AppModel", "Installed “%1”: %2 and %3")
                    .arg(pack->name,
                         counted("AppModel", "%n presets", static_cast<long long>(pack->presets.size())),
                         counted("AppModel", "%n impulse responses", irs));
        else
            packNotice =
                counted("AppModel", "Installed “%1”: %n impulse responses, in the cabinet's IR menu", irs)
                    .arg(pack->name);
        packError = std::nullopt;
    } else {
        // A failure need not carry a PackError: a system error, such as a folder that can't be
        // created, has only a text. It gets the general "Couldn't read" message in the last
        // branch.
        const std::optional<PackError> error = std::get<PackStore::Failure>(result).error;
        const QString name = shownName(source);
        if (error == PackError::tooBig)
            packError = QCoreApplication::translate("AppModel", "%1 is too big to be a pack").arg(name);
        else if (error == PackError::empty)
            packError =
                QCoreApplication::translate("AppModel", "%1 has no presets or impulse responses in it")
                    .arg(name);
        else
            packError = QCoreApplication::translate("AppModel", "Couldn't read %1 as a pack").arg(name);
    }
    // Also after a failure: install can have removed an earlier pack of the same name before a
    // later step failed, and the lists must follow what is on disk.
    refreshPacks();
}

// Exports the player's own presets only; factory and pack presets are left out. Without any of
// them, or without a save panel, nothing happens.
void AppModel::exportPack() {
    const std::vector<Preset> own = userPresets();
    if (own.empty() || !packPanels.save) return;
    PackSaveRequest request;
    request.message = QCoreApplication::translate(
        "AppModel", "Saves your presets and their impulse responses as one file that Fretvane on another "
                    "computer can install.");
    request.defaultName = QCoreApplication::translate("AppModel", "My Presets") + QStringLiteral(".vanepack");
    request.filters = {QCoreApplication::translate("AppModel", "Packs") + QStringLiteral(" (*.vanepack)"),
                       QCoreApplication::translate("AppModel", "All files") + QStringLiteral(" (*)")};
    std::optional<QString> chosen = packPanels.save(request);
    // A cancelled panel ends here with the notice and the error unchanged.
    if (!chosen || chosen->isEmpty()) return;
    // A name typed without an extension gets the pack's, so that the installer's panel lists the file.
    if (QFileInfo(*chosen).suffix().isEmpty()) *chosen += QStringLiteral(".vanepack");

    // Built after the extension is added, so the pack's name and the messages both come from the
    // final file name: "Live.v2.vanepack" makes a pack named "Live.v2".
    const QFileInfo file(*chosen);
    const QString author = packPanels.userFullName ? packPanels.userFullName() : accountFullName();
    // The returned value is the failure, so a true condition means that the pack was not saved.
    if (PackStore::exportPack(file.completeBaseName(), author, own, *chosen)) {
        packError = QCoreApplication::translate("AppModel", "Couldn't save %1").arg(file.fileName());
        return;
    }
    packError = std::nullopt;
    packNotice = counted("AppModel", "Saved %n presets as “%1”", static_cast<long long>(own.size()))
                     .arg(file.fileName());
}

// `pack` may be an element of `packs`, which refreshPacks replaces, so it must not be used after
// that call.
void AppModel::removePack(const TonePack& pack) {
    ConfirmRequest request;
    request.message = QCoreApplication::translate("AppModel", "Remove the pack “%1”?").arg(pack.name);
    request.informative = QCoreApplication::translate(
        "AppModel", "Its presets and impulse responses go with it. Songs and presets of your own that use "
                    "one of its impulse responses will say the file is missing.");
    request.confirm = QCoreApplication::translate("AppModel", "Remove");
    request.cancel = QCoreApplication::translate("AppModel", "Cancel");
    // Without a confirm panel nothing is removed: there is no way to delete a pack unasked.
    if (!packPanels.confirm || !packPanels.confirm(request)) return;
    PackStore::remove(pack, packsFolder());
    // The notice may still announce the installation of the pack that has just been removed.
    packNotice = std::nullopt;
    refreshPacks();
}

// The folder is made first, so that there is something to show before any pack is installed. An
// existing folder is left as it is.
void AppModel::revealPacks() {
    QDir().mkpath(packsFolder());
    if (packPanels.reveal) packPanels.reveal(packsFolder());
}

} // namespace fv

/*
 * Loads and saves the user's presets as one file, leaving the renaming and writing to StoreFile.
 * load() and save() share holdsUnreadable_: it is set when a file could not be read and is still
 * in its place, and save() then moves that file aside before writing. Only load() sets it, so load
 * before the first save.
 */
#include "PresetStore.h"

#include "Log.h"
#include "StoreFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace fv {

PresetStore::PresetStore(QString url) : url_(url.isEmpty() ? defaultUrl() : std::move(url)) {}

// The generic data folder is shared between applications, hence the Fretvane folder in the path.
QString PresetStore::defaultUrl() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Fretvane/UserPresets.json"));
}

PresetStore::Loaded PresetStore::load(bool moveAsideUnreadable) {
    Loaded loaded;
    holdsUnreadable_ = false;
    // No file yet is no error: the result is an empty list without an error text.
    if (!QFileInfo::exists(url_)) return loaded;

    QFile file(url_);
    QString reason;
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        // Closed before moveAside() below, since some systems refuse to rename an open file.
        file.close();
        if (auto presets = Preset::decodeList(bytes)) {
            loaded.presets = std::move(*presets);
            return loaded;
        }
        reason = QStringLiteral("not a list of presets");
    }

    const QString name = QFileInfo(url_).fileName();
    if (moveAsideUnreadable) loaded.movedTo = StoreFile::moveAside(url_);
    if (loaded.movedTo) {
        qCWarning(logRig).noquote() << "Fretvane: couldn't read presets:" << reason << "- kept as"
                                    << *loaded.movedTo;
        loaded.error = QCoreApplication::translate(
                           "PresetStore", "Your presets couldn't be read. The file was kept as “%1”.")
                           .arg(QFileInfo(*loaded.movedTo).fileName());
    } else {
        // Reached when moving aside was not asked for or failed. The flag hands the job on to
        // save().
        holdsUnreadable_ = true;
        qCWarning(logRig).noquote() << "Fretvane: couldn't read presets:" << reason;
        loaded.error =
            QCoreApplication::translate("PresetStore", "Your presets in “%1” couldn't be read.").arg(name);
    }
    return loaded;
}

// Returns none on success, else the reason. If the unreadable file cannot be moved, nothing is
// written and it stays as it was.
std::optional<QString> PresetStore::save(const std::vector<Preset>& presets) {
    std::optional<QString> failure;
    if (holdsUnreadable_) {
        if (const auto moved = StoreFile::moveAside(url_)) {
            // Cleared as soon as the move succeeds, so a later save does not move a good file
            // aside.
            holdsUnreadable_ = false;
            qCWarning(logRig).noquote() << "Fretvane: unreadable presets kept as" << *moved;
        } else {
            failure = QStringLiteral("the unreadable file %1 could not be kept aside").arg(url_);
        }
    }
    if (!failure) failure = StoreFile::writeAtomically(url_, Preset::encodeList(presets));
    if (failure)
        qCWarning(logRig).noquote() << QStringLiteral("Fretvane: couldn't save presets: ") + *failure;
    return failure;
}

QString PresetStore::saveErrorText(const QString& reason) {
    return QCoreApplication::translate("PresetStore", "Couldn't save your presets: %1").arg(reason);
}

} // namespace fv

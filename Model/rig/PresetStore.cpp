/*
 * Keeps the player's presets in one JSON file, with file_ doing the reading and writing and Preset
 * the conversion. Failures go two ways: the log gets the technical reason, and the caller gets a
 * translated sentence from load or the bare reason from save, which saveErrorText can wrap for
 * display.
 */
#include "rig/PresetStore.h"

#include "core/Log.h"
#include "core/StoreFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace fv {

PresetStore::PresetStore(QString url) : file_(url.isEmpty() ? defaultUrl() : std::move(url)) {}

QString PresetStore::defaultUrl() {
    // GenericDataLocation is shared between applications and adds no folder for this one, so the
    // path has to name it.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Fretvane/UserPresets.json"));
}

PresetStore::Loaded PresetStore::load(bool moveAsideUnreadable) {
    Loaded loaded;
    // The callback returns a reason for refusing the bytes, or none to accept them. It assigns
    // loaded.presets only once the whole list has decoded, so a refused file never leaves part of
    // a list behind.
    const auto unreadable =
        file_.read(moveAsideUnreadable, [&](const QByteArray& bytes) -> std::optional<QString> {
            auto presets = Preset::decodeList(bytes);
            if (!presets) return QStringLiteral("not a list of presets");
            loaded.presets = std::move(*presets);
            return std::nullopt;
        });
    if (!unreadable) return loaded;
    loaded.movedTo = unreadable->movedTo;
    // When the file was moved aside, the message gives its new name so the player can find it;
    // otherwise it names the file still in place. fileName keeps the folders out of the sentence.
    if (loaded.movedTo) {
        qCWarning(logRig).noquote() << "Fretvane: couldn't read presets:" << unreadable->reason << "- kept as"
                                    << *loaded.movedTo;
        loaded.error = QCoreApplication::translate(
                           "PresetStore", "Your presets couldn't be read. The file was kept as “%1”.")
                           .arg(QFileInfo(*loaded.movedTo).fileName());
    } else {
        qCWarning(logRig).noquote() << "Fretvane: couldn't read presets:" << unreadable->reason;
        loaded.error = QCoreApplication::translate("PresetStore", "Your presets in “%1” couldn't be read.")
                           .arg(QFileInfo(url()).fileName());
    }
    return loaded;
}

std::optional<QString> PresetStore::save(const std::vector<Preset>& presets) {
    std::optional<QString> keptAs;
    const std::optional<QString> failure = file_.write(Preset::encodeList(presets), &keptAs);
    // keptAs and failure are checked separately because they answer different questions: whether
    // an older file was set aside, and whether the new list was written.
    if (keptAs) qCWarning(logRig).noquote() << "Fretvane: unreadable presets kept as" << *keptAs;
    if (failure)
        qCWarning(logRig).noquote() << QStringLiteral("Fretvane: couldn't save presets: ") + *failure;
    return failure;
}

QString PresetStore::saveErrorText(const QString& reason) {
    return QCoreApplication::translate("PresetStore", "Couldn't save your presets: %1").arg(reason);
}

} // namespace fv

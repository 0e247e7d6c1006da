/*
 * Replaces files whole and keeps a file that didn't read from being overwritten by the next save.
 * KeptFile::read() passes the bytes to the caller's decoder and remembers in holdsUnreadable_
 * whether a bad file is still in place; KeptFile::write() checks that flag and moves the file
 * aside before writing. An empty result means success for the writes but failure for moveAside().
 */
#include "core/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace fv::StoreFile {

std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("couldn't create the folder %1").arg(info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Only commit() renames the temporary file over the target; a QSaveFile destroyed without it
    // discards what was written.
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

std::optional<QString> moveAside(const QString& path, const QDateTime& now) {
    const QFileInfo info(path);
    // Only the last suffix is split off: "a.b.json" becomes "a.b.unreadable-<time>.json".
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString time = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir folder = info.absoluteDir();
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString name =
            attempt == 1
                ? QStringLiteral("%1.unreadable-%2%3").arg(stem, time, suffix)
                : QStringLiteral("%1.unreadable-%2-%3%4").arg(stem, time, QString::number(attempt), suffix);
        const QString target = folder.filePath(name);
        if (QFileInfo::exists(target)) continue;
        // QFile::rename doesn't overwrite, so a name taken since the check ends in failure and not
        // in a lost file. A failed rename isn't tried again under another name.
        if (QFile::rename(path, target)) return target;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<KeptFile::Unreadable>
KeptFile::read(bool moveAsideUnreadable,
               const std::function<std::optional<QString>(const QByteArray&)>& decode) {
    holdsUnreadable_ = false;
    if (!QFileInfo::exists(path_)) return std::nullopt;
    Unreadable unreadable;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable.reason = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        file.close();
        const std::optional<QString> why = decode(bytes);
        if (!why) return std::nullopt;
        unreadable.reason = *why;
    }
    if (moveAsideUnreadable) unreadable.movedTo = moveAside(path_);
    // True both when no move was asked for and when the move failed; write() then has to move the
    // file first.
    holdsUnreadable_ = !unreadable.movedTo;
    return unreadable;
}

std::optional<QString> KeptFile::write(const QByteArray& bytes, std::optional<QString>* keptAs) {
    if (holdsUnreadable_) {
        const std::optional<QString> moved = moveAside(path_);
        if (!moved) return QStringLiteral("the unreadable file %1 could not be kept aside").arg(path_);
        holdsUnreadable_ = false;
        if (keptAs) *keptAs = moved;
    }
    return writeAtomically(path_, bytes);
}

} // namespace fv::StoreFile

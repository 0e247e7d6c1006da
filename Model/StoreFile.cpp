/*
 * Both functions return an optional string, but with opposite meanings: none is success from
 * writeAtomically() and failure from moveAside().
 */
#include "StoreFile.h"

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
    // A short write counts as a failure. The reason is taken before cancelWriting(), which makes
    // sure the partial file never replaces the old one.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Only commit() puts the new file in place, so its result decides.
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

std::optional<QString> moveAside(const QString& path, const QDateTime& now) {
    const QFileInfo info(path);
    // "Songs.json" splits into "Songs" and ".json"; a name without a suffix gets no trailing dot.
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString time = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir folder = info.absoluteDir();
    // The first try has no number, the next ends in "-2", up to "-99". A taken name moves on to
    // the next; a failed rename gives up at once.
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString name =
            attempt == 1 ? QStringLiteral("%1.unreadable-%2%3").arg(stem, time, suffix)
                         : QStringLiteral("%1.unreadable-%2-%3%4").arg(stem, time).arg(attempt).arg(suffix);
        const QString target = folder.filePath(name);
        if (QFileInfo::exists(target)) continue;
        if (QFile::rename(path, target)) return target;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace fv::StoreFile

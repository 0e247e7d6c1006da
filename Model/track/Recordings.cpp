/*
 * Picks free file names for recordings and captures from a time stamp, without creating any file,
 * and asks the desktop's file manager to show a finished one.
 */
#include "track/Recordings.h"

#include "track/Clips.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace fv {

QString Recordings::stamp(const QDateTime& when) {
    // The C locale keeps digits and format the same everywhere, and dots stand in for the colons
    // of the time: "2024-05-01 at 14.03.09".
    return QLocale::c().toString(when.toLocalTime(), QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
}

Recordings::Files Recordings::recordingFiles(const QString& folder, const QString& stamp, bool dry) {
    const QDir dir(folder);
    const QString base = QStringLiteral("Fretvane ") + stamp;
    for (int n = 1;; ++n) {
        const QString stem = n == 1 ? base : base + QStringLiteral(" (%1)").arg(n);
        Files files{dir.filePath(stem + QStringLiteral(".wav")), std::nullopt};
        if (dry) files.dry = dir.filePath(stem + QStringLiteral(" DI.wav"));
        // Both names must be free under the same number: if only the " DI.wav" file exists, a dry
        // recording still moves on to " (2)", so the pair stays matched.
        if (!QFileInfo::exists(files.main) && !(files.dry && QFileInfo::exists(*files.dry))) return files;
    }
}

QString Recordings::captureFile(const QString& folder, const QString& stamp) {
    // `freeWav` tests the ".wav" name but returns the bare stem, so the extension is added here.
    return QDir(folder).filePath(FileNames::freeWav(QStringLiteral("Captured ") + stamp, folder) +
                                 QStringLiteral(".wav"));
}

bool selectInFileManager(const QString& file) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // A timeout or an error comes back as a message of another type, which gives false.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace fv

/*
 * Checks Qt's temporary path on each call and falls back to a fixed folder when it is empty or no
 * folder.
 */
#include "core/TemporaryFolder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace fv {

QString temporaryFolder() {
    const QString path = QDir::tempPath();
    if (!path.isEmpty() && QFileInfo(path).isDir()) return path;
    const QString fallback = QStringLiteral("/tmp");
    static std::once_flag said;
    // One warning per process, even when several threads ask at once.
    std::call_once(said, [&] {
        qWarning().noquote() << QStringLiteral("fretvane: TMPDIR names no folder (\"%1\"); using %2 instead")
                                    .arg(qEnvironmentVariable("TMPDIR"), fallback);
    });
    return fallback;
}

} // namespace fv

/*
 * Hands a local folder to the desktop as a file URL.
 */
#include "kit/FileManager.h"

#include <QDesktopServices>
#include <QUrl>

namespace fv {

bool revealInFileManager(const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace fv

// Showing a folder in the desktop's file manager.
#pragma once

#include <QString>

namespace fv {

// Opens `folder` through the desktop's URL handling (QDesktopServices): no shell and no command line is
// built from the path, whatever characters it holds. False when nothing could open it.
bool revealInFileManager(const QString& folder);

} // namespace fv

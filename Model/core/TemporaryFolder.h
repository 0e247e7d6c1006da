// The folder scratch files go into.
#pragma once

#include <QString>

namespace fv {

// The system's temporary folder (TMPDIR, else /tmp). Qt gives an empty path when TMPDIR names a folder
// that isn't there, and an empty path is the current folder: scratch files would land wherever the program
// was started. Such a TMPDIR is said once on standard error and /tmp is used in its place.
QString temporaryFolder();

} // namespace fv

// Where recordings and captures go and how their files are named, and how the file manager is asked to
// show one of them.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace fv {

namespace Recordings {

// "yyyy-MM-dd 'at' HH.mm.ss" in the local time zone, the same in every interface language.
QString stamp(const QDateTime& when);

struct Files {
    QString main;               // the stereo output
    std::optional<QString> dry; // the dry instrument, when asked for
};
// "Fretvane <stamp>.wav" and "Fretvane <stamp> DI.wav" in `folder`; " (2)", " (3)", … after the stamp while
// either name is taken, so that a second recording in the same second never reopens the first's files.
Files recordingFiles(const QString& folder, const QString& stamp, bool dry);
// "Captured <stamp>.wav" in `folder`, numbered the same way while taken.
QString captureFile(const QString& folder, const QString& stamp);

} // namespace Recordings

// How the model shows a file or folder in the file manager; the views hand in the real ones.
struct FileReveal {
    // Shows the file selected in its folder; false when no file manager answered.
    std::function<bool(const QString& file)> select;
    // Opens a folder (never a file) in the file manager.
    std::function<void(const QString& folder)> open;
};

// Asks the desktop's file manager over the session bus to show `file` selected; false when nothing
// answered within a second.
bool selectInFileManager(const QString& file);

} // namespace fv

// The track library on the model: the folder where the player keeps songs and backing tracks, the audio
// files found in it, and a song's track put on screen when the song opens.
#include "core/AppModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace fv {
namespace {

const QString kFolderKey = QStringLiteral("track.folder");

QString localized(const char* text) {
    return QCoreApplication::translate("AppModel", text);
}

// The folder's entries in the order the file system lists them, hidden ones skipped; none when it can't
// be read.
QFileInfoList entries(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
}

} // namespace

const QStringList& AppModel::audioExtensions() {
    // The kinds of audio file the reader opens, by their usual extensions.
    static const QStringList extensions = [] {
        QStringList list;
        for (const char* ext :
             {"mp3", "m4a",  "wav", "aif", "aiff", "aac", "flac", "caf", "mp4", "m4b", "ogg",
              "oga", "opus", "wma", "wv",  "mka",  "ac3", "mp2",  "au",  "w64", "aifc"})
            list.append(QString::fromLatin1(ext));
        return list;
    }();
    return extensions;
}

QStringList AppModel::libraryTracks() const {
    // The folder and one level of subfolders, each listed in the file system's order.
    const QFileInfoList top = entries(trackFolder());
    QFileInfoList candidates = top;
    for (const QFileInfo& entry : top)
        if (entry.isDir()) candidates += entries(entry.filePath());

    QStringList tracks;
    for (const QFileInfo& entry : candidates) {
        if (entry.isDir()) continue;
        // The program's own recordings are named "Fretvane ...": the recorder lists them.
        if (entry.fileName().startsWith(QLatin1String("Fretvane "))) continue;
        if (audioExtensions().contains(entry.suffix().toLower())) tracks.append(entry.filePath());
    }
    SheetLibrary::sortByFileName(tracks);
    return tracks;
}

void AppModel::chooseTrackFolder() {
    if (!sheetPrompts.chooseFolder) return;
    FolderRequest request;
    request.message = localized("Choose the folder where you keep songs and backing tracks");
    request.button = localized("Use This Folder");
    request.folder = trackFolder();
    const std::optional<QString> chosen = sheetPrompts.chooseFolder(request);
    if (!chosen || chosen->isEmpty()) return;
    trackFolder = *chosen;
    if (persists) settings_->setText(kFolderKey, *chosen);
}

void AppModel::showTrack(const std::optional<QString>& path, float speed, int pitch,
                         const std::map<QString, StemLevel>& stems) {
    if (!path) {
        unloadTrack();
        return;
    }
    trackPath = *path;
    trackName = displayName(*path);
    transport.trackSpeed = speed;
    if (QFileInfo(*path).isFile()) {
        loadTrack(*path, speed, pitch, stems, false);
        return;
    }
    // Nothing plays, but the link, speed, pitch and stems stay on screen, so the song that holds them
    // keeps them until the file is back.
    forgetTrack();
    transport.trackPitch = pitch;
    stemLevels = stems;
    trackError = localized("Can't find ") + QFileInfo(*path).fileName();
}

} // namespace fv

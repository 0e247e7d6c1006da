// Recording what the player hears, capturing the computer's own audio, and turning a finished capture
// into a clip that loads as the backing track.
#include "core/AppModel.h"

#include "core/Localization.h"
#include "track/Recordings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace fv {
namespace {

// Size of every buffer the engine writes a message into; the same number is passed along as the
// engine's limit.
constexpr int32_t kErrorBytes = 512;
// A capture file no larger than this holds no more than its header: nothing sounded.
constexpr qint64 kEmptyCapture = 4096;

QString folderFailure(const QString& folder) {
    return LK(QStringLiteral("Couldn't create %1")).arg(folder);
}

} // namespace

std::optional<QString> AppModel::recorderStopReason(bool capture) const {
    std::array<char, kErrorBytes> reason{};
    if (!(capture ? vn_engine_capture_error : vn_engine_record_error)(engine, reason.data(), kErrorBytes))
        return std::nullopt;
    // Ends the text even if the engine filled the whole buffer, since fromUtf8 reads up to the
    // first zero byte.
    reason.back() = '\0';
    return localizedEngineMessage(QString::fromUtf8(reason.data()));
}

QString AppModel::recordingsFolder() const {
    return QDir(services_.musicFolder).absoluteFilePath(QStringLiteral("Fretvane"));
}

// The recording flag goes up only once the engine has accepted the start, so a failed start leaves
// the button ready for another try with the reason in recordError.
void AppModel::toggleRecording() {
    if (transport.recording()) {
        vn_engine_record_stop(engine);
        transport.recording = false;
        if (auto reason = recorderStopReason(false)) recordError = reason;
        return;
    }
    recordError = std::nullopt;
    const QString folder = recordingsFolder();
    if (!QDir().mkpath(folder)) {
        recordError = folderFailure(folder);
        return;
    }
    const Recordings::Files files =
        Recordings::recordingFiles(folder, Recordings::stamp(clipDate(services_.clock->date())), recordDI());
    // The encoded paths are kept in named variables because the engine gets bare pointers into
    // them, which must stay valid through the call. Without a dry file it gets null, not an empty
    // path.
    const QByteArray main = files.main.toUtf8();
    const QByteArray dry = files.dry ? files.dry->toUtf8() : QByteArray();
    std::array<char, kErrorBytes> error{};
    if (vn_engine_record_start(engine, main.constData(), files.dry ? dry.constData() : nullptr, error.data(),
                               kErrorBytes)) {
        lastRecording = files.main;
        transport.recording = true;
        return;
    }
    error.back() = '\0';
    recordError = localizedEngineMessage(QString::fromUtf8(error.data()));
}

void AppModel::revealRecordings() {
    const std::optional<QString> last = lastRecording();
    // Falls through to opening the folder when nothing was recorded yet, the file has gone, or
    // selecting it is unavailable or reports failure.
    if (last && QFileInfo::exists(*last) && recordingsReveal.select && recordingsReveal.select(*last)) return;
    const QString folder = recordingsFolder();
    QDir().mkpath(folder);
    if (recordingsReveal.open) recordingsReveal.open(folder);
}

void AppModel::toggleCapture() {
    if (transport.capturing()) {
        vn_engine_capture_stop(engine);
        transport.capturing = false;
        // The reason is read first but shown last: finishCapture sets its own message for an empty
        // capture, and the loadTrack it calls clears trackError, so a reason assigned earlier
        // would be lost.
        const std::optional<QString> reason = recorderStopReason(true);
        finishCapture();
        if (reason) trackError = reason;
        return;
    }
    trackError = std::nullopt;
    const QString folder = recordingsFolder();
    if (!QDir().mkpath(folder)) {
        trackError = folderFailure(folder);
        return;
    }
    const QString file =
        Recordings::captureFile(folder, Recordings::stamp(clipDate(services_.clock->date())));
    const QByteArray path = file.toUtf8();
    std::array<char, kErrorBytes> error{};
    if (!vn_engine_capture_start(engine, path.constData(), error.data(), kErrorBytes)) {
        error.back() = '\0';
        trackError = localizedEngineMessage(QString::fromUtf8(error.data()));
        return;
    }
    // Set only after the engine has started; finishCapture does nothing without it.
    captureURL = file;
    transport.capturing = true;
    captureTrack = std::nullopt;
    capturePlaying = std::nullopt;
    captureAsked = kDistantPast; // the first poll asks the music players at once
}

void AppModel::finishCapture() {
    if (!captureURL) return;
    // Taking the path out empties captureURL, so a second call for the same capture returns at
    // once and can't store or load the clip twice.
    const QString first = *std::exchange(captureURL, std::nullopt);
    const std::optional<PlayingTrack> track = captureTrack();
    captureTrack = std::nullopt;
    capturePlaying = std::nullopt;

    const QFileInfo info(first);
    // An empty capture is deleted and leaves no record, and the track loaded before stays in
    // place.
    if (!info.exists() || info.size() <= kEmptyCapture) {
        QFile::remove(first);
        trackError = QCoreApplication::translate("AppModel", "Nothing was playing to capture");
        return;
    }

    ClipInfo record;
    record.captured = clipDate(services_.clock->date());
    QString file = first;
    if (track) {
        record.song = track->song;
        record.artist = track->artist;
        record.position = track->position;
        record.player = track->player;
        // The shown name joins the song and the place where the capture began. The file name is
        // built separately by ClipStore, so the two need not match.
        record.name = track->song + QStringLiteral(" - ") + PlayingTrack::clock(track->position);
        const QString folder = info.absolutePath();
        const QString named = QDir(folder).filePath(
            ClipStore::fileName(track->song, track->position, folder) + QStringLiteral(".wav"));
        // A move that fails leaves the clip under its first name.
        if (QFile::rename(first, named)) file = named;
    }
    // The record is stored under the path the file ended up with, and before loading, because
    // loadTrack looks up the kept trim and the shown name by that path. The clip loads at normal
    // speed and pitch without starting to play.
    storeClip(file, record);
    loadTrack(file, 1.0f, 0, {}, false);
}

} // namespace fv

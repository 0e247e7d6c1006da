// What the window's menus and prompts call. Commands whose feature is still to come are left empty here
// and filled in by that feature; the menus already call them, so their titles, shortcuts and enabled
// states stand.
#include "AppModel.h"

#include <QUuid>

namespace fv {

std::optional<Song> AppModel::currentSong() const {
    if (!currentSongID()) return std::nullopt;
    const std::string id = currentSongID()->toStdString();
    for (const Song& song : songs())
        if (song.id == id) return song;
    return std::nullopt;
}

void AppModel::newSong(const QString& name, bool copyingCurrent) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return;
    saveCurrentSong();
    Song song;
    song.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    song.name = trimmed.toStdString();
    song.opened = secondsSince2001(std::chrono::system_clock::now());
    (void)copyingCurrent; // what is on screen goes into the song with the song commands
    songs.modify([&](std::vector<Song>& list) { list.push_back(song); });
    currentSongID = QString::fromStdString(song.id);
    sheetFile = std::nullopt;
    rememberCurrentSong();
}

void AppModel::renameCurrentSong(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !currentSong()) return;
    const std::string id = currentSongID()->toStdString();
    songs.modify([&](std::vector<Song>& list) {
        for (Song& song : list)
            if (song.id == id) song.name = trimmed.toStdString();
    });
    rememberCurrentSong();
}

void AppModel::openSong(const QString& id) {
    saveCurrentSong();
    currentSongID = id;
    rememberCurrentSong();
}

void AppModel::closeSong() {
    saveCurrentSong();
    currentSongID = std::nullopt;
    sheetFile = std::nullopt;
    rememberCurrentSong();
}

void AppModel::rememberCurrentSong() {
    if (!persists) return;
    if (currentSongID())
        settings_->setText(QStringLiteral("session.song"), *currentSongID());
    else
        settings_->remove(QStringLiteral("session.song"));
}

void AppModel::looperCommand(int32_t command) {
    vn_engine_looper_command(engine, command);
}

void AppModel::playTrack(bool playing) {
    vn_engine_track_play(engine, playing);
}

void AppModel::setTrackPitch(int semitones, bool movingChords) {
    (void)movingChords; // the chord book follows the key with the backing tracks
    transport.trackPitch = semitones;
    vn_engine_track_pitch(engine, static_cast<float>(semitones));
}

bool AppModel::stemsReduced() const {
    for (const auto& [stem, level] : stemLevels())
        if (level != StemLevel::full) return true;
    return false;
}

void AppModel::toggleSheetPlay() {
    if (transport.trackLoaded())
        playTrack(!transport.trackPlaying());
    else
        chordBook.lyricsScrolling = !chordBook.lyricsScrolling();
}

void AppModel::openSheetLibrary() {
    if (!showSheetLibrary()) showSheetLibrary = true;
}

void AppModel::checkForUpdates(bool userAsked) {
    if (userAsked && !showUpdate()) showUpdate = true;
}

// Filled in by the backing tracks, recording and capture.
void AppModel::toggleLead() {}
void AppModel::stepTrackSpeed(int) {}
void AppModel::openTrackTrim() {}
void AppModel::chooseTrack() {}
void AppModel::detectChords() {}
void AppModel::toggleCapture() {}
void AppModel::toggleRecording() {}
void AppModel::revealRecordings() {}

// Filled in by the sheet files.
void AppModel::chooseSheetFile() {}
void AppModel::exportSheet() {}

} // namespace fv

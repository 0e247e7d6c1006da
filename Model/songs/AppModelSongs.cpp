// The song list and the open song: opening, making, renaming, closing and deleting songs, the snapshot
// of the screen a song holds, and when "Songs.json" is written.
#include "core/AppModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace fv {
namespace {

const QString kSessionSongKey = QStringLiteral("session.song");
const QString kTrackPathKey = QStringLiteral("track.path");

std::string stdText(const QString& s) {
    return s.toStdString();
}
QString qtext(const std::string& s) {
    return QString::fromStdString(s);
}

// A name made of white space alone comes back empty, which newSong and renameCurrentSong treat as
// no name and ignore.
QString trimmed(const QString& name) {
    return name.trimmed(); // white space and line breaks at both ends
}

} // namespace

// Returns null when no song is open or when the open id is missing from the list. The pointer
// leads into the song list itself, so it must not be used after songs.modify has changed that
// list.
const Song* AppModel::currentSong() const {
    if (!currentSongID()) return nullptr;
    const std::string id = stdText(*currentSongID());
    for (const Song& s : songs())
        if (s.id == id) return &s;
    return nullptr;
}

std::vector<Song> AppModel::recentSongs() const {
    // The list starts reversed so that the stable sort leaves later songs first among equal times.
    // Songs never opened count as minus infinity and sink to the end: A (none), B (10), C (none),
    // D (20) comes out as D, B, C, A.
    std::vector<Song> list(songs().rbegin(), songs().rend());
    std::stable_sort(list.begin(), list.end(), [](const Song& a, const Song& b) {
        return a.opened.value_or(-std::numeric_limits<double>::infinity()) >
               b.opened.value_or(-std::numeric_limits<double>::infinity());
    });
    return list;
}

void AppModel::setUpSongs() {
    // An unreadable file is kept aside (when persisting) so the next save cannot replace the songs.
    SongStore::Loaded loaded = songStore.load(persists);
    if (loaded.error) songError = loaded.error;
    songs = std::move(loaded.songs);

    currentSongID = std::nullopt;
    if (auto stored = settings_->text(kSessionSongKey)) {
        // Text that does not parse as a UUID, or parses as the null one, becomes an empty id. The
        // rest is put in upper case because the ids are compared exactly below.
        const std::string id =
            QUuid::fromString(*stored).isNull() ? std::string() : stdText(stored->toUpper());
        if (Song::isValidID(id))
            for (const Song& s : songs())
                if (s.id == id) {
                    currentSongID = qtext(id);
                    break;
                }
    }

    // Recent tracks whose files are gone are left out of the list in memory; the stored setting
    // itself is not rewritten here.
    QStringList recents;
    for (const QString& path : settings_->texts(QStringLiteral("track.recents")).value_or(QStringList{}))
        if (QFileInfo::exists(path)) recents.append(path);
    recentTracks = recents;
    if (auto folder = settings_->text(QStringLiteral("track.folder"))) trackFolder = *folder;
    setUpSheets();

    // The model outlives its chord book's handler: the book is one of its members.
    chordBook.onChange = [this] { scheduleSave(); };
}

// Fills every screen-held field of `base` and leaves its id, name and opened time alone. That lets
// saveCurrentSong pass in the stored song and compare the result with it. Settings at their
// default are stored as absent: a transposition of 0 becomes none, while 3 stays 3.
Song AppModel::snapshot(Song base) const {
    base.presetID =
        currentPresetID() ? std::optional<std::string>(stdText(*currentPresetID())) : std::nullopt;
    base.values.clear();
    for (const auto& [key, value] : presetValues())
        base.values[stdText(key)] = value;
    // The path is kept only while the user's own IR is in use; one that is merely loaded is not
    // stored.
    base.irPath = usesUserIR() && irPath() ? std::optional<std::string>(stdText(*irPath())) : std::nullopt;
    base.chords = chordBook.chords();
    base.fingerings = chordBook.fingerings();
    base.progression = chordBook.progression();
    base.lyrics = chordBook.lyrics();
    base.lyricsScrollSpeed = chordBook.lyricsScrollSpeed();
    base.chordTranspose =
        chordBook.transposition() != 0 ? std::optional<int>(chordBook.transposition()) : std::nullopt;
    base.rhythmScroll = chordBook.rhythmScroll() ? std::optional<bool>(true) : std::nullopt;
    base.rhythmBarsPerChord = chordBook.rhythmBarsPerChord() != 1
                                  ? std::optional<double>(chordBook.rhythmBarsPerChord())
                                  : std::nullopt;
    const SheetSync& sync = chordBook.sync();
    // A sync with neither anchors nor suggestions is dropped whole, along with its track and
    // match.
    base.sync = sync.anchors.empty() && sync.suggestions.empty() ? std::nullopt : std::optional(sync);
    base.trackPath = trackPath() ? std::optional<std::string>(stdText(*trackPath())) : std::nullopt;
    base.trackSpeed = transport.trackSpeed();
    base.trackPitch = transport.trackPitch() != 0 ? std::optional<int>(transport.trackPitch()) : std::nullopt;
    // Only stems away from full are listed, and when all are at full the song holds no stem map at
    // all.
    std::map<std::string, StemLevel> stems;
    for (const auto& [name, level] : stemLevels())
        if (level != StemLevel::full) stems[stdText(name)] = level;
    base.trackStems = stems.empty() ? std::nullopt : std::optional(std::move(stems));
    return base;
}

// Clears the chords, sheet and track but keeps the preset, its values, the IR path and the lyrics
// scroll speed, so a new empty song starts with the sound that is on screen.
Song AppModel::emptied(Song song) {
    song.chords.clear();
    song.fingerings.clear();
    song.progression = Progression{};
    song.lyrics.clear();
    song.trackSpeed = 1;
    song.chordTranspose.reset();
    song.rhythmScroll.reset();
    song.rhythmBarsPerChord.reset();
    song.sync.reset();
    song.trackPath.reset();
    song.trackPitch.reset();
    song.trackStems.reset();
    return song;
}

void AppModel::forgetTrack() {
    // A load still decoding would bring a track back after it was taken away.
    if (trackLoadJob) trackLoadJob->cancel();
    trackLoadJob.reset();
    trackLoading = false;
    vn_engine_set_track(engine, nullptr, 0, 48000);
    transport.trackLoaded = false;
    transport.trackPlaying = false;
    trackForgotten();
}

// Goes further than forgetTrack, which leaves the path and name: here those go too, with the
// section and the stored path.
void AppModel::unloadTrack() {
    forgetTrack();
    trackPath = std::nullopt;
    trackName = std::nullopt;
    trackError = std::nullopt;
    clearSection();
    if (persists) settings_->remove(kTrackPathKey);
}

void AppModel::clearScreen(const Song& song) {
    stopProgression();
    // While this flag is set saveCurrentSong returns at once. newSong calls this with the old song
    // still open, so a save during the replacement would write the emptied screen over that song.
    loadingSong = true;
    chordBook.replaceContents(song);
    unloadTrack();
    loadingSong = false;
    sheetFile = std::nullopt;
}

// Does nothing for the song already open or for an unknown id. Otherwise the outgoing song is
// saved first, while currentSongID still names it and the screen still shows it.
void AppModel::openSong(const QString& id) {
    if (currentSongID() == id) return;
    const std::string key = stdText(id);
    auto found = std::find_if(songs().begin(), songs().end(), [&](const Song& s) { return s.id == key; });
    if (found == songs().end()) return;

    saveCurrentSong();
    stopProgression();
    // The save above may have replaced the list: look the song up again.
    found = std::find_if(songs().begin(), songs().end(), [&](const Song& s) { return s.id == key; });
    // A copy, since the list may change while the song is being put on screen.
    const Song song = *found;

    // Set before the id changes: from here until the track is shown, the screen is a mix of two
    // songs, and a save would store that mix under the new id.
    loadingSong = true;
    currentSongID = id;
    sheetFile = std::nullopt;
    // A song without stored values leaves the sound on screen as it is, preset and IR included.
    if (!song.values.empty()) {
        std::map<QString, float> values;
        for (const auto& [k, v] : song.values)
            values[qtext(k)] = v;
        apply(values, true);
        currentPresetID = song.presetID ? OptionalText(qtext(*song.presetID)) : std::nullopt;
        // The IR is loaded again only if the song names a different one from the current path.
        if (song.irPath && irPath() != qtext(*song.irPath)) loadIR(qtext(*song.irPath), false);
        refreshModified();
    }
    chordBook.replaceContents(song);
    std::map<QString, StemLevel> stems;
    for (const auto& [name, level] : song.trackStems.value_or(std::map<std::string, StemLevel>{}))
        stems[qtext(name)] = level;
    showTrack(song.trackPath ? OptionalText(qtext(*song.trackPath)) : std::nullopt, song.trackSpeed,
              song.trackPitch.value_or(0), stems);
    loadingSong = false;

    // The opening time is stamped once the song is on screen; recentSongs sorts by it, and
    // rememberCurrentSong below writes it out.
    songs.modify([&](std::vector<Song>& list) {
        for (Song& s : list)
            if (s.id == key) {
                s.opened = secondsSince2001(services_.clock->date());
                break;
            }
    });
    rememberCurrentSong();
}

// The new song is built from the screen, so with `copyingCurrent` it takes over everything shown.
// Without it, both the song and the screen are emptied. The old song is saved first in either
// case.
void AppModel::newSong(const QString& name, bool copyingCurrent) {
    const QString clean = trimmed(name);
    if (clean.isEmpty()) return;
    saveCurrentSong();

    Song blank;
    blank.id = SongStore::newID();
    blank.name = stdText(clean);
    Song song = snapshot(blank);
    song.opened = secondsSince2001(services_.clock->date());
    if (!copyingCurrent) {
        song = emptied(std::move(song));
        clearScreen(song);
    }
    songs.modify([&](std::vector<Song>& list) { list.push_back(song); });
    // The id moves to the new song only after it is in the list, so currentSong can find it. With
    // an emptied screen, no save may run between clearScreen and this line, or the old song would
    // take the empty contents.
    currentSongID = qtext(song.id);
    sheetFile = std::nullopt;
    rememberCurrentSong();
}

// Changes the name only, without taking a snapshot of the screen. Names are not checked for
// duplicates, since songs are told apart by id.
void AppModel::renameCurrentSong(const QString& name) {
    const QString clean = trimmed(name);
    if (clean.isEmpty() || !currentSong()) return;
    const std::string id = stdText(*currentSongID());
    songs.modify([&](std::vector<Song>& list) {
        for (Song& s : list)
            if (s.id == id) {
                s.name = stdText(clean);
                break;
            }
    });
    rememberCurrentSong();
}

// The save has to come before the id is cleared, as saveCurrentSong finds its song through it. The
// screen keeps its contents.
void AppModel::closeSong() {
    saveCurrentSong();
    currentSongID = std::nullopt;
    sheetFile = std::nullopt;
    rememberCurrentSong();
}

void AppModel::closeSongAndClear() {
    closeSong();
    // This song never joins the list; it only carries the emptied contents to clearScreen. With no
    // song open by then, the clearing cannot reach a stored one.
    Song blank;
    blank.id = SongStore::newID();
    clearScreen(emptied(snapshot(blank)));
}

// Nothing is saved first, as the song is going away. The screen keeps its contents, now belonging
// to no song.
void AppModel::deleteCurrentSong() {
    if (!currentSongID()) return;
    const std::string id = stdText(*currentSongID());
    songs.modify(
        [&](std::vector<Song>& list) { std::erase_if(list, [&](const Song& s) { return s.id == id; }); });
    currentSongID = std::nullopt;
    sheetFile = std::nullopt;
    rememberCurrentSong();
}

void AppModel::saveCurrentSong() {
    if (!persists || loadingSong) return;
    const Song* stored = currentSong();
    if (!stored) return;
    Song fresh = snapshot(*stored);
    // Without a difference nothing is written, so calling this often costs a snapshot and a
    // comparison but no file write.
    if (fresh == *stored) return;
    // Copied because `stored` points into the list that is about to be modified.
    const std::string id = stored->id;
    songs.modify([&](std::vector<Song>& list) {
        for (Song& s : list)
            if (s.id == id) {
                s = std::move(fresh);
                break;
            }
    });
    saveSongs();
}

// Keeps the stored session in step with currentSongID, so setUpSongs reopens the same song or
// none. It also writes the song list, which is why callers that changed the list end with it.
void AppModel::rememberCurrentSong() {
    if (!persists) return;
    if (currentSongID())
        settings_->setText(kSessionSongKey, *currentSongID());
    else
        settings_->remove(kSessionSongKey);
    saveSongs();
}

} // namespace fv

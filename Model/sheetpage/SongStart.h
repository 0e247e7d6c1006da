// The song start page, decided without widgets: its heading and the label over the buttons by whether
// songs exist, what each song's tile says, and the "New Song…" button's naming prompt.
#pragma once

#include <QString>

#include <string>

namespace fv {

class AppModel;
struct Song;

namespace SongStart {

inline constexpr int kTileMinWidth = 220;
inline constexpr int kTileMaxWidth = 320;
inline constexpr int kTileSpacing = 10;
inline constexpr int kChordsShown = 8;

QString title(bool hasSongs);
QString beginLabel(bool hasSongs);
QString explanation();
QString newSongTitle();
QString newSongHelp();
QString playHint();

struct Tile {
    std::string id;
    QString name;
    QString track;         // the backing track's name, or "No backing track"
    bool trackDim = false; // the song has no backing track
    QString tone;          // the preset's name, or "Its own tone"
    QString chords;        // the first eight chords' display names; empty for a song without chords
    bool operator==(const Tile&) const = default;
};
Tile tile(const AppModel& model, const Song& song);

// "New Song…": the window asks for a name, then keeps what is set up now as that song.
void newSong(AppModel& model);

} // namespace SongStart

} // namespace fv

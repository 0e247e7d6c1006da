// What is kept about a track file the program made itself (a capture, a region saved as a track) or one
// the player named or trimmed: `ClipInfo`, stored by absolute path in "Clips.json". And the song a music
// player reports, `PlayingTrack`.
#pragma once

#include "core/StoreFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <map>
#include <optional>

namespace fv {

struct ClipInfo {
    std::optional<QString> name{};       // the player's name for it, or the one suggested at capture
    std::optional<QString> song{};       // the song that was playing when the capture began
    std::optional<QString> artist{};     // its artist; may be empty
    std::optional<double> position{};    // seconds into that song where the file begins
    std::optional<QString> player{};     // the music player that reported the song
    std::optional<QDateTime> captured{}; // when the clip was made, UTC to the second
    std::optional<double> trimStart{};   // the kept trim, seconds from the start of the file
    std::optional<double> trimEnd{};
    std::optional<bool> imported{}; // true: the player's own file, not a clip

    bool operator==(const ClipInfo&) const = default;

    // The trim start and end both present with start < end.
    bool hasKeptTrim() const;
    // "Song - 01:23" from the song and where the kept stretch starts in it; the song alone without a
    // position; none without a song.
    std::optional<QString> suggestedName() const;
    // The artist and that clock, joined by " · "; none when there is neither.
    std::optional<QString> detail() const;
    // A record of the player's own file with neither a name nor a kept trim: nothing worth keeping.
    bool isEmpty() const;
};

using ClipMap = std::map<QString, ClipInfo>;

// A capture date as records keep it: UTC, to the second.
QDateTime clipDate(std::chrono::system_clock::time_point when);

struct PlayingTrack {
    QString song;        // trimmed, never empty
    QString artist;      // trimmed; may be empty
    double position = 0; // seconds into the song, finite and not negative
    QString player;

    bool operator==(const PlayingTrack&) const = default;

    // "01:23" below an hour, "1:02:03" from an hour on, "00:00" below zero; seconds rounded down.
    static QString clock(double seconds);
};

// File names made from names the player sees, shared by clips and trimmed tracks.
namespace FileNames {
// `name` with "/", ":", "\", line feeds, carriage returns and tabs made "-", spaces and tabs trimmed from
// both ends, and its first `characters` characters kept.
QString safeStem(const QString& name, int characters);
// `stem`, else "stem (2)", "stem (3)", …: the first whose ".wav" file is not in `folder`.
QString freeWav(const QString& stem, const QString& folder);
} // namespace FileNames

// "Clips.json": every record in one pretty-printed object with sorted keys, replaced whole and
// atomically.
class ClipStore {
public:
    explicit ClipStore(QString url);
    const QString& url() const { return file_.path(); }

    struct Loaded {
        ClipMap clips;                  // empty when the file is missing or unreadable
        std::optional<QString> error;   // for the player: the file was there but could not be read
        std::optional<QString> movedTo; // where the unreadable file was kept
    };
    // Reads the records; a file that does not decode as a whole is logged and, with
    // `moveAsideUnreadable`, kept aside as "Clips.unreadable-<time>.json" so the next save cannot replace
    // it; while it stays in place saving refuses.
    Loaded load(bool moveAsideUnreadable = true);
    // Writes every record. On failure the old file stays, the line "Fretvane: couldn't save clip names: "
    // and the reason are logged and the reason is returned.
    std::optional<QString> save(const ClipMap& clips);

    static QByteArray encode(const ClipMap& clips);
    // None, with the reason in `why`, when the bytes are not an object of records.
    static std::optional<ClipMap> decode(const QByteArray& bytes, QString* why = nullptr);

    // A free file name, without extension, in `folder` for a clip of `song` from `position`: the song
    // with "/", ":", "\", line breaks and tabs made "-", trimmed, its first 80 characters, then " - " and
    // the clock with "." for ":"; " (2)", " (3)", ... added while that ".wav" exists.
    static QString fileName(const QString& song, double position, const QString& folder);

private:
    StoreFile::KeptFile file_;
};

} // namespace fv

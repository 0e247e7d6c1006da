// "Songs.json": every saved song in one pretty-printed JSON array with sorted keys, under the XDG data
// folder, always replaced whole by an atomic write.
#pragma once

#include "song/Song.h"

#include "core/StoreFile.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace fv {

class SongStore {
public:
    // `url` empty: "Fretvane/Songs.json" under the XDG data folder.
    explicit SongStore(QString url = {});

    static QString defaultUrl();
    const QString& url() const { return file_.path(); }

    struct Loaded {
        std::vector<Song> songs;        // none when the file is missing or unreadable
        std::optional<QString> error;   // for the player: the file was there but could not be read
        std::optional<QString> movedTo; // where the unreadable file was kept
    };

    // Reads the songs. A file that exists but does not read or decode as a whole (one bad song makes it
    // all unreadable) is logged and, with `moveAsideUnreadable`, renamed to
    // "Songs.unreadable-<time>.json" so the next save cannot overwrite it; while that rename has not
    // succeeded, saving refuses.
    Loaded load(bool moveAsideUnreadable = true);

    // Writes `songs` as the whole file, creating its folder. On failure the old file stays, the reason
    // is logged and returned.
    std::optional<QString> save(const std::vector<Song>& songs);

    // The text the player sees when saving failed.
    static QString saveErrorText(const QString& reason);

    // A new random song identifier in its stored form (upper-case hexadecimal, 8-4-4-4-12).
    static std::string newID();

private:
    StoreFile::KeptFile file_;
};

} // namespace fv

// The player's own presets in "UserPresets.json": one JSON array, written whole and atomically.
#pragma once

#include "rig/Preset.h"

#include "core/StoreFile.h"

#include <QString>

#include <optional>
#include <vector>

namespace fv {

class PresetStore {
public:
    // `url` empty: "Fretvane/UserPresets.json" under the XDG data folder.
    explicit PresetStore(QString url = {});

    static QString defaultUrl();
    const QString& url() const { return file_.path(); }

    struct Loaded {
        std::vector<Preset> presets;    // none when the file is missing or unreadable
        std::optional<QString> error;   // for the player: the file was there but could not be read
        std::optional<QString> movedTo; // where the unreadable file was kept
    };

    // Reads the user presets. A file that exists but does not read or decode as a whole is logged and,
    // with `moveAsideUnreadable`, renamed to "UserPresets.unreadable-<time>.json" so the next save
    // cannot overwrite it; while that rename has not succeeded, saving refuses.
    Loaded load(bool moveAsideUnreadable = true);

    // Writes `presets` as the whole file. On failure the old file stays, the reason is logged and
    // returned.
    std::optional<QString> save(const std::vector<Preset>& presets);

    // The text the player sees when saving failed.
    static QString saveErrorText(const QString& reason);

private:
    StoreFile::KeptFile file_;
};

} // namespace fv

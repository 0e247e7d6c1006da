// An installed preset or impulse-response pack, one folder under "Packs".
#pragma once

#include "rig/Preset.h"

#include <QString>

#include <optional>
#include <vector>

namespace fv {

// One impulse response of a pack.
struct PackIR {
    QString name; // the file's name without its extension
    QString path; // absolute, inside the installed pack
    bool operator==(const PackIR&) const = default;
};

struct TonePack {
    QString id; // the pack folder's name
    QString name;
    std::optional<QString> author;
    QString folder;
    std::vector<Preset> presets; // ids "pack:<id>:<index in the manifest>"
    std::vector<PackIR> irs;     // in display order
    bool operator==(const TonePack&) const = default;
};

// Why a pack can't be installed.
enum class PackError {
    empty,      // no usable preset and no impulse response
    tooBig,     // more than the installation's budget to copy
    unreadable, // missing, unreadable, not a ZIP archive, too large a file, or an entry that won't extract
};

} // namespace fv

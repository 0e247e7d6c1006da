// An installed preset or impulse-response pack, one folder under "Packs".
#pragma once

#include "Preset.h"

#include <QString>

#include <optional>
#include <vector>

namespace fv {

struct TonePack {
    QString id; // the pack folder's name
    QString name;
    std::optional<QString> author;
    QString folder;
    std::vector<Preset> presets;
    bool operator==(const TonePack&) const = default;
};

} // namespace fv

// Asking the player for a file: the model says what it wants, the view layer shows the panel.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace fv {

struct OpenPanelRequest {
    QString message;     // shown above the files, localised
    QStringList filters; // name filters as "Audio files (*.wav *.aiff)"; the first is selected
    QString folder;      // where the panel starts; empty: wherever the panel likes
};

// The chosen file's path, or none when the player cancelled.
using OpenPanel = std::function<std::optional<QString>(const OpenPanelRequest&)>;

} // namespace fv

// What the update panel and the header's update badge show for each update state, and what their
// buttons do: decided here, painted by Views/updates.
#pragma once

#include "core/ModelTypes.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fv {

struct UpdatePanel {
    enum class Tint { secondary, accent, warn, ok };
    enum class Action { later, restartAndUpdate, download, checkNow, ok };
    enum class Key { none, returnKey, escape };

    struct Button {
        Action action;
        QString title;
        Key key = Key::none;
        bool operator==(const Button&) const = default;
    };

    QString symbol;
    Tint tint = Tint::secondary;
    QString title;
    QString detail;
    QStringList notes; // shown in a box only when not empty
    bool spinner = false;
    bool bar = false;
    std::vector<Button> buttons;

    // The panel for `state`, with the running copy's version and build in its version line.
    static UpdatePanel of(const UpdateState& state, const QString& version, qint64 build);

    // "You have version V (B)."
    static QString versionLine(const QString& version, qint64 build);
    // The automatic-check box and its help text, naming the feed's host.
    static QString automaticTitle();
    static QString automaticHelp(const QString& host);
};

// The header's badge: "Update to V" while a release is staged or must be installed by hand; none
// otherwise.
struct UpdateBadgeLook {
    QString title;
    QString help;
    QString symbol;
    static std::optional<UpdateBadgeLook> of(const UpdateState& state);
};

} // namespace fv

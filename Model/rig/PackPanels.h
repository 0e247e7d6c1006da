// What the pack commands ask of the view layer: the open and save panels, the removal alert and showing a
// folder in the file manager. The views set them; tests hand in their own.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace fv {

struct PackOpenRequest {
    QString message;     // above the files, localised
    QString button;      // the confirming button's text
    QStringList filters; // name filters as "Packs (*.vanepack *.zip)"; folders may be chosen too
};

struct PackSaveRequest {
    QString message;
    QString defaultName; // with its extension
    QStringList filters; // the first is selected; other types stay allowed
};

struct ConfirmRequest {
    QString message;
    QString informative;
    QString confirm; // the first button, the default
    QString cancel;
};

struct PackPanels {
    // The chosen files and folders in the panel's order; empty when the player cancelled.
    std::function<QStringList(const PackOpenRequest&)> open;
    // The chosen file, or none when the player cancelled.
    std::function<std::optional<QString>(const PackSaveRequest&)> save;
    // True when the player chose the confirming button.
    std::function<bool(const ConfirmRequest&)> confirm;
    // Shows the folder in the file manager (the views use QDesktopServices, never a command line).
    std::function<void(const QString& folder)> reveal;
    // The logged-in user's full name; empty: the account's own.
    std::function<QString()> userFullName;
};

// The account's full name from the password database (the first field of its comment), else its
// login name.
QString accountFullName();

} // namespace fv

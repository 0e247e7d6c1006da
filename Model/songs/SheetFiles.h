// Sheet files on the model: what the last opened or exported file put on screen, what the sheet commands
// ask of the view layer (panels, alerts, the Guitar Pro part chooser, the file manager), and the listing
// of the sheet folder in the file manager's order.
#pragma once

#include "core/OpenPanel.h"
#include "notation/Chord.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fv {

// What one opened or exported file put on screen, so that the next file can undo it and the model can
// tell whether the screen still shows the file unchanged.
struct SheetFileTrace {
    QString path;
    std::string text;                       // the sheet text put into the chord book
    std::optional<std::string> progression; // the progression text the file put on screen
    std::vector<Chord> chords;              // the chords the file added to the chord book

    bool operator==(const SheetFileTrace&) const = default;
};

struct SheetSaveRequest {
    QString message;
    QString defaultName; // with its extension
    QStringList filters; // the first is selected; other types stay allowed
    QString folder;      // where the panel starts; empty: wherever the panel likes
};

struct FolderRequest {
    QString message;
    QString button; // the confirming button's text
    QString folder; // where the panel starts; empty: wherever the panel likes
};

struct AlertRequest {
    QString message;
    QString informative;
    QStringList buttons; // the first is the default, the last cancels
};

struct PartChoiceRequest {
    QString message;
    QString informative;
    QStringList items; // one per part on offer, in order
    int selected = 0;  // the item selected first
    QString confirm;
    QString cancel;
};

// What the sheet commands ask of the view layer. The views set them; tests hand in their own. A prompt
// that is not set counts as cancelled.
struct SheetPrompts {
    // The chosen file, or none when the player cancelled.
    std::function<std::optional<QString>(const OpenPanelRequest&)> openFile;
    std::function<std::optional<QString>(const SheetSaveRequest&)> saveFile;
    std::function<std::optional<QString>(const FolderRequest&)> chooseFolder;
    // The index of the button pressed; none when the alert was closed otherwise.
    std::function<std::optional<int>(const AlertRequest&)> alert;
    // The index of the chosen item; none when cancelled.
    std::function<std::optional<int>(const PartChoiceRequest&)> choosePart;
    // Shows a folder in the file manager.
    std::function<void(const QString& folder)> reveal;
};

namespace SheetLibrary {

inline constexpr int kMaxFiles = 5000;
// The folder's own items are at depth 1; folders at this depth are not entered.
inline constexpr int kMaxDepth = 4;

// Whether the file's extension, lower-cased, is that of a sheet text or a Guitar Pro file.
bool isSheetFile(const QString& path);

// The sheet files under `folder` down to kMaxDepth, skipping names that start with "." and never entering
// a symbolic link to a folder; the walk stops at `limit` files. Sorted by file name in the file manager's
// order, equal names in the walk's order. A folder that cannot be read gives an empty list.
QStringList list(const QString& folder, int limit = kMaxFiles);

// File paths sorted by their file names as a file manager shows them: ignoring case, numbers by value;
// stable for equal names.
void sortByFileName(QStringList& paths);

} // namespace SheetLibrary

// The file name proposed for an exported sheet: "/" and ":" become "-", then ".cho".
QString exportFileName(const QString& title);

// A whole decimal number with an optional sign and nothing else ("3", "+3", "-3"); none otherwise.
std::optional<long long> wholeNumber(const QString& text);

} // namespace fv

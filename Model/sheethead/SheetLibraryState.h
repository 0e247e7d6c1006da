// The sheet library, decided without widgets: its search text and the folder's files as last listed,
// what it lists under "OPENED LATELY" and under the folder's heading after the search, each row's look,
// the notice when the folder part is empty, and what its buttons and rows do. The popover paints it.
// Main thread only.
#pragma once

#include "core/Observable.h"
#include "songs/SheetFiles.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace fv {

class AppModel;

struct SheetLibraryRow {
    QString path;
    QString name;                  // the file name without its extension
    std::optional<QString> folder; // the folder holding it, when that is not the sheet folder
    bool onScreen = false;         // the sheet shown is this file's text, unchanged
    bool operator==(const SheetLibraryRow&) const = default;
};

struct SheetLibraryListing {
    std::vector<SheetLibraryRow> recent; // under "OPENED LATELY", absent when empty
    QString folderTitle;                 // "IN " and the folder's name in capitals
    std::vector<SheetLibraryRow> others; // the folder's other files
    std::optional<QString> notice;       // when `others` is empty
};

namespace SheetLibraryRules {

// The name of the folder holding `path`, unless that folder is the sheet folder (both standardised).
std::optional<QString> folderOf(const QString& path, const QString& sheetFolder);

// The paths whose file name, or whose folder's name by `folderOf`, holds the search (spaces and tabs
// trimmed from its ends) in any letter case; all of them for an empty search. The order is kept.
QStringList filtered(const QStringList& paths, const QString& search, const QString& sheetFolder);

// The sheet on screen is the last opened file's text, unchanged.
bool onScreen(const QString& path, const std::optional<SheetFileTrace>& file, const std::string& lyrics);

// The recent sheets, then the folder's files not among them, both searched.
SheetLibraryListing listing(const QStringList& recentSheets, const QStringList& library,
                            const QString& sheetFolder, const QString& search,
                            const std::optional<SheetFileTrace>& file, const std::string& lyrics);

QString recentTitle();
QString searchPrompt();
QString openFile();
QString openFileHelp();
QString showFolder();
QString showFolderHelp(const QString& folder);
QString changeFolder();
QString changeFolderHelp(const QString& folder);

} // namespace SheetLibraryRules

class SheetLibraryState {
public:
    explicit SheetLibraryState(AppModel& model);

    AppModel& model;
    Observed<QString> search;
    Observed<QStringList> library; // the folder's sheet files as last listed

    SheetLibraryListing listing() const;

    // The library comes on screen: lists the folder and clears an old sheet error.
    void appear();
    // Closes the library, then asks for a file once the current event is over.
    void openFile();
    void showFolder();
    // Asks for another folder and lists it again, whether or not it changed.
    void changeFolder();
    // Closes the library, then opens the row's file once the current event is over.
    void open(const QString& path);
};

} // namespace fv

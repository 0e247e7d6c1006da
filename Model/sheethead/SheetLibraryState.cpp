/*
 * Turns lists of file paths into the library's rows, heading and notice, and carries out its
 * buttons. The rules are plain functions of their arguments; the state object keeps the search
 * text and the last folder listing and hands them over together with the model's current values
 * whenever a listing is asked for. The folder is listed again in `appear` and `changeFolder`, not
 * while the user types.
 */
#include "sheethead/SheetLibraryState.h"

#include "core/AppModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace fv {
namespace SheetLibraryRules {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("SheetLibraryView", text);
}

// Brings different spellings of a folder to one form for comparing: "/music/old/../sheets/"
// becomes "/music/sheets". It works on the text of the path and does not resolve symbolic links.
QString standardised(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Spaces and tabs off both ends; line breaks stay.
QString trimmedQuery(const QString& search) {
    // `from` and `to` close in on the text: " am" and a tab end at 1 and 3, which leaves "am". In
    // an all-blank text they meet and the result is empty.
    qsizetype from = 0;
    qsizetype to = search.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(search[from]))
        ++from;
    while (to > from && blank(search[to - 1]))
        --to;
    return search.mid(from, to - from);
}

SheetLibraryRow row(const QString& path, const QString& sheetFolder,
                    const std::optional<SheetFileTrace>& file, const std::string& lyrics) {
    // `completeBaseName` drops only the last extension, so "Song.v2.cho" is shown as "Song.v2".
    return {path, QFileInfo(path).completeBaseName(), folderOf(path, sheetFolder),
            onScreen(path, file, lyrics)};
}

} // namespace

// Only the nearest folder is named: with the sheet folder "/sheets", the file
// "/sheets/Rock/Slow/a.cho" gives "Slow".
std::optional<QString> folderOf(const QString& path, const QString& sheetFolder) {
    const QString holder = standardised(QFileInfo(path).absolutePath());
    if (holder == standardised(sheetFolder)) return std::nullopt;
    return QFileInfo(holder).fileName();
}

QStringList filtered(const QStringList& paths, const QString& search, const QString& sheetFolder) {
    const QString query = trimmedQuery(search);
    if (query.isEmpty()) return paths;
    QStringList kept;
    for (const QString& path : paths) {
        // The extension takes part in the match although the row does not show it, so "gp5" finds
        // such files. The `continue` keeps a path from being added twice when its folder matches
        // as well.
        if (QFileInfo(path).fileName().contains(query, Qt::CaseInsensitive)) {
            kept.append(path);
            continue;
        }
        const std::optional<QString> folder = folderOf(path, sheetFolder);
        if (folder && folder->contains(query, Qt::CaseInsensitive)) kept.append(path);
    }
    return kept;
}

// The text is compared as well as the path, so an edit clears the mark and undoing that edit
// brings it back.
bool onScreen(const QString& path, const std::optional<SheetFileTrace>& file, const std::string& lyrics) {
    return file && file->path == path && file->text == lyrics;
}

SheetLibraryListing listing(const QStringList& recentSheets, const QStringList& library,
                            const QString& sheetFolder, const QString& search,
                            const std::optional<SheetFileTrace>& file, const std::string& lyrics) {
    SheetLibraryListing out;
    for (const QString& path : filtered(recentSheets, search, sheetFolder))
        out.recent.push_back(row(path, sheetFolder, file, lyrics));
    QStringList others;
    for (const QString& path : library)
        if (!recentSheets.contains(path)) others.append(path);
    for (const QString& path : filtered(others, search, sheetFolder))
        out.others.push_back(row(path, sheetFolder, file, lyrics));
    out.folderTitle = tr("IN %1").arg(QFileInfo(sheetFolder).fileName().toUpper());
    // Looks at the folder's part alone, so it can stand below recent rows that do match the
    // search.
    if (out.others.empty())
        out.notice =
            search.isEmpty()
                ? tr("Nothing else here yet. Export a sheet to this folder, or put ChordPro files (.cho, "
                     ".crd, .pro), Guitar Pro files (.gp, .gpx, .gp5, .gp4) and chord sheets or tabs "
                     "saved as text in it.")
                : tr("No sheets match “%1”.").arg(search);
    return out;
}

QString recentTitle() {
    return tr("OPENED LATELY");
}
QString searchPrompt() {
    return tr("Search sheets");
}
QString openFile() {
    return tr("Open File…");
}
QString openFileHelp() {
    return tr("Open a sheet from anywhere on this computer");
}
QString showFolder() {
    return tr("Show Folder");
}
QString showFolderHelp(const QString& folder) {
    return tr("Open %1 in the file manager").arg(folder);
}
QString changeFolder() {
    return tr("Change Folder…");
}
QString changeFolderHelp(const QString& folder) {
    return tr("Now listing %1").arg(folder);
}

} // namespace SheetLibraryRules

SheetLibraryState::SheetLibraryState(AppModel& m) : model(m) {}

SheetLibraryListing SheetLibraryState::listing() const {
    return SheetLibraryRules::listing(model.recentSheets(), library(), model.sheetFolder(), search(),
                                      model.sheetFile(), model.chordBook.lyrics());
}

// Clears the search as well, so that words typed last time do not hide files in the new listing.
void SheetLibraryState::appear() {
    search = QString();
    library = model.librarySheets();
    model.sheetError = std::nullopt;
}

void SheetLibraryState::openFile() {
    model.showSheetLibrary = false;
    // The timer captures the model and not `this`, so the call still works if closing the library
    // destroys this object. With the model as context, the call is dropped if the model goes
    // first.
    AppModel* m = &model;
    QTimer::singleShot(0, m, [m] { m->chooseSheetFile(); });
}

void SheetLibraryState::showFolder() {
    model.revealSheetFolder();
}

void SheetLibraryState::changeFolder() {
    model.chooseSheetFolder();
    // Read after the choice, since a listing taken before it would show the old folder's files.
    // The search text is kept and applies to the new list.
    library = model.librarySheets();
}

void SheetLibraryState::open(const QString& path) {
    model.showSheetLibrary = false;
    AppModel* m = &model;
    // `path` is captured by value because the caller's string may be gone when the timer fires.
    QTimer::singleShot(0, m, [m, path] { m->openSheet(path); });
}

} // namespace fv

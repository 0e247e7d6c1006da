// Sheet files: opening a ChordPro, chord-sheet, tab or Guitar Pro file with the questions it needs,
// putting what it holds on screen (and taking the last file's untouched additions away), exporting the
// sheet as ChordPro, the recent sheets and the sheet folder with its library.
#include "core/AppModel.h"
#include "core/Localization.h"
#include "core/StoreFile.h"
#include "gp/GuitarPro.h"
#include "text/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

using namespace std::chrono_literals;

const QString kRecentsKey = QStringLiteral("sheet.recents");
const QString kFolderKey = QStringLiteral("sheet.folder");
constexpr qsizetype kRecentsKept = 20;
constexpr auto kLibraryDelay = 200ms; // the song page comes on screen before its library opens

QString localized(const char* text) {
    return QCoreApplication::translate("AppModel", text);
}

// For a sheet that is already parsed; the overload below takes raw text.
bool hasContent(const LyricSheet& sheet) {
    return std::any_of(sheet.lines.begin(), sheet.lines.end(),
                       [](const LyricLine& l) { return !l.isBlank(); });
}

// Whether the text parses to a line that is not blank, without parsing a whole long sheet: a line that
// holds anything but blanks and is no "{…}" directive always makes a tab block, a heading or a lyric line.
// Only a text of directives and blank lines is parsed to see what its directives give.
bool hasContent(std::string_view sheetText) {
    // The bound includes the size, so an empty last line is visited too. When no line break is
    // left, end is the text's size and start moves one past it, which ends the loop.
    for (size_t start = 0; start <= sheetText.size();) {
        const size_t end = std::min(sheetText.find('\n', start), sheetText.size());
        const std::string_view line = text::trimBlanks(sheetText.substr(start, end - start));
        // A lone "{" counts as content, since it doesn't also end in "}".
        if (!line.empty() && !(line.front() == '{' && line.back() == '}')) return true;
        start = end + 1;
    }
    return hasContent(LyricSheet(sheetText));
}

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The message for a file that could not be read; `name` is its file name with the extension.
QString readFailure(const SheetFile::Error& error, const QString& name) {
    if (const auto* own = std::get_if<SheetFile::ReadError>(&error)) {
        if (*own == SheetFile::ReadError::tooBig)
            return localized("%1 is too big to be a song sheet").arg(name);
        return localized("%1 isn't a text file").arg(name);
    }
    if (const auto* gp = std::get_if<GuitarProError>(&error)) {
        if (gp->kind == GuitarProError::Case::unsupported)
            return localized("%1 is from a version of Guitar Pro that Fretvane can't read").arg(name);
        return localized("%1 isn't a Guitar Pro file Fretvane can read").arg(name);
    }
    // Any other kind of error gets this general message.
    return localized("Couldn't open %1").arg(name);
}

// Takes what follows the last dot, so "Song.tab.GP5" gives "gp5" and the letter case of a file
// name doesn't matter to the caller.
QString lowerSuffix(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

} // namespace

// A language chosen for the app stands alone; only without one does the system's whole list, in
// its order, apply. openSheet hands the result to the Guitar Pro reader.
std::vector<std::string> AppModel::preferredLanguages() const {
    QStringList languages;
    if (const std::optional<QString> chosen = AppLanguage::atLaunch(settings()))
        languages = {*chosen};
    else
        languages = QLocale::system().uiLanguages();
    std::vector<std::string> out;
    for (const QString& language : languages)
        out.push_back(language.toStdString());
    return out;
}

void AppModel::openSheetLibrary() {
    if (chordBook.editingText()) return;
    if (chordBook.lyricsVisible()) {
        // The flag is set only when it is off, both here and in the delayed call, which looks
        // again because the library may have been opened during the wait.
        if (!showSheetLibrary()) showSheetLibrary = true;
        return;
    }
    chordBook.lyricsVisible = true;
    libraryWork->schedule(kLibraryDelay, [this] {
        if (!showSheetLibrary()) showSheetLibrary = true;
    });
}

void AppModel::chooseSheetFile() {
    // While the sheet's text is being edited no file may be opened, since it would replace the
    // sheet under the editor; openSheet checks this again for callers that bring a path of their
    // own.
    if (chordBook.editingText() || !sheetPrompts.openFile) return;
    OpenPanelRequest request;
    request.message = localized(
        "Choose a song sheet: a ChordPro file, a chord sheet or tab saved as text, or a Guitar Pro file");
    // Plain text first, then the sheet extensions and the Guitar Pro ones, each in ascending order.
    QStringList patterns{QStringLiteral("*.txt")};
    for (const std::string& extension : SheetFile::extensions())
        if (extension != "txt") patterns.append(QStringLiteral("*.") + QString::fromStdString(extension));
    std::vector<std::string> gp(GuitarPro::extensions.begin(), GuitarPro::extensions.end());
    std::sort(gp.begin(), gp.end());
    for (const std::string& extension : gp)
        patterns.append(QStringLiteral("*.") + QString::fromStdString(extension));
    // Qt's form for a file filter: a label, then the patterns in parentheses, separated by spaces.
    request.filters = {localized("Song sheets") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')')};
    // Starts in the folder of the most recent sheet, otherwise in the sheet folder if it exists;
    // with neither, the request's folder stays unset.
    if (!recentSheets().isEmpty())
        request.folder = QFileInfo(recentSheets().front()).absolutePath();
    else if (QFileInfo(sheetFolder()).isDir())
        request.folder = sheetFolder();
    if (const std::optional<QString> chosen = sheetPrompts.openFile(request); chosen && !chosen->isEmpty())
        openSheet(*chosen);
}

// Reads the file completely, then asks about the sheet on screen, and only then shows it. A file
// that can't be read, or has nothing in it, leaves the sheet as it was and sets sheetError;
// cancelling a question leaves it too, without a new message.
void AppModel::openSheet(const QString& path) {
    if (chordBook.editingText()) return;
    const QFileInfo file(path);
    const QString name = file.fileName();
    const QString title = file.completeBaseName();

    std::optional<ImportedSheet> read;
    // The extension alone decides which reader gets the file.
    if (GuitarPro::isExtension(lowerSuffix(path).toStdString())) {
        const SheetFile::Result<GPSong> song = SheetFile::readGuitarPro(fsPath(path), preferredLanguages());
        if (!song) {
            sheetError = readFailure(song.error(), name);
            return;
        }
        const std::optional<int> track = chooseTrack(song.value(), title);
        // Either the player chose no part, or there was none to choose and chooseTrack has already
        // set sheetError.
        if (!track) return;
        read = song.value().sheet(*track);
    } else {
        const SheetFile::ReadResult text = SheetFile::read(fsPath(path));
        if (!text) {
            sheetError = readFailure(text.error(), name);
            return;
        }
        read = text.sheet();
    }

    // Must come before mayReplaceSheet: the player shouldn't be asked to give up a sheet for an
    // empty file, and one of the answers there closes the open song.
    if (!hasContent(read->text)) {
        sheetError = localized("%1 has nothing in it").arg(name);
        return;
    }
    if (!mayReplaceSheet(title)) return;
    show(*read, path);
    // Reached only once the sheet is shown, so refused and unreadable files don't enter the recent
    // list.
    noteRecentSheet(path);
}

// Returns an index into song.tracks, counted from 0, or none when there is nothing to show or no
// choice was made. A single fretted part is taken without asking.
std::optional<int> AppModel::chooseTrack(const GPSong& song, const QString& title) {
    const std::vector<int> fretted = song.fretted();
    if (fretted.size() == 1) return fretted.front();
    if (fretted.empty()) {
        sheetError = localized("“%1” has no guitar, bass or other fretted part to show").arg(title);
        return std::nullopt;
    }

    const QStringList& args = services_.arguments;
    const qsizetype flag = args.indexOf(QStringLiteral("--gp-track"));
    // The number after the flag counts from 1, as in the question: 3 means index 2. A value that
    // is no number or names no fretted part is ignored, and the question follows.
    if (flag >= 0 && flag + 1 < args.size())
        if (const std::optional<long long> n = wholeNumber(args[flag + 1]))
            if (std::find(fretted.begin(), fretted.end(), *n - 1) != fretted.end()) return int(*n - 1);

    PartChoiceRequest request;
    request.message = localized("Which part of “%1”?").arg(title);
    request.informative =
        localized("A Guitar Pro file holds a part for each instrument. The sheet shows one; open "
                  "the file again for another.");
    const std::optional<int> preferred = song.defaultTrack();
    for (size_t i = 0; i < fretted.size(); ++i) {
        const GPTrack& track = song.tracks[size_t(fretted[i])];
        // The file's own track number, not the row's: fretted tracks at indexes 0 and 3 are listed
        // as 1 and 4, the same numbers the flag takes.
        const int number = fretted[i] + 1;
        QString partName = QString::fromStdString(track.name).trimmed();
        if (partName.isEmpty()) partName = localized("Track %1").arg(number);
        request.items.append(
            counted("AppModel", "%1. %2 (%n strings)", static_cast<long long>(track.strings.size()))
                .arg(QString::number(number), partName));
        // The selection is a row of the list, not a track index. A default track that isn't
        // fretted matches no row and leaves the request's initial selection.
        if (preferred == fretted[i]) request.selected = int(i);
    }
    request.confirm = localized("Open");
    request.cancel = localized("Cancel");
    if (!sheetPrompts.choosePart) return std::nullopt;
    const std::optional<int> chosen = sheetPrompts.choosePart(request);
    if (!chosen || *chosen < 0 || size_t(*chosen) >= fretted.size()) return std::nullopt;
    // Turns the chosen row back into a track index: with fretted tracks 0 and 3, row 1 gives 3.
    return fretted[size_t(*chosen)];
}

// Decides whether the sheet on screen may go, asking only when its text would be lost or a song is
// open. Answering that the song be closed does so at once, before the new sheet is shown.
bool AppModel::mayReplaceSheet(const QString& title) {
    if (!hasContent(chordBook.sheet())) return true;
    // The sheet still reads exactly as when it was opened from or exported to a file, so the text
    // can be had again from there.
    if (sheetFile() && sheetFile()->text == chordBook.lyrics()) return true;
    // With no way to ask, the sheet stays.
    if (!sheetPrompts.alert) return false;

    const Song* song = currentSong();
    if (!song) {
        const std::string& lyrics = chordBook.lyrics();
        // No song is open, but a stored song holds exactly this text, so replacing it loses
        // nothing.
        if (std::any_of(songs().begin(), songs().end(), [&](const Song& s) { return s.lyrics == lyrics; }))
            return true;
        AlertRequest request;
        request.message = localized("Replace the sheet with “%1”?").arg(title);
        request.informative = localized("The sheet on screen isn't kept in a song or a file.");
        request.buttons = {localized("Replace"), localized("Cancel")};
        // Answers are button positions: 0 is Replace. An alert that returns no answer compares
        // unequal to 0 and so counts as Cancel.
        return sheetPrompts.alert(request) == 0;
    }

    AlertRequest request;
    request.message = localized("“%1” already has a sheet").arg(QString::fromStdString(song->name));
    request.informative =
        localized("Replace it with “%1”, or close the song and open “%1” on its own? Closing the "
                  "song keeps it as it is.")
            .arg(title);
    request.buttons = {localized("Close Song and Open"), localized("Replace Sheet"), localized("Cancel")};
    const std::optional<int> answer = sheetPrompts.alert(request);
    if (answer == 0) {
        // Closing first means the new sheet goes onto a cleared screen and not into this song.
        closeSongAndClear();
        return true;
    }
    // Button 1 puts the new sheet into the open song; Cancel and no answer both refuse.
    return answer == 1;
}

// Puts an imported sheet on screen in a fixed order: the last file's additions leave, the new
// file's progression, beats and tempo come in if there is room for them, then the text. What was
// added is recorded in sheetFile, so that the next call can take it away again.
void AppModel::show(const ImportedSheet& sheet, const QString& path) {
    sheetError = std::nullopt;
    chordBook.lyricsScrolling = false;

    // The last file's progression and chords go, unless the player changed the progression since.
    if (const std::optional<SheetFileTrace>& last = sheetFile();
        last && last->progression && *last->progression == chordBook.progression().text) {
        // Holds only the chords that file brought in; chords that were in the book before it
        // aren't in the list and so stay.
        const std::vector<Chord> added = last->chords;
        // Stopped before the text is cleared, so the playhead doesn't outlast the bars it points
        // into.
        stopProgression();
        Progression p = chordBook.progression();
        p.text.clear();
        chordBook.progression = p;
        chordBook.remove(added);
    }

    SheetFileTrace trace;
    trace.path = path;
    // Tested after the removal above, so the last file's untouched progression doesn't count here.
    // When bars remain, the new file's progression, beats and tempo are all left out.
    if (!chordBook.bars().empty()) {
        // The screen has a progression of its own: the file's grid stays in its text.
        trace.text = sheet.text;
    } else {
        if (sheet.progression) {
            // Copied before setProgression, because the loop below finds the added chords by
            // comparing the book with this earlier list.
            const std::vector<Chord> before = chordBook.chords();
            chordBook.setProgression(*sheet.progression);
            trace.text = sheet.textWithoutGrid;
            // Read back from the book, since the next file's check compares this with the text the
            // book holds then.
            trace.progression = chordBook.progression().text;
            for (const Chord& chord : chordBook.chords())
                if (std::find(before.begin(), before.end(), chord) == before.end())
                    trace.chords.push_back(chord);
        } else {
            trace.text = sheet.text;
        }
        // Fetched after setProgression, so that assigning the copy back keeps the new bars. Beats
        // or a tempo the file doesn't give stay as they were.
        Progression p = chordBook.progression();
        if (sheet.beatsPerBar) p.beatsPerBar = *sheet.beatsPerBar;
        // A tempo of 119.6 becomes 120. Infinite values and NaN are skipped here; NaN would pass
        // through the rounding and the clamp unchanged.
        if (sheet.bpm && std::isfinite(*sheet.bpm))
            p.bpm = std::clamp(std::round(*sheet.bpm), kMinTempo, kMaxTempo);
        chordBook.progression = p;
        configureClick(chordBook.progression().bpm);
    }

    // Has to come before the trace is moved into sheetFile, after which its text can't be relied
    // on.
    chordBook.lyrics = trace.text;
    // A shift chosen for the previous sheet doesn't carry over to this one.
    chordBook.transposition = 0;
    sheetFile = std::move(trace);
    // Counting up changes the value even when the same file is opened again, so watchers still
    // notice it.
    sheetOpens = sheetOpens() + 1;
    chordBook.lyricsVisible = true;
}

void AppModel::exportSheet() {
    if (chordBook.editingText() || !hasContent(chordBook.sheet())) return;
    const Song* song = currentSong();
    QString proposed;
    // The suggested file name comes from the sheet's own title, then the open song's name, then a
    // general name.
    if (const auto& title = chordBook.sheet().title; title && !title->empty())
        proposed = QString::fromStdString(*title);
    else if (song)
        proposed = QString::fromStdString(song->name);
    else
        proposed = localized("Song Sheet");

    SheetSaveRequest request;
    request.message =
        localized("Saves the sheet as a ChordPro file. In your sheets folder it shows up in the sheet "
                  "library.");
    request.defaultName = exportFileName(proposed);
    request.filters = {localized("ChordPro files") + QStringLiteral(" (*.cho)"),
                       localized("All files") + QStringLiteral(" (*)")};
    // Creates the sheet folder if it is missing; when that fails, the request simply names no
    // folder.
    if (QDir().mkpath(sheetFolder())) request.folder = sheetFolder();
    if (!sheetPrompts.saveFile) return;
    const std::optional<QString> chosen = sheetPrompts.saveFile(request);
    if (!chosen || chosen->isEmpty()) return;

    const QFileInfo file(*chosen);
    // The title written into the file follows another rule than the suggested name: the open
    // song's name, otherwise the name the player saved under, without its extension.
    const std::string title = song ? song->name : file.completeBaseName().toStdString();
    const std::string text = SheetFile::chordPro(chordBook.lyrics(), title, chordBook.progression());
    // The write returns something that tests true when it failed.
    if (StoreFile::writeAtomically(*chosen, QByteArray::fromStdString(text))) {
        sheetError = localized("Couldn't save %1").arg(file.fileName());
        return;
    }
    sheetError = std::nullopt;
    // Records the lyrics as they are on screen, not the ChordPro text written, because
    // mayReplaceSheet compares with the former. The empty progression and chords mean that the
    // next opened file won't remove the player's own.
    sheetFile = SheetFileTrace{*chosen, chordBook.lyrics(), std::nullopt, {}};
    noteRecentSheet(*chosen);
}

void AppModel::noteRecentSheet(const QString& path) {
    QStringList list = recentSheets();
    // Removing the path first moves a reopened sheet to the front instead of listing it twice;
    // paths match only when spelled alike.
    list.removeAll(path);
    list.prepend(path);
    if (list.size() > kRecentsKept) list.resize(kRecentsKept);
    recentSheets = list;
    // Without persists the list changes for this run only.
    if (persists) settings_->setTexts(kRecentsKey, list);
}

void AppModel::setUpSheets() {
    QStringList kept;
    // Files that no longer exist are left out of the list in memory. The stored list still holds
    // them until noteRecentSheet next writes it.
    for (const QString& path : settings_->texts(kRecentsKey).value_or(QStringList{}))
        if (QFileInfo::exists(path)) kept.append(path);
    recentSheets = kept;
    // With no stored folder, sheetFolder keeps the value it already has.
    if (auto folder = settings_->text(kFolderKey)) sheetFolder = *folder;
}

QStringList AppModel::librarySheets() const {
    return SheetLibrary::list(sheetFolder());
}

void AppModel::chooseSheetFolder() {
    if (!sheetPrompts.chooseFolder) return;
    FolderRequest request;
    request.message =
        localized("Choose the folder where you keep song sheets: ChordPro files, chord sheets and tabs");
    request.button = localized("Use This Folder");
    // A folder that has since disappeared isn't offered as the starting place.
    if (QFileInfo(sheetFolder()).isDir()) request.folder = sheetFolder();
    const std::optional<QString> chosen = sheetPrompts.chooseFolder(request);
    // Cancelling keeps the current folder.
    if (!chosen || chosen->isEmpty()) return;
    sheetFolder = *chosen;
    if (persists) settings_->setText(kFolderKey, *chosen);
}

void AppModel::revealSheetFolder() {
    const QString folder = sheetFolder();
    if (folder.isEmpty()) return;
    // The result goes unchecked because the test below covers both a failed creation and a file
    // standing at that path.
    QDir().mkpath(folder);
    // The path comes from the settings file, and a desktop "opens" a file such as a launcher by running
    // it: only a folder is handed on.
    if (!QFileInfo(folder).isDir()) return;
    if (sheetPrompts.reveal) sheetPrompts.reveal(folder);
}

} // namespace fv

/*
 * Works out from a sheet and a few flags what the bar shows, and turns its presses into calls on
 * the chord book, the page's state and the model. The functions in the upper half compute from
 * their arguments and change nothing. The actions below them read the current state, pass it
 * through one of those functions where a rule applies, and write the result back.
 */
#include "sheethead/SheetHeader.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "notation/Transpose.h"
#include "sheet/LyricSheet.h"
#include "sheetpage/SheetPageState.h"

#include <QCoreApplication>

#include <algorithm>

namespace fv::SheetHeader {
namespace {

// The context string has to match the one in the translation files; under another name the lookup
// falls back to the English source text.
QString tr(const char* text) {
    return QCoreApplication::translate("SheetHeader", text);
}

std::optional<QString> present(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

} // namespace

// A sheet without lines gives false, as does one with only blank lines, even when it has a title.
// `elements` then withholds the key, capo, scroll and size controls.
bool hasContent(const LyricSheet& sheet) {
    return std::any_of(sheet.lines.begin(), sheet.lines.end(),
                       [](const LyricLine& l) { return !l.isBlank(); });
}

std::optional<SheetSubLine> subLine(const LyricSheet& sheet, const OptionalText& sheetError) {
    if (sheetError) return SheetSubLine{*sheetError, true};
    if (sheet.artist) return SheetSubLine{QString::fromStdString(*sheet.artist), false};
    if (sheet.subtitle) return SheetSubLine{QString::fromStdString(*sheet.subtitle), false};
    return std::nullopt;
}

SheetHeaderElements elements(const LyricSheet& sheet, bool editing, bool performance,
                             const OptionalText& sheetError) {
    SheetHeaderElements e;
    // The caption stands in for a missing title, and heads the editor whether or not there is one.
    e.caption = !performance && (editing || !sheet.title);
    // The editor takes over the bar: the early return leaves the other elements absent, the
    // performance button among them.
    if (editing) {
        e.editorButtons = true;
        return e;
    }
    e.library = !performance;
    e.title = present(sheet.title);
    e.subLine = subLine(sheet, sheetError);
    const bool content = hasContent(sheet);
    if (content) {
        // `keyFace` asks the same `SheetKey::key`, so a control shown here has a face to paint.
        e.keyControls = SheetKey::key(sheet).has_value();
        // A capo of 0 or less means no capo and gets no chip.
        if (sheet.capo && *sheet.capo >= 1) e.capo = sheet.capo;
        e.scrollControls = true;
        e.sizeButtons = true;
    }
    e.editButton = !performance;
    e.menu = !performance;
    // While performing, the button stays even over an empty sheet, because it is the bar's way out
    // of that mode.
    e.performanceButton = content || performance;
    return e;
}

// Only `book` is searched, not `keep`, so the result is free of duplicates because
// `sheet.chords()` gives each chord once.
std::vector<Chord> chordsToKeep(const LyricSheet& sheet, const std::vector<Chord>& book) {
    std::vector<Chord> keep;
    for (const Chord& chord : sheet.chords())
        if (std::find(book.begin(), book.end(), chord) == book.end()) keep.push_back(chord);
    return keep;
}

// The clamp comes after the step: 15 gives 14 rather than 13, and 14 stays 14.
double smaller(double size) {
    return std::max(size - kTextStep, kMinTextSize);
}

double larger(double size) {
    return std::min(size + kTextStep, kMaxTextSize);
}

Chord writtenKey(const Chord& current, int transposition) {
    // Widened before the sign is turned, since negating the smallest int would overflow. A sheet
    // now in D after a move of +2 gives C.
    return Transpose::chord(current, -static_cast<long long>(transposition), std::nullopt);
}

std::optional<SheetKeyFace> keyFace(const LyricSheet& sheet, int transposition) {
    const std::optional<Chord> current = SheetKey::key(sheet);
    if (!current) return std::nullopt;
    SheetKeyFace face;
    face.current = QString::fromStdString(current->display());
    face.written = QString::fromStdString(writtenKey(*current, transposition).display());
    // Follows the number of semitones, not the names: a sheet moved by 12 counts as moved although
    // its key reads the same.
    face.moved = transposition != 0;
    face.help = face.moved ? tr("Written in %1, now in %2. Click to go back.").arg(face.written, face.current)
                           : tr("The key the sheet is written in. − and + move its chords a semitone at a "
                                "time; with a backing track loaded, the track moves with them.");
    return face;
}

// Each face names what the next press does, so `on` gives the way out.
PerformanceFace performanceFace(bool on) {
    if (on)
        return {tr("Exit Performance"), QStringLiteral("xmark"),
                tr("Bring the rest of Fretvane back (Shift+Ctrl+P)")};
    return {tr("Performance Mode"), QStringLiteral("music.mic"),
            tr("Just the sheet: lyrics, chords, the line being sung, auto-scroll and the key. Everything "
               "else is put away until you come back (Shift+Ctrl+P).")};
}

// ---- Actions

void smallerText(ChordBook& book) {
    book.lyricsFontSize = smaller(book.lyricsFontSize());
}

void largerText(ChordBook& book) {
    book.lyricsFontSize = larger(book.lyricsFontSize());
}

void keepChords(ChordBook& book) {
    // Worked out before the list is modified, so the comparison runs against the book as it was.
    // With nothing to add the chord list is not written at all, yet the panel still opens; a
    // second press therefore adds nothing.
    const std::vector<Chord> keep = chordsToKeep(book.sheet(), book.chords());
    if (!keep.empty())
        book.chords.modify(
            [&](std::vector<Chord>& list) { list.insert(list.end(), keep.begin(), keep.end()); });
    book.visible = true;
}

void addTab(SheetPageState& page) {
    const std::optional<TabEdit> open = page.tabEdit();
    page.addTab(open ? std::optional<int>(open->line) : std::nullopt);
}

void exportSheet(SheetPageState& page) {
    // Has to come first, so that the tab still being edited is part of the sheet when it is
    // exported.
    page.finishTab();
    page.model.exportSheet();
}

void keyDown(AppModel& model) {
    model.transposeSong(-1);
}

void keyUp(AppModel& model) {
    model.transposeSong(1);
}

void keyBack(AppModel& model) {
    // A relative move that cancels the present one: at +3 it sends -3.
    model.transposeSong(-model.chordBook.transposition());
}

void togglePerformance(AppModel& model) {
    model.performanceMode = !model.performanceMode();
}

// ---- Texts

QString caption() {
    return tr("LYRICS");
}
QString libraryHelp() {
    return tr("Sheet library (Shift+Ctrl+O)");
}
QString paste() {
    return tr("Paste");
}
QString pasteHelp() {
    return tr("Replace the text with what's on the clipboard");
}
QString cancel() {
    return tr("Cancel");
}
QString done() {
    return tr("Done");
}
QString doneHelp() {
    return tr("Save the lyrics (Ctrl+Return)");
}
QString capoChip(std::int64_t fret) {
    return tr("Capo %1").arg(fret);
}
QString capoHelp() {
    return tr("The sheet says to put a capo on this fret");
}
QString smallerHelp() {
    return tr("Smaller text");
}
QString largerHelp() {
    return tr("Larger text");
}
QString editHelp() {
    return tr("Edit the text: type or paste the lyrics and tabs");
}
QString menuHelp() {
    return tr("Add a tab, keep the sheet's chords, export");
}
QString addTabItem() {
    return tr("Add Tab");
}
QString keepItem(int count) {
    // The text holds a %n filled from `count`, so it bypasses `tr` and must name the same context
    // itself.
    return counted("SheetHeader", "Keep the %n Chords Used Here", count);
}
QString exportItem() {
    return tr("Export as a ChordPro File…");
}
QString keyLabel() {
    return tr("KEY");
}
QString keyAccessibleName() {
    return tr("Key");
}
QString downHelp() {
    return tr("Down a semitone");
}
QString upHelp() {
    return tr("Up a semitone");
}

} // namespace fv::SheetHeader

/*
 * Decides how the chord cells of a lyric sheet look and what clicks, drags and the picker do to
 * them. ChordBook carries the lyrics and the chord being placed or dragged; SheetPicks carries the
 * picked label and the picker's target. An edit passes the current lyrics to a LyricSheet function
 * and assigns the result back to book.lyrics. Characters are counted within a cell, so
 * ref.cell.offset is added to get a place in the line. Other functions only compute labels, tints,
 * tips, menus, layout and motion from their arguments.
 */
#include "lyrics/CellRules.h"

#include "core/Localization.h"
#include "songs/ChordBook.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

QString tr(const char* text) {
    // The context is part of the key translations are found by; under another name these texts
    // would stay untranslated.
    return QCoreApplication::translate("LyricCell", text);
}

LyricTarget at(const CellRef& ref, int character) {
    return LyricTarget{ref.line, ref.index, character};
}

} // namespace

namespace CellRules {

bool hasChordRow(const LyricLine& line) {
    // cells() is null for a line that holds no cells, and such a line has no chord row.
    const std::vector<LyricCell>* cells = line.cells();
    return cells &&
           std::any_of(cells->begin(), cells->end(), [](const LyricCell& c) { return c.chord.has_value(); });
}

Label label(std::string_view chordText, const ChordBook& book, bool sounding, bool aligning) {
    Label out;
    out.chord = Chord::parse(chordText);
    // Text that doesn't parse as a chord is shown as written, and can then be highlighted only by
    // `sounding`.
    out.text = out.chord ? out.chord->display() : std::string(chordText);
    out.highlighted = sounding || (out.chord && !aligning && book.current() == out.chord);
    // out.chord is tested first because two empty optionals compare equal: without it, unparsable
    // text would flash whenever no chord is flashed.
    out.flashing = out.chord && book.flashed() == out.chord;
    return out;
}

double tint(const std::optional<LyricTarget>& target, const CellRef& ref, bool hovering, bool ghostShown) {
    // The picker's target wins over hovering, and a shown ghost suppresses the hover tint but not
    // the target's.
    if (showsPicker(target, ref)) return kTargetTint;
    if (hovering && !ghostShown) return kHoverTint;
    return 0;
}

std::optional<std::string> ghost(bool dropping, const std::optional<std::string>& dragged,
                                 const std::optional<Chord>& placing) {
    // During a drop only the dragged text counts, even if a chord is also being placed; unparsable
    // text is shown as it is.
    if (dropping) {
        if (!dragged) return std::nullopt;
        const auto chord = Chord::parse(*dragged);
        return chord ? chord->display() : *dragged;
    }
    if (placing) return placing->display();
    return std::nullopt;
}

std::optional<Aim> aim(std::optional<int> aim, bool hasGhost, const std::vector<double>& edges, double size) {
    // Character i lies between edges i and i + 1, so there is one edge more than there are
    // characters: four edges allow an aim of 0 to 2.
    if (!aim || !hasGhost || *aim < 0 || edges.empty() || *aim >= static_cast<int>(edges.size()) - 1)
        return std::nullopt;
    const auto i = static_cast<std::size_t>(*aim);
    Aim out;
    out.x = edges[i];
    // A character may have no width of its own. With edges 0, 8, 8, 20 and an aim of 1, x is 8 and
    // the width is kAimMinWidth instead of 0.
    out.width = std::max(kAimMinWidth, edges[i + 1] - edges[i]);
    out.ghostX = edges[i] - kLabelPad;
    out.ghostY = -kGhostRise * size;
    return out;
}

std::optional<int> hoverAim(bool placing, std::optional<int> character) {
    return placing ? character : std::nullopt;
}

// Returns true only when the click placed a chord and that ended the placing. While aligning, the
// click goes to `onAlign` alone; with no chord in hand it aims the picker at the character.
bool clickText(ChordBook& book, SheetPicks& picks, const CellRef& ref, std::optional<int> character,
               const std::function<void()>& onAlign) {
    if (onAlign) {
        onAlign();
        return false;
    }
    if (!character) return false;
    picks.picked = std::nullopt;
    const std::optional<Chord> placing = book.placing();
    if (!placing) {
        picks.target = at(ref, *character);
        return false;
    }
    // Character 2 of a cell at offset 5 puts the chord at offset 7 of the line.
    book.lyrics =
        LyricSheet::placeChord(placing->text(), ref.line, ref.cell.offset + *character, book.lyrics());
    // The chord stays in hand for the next click, so placing isn't over.
    if (book.placementStays()) return false;
    book.placing = std::nullopt;
    return true;
}

void clickLabel(ChordBook& book, SheetPicks& picks, const CellRef& ref,
                const std::function<void()>& onAlign) {
    if (onAlign) {
        onAlign();
        return;
    }
    const LyricTarget mine = at(ref, 0);
    // A second click on the same label unpicks it. Labels use character 0 throughout, which makes
    // the comparison one of line and cell.
    picks.picked = picks.picked() == mine ? std::nullopt : std::optional<LyricTarget>(mine);
    if (!ref.cell.chord) return;
    if (const auto chord = Chord::parse(*ref.cell.chord)) book.show(*chord);
}

ChordDrag startDrag(ChordBook& book, const CellRef& ref) {
    const std::string written = ref.cell.chord.value_or(std::string());
    const auto chord = Chord::parse(written);
    // The book gets the parsed chord's text, while the returned drag keeps the chord exactly as
    // written.
    book.dragged = chord ? chord->text() : written;
    return ChordDrag{written, at(ref, 0)};
}

std::optional<ChordDrag> readDrop(std::string_view text, bool fromThisProgram) {
    std::optional<ChordDrag> drag = ChordDrag::read(text);
    // A source names a line and cell of the sheet it was dragged from, which means nothing when it
    // comes from another program. Without it, drop() places the chord and moves none.
    if (drag && !fromThisProgram) drag->source.reset();
    return drag;
}

void drop(ChordBook& book, SheetPicks& picks, const CellRef& ref, const ChordDrag& drag, int character) {
    picks.picked = std::nullopt;
    const int offset = ref.cell.offset + character;
    if (!drag.source) {
        book.lyrics = LyricSheet::placeChord(drag.chord, ref.line, offset, book.lyrics());
        return;
    }
    const LyricSheet& sheet = book.sheet();
    const auto line = std::find_if(sheet.lines.begin(), sheet.lines.end(),
                                   [&](const LyricLine& l) { return l.id == drag.source->line; });
    // The source was noted when the drag began and the sheet may have changed since, so the line,
    // the cell index and the chord are each checked before the move; if one is gone, the lyrics
    // stay as they are.
    if (line == sheet.lines.end() || !line->cells()) return;
    const std::vector<LyricCell>& cells = *line->cells();
    if (drag.source->cell < 0 || drag.source->cell >= static_cast<int>(cells.size())) return;
    const LyricCell& source = cells[static_cast<std::size_t>(drag.source->cell)];
    if (!source.chord) return;
    // Unchanged when the mark is gone or the chord lands on its own cell.
    book.lyrics = LyricSheet::moveChord(drag.source->line, source, ref.line, offset, book.lyrics());
}

bool showsPicker(const std::optional<LyricTarget>& target, const CellRef& ref) {
    return target && target->line == ref.line && target->cell == ref.index;
}

Picker picker(const CellRef& ref, const std::optional<LyricTarget>& target, const ChordBook& book) {
    Picker out;
    out.character = target ? target->character : 0;
    out.change = out.character <= 0 && ref.cell.chord.has_value();
    // The cell's own chord is offered only at its first character. With a target at character 3,
    // `change` is false and the picker starts from book.current(), as it also does when the cell's
    // chord doesn't parse.
    const auto own = out.character == 0 && ref.cell.chord ? Chord::parse(*ref.cell.chord) : std::nullopt;
    out.initial = own ? own : book.current();
    out.actionTitle = out.change ? tr("Change") : tr("Place");
    return out;
}

void commitPicker(ChordBook& book, SheetPicks& picks, const CellRef& ref, const Picker& picker,
                  const Chord& chord) {
    book.lyrics =
        LyricSheet::placeChord(chord.text(), ref.line, ref.cell.offset + picker.character, book.lyrics());
    // Clearing the target is what closes the picker, since showsPicker() then matches no cell.
    picks.target = std::nullopt;
}

void pickerClosed(SheetPicks& picks, const CellRef& ref) {
    // Another cell may have become the target before this picker reports that it closed; clearing
    // without the check would close that one too.
    if (showsPicker(picks.target(), ref)) picks.target = std::nullopt;
}

void removeChord(ChordBook& book, const CellRef& ref) {
    book.lyrics = LyricSheet::setChord(std::nullopt, ref.line, ref.cell, book.lyrics());
}

std::vector<MenuEntry> menu(const CellRef& ref, bool canSync) {
    // The chord decides both the first entry's wording and whether removal is offered. With no
    // chord and canSync false, two entries remain.
    const bool chord = ref.cell.chord.has_value();
    std::vector<MenuEntry> out;
    out.push_back({chord ? tr("Change Chord…") : tr("Add Chord…"), MenuAction::openPicker, false, false});
    if (chord) out.push_back({tr("Remove Chord"), MenuAction::remove, true, false});
    if (canSync) out.push_back({tr("This Line Starts Now"), MenuAction::sync, false, true});
    out.push_back({tr("Add Tab Below This Line"), MenuAction::addTab, false, true});
    return out;
}

void openPicker(SheetPicks& picks, const CellRef& ref) {
    picks.target = at(ref, 0);
}

QString textTip(bool placing, bool hasChord) {
    if (placing) return {};
    return hasChord ? tr("Click to change this chord") : tr("Click to put a chord above this word");
}

QString labelTip(std::string_view chordText) {
    if (const auto chord = Chord::parse(chordText))
        return tr("%1. Click to pick it, then press Delete to remove it or drag it to another character.")
            .arg(localizedSpokenName(*chord));
    // Text that isn't a chord has no spoken name, so the tip repeats it.
    return QString::fromUtf8(chordText.data(), static_cast<qsizetype>(chordText.size()));
}

// Lays cells left to right and wraps them. With width 100, spacing 5 and cells of 60x10, 30x20 and
// 40x10, the first two go to (0, 0) and (60, 0); the third would reach 130, so it goes to (0, 25),
// below the taller of the two.
std::vector<std::pair<double, double>> flow(const std::vector<Size>& cells, double width, double rowSpacing) {
    std::vector<std::pair<double, double>> out;
    double x = 0, y = 0, rowHeight = 0;
    bool rowEmpty = true;
    for (const Size& cell : cells) {
        // The very first cell is never wrapped, so one wider than `width` stays at the top instead
        // of leaving an empty row above it.
        if (!rowEmpty && x + cell.width > width) {
            y += rowHeight + rowSpacing;
            x = 0;
            rowHeight = 0;
        }
        out.emplace_back(x, y);
        x += cell.width;
        rowHeight = std::max(rowHeight, cell.height);
        rowEmpty = false;
    }
    return out;
}

// A critically damped spring from 0 towards 1, with no overshoot. At t equal to `response` it has
// reached about 0.986. `response` has to be above zero, since it divides.
double spring(double t, double response) {
    if (t <= 0) return 0;
    const double w = 2 * M_PI / response;
    return 1 - (1 + w * t) * std::exp(-w * t);
}

} // namespace CellRules

SheetSpans rowSpan(int id, double top, double bottom) {
    // A bottom above the top gives an empty span, not a negative one: 40 and 30 become 40 to 40.
    return SheetSpans{{id, {top, std::max(top, bottom)}}};
}

void mergeSpans(SheetSpans& into, const SheetSpans& next) {
    for (const auto& [id, span] : next)
        into[id] = span;
}

} // namespace fv

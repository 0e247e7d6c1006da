// What a lyric cell shows and what the pointer does to it, decided without widgets: the chord label's
// look, the tints, the aim marker and ghost chord, clicks on the text and on the label, drags and drops,
// the chord picker's set-up, removing a chord, the context menu and the texts. Every change of the sheet
// rewrites `ChordBook::lyrics` through the sheet edits; the rows redraw from the re-parsed sheet.
#pragma once

#include "core/Observable.h"
#include "notation/Chord.h"
#include "sheet/ChordDrag.h"
#include "sheet/LyricSheet.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fv {

class ChordBook;

// What the sheet keeps for its cells: where the chord picker is open, and the chord label picked by a
// click (its character is always 0).
struct SheetPicks {
    Observed<std::optional<LyricTarget>> target;
    Observed<std::optional<LyricTarget>> picked;
};

// One cell of a lyric line, as its row knows it.
struct CellRef {
    int line = 0;  // the line's id: its index in the sheet text
    int index = 0; // the cell's index among the line's cells
    LyricCell cell;
};

namespace CellRules {

inline constexpr double kTargetTint = 0.16; // the text row of the cell whose picker is open
inline constexpr double kHoverTint = 0.08;  // a hovered cell, when no ghost chord shows
// The chord names' colour at rest (sRGB).
inline constexpr double kChordRed = 1.0, kChordGreen = 0.77, kChordBlue = 0.5;
// A chord label's room: 3 points each side, pulled 3 points left so its letters stand over the
// lyric's first letter.
inline constexpr double kLabelPad = 3;
// The ghost chord stands this many sizes above the text row, where a placed label would.
inline constexpr double kGhostRise = 0.98;
inline constexpr double kGhostOpacity = 0.6;
inline constexpr double kAimOpacity = 0.4;
inline constexpr double kAimMinWidth = 4;
// The flashing label's scale, and the response of its spring (critically damped).
inline constexpr double kFlashScale = 1.25;
inline constexpr double kFlashResponse = 0.3;

// A line shows a chord row only when it is a lyric line and one of its cells has a chord.
bool hasChordRow(const LyricLine& line);

// The chord label of a cell.
struct Label {
    std::string text;           // the parsed chord's display name, or the mark as written
    std::optional<Chord> chord; // the mark read as a chord
    bool highlighted = false;   // sounding, or the book's current chord with no line action
    bool flashing = false;      // the book's flashed chord
    bool operator==(const Label&) const = default;
};
Label label(std::string_view chordText, const ChordBook& book, bool sounding, bool aligning);

// The white tint behind a cell's text.
double tint(const std::optional<LyricTarget>& target, const CellRef& ref, bool hovering, bool ghostShown);

// The chord a ghost shows: the dragged one while a drag is over the cell, else the armed one.
std::optional<std::string> ghost(bool dropping, const std::optional<std::string>& dragged,
                                 const std::optional<Chord>& placing);

// The aim marker and ghost chord over character `aim`, in the text row's coordinates, given the
// text's character edges; none when nothing aims, no ghost shows or the character is past the text.
struct Aim {
    double x = 0;      // the marker's left edge: the character's left edge
    double width = 0;  // the character's width, at least kAimMinWidth
    double ghostX = 0; // the ghost label's left edge
    double ghostY = 0; // the ghost label's top, above the text row
    bool operator==(const Aim&) const = default;
};
std::optional<Aim> aim(std::optional<int> aim, bool hasGhost, const std::vector<double>& edges, double size);

// The aim while hovering: the character under the pointer while a chord is armed.
std::optional<int> hoverAim(bool placing, std::optional<int> character);

// A click on the cell's text over `character` (none over blank text). With a line action, only that
// runs. Otherwise the pick is dropped, and an armed chord is placed before the character (and disarmed
// unless placement stays), or the picker opens there. Returns whether the aim is to be cleared.
bool clickText(ChordBook& book, SheetPicks& picks, const CellRef& ref, std::optional<int> character,
               const std::function<void()>& onAlign);

// A click on the chord label: the line action alone, or the pick toggled and the chord shown in the
// chord panel (when it is one), on picking and un-picking alike.
void clickLabel(ChordBook& book, SheetPicks& picks, const CellRef& ref, const std::function<void()>& onAlign);

// A label dragged off the sheet: the book learns what is dragged; the drag carries its source.
ChordDrag startDrag(ChordBook& book, const CellRef& ref);

// A dropped text read as a chord. A source counts only for a drag that started in this program: another
// program could otherwise make the sheet cut a chord out of any line.
std::optional<ChordDrag> readDrop(std::string_view text, bool fromThisProgram);

// A chord dropped on `character` of the cell: placed there, or moved there from its sheet cell. A chord
// on a cell's first character replaces that cell's chord.
void drop(ChordBook& book, SheetPicks& picks, const CellRef& ref, const ChordDrag& drag, int character);

// The chord picker over a cell.
struct Picker {
    int character = 0;   // where a commit places the chord
    bool change = false; // on the cell's own chord: "Change", with "Remove"
    std::optional<Chord> initial;
    QString actionTitle; // "Change" or "Place"
};
// Whether the sheet's picker names this cell.
bool showsPicker(const std::optional<LyricTarget>& target, const CellRef& ref);
Picker picker(const CellRef& ref, const std::optional<LyricTarget>& target, const ChordBook& book);
void commitPicker(ChordBook& book, SheetPicks& picks, const CellRef& ref, const Picker& picker,
                  const Chord& chord);
// The picker closed by any means: the target is cleared while it still names this cell.
void pickerClosed(SheetPicks& picks, const CellRef& ref);

// Cuts the cell's chord mark out of its line (the text is written back even when nothing was cut).
void removeChord(ChordBook& book, const CellRef& ref);

// The context menu.
enum class MenuAction { openPicker, remove, sync, addTab };
struct MenuEntry {
    QString title;
    MenuAction action = MenuAction::openPicker;
    bool destructive = false;
    bool dividerBefore = false;
};
std::vector<MenuEntry> menu(const CellRef& ref, bool canSync);
// "Change Chord…" / "Add Chord…": the picker on the cell's chord.
void openPicker(SheetPicks& picks, const CellRef& ref);

// Tooltips: the text row's (empty while a chord is armed) and the label's (with the spoken name).
QString textTip(bool placing, bool hasChord);
QString labelTip(std::string_view chordText);

// Cells flowed left to right and wrapped into rows no wider than `width` (at least one cell a row), rows
// `rowSpacing` apart and as tall as their tallest cell. Returns each cell's top-left corner.
struct Size {
    double width = 0, height = 0;
};
std::vector<std::pair<double, double>> flow(const std::vector<Size>& cells, double width, double rowSpacing);

// A critically damped spring's progress from 0 to 1, `t` seconds after it started.
double spring(double t, double response = kFlashResponse);

} // namespace CellRules

// The vertical extent of sheet rows by line id, in the sheet's coordinates.
using SheetSpans = std::map<int, std::pair<double, double>>;
// One row's entry: its top and bottom (the bottom at least the top).
SheetSpans rowSpan(int id, double top, double bottom);
// Rows' maps combined: a later value wins.
void mergeSpans(SheetSpans& into, const SheetSpans& next);

} // namespace fv

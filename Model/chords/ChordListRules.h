// What the chord list shows and what its controls do, decided without widgets: the header's items, the
// picker's mode (adding, or updating the chord being edited), a chip's click and outline, the move
// entries of its menu, removing every chord, and the text a dragged chip carries.
#pragma once

#include "notation/Chord.h"

#include <QString>

#include <optional>

namespace fv {

class ChordBook;

namespace ListRules {

// The text a dragged chip carries: this prefix and the chord's plain name.
inline constexpr const char* kDragPrefix = "fretvane-chord:";
QString dragText(const Chord& chord);

// The header row's items besides the two tabs and the flexible space.
struct Header {
    bool count = false;    // the number of chords
    bool controls = false; // the progression's controls
    bool arrows = false;   // previous and next chord
    bool more = false;     // the "More" menu
    bool addChord = false; // "Add Chord" with the picker
    bool operator==(const Header&) const = default;
};
Header header(bool showsProgression, int chordCount);

// How the picker opens: on the chord being edited while `editIndex` names one, else adding from the
// selected chord.
struct PickerSetup {
    std::optional<int> editIndex; // the chord an update replaces
    std::optional<Chord> initial;
    QString actionTitle; // "Update" or "Add", localised
};
PickerSetup pickerSetup(const ChordBook& book);
// A committed chord: replaces the edited one and closes the picker, or is added and the picker stays.
void commitPicked(ChordBook& book, const PickerSetup& setup, const Chord& chord);
// "Add Chord" and the menu's command: adding mode, picker open.
void openToAdd(ChordBook& book);
// A chip's "Edit…": select it and open the picker on it.
void openToEdit(ChordBook& book, int index);

// A click on the chip at `index`: selects it; in the compact bar it also flashes and arms the chord for
// placing, and a click on the selected chip clears both.
void chipClick(ChordBook& book, int index, bool compact);
// The chip's white outline: only in the compact bar, while its chord is armed.
bool chipPlacing(const ChordBook& book, int index, bool compact);

struct MoveEnables {
    bool left = false, right = false;
    bool operator==(const MoveEnables&) const = default;
};
MoveEnables moveEnables(int index, int count);

// "Remove All Chords": no chords, no selection, nothing armed.
void removeAll(ChordBook& book);

// Texts of the list.
QString emptyText();
QString chipHelp(const Chord& chord);

} // namespace ListRules
} // namespace fv

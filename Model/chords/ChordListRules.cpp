/*
 * Holds the chord list's decisions: what its header shows, how the picker opens and what a click
 * does. The functions keep no state of their own and act on the ChordBook they are given. For the
 * picker, openToAdd or openToEdit marks the book, pickerSetup reads it, and commitPicked applies
 * the result, with a set or empty editIndex telling an edit from an addition.
 */
#include "chords/ChordListRules.h"

#include "core/Localization.h"
#include "songs/ChordBook.h"

#include <QCoreApplication>

namespace fv::ListRules {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ChordList", text);
}

bool within(std::optional<int> index, const ChordBook& book) {
    return index && *index >= 0 && *index < int(book.chords().size());
}

} // namespace

QString dragText(const Chord& chord) {
    return QString::fromLatin1(kDragPrefix) + QString::fromStdString(chord.text());
}

// With one chord the count and the further actions show but no arrows, as there is nothing to step
// to; with none, only adding is left.
Header header(bool showsProgression, int chordCount) {
    Header h;
    if (showsProgression) {
        h.controls = true;
        return h;
    }
    h.count = chordCount > 0;
    h.arrows = chordCount >= 2;
    h.more = chordCount > 0;
    h.addChord = true;
    return h;
}

PickerSetup pickerSetup(const ChordBook& book) {
    PickerSetup setup;
    // An index that no longer fits the list is treated as an addition, and the setup's own index
    // stays empty so that commitPicked adds too.
    if (within(book.editIndex(), book)) {
        setup.editIndex = book.editIndex();
        setup.initial = book.chords()[size_t(*book.editIndex())];
        setup.actionTitle = tr("Update");
    } else {
        setup.initial = book.current();
        setup.actionTitle = tr("Add");
    }
    return setup;
}

// Goes by the index in the setup, not the book's present one, so the list must not shift in
// between. Adding leaves pickerOpen untouched, so several chords can follow one another.
void commitPicked(ChordBook& book, const PickerSetup& setup, const Chord& chord) {
    if (setup.editIndex) {
        book.replace(*setup.editIndex, chord);
        book.pickerOpen = false;
    } else {
        book.add(chord);
    }
}

void openToAdd(ChordBook& book) {
    // A leftover index would make pickerSetup offer an update instead.
    book.editIndex = std::nullopt;
    book.pickerOpen = true;
}

void openToEdit(ChordBook& book, int index) {
    book.selection = index;
    book.editIndex = index;
    book.pickerOpen = true;
}

void chipClick(ChordBook& book, int index, bool compact) {
    // In compact form a second click on the selected chip undoes both the selection and the
    // placing; otherwise it just selects the chip again.
    if (compact && book.selection() == index) {
        book.selection = std::nullopt;
        book.placing = std::nullopt;
        return;
    }
    book.selection = index;
    if (compact && index >= 0 && index < int(book.chords().size())) {
        const Chord chord = book.chords()[size_t(index)];
        book.flash(chord);
        book.placing = chord;
    }
}

bool chipPlacing(const ChordBook& book, int index, bool compact) {
    if (!compact || index < 0 || index >= int(book.chords().size())) return false;
    // Compares chords, not positions, so a chord listed twice marks both of its chips.
    return book.placing() == book.chords()[size_t(index)];
}

// With 3 chords, index 0 can only move later and index 2 only earlier; a single chord can do
// neither.
MoveEnables moveEnables(int index, int count) {
    return {index > 0, index < count - 1};
}

void removeAll(ChordBook& book) {
    book.chords = std::vector<Chord>{};
    // The old index would point into a list that is now empty.
    book.selection = std::nullopt;
}

QString emptyText() {
    return tr("Nothing here yet. Add chords in the order the song plays them, then click one to see how to "
              "play it.");
}

QString chipHelp(const Chord& chord) {
    return tr("%1. Drag onto a word in the lyrics to place it.").arg(localizedSpokenName(chord));
}

} // namespace fv::ListRules

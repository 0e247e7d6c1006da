// What the chord bar shows and what its fingering controls do, decided without widgets: the bar's
// height, the card's texts, the short list of fingerings, the pager's position, arrows and caption, and
// which fingering a settled swipe chooses.
#pragma once

#include "notation/Chord.h"
#include "notation/Voicing.h"

#include <QString>

#include <optional>
#include <vector>

namespace fv {

class ChordBook;

namespace ChordPanel {

inline constexpr int kFullHeight = 176;
inline constexpr int kCompactHeight = 86;
inline constexpr int kCompactSelectedHeight = 132;
// How long the compact bar takes to grow or shrink when a chord is selected or put away.
inline constexpr int kResizeMilliseconds = 150;
// How far the chord's name shrinks before it is cut short, on the full and the compact card.
inline constexpr double kFullNameScale = 0.45;
inline constexpr double kCompactNameScale = 0.5;
inline constexpr double kNotesScale = 0.7;

int barHeight(bool compact, bool hasChord);

// Whether the quality table knows the chord's suffix.
bool recognised(const Chord& chord);
// The chord's notes with their sharp and flat signs, two spaces apart ("B♭  D  F").
QString notesText(const Chord& chord);
// The full card's hint without a selected chord.
QString emptyHint(bool hasChords);
// The note under an unknown quality on the full card.
QString keptAsWrittenNote();

// The fingerings of a chord as the controls see them: the cached list (best first), the one in use and
// its position in the list (0 when there is none).
struct Fingerings {
    const std::vector<Voicing>* list = nullptr; // owned by the book's cache
    std::optional<Voicing> inUse;
    int position = 0;

    int count() const { return list ? int(list->size()) : 0; }
    bool empty() const { return count() == 0; }
};
// Takes the list from the book's cache, computing it on the chord's first showing.
Fingerings fingerings(ChordBook& book, const Chord& chord);

// The strip's short list: the first four (all of a list of four or fewer), then the one in use when it is
// not among them.
std::vector<Voicing> shortList(const Fingerings& f);
// The strip's cells: every fingering only while scrolling and showing all; else the short list.
std::vector<Voicing> shownCells(const Fingerings& f, bool scrolls, bool showsAll);
// Whether the strip offers its "All N"/"Fewer" switch.
bool offersAll(const Fingerings& f);
QString allButtonTitle(const Fingerings& f, bool showsAll);
QString allButtonHelp(bool showsAll);

// The pager's arrows: before when not on the first, after when not on the last.
bool canPageBefore(const Fingerings& f);
bool canPageAfter(const Fingerings& f);
// "2 of 14  ·  x32010".
QString pagerCaption(const Fingerings& f);
// What a swipe that settles on `index` chooses: nothing when it settles on the one in use or off the list.
std::optional<Voicing> settledChoice(const Fingerings& f, int index);

// The card's section heading and the strip's.
QString chordTitle();
QString fingeringsTitle();

} // namespace ChordPanel
} // namespace fv

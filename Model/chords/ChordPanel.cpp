/*
 * Derives the chord bar's texts, cells and pager state from plain values, so each answer can be
 * worked out before anything is drawn. `fingerings` takes a snapshot of one chord from the book,
 * and the strip and pager functions read only that snapshot. The snapshot points at the book's
 * cached list instead of copying it, so it must not outlive that list.
 */
#include "chords/ChordPanel.h"

#include "notation/ChordQuality.h"
#include "songs/ChordBook.h"

#include <QCoreApplication>

#include <algorithm>

namespace fv::ChordPanel {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ChordPanel", text);
}

} // namespace

int barHeight(bool compact, bool hasChord) {
    if (!compact) return kFullHeight;
    return hasChord ? kCompactSelectedHeight : kCompactHeight;
}

bool recognised(const Chord& chord) {
    // Normalising comes before the lookup, so a suffix written another way still counts as known
    // when it normalises to one in the table.
    return ChordQuality::lookup(Chord::normalize(chord.suffix)) != nullptr;
}

QString notesText(const Chord& chord) {
    QStringList names;
    for (const NoteName& note : chord.notes())
        names << QString::fromStdString(note.display());
    return names.join(QStringLiteral("  "));
}

QString emptyHint(bool hasChords) {
    return hasChords ? tr("Click a chord to see its notes and fingering.")
                     : tr("Add the chords of the song you're practising.");
}

QString keptAsWrittenNote() {
    return tr("Kept as written. Fretvane doesn't know this chord type, so there are no notes or fingering "
              "for it.");
}

Fingerings fingerings(ChordBook& book, const Chord& chord) {
    Fingerings f;
    f.list = &book.voicings(chord);
    f.inUse = book.fingering(chord);
    if (f.inUse) {
        // The fingering in use need not be in the list. Then `position` stays 0 while `inUse` is
        // set, so position 0 alone doesn't prove the first one is in use.
        const auto found = std::find(f.list->begin(), f.list->end(), *f.inUse);
        if (found != f.list->end()) f.position = int(found - f.list->begin());
    }
    return f;
}

std::vector<Voicing> shortList(const Fingerings& f) {
    if (!f.list) return {};
    const std::vector<Voicing>& all = *f.list;
    // The size test keeps `begin() + 4` inside the list: 3 fingerings give 3 cells, 14 give the
    // first 4.
    std::vector<Voicing> out(all.begin(), all.size() < 5 ? all.end() : all.begin() + 4);
    // With the tenth of 14 in use, it becomes a fifth cell, so a cell's index here is not its
    // position in the full list.
    if (f.inUse && std::find(out.begin(), out.end(), *f.inUse) == out.end()) out.push_back(*f.inUse);
    return out;
}

std::vector<Voicing> shownCells(const Fingerings& f, bool scrolls, bool showsAll) {
    if (scrolls && showsAll && f.list) return *f.list;
    return shortList(f);
}

bool offersAll(const Fingerings& f) {
    // Of five fingerings with the fifth in use, the short list already holds all five and no
    // switch is offered; with the first in use, 4 < 5 offers it.
    return int(shortList(f).size()) < f.count();
}

QString allButtonTitle(const Fingerings& f, bool showsAll) {
    return showsAll ? tr("Fewer") : tr("All %1").arg(f.count());
}

QString allButtonHelp(bool showsAll) {
    return showsAll ? tr("Show only the most comfortable fingerings")
                    : tr("Show every way to finger this chord");
}

bool canPageBefore(const Fingerings& f) {
    return f.position > 0;
}

bool canPageAfter(const Fingerings& f) {
    return f.position + 1 < f.count();
}

QString pagerCaption(const Fingerings& f) {
    QString caption = tr("%1 of %2").arg(f.position + 1).arg(f.count());
    if (f.inUse) caption += QStringLiteral("  ·  ") + QString::fromStdString(f.inUse->text());
    return caption;
}

std::optional<Voicing> settledChoice(const Fingerings& f, int index) {
    // A null list counts as 0, so this test also guards the dereference below.
    if (index < 0 || index >= f.count()) return std::nullopt;
    const Voicing& settled = (*f.list)[size_t(index)];
    // With nothing in use, settling on index 0 does choose that fingering, although `position`
    // already reads 0.
    if (f.inUse && *f.inUse == settled) return std::nullopt;
    return settled;
}

QString chordTitle() {
    return tr("CHORD");
}

QString fingeringsTitle() {
    return tr("FINGERINGS");
}

} // namespace fv::ChordPanel

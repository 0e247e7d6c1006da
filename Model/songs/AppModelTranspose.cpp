// The song's key: the chord list, the progression and the sheet moved together by semitones, spelled
// with sharps or flats as the key they land in wants.
#include "core/AppModel.h"
#include "notation/Transpose.h"

namespace fv {

void AppModel::transposeSong(int by) {
    if (transport.trackLoaded() && chordsFollowKey()) {
        // The track and its chords move together.
        setTrackPitch(transport.trackPitch() + by, true);
        return;
    }
    transposeChords(by);
}

void AppModel::transposeChords(int by) {
    if (by % 12 == 0) return;
    // Held within -5...+6: the same sound as the total move, the shorter way round.
    long long total = (static_cast<long long>(chordBook.transposition()) + by) % 12;
    if (total < 0) total += 12;
    if (total >= 7) total -= 12;
    chordBook.transposition = static_cast<int>(total);

    std::optional<Chord> key = SheetKey::key(chordBook.sheet());
    if (!key) {
        std::vector<Chord> played;
        for (const Progression::Bar& bar : chordBook.bars())
            played.insert(played.end(), bar.begin(), bar.end());
        key = SheetKey::guess(played);
    }
    if (!key) key = SheetKey::guess(chordBook.chords());
    const std::optional<bool> flats = Transpose::flats(key, by);

    const std::optional<int> selected = chordBook.selection();
    std::vector<Chord> moved;
    moved.reserve(chordBook.chords().size());
    for (const Chord& chord : chordBook.chords())
        moved.push_back(Transpose::chord(chord, by, flats));
    chordBook.chords = std::move(moved);
    chordBook.selection = selected;

    if (!chordBook.progression().text.empty()) {
        Progression p = chordBook.progression();
        p.text = Transpose::progression(p.text, by, flats);
        chordBook.progression = std::move(p);
    }
    if (!chordBook.lyrics().empty() && !chordBook.editingText())
        chordBook.lyrics = Transpose::sheet(chordBook.lyrics(), by, flats);
}

} // namespace fv

// The review of chords found in a backing track: the suggestion under review (replaced by its half- or
// double-time reading), the progression text being edited and whether the chords follow the track, with
// what the review shows and allows for them. Texts come back localised.
#pragma once

#include "track/ChordSuggestion.h"

#include <QString>

#include <optional>
#include <string>

namespace fv {

struct ChordReviewState {
    ChordSuggestion suggestion;
    std::string draft;
    bool following = true;

    // Starts from the suggestion's own text, following on.
    static ChordReviewState start(const ChordSuggestion& suggestion);

    int typedBars() const;
    int foundBars() const;
    // The tempo rounded (halves away from zero).
    long long tempo() const;

    // "Chords found in “name”".
    QString title() const;
    // "90 bpm · 4/4 · 12 bars".
    QString tempoText() const;
    // Two found bars or more and half the tempo 40 or more.
    bool halfTimeEnabled() const;
    // Twice the tempo 240 or less.
    bool doubleTimeEnabled() const;
    // The suggestion read at half or double time; the draft becomes its text, edits are dropped.
    void halfTime();
    void doubleTime();
    // From 15 cents off concert pitch on: how far, sharp or flat, rounded.
    std::optional<QString> tuningNote() const;
    // While following, when the typed bars differ from the found ones.
    std::optional<QString> barCountWarning() const;
    // Only when the song has a progression already.
    static std::optional<QString> replaceNote(bool songHasProgression);
    // A typed bar at least.
    bool useEnabled() const;
};

} // namespace fv

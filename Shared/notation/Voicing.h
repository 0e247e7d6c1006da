// Guitar fingerings and the search that finds them for a chord.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace fv {

struct Chord;

// One guitar fingering: a fret per string from the lowest-pitched string (index 0, low E) up.
struct Voicing {
    std::vector<int> frets; // -1 muted, 0 open, n > 0 fretted at n

    // The smallest fret above 0; 0 when nothing is fretted.
    int lowestFret() const;
    // The first fret a diagram shows: 1 when everything sits within the first four frets, else
    // `lowestFret` (at least 1).
    int baseFret() const;
    // "x32010", "133211"; entries are spaced when any fret has two digits: "7 9 9 7 7 10".
    std::string text() const;

    bool operator==(const Voicing&) const = default;
};

// The fingering search behind `Chord::voicings(limit)`:
// - chord tones are the quality's pitch classes plus the bass; with many intervals the fifth, and for
//   11ths and 13ths the 9th and 11th, may be left out; the rest (and the bass) must sound;
// - every combination of chord tones within a four-fret window (frets s..s+3, s = 1..12, open strings
//   while s <= 4) is rated: played strings must be adjacent, the lowest one sounds the bass, the frets
//   span at most 3, no open string above fret 5, at most four fingers (a barre counts as one);
// - the score rewards more strings, low positions, open strings, the top string and a root just above
//   a slash bass, and penalises stretches, fingers, high open-string shapes and tripled notes;
// - results come best first, ties by `text` in plain character order.
// The search assumes six strings in standard tuning (`Chord::tuning`).

namespace detail {
// The search's rating of one six-string fingering of a chord; none when the search rejects it (or the
// fingering does not have six strings, or the chord's quality is unknown).
std::optional<double> voicingScore(const Chord& chord, const Voicing& voicing);
} // namespace detail

} // namespace fv

template <> struct std::hash<fv::Voicing> { std::size_t operator()(const fv::Voicing& v) const noexcept; };

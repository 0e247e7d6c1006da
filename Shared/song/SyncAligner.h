// Lining up the chords written on a sheet with the chords heard in a backing track.
//
// Both sides are reduced to a root and a minor flag; a sequence alignment over all twelve transpositions
// finds the track time at which each line's opening chord is heard. Heard chord times, and so the times
// of the result, are seconds into the decoded audio; the caller adds the kept trim's offset to make tie
// times. Pure and thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace fv {

struct LyricSheet;
struct NoteName;

// A chord reduced for alignment.
struct HeardChord {
    int root = 0; // pitch class, C = 0
    bool minor = false;

    // The root's pitch class; minor when the suffix, lower-cased, starts with "m" but not with "maj".
    static HeardChord of(const NoteName& root, std::string_view suffix);

    bool operator==(const HeardChord&) const = default;
};

namespace SyncAligner {

// A chord on the sheet: its line, the chord, and whether it opens its line.
struct SheetChord {
    int line = 0;
    HeardChord chord;
    bool open = false;
    bool operator==(const SheetChord&) const = default;
};

// A chord heard in the track at a time in the decoded audio.
struct TrackChord {
    double audioTime = 0;
    HeardChord chord;
};

struct Line {
    int line = 0;
    double audioTime = 0; // when the line's opening chord was heard
    bool operator==(const Line&) const = default;
};

struct Result {
    std::vector<Line> lines;
    double match = 0; // share of the sheet's chords matched, 0 to 1
    bool operator==(const Result&) const = default;
};

// The fewest chords on either side worth aligning, the least match whose lines are proposed, and the
// largest score table (sheet chords + 1 times heard chords + 1) aligned at all.
inline constexpr std::size_t kMinChords = 6;
inline constexpr double kMinMatch = 0.6;
inline constexpr std::size_t kMaxCells = 40'000'000;

// The sheet's chords in sheet order: every readable chord of its lyric lines, the bass of a slash chord
// dropped.
std::vector<SheetChord> chords(const LyricSheet& sheet);

// The best alignment over the twelve transpositions of the sheet, or none when either side has fewer
// than kMinChords chords or the table would exceed kMaxCells. The lines are those whose opening chord was
// matched, rising in line and time, and only when at least kMinMatch of the sheet's chords and more than
// five matched; otherwise the result has no lines and still reports the match.
std::optional<Result> align(const std::vector<SheetChord>& sheet, const std::vector<TrackChord>& heard);

// The alignment of one transposition: the final score and, for each sheet chord, the index of the
// heard chord it was matched to (or -1). Any sizes, no limits; for checking the scoring on small cases.
struct Scored {
    double score = 0;
    std::vector<long> matchedTo;
};
Scored score(const std::vector<SheetChord>& sheet, const std::vector<TrackChord>& heard, int transposition);

} // namespace SyncAligner

} // namespace fv

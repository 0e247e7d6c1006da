// Timing a sheet to the progression's tempo when there is no backing track: every lyric line lasts as many
// bars as it has chords, every tab block as many bars as it has bar lines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace fv {

struct LyricSheet;

struct RhythmPlan {
    struct Line {
        int id = 0;                  // the sheet line's id (its text line number)
        double start = 0;            // seconds from the start of the plan
        double duration = 0;         // seconds
        std::vector<int> chordCells; // indices of the line's cells that carry a chord; empty for tab
        bool operator==(const Line&) const = default;
    };

    std::vector<Line> lines; // the lyric and tab lines, in sheet order
    double total = 0;        // end of the last line in seconds; 0 for an empty plan

    // A tempo below 20 (or not a number) counts as 20 beats a minute; beats per bar below 1 count as 1; a
    // bars-per-chord that is negative or not finite counts as 1. A line without chords lasts as long as
    // the median line with chords (2 bars when none has any).
    static RhythmPlan make(const LyricSheet& sheet, double bpm, int beatsPerBar, double barsPerChord);

    struct Position {
        Line line;
        double fraction = 0; // 0 up to 0.999, never 1
        bool operator==(const Position&) const = default;
    };
    // The line playing at `time` (the first line before the start, the last one after the end); none
    // for an empty plan.
    std::optional<Position> position(double time) const;

    struct ChordAt {
        int line = 0; // line id
        int cell = 0; // index in the line's cells
        bool operator==(const ChordAt&) const = default;
    };
    // The chord sounding at `time`: the line's time shared evenly among its chord cells.
    std::optional<ChordAt> chord(double time) const;

    // When the line with that id starts; none for a line that is not timed (a heading, a blank line).
    std::optional<double> start(int lineId) const;

    bool operator==(const RhythmPlan&) const = default;
};

// The time of a rhythm scroll, which the sheet view advances. Observers hear of every change of value;
// setting the value it holds notifies nobody (a NaN always counts as a change). Main thread only.
class RhythmClock {
public:
    using Observer = std::function<void(double time)>;

    double time() const { return time_; }
    void setTime(double time);

    // Returns a token for `forget`.
    uint64_t observe(Observer observer);
    void forget(uint64_t token);

private:
    double time_ = 0;
    uint64_t nextToken_ = 0;
    std::vector<std::pair<uint64_t, Observer>> observers_;
};

} // namespace fv

// The map between track time and the sheet's scroll offset that the auto-scroller follows.
#pragma once

#include <optional>
#include <vector>

namespace fv {

// Times (never decreasing) paired with scroll offsets in points, growing downwards; read by linear
// interpolation both ways and held at the ends. The times are seconds into the decoded audio when the map
// follows a track, or into the progression when it follows the rhythm.
struct RhythmTrack {
    std::vector<double> times;
    std::vector<double> ys;
    double total = 0; // seconds: the end of the map

    // The offset at `time`: the first offset before the first time, the last after the last; where two
    // times are equal the later entry counts. 0 for an empty map.
    double y(double time) const;
    // The time at offset `y`, the same way with the roles exchanged.
    double time(double y) const;

    bool operator==(const RhythmTrack&) const = default;
};

namespace SyncMap {

struct Point {
    double audioTime = 0; // seconds into the decoded audio
    double y = 0;         // scroll offset of the tied line's top
};

// The sheet's extent: its first line's top and its last line's bottom.
struct Extent {
    double start = 0;
    double end = 0;
};

// A map through the points that each come more than 0.01 s later and more than 0.5 pt lower than the
// last one taken, stretched to the sheet's top and bottom at the rate of the points (or, with one point,
// of the track's length, 180 s without one, over the sheet). None with fewer than two pairs.
std::optional<RhythmTrack> make(const std::vector<Point>& points, Extent sheet, double length);

} // namespace SyncMap

} // namespace fv

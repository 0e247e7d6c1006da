// A song's chord progression: the text as typed ("G | D | Em C | C"), its tempo and metre, and the bar
// start times found in a backing track.
#pragma once

#include "notation/Chord.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

struct Progression {
    // One bar: its chords in the order written; never empty.
    using Bar = std::vector<Chord>;

    std::string text; // bars separated by "|" or line breaks
    double bpm = 90;  // beats per minute
    int beatsPerBar = 4;
    bool click = true;                           // the click is heard while the progression plays
    std::optional<std::vector<double>> barTimes; // start of each bar in a backing track, seconds, rising
    std::optional<std::string> barTrack;         // path of the track those times belong to

    // Equality field by field; a NaN tempo never equals anything.
    bool operator==(const Progression&) const = default;

    // The bars of a progression text. Bars are cut at "|" and line breaks; a one-line text without "|"
    // makes every space-separated word a bar. "%" or "-" alone repeats the bar before; words that are not
    // chords are dropped, and so are bars left without chords. Never fails.
    static std::vector<Bar> parse(std::string_view text);

    struct BarAt {
        int index = 0;       // bar number from 0
        double fraction = 0; // how far into the bar, 0 up to 0.999
        bool operator==(const BarAt&) const = default;
    };
    // The bar of the track that `time` falls in, from `barTimes` (bars of the mean listed length are
    // assumed past the last one); none before the first bar time, past bar `count` − 1, or without bar
    // times.
    std::optional<BarAt> bar(double time, int count) const;

    // The position in `bar` of the chord that sounds on `beat`: the chords share the bar's beats evenly.
    int chordIndex(const Bar& bar, int beat) const;
};

// JSON: {"text", "bpm", "beatsPerBar", "click", "barTimes"?, "barTrack"?}. Reading throws
// nlohmann::json::exception for a missing or null required member, a wrong type or an integer beyond 32
// bits; other members are ignored. Writing never writes a number that is not finite: such a tempo is
// written as 90, and bar times holding one are left out.
void to_json(nlohmann::json& j, const Progression& progression);
void to_json(nlohmann::ordered_json& j, const Progression& progression); // members in the order above
void from_json(const nlohmann::json& j, Progression& progression);

} // namespace fv

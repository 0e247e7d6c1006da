// Measuring lyric text for the chord layout. The sheet view owns the fonts; it hands them in as
// `LyricMetrics`, and the rules that turn measures into a line's layout live here.
#pragma once

#include "sheet/LyricSheet.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

// The fonts the sheet draws with.
class LyricMetrics {
public:
    virtual ~LyricMetrics() = default;
    // The x of every character boundary of `text` laid out on one line in the lyric font at `size`
    // points: one more value than the text has characters, the first at the line's start.
    virtual std::vector<double> boundaries(std::string_view text, double size) const = 0;
    // The width of `text` in the chord font (bold, 0.68 × `size`).
    virtual double chordTextWidth(std::string_view text, double size) const = 0;
};

namespace LyricType {

// The text as a cell draws it: spaces as no-break spaces, and an empty text as one space.
std::string measured(std::string_view text);

// The x of every character boundary of a cell's text (see LyricMetrics::boundaries).
std::vector<double> edges(std::string_view text, double size, const LyricMetrics& metrics);

// The character of a cell's text under `x`: the last one starting at or left of x (the first when x lies
// left of all), moved on to the next character that is not whitespace, or back to the last one that is
// not when only whitespace follows. None when the text shows nothing. A click over a space lands on the
// next word, a click right of the end on the last visible character.
std::optional<int> character(double x, std::string_view text, double size, const LyricMetrics& metrics);

// The width a chord label takes: its display name in the chord font rounded up to a whole point, plus
// 3 points of margin and a gap of 0.3 × size. A mark that is no chord shows as written.
double chordWidth(std::string_view chord, double size, const LyricMetrics& metrics);

// The chord room of each cell of a line (LyricSheet::chordSlots with the measures above).
std::vector<double> chordSlots(const std::vector<LyricCell>& cells, double size, const LyricMetrics& metrics);

} // namespace LyricType

} // namespace fv

// A place on the sheet: a lyric line, one of its cells and a character of that cell's text (0 for the
// cell's chord).
#pragma once

namespace fv {

struct LyricTarget {
    int line = 0;      // the line's id: its index in the sheet text
    int cell = 0;      // the cell's index among the line's cells
    int character = 0; // a character of the cell's text
    bool operator==(const LyricTarget&) const = default;
};

} // namespace fv

// A place on the sheet and a chord on its way there by drag and drop.
//
// A dragged chord travels as plain text: "fretvane-chord:" and the chord as written, then "@line:cell"
// when it was dragged off the sheet. Plain chord names from other programs are taken too, when short and
// of a known quality.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fv {

// A sheet line's id, a cell of that line and a character of the cell's text (0 for the cell's chord).
struct LyricTarget {
    int line = 0;
    int cell = 0;
    int character = 0;
    bool operator==(const LyricTarget&) const = default;
};

struct ChordDrag {
    static constexpr std::string_view kPrefix = "fretvane-chord:";
    // The longest plain chord name taken from another program, in characters.
    static constexpr std::size_t kPlainLimit = 20;

    std::string chord;                 // as held: never rewritten
    std::optional<LyricTarget> source; // the sheet cell it left; its character is 0

    // The drag text: prefix, chord, and "@line:cell" with a source.
    std::string payload() const;

    // The chord a drag text carries, or none. A chord holding a line break, a control character or any
    // of "[]{}", or one that would not stay whole between brackets, is refused whatever its form, since
    // the sheet text would read it as marks, directives or new lines.
    static std::optional<ChordDrag> read(std::string_view text);

    bool operator==(const ChordDrag&) const = default;
};

} // namespace fv

template <> struct std::hash<fv::LyricTarget> {
    std::size_t operator()(const fv::LyricTarget& t) const noexcept;
};

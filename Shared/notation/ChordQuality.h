// The table of chord qualities: every chord type the system names, spells and fingers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

// One chord type. Identified by its suffix.
struct ChordQuality {
    std::string suffix; // canonical suffix written after the root, empty for major ("m", "maj7", "7#9")
    std::string name;   // English name, as shown ("minor 7th")
    std::vector<int> intervals; // semitones above the root, ascending, root (0) first, at most 21
    std::string group;          // heading under which the picker offers it ("Triads", ...)

    const std::string& id() const { return suffix; }

    bool operator==(const ChordQuality&) const = default;

    // The 41 qualities in the picker's order. Built once, never changes; safe from any thread.
    static const std::vector<ChordQuality>& all();

    // The distinct groups in order of first appearance, each with its rows in table order.
    struct Group {
        std::string name;
        std::vector<ChordQuality> qualities;
    };
    static const std::vector<Group>& groups();

    // The row for a suffix that has already been through `Chord::normalize` (lower case, signs in ASCII):
    // a canonical suffix first, then the aliases ("maj", "sus", "7+9", ...). Null when neither knows it.
    // The pointer is into `all()` and stays valid for the whole process.
    static const ChordQuality* lookup(std::string_view normalized);
};

} // namespace fv

template <> struct std::hash<fv::ChordQuality> {
    std::size_t operator()(const fv::ChordQuality& q) const noexcept;
};

/*
 * A fixed table of chord qualities, each with its intervals in semitones above the root, is made
 * searchable by suffix. ChordQuality::all owns the rows, suffixMap points into them under
 * lower-cased suffixes and aliases, and groups() copies them into named sections. Each of the
 * three is a function-local static built on first use and unchanged afterwards. Pointers returned
 * by lookup therefore stay valid while the program runs, and spellings of one quality yield the
 * same pointer.
 */
#include "notation/ChordQuality.h"

#include "notation/HashCombine.h"
#include "text/Text.h"

#include <algorithm>
#include <unordered_map>

namespace fv {
namespace {

// Together with std::equal_to<>, is_transparent lets find take a string_view without building a
// std::string. Stored keys and searched views both hash through string_view, so equal texts hash
// alike.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using SuffixMap = std::unordered_map<std::string, const ChordQuality*, TextHash, std::equal_to<>>;

// Canonical suffixes (lower-cased) and the aliases in one map; a canonical suffix wins over an alias of
// the same spelling, so one hash look-up answers both steps.
const SuffixMap& suffixMap() {
    static const SuffixMap map = [] {
        SuffixMap m;
        // Canonical suffixes go in first, and a later row replaces an earlier one with the same
        // key. Suffixes must therefore differ by more than case.
        for (const ChordQuality& q : ChordQuality::all())
            m[text::toLower(q.suffix)] = &q;
        static const char* const aliases[][2] = {
            {"maj", ""},           {"major", ""},          {"m", "m"},
            {"sus", "sus4"},       {"4", "sus4"},          {"2", "sus2"},
            {"7sus", "7sus4"},     {"9sus", "9sus4"},      {"11sus", "9sus4"},
            {"69", "6/9"},         {"6add9", "6/9"},       {"m69", "m6/9"},
            {"alt", "7alt"},       {"+", "aug"},           {"add2", "add9"},
            {"madd2", "madd9"},    {"add4", "add11"},      {"dom7", "7"},
            {"dom9", "9"},         {"dom11", "11"},        {"dom13", "13"},
            {"mmaj7", "mMaj7"},    {"mm7", "mMaj7"},       {"mmaj", "mMaj7"},
            {"m/maj7", "mMaj7"},   {"m+7", "mMaj7"},       {"aug7", "7#5"},
            {"dim", "dim"},        {"7aug", "7#5"},        {"7+", "7#5"},
            {"7+5", "7#5"},        {"7-5", "7b5"},         {"7-9", "7b9"},
            {"7+9", "7#9"},        {"7+11", "7#11"},       {"7-13", "7b13"},
            {"m7-5", "m7b5"},      {"dimm7", "m7b5"},      {"maj7+5", "maj7#5"},
            {"augmaj7", "maj7#5"}, {"maj7+11", "maj7#11"}, {"maj#11", "maj7#11"},
        };
        for (const auto& [alias, target] : aliases) {
            // Besides protecting canonical suffixes, this skips entries that name themselves, such
            // as "m" and "dim", and lets the first of two equal aliases win.
            if (m.count(alias) != 0) continue;
            // Targets are written in canonical form and lower-cased here to match the keys, so
            // "mMaj7" is sought as "mmaj7". An alias whose target has no row is left out, and
            // looking it up gives null.
            auto it = m.find(text::toLower(target));
            if (it != m.end()) m.emplace(alias, it->second);
        }
        return m;
    }();
    return map;
}

} // namespace

const std::vector<ChordQuality>& ChordQuality::all() {
    // Intervals start at 0 and rise, with extensions counted in the second octave: a ninth is 14,
    // not 2. This order is also the order of Chord::notes and Chord::formula. Some rows omit a
    // tone: "11" has no third and "7alt" no fifth. A new interval value needs a case in degreeOf
    // and intervalName in Chord.cpp, or it is spelled as a seventh and named "?". A new group name
    // opens a new section in groups().
    static const std::vector<ChordQuality> table = {
        {"", "major", {0, 4, 7}, "Triads"},
        {"m", "minor", {0, 3, 7}, "Triads"},
        {"5", "power chord", {0, 7}, "Triads"},
        {"dim", "diminished", {0, 3, 6}, "Triads"},
        {"aug", "augmented", {0, 4, 8}, "Triads"},
        {"sus2", "suspended 2nd", {0, 2, 7}, "Triads"},
        {"sus4", "suspended 4th", {0, 5, 7}, "Triads"},
        {"6", "major 6th", {0, 4, 7, 9}, "Sixths & adds"},
        {"m6", "minor 6th", {0, 3, 7, 9}, "Sixths & adds"},
        {"6/9", "6th add 9", {0, 4, 7, 9, 14}, "Sixths & adds"},
        {"m6/9", "minor 6th add 9", {0, 3, 7, 9, 14}, "Sixths & adds"},
        {"add9", "add 9", {0, 4, 7, 14}, "Sixths & adds"},
        {"madd9", "minor add 9", {0, 3, 7, 14}, "Sixths & adds"},
        {"add11", "add 11", {0, 4, 7, 17}, "Sixths & adds"},
        {"7", "dominant 7th", {0, 4, 7, 10}, "Sevenths"},
        {"maj7", "major 7th", {0, 4, 7, 11}, "Sevenths"},
        {"m7", "minor 7th", {0, 3, 7, 10}, "Sevenths"},
        {"mMaj7", "minor major 7th", {0, 3, 7, 11}, "Sevenths"},
        {"dim7", "diminished 7th", {0, 3, 6, 9}, "Sevenths"},
        {"m7b5", "half-diminished", {0, 3, 6, 10}, "Sevenths"},
        {"7sus4", "7th suspended 4th", {0, 5, 7, 10}, "Sevenths"},
        {"7sus2", "7th suspended 2nd", {0, 2, 7, 10}, "Sevenths"},
        {"9", "dominant 9th", {0, 4, 7, 10, 14}, "Extended"},
        {"maj9", "major 9th", {0, 4, 7, 11, 14}, "Extended"},
        {"m9", "minor 9th", {0, 3, 7, 10, 14}, "Extended"},
        {"9sus4", "9th suspended 4th", {0, 5, 7, 10, 14}, "Extended"},
        {"11", "dominant 11th", {0, 7, 10, 14, 17}, "Extended"},
        {"m11", "minor 11th", {0, 3, 7, 10, 14, 17}, "Extended"},
        {"13", "dominant 13th", {0, 4, 7, 10, 14, 21}, "Extended"},
        {"maj13", "major 13th", {0, 4, 7, 11, 14, 21}, "Extended"},
        {"m13", "minor 13th", {0, 3, 7, 10, 14, 21}, "Extended"},
        {"7b5", "7th flat 5", {0, 4, 6, 10}, "Altered"},
        {"7#5", "7th sharp 5", {0, 4, 8, 10}, "Altered"},
        {"7b9", "7th flat 9", {0, 4, 7, 10, 13}, "Altered"},
        {"7#9", "7th sharp 9", {0, 4, 7, 10, 15}, "Altered"},
        {"7#11", "7th sharp 11", {0, 4, 7, 10, 18}, "Altered"},
        {"7b13", "7th flat 13", {0, 4, 7, 10, 20}, "Altered"},
        {"maj7#5", "major 7th sharp 5", {0, 4, 8, 11}, "Altered"},
        {"maj7#11", "major 7th sharp 11", {0, 4, 7, 11, 18}, "Altered"},
        {"m7b9", "minor 7th flat 9", {0, 3, 7, 10, 13}, "Altered"},
        {"7alt", "altered dominant", {0, 4, 10, 13, 20}, "Altered"},
    };
    return table;
}

const std::vector<ChordQuality::Group>& ChordQuality::groups() {
    static const std::vector<Group> list = [] {
        std::vector<Group> out;
        for (const ChordQuality& q : all()) {
            // Sections appear in the order in which their names first occur in the table, and the
            // rows inside each keep their table order. The linear search is cheap for so few
            // groups and runs once.
            auto it = std::find_if(out.begin(), out.end(), [&](const Group& g) { return g.name == q.group; });
            // Growing the vector invalidates its iterators, so the one returned by insert is used
            // from here on.
            if (it == out.end()) it = out.insert(out.end(), Group{q.group, {}});
            // This is a copy, so its address differs from the one lookup returns for the same
            // quality.
            it->qualities.push_back(q);
        }
        return out;
    }();
    return list;
}

const ChordQuality* ChordQuality::lookup(std::string_view normalized) {
    const SuffixMap& map = suffixMap();
    // The match is exact and the keys are lower case, so the caller must normalize first. A raw
    // "M7" finds nothing, while Chord::normalize turns it into "maj7", which is found.
    auto it = map.find(normalized);
    return it == map.end() ? nullptr : it->second;
}

} // namespace fv

std::size_t std::hash<fv::ChordQuality>::operator()(const fv::ChordQuality& q) const noexcept {
    // The hash covers contents, not the address, so a copy held in groups() hashes like its row in
    // all(). The intervals are mixed in one at a time, in table order.
    std::size_t seed = 0;
    fv::detail::hashCombine(seed, q.suffix);
    fv::detail::hashCombine(seed, q.name);
    for (int i : q.intervals)
        fv::detail::hashCombine(seed, i);
    fv::detail::hashCombine(seed, q.group);
    return seed;
}

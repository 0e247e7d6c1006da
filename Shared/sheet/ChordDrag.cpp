/*
 * Turns a dragged chord into text and back, and hashes places on the sheet. What payload writes,
 * the prefixed branch of read splits again at "@" and ":". Text without the prefix takes a
 * stricter branch, which also limits the length and looks up the chord's quality.
 */
#include "sheet/ChordDrag.h"

#include "notation/Chord.h"
#include "notation/ChordQuality.h"
#include "sheet/LyricSheet.h"
#include "text/Text.h"

#include <charconv>
#include <vector>

namespace fv {
namespace {

// Splits at the separator and drops empty pieces, so "3::4" at ':' gives "3" and "4". With once
// set, only the first separator cuts and the rest stays whole.
std::vector<std::string_view> pieces(std::string_view s, char at, bool once) {
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t cut = s.find(at);
        if (cut == std::string_view::npos) break;
        if (cut > 0) out.push_back(s.substr(0, cut));
        s.remove_prefix(cut + 1);
        if (once) break;
    }
    if (!s.empty()) out.push_back(s);
    return out;
}

// from_chars takes no leading plus, so it is removed first. Overflow or leftover characters, as in
// "12x", give none.
std::optional<int> decimal(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

} // namespace

std::string ChordDrag::payload() const {
    std::string out = std::string(kPrefix) + chord;
    if (source) out += "@" + std::to_string(source->line) + ":" + std::to_string(source->cell);
    return out;
}

std::optional<ChordDrag> ChordDrag::read(std::string_view text) {
    if (text.starts_with(kPrefix)) {
        const std::vector<std::string_view> parts = pieces(text.substr(kPrefix.size()), '@', true);
        if (parts.empty() || !fitsChordMark(parts[0]) || !Chord::parse(parts[0])) return std::nullopt;
        ChordDrag drag{std::string(parts[0]), std::nullopt};
        if (parts.size() > 1) {
            std::vector<int> numbers;
            for (const std::string_view piece : pieces(parts[1], ':', false))
                if (const auto n = decimal(piece)) numbers.push_back(*n);
            // Without exactly two numbers the chord is still accepted, just with no source.
            if (numbers.size() == 2) drag.source = LyricTarget{numbers[0], numbers[1], 0};
        }
        return drag;
    }
    const std::string_view plain = text::trimWhiteSpace(text);
    if (text::count(plain) > kPlainLimit || !fitsChordMark(plain)) return std::nullopt;
    const auto chord = Chord::parse(plain);
    if (!chord || !ChordQuality::lookup(Chord::normalize(chord->suffix))) return std::nullopt;
    return ChordDrag{chord->text(), std::nullopt};
}

} // namespace fv

// Mixes in the same three fields that equality compares, so equal targets hash alike.
std::size_t std::hash<fv::LyricTarget>::operator()(const fv::LyricTarget& t) const noexcept {
    std::size_t h = std::hash<int>()(t.line);
    h = h * 31 + std::hash<int>()(t.cell);
    return h * 31 + std::hash<int>()(t.character);
}

/*
 * Turns font measures into the positions and widths that a lyric line's layout and clicks need.
 * Lyric text is measured through edges, so clicks and chord room both see the text as it is drawn,
 * with its spaces replaced. The replacement swaps one character for one character, so an index
 * into the boundaries is also an index into a non-empty cell's own text.
 */
#include "sheet/LyricType.h"

#include "notation/Chord.h"
#include "text/Text.h"

#include <cmath>

namespace fv::LyricType {

std::string measured(std::string_view text) {
    if (text.empty()) return " ";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == ' ')
            out += "\u00A0";
        else
            out += c;
    }
    return out;
}

std::vector<double> edges(std::string_view text, double size, const LyricMetrics& metrics) {
    return metrics.boundaries(measured(text), size);
}

std::optional<int> character(double x, std::string_view text, double size, const LyricMetrics& metrics) {
    const text::Chars chars = text::characters(text);
    const int n = static_cast<int>(chars.size());
    // Stays -1 when the text is empty or all whitespace, and otherwise serves as the answer for an
    // x beyond the last word.
    int lastVisible = -1;
    for (int i = 0; i < n; ++i)
        if (!text::isWhiteSpace(chars[static_cast<std::size_t>(i)])) lastVisible = i;
    if (lastVisible < 0) return std::nullopt;
    const std::vector<double> x0 = edges(text, size, metrics);
    int start = 0;
    for (int i = 0; i < n && i < static_cast<int>(x0.size()); ++i)
        if (x0[static_cast<std::size_t>(i)] <= x) start = i;
    for (int i = start; i < n; ++i)
        if (!text::isWhiteSpace(chars[static_cast<std::size_t>(i)])) return i;
    return lastVisible;
}

double chordWidth(std::string_view chord, double size, const LyricMetrics& metrics) {
    const auto parsed = Chord::parse(chord);
    const std::string shown = parsed ? parsed->display() : std::string(chord);
    return std::ceil(metrics.chordTextWidth(shown, size)) + 3 + 0.3 * size;
}

std::vector<double> chordSlots(const std::vector<LyricCell>& cells, double size,
                               const LyricMetrics& metrics) {
    return LyricSheet::chordSlots(
        cells,
        [&](std::string_view text) {
            const std::vector<double> x = edges(text, size, metrics);
            // The last boundary is the right end of the text, and so its width.
            return x.empty() ? 0.0 : x.back();
        },
        [&](std::string_view chord) { return chordWidth(chord, size, metrics); });
}

} // namespace fv::LyricType

#include "sheet/LyricType.h"

#include "notation/Chord.h"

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
            return x.empty() ? 0.0 : x.back();
        },
        [&](std::string_view chord) { return chordWidth(chord, size, metrics); });
}

} // namespace fv::LyricType

// The two faces of the sheet's lyric rows, and the measures of the lyric text taken with them. The same
// QFont lays out the text for measuring and for drawing, so a click lands on the drawn character in any
// script.
#pragma once

#include "sheet/LyricType.h"

#include <QFont>
#include <QString>

#include <memory>
#include <string_view>
#include <vector>

class QTextLayout;

namespace fv {

class LyricFonts final : public LyricMetrics {
public:
    // The lyric face: medium weight at `size`.
    static QFont lyricFont(double size);
    // The chord face: bold at 0.68 × `size`.
    static QFont chordFont(double size);

    // `text` laid out on one line, unwrapped, in the lyric face: what a cell draws.
    static std::unique_ptr<QTextLayout> layout(const QString& text, double size);

    std::vector<double> boundaries(std::string_view text, double size) const override;
    double chordTextWidth(std::string_view text, double size) const override;
};

} // namespace fv

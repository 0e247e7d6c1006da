/*
 * Makes the lyric and chord faces from the theme's font and measures lyric text by laying it out
 * the way a cell draws it.
 */
#include "sheet/LyricFonts.h"

#include "kit/Theme.h"
#include "text/Text.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace fv {

QFont LyricFonts::lyricFont(double size) {
    return Theme::font(size, QFont::Medium);
}

QFont LyricFonts::chordFont(double size) {
    return Theme::font(0.68 * size, QFont::Bold);
}

std::unique_ptr<QTextLayout> LyricFonts::layout(const QString& text, double size) {
    auto layout = std::make_unique<QTextLayout>(text, lyricFont(size));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    // Keeps the shaped glyphs after endLayout(), so the later cursorToX() and draw() calls need
    // not shape the text again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

// Gives the x of each character's end. For "aé😀" the ends 1, 3 and 7 in bytes become the positions
// 1, 2 and 4, since é is two bytes but one UTF-16 unit and the emoji is four bytes and two units.
// Byte offsets passed to cursorToX() would land past the right place.
std::vector<double> LyricFonts::boundaries(std::string_view text, double size) const {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const std::unique_ptr<QTextLayout> laid = layout(s, size);
    const QTextLine line = laid->lineAt(0);
    // Character boundaries as UTF-8 offsets, turned into UTF-16 positions by counting each character's
    // code units.
    std::vector<double> x;
    int at = 0;
    std::size_t previous = 0;
    for (const std::size_t end : text::boundaries(text)) {
        at += static_cast<int>(
            QString::fromUtf8(text.data() + previous, static_cast<qsizetype>(end - previous)).size());
        previous = end;
        x.push_back(line.isValid() ? line.cursorToX(at) : 0.0);
    }
    return x;
}

double LyricFonts::chordTextWidth(std::string_view text, double size) const {
    return QFontMetricsF(chordFont(size))
        .horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace fv

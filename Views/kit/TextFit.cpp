/*
 * Measures text against a width and either shrinks the font or wraps the text. fittedFont tries
 * smaller sizes for a single line, and FitLabel calls it afresh whenever it paints, so no fitted
 * font is kept that a resize could make stale. wrap finds the line breaks for both lineCount and
 * fittedLines, so the height LinesLabel reports and the lines it paints rest on the same breaks.
 */
#include "kit/TextFit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace fv {

namespace {

// The lines of `text` wrapped to `width`, as (start, length) pairs, at most `maxLines` and a flag
// saying whether text was left over.
struct Wrapped {
    std::vector<std::pair<int, int>> lines;
    bool more = false;
};

Wrapped wrap(const QString& text, const QFont& font, double width, int maxLines) {
    Wrapped result;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides where the line ends, so it is set before the start and length are
        // read. The floor of 1 keeps a zero or negative width out of the layout.
        line.setLineWidth(std::max(1.0, width));
        // Tested only after one more valid line was made: with maxLines 2 and text for three
        // lines, the third finds two stored and proves that text is left over.
        if (int(result.lines.size()) == maxLines) {
            result.more = true;
            break;
        }
        result.lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return result;
}

} // namespace

QFont fittedFont(const QFont& font, const QString& text, double width, double minScale) {
    const double full = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    QFont f = font;
    // At size 12 and minScale 0.75 the sizes run 12, 11.5 and so on to 9. The tiny tolerance keeps
    // a rounding error from dropping the last step. If none fits, the last size tried is returned
    // and the caller has to cut the text.
    for (double s = full; s >= full * minScale - 1e-9; s -= 0.5) {
        // The size is set in the unit the font came with. Pixel sizes are whole, so 11.5 is tried
        // as 12 again.
        if (font.pixelSize() > 0)
            f.setPixelSize(std::max(1, int(std::lround(s))));
        else
            f.setPointSizeF(s);
        if (QFontMetricsF(f).horizontalAdvance(text) <= width) return f;
    }
    return f;
}

int lineCount(const QString& text, const QFont& font, double width, int maxLines) {
    // Empty text still counts as one line, so a label without text keeps its height.
    if (text.isEmpty()) return 1;
    return std::max(1, int(wrap(text, font, width, maxLines).lines.size()));
}

QStringList fittedLines(const QString& text, const QFont& font, double width, int maxLines) {
    const QFontMetricsF fm(font);
    const Wrapped wrapped = wrap(text, font, width, maxLines);
    QStringList lines;
    for (size_t i = 0; i < wrapped.lines.size(); ++i) {
        const auto [start, length] = wrapped.lines[i];
        const bool last = i + 1 == wrapped.lines.size();
        // When text is left over, the last line takes everything from its start, not just its
        // wrapped part. That part alone would fit the width and get no ellipsis.
        const QString piece = last && wrapped.more ? text.mid(start) : text.mid(start, length);
        lines << fm.elidedText(piece.trimmed(), Qt::ElideRight, width);
    }
    return lines;
}

double paintLines(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                  int maxLines) {
    const QFontMetricsF fm(font);
    painter.setFont(font);
    double y = box.top();
    for (const QString& line : fittedLines(text, font, box.width(), maxLines)) {
        painter.drawText(QRectF(box.left(), y, box.width(), fm.height()), Qt::AlignLeft | Qt::AlignTop, line);
        y += fm.lineSpacing();
    }
    // Counts a full line spacing for the last line too: three lines at a spacing of 15 return 45.
    return y - box.top();
}

FitLabel::FitLabel(const QFont& font, const QColor& colour, double minScale, QWidget* parent)
    : QWidget(parent), font_(font), colour_(colour), minScale_(minScale) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FitLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The size hint depends on the text, so the layout has to ask again; a new colour needs only a
    // repaint.
    updateGeometry();
    update();
}

void FitLabel::setColour(const QColor& colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void FitLabel::setElideMode(Qt::TextElideMode mode) {
    elide_ = mode;
    update();
}

QString FitLabel::shownText() const {
    return QFontMetricsF(drawnFont()).elidedText(text_, elide_, width());
}

QFont FitLabel::drawnFont() const {
    return fittedFont(font_, text_, width(), minScale_);
}

int FitLabel::baseline() const {
    return int(std::ceil(QFontMetricsF(font_).ascent()));
}

QSize FitLabel::sizeHint() const {
    const QFontMetricsF fm(font_);
    return {int(std::ceil(fm.horizontalAdvance(text_))) + 1, int(std::ceil(fm.height()))};
}

QSize FitLabel::minimumSizeHint() const {
    // Two line heights wide whatever the text, so a layout may squeeze the label and make it
    // shrink its text.
    return {int(std::ceil(QFontMetricsF(font_).height() * 2)), sizeHint().height()};
}

void FitLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(drawnFont());
    p.setPen(colour_);
    // The shrunken text keeps the full size's baseline.
    const QPointF at(0, QFontMetricsF(font_).ascent());
    p.drawText(at, shownText());
}

LinesLabel::LinesLabel(const QFont& font, const QColor& colour, int maxLines, QWidget* parent)
    : QWidget(parent), font_(font), colour_(colour), maxLines_(maxLines) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LinesLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

int LinesLabel::heightForWidth(int width) const {
    const QFontMetricsF fm(font_);
    const int lines = lineCount(text_, font_, width, maxLines_);
    // Spacing counts only between lines: three lines with spacing 15 and height 14 give 15 * 2 +
    // 14 = 44.
    return int(std::ceil(fm.lineSpacing() * (lines - 1) + fm.height()));
}

QSize LinesLabel::sizeHint() const {
    const QFontMetricsF fm(font_);
    return {int(std::ceil(fm.horizontalAdvance(text_))) + 1, int(std::ceil(fm.height()))};
}

QSize LinesLabel::minimumSizeHint() const {
    const QFontMetricsF fm(font_);
    return {int(std::ceil(fm.height() * 4)), int(std::ceil(fm.height()))};
}

void LinesLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(colour_);
    paintLines(p, rect(), text_, font_, maxLines_);
}

} // namespace fv

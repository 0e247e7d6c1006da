/*
 * Draws a one-line heading and takes its fixed size from the text, measuring and painting with the
 * same letter-spaced font.
 */
#include "chords/SectionTitle.h"

#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace fv {

SectionTitle::SectionTitle(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont SectionTitle::titleFont() {
    QFont f = Theme::font(11, Theme::kHeavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    return f;
}

QSize SectionTitle::sizeHint() const {
    const QFontMetricsF fm(titleFont());
    // Rounding up and one spare pixel keep fractional text widths from cutting off the last
    // letter.
    return {int(std::ceil(fm.horizontalAdvance(text_))) + 1, int(std::ceil(fm.height()))};
}

void SectionTitle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(titleFont());
    p.setPen(Theme::secondary());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

} // namespace fv

/*
 * Draws a section's heading and reserves the height of a blank line, both scaled from the sheet's
 * drawing size. set() stores the capitals and the size, then asks for a new layout and a repaint.
 * sizeHint() and paintEvent() work from the same fractions of that size, so a change to one must
 * be made in the other.
 */
#include "sheet/SheetRows.h"

#include "core/Localization.h"
#include "kit/Theme.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fv {

namespace {

constexpr double kBarWidth = 4;
constexpr double kLetterSpacing = 1.5;

} // namespace

SectionHeading::SectionHeading(const QString& label, double size, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    set(label, size);
}

void SectionHeading::set(const QString& label, double size) {
    const QString text = localizedSection(label).toUpper();
    if (text == text_ && size == size_) return;
    text_ = text;
    size_ = size;
    // The sheet's lyric and tab rows sit in frames half a size wide at each side; the heading lines up
    // with their text.
    const int inset = int(std::lround(0.5 * size));
    // At size 24 the inset is 12 on each side. sizeHint() adds both margins and paintEvent()
    // shifts its drawing by the left one.
    setContentsMargins(inset, 0, inset, 0);
    // The accessible name keeps the label's own case; the capitals are for the eye.
    setAccessibleName(localizedSection(label));
    updateGeometry();
    update();
}

QFont SectionHeading::font() const {
    QFont f = Theme::font(0.66 * size_, Theme::kHeavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    return f;
}

QSize SectionHeading::sizeHint() const {
    const QFontMetricsF fm(font());
    const double top = 0.45 * size_;
    // At size 24 the text starts 4 + 10.8 = 14.8 from the left margin.
    const double width = kBarWidth + 0.45 * size_ + fm.horizontalAdvance(text_);
    const QMargins m = contentsMargins();
    return {int(std::ceil(width)) + m.left() + m.right(), int(std::ceil(top + fm.height()))};
}

void SectionHeading::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = font();
    const QFontMetricsF fm(f);
    const double top = 0.45 * size_;
    p.translate(contentsMargins().left(), 0);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, top, kBarWidth, fm.height()), 2, 2);
    p.fillPath(bar, Theme::accent());
    p.setFont(f);
    p.setPen(Theme::withOpacity(Theme::text(), 0.9));
    p.drawText(QPointF(kBarWidth + 0.45 * size_, top + fm.ascent()), text_);
}

void SectionHeading::contextMenuEvent(QContextMenuEvent* event) {
    if (!onAddTab_) return;
    QMenu menu(this);
    menu.addAction(QCoreApplication::translate("LyricsView", "Add Tab Below"), this, [this] {
        // Checked again because the menu runs its own event loop, during which the action can be
        // replaced or cleared.
        if (onAddTab_) onAddTab_();
    });
    menu.exec(event->globalPos());
}

BlankRow::BlankRow(double size, QWidget* parent) : QWidget(parent) {
    set(size);
}

void BlankRow::set(double size) {
    setFixedHeight(int(std::lround(0.5 * size)));
}

} // namespace fv

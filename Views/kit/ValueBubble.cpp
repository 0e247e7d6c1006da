/*
 * Shows a short text in a capsule that sizes itself to it. setText resizes the bubble and puts it
 * back around the same top centre, so the owner places it once and again only when the control's
 * point moves. It starts hidden, and the owner decides when it shows.
 */
#include "kit/ValueBubble.h"

#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fv {

namespace {

QFont bubbleFont() {
    return Theme::font(11, QFont::Bold);
}
constexpr double kPadX = 7.0, kPadY = 3.0;

} // namespace

ValueBubble::ValueBubble(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void ValueBubble::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // Taken before the resize, which keeps the left edge: at x 100 and width 30 the centre is 115,
    // and a new width of 40 moves x to 95.
    const QPoint topCentre(x() + width() / 2, y());
    resize(sizeHint());
    placeTopCentre(topCentre);
    update();
}

void ValueBubble::placeTopCentre(QPoint topCentre) {
    move(topCentre.x() - width() / 2, topCentre.y());
}

QSize ValueBubble::sizeHint() const {
    const QFontMetricsF fm(bubbleFont());
    // The capsule takes the size of its text and never wraps; one extra point keeps the outline inside.
    return {int(std::ceil(fm.horizontalAdvance(text_) + 2 * kPadX + 1)),
            int(std::ceil(fm.height() + 2 * kPadY + 1))};
}

void ValueBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the one-pixel outline lies wholly within the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(capsule, QColor::fromRgbF(0, 0, 0, 0.88f));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.22f), 1.0));
    p.drawPath(capsule);
    p.setFont(bubbleFont());
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text_);
}

} // namespace fv

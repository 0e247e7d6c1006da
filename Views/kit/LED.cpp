/*
 * Paints a round lamp with an outline, and a glow behind it when lit. The setters repaint only on
 * a real change, and the widget's size is fixed at construction from the lamp's size plus a margin
 * on either side for the glow.
 */
#include "kit/LED.h"

#include "kit/Theme.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace fv {

LED::LED(bool on, QColor color, double size, QWidget* parent)
    : QWidget(parent), on_(on), color_(color.isValid() ? color : Theme::ok()), size_(size) {
    // Mouse events go to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

QSize LED::sizeHint() const {
    const int side = int(std::ceil(size_ + 2.0 * kGlowMargin));
    return {side, side};
}

void LED::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
}

void LED::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void LED::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double r = size_ / 2.0;

    if (on_) {
        // The glow: the lamp's colour at 90 % fading out over the blur radius of 5 points.
        constexpr double kBlur = 5.0;
        const double outer = r + kBlur;
        QRadialGradient glow(centre, outer);
        // A lamp of radius 4 has an outer radius of 9, with stops at 0, 0.17, 0.67 and 1 and
        // opacities of 0.9, 0.675, 0.198 and 0. The floor covers lamps of radius under 2.5, where
        // this stop would be negative.
        const double edge = std::max(0.0, (r - kBlur * 0.5) / outer);
        glow.setColorAt(0.0, Theme::withOpacity(color_, 0.9));
        glow.setColorAt(edge, Theme::withOpacity(color_, 0.9 * 0.75));
        glow.setColorAt((r + kBlur * 0.4) / outer, Theme::withOpacity(color_, 0.9 * 0.22));
        glow.setColorAt(1.0, Theme::withOpacity(color_, 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, outer, outer);
    }

    const double inner = r - 0.5; // the 1-point outline straddles the lamp's edge
    p.setBrush(on_ ? color_ : Theme::withOpacity(color_, 0.16));
    p.setPen(QPen(QColor(0, 0, 0, 115), 1.0));
    p.drawEllipse(centre, inner, inner);
}

} // namespace fv

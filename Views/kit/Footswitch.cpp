/*
 * Draws a round button and turns a click on it into a new value for its parameter. A click counts
 * when the left button goes down and comes up within the circle; press then sends the target
 * worked out from the current value. On or off is read from value() each time, and pressed_ only
 * bridges press and release.
 */
#include "kit/Footswitch.h"

#include "kit/ControlMath.h"
#include "kit/Theme.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace fv {

Footswitch::Footswitch(ParamBinding binding, QWidget* parent) : ParamControl(std::move(binding), parent) {
    setFixedSize(sizeHint());
}

QSize Footswitch::sizeHint() const {
    const int side = int(std::ceil(kFace + 2 * kShadowRoom));
    return {side, side};
}

QRectF Footswitch::faceRect() const {
    // One point above centre, as the shadow falls downwards: in the 46 point square the face
    // starts at y = 5, with 7 points left below.
    return {(width() - kFace) / 2.0, (height() - kFace) / 2.0 - 1.0, kFace, kFace};
}

bool Footswitch::onFace(QPointF point) const {
    // Measured from the centre, so the corners of the face's square do not count.
    const QRectF face = faceRect();
    const QPointF d = point - face.center();
    return std::hypot(d.x(), d.y()) <= kFace / 2.0;
}

QString Footswitch::accessibleLabel() const {
    return switchIsOn(value()) ? tr("Turn off") : tr("Turn on");
}

QString Footswitch::accessibleValue() const {
    return switchIsOn(value()) ? tr("On") : tr("Off");
}

void Footswitch::stepBy(int steps) {
    // Sets a state rather than turning it over, so repeating the same direction changes nothing
    // more.
    if (steps != 0) send(steps > 0 ? 1.0f : 0.0f);
}

bool Footswitch::press() {
    send(footswitchTarget(value()));
    return true;
}

void Footswitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onFace(event->position())) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    pressed_ = true;
}

void Footswitch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    // Cleared before the position is tested, so letting go outside the circle cancels the click.
    pressed_ = false;
    if (onFace(event->position())) press();
}

void Footswitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face = faceRect();
    const QPointF centre = face.center();
    const double r = kFace / 2.0;

    // Shadow: black at 50 %, blur 3, 2 points down.
    {
        const QPointF c = centre + QPointF(0, 2);
        const double outer = r + 3.0;
        QRadialGradient g(c, outer);
        g.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.5f));
        // With r = 17 and outer = 20 the stops lie at 0.7, 0.85 and 1: full shade up to 14 points,
        // half at the rim's radius, none at 20.
        g.setColorAt((r - 3.0) / outer, QColor::fromRgbF(0, 0, 0, 0.5f));
        g.setColorAt(r / outer, QColor::fromRgbF(0, 0, 0, 0.25f));
        g.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, outer, outer);
    }

    QLinearGradient outerFill(face.topLeft(), face.bottomLeft());
    outerFill.setColorAt(0, Theme::grey(0.86));
    outerFill.setColorAt(1, Theme::grey(0.42));
    p.setBrush(outerFill);
    p.drawEllipse(centre, r, r);

    // The gradient runs dark to light, against the rim's, so the middle looks sunken.
    const QRectF inner = face.adjusted(7, 7, -7, -7);
    QLinearGradient innerFill(inner.topLeft(), inner.bottomLeft());
    innerFill.setColorAt(0, Theme::grey(0.55));
    innerFill.setColorAt(1, Theme::grey(0.8));
    p.setBrush(innerFill);
    p.drawEllipse(inner);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 1.5));
    // Half the 1.5 pen lies on each side of the path, so its outer edge meets the face's edge.
    p.drawEllipse(centre, r - 0.75, r - 0.75);

    QPainterPath ring;
    ring.addEllipse(centre, r + 2.5, r + 2.5);
    paintFocus(p, ring);
}

} // namespace fv

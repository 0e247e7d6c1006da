/*
 * Computes the dimmed picture of a widget that is switched off and eases from one look to the
 * next. `setLook` records the goal and either jumps to it or runs an animation; both routes end in
 * `show`, which stores the look of the moment and asks for a repaint. `draw` then runs the
 * widget's picture through `withLook` with that look.
 */
#include "rig/OffLook.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace fv {

QImage withLook(const QImage& image, Look look) {
    // Straight, not premultiplied, alpha: the sums below need each pixel's full colour, whatever
    // its transparency.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const double s = look.saturation;
    const double b = look.brightness * 255.0;
    auto channel = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 255.0) + 0.5); };
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const double r = qRed(p), g = qGreen(p), bl = qBlue(p);
            const double grey = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
            // Pure red (255, 0, 0) has grey 54.2; with `pedalOff`, saturation 0.1 and brightness
            // -15.3, red becomes 54.2 + 20.1 - 15.3 = 59 and green 54.2 - 5.4 - 15.3 = 33.
            line[x] = qRgba(channel(grey + s * (r - grey) + b), channel(grey + s * (g - grey) + b),
                            channel(grey + s * (bl - grey) + b), channel(qAlpha(p) * look.opacity));
        }
    }
    return out;
}

OffLookEffect::OffLookEffect(QObject* parent) : QGraphicsEffect(parent) {
    show(look_);
}

void OffLookEffect::setLook(Look look) {
    if (look == look_) return;
    look_ = look;
    if (ease_) ease_->stop();
    auto* widget = qobject_cast<QWidget*>(parent());
    if (!widget || !widget->isVisible()) {
        show(look);
        return;
    }
    if (!ease_) {
        ease_ = new QVariantAnimation(this);
        ease_->setDuration(150);
        ease_->setEasingCurve(QEasingCurve::OutCubic);
        ease_->setStartValue(0.0);
        ease_->setEndValue(1.0);
    }
    // Drops the handlers of the previous ease, which hold an older `from` and would otherwise run
    // beside the new ones.
    ease_->disconnect(this);
    const Look from = shown_;
    connect(ease_, &QVariantAnimation::valueChanged, this, [this, from](const QVariant& v) {
        const double t = v.toDouble();
        auto mix = [t](double a, double b) { return a + (b - a) * t; };
        show({mix(from.saturation, look_.saturation), mix(from.brightness, look_.brightness),
              mix(from.opacity, look_.opacity)});
    });
    // The mix can miss the goal by a rounding error, and `isPlain` compares exactly, so the end
    // sets the goal itself.
    connect(ease_, &QVariantAnimation::finished, this, [this] { show(look_); });
    ease_->start();
}

void OffLookEffect::show(Look look) {
    shown_ = look;
    // A plain look leaves the widget to paint itself, untouched.
    setEnabled(!look.isPlain());
    update();
}

void OffLookEffect::draw(QPainter* painter) {
    if (shown_.isPlain()) {
        drawSource(painter);
        return;
    }
    // In the painter's own coordinates: the picture lands where the widget stands whatever the target's
    // pixel ratio (device coordinates would put it at twice its place on a two-pixels-per-point image).
    QPoint offset;
    const QPixmap source =
        sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    QImage dimmed = withLook(source.toImage(), shown_);
    dimmed.setDevicePixelRatio(source.devicePixelRatio());
    painter->drawImage(offset, dimmed);
}

} // namespace fv

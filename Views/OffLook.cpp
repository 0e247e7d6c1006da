#include "OffLook.h"

#include <QPainter>

#include <algorithm>

namespace fv {

QImage withLook(const QImage& image, Look look) {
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
            line[x] = qRgba(channel(grey + s * (r - grey) + b), channel(grey + s * (g - grey) + b),
                            channel(grey + s * (bl - grey) + b), channel(qAlpha(p) * look.opacity));
        }
    }
    return out;
}

void OffLookEffect::setLook(Look look) {
    look_ = look;
    // A plain look leaves the widget to paint itself, untouched.
    setEnabled(!look.isPlain());
    update();
}

void OffLookEffect::draw(QPainter* painter) {
    if (look_.isPlain()) {
        drawSource(painter);
        return;
    }
    // In the painter's own coordinates: the picture lands where the widget stands whatever the target's
    // pixel ratio (device coordinates would put it at twice its place on a two-pixels-per-point image).
    QPoint offset;
    const QPixmap source =
        sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    QImage dimmed = withLook(source.toImage(), look_);
    dimmed.setDevicePixelRatio(source.devicePixelRatio());
    painter->drawImage(offset, dimmed);
}

} // namespace fv

/*
 * Turns the SVG resources under :/icons into tinted images and keeps two caches: parsed renderers
 * by name, and finished images by name, pixel size and colour. paint() and icon() both draw
 * through tinted(), which fetches its renderer from the first cache. The caches are function
 * statics without a lock, so calls belong on one thread.
 */
#include "kit/Icons.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace fv::Icons {

namespace {

QString pathOf(const QString& name) {
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

QSvgRenderer* renderer(const QString& name) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        auto r = std::make_shared<QSvgRenderer>(pathOf(name));
        // A missing or invalid file is cached as null, so it is tried only once. The hash owns the
        // renderers and drops none, so returned pointers stay good.
        it = cache.insert(name, r->isValid() ? r : nullptr);
    }
    return it->get();
}

// The symbol in `color` at `pixels`, its alpha kept and its colour replaced.
QImage tinted(const QString& name, QSize pixels, const QColor& color) {
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1|%2x%3|%4")
                            .arg(name, QString::number(pixels.width()), QString::number(pixels.height()),
                                 QString::number(color.rgba(), 16));
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (QSvgRenderer* r = renderer(name)) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        r->render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // SourceIn multiplies the fill by the alpha already drawn, so the SVG's own colours do not
        // matter.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    // Bounds the memory: the cache grows to 513 entries, then starts again from one.
    if (cache.size() > 512) cache.clear();
    cache.insert(key, image);
    return image;
}

} // namespace

QStringList names() {
    QStringList all;
    for (const QString& file :
         QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files))
        all << file.chopped(4);
    return all;
}

bool exists(const QString& name) {
    return renderer(name) != nullptr;
}

void paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& color) {
    if (box.isEmpty() || !exists(name)) return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up to whole pixels: 13 points at ratio 1.5 are 19.5, so 20.
    const QSize pixels(int(std::ceil(box.width() * dpr)), int(std::ceil(box.height() * dpr)));
    QImage image = tinted(name, pixels, color);
    image.setDevicePixelRatio(dpr);
    // On whole device pixels, so the symbol is copied, not resampled.
    const QPointF device = painter.transform().map(box.topLeft()) * dpr;
    // A left edge at 6.5 moves to 7 at ratio 1; at ratio 2 it is already on pixel 13 and stays.
    const QPointF snapped(std::round(device.x()) / dpr, std::round(device.y()) / dpr);
    const QPointF shift = snapped - painter.transform().map(box.topLeft());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box.topLeft() + shift, image);
    painter.restore();
}

QIcon icon(const QString& name, const QColor& color) {
    QIcon result;
    for (int side : {16, 24, 32, 48})
        result.addPixmap(QPixmap::fromImage(tinted(name, QSize(side, side), color)));
    return result;
}

} // namespace fv::Icons

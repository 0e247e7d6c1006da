/*
 * Computes a popup's position in global coordinates: place() maps the anchor rectangle to the
 * screen, area() gives the bounds, and corner() does the arithmetic without touching a widget.
 */
#include "kit/PopupPlace.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace fv::PopupPlace {

QPoint corner(const QRect& anchor, QSize size, const QRect& area, int gap, Across across) {
    const int w = size.width(), h = size.height();
    int x = anchor.x();
    if (across == Across::right) x = anchor.x() + anchor.width() - w;
    if (across == Across::centre) x = anchor.x() + (anchor.width() - w) / 2;
    const int areaRight = area.x() + area.width(), areaBottom = area.y() + area.height();
    // The max keeps the range valid for a popup wider than the area, which then starts at the
    // area's left edge.
    x = std::clamp(x, area.x(), std::max(area.x(), areaRight - w));

    const int below = anchor.y() + anchor.height() + gap;
    const int above = anchor.y() - gap - h;
    const int roomBelow = areaBottom - below, roomAbove = anchor.y() - gap - area.y();
    int y = below;
    // With an area from 0 to 600, an anchor at 500 of height 30, a gap of 4 and a popup 200 high,
    // 66 is left below and 496 above, so y becomes 296.
    if (roomBelow < h) y = roomAbove >= h || roomAbove > roomBelow ? above : below;
    y = std::clamp(y, area.y(), std::max(area.y(), areaBottom - h));
    return {x, y};
}

QRect area(const QWidget* anchor) {
    const QWidget* window = anchor->window();
    const QRect shown(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QScreen* screen = anchor->screen();
    if (!screen) return shown;
    // A window reaching past its screen (an off-screen render) keeps its popups by the anchor.
    const QRect both = screen->availableGeometry().intersected(shown);
    return both.contains(anchor->mapToGlobal(anchor->rect().center())) ? both : shown;
}

QPoint place(const QWidget* anchor, const QRect& around, QSize size, int gap, Across across) {
    const QRect onScreen(anchor->mapToGlobal(around.topLeft()), around.size());
    return corner(onScreen, size, area(anchor), gap, across);
}

} // namespace fv::PopupPlace

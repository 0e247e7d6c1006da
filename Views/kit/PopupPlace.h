// Where a popup opens beside its anchor: under it when it fits inside the area, over it when only that
// fits, otherwise on the side with more room, and always pushed inside the area as far as its size allows.
// The area is the part of the screen that the anchor's window covers, so that a popup's buttons never
// end up past the window's edges.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace fv::PopupPlace {

// Which edge of the anchor the popup lines up with across.
enum class Across { left, centre, right };

// The popup's top-left corner, `gap` clear of the anchor; all rectangles in one coordinate space.
QPoint corner(const QRect& anchor, QSize size, const QRect& area, int gap, Across across);

// The part of the anchor's window on its screen, in screen coordinates; the whole window when the anchor
// lies off the screen.
QRect area(const QWidget* anchor);

// The corner for a popup of `size` by `anchor` (a rectangle in the anchor's coordinates), on the screen.
QPoint place(const QWidget* anchor, const QRect& around, QSize size, int gap, Across across);

} // namespace fv::PopupPlace

/*
 * Arranges items in equal columns, with placements() doing the arithmetic for both measuring and
 * placing. It works from the origin, and setGeometry() shifts the result to the real position. The
 * layout owns its items until takeAt() hands them out.
 */
#include "tone/TileFlowLayout.h"

#include "rig/TonePageLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace fv {

TileFlowLayout::TileFlowLayout(QWidget* parent, double minWidth, double maxWidth)
    : QLayout(parent), minWidth_(minWidth), maxWidth_(maxWidth) {
    setContentsMargins(0, 0, 0, 0);
}

TileFlowLayout::~TileFlowLayout() {
    // takeAt() returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TileFlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* TileFlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

// The caller owns the item returned.
QLayoutItem* TileFlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

QList<QRect> TileFlowLayout::placements(int width) const {
    QList<QRect> rects;
    const TileGrid grid = TileGrid::fitting(width, minWidth_, maxWidth_);
    // Rounding down keeps the columns inside the width: a column width of 183.33 with spacing 10
    // gives columns of 183 at 0, 193 and 386, ending at 569 of 570.
    const int columnWidth = int(std::floor(grid.columnWidth));
    const int step = int(std::floor(grid.columnWidth + TileGrid::kSpacing));
    int y = 0;
    // Needs at least one column, or the loop would never advance.
    for (int start = 0; start < items_.size(); start += grid.columns) {
        const int end = std::min<int>(int(items_.size()), start + grid.columns);
        // Items hang from the row's top, each at its own height; the tallest sets the row's.
        int rowHeight = 0;
        for (int i = start; i < end; ++i) {
            const QLayoutItem* item = items_[i];
            // An empty item gets no height but still takes a cell, so there is one rectangle per
            // item and indexes match items_.
            const int h = item->isEmpty()             ? 0
                          : item->hasHeightForWidth() ? item->heightForWidth(columnWidth)
                                                      : item->sizeHint().height();
            rects.append(QRect((i - start) * step, y, columnWidth, h));
            rowHeight = std::max(rowHeight, h);
        }
        y += rowHeight + kRowSpacing;
    }
    return rects;
}

int TileFlowLayout::heightForWidth(int width) const {
    const QList<QRect> rects = placements(width);
    return rects.isEmpty() ? 0 : rects.back().bottom() + 1;
}

QSize TileFlowLayout::sizeHint() const {
    const int width = int(minWidth_);
    return {width, heightForWidth(width)};
}

QSize TileFlowLayout::minimumSize() const {
    // Asks for one narrowest column and no height, since the height depends on the width.
    return {int(minWidth_), 0};
}

void TileFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QList<QRect> rects = placements(rect.width());
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setGeometry(rects[i].translated(rect.topLeft()));
}

} // namespace fv

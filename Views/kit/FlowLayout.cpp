/*
 * Lays items out in wrapping rows. Every measurement but the minimum size goes through
 * flowPlacement with the same item sizes and spacings, so the height reported for a width agrees
 * with the rows that setGeometry then makes. Positions are worked out from the origin and shifted
 * into the contents area last.
 */
#include "kit/FlowLayout.h"

#include "diagram/ChordDiagram.h"

#include <QWidget>

#include <cmath>

namespace fv {
namespace {

// An empty item, such as a hidden widget, keeps its place with size 0 by 0, so that one index fits
// the sizes, the origins and items_ alike. QSize() is -1 by -1, which the max raises to 0.
std::vector<FlowPlacement::Size> sizesOf(const QList<QLayoutItem*>& items) {
    std::vector<FlowPlacement::Size> sizes;
    sizes.reserve(size_t(items.size()));
    for (QLayoutItem* item : items) {
        const QSize s = item->isEmpty() ? QSize() : item->sizeHint();
        sizes.push_back({double(std::max(0, s.width())), double(std::max(0, s.height()))});
    }
    return sizes;
}

} // namespace

FlowLayout::FlowLayout(double spacing, std::optional<double> rowSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), rowSpacing_(rowSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and QLayout's destructor does not delete them. The widgets inside
// belong to their parent widget.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const FlowPlacement p =
        flowPlacement(sizesOf(items_), double(width - m.left() - m.right()), spacing_, rowSpacing_);
    // Rounded up, so a height of 40.2 becomes 41 and the last row is not cut.
    return int(std::ceil(p.height)) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const FlowPlacement p = flowPlacement(sizesOf(items_), FlowPlacement::kUnbounded, spacing_, rowSpacing_);
    return {int(std::ceil(p.widest)) + m.left() + m.right(), int(std::ceil(p.height)) + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest single item; the height then follows the width.
    const QMargins m = contentsMargins();
    int widest = 0;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) widest = std::max(widest, item->sizeHint().width());
    return {widest + m.left() + m.right(), 0};
}

QList<QRect> FlowLayout::placements(double width) const {
    const std::vector<FlowPlacement::Size> sizes = sizesOf(items_);
    const FlowPlacement p = flowPlacement(sizes, width, spacing_, rowSpacing_);
    QList<QRect> out;
    for (size_t i = 0; i < sizes.size(); ++i)
        out.append(QRect(int(std::lround(p.origins[i].x)), int(std::lround(p.origins[i].y)),
                         int(sizes[i].width), int(sizes[i].height)));
    return out;
}

void FlowLayout::setGeometry(const QRect& rect) {
    // Stores the rectangle first, since contentsRect is derived from it.
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const QList<QRect> places = placements(area.width());
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setGeometry(places[i].translated(area.topLeft()));
}

} // namespace fv

// The preset browser's grid: its items flow left to right into as many equal columns as fit at 178 to
// 280 points (10 apart), row after row 10 points apart, each row as tall as its tallest item. Qt has no
// such layout, so this one takes the column count and width from TileGrid. Other grids of tiles give
// bounds of their own.
#pragma once

#include "rig/TonePageLayout.h"

#include <QLayout>
#include <QList>

namespace fv {

class TileFlowLayout final : public QLayout {
public:
    explicit TileFlowLayout(QWidget* parent = nullptr, double minWidth = TileGrid::kMinWidth,
                            double maxWidth = TileGrid::kMaxWidth);
    ~TileFlowLayout() override;

    static constexpr int kRowSpacing = 10;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // Where each item goes in an area `width` wide starting at the origin, in item order.
    QList<QRect> placements(int width) const;

private:
    const double minWidth_;
    const double maxWidth_;
    QList<QLayoutItem*> items_;
};

} // namespace fv

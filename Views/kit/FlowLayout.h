// Items left to right at their own sizes, a new row when the next one would pass the width; rows are
// top-aligned and as tall as their tallest item. Its height follows its width. The chord picker's quality
// chips use it, and so do the other rows of chips and cells.
#pragma once

#include <QLayout>
#include <QList>

#include <optional>

namespace fv {

class FlowLayout final : public QLayout {
public:
    // `rowSpacing` absent: rows are `spacing` apart.
    explicit FlowLayout(double spacing, std::optional<double> rowSpacing = std::nullopt,
                        QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // One row of everything: as wide as the items and the gaps between them.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // Each item's rectangle in an area `width` wide starting at the origin, in item order.
    QList<QRect> placements(double width) const;

private:
    double spacing_;
    std::optional<double> rowSpacing_;
    QList<QLayoutItem*> items_;
};

} // namespace fv

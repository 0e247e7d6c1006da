// One tab block of the sheet drawn as engraved tab: string lines with their names, fret numbers on the
// strings, technique marks, the words line above, and the editor's cursor; wrapped into systems when it is
// wider than the width it is given. It keeps no state of its own beyond what it is handed.
#pragma once

#include "notation/TabLayout.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace fv {

class TabBlockView : public QWidget {
public:
    explicit TabBlockView(QWidget* parent = nullptr);

    void setBlock(const TabBlock& block);
    void setDrawingSize(double size);
    void setAvailableWidth(double width);
    void setTabCursor(const std::optional<TabCursor>& cursor);
    void setBackground(const QColor& colour);

    const TabBlock& block() const { return block_; }
    const std::optional<TabCursor>& tabCursor() const { return cursor_; }
    double drawingSize() const { return size_; }

    // The measures as drawn now.
    const TabLayout& layout() const { return layout_; }
    // The cell under a point of this view.
    TabCursor cursorAt(QPointF point) const;

    // The font of a role at a drawing size; texts are measured with the face that draws them.
    static QFont font(TabFont role, double size);
    // "Tab, 6 strings".
    static QString accessibleLabel(int strings);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    TabBlock block_;
    double size_ = 14;
    double width_ = 400;
    std::optional<TabCursor> cursor_;
    QColor background_;
    TabLayout layout_{TabBlock{}, 14, 400, false};
};

} // namespace fv

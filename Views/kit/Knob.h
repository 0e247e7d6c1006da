// The rotary control: a drawn knob face, its label and optionally its value. Dragging up or right turns
// it up (a sweep is 180 points, 900 with Shift), a double-click resets it, and the value shows in a
// bubble above the face while the pointer rests on it or drags it.
#pragma once

#include "kit/ParamControl.h"

#include <QColor>
#include <QPointF>
#include <QPointer>

#include <optional>

class QPainter;

namespace fv {

// The face alone: a 270° track, the value arc in `tint`, the cap and its pointer, in a square of side
// `size` at `origin`.
struct KnobFace {
    double normalized = 0.0;
    QColor tint;
    double size = 44.0;

    void paint(QPainter& painter, QPointF origin) const;
};

class ValueBubble;

class Knob : public ParamControl {
    Q_OBJECT
public:
    struct Style {
        std::optional<QString> label; // none: the parameter's own name, localised
        double size = 44.0;
        QColor tint;       // invalid: Theme.accent
        QColor labelColor; // invalid: Theme.text
        double labelSize = 11.0;
        bool showsValue = false;
    };

    Knob(ParamBinding binding, Style style, QWidget* parent = nullptr);
    ~Knob() override;

    const Style& style() const { return style_; }
    QString labelText() const;
    // The knob's position on its travel, 0..1.
    double normalized() const;
    // The face's square in widget coordinates.
    QRectF faceRect() const;

    bool isDragging() const { return dragStart_.has_value(); }
    bool isHovering() const { return hovering_; }
    bool bubbleVisible() const;
    // Shows the bubble as if the pointer rested on the face (snapshots of the kit).
    void setHovering(bool hovering);

    QString accessibleLabel() const override { return labelText(); }
    QString accessibleValue() const override { return info().format(value()); }
    QAccessible::Role accessibleRoleOf() const override { return QAccessible::Dial; }
    void stepBy(int steps) override;

    // Keeps the label at `points` or larger (0: no floor) where the knob is drawn scaled down, so that it
    // lands legibly on screen; the knob widens when the label needs the room.
    void setMinimumLabelSize(double points);
    double minimumLabelSize() const { return minimumLabelSize_; }
    // The font the label is drawn in at present: shrunk to fit its box, never below the floor.
    QFont drawnLabelFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void valueChanged() override;

private:
    bool onFace(QPointF point) const;
    double labelBoxWidth() const;
    // The label's box: the given width, or the knob's whole width while a floor asks for more.
    double drawnLabelBoxWidth() const;
    void updateBubble();

    Style style_;
    double minimumLabelSize_ = 0;
    std::optional<double> dragStart_;
    std::optional<QPointF> pressPoint_;
    bool hovering_ = false;
    QPointer<ValueBubble> bubble_;
};

} // namespace fv

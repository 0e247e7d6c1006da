// A vertical slider for the equaliser's bands: the value above, a slot filled from the zero line to the
// value with a cap at the value, and the label below. A press jumps to the pressed point.
#pragma once

#include "kit/ParamControl.h"

#include <QColor>

namespace fv {

class Fader : public ParamControl {
    Q_OBJECT
public:
    struct Style {
        double height = 120.0; // the track's length
        QColor tint;           // invalid: Theme.accent
    };

    Fader(ParamBinding binding, QString label, Style style, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    // The track's box in widget coordinates: 24 points wide and `height` tall.
    QRectF trackRect() const;

    QString accessibleLabel() const override;
    QString accessibleValue() const override { return info().format(value()); }
    QAccessible::Role accessibleRoleOf() const override { return QAccessible::Slider; }
    // One unit of the parameter per step; the model clamps.
    void stepBy(int steps) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void sendFrom(QPointF point);

    QString label_;
    Style style_;
    bool dragging_ = false;
};

// The fader's spoken label: a band's frequency ("100", "2.4k") is read with its unit, "100 Hz"; any other
// label is read as it stands. The value carries the parameter's own unit.
QString faderAccessibleLabel(const QString& label);

} // namespace fv

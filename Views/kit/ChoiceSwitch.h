// A row of segments, one per choice of a stepped parameter; the chosen one is lit in the tint.
#pragma once

#include "kit/ParamControl.h"

#include <QColor>
#include <QStringList>

namespace fv {

class ChoiceSwitch : public ParamControl {
    Q_OBJECT
public:
    struct Style {
        QColor tint; // invalid: Theme.accent
        double fontSize = 11.0;
    };

    ChoiceSwitch(ParamBinding binding, QStringList labels, Style style, QWidget* parent = nullptr);

    const QStringList& labels() const { return labels_; }
    int currentChoice() const;
    // Segment `i`'s capsule in widget coordinates.
    QRectF segmentRect(int i) const;

    QString accessibleLabel() const override;
    QString accessibleValue() const override;
    QAccessible::Role accessibleRoleOf() const override { return QAccessible::PageTabList; }
    // Moves to the neighbouring choice; stops at either end.
    void stepBy(int steps) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int segmentAt(QPointF point) const;

    QStringList labels_;
    Style style_;
};

} // namespace fv

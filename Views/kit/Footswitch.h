// The stomp switch of a pedal: a round metal button that turns its on/off parameter over on each click.
#pragma once

#include "kit/ParamControl.h"

namespace fv {

class Footswitch : public ParamControl {
    Q_OBJECT
public:
    static constexpr double kFace = 34.0;
    static constexpr double kShadowRoom = 6.0; // blur 3, 2 points down

    explicit Footswitch(ParamBinding binding, QWidget* parent = nullptr);

    QRectF faceRect() const;

    QString accessibleLabel() const override;
    QString accessibleValue() const override;
    QAccessible::Role accessibleRoleOf() const override { return QAccessible::Button; }
    // Up and right switch on, down and left switch off.
    void stepBy(int steps) override;
    bool press() override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool onFace(QPointF point) const;
    bool pressed_ = false;
};

} // namespace fv

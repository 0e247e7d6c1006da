// The tone page's one reverb knob: its amount is the reverb's mix while the reverb is on, else 0.
// Turning it below 1 % switches the reverb off and leaves the mix where it was; a double click brings
// the reverb back at its default mix. It reads "n%" or "Off".
#pragma once

#include "core/Observable.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace fv {

class AppModel;

class ReverbKnob final : public QWidget {
    Q_OBJECT
public:
    explicit ReverbKnob(AppModel& model, double size = 60, QWidget* parent = nullptr);

    // The amount the knob shows, 0..1.
    double amount() const;
    QString valueText() const;
    // The face's square in widget coordinates.
    QRectF faceRect() const;
    bool isDragging() const { return dragStart_.has_value(); }

    // Asks for an amount as a drag, a click or a key would.
    void request(double wanted);
    // One step up or down, as the arrow keys and assistive technology take it.
    void stepBy(int steps);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool onFace(QPointF point) const;
    void refresh();

    AppModel& model_;
    double size_;
    std::optional<double> dragStart_;
    std::optional<QPointF> pressPoint_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv

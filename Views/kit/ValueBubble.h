// The small dark capsule that shows a control's value above it. It floats over the window so that it may
// overlap neighbouring controls, and lets the mouse through.
#pragma once

#include <QWidget>

namespace fv {

class ValueBubble : public QWidget {
    Q_OBJECT
public:
    explicit ValueBubble(QWidget* parent);

    void setText(const QString& text);
    QString text() const { return text_; }
    // Places the bubble with its top centre at `topCentre` in its parent's coordinates.
    void placeTopCentre(QPoint topCentre);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace fv

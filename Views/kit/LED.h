// An indicator light: a small round lamp that glows in its colour when on and shows a faint tint when off.
#pragma once

#include <QColor>
#include <QWidget>

namespace fv {

class LED : public QWidget {
    Q_OBJECT
public:
    explicit LED(bool on = false, QColor color = QColor(), double size = 8.0, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double lampSize() const { return size_; }

    // Room left around the lamp for its glow.
    static constexpr double kGlowMargin = 6.0;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_;
    QColor color_;
    double size_;
};

} // namespace fv

// The dimmed look of a switched-off pedal, a bypassed amplifier or a switched-off cabinet: colour drained
// towards grey, a little darker, partly transparent. One effect serves all three.
#pragma once

#include <QGraphicsEffect>
#include <QImage>

class QVariantAnimation;

namespace fv {

struct Look {
    double saturation = 1; // 0 grey ... 1 unchanged
    double brightness = 0; // added to each channel, -1 ... 1
    double opacity = 1;

    bool isPlain() const { return saturation == 1 && brightness == 0 && opacity == 1; }
    bool operator==(const Look&) const = default;
    static Look pedalOff() { return {0.1, -0.06, 0.7}; }
    static Look ampBypassed() { return {0.4, -0.05, 1}; }
    static Look cabinetOff() { return {0.4, 0, 0.85}; }
};

// `image` with the look applied to every pixel.
QImage withLook(const QImage& image, Look look);

class OffLookEffect final : public QGraphicsEffect {
public:
    explicit OffLookEffect(QObject* parent = nullptr);
    // The look to show. On a widget that is on screen the change eases out over 0.15 s; otherwise (and in
    // snapshots) it takes effect at once.
    void setLook(Look look);
    Look look() const { return look_; }
    // The look drawn at this moment, part way to `look()` while easing.
    Look shownLook() const { return shown_; }

protected:
    void draw(QPainter* painter) override;

private:
    void show(Look look);

    Look look_, shown_;
    QVariantAnimation* ease_ = nullptr;
};

} // namespace fv

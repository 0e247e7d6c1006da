/*
 * Draws a checkable button as a sliding switch. QAbstractButton handles clicks, keys and the
 * checked state; the code here sets that up and paints the track, the focus ring and the knob from
 * the state it finds. The widget's size is fixed to its hint.
 */
#include "kit/ToggleSwitch.h"

#include "kit/Theme.h"

#include <QPainter>

namespace fv {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

QSize ToggleSwitch::sizeHint() const {
    // Room around the track for the focus ring.
    return {int(kTrackWidth) + 4, int(kTrackHeight) + 4};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(QPointF((width() - kTrackWidth) / 2, (height() - kTrackHeight) / 2),
                       QSizeF(kTrackWidth, kTrackHeight));
    const bool on = isChecked();
    QColor fill = on ? Theme::accent() : Theme::grey(1, 0.2);
    // Multiplies the alpha, so the unlit track goes from 0.2 to 0.08 when disabled.
    if (!isEnabled()) fill = Theme::withOpacity(fill, 0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
    if (hasFocus()) {
        p.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), kTrackHeight / 2 + 1.5,
                          kTrackHeight / 2 + 1.5);
        p.setPen(Qt::NoPen);
    }
    const double knob = kTrackHeight - 4;
    // The knob is 20 - 4 = 16 wide with a gap of 2 at either end, so its left edge sits 2 from the
    // track's left when off and 36 - 2 - 16 = 18 when on.
    const double x = on ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Theme::grey(1, isEnabled() ? 1.0 : 0.6));
    p.drawEllipse(QRectF(x, track.center().y() - knob / 2, knob, knob));
}

} // namespace fv

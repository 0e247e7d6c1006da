/*
 * Lays out, paints and hit-tests a row of equal segments over one stepped parameter. segmentRect
 * is the shared geometry: painting and the pointer both go through it, so the capsule that lights
 * up is the one a press picks. The choice isn't stored here: currentChoice rounds the bound value
 * anew, and presses and steps pass the segment's index to send.
 */
#include "kit/ChoiceSwitch.h"

#include "core/Localization.h"
#include "kit/ControlMath.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fv {

namespace {

constexpr double kPad = 2.0, kGap = 2.0, kSegPadX = 6.0, kSegPadY = 4.0;

QPainterPath capsule(const QRectF& r) {
    QPainterPath path;
    const double radius = std::min(r.width(), r.height()) / 2.0;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

ChoiceSwitch::ChoiceSwitch(ParamBinding binding, QStringList labels, Style style, QWidget* parent)
    : ParamControl(std::move(binding), parent), labels_(std::move(labels)), style_(style) {
    if (!style_.tint.isValid()) style_.tint = Theme::accent();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int ChoiceSwitch::currentChoice() const {
    return choiceIndex(value());
}

QSize ChoiceSwitch::sizeHint() const {
    const QFontMetricsF fm(Theme::font(style_.fontSize, QFont::Bold));
    double widest = 0;
    for (const QString& l : labels_)
        widest = std::max(widest, fm.horizontalAdvance(l));
    const int n = std::max(1, int(labels_.size()));
    const double w = 2 * kPad + n * (widest + 2 * kSegPadX) + (n - 1) * kGap;
    const double h = 2 * kPad + fm.height() + 2 * kSegPadY;
    return {int(std::ceil(w)), int(std::ceil(h))};
}

QRectF ChoiceSwitch::segmentRect(int i) const {
    // Counted as one when there are no labels, which keeps the division below off zero.
    const int n = std::max(1, int(labels_.size()));
    // What the pads and gaps leave is shared equally: 206 wide with three labels gives (206 - 4 -
    // 4) / 3 = 66, with segments at x = 2, 70 and 138.
    const double segW = (width() - 2 * kPad - (n - 1) * kGap) / n;
    return {kPad + i * (segW + kGap), kPad, segW, height() - 2 * kPad};
}

int ChoiceSwitch::segmentAt(QPointF point) const {
    // Tests the capsule and not its rectangle, so a point in a rounded corner or a gap gives -1.
    for (int i = 0; i < labels_.size(); ++i)
        if (capsule(segmentRect(i)).contains(point)) return i;
    return -1;
}

QString ChoiceSwitch::accessibleLabel() const {
    return LK(info().name);
}

QString ChoiceSwitch::accessibleValue() const {
    const int c = currentChoice();
    return c >= 0 && c < labels_.size() ? labels_[c] : QString();
}

void ChoiceSwitch::stepBy(int steps) {
    // With no labels the upper bound below would be -1, under the lower one, which std::clamp
    // doesn't allow.
    if (labels_.isEmpty()) return;
    const int next = std::clamp(currentChoice() + steps, 0, int(labels_.size()) - 1);
    if (next != currentChoice()) send(float(next));
}

void ChoiceSwitch::mousePressEvent(QMouseEvent* event) {
    // Another button counts as a miss, and ignoring the event lets it go on to the parent widget.
    const int i = event->button() == Qt::LeftButton ? segmentAt(event->position()) : -1;
    if (i < 0) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    send(float(i));
}

void ChoiceSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath back = capsule(QRectF(rect()));
    p.fillPath(back, QColor::fromRgbF(0, 0, 0, 0.35f));
    p.setFont(Theme::font(style_.fontSize, QFont::Bold));
    const int current = currentChoice();
    for (int i = 0; i < labels_.size(); ++i) {
        const QRectF seg = segmentRect(i);
        const bool chosen = i == current;
        if (chosen) p.fillPath(capsule(seg), style_.tint);
        p.setPen(chosen ? QColor::fromRgbF(0, 0, 0, 0.85f) : Theme::withOpacity(Theme::text(), 0.75));
        const QFontMetricsF fm(p.font());
        p.drawText(seg, Qt::AlignCenter,
                   fm.elidedText(labels_[i], Qt::ElideRight, seg.width() - 2 * kSegPadX + 1));
    }
    paintFocus(p, capsule(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75)));
}

} // namespace fv

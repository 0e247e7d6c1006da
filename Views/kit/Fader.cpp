/*
 * Draws a vertical slider and turns mouse heights into parameter values. Painting and pressing
 * both start from trackRect, so the point pressed and the cap drawn share one set of coordinates.
 * The control keeps no copy of the value: presses, drags and steps go out through send, and
 * paintEvent reads value() afresh. Its own state is the label, the style and a flag for a drag in
 * progress.
 */
#include "kit/Fader.h"

#include "core/Localization.h"
#include "kit/ControlMath.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace fv {

namespace {

constexpr double kTrackWidth = 24.0, kSlotWidth = 5.0, kSpacing = 5.0;
constexpr double kCapW = 18.0, kCapH = 9.0;

QFont textFont() {
    return Theme::font(11, QFont::DemiBold);
}

ParamScale scaleOf(const ParamInfo& info) {
    return {info.min, info.max, info.isLog};
}

// Half the shorter side is the radius, so a fill lower than the slot's 5 points gets a smaller
// radius instead of bulging.
QPainterPath capsule(const QRectF& r) {
    QPainterPath path;
    const double radius = std::min(r.width(), r.height()) / 2.0;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

QString faderAccessibleLabel(const QString& label) {
    // Built once, on the first call. The anchors make the whole label count: "2.4k" matches,
    // "Level" or "100 Hz" does not.
    static const QRegularExpression frequency(QStringLiteral("^\\d+(\\.\\d+)?k?$"));
    if (frequency.match(label).hasMatch()) return LK(QStringLiteral("%1 Hz")).arg(label);
    return label;
}

Fader::Fader(ParamBinding binding, QString label, Style style, QWidget* parent)
    : ParamControl(std::move(binding), parent), label_(std::move(label)), style_(style) {
    if (!style_.tint.isValid()) style_.tint = Theme::accent();
    // Must come after the label and style are set, because sizeHint measures both.
    setFixedSize(sizeHint());
}

// Room for "+88" is always kept, so the width does not change with the value. With text 14 high
// and a track of 120, the height is 28 + 10 + 120 + 2 = 160.
QSize Fader::sizeHint() const {
    const QFontMetricsF fm(textFont());
    const double w = std::max(
        {kTrackWidth + 4, fm.horizontalAdvance(label_) + 4, fm.horizontalAdvance(QStringLiteral("+88")) + 4});
    return {int(std::ceil(w)), int(std::ceil(2 * fm.height() + 2 * kSpacing + style_.height + 2))};
}

QRectF Fader::trackRect() const {
    const double top = QFontMetricsF(textFont()).height() + kSpacing + 1;
    return {(width() - kTrackWidth) / 2.0, top, kTrackWidth, style_.height};
}

QString Fader::accessibleLabel() const {
    return faderAccessibleLabel(label_);
}

void Fader::stepBy(int steps) {
    send(value() + kFaderStep * float(steps));
}

// Only the height of the point counts, so a drag may wander sideways off the track and still set
// the value.
void Fader::sendFrom(QPointF point) {
    const QRectF track = trackRect();
    send(paramValueAt(scaleOf(info()), faderPositionAt(point.y() - track.top(), track.height())));
}

void Fader::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !trackRect().contains(event->position())) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    sendFrom(event->position());
}

void Fader::mouseMoveEvent(QMouseEvent* event) {
    // The flag proves that the press began on the track; the button test ends the effect of a drag
    // whose release never arrived.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) sendFrom(event->position());
}

void Fader::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

// The first click of the pair has already sent the pressed point's value; the default then
// replaces it.
void Fader::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !trackRect().contains(event->position())) return;
    send(info().defaultValue);
}

void Fader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(textFont());
    p.setFont(textFont());
    p.setPen(Theme::withOpacity(Theme::text(), 0.8));
    p.drawText(QRectF(0, 0, width(), fm.height()), Qt::AlignCenter, faderValueText(value()));

    const QRectF track = trackRect();
    const double cx = track.center().x();
    const double bottom = track.bottom();
    // The distances are used as heights above the track's bottom, so each is subtracted from
    // `bottom` to get a y in the widget.
    const FaderGeometry g = faderGeometry(scaleOf(info()), value(), track.height());

    p.fillPath(capsule(QRectF(cx - kSlotWidth / 2, track.top(), kSlotWidth, track.height())),
               QColor::fromRgbF(0, 0, 0, 0.45f));
    p.fillRect(QRectF(cx - 6, bottom - g.zeroLine - 0.5, 12, 1), QColor::fromRgbF(1, 1, 1, 0.25f));
    if (g.fillHeight > 0)
        p.fillPath(capsule(QRectF(cx - kSlotWidth / 2, bottom - g.fillBottom - g.fillHeight, kSlotWidth,
                                  g.fillHeight)),
                   Theme::withOpacity(style_.tint, 0.85));

    // The cap, with its shadow (black at 50 %, blur 2, 1 point down).
    const QRectF cap(cx - kCapW / 2, bottom - g.cap - kCapH / 2, kCapW, kCapH);
    // The wider layer goes first at 0.5 / 3, about 0.17, then the narrower at 0.5 / 2 = 0.25;
    // where they overlap, the shadow is darker.
    for (int i = 2; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(cap.translated(0, 1).adjusted(-i, -i, i, i), 2 + i, 2 + i);
        p.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.5f / (i + 1)));
    }
    QLinearGradient capFill(cap.topLeft(), cap.bottomLeft());
    capFill.setColorAt(0, Theme::grey(0.85));
    capFill.setColorAt(1, Theme::grey(0.5));
    QPainterPath capPath;
    capPath.addRoundedRect(cap, 2, 2);
    p.fillPath(capPath, capFill);

    p.setPen(Theme::withOpacity(Theme::text(), 0.75));
    p.drawText(QRectF(0, track.bottom() + kSpacing + 1, width(), fm.height()), Qt::AlignCenter, label_);

    QPainterPath ring;
    // Six points are added above and below because a cap centred on an end of the track reaches
    // 4.5 points past it.
    ring.addRoundedRect(track.adjusted(-2, -6, 2, 6), 6, 6);
    paintFocus(p, ring);
}

} // namespace fv

/*
 * Paints the waveform with its two trim handles and the strip of the whole file, and turns mouse,
 * wheel and pinch input into callbacks. Positions and times are converted by the `trimwave`
 * functions; the waveform passes them a frame made from its current size and picture, so painting
 * and hit testing agree. A left press chooses a grip, moves drag it and the release ends it; a
 * press that took no handle may end as a seek. A handle drag changes the waveform's own picture at
 * once, while panning, zooming and seeking are only reported, and show when a new picture is set.
 */
#include "track/TrimWaveform.h"

#include "core/Localization.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "track/TrimRules.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace fv {
namespace {

QColor black(double opacity) {
    return Theme::withOpacity(QColor(Qt::black), opacity);
}
QColor white(double opacity) {
    return Theme::withOpacity(QColor(Qt::white), opacity);
}

} // namespace

TrimWaveform::TrimWaveform(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TrimWaveform"));
    setAccessibleName(LK(QStringLiteral("Trim")));
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setMinimumHeight(132);
}

// The copy still points at the caller's shape, which must therefore live until another picture
// replaces it.
void TrimWaveform::setPicture(const TrimPicture& picture) {
    picture_ = picture;
    const double duration = picture_.shape ? picture_.shape->duration : 0;
    setAccessibleDescription(
        LK(QStringLiteral("Keeps %1 of %2"))
            .arg(trim::clock(picture_.end - picture_.start, false), trim::clock(duration, false)));
    update();
}

// Made afresh on each call, so a resize or a new origin counts at once.
trimwave::Frame TrimWaveform::frame() const {
    return {static_cast<double>(width()), static_cast<double>(height()), picture_.origin, picture_.span};
}

void TrimWaveform::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const trimwave::Frame f = frame();
    const double w = std::max(f.width, 1.0);
    const QRectF box(0, 0, f.width, f.height);
    QPainterPath rounded;
    rounded.addRoundedRect(box, 8, 8);
    // The rounded clip holds for the bars, ruler, shading and playhead; it is lifted before the
    // border and the handles, so a grip at the edge is not cut by the corners.
    p.save();
    p.setClipPath(rounded);
    p.fillRect(box, black(0.4));

    if (picture_.shape) {
        const std::vector<trimwave::Bar> bars =
            trimwave::bars(*picture_.shape, f, picture_.start, picture_.end);
        const double y0 = trimwave::centreY(f);
        // Two passes, cut bars first, so a kept bar lies on top where neighbours overlap.
        for (bool kept : {false, true}) {
            const QColor colour = kept ? Theme::accent() : Theme::withOpacity(Theme::secondary(), 0.35);
            for (const trimwave::Bar& b : bars)
                if (b.kept == kept) p.fillRect(QRectF(b.x, y0 - b.halfHeight, 1.1, 2 * b.halfHeight), colour);
        }
        const double step = trimwave::rulerStep(f.span, f.width);
        p.setFont(Theme::font(11, Theme::kSemibold));
        for (const trimwave::Tick& t : trimwave::ticks(f)) {
            p.fillRect(QRectF(t.x, 0, 1, 5), Theme::withOpacity(Theme::secondary(), 0.7));
            if (!t.labelled) continue;
            p.setPen(Theme::secondary());
            const QString label = trim::clock(t.time, step < 1);
            const QFontMetricsF m(p.font());
            // Sets the baseline so that the text is centred on y = 9: with ascent 10 and descent 3
            // it falls at 12.5, and the text runs from 2.5 to 15.5.
            p.drawText(QPointF(t.x + 4, 9 + (m.ascent() - m.descent()) / 2), label);
        }
    }

    // The cut parts, shaded.
    const double xs = std::clamp(f.x(picture_.start), 0.0, w);
    // A start left of the view shades nothing; one right of it shades the full width.
    p.fillRect(QRectF(0, 0, xs, f.height), black(0.45));
    const double xe = f.x(picture_.end);
    // An end left of the view becomes 0 and shades everything; one past the right edge fails the
    // test and shades nothing.
    const double after = std::max(xe, 0.0);
    if (after < w) p.fillRect(QRectF(after, 0, w - after, f.height), black(0.45));

    if (picture_.playhead && f.visible(*picture_.playhead))
        p.fillRect(QRectF(f.x(*picture_.playhead) - 0.75, 0, 1.5, f.height), Qt::white);
    p.restore();

    p.setPen(QPen(Theme::stroke(), 1));
    p.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, so the 1 wide line falls on whole pixels.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    // The handles: a line down the column and a grip on the centre line.
    const double y0 = trimwave::centreY(f);
    for (TrimEnd end : {TrimEnd::start, TrimEnd::end}) {
        const double t = end == TrimEnd::start ? picture_.start : picture_.end;
        // A handle outside the shown span is left out, not pinned to the edge.
        if (!f.visible(t)) continue;
        const double x = f.x(t);
        const QRectF grip(x - trimwave::kGripWidth / 2, y0 - trimwave::kGripHeight / 2, trimwave::kGripWidth,
                          trimwave::kGripHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(black(0.3));
        // A dark rim, 1.5 larger on each side, sets the white grip off from the bars.
        p.drawRoundedRect(grip.adjusted(-1.5, -1.5, 1.5, 1.5), 5, 5);
        p.fillRect(QRectF(x - 1, trimwave::kRulerHeight, 2, f.height - trimwave::kRulerHeight), Qt::white);
        p.setBrush(Qt::white);
        p.drawRoundedRect(grip, 4, 4);
        // Each chevron points inwards, to the part that is kept.
        const QString symbol = end == TrimEnd::start ? QStringLiteral("chevron.compact.right")
                                                     : QStringLiteral("chevron.compact.left");
        Icons::paint(p, symbol, QRectF(x - 6, y0 - 6, 12, 12), black(0.75));
    }
}

// Drags the held grip to `x`. The new times go into the picture before `onHandles` is told, so the
// next move starts from them even if the owner sets no new picture; a move that changes neither
// time is not reported.
void TrimWaveform::follow(double x) {
    if (!picture_.shape || !grip_) return;
    const TrimRegion r =
        trimwave::drag(*grip_, frame(), picture_.start, picture_.end, picture_.shape->duration, x);
    if (r.lower == picture_.start && r.upper == picture_.end) return;
    picture_.start = r.lower;
    picture_.end = r.upper;
    update();
    if (onHandles) onHandles(r.lower, r.upper);
}

void TrimWaveform::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !picture_.shape) return;
    pressX_ = event->position().x();
    // An empty `grip_` means no press is under way, while `Grip::none` means a press that took no
    // handle. The release needs the difference.
    grip_ = trimwave::grip(frame(), picture_.start, picture_.end, pressX_);
    // The owner hears which handle was taken before the first `onHandles` of the drag.
    if (*grip_ != trimwave::Grip::none && onGrab)
        onGrab(*grip_ == trimwave::Grip::start ? TrimEnd::start : TrimEnd::end);
    follow(pressX_);
    event->accept();
}

void TrimWaveform::mouseMoveEvent(QMouseEvent* event) {
    if (grip_) follow(event->position().x());
}

void TrimWaveform::mouseReleaseEvent(QMouseEvent* event) {
    if (!grip_) return;
    const trimwave::Grip held = *grip_;
    // Cleared before any callback, so the drag is already over when the owner reacts.
    grip_.reset();
    if (held != trimwave::Grip::none) return;
    // Gets both the press and the release position and may answer with no time, in which case
    // nothing is sought.
    if (const auto t = trimwave::seek(frame(), picture_.start, picture_.end, pressX_, event->position().x()))
        if (onSeek) onSeek(*t);
}

void TrimWaveform::gesture(const trimwave::Gesture& g) {
    if (g.kind == trimwave::Gesture::Kind::pan && onPan)
        onPan(trimwave::panSeconds(g.points, width(), picture_.span));
    // The second argument is the time under the gesture: origin 10, span 20 and `fx` 0.25 give 15.
    // The lower limit keeps a zero span from being used.
    if (g.kind == trimwave::Gesture::Kind::zoom && onZoom)
        onZoom(g.factor, picture_.origin + g.fx * std::max(picture_.span, 0.001));
}

void TrimWaveform::wheelEvent(QWheelEvent* event) {
    const bool precise = !event->pixelDelta().isNull();
    // Wheels without pixel deltas report 120 for a usual notch, so one notch becomes 1.0.
    const QPointF d = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    const trimwave::Gesture g = trimwave::scroll(d.x(), d.y(), precise, event->modifiers() & Qt::AltModifier,
                                                 event->position().x(), width());
    if (g.kind == trimwave::Gesture::Kind::none) {
        // Left unaccepted, the event goes on to the parent widget.
        event->ignore();
        return;
    }
    gesture(g);
    event->accept();
}

// QWidget has no separate handler for native gestures, so a pinch is caught here. All other events
// must reach the base class, which hands them to the paint, mouse and wheel handlers.
bool TrimWaveform::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* native = static_cast<QNativeGestureEvent*>(event);
        if (native->gestureType() == Qt::ZoomNativeGesture) {
            const trimwave::Gesture g = trimwave::pinch(native->value(), native->position().x(), width());
            if (g.kind != trimwave::Gesture::Kind::none) {
                gesture(g);
                event->accept();
                return true;
            }
        }
    }
    return QWidget::event(event);
}

TrimOverview::TrimOverview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TrimOverview"));
    setToolTip(LK(QStringLiteral(
        "The whole file. The frame is what the waveform above shows: drag it to move along.")));
    setFixedHeight(22);
}

void TrimOverview::setPicture(const TrimPicture& picture) {
    picture_ = picture;
    update();
}

void TrimOverview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    p.setPen(Qt::NoPen);
    p.setBrush(black(0.4));
    p.drawRoundedRect(QRectF(0, 0, w, h), 4, 4);
    if (!picture_.shape) return;
    const auto bars = trimwave::overviewBars(*picture_.shape, picture_.start, picture_.end, w, h);
    for (bool kept : {false, true}) {
        const QColor colour =
            kept ? Theme::withOpacity(Theme::accent(), 0.75) : Theme::withOpacity(Theme::secondary(), 0.35);
        for (const trimwave::OverviewBar& b : bars)
            if (b.kept == kept)
                p.fillRect(QRectF(b.x, h / 2 - b.halfHeight, b.width, 2 * b.halfHeight), colour);
    }
    const trimwave::Window frame =
        trimwave::overviewFrame(picture_.shape->duration, picture_.origin, picture_.span, w);
    p.setBrush(white(0.14));
    p.setPen(QPen(white(0.9), 1.5));
    // Inset by half the 1.5 pen, so the frame's stroke stays inside the strip.
    p.drawRoundedRect(QRectF(frame.x + 0.75, 0.75, frame.width - 1.5, h - 1.5), 3, 3);
}

void TrimOverview::mousePressEvent(QMouseEvent* event) {
    if (picture_.shape && onMove)
        onMove(trimwave::overviewTime(picture_.shape->duration, event->position().x(), width()));
}

void TrimOverview::mouseMoveEvent(QMouseEvent* event) {
    // On a move `button()` is always none, so the held buttons are checked instead; a left drag
    // then counts as a press at each new place.
    if (event->buttons() & Qt::LeftButton) mousePressEvent(event);
}

} // namespace fv

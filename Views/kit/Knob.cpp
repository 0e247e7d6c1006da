/*
 * Turns mouse drags and steps into a position on the parameter's travel, and the current value
 * back into a drawing. Handlers convert a new position with paramValueAt and hand it to send();
 * normalized() reads the value back for painting and for the start of a drag. updateBubble()
 * shows, moves or hides the bubble from hovering_ and dragStart_, so it has to follow a change of
 * either. Size, label box and label font are tied together through minimumLabelSize_.
 */
#include "kit/Knob.h"

#include "core/Localization.h"
#include "kit/ControlMath.h"
#include "kit/Theme.h"
#include "kit/ValueBubble.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace fv {

namespace {

constexpr double kTopRoom = 5.0; // the track stroke and the focus ring reach outside the face
constexpr double kSpacing = 4.0;
// Room kept clear on either side of a label widened past its box, so that neighbours' labels stay apart.
constexpr double kLabelClearance = 3.0;
constexpr double kBubbleLift = 24.0;

ParamScale scaleOf(const ParamInfo& info) {
    return {info.min, info.max, info.isLog};
}

QFont labelFont(double size) {
    return Theme::font(size, QFont::DemiBold);
}

// Qt measures arcs in degrees counter-clockwise from three o'clock; the face in degrees clockwise from
// twelve.
double qtAngle(double clockwiseFromTop) {
    // Three o'clock is 90 on the face and 0 here; six o'clock is 180 and becomes -90.
    return 90.0 - clockwiseFromTop;
}

// A soft shadow of a circle: the shadow's colour fading out over the blur radius around its edge.
void paintCircleShadow(QPainter& p, QPointF centre, double radius, double blur, const QColor& colour) {
    const double outer = radius + blur;
    QRadialGradient g(centre, outer);
    // Stops are fractions of the outer radius: radius 10 and blur 3 end the full colour at 7/13
    // and put the half-strength edge at 10/13. The floor covers a radius smaller than the blur.
    const double inner = std::max(0.0, radius - blur) / outer;
    g.setColorAt(0.0, colour);
    g.setColorAt(inner, colour);
    g.setColorAt(radius / outer, Theme::withOpacity(colour, 0.5));
    g.setColorAt(1.0, Theme::withOpacity(colour, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, outer, outer);
}

} // namespace

void KnobFace::paint(QPainter& p, QPointF origin) const {
    const KnobFaceGeometry g = knobFaceGeometry(normalized, size);
    const QRectF square(origin, QSizeF(size, size));
    const QPointF centre = square.center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // Track and value arcs on the inscribed circle.
    QPen arcPen(QColor::fromRgbF(0, 0, 0, 0.45f), KnobFaceGeometry::kStrokeWidth, Qt::SolidLine, Qt::RoundCap,
                Qt::MiterJoin);
    arcPen.setMiterLimit(10);
    auto arc = [&](double sweep) {
        QPainterPath path;
        path.arcMoveTo(square, qtAngle(KnobFaceGeometry::kTrackStart));
        // Qt's positive sweep runs counter-clockwise, so the sign is turned to go clockwise.
        path.arcTo(square, qtAngle(KnobFaceGeometry::kTrackStart), -sweep);
        return path;
    };
    p.setBrush(Qt::NoBrush);
    p.setPen(arcPen);
    p.drawPath(arc(KnobFaceGeometry::kTravel));
    if (g.valueSweep() > 0.0) {
        arcPen.setColor(tint.isValid() ? tint : Theme::accent());
        p.setPen(arcPen);
        p.drawPath(arc(g.valueSweep()));
    }

    // The cap, with its shadow 2 points below.
    const double capRadius = g.capDiameter() / 2.0;
    paintCircleShadow(p, centre + QPointF(0, 2), capRadius, 3.0, QColor::fromRgbF(0, 0, 0, 0.55f));
    QLinearGradient capFill(QPointF(0, centre.y() - capRadius), QPointF(0, centre.y() + capRadius));
    capFill.setColorAt(0, Theme::grey(0.33));
    capFill.setColorAt(1, Theme::grey(0.09));
    p.setBrush(capFill);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14f), 1.0));
    p.drawEllipse(centre, capRadius - 0.5, capRadius - 0.5);

    // The pointer, turned about the centre.
    p.translate(centre);
    p.rotate(g.pointerAngle());
    // Up is negative y, so before the turn the pointer stands above the centre, its middle
    // pointerOffset() away.
    const QRectF pointer(-KnobFaceGeometry::kPointerWidth / 2, -g.pointerOffset() - g.pointerLength() / 2,
                         KnobFaceGeometry::kPointerWidth, g.pointerLength());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(pointer, KnobFaceGeometry::kPointerWidth / 2, KnobFaceGeometry::kPointerWidth / 2);
    p.restore();
}

Knob::Knob(ParamBinding binding, Style style, QWidget* parent)
    : ParamControl(std::move(binding), parent), style_(std::move(style)) {
    if (!style_.tint.isValid()) style_.tint = Theme::accent();
    if (!style_.labelColor.isValid()) style_.labelColor = Theme::text();
    // Without tracking, moves arrive only while a button is held and hovering would go unnoticed.
    setMouseTracking(true);
    setFixedSize(sizeHint());
}

Knob::~Knob() {
    // The bubble is a child of the window, so it would outlive the knob. The QPointer is null if
    // the window deleted it first.
    delete bubble_.data();
}

QString Knob::labelText() const {
    return style_.label ? *style_.label : LK(info().name);
}

double Knob::normalized() const {
    return paramPosition(scaleOf(info()), value());
}

double Knob::labelBoxWidth() const {
    // A 44-point face gets 58 points; faces under 34 get the minimum of 48.
    return std::max(48.0, style_.size + 14.0);
}

QRectF Knob::faceRect() const {
    return {(width() - style_.size) / 2.0, kTopRoom, style_.size, style_.size};
}

double Knob::drawnLabelBoxWidth() const {
    return minimumLabelSize_ > style_.labelSize ? std::max(labelBoxWidth(), double(width()))
                                                : labelBoxWidth();
}

void Knob::setMinimumLabelSize(double points) {
    if (points == minimumLabelSize_) return;
    minimumLabelSize_ = points;
    setFixedSize(sizeHint());
    update();
}

QFont Knob::drawnLabelFont() const {
    // The label shrinks down to 70 % of its size before it is cut off, but not below the floor.
    const double boxWidth = drawnLabelBoxWidth();
    const QString label = labelText();
    QFont font;
    // An 11-point label tries 11, 10.5 and so on down to 8, as 7.5 is under the limit of 7.7. The
    // tiny slack keeps a last step that equals the limit, such as 7 for a 10-point label. If none
    // fits, the last font is returned and paintEvent elides the text.
    for (double s = style_.labelSize; s >= style_.labelSize * 0.7 - 1e-9; s -= 0.5) {
        font = labelFont(std::max(s, minimumLabelSize_));
        if (QFontMetricsF(font).horizontalAdvance(label) <= boxWidth) break;
    }
    return font;
}

QSize Knob::sizeHint() const {
    // Measured at the unshrunk size, so a label that shrinks to fit does not change the knob's
    // height.
    const QFont label = labelFont(std::max(style_.labelSize, minimumLabelSize_));
    double h = kTopRoom + style_.size + kSpacing + QFontMetricsF(label).height();
    if (style_.showsValue) h += kSpacing + QFontMetricsF(labelFont(style_.labelSize - 1)).height();
    double w = labelBoxWidth();
    // Only a floor above the style's size widens the knob: a label 100 points wide then asks for
    // 106.
    if (minimumLabelSize_ > style_.labelSize)
        w = std::max(w, QFontMetricsF(label).horizontalAdvance(labelText()) + 2 * kLabelClearance);
    return {int(std::ceil(w)), int(std::ceil(h + 1))};
}

bool Knob::onFace(QPointF point) const {
    const QRectF face = faceRect();
    const QPointF d = point - face.center();
    return std::hypot(d.x(), d.y()) <= face.width() / 2.0;
}

void Knob::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF face = faceRect();
    KnobFace{normalized(), style_.tint, style_.size}.paint(p, face.topLeft());
    QPainterPath ring;
    ring.addEllipse(face.adjusted(-3.5, -3.5, 3.5, 3.5));
    paintFocus(p, ring);

    const double boxWidth = drawnLabelBoxWidth();
    const QString label = labelText();
    const QFont font = drawnLabelFont();
    const QFontMetricsF fm(font);
    const double labelTop = face.bottom() + kSpacing;
    const QRectF labelBox((width() - boxWidth) / 2.0, labelTop, boxWidth,
                          QFontMetricsF(labelFont(std::max(style_.labelSize, minimumLabelSize_))).height());
    p.setFont(font);
    p.setPen(style_.labelColor);
    p.drawText(labelBox, Qt::AlignCenter, fm.elidedText(label, Qt::ElideRight, boxWidth));

    if (style_.showsValue) {
        const QFont valueFont = labelFont(style_.labelSize - 1);
        const QRectF valueBox(0, labelBox.bottom() + kSpacing, width(), QFontMetricsF(valueFont).height());
        p.setFont(valueFont);
        p.setPen(Theme::secondary());
        p.drawText(valueBox, Qt::AlignCenter, info().format(value()));
    }
}

void Knob::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onFace(event->position())) {
        // Ignoring the press passes it on to the parent, and as pressPoint_ is not set here, it
        // starts no drag.
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    pressPoint_ = event->position();
}

void Knob::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (pressPoint_ && (event->buttons() & Qt::LeftButton)) {
        const QPointF d = point - *pressPoint_;
        // Movement below the threshold leaves the value alone, so a plain click does not nudge it.
        // Once dragStart_ is set the threshold no longer applies, even back near the press point.
        if (!dragStart_ && std::hypot(d.x(), d.y()) < kKnobDragThreshold) return;
        if (!dragStart_) dragStart_ = normalized();
        const bool fine = event->modifiers() & Qt::ShiftModifier;
        // Worked out from the drag's start and the whole distance since the press, not from the
        // last value, so rounding does not build up. Shift applies to that whole distance, so
        // pressing it midway moves the value at once.
        send(paramValueAt(scaleOf(info()), knobDragPosition(*dragStart_, d.x(), d.y(), fine)));
        updateBubble();
        return;
    }
    const bool over = onFace(point);
    if (over != hovering_) {
        hovering_ = over;
        updateBubble();
    }
}

void Knob::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressPoint_.reset();
    dragStart_.reset();
    // Hovering is not tracked during a drag, so it is taken afresh; otherwise the bubble could
    // stay up after a release off the face.
    hovering_ = onFace(event->position());
    updateBubble();
}

void Knob::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onFace(event->position())) return;
    // The second press of a double-click arrives here and not in mousePressEvent, so pressPoint_
    // stays unset and moving on does not start a drag.
    send(info().defaultValue);
}

void Knob::leaveEvent(QEvent* event) {
    ParamControl::leaveEvent(event);
    if (hovering_) {
        hovering_ = false;
        updateBubble();
    }
}

void Knob::moveEvent(QMoveEvent* event) {
    ParamControl::moveEvent(event);
    // As a child of the window, the bubble does not move along with the knob.
    if (bubbleVisible()) updateBubble();
}

void Knob::hideEvent(QHideEvent* event) {
    ParamControl::hideEvent(event);
    // Hidden directly, because updateBubble() would show it again while hovering_ is still true.
    if (bubble_) bubble_->hide();
}

void Knob::setHovering(bool hovering) {
    hovering_ = hovering;
    updateBubble();
}

bool Knob::bubbleVisible() const {
    // A drag keeps the bubble up even when the pointer has left the face.
    return !style_.showsValue && (dragStart_.has_value() || hovering_);
}

void Knob::valueChanged() {
    ParamControl::valueChanged();
    if (bubbleVisible()) updateBubble();
}

void Knob::updateBubble() {
    if (!bubbleVisible()) {
        if (bubble_) bubble_->hide();
        return;
    }
    // The bubble floats in the window so it may overlap what lies above the knob.
    QWidget* host = window() != this ? window() : this;
    // A knob moved to another window needs a new bubble there, since the old one is the former
    // window's child.
    if (!bubble_ || bubble_->parentWidget() != host) {
        delete bubble_.data();
        bubble_ = new ValueBubble(host);
    }
    bubble_->setText(info().format(value()));
    const QRectF face = faceRect();
    // The face starts 5 points down, so this is y = -19 in the knob, outside its own area.
    const QPoint topCentre = mapTo(host, QPointF(face.center().x(), face.top() - kBubbleLift)).toPoint();
    bubble_->placeTopCentre(topCentre);
    bubble_->show();
    bubble_->raise();
}

void Knob::stepBy(int steps) {
    // Steps are taken along the travel, not in the parameter's units.
    send(paramValueAt(scaleOf(info()), knobStepPosition(normalized(), steps)));
}

} // namespace fv

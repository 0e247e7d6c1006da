/*
 * Lets one dial stand for two model parameters, reverb.on and reverb.mix, and keeps no amount of
 * its own. amount() derives the value from the model each time, and drags, double clicks, arrow
 * keys and assistive actions all end in request(), which writes back through the model. The
 * subscriptions made in the constructor then call refresh(), which repaints and tells assistive
 * technology. The only gesture state is the press point and the amount at which a drag began.
 */
#include "tone/ReverbKnob.h"

#include "core/AppModel.h"
#include "kit/FocusRing.h"
#include "kit/Knob.h"
#include "kit/Theme.h"
#include "rig/RigLayout.h"
#include "rig/TonePageLayout.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace fv {

namespace {

// Leaves room above the face for the focus ring, which reaches 3.5 + 0.75 = 4.25 points beyond it.
constexpr double kTopRoom = 5;
constexpr double kSpacing = 4;
constexpr double kDragThreshold = 1;

QFont labelFont() {
    return Theme::font(13, QFont::DemiBold);
}
QFont valueFont() {
    return Theme::font(12, QFont::DemiBold);
}

// Looks texts up under the "TonePage" context, so translations must be filed there; without one
// the English source text is shown.
QString pageText(const char* text) {
    return QCoreApplication::translate("TonePage", text);
}

// The knob is one element to assistive technology: "Reverb", its value text, and a step up or down.
class ReverbAccessible : public QAccessibleWidget {
public:
    explicit ReverbAccessible(ReverbKnob* knob) : QAccessibleWidget(knob, QAccessible::Dial) {}

    // Name and value are taken live, so a reader hears the same words that paintEvent() draws.
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return pageText("Reverb");
        case QAccessible::Value:
            return knob()->valueText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override { return 0; }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    // Goes through stepBy() as the arrow keys do; other action names are ignored.
    void doAction(const QString& name) override {
        if (name == increaseAction())
            knob()->stepBy(1);
        else if (name == decreaseAction())
            knob()->stepBy(-1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the factory below creates this class only for a ReverbKnob.
    ReverbKnob* knob() const { return static_cast<ReverbKnob*>(widget()); }
};

// Returning null for other objects lets Qt carry on with its other factories.
QAccessibleInterface* reverbAccessibleFactory(const QString&, QObject* object) {
    if (auto* knob = qobject_cast<ReverbKnob*>(object)) return new ReverbAccessible(knob);
    return nullptr;
}

} // namespace

ReverbKnob::ReverbKnob(AppModel& model, double size, QWidget* parent)
    : QWidget(parent), model_(model), size_(size) {
    // A static initialiser runs once, so the factory is installed with the first knob and not
    // again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(reverbAccessibleFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("ReverbKnob"));
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus();
    setToolTip(pageText("How much reverb. All the way down switches it off."));
    setFixedSize(sizeHint());
    // Both parameters are watched because either one can change the amount: switching the reverb
    // off changes it although the mix stays put.
    for (const char* key : {"reverb.on", "reverb.mix"})
        if (ParamValue* param = model.param(QString::fromLatin1(key)))
            subscriptions_.push_back(param->value.subscribe([this] { refresh(); }));
    refresh();
}

// Yields 0 when the model lacks either parameter, so the knob can still be drawn.
double ReverbKnob::amount() const {
    const ParamValue* on = model_.param(QStringLiteral("reverb.on"));
    const ParamValue* mix = model_.param(QStringLiteral("reverb.mix"));
    if (!on || !mix) return 0;
    return ReverbRule::amount(on->value(), mix->value());
}

QString ReverbKnob::valueText() const {
    return ReverbRule::valueText(amount());
}

// ReverbRule decides which parameters a wanted amount touches; a write whose key the model lacks
// is skipped. Nothing is repainted here, as that is left to the subscriptions.
void ReverbKnob::request(double wanted) {
    for (const ReverbRule::Write& write : ReverbRule::writes(wanted))
        if (ParamValue* param = model_.param(write.key)) model_.set(param->info.id, write.value);
}

QRectF ReverbKnob::faceRect() const {
    return {(width() - size_) / 2.0, kTopRoom, size_, size_};
}

// At the default size of 60 the width is 74, which leaves 7 points on each side of the face for
// the focus ring. The height stacks the face, label and value in the order paintEvent() lays them
// out, so the two must change together.
QSize ReverbKnob::sizeHint() const {
    const double h = kTopRoom + size_ + kSpacing + QFontMetricsF(labelFont()).height() + kSpacing +
                     QFontMetricsF(valueFont()).height();
    return {int(std::ceil(size_ + 14)), int(std::ceil(h + 1))};
}

// Tests the circle, not its square: with a 60 point face a corner lies about 42 points from the
// centre, beyond the radius of 30, and doesn't count.
bool ReverbKnob::onFace(QPointF point) const {
    const QRectF face = faceRect();
    const QPointF d = point - face.center();
    return std::hypot(d.x(), d.y()) <= face.width() / 2.0;
}

// Steps from the amount shown, and the sum isn't limited here before it goes to request().
void ReverbKnob::stepBy(int steps) {
    request(amount() + steps * ReverbRule::kStep);
}

void ReverbKnob::refresh() {
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, valueText());
        QAccessible::updateAccessibility(&change);
    }
}

void ReverbKnob::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF face = faceRect();
    const RGB tint = PedalStyle::of(PedalStyleID::reverb).tint;
    // Only the drawn face is clamped to 0..1; the value text uses the amount as it is.
    KnobFace{std::clamp(amount(), 0.0, 1.0), QColor::fromRgbF(float(tint.r), float(tint.g), float(tint.b)),
             size_}
        .paint(p, face.topLeft());
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(face.adjusted(-3.5, -3.5, 3.5, 3.5));
    }

    const QFontMetricsF labelMetrics(labelFont());
    const QRectF labelBox(0, face.bottom() + kSpacing, width(), labelMetrics.height());
    p.setFont(labelFont());
    p.setPen(Theme::text());
    const QString label = pageText("Reverb");
    p.drawText(labelBox, Qt::AlignCenter, labelMetrics.elidedText(label, Qt::ElideRight, width()));

    const QRectF valueBox(0, labelBox.bottom() + kSpacing, width(), QFontMetricsF(valueFont()).height());
    p.setFont(valueFont());
    p.setPen(Theme::secondary());
    p.drawText(valueBox, Qt::AlignCenter, valueText());
}

void ReverbKnob::mousePressEvent(QMouseEvent* event) {
    // An ignored press goes on to the parent widget, and with no press point stored, later moves
    // do nothing.
    if (event->button() != Qt::LeftButton || !onFace(event->position())) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    pressPoint_ = event->position();
}

void ReverbKnob::mouseMoveEvent(QMouseEvent* event) {
    if (!pressPoint_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPointF d = event->position() - *pressPoint_;
    // Small jitters don't start a drag: a move of (0.6, 0.6) is 0.85 long and is dropped, while
    // (0.8, 0.8) is 1.13 and starts one. Once started, the drag goes on even if the pointer
    // returns near the press point.
    if (!dragStart_ && std::hypot(d.x(), d.y()) < kDragThreshold) return;
    if (!dragStart_) dragStart_ = amount();
    const bool fine = event->modifiers() & Qt::ShiftModifier;
    // The travel is measured from the press point and applied to the starting amount, not to the
    // last one, so successive moves don't add up twice.
    request(ReverbRule::dragAmount(*dragStart_, d.x(), d.y(), fine));
}

void ReverbKnob::mouseReleaseEvent(QMouseEvent*) {
    pressPoint_.reset();
    dragStart_.reset();
}

// Qt sends this in place of the second press, so no press point is set and moving on with the
// button held doesn't drag.
void ReverbKnob::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onFace(event->position())) {
        event->ignore();
        return;
    }
    request(ReverbRule::resetAmount());
}

void ReverbKnob::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        stepBy(1);
        return;
    case Qt::Key_Down:
    case Qt::Key_Left:
        stepBy(-1);
        return;
    default:
        // QWidget leaves keys it has no use for to the parent.
        QWidget::keyPressEvent(event);
    }
}

void ReverbKnob::focusInEvent(QFocusEvent* event) {
    // Repaints so that the focus ring appears, and in focusOutEvent() disappears, with the focus.
    update();
    QWidget::focusInEvent(event);
}

void ReverbKnob::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

} // namespace fv

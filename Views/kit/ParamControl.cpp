/*
 * Connects one parameter to keyboard, assistive technology and screen without keeping a copy of
 * its value. Keys and accessibility actions go to the subclass's stepBy() or press(), and send()
 * carries a new value out through the binding's setter. A change comes back through the
 * subscription to the observed value, and valueChanged() then repaints and announces it. A binding
 * that names a model also gives the control a MIDILearnable as its child.
 */
#include "kit/ParamControl.h"

#include "core/AppModel.h"
#include "kit/FocusRing.h"
#include "kit/MIDILearnable.h"
#include "kit/Theme.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace fv {

namespace {

// One accessibility element per control: its parts are not exposed.
// Knobs and faders also offer their value as a number in the parameter's own units.
class ControlAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ControlAccessible(ParamControl* control)
        : QAccessibleWidget(control, control->accessibleRoleOf()) {}

    // Roles other than dial and slider get no number, just text. The cast must name the value
    // interface: the caller reads the void pointer as that type, and with two base classes its
    // address differs from that of the QAccessibleWidget part.
    void* interface_cast(QAccessible::InterfaceType type) override {
        const QAccessible::Role role = control()->accessibleRoleOf();
        if (type == QAccessible::ValueInterface && (role == QAccessible::Dial || role == QAccessible::Slider))
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return control()->value(); }
    void setCurrentValue(const QVariant& value) override { control()->send(value.toFloat()); }
    QVariant maximumValue() const override { return control()->info().max; }
    QVariant minimumValue() const override { return control()->info().min; }
    QVariant minimumStepSize() const override { return QVariant(); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return control()->accessibleLabel();
        case QAccessible::Value:
            return control()->accessibleValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override {
        QStringList names{increaseAction(), decreaseAction()};
        if (control()->accessibleRoleOf() != QAccessible::Dial &&
            control()->accessibleRoleOf() != QAccessible::Slider)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override {
        if (name == increaseAction())
            control()->stepBy(1);
        else if (name == decreaseAction())
            control()->stepBy(-1);
        else if (name == pressAction())
            control()->press();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    ParamControl* control() const { return static_cast<ParamControl*>(widget()); }
};

QAccessibleInterface* controlAccessibleFactory(const QString&, QObject* object) {
    if (auto* control = qobject_cast<ParamControl*>(object)) return new ControlAccessible(control);
    // Null lets Qt try its other factories for objects of other kinds.
    return nullptr;
}

} // namespace

ParamBinding bindParam(AppModel& model, vn_param_id id) {
    // The binding keeps the addresses of the parameter's description and value, and the setter
    // holds the model by reference, so the model must outlive each control bound this way.
    ParamBinding binding =
        ParamBinding::of(model.param(id), [&model](vn_param_id target, float v) { model.set(target, v); });
    binding.model = &model;
    return binding;
}

ParamControl::ParamControl(ParamBinding binding, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)) {
    static const bool installed = [] {
        QAccessible::installFactory(controlAccessibleFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus();
    // The binding must come with info and value; its setter and model may be empty.
    subscription_ = binding_.value->subscribe([this] { valueChanged(); });
    if (binding_.model) new MIDILearnable(*binding_.model, MIDITarget::param(binding_.info->key), this);
}

void ParamControl::send(float value) {
    // Nothing is stored or repainted here; the display follows the observed value. Without a
    // setter the call does nothing.
    if (binding_.set) binding_.set(binding_.info->id, value);
}

void ParamControl::valueChanged() {
    update();
    // The label and value texts are built only while something listens.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
        QAccessibleValueChangeEvent change(this, accessibleValue());
        QAccessible::updateAccessibility(&change);
    }
}

void ParamControl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        stepBy(1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        stepBy(-1);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A control without a press action passes the key on, so a parent can still use Space or
        // Return.
        if (!press()) QWidget::keyPressEvent(event);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ParamControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void ParamControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void ParamControl::setFocusShown(bool shown) {
    focusShown_ = shown;
    update();
}

void ParamControl::paintFocus(QPainter& painter, const QPainterPath& shape) const {
    if (!hasKeyboardFocus(this) && !focusShown_) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path and reaches 0.75 past it, so the shape must lie at least that
    // far inside the widget to be drawn whole.
    painter.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.8), 1.5));
    painter.drawPath(shape);
    painter.restore();
}

} // namespace fv

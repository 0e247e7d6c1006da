/*
 * Filters the application's events so that a wheel turned over an unfocused control scrolls the
 * form around it. The filter finds the control under the event, asks wheelScrollsAround, and sends
 * a copy of the event to the scroll area's viewport in place of the original.
 */
#include "kit/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace fv {
namespace {

// A control that changes its value on the wheel: a picker, a slider (a scroll bar is the form's own),
// a spin box; an editable picker's text field stands for its picker.
QWidget* wheelControl(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w)))
            return w;
        // Looks no further than the widget and its direct parent. Stopping at a window keeps a
        // popup from standing for the control that owns it.
        if (w != widget || w->isWindow()) break;
    }
    return nullptr;
}

// The control must lie inside the area's viewport; an area that holds it elsewhere, such as beside
// its scroll bars, is passed over.
QAbstractScrollArea* scrollAreaAround(const QWidget* control) {
    for (QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w);
            area && area->viewport()->isAncestorOf(control))
            return area;
    return nullptr;
}

class WheelGuard final : public QObject {
public:
    explicit WheelGuard(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Polish) {
            // The wheel never brings the focus to a guarded control; a click or Tab does.
            if (QWidget* control = wheelControl(widget);
                control == widget && control->focusPolicy() == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel) return false;
        QWidget* control = wheelControl(widget);
        if (!control || !wheelScrollsAround(control)) return false;
        // Not null here, since wheelScrollsAround has just found it.
        QAbstractScrollArea* area = scrollAreaAround(control);
        auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* viewport = area->viewport();
        // The position is mapped because the viewport expects its own coordinates. The copy passes
        // this filter again and goes through, as neither a viewport nor its scroll area is a wheel
        // control.
        QWheelEvent moved(widget->mapTo(viewport, wheel->position()), wheel->globalPosition(),
                          wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                          wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
        QCoreApplication::sendEvent(viewport, &moved);
        event->accept();
        return true;
    }
};

} // namespace

bool wheelScrollsAround(const QWidget* control) {
    return !control->hasFocus() && scrollAreaAround(control) != nullptr;
}

void guardWheelInScrollAreas() {
    static bool started = false;
    // Without an application nothing is marked as started, so a later call can still install the
    // filter.
    if (started || !qApp) return;
    started = true;
    qApp->installEventFilter(new WheelGuard(qApp));
}

} // namespace fv

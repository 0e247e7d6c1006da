/*
 * Follows input and focus through one event filter on the application. Key and pointer events set
 * a flag, each widget's focus event combines it with the focus reason, and hasKeyboardFocus
 * compares the remembered widget with the one asked about. Until trackKeyboardFocus has run, the
 * answer is false.
 */
#include "kit/FocusRing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

namespace fv {
namespace {

// Watches every input event: the last one says whether the player is on the keyboard, and each focus
// change records whether it came from the keyboard.
class FocusWatch final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        // Qt sends this before a key that may be a shortcut, whose KeyPress might never arrive.
        case QEvent::ShortcutOverride:
            onKeyboard_ = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            onKeyboard_ = false;
            break;
        case QEvent::FocusIn:
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                const bool byKey = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                   reason == Qt::ShortcutFocusReason;
                // The reason alone is not enough: code can pass a Tab reason after a click. Any
                // other focus change clears the memory.
                keyboardFocus_ = byKey && onKeyboard_ ? widget : nullptr;
            }
            break;
        default:
            break;
        }
        // Only observes; true would swallow the event.
        return false;
    }

    QWidget* keyboardFocus() const { return keyboardFocus_; }

private:
    bool onKeyboard_ = false;
    QPointer<QWidget> keyboardFocus_;
};

FocusWatch* watch = nullptr;

} // namespace

void trackKeyboardFocus() {
    if (watch || !qApp) return;
    watch = new FocusWatch;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
}

bool hasKeyboardFocus(const QWidget* widget) {
    return widget && widget->hasFocus() && watch && watch->keyboardFocus() == widget;
}

} // namespace fv

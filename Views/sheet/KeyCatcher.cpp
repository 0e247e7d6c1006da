/*
 * Filters the application's events for key presses bound for the page's window and puts each to a
 * callback: at the shortcut stage, whether the key is wanted, and at the press, whether it was
 * used. The filter sits on the application object between start() and stop() only. A text input
 * keeps its keys, whether it has the focus or receives the event.
 */
#include "sheet/KeyCatcher.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace fv {

KeyCatcher::KeyCatcher(QWidget* page, std::function<bool(int)> wants, std::function<bool(int)> onKey)
    : QObject(page), page_(page), wants_(std::move(wants)), onKey_(std::move(onKey)) {}

KeyCatcher::~KeyCatcher() {
    stop();
}

void KeyCatcher::start() {
    if (running_ || !qApp) return;
    qApp->installEventFilter(this);
    running_ = true;
}

void KeyCatcher::stop() {
    if (!running_) return;
    if (qApp) qApp->removeEventFilter(this);
    running_ = false;
}

bool KeyCatcher::isTextInput(const QWidget* widget) {
    if (!widget) return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    return false;
}

bool KeyCatcher::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    // Key events reach the window first and then its widget; the widget's copy is the one to judge.
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!page_ || !receiver || receiver->window() != page_->window()) return false;
    if (isTextInput(QApplication::focusWidget()) || isTextInput(receiver)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is masked out, so Delete on the number pad counts as plain Delete, while
    // Ctrl+Delete stays with the menus.
    if (type == QEvent::ShortcutOverride) {
        // Claimed here, the key comes back as a key press instead of firing a menu's shortcut.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        if (!wants_(key->key())) return false;
        key->accept();
        return true;
    }
    // An unused press returns false and travels on to its widget.
    if (!onKey_(key->key())) return false;
    key->accept();
    return true;
}

} // namespace fv

// Focus rings only for the keyboard: a control shows its ring when the keyboard brought the focus to it
// (Tab, Backtab or a shortcut, right after a key was pressed), never after a click.
#pragma once

class QWidget;

namespace fv {

// Starts following how the focus moves; once per application, later calls do nothing.
void trackKeyboardFocus();

// True while `widget` has the focus and the keyboard gave it.
bool hasKeyboardFocus(const QWidget* widget);

} // namespace fv

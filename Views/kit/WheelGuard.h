// The mouse wheel in a scrolling form scrolls the form: over a closed picker or a slider it moves what
// holds them, and the control itself takes the wheel only while it has the focus (from a click or the
// keyboard). Outside a scroll area the controls keep the wheel as they have it.
#pragma once

class QWidget;

namespace fv {

// Starts guarding the wheel for every picker and slider; once per application, later calls do nothing.
void guardWheelInScrollAreas();

// Whether a wheel turned over `control` goes to the scroll area around it rather than to the control.
bool wheelScrollsAround(const QWidget* control);

} // namespace fv

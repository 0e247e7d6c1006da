// Where a point of a widget lies on the screen, also for a widget drawn scaled inside a graphics scene
// (the full rig), where the widget's own mapping knows nothing of the scale or the view.
#pragma once

#include <QPoint>

class QWidget;

namespace fv {

QPoint screenPoint(const QWidget* widget, QPoint local);

} // namespace fv

// The dark look of every window: Qt's Fusion style with a palette made from the Theme colours.
#pragma once

class QApplication;

namespace fv {

void applyDarkTheme(QApplication& app);

} // namespace fv

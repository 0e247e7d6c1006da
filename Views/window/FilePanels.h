// The model's requests for files and confirmations answered with Qt's own dialogs, over the window.
#pragma once

class QWidget;

namespace fv {

class AppModel;

// Sets the model's open panel and pack panels to dialogs parented to `window`.
void installFilePanels(AppModel& model, QWidget* window);
// Takes them back, so nothing reaches a window that is gone.
void removeFilePanels(AppModel& model);

} // namespace fv

// The sheet commands' panels, alerts and Guitar Pro part chooser as Qt dialogs over the window.
#pragma once

#include <QStringList>

class QComboBox;
class QDialog;
class QWidget;

namespace fv {

class AppModel;
struct PartChoiceRequest;

// Points the model's sheet prompts at dialogs over `window` (or free-standing once it is gone).
void installSheetDialogs(AppModel& model, QWidget* window);

// The part chooser, not yet shown: message, informative text, a 320 × 26 pop-up of the parts with the
// request's selection, and its two buttons. The pop-up is named "parts".
QDialog* partChooser(const PartChoiceRequest& request, QWidget* parent);

} // namespace fv

// The setup guide as a sheet over the main window, shown while `showSetup` is set. It cannot be dismissed
// by hand: only the guide's own buttons end it. Its content is made afresh each time it opens, so the guide
// starts again at the welcome page.
#pragma once

#include "core/Observable.h"
#include "setup/SetupGuideView.h"

#include <QDialog>
#include <QPointer>

namespace fv {

class AppModel;

class SetupGuideSheet : public QDialog {
    Q_OBJECT
public:
    explicit SetupGuideSheet(AppModel& model, QWidget* parent = nullptr);

    // The content while the sheet is open, else null.
    SetupGuideView* view() const { return view_; }

public slots:
    void reject() override {} // Escape and the window's close button leave the guide open

private:
    void follow();

    AppModel& model_;
    QPointer<SetupGuideView> view_;
    Subscription subscription_;
};

} // namespace fv

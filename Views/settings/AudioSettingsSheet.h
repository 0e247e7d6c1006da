// The settings window as a sheet over the main window, shown while `showAudioSettings` is set. Its
// content is built afresh each time it opens, so the language being chosen starts from the stored one;
// closing it by hand clears the field.
#pragma once

#include "core/Observable.h"
#include "settings/AudioSettingsView.h"

#include <QDialog>
#include <QPointer>

namespace fv {

class AppModel;

class AudioSettingsSheet : public QDialog {
    Q_OBJECT
public:
    explicit AudioSettingsSheet(AppModel& model, QWidget* parent = nullptr);

    // The content while the sheet is open, else null.
    AudioSettingsView* view() const { return view_; }

private:
    void follow();

    AppModel& model_;
    QPointer<AudioSettingsView> view_;
    Subscription subscription_;
};

} // namespace fv

// The card at the top of the preset browser: the current preset's name, "edited" while the sound departs
// from it, the live sound in words, the row that keeps the sound (song label, Save or Save as a Preset…,
// Reset), the amplifier's Gain, Bass and Treble (dimmed while the amp is off) and the reverb knob.
#pragma once

#include "core/Observable.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QGraphicsOpacityEffect;

namespace fv {

class AppModel;
class FitLabel;
class Knob;
class LinesLabel;
class ReverbKnob;

class CurrentTone final : public QWidget {
public:
    explicit CurrentTone(AppModel& model, QWidget* parent = nullptr);

    // What the card shows, for the window's checks and tests.
    QString nameText() const;
    bool showsEdited() const;
    QString summaryText() const;
    bool ampKnobsEnabled() const;
    QWidget* ampKnobs() const { return ampKnobs_; }
    ReverbKnob* reverbKnob() const { return reverb_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* saveAsButton() const { return saveAs_; }
    QPushButton* resetButton() const { return reset_; }
    QWidget* songLabel() const { return song_; }
    QString songLabelText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void resetToPreset();

    AppModel& model_;
    FitLabel* name_;
    QLabel* edited_;
    LinesLabel* summary_;
    QString summaryText_;
    QWidget* keeping_;
    QWidget* song_;
    FitLabel* songText_;
    QPushButton* save_;
    QPushButton* saveAs_;
    QPushButton* reset_;
    QWidget* ampKnobs_;
    std::vector<Knob*> knobs_;
    QGraphicsOpacityEffect* dim_;
    ReverbKnob* reverb_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv

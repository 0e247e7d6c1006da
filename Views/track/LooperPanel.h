// The transport bar's middle panel: the looper's name, state, bar and time, its four buttons (each able
// to learn a MIDI controller) and the loop's level.
#pragma once

#include "core/Observable.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace fv {

class AppModel;
class Knob;
class ProgressTrack;
class RoundButton;

class LooperPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 330;

    explicit LooperPanel(AppModel& model, QWidget* parent = nullptr);

    QLabel* stateLabel() const { return state_; }
    QLabel* timeLabel() const { return time_; }
    ProgressTrack* progress() const { return progress_; }
    RoundButton* mainButton() const { return main_; }
    RoundButton* stopButton() const { return stop_; }
    RoundButton* undoButton() const { return undo_; }
    RoundButton* clearButton() const { return clear_; }
    Knob* level() const { return level_; }

private:
    void refresh();

    AppModel& model_;
    QLabel* state_;
    ProgressTrack* progress_;
    QLabel* time_;
    RoundButton* main_;
    RoundButton* stop_;
    RoundButton* undo_;
    RoundButton* clear_;
    Knob* level_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv

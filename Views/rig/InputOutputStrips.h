// The narrow panels on either side of the page: the input strip (the input gain, the input meter and
// the clip light) and the output strip (the master level and the left and right output meters). Both
// hold no state: the knobs follow their parameters, the clip light the model's meter state, and the
// meters are fed directly by the tick.
#pragma once

#include "core/Observable.h"

#include <QWidget>

namespace fv {

class AppModel;
class Knob;
class LED;
class LevelMeter;

class InputStrip final : public QWidget {
    Q_OBJECT
public:
    explicit InputStrip(AppModel& model, QWidget* parent = nullptr);

    Knob* knob() const { return knob_; }
    LevelMeter* meter() const { return meter_; }
    LED* clipLight() const { return clip_; }

private:
    AppModel& model_;
    Knob* knob_;
    LevelMeter* meter_;
    LED* clip_;
    Subscription clipWatch_;
};

class OutputStrip final : public QWidget {
    Q_OBJECT
public:
    explicit OutputStrip(AppModel& model, QWidget* parent = nullptr);

    Knob* knob() const { return knob_; }
    LevelMeter* left() const { return left_; }
    LevelMeter* right() const { return right_; }

private:
    Knob* knob_;
    LevelMeter* left_;
    LevelMeter* right_;
};

} // namespace fv

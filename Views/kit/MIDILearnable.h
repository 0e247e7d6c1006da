// MIDI learn on a control: the control's context menu offers to learn, re-learn or forget the controller
// of its target, and a dashed outline stands around the control while the model waits for a controller
// for that target. Attached to a control as its child; any widget can carry one.
#pragma once

#include "core/ModelTypes.h"
#include "core/Observable.h"

#include <QObject>
#include <QPointer>

class QMenu;
class QWidget;

namespace fv {

class AppModel;

class MIDILearnable : public QObject {
    Q_OBJECT
public:
    // The outline: this far beyond the control on every side, with these corners and this line.
    static constexpr double kOutset = 4;
    static constexpr double kRadius = 10;
    static constexpr double kLineWidth = 2;

    MIDILearnable(AppModel& model, MIDITarget target, QWidget* control);
    ~MIDILearnable() override;

    const MIDITarget& target() const { return target_; }
    // The model waits for a controller for this control's target.
    bool isLearning() const;
    // Adds the entries that stand for the target now; none when the control has no MIDI menu.
    void addEntries(QMenu& menu);
    // The outline drawn over the control while it is learning; it lies beside the control in its parent.
    QWidget* outline() const { return outline_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    AppModel& model_;
    MIDITarget target_;
    QWidget* control_;
    QPointer<QWidget> outline_;
    Subscription subscription_;
};

// The learnable attached to `control`, or null.
MIDILearnable* midiLearnableOf(const QWidget* control);

} // namespace fv

// The auto-scroller on the live sheet: the driver over the page's scroll area, stepped by a 16 ms
// precise timer, told of every change of the scroll bar, and handed the page's maps, speed and seeks
// whenever what they are made of changes.
#pragma once

#include "core/Observable.h"
#include "notation/RhythmPlan.h"
#include "sheetpage/AutoScrollDriver.h"

#include <QObject>
#include <QTimer>

#include <optional>
#include <vector>

class QScrollArea;

namespace fv {

class SheetPageState;

class AutoScroller final : public QObject, private ScrollPort {
public:
    AutoScroller(SheetPageState& state, QScrollArea& area, QObject* parent = nullptr);
    ~AutoScroller() override;

    AutoScrollDriver& driver() { return driver_; }
    bool timerActive() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands the driver what the page holds now (batched to one update a turn).
    void schedule();
    void updateDriver();

    bool present() const override;
    double offset() const override;
    double viewport() const override;
    double documentHeight() const override;
    void scrollTo(double y) override;
    void setTicking(bool on) override;

    SheetPageState& state_;
    QScrollArea& area_;
    QTimer timer_;
    AutoScrollDriver driver_;
    std::optional<RhythmPlan> plan_;
    bool scheduled_ = false;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv

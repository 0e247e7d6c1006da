// When the IO thread on a sound server may sleep by the clock. The server's capture and its playback
// request come apart, each a wake-up for a thread sleeping on the connection. Once the moment a period
// gets ready is known, the thread sleeps by the clock until just after the next one and finds both
// waiting. Every `measureEvery` periods, or when the clock woke it too early, it waits on the server
// again to learn the moment afresh, so that the clock's drift against the server's never holds a period
// back for long.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vn::hal {

class PeriodClock {
public:
    explicit PeriodClock(double periodSeconds, int32_t measureEvery = 16)
        : period_(periodSeconds), margin_(std::min(0.0005, periodSeconds / 8)), measureEvery_(measureEvery) {}

    // A period was ready at `now` and runs. Periods run one after another straight after a wait on the
    // server all got ready at the moment the wait ended: the moment is the last one's.
    void ran(double now) {
        const bool measured = measuring_ || (measured_ && now - lastRan_ < period_ / 4);
        if (measured) {
            // A period that came later than its moment is one late period; a second in a row means the
            // server's moments moved.
            const bool late = lastRan_ >= 0 && now > readyAt_ + sinceReady_ * period_ + margin_;
            lateInRow_ = late ? lateInRow_ + 1 : 0;
            if (!late || lateInRow_ >= 2) {
                readyAt_ = now;
                sinceReady_ = 0;
            }
        }
        measuring_ = false;
        measured_ = measured;
        lastRan_ = now;
        ++sinceReady_;
        const double next = readyAt_ + sinceReady_ * period_;
        if (sinceReady_ < measureEvery_) {
            holdUntil_ = next + margin_;
        } else {
            holdUntil_ = next - margin_;
            measuring_ = true;
        }
    }
    // With no period ready at `now`: how long to sleep by the clock (at most two periods), or 0 to wait
    // on the server. Either way the sleep is spent.
    double hold(double now) {
        const double until = holdUntil_;
        holdUntil_ = 0;
        if (until > now) return std::min(until - now, 2 * period_);
        measuring_ = true; // the moment the period gets ready is seen by a thread waiting on the server
        return 0;
    }

private:
    double period_, margin_;
    int32_t measureEvery_;
    double readyAt_ = 0;
    int32_t sinceReady_ = 0;
    double holdUntil_ = 0;
    double lastRan_ = -1;
    int32_t lateInRow_ = 0;
    bool measuring_ = true; // the next period's moment is to be seen by a thread waiting on the server
    bool measured_ = false; // the last period ran straight after such a wait
};

} // namespace vn::hal

// The model's sense of time: the current instant and its debounced work. The standard clock is the
// steady clock with QTimers on the main loop; tests hand in a clock they move by hand.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace fv {

// One pending job per purpose: a new request cancels and replaces the pending one.
class Debouncer {
public:
    virtual ~Debouncer() = default;
    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> work) = 0;
    virtual void cancel() = 0;
    virtual bool isPending() const = 0;
};

class ModelClock {
public:
    virtual ~ModelClock() = default;
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
    // The calendar date, for the dates that are stored.
    virtual std::chrono::system_clock::time_point date() const { return std::chrono::system_clock::now(); }
    // Work that runs on the main loop while `owner` exists.
    virtual std::unique_ptr<Debouncer> makeDebouncer(QObject* owner);
};

} // namespace fv

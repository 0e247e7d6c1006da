/*
 * Implements the standard clock's debouncing by forwarding each call to a DebouncedWork built with
 * the caller's owner object.
 */
#include "core/ModelClock.h"

#include "core/DebouncedWork.h"

namespace fv {
namespace {

class TimerDebouncer final : public Debouncer {
public:
    explicit TimerDebouncer(QObject* owner) : work_(owner) {}
    void schedule(std::chrono::milliseconds delay, std::function<void()> work) override {
        work_.schedule(delay, std::move(work));
    }
    void cancel() override { work_.cancel(); }
    bool isPending() const override { return work_.isPending(); }

private:
    DebouncedWork work_;
};

} // namespace

// Each call makes a new debouncer holding its own work, so keep one per purpose.
std::unique_ptr<Debouncer> ModelClock::makeDebouncer(QObject* owner) {
    return std::make_unique<TimerDebouncer>(owner);
}

} // namespace fv

// One pending piece of work per purpose on the main event loop: every new request cancels and replaces
// the pending one. The owner is held weakly: work whose owner is gone does not run.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace fv {

class DebouncedWork {
public:
    explicit DebouncedWork(QObject* owner = nullptr);
    DebouncedWork(const DebouncedWork&) = delete;
    DebouncedWork& operator=(const DebouncedWork&) = delete;

    void schedule(std::chrono::milliseconds delay, std::function<void()> work);
    void cancel();
    bool isPending() const { return timer_.isActive(); }

private:
    QPointer<QObject> owner_;
    bool hasOwner_;
    QTimer timer_;
    std::function<void()> work_;
};

} // namespace fv

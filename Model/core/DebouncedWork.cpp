/*
 * Pairs a single-shot timer with one stored callable, which the timeout takes out and runs.
 */
#include "core/DebouncedWork.h"

namespace fv {

DebouncedWork::DebouncedWork(QObject* owner) : owner_(owner), hasOwner_(owner != nullptr) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Emptied before the call, so work that schedules again keeps its new request.
        std::function<void()> work = std::exchange(work_, nullptr);
        if (hasOwner_ && owner_.isNull()) return;
        if (work) work();
    });
}

void DebouncedWork::schedule(std::chrono::milliseconds delay, std::function<void()> work) {
    work_ = std::move(work);
    timer_.start(delay);
}

void DebouncedWork::cancel() {
    timer_.stop();
    work_ = nullptr;
}

} // namespace fv

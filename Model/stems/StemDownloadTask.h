// The running stem model download, as the track tools hold it. Main thread only.
#pragma once

#include <functional>
#include <utility>

namespace fv {

class StemDownloadTask {
public:
    StemDownloadTask() = default;
    StemDownloadTask(const StemDownloadTask&) = delete;
    StemDownloadTask& operator=(const StemDownloadTask&) = delete;

    // Stops a running transfer at once; an install that has started runs to its end.
    void cancel() {
        cancelled_ = true;
        if (stop_) std::exchange(stop_, nullptr)();
    }
    bool cancelled() const { return cancelled_; }
    // What `cancel` stops while the transfer runs; none once it has ended.
    void whileRunning(std::function<void()> stop) { stop_ = std::move(stop); }

private:
    bool cancelled_ = false;
    std::function<void()> stop_;
};

} // namespace fv

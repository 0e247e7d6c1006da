// The runs of the sheet sync analysis: each run's number and cancel flag, and the worker threads that
// run them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace fv {

// One run of the analysis. Only the latest run may act on the model: an older run's late progress or
// result is dropped even when it was cancelled on the same track.
struct SyncTask {
    explicit SyncTask(uint64_t run) : run(run) {}
    const uint64_t run;
    std::atomic<bool> cancelled{false}; // read by the chord finder's progress callback
};

// The worker threads of the analysis. Ended threads are joined at the next start; the rest are cancelled
// and waited for when the owner goes, so no worker outlives the model.
class SyncWorkers {
public:
    SyncWorkers() = default;
    SyncWorkers(const SyncWorkers&) = delete;
    SyncWorkers& operator=(const SyncWorkers&) = delete;
    ~SyncWorkers();

    // Runs `work` on a thread of its own for `task`.
    void start(std::shared_ptr<SyncTask> task, std::function<void()> work);
    // Workers whose work has not returned yet.
    int running() const;

private:
    struct Worker {
        std::shared_ptr<SyncTask> task;
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };
    void reap();
    std::list<Worker> workers_;
};

} // namespace fv

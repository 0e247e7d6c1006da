/*
 * Starts each piece of work on its own thread and keeps the thread until it can be joined. A
 * shared `done` flag, set as the thread's last step, tells `reap` and `running` which threads have
 * ended.
 */
#include "songs/SyncTask.h"

#include <algorithm>

namespace fv {

SyncWorkers::~SyncWorkers() {
    for (Worker& w : workers_)
        w.task->cancelled = true;
    // Joining starts after every flag is set, so the workers wind down side by side.
    for (Worker& w : workers_)
        if (w.thread.joinable()) w.thread.join();
}

void SyncWorkers::start(std::shared_ptr<SyncTask> task, std::function<void()> work) {
    reap();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), done] {
        work();
        done->store(true);
    });
    workers_.push_back(Worker{std::move(task), std::move(done), std::move(thread)});
}

int SyncWorkers::running() const {
    return static_cast<int>(
        std::count_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.done->load(); }));
}

void SyncWorkers::reap() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace fv

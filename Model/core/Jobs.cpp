/*
 * Gives each job its own thread and a shared done flag, by which finished threads are joined at
 * the next start without waiting for busy ones.
 */
#include "core/Jobs.h"

#include <algorithm>

namespace fv {

std::shared_ptr<Job> JobRunner::start(std::function<void(const Job&)> work) {
    reap();
    auto job = std::make_shared<Job>(++runs_);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), job, done] {
        work(*job);
        // Stored last, since reap joins as soon as it reads true.
        done->store(true);
    });
    workers_.push_back(Worker{job, std::move(done), std::move(thread)});
    return job;
}

int JobRunner::running() const {
    return static_cast<int>(
        std::count_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.done->load(); }));
}

void JobRunner::stop() {
    // All are cancelled before the first join, so the workers wind down side by side.
    for (Worker& w : workers_)
        w.job->cancel();
    for (Worker& w : workers_)
        if (w.thread.joinable()) w.thread.join();
    workers_.clear();
}

void JobRunner::reap() {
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

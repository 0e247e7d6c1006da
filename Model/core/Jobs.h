// The model's long jobs: decoding a track, finding chords, separating and mixing stems, reading a track for
// the trim editor. Each runs on a worker thread of its own, polls its cancel flag and hands its progress and
// result back to the main thread through `publish`, where the model checks that the job is still the one
// it waits for (by its run number) before acting on it.
#pragma once

#include "core/QueuedCall.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace fv {

// One run of a job. Its number grows with every start, so a late progress report or result of an older
// run can be told from the latest one's and dropped.
class Job {
public:
    explicit Job(uint64_t run) : run(run) {}
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    const uint64_t run;
    // Asks the work to stop at its next look; a cancelled run's result is dropped.
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_{false};
};

// The worker threads of the model's jobs. Ended threads are joined at the next start; `stop` (and the
// destructor) cancels the rest and waits for them, so that no worker outlives the model.
class JobRunner {
public:
    JobRunner() = default;
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;
    ~JobRunner() { stop(); }

    // Runs `work` on a thread of its own as a new run; main thread only.
    std::shared_ptr<Job> start(std::function<void(const Job&)> work);
    // Workers whose work has not returned yet.
    int running() const;
    // Cancels every job and waits for its worker.
    void stop();

private:
    struct Worker {
        std::shared_ptr<Job> job;
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };
    void reap();
    std::list<Worker> workers_;
    uint64_t runs_ = 0;
};

// Runs `call` with the object on the main thread later, unless the object has gone by then. The pointer is
// taken on the main thread when the job starts; a worker only copies it.
template <class T, class Call> void publish(const QPointer<T>& owner, Call call) {
    callQueued(QCoreApplication::instance(), [owner, call = std::move(call)]() mutable {
        if (T* alive = owner.data()) call(*alive);
    });
}

} // namespace fv

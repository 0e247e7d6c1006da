#include "core/Jobs.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using fv::test::drainEvents;
using fv::test::spinUntil;

// Work that runs until it is told to stop.
void untilCancelled(const fv::Job& job) {
    while (!job.cancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(JobRunner, RunsGrowAndStoppingCancelsAndJoinsEveryWorker) {
    std::atomic<int> ended{0};
    std::shared_ptr<fv::Job> first, second;
    {
        fv::JobRunner jobs;
        first = jobs.start([&](const fv::Job& job) {
            untilCancelled(job);
            ++ended;
        });
        second = jobs.start([&](const fv::Job& job) {
            untilCancelled(job);
            ++ended;
        });
        EXPECT_LT(first->run, second->run);
        EXPECT_EQ(jobs.running(), 2);
        second->cancel();
        ASSERT_TRUE(spinUntil([&] { return jobs.running() == 1; }));
        EXPECT_FALSE(first->cancelled()) << "a cancel reaches its own job only";
        const auto third = jobs.start([&](const fv::Job&) { ++ended; });
        EXPECT_GT(third->run, second->run);
    } // the runner goes with a job still running
    EXPECT_EQ(ended.load(), 3) << "every worker was joined";
    EXPECT_TRUE(first->cancelled());
}

TEST(JobRunner, AResultReachesItsOwnerOnTheMainThreadUnlessTheOwnerWentFirst) {
    fv::JobRunner jobs;
    auto owner = std::make_unique<QObject>();
    QPointer<QObject> weak(owner.get());
    std::thread::id ranOn;
    int calls = 0;
    jobs.start([weak, &ranOn, &calls](const fv::Job&) {
        fv::publish(weak, [&](QObject&) {
            ranOn = std::this_thread::get_id();
            ++calls;
        });
    });
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    jobs.start([weak, &calls](const fv::Job&) { fv::publish(weak, [&](QObject&) { ++calls; }); });
    while (jobs.running() > 0) // without turning the event loop, which would run the result
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    owner.reset(); // before the queued result runs
    drainEvents();
    EXPECT_EQ(calls, 1);
}

// Something a job captured that takes a moment to go, and says when it has gone.
struct SlowToGo {
    explicit SlowToGo(std::atomic<bool>* gone) : gone(gone) {}
    SlowToGo(const SlowToGo&) = delete;
    std::atomic<bool>* gone;
    ~SlowToGo() {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gone->store(true);
    }
};

TEST(JobRunner, AJobHasLetGoOfWhatItCapturedOnceItCountsAsEnded) {
    fv::JobRunner jobs;
    std::atomic<bool> gone{false}, dropped{false};
    auto held = std::make_shared<SlowToGo>(&gone);
    jobs.start([held, &dropped](const fv::Job&) {
        while (!dropped.load()) // until the job's copy is the last
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    held.reset();
    dropped.store(true);
    ASSERT_TRUE(spinUntil([&] { return jobs.running() == 0; }));
    EXPECT_TRUE(gone.load()) << "the capture was still being freed on the worker";
}

// Qt counts the references to a queued call with its own atomics, and the posting worker's reference is
// sometimes the last, so the call (and the last owner of what it carried) is then freed on the worker
// after it ran on the main thread. Under the thread checker, that freeing must be ordered after what the
// call read; the worker waits without any synchronisation of its own so as not to hide a missing order.
TEST(JobRunner, WhatAResultCarriedMayBeFreedByItsWorkerAfterTheResultWasRead) {
    constexpr int kCalls = 600;
    fv::JobRunner jobs;
    QObject owner;
    QPointer<QObject> weak(&owner);
    size_t read = 0;
    int calls = 0;
    jobs.start([weak, &calls, &read](const fv::Job&) {
        for (int i = 0; i < kCalls; ++i) {
            auto carried = std::make_shared<std::string>(64, 'x');
            fv::publish(weak, [carried, &calls, &read](QObject&) {
                read += carried->size();
                ++calls;
            });
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        } // `carried` goes here, the last owner when the call has already run and gone
    });
    ASSERT_TRUE(spinUntil([&] { return calls == kCalls; }));
    EXPECT_EQ(read, 64u * kCalls);
}

} // namespace

/*
 * Checks how background jobs end and how their results get back to the main thread. A worker is
 * stopped by asking: cancel sets a state that the work itself has to look at, and the runner's
 * destructor cancels what is left and waits for it. Results go through publish, which queues them
 * for the owner's event loop and drops them if the owner is gone by then.
 */
#include "core/Jobs.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using fv::test::drainEvents;
using fv::test::spinUntil;

// Work that runs until it is told to stop.
void untilCancelled(const fv::Job& job) {
    // Nothing but a cancel ends this loop, so a runner that joined without cancelling would hang
    // the test.
    while (!job.cancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(JobRunner, RunsGrowAndStoppingCancelsAndJoinsEveryWorker) {
    std::atomic<int> ended{0};
    // Declared outside the block so that the jobs and the counter can still be read once the
    // runner is gone.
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
    // The second job ended by its own cancel, the third by returning, and the first only through
    // the runner's destructor.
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

} // namespace

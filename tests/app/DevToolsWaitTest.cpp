// The developer modes' wait: the event loop keeps turning so results posted to the main thread arrive,
// the deadline ends a wait that never finishes, and the progress maximum holds under callbacks from
// other threads.
#include "devtools/DevToolsWait.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using fv::DevTools::ProgressMaximum;

TEST(DevToolsWait, AResultPostedFromAnotherThreadArrivesWhileTheLoopTurns) {
    QObject* mainThread = QCoreApplication::instance();
    std::thread worker;
    const std::optional<int> result = fv::DevTools::waitFor<int>(
        [&](std::function<void(int)> done) {
            // Off the main thread, then back onto it as the model's tasks report.
            worker = std::thread([done, mainThread] {
                std::this_thread::sleep_for(50ms);
                QMetaObject::invokeMethod(
                    mainThread, [done] { done(42); }, Qt::QueuedConnection);
            });
        },
        10s);
    worker.join();
    EXPECT_EQ(result, 42);
}

TEST(DevToolsWait, TheDeadlineEndsAWaitThatNeverFinishes) {
    int looks = 0;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(fv::DevTools::waitUntil([&] { return ++looks, false; }, 200ms));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 200ms);
    // The loop sleeps through each 0.02 s slice instead of spinning on the condition.
    EXPECT_LE(looks, 40);
    EXPECT_GE(looks, 2);

    const std::optional<int> never = fv::DevTools::waitFor<int>([](std::function<void(int)>) {}, 100ms);
    EXPECT_FALSE(never.has_value());
}

TEST(DevToolsWait, WorkThatIsAlreadyDoneTurnsNoSlice) {
    bool turned = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { turned = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(fv::DevTools::waitUntil([] { return true; }, 0ms));
    EXPECT_FALSE(turned);
    EXPECT_TRUE(fv::DevTools::waitUntil([&] { return turned; }, 5s));
}

TEST(DevToolsWait, TimersOfTheMainThreadFireDuringTheWait) {
    bool fired = false;
    QTimer::singleShot(60ms, [&] { fired = true; });
    EXPECT_TRUE(fv::DevTools::waitUntil([&] { return fired; }, 5s));
}

TEST(ProgressMaximum, KeepsTheLargestFractionSeen) {
    struct Case {
        std::vector<double> reports;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{0.0}, 0.0},
        {{0.2, 0.7, 0.5}, 0.7},
        {{0.5, 1.0, 1.0}, 1.0},
        // Absent counts as 0: a negative first report is not a fraction reached.
        {{-0.5}, std::nullopt},
        {{-0.5, 0.3}, 0.3},
        {{std::nan(""), 0.4, std::nan("")}, 0.4},
    };
    for (const Case& c : cases) {
        ProgressMaximum progress;
        for (const double r : c.reports)
            progress.record(r);
        EXPECT_EQ(progress.value(), c.expected) << ::testing::PrintToString(c.reports);
    }
}

TEST(ProgressMaximum, CallbacksFromManyThreadsLeaveTheLargest) {
    ProgressMaximum progress;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&progress, t] {
            for (int i = 0; i <= 10000; ++i)
                progress.record((i * 4 + t) / 40003.0);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(progress.value(), 40003.0 / 40003.0);
}

} // namespace

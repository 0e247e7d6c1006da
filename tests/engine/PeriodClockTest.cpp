// The IO thread's sleeps by the clock on a sound server, played against servers whose periods come
// steadily, drift either way, arrive in pairs or come late once: a period is never run long after it got
// ready, and a steady server costs one wake-up a period.
#include "hal/PeriodClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPeriod = 256.0 / 48000;

struct Played {
    double wakeUpsPerPeriod = 0;
    double latest = 0; // the longest a ready period waited to run, in seconds
    size_t ran = 0;
};

// The pulse loop's decisions over a server that gets periods ready at `ready` (sorted): a period runs as
// soon as the thread is awake at or after its moment; a sleep on the server ends at the next moment, a
// sleep by the clock when it says.
Played play(const std::vector<double>& ready) {
    vn::hal::PeriodClock clock(kPeriod);
    Played run;
    double now = 0;
    size_t next = 0;
    long wakeUps = 0;
    while (next < ready.size()) {
        if (ready[next] <= now) {
            run.latest = std::max(run.latest, now - ready[next]);
            clock.ran(now);
            ++next;
            continue;
        }
        const double sleep = clock.hold(now);
        now = sleep > 0 ? now + sleep : ready[next];
        ++wakeUps;
    }
    run.ran = next;
    run.wakeUpsPerPeriod = static_cast<double>(wakeUps) / static_cast<double>(ready.size());
    return run;
}

std::vector<double> steady(size_t count, double period, double start = 0.0013) {
    std::vector<double> t(count);
    for (size_t i = 0; i < count; ++i)
        t[i] = start + static_cast<double>(i) * period;
    return t;
}

TEST(PeriodClock, PeriodsRunSoonAfterTheyGetReadyWithOneWakeUpEachOnASteadyServer) {
    struct Case {
        const char* name;
        std::vector<double> ready;
        double wakeUpsAtMost;
        double serversOwnLateness; // seconds a period may come after its moment
    };
    std::vector<double> pairs; // the server hands over two periods at once, every second period
    for (size_t i = 0; i < 2000; i += 2)
        pairs.insert(pairs.end(), 2, 0.002 + static_cast<double>(i + 1) * kPeriod);
    std::vector<double> jitter = steady(2000, kPeriod); // up to 0.3 ms late, now and then
    for (size_t i = 0; i < jitter.size(); i += 7)
        jitter[i] += 0.0003 * static_cast<double>(i % 3);
    std::vector<double> stall = steady(2000, kPeriod); // the server stalls 20 ms once, then catches up
    for (size_t i = 500; i < 504; ++i)
        stall[i] = stall[503] + 0.02;
    for (size_t i = 504; i < stall.size(); ++i)
        stall[i] += 0.02;
    const Case cases[] = {
        {"steady", steady(2000, kPeriod), 1.1, 0},
        {"server clock 0.1 % slow", steady(2000, kPeriod * 1.001), 1.2, 0},
        {"server clock 0.1 % fast", steady(2000, kPeriod * 0.999), 1.2, 0},
        {"server clock 2 % slow", steady(2000, kPeriod * 1.02), 2.1, 0},
        {"in pairs", pairs, 1.1, 0},
        {"late now and then", jitter, 1.5, 0.0006},
        {"a stall", stall, 1.2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played run = play(c.ready);
        EXPECT_EQ(run.ran, c.ready.size());
        EXPECT_LE(run.wakeUpsPerPeriod, c.wakeUpsAtMost);
        // Never held back by more than the margin, the server's own lateness and the drift over the
        // periods between two looks at the server.
        EXPECT_LE(run.latest, 0.0005 + c.serversOwnLateness + 16 * 0.001 * kPeriod + 1e-9);
    }
}

} // namespace

// The IO thread's own loop for the sound server's client library, driven as the library drives it:
// deferred work goes out before a sleep, a descriptor or a timer ends the sleep and gets its callback,
// the stop descriptor ends it too, and an event freed inside a callback is never called again.
#include "hal/PulseLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The wall-clock time `micros` microseconds from now, as the library asks for its timers.
timeval wallClockIn(long micros) {
    timeval when;
    gettimeofday(&when, nullptr);
    when.tv_usec += micros;
    when.tv_sec += when.tv_usec / 1000000;
    when.tv_usec %= 1000000;
    return when;
}

struct Seen {
    int defers = 0, ios = 0, timers = 0;
    int lastFlags = 0;
    bool disableDefer = false;
    pa_mainloop_api* api = nullptr;
    pa_io_event* io = nullptr;
    pa_defer_event* defer = nullptr;
};

TEST(PulseLoop, DeferredWorkRunsBeforeTheSleepAndDescriptorsTimersAndStopEndIt) {
    const int stop = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    {
        vn::hal::PulseLoop loop(stop);
        pa_mainloop_api* api = loop.api();
        Seen seen;
        seen.api = api;

        // Work the library queues for itself runs at once, and the loop does not sleep while it stays
        // queued; once it is switched off, the loop sleeps for the time asked.
        pa_defer_event* defer = api->defer_new(
            api,
            [](pa_mainloop_api* a, pa_defer_event* e, void* s) {
                auto* seen = static_cast<Seen*>(s);
                ++seen->defers;
                if (seen->disableDefer) a->defer_enable(e, 0);
            },
            &seen);
        auto t0 = Clock::now();
        ASSERT_TRUE(loop.iterate(2.0));
        EXPECT_GE(seen.defers, 1);
        EXPECT_LT(secondsSince(t0), 1.0) << "slept with work queued";
        seen.disableDefer = true;
        ASSERT_TRUE(loop.iterate(0.0));
        const int defersBefore = seen.defers;
        t0 = Clock::now();
        ASSERT_TRUE(loop.iterate(0.05));
        EXPECT_GE(secondsSince(t0), 0.04);
        EXPECT_EQ(seen.defers, defersBefore) << "work switched off still ran";

        // A readable descriptor ends the sleep and gets its callback with the input flag.
        pa_io_event* io = api->io_new(
            api, pipeFds[0], PA_IO_EVENT_INPUT,
            [](pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t flags, void* s) {
                auto* seen = static_cast<Seen*>(s);
                ++seen->ios;
                seen->lastFlags = flags;
                char byte;
                [[maybe_unused]] const auto n = read(fd, &byte, 1);
            },
            &seen);
        ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
        t0 = Clock::now();
        ASSERT_TRUE(loop.iterate(5.0));
        EXPECT_LT(secondsSince(t0), 2.0);
        EXPECT_EQ(seen.ios, 1);
        EXPECT_TRUE(seen.lastFlags & PA_IO_EVENT_INPUT);

        // A timer asked in wall-clock time ends the sleep when it is due, once.
        const timeval when = wallClockIn(30000);
        pa_time_event* timer = api->time_new(
            api, &when,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* s) {
                ++static_cast<Seen*>(s)->timers;
            },
            &seen);
        t0 = Clock::now();
        ASSERT_TRUE(loop.iterate(5.0));
        EXPECT_EQ(seen.timers, 1);
        EXPECT_LT(secondsSince(t0), 2.0);
        ASSERT_TRUE(loop.iterate(0.02));
        EXPECT_EQ(seen.timers, 1) << "a timer fired twice";

        // The stop descriptor ends a long sleep.
        const uint64_t one = 1;
        ASSERT_EQ(write(stop, &one, sizeof one), static_cast<ssize_t>(sizeof one));
        t0 = Clock::now();
        ASSERT_TRUE(loop.iterate(5.0));
        EXPECT_LT(secondsSince(t0), 2.0);
        uint64_t drained;
        ASSERT_EQ(read(stop, &drained, sizeof drained), static_cast<ssize_t>(sizeof drained));

        api->time_free(timer);
        api->defer_free(defer);
        api->io_free(io);
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
    close(stop);
}

TEST(PulseLoop, AnEventFreedInsideACallbackIsNeverCalledAgainAndItsDestroyRunsOnce) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    static int destroyed = 0;
    destroyed = 0;
    {
        vn::hal::PulseLoop loop(-1);
        pa_mainloop_api* api = loop.api();
        Seen seen;
        seen.api = api;
        // The descriptor's callback frees itself and the deferred work, as a connection that fails
        // tears down its stream from inside its own callback.
        seen.defer = api->defer_new(
            api, [](pa_mainloop_api*, pa_defer_event*, void* s) { ++static_cast<Seen*>(s)->defers; }, &seen);
        api->defer_enable(seen.defer, 0);
        api->defer_set_destroy(seen.defer, [](pa_mainloop_api*, pa_defer_event*, void*) { ++destroyed; });
        seen.io = api->io_new(
            api, pipeFds[0], PA_IO_EVENT_INPUT,
            [](pa_mainloop_api* a, pa_io_event* e, int, pa_io_event_flags_t, void* s) {
                auto* seen = static_cast<Seen*>(s);
                ++seen->ios;
                a->defer_enable(seen->defer, 1);
                a->defer_free(seen->defer);
                a->io_free(e);
            },
            &seen);
        api->io_set_destroy(seen.io, [](pa_mainloop_api*, pa_io_event*, void*) { ++destroyed; });
        ASSERT_EQ(write(pipeFds[1], "xy", 2), 2); // stays readable after the first callback
        ASSERT_TRUE(loop.iterate(1.0));
        ASSERT_TRUE(loop.iterate(0.02));
        ASSERT_TRUE(loop.iterate(0.02));
        EXPECT_EQ(seen.ios, 1);
        EXPECT_EQ(seen.defers, 0);
        EXPECT_EQ(destroyed, 2);
    }
    EXPECT_EQ(destroyed, 2) << "a freed event's destroy ran again with the loop";
    close(pipeFds[0]);
    close(pipeFds[1]);
}

// A hold sends what was queued and sleeps by the clock alone: a readable descriptor neither ends it nor
// gets its callback until the next iterate; a due timer and the stop descriptor still end it.
TEST(PulseLoop, AHoldSendsQueuedWorkAndSleepsPastTheServersMessages) {
    const int stop = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    {
        vn::hal::PulseLoop loop(stop);
        pa_mainloop_api* api = loop.api();
        Seen seen;
        pa_defer_event* defer = api->defer_new(
            api,
            [](pa_mainloop_api* a, pa_defer_event* e, void* s) {
                ++static_cast<Seen*>(s)->defers;
                a->defer_enable(e, 0);
            },
            &seen);
        pa_io_event* io = api->io_new(
            api, pipeFds[0], PA_IO_EVENT_INPUT,
            [](pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* s) {
                ++static_cast<Seen*>(s)->ios;
                char byte;
                [[maybe_unused]] const auto n = read(fd, &byte, 1);
            },
            &seen);
        ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
        auto t0 = Clock::now();
        ASSERT_TRUE(loop.hold(0.05));
        EXPECT_GE(secondsSince(t0), 0.04) << "a message ended the hold";
        EXPECT_EQ(seen.defers, 1);
        EXPECT_EQ(seen.ios, 0);
        ASSERT_TRUE(loop.iterate(0.0));
        EXPECT_EQ(seen.ios, 1) << "the message waited for the next look";

        const timeval when = wallClockIn(20000);
        pa_time_event* timer = api->time_new(
            api, &when, [](pa_mainloop_api*, pa_time_event*, const timeval*, void*) {}, nullptr);
        t0 = Clock::now();
        ASSERT_TRUE(loop.hold(5.0));
        EXPECT_LT(secondsSince(t0), 2.0) << "held past a due timer";

        const uint64_t one = 1;
        ASSERT_EQ(write(stop, &one, sizeof one), static_cast<ssize_t>(sizeof one));
        t0 = Clock::now();
        ASSERT_TRUE(loop.hold(5.0));
        EXPECT_LT(secondsSince(t0), 2.0) << "held past a stop";

        api->time_free(timer);
        api->defer_free(defer);
        api->io_free(io);
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
    close(stop);
}

} // namespace

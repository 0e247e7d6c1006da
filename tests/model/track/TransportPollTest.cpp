// What one tick of the transport poll writes: each field only past its threshold.
#include "track/TransportPoll.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace fv::TransportPoll;

// How often each of a few fields told its views.
struct Notices {
    // The handlers capture this, so a Notices must stay where it was built. The counters are
    // declared before the subscriptions, so they are set before a handler can run and outlive the
    // subscriptions.
    explicit Notices(const fv::TransportModel& t)
        : a(t.looperPosition.subscribe([this] { ++looperPosition; })),
          b(t.trackPosition.subscribe([this] { ++trackPosition; })),
          c(t.recordSeconds.subscribe([this] { ++recordSeconds; })),
          d(t.captureSeconds.subscribe([this] { ++captureSeconds; })) {}
    int looperPosition = 0, trackPosition = 0, recordSeconds = 0, captureSeconds = 0;
    fv::Subscription a, b, c, d;
};

TEST(TransportPoll, TimesAreWrittenOnlyPastTheirThresholds) {
    struct Step {
        double value;
        double shown; // what the field holds after the write
    };
    struct Case {
        const char* name;
        std::function<void(fv::TransportModel&, double)> write;
        std::function<double(const fv::TransportModel&)> field;
        std::vector<Step> steps;
    };
    // Steps run in order on one model, so what a step shows depends on the last value written, not
    // the last one polled. For seconds recorded, 1.9 is 0.9 past the shown 1 and is held back,
    // while 2.2 is 1.2 past it and is written.
    const std::vector<Case> cases = {
        {"looper position",
         [](fv::TransportModel& t, double v) {
             // The struct starts zeroed, so position alone varies. From 0.05, a move of 0.07 to
             // 0.12 is dropped and one of 0.11 to 0.16 is written. The first 0.05 is smaller than
             // either, yet written: leaving zero does not wait for the threshold.
             vn_looper_status s{};
             s.position = v;
             writeLooper(t, s);
         },
         [](const fv::TransportModel& t) { return t.looperPosition(); },
         {{0.05, 0.05}, {0.12, 0.05}, {0.16, 0.16}, {0, 0}}},
        {"looper length",
         [](fv::TransportModel& t, double v) {
             // Length leaves zero at once too. Then 0.1 is 0.09 away and held back, and 0.2 is
             // 0.19 away and written.
             vn_looper_status s{};
             s.length = v;
             writeLooper(t, s);
         },
         [](const fv::TransportModel& t) { return t.looperLength(); },
         {{0.01, 0.01}, {0.1, 0.01}, {0.2, 0.2}, {0, 0}}},
        {"track position",
         [](fv::TransportModel& t, double v) {
             // Zero is no exception here: 0.2 is held back and 0.25 is written. Backward moves
             // count by their size, so 0.3 after 0.5 changes nothing.
             vn_track_status s{};
             s.position = v;
             writeTrack(t, s);
         },
         [](const fv::TransportModel& t) { return t.trackPosition(); },
         {{0.2, 0}, {0.25, 0.25}, {0.45, 0.25}, {0.5, 0.5}, {0.3, 0.5}}},
        {"track length",
         [](fv::TransportModel& t, double v) {
             // The distance is taken from the written 180, not the polled 180.01, so two changes
             // of 0.01 add up to one that is written.
             vn_track_status s{};
             s.duration = v;
             writeTrack(t, s);
         },
         [](const fv::TransportModel& t) { return t.trackLength(); },
         {{0.01, 0}, {180, 180}, {180.01, 180}, {180.02, 180.02}}},
        {"seconds recorded",
         [](fv::TransportModel& t, double v) { writeRecorder(t, true, v); },
         [](const fv::TransportModel& t) { return t.recordSeconds(); },
         {{0.5, 0}, {1, 1}, {1.9, 1}, {2.2, 2.2}, {0, 0}}},
        {"seconds captured",
         [](fv::TransportModel& t, double v) { writeCapture(t, true, v); },
         [](const fv::TransportModel& t) { return t.captureSeconds(); },
         {{0.03, 0.03}, {1, 0.03}, {1.1, 1.1}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fv::TransportModel t;
        for (const Step& step : c.steps) {
            c.write(t, step.value);
            EXPECT_DOUBLE_EQ(c.field(t), step.shown) << "after " << step.value;
        }
    }
}

TEST(TransportPoll, StateFlagsFollowTheEngineAndTheLongestLoopOnlyWhenKnown) {
    fv::TransportModel t;
    vn_looper_status looper{};
    looper.state = 2;
    // Zero is read as not known, so the 60 a fresh model starts with stays.
    looper.maxLength = 0;
    looper.canUndo = 1;
    writeLooper(t, looper);
    EXPECT_EQ(t.looperState(), 2);
    EXPECT_EQ(t.looperMax(), 60) << "an unknown longest loop keeps the last";
    EXPECT_TRUE(t.canUndo());
    EXPECT_FALSE(t.canRedo());
    looper.maxLength = 120;
    writeLooper(t, looper);
    EXPECT_EQ(t.looperMax(), 120);

    vn_track_status track{};
    track.loaded = 1;
    track.playing = 1;
    writeTrack(t, track);
    EXPECT_TRUE(t.trackLoaded());
    EXPECT_TRUE(t.trackPlaying());
}

// A steady engine, polled 30 times, tells no view anything after the first tick.
TEST(TransportPoll, ASteadyEngineNotifiesNothing) {
    fv::TransportModel t;
    vn_looper_status looper{};
    looper.state = 2;
    looper.position = 1.5;
    looper.length = 4;
    looper.maxLength = 60;
    vn_track_status track{};
    track.loaded = 1;
    track.position = 12;
    track.duration = 200;
    const auto tick = [&] {
        writeLooper(t, looper);
        writeTrack(t, track);
        writeRecorder(t, true, 3);
        writeCapture(t, false, 0);
    };
    // This tick moves the model from its fresh values to the engine's, which may notify.
    // Subscribing only afterwards keeps those writes out of the counts.
    tick();
    Notices notices(t);
    for (int i = 0; i < 30; ++i)
        tick();
    // Counts never go below zero, so a sum of zero means that each one is zero.
    EXPECT_EQ(notices.looperPosition + notices.trackPosition + notices.recordSeconds + notices.captureSeconds,
              0);
}

} // namespace

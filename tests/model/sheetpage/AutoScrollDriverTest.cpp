// The auto-scroller on a scroll area that holds whole points, with a clock the test moves: where a map
// puts the sheet, the steady way's stall cap, start at the bottom and the player's drag, the rhythm clock
// (restart near the end, the clock taken from the sheet, reports every sixth step and at the end), the
// spread over a playing track, following the audio (paused, hands off for 3 s, a seek snapping back at
// once, with auto-scroll off, without a playhead), seek tokens and when the timer runs.
#include "sheetpage/AutoScrollDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace fv;

// A scroll area whose bar holds whole points, as a real one does.
class FakePort final : public ScrollPort {
public:
    bool present() const override { return inWindow; }
    double offset() const override { return value; }
    double viewport() const override { return height; }
    double documentHeight() const override { return document; }
    void scrollTo(double y) override {
        value = std::clamp(std::round(y), 0.0, std::max(0.0, document - height));
        ++scrolls;
    }
    void setTicking(bool on) override { ticking = on; }

    bool inWindow = true;
    double value = 0;
    double height = 400;
    double document = 2000;
    bool ticking = false;
    int scrolls = 0;
};

// A straight map: 0 s at 0 pt to `total` seconds at `bottom` points.
RhythmTrack line(double total, double bottom) {
    RhythmTrack map;
    map.times = {0, total};
    map.ys = {0, bottom};
    map.total = total;
    return map;
}

RhythmTrack at(double y) {
    RhythmTrack map;
    map.times = {0, 10};
    map.ys = {y, y};
    map.total = 10;
    return map;
}

class AutoScrollDriverTest : public ::testing::Test {
protected:
    // Steps the driver `n` times, 1/60 s apart.
    void run(int n, double every = 1.0 / 60) {
        for (int i = 0; i < n; ++i) {
            now += every;
            driver.step();
        }
    }

    FakePort port;
    double now = 100;
    AutoScrollDriver driver{port, [this] { return now; }};
};

TEST_F(AutoScrollDriverTest, AMapsPlaceSitsAtThirtyPercentOfTheViewportWithinTheLimit) {
    const struct {
        double mapY, offset;
    } cases[] = {{500, 380}, {50, 0}, {1900, 1600}, {120, 0}, {1720, 1600}};
    for (const auto& c : cases) {
        const auto [offset, limit] = driver.offsetAt(3, at(c.mapY));
        EXPECT_DOUBLE_EQ(offset, c.offset) << "map at " << c.mapY;
        EXPECT_DOUBLE_EQ(limit, 1600);
    }
    port.document = 300; // shorter than the viewport
    EXPECT_EQ(driver.offsetAt(3, at(500)), std::make_pair(0.0, 0.0));
}

TEST_F(AutoScrollDriverTest, SteadyMovesAtItsSpeedThroughWholePointsAndCapsAStall) {
    driver.pointsPerSecond = 20;
    driver.setRunning(true);
    EXPECT_TRUE(driver.rolling());
    run(60);
    EXPECT_NEAR(port.value, 20, 1) << "a third of a point a step must add up, not be taken for a scroll";
    const double before = port.value;
    run(1, 0.5); // the main thread stalled
    EXPECT_NEAR(port.value - before, 2, 0.5) << "a stalled step moves at most 0.1 s worth";
}

TEST_F(AutoScrollDriverTest, SteadyStartsFromTheTopAtTheBottomAndContinuesFromADrag) {
    int ends = 0;
    driver.onEnd = [&] { ++ends; };
    driver.pointsPerSecond = 60;
    port.value = 1600;
    driver.setRunning(true);
    EXPECT_EQ(port.value, 0) << "at the bottom the sheet first jumps to the top";
    run(30);
    EXPECT_NEAR(port.value, 30, 1);

    port.value += 200; // the player drags the sheet while it runs
    run(1);
    EXPECT_NEAR(port.value, 231, 1) << "the next step continues from the new place";

    port.value = 1590;
    run(30);
    EXPECT_EQ(port.value, 1600);
    EXPECT_EQ(ends, 1) << "the end of the sheet ends auto-scroll once";
    EXPECT_FALSE(driver.rolling());
    EXPECT_FALSE(driver.wanted());
    EXPECT_FALSE(port.ticking);
}

TEST_F(AutoScrollDriverTest, RhythmRestartsNearTheEndAndTakesItsClockFromAMovedSheet) {
    driver.rhythm = line(100, 2000); // 20 pt a second
    driver.jump({1, 99.97});
    EXPECT_DOUBLE_EQ(driver.clock(), 99.97);
    driver.setRunning(true);
    EXPECT_DOUBLE_EQ(driver.clock(), 0) << "within 0.05 s of the end the clock restarts";
    driver.setRunning(false);

    driver.jump({2, 40}); // the sheet at 40 s: 800 - 120 = 680
    EXPECT_EQ(port.value, 680);
    port.value = 683; // within 4 pt: the clock stays
    driver.setRunning(true);
    EXPECT_DOUBLE_EQ(driver.clock(), 40);
    driver.setRunning(false);
    port.value = 980; // moved away: the clock is read at 30 % down the viewport
    driver.setRunning(true);
    EXPECT_DOUBLE_EQ(driver.clock(), (980 + 120) / 20.0);
    driver.setRunning(false);
    port.value = 1;
    driver.setRunning(true);
    EXPECT_DOUBLE_EQ(driver.clock(), 0) << "at the top the clock starts at 0";
}

TEST_F(AutoScrollDriverTest, RhythmFollowsTheTrackSpeedAndAPlayerScroll) {
    driver.rhythm = line(100, 2000);
    driver.trackClock = [] { return AutoScrollDriver::TrackClock{5, 200, 0.5}; };
    driver.setRunning(true);
    run(60);
    EXPECT_NEAR(driver.clock(), 0.5, 1e-9) << "the clock runs at the track's speed";
    port.value = 1000;
    run(1);
    EXPECT_DOUBLE_EQ(driver.clock(), (1000 + 120) / 20.0);
    EXPECT_EQ(port.value, 1000);
}

TEST_F(AutoScrollDriverTest, RhythmReportsEverySixthStepAndTheTotalAtTheEnd) {
    driver.rhythm = line(0.5, 2000);
    std::vector<std::pair<int, double>> clocks;
    int ends = 0;
    driver.onClock = [&](double t) { clocks.emplace_back(driver.steps(), t); };
    driver.onEnd = [&] { ++ends; };
    driver.setRunning(true);
    run(40);
    ASSERT_GE(clocks.size(), 2u);
    for (std::size_t i = 0; i + 1 < clocks.size(); ++i)
        EXPECT_EQ(clocks[i].first, 6 * int(i + 1)) << "report " << i;
    EXPECT_DOUBLE_EQ(clocks.back().second, 0.5) << "the last report is the total";
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(driver.rolling());
    EXPECT_LE(driver.steps(), 31);
}

TEST_F(AutoScrollDriverTest, SpreadOverAPlayingTrackKeepsTheLeadThePlayerSets) {
    double t = 50;
    driver.trackClock = [&] { return AutoScrollDriver::TrackClock{t, 200, 1}; };
    driver.setRunning(true); // at the top: the lead is 0 - 400
    run(1);
    EXPECT_EQ(port.value, 0);
    port.value = 700; // the player puts the sheet 300 pt after the track's place
    run(1);
    EXPECT_EQ(port.value, 700);
    t = 100;
    run(1);
    EXPECT_EQ(port.value, 1100) << "half the track: 800 plus the lead";
    t = 200;
    run(1);
    EXPECT_EQ(port.value, 1600);
    EXPECT_TRUE(driver.rolling()) << "the spread has no end";
}

class FollowingAudio : public AutoScrollDriverTest {
protected:
    void SetUp() override {
        driver.playhead = [this] { return head; };
        driver.onAudio = [this](double t) { heard.push_back(t); };
        driver.setAudio(line(100, 2000)); // 20 pt a second
    }
    std::optional<AutoScrollDriver::Playhead> head = AutoScrollDriver::Playhead{50, false};
    std::vector<double> heard;
};

TEST_F(FollowingAudio, APausedTrackNeverMovesTheSheet) {
    EXPECT_TRUE(port.ticking) << "an audio map keeps the timer with auto-scroll off";
    run(1);
    EXPECT_EQ(port.value, 880) << "the first reading places the sheet";
    port.value = 200;
    run(600);
    EXPECT_EQ(port.value, 200);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(FollowingAudio, AScrollHoldsTheSheetForThreeSecondsAndASeekSnapsBackAtOnce) {
    auto play = [&](double seconds) {
        for (int i = 0; i < int(std::lround(seconds * 60)); ++i) {
            head->position += 1.0 / 60;
            run(1);
        }
    };
    head->playing = true;
    play(1);
    EXPECT_NEAR(port.value, 51 * 20 - 120, 1);
    port.value = 300; // the player scrolls
    play(2.9);
    EXPECT_EQ(port.value, 300) << "hands off";
    play(0.2);
    EXPECT_NEAR(port.value, 54.1 * 20 - 120, 1) << "after 3 s the sheet snaps back";

    port.value = 300;
    play(0.5);
    EXPECT_EQ(port.value, 300);
    // A step held up for 1.5 s while the track played on is no seek.
    head->position += 1.5;
    run(1, 1.5);
    EXPECT_EQ(port.value, 300) << "a held-up step kept its hands off";
    head->position = 20; // a seek back
    run(1);
    EXPECT_NEAR(port.value, 280, 1) << "a seek ends the pause at once";
    EXPECT_DOUBLE_EQ(heard.back(), 20);
}

TEST_F(FollowingAudio, WithoutAPlayheadTheOtherWaysTakeOver) {
    head.reset(); // no track, or the trim editor holds the player
    driver.pointsPerSecond = 60;
    run(10);
    EXPECT_EQ(port.value, 0) << "auto-scroll off: nothing moves";
    driver.setRunning(true);
    run(30);
    EXPECT_NEAR(port.value, 30, 1);
    EXPECT_TRUE(heard.empty());
}

TEST_F(AutoScrollDriverTest, ASeekIsCarriedOutOnceAndTheInitialOneNever) {
    driver.rhythm = line(100, 2000);
    std::vector<double> clocks;
    driver.onClock = [&](double t) { clocks.push_back(t); };
    driver.jump({0, 50});
    EXPECT_EQ(port.scrolls, 0);
    driver.jump({1, 50});
    EXPECT_EQ(port.value, 880);
    EXPECT_EQ(clocks, std::vector<double>{50});
    port.value = 10;
    driver.jump({1, 50});
    EXPECT_EQ(port.value, 10) << "a handled token";
    driver.jump({2, 500});
    EXPECT_DOUBLE_EQ(driver.clock(), 100) << "held to the plan";
    driver.rhythm.reset();
    driver.jump({3, 5});
    EXPECT_EQ(driver.clock(), 100);
    driver.rhythm = line(100, 2000);
    driver.jump({3, 5});
    EXPECT_EQ(driver.clock(), 100) << "a token seen without a map is spent";
}

TEST_F(AutoScrollDriverTest, TheTimerRunsOnlyWhileRollingOrHoldingAnAudioMap) {
    EXPECT_FALSE(port.ticking);
    driver.setRunning(true);
    EXPECT_TRUE(port.ticking);
    driver.setAudio(line(10, 100));
    driver.setRunning(false);
    EXPECT_TRUE(port.ticking) << "the audio map still needs it";
    driver.setAudio(line(10, 100)); // the same map: nothing
    driver.setAudio(std::nullopt);
    EXPECT_FALSE(port.ticking);

    port.inWindow = false; // not yet in a window: the start waits
    driver.setRunning(true);
    EXPECT_FALSE(driver.rolling());
    EXPECT_FALSE(port.ticking);
    port.inWindow = true;
    driver.arrived();
    EXPECT_TRUE(driver.rolling());
    EXPECT_TRUE(port.ticking);
    driver.dismantle();
    EXPECT_FALSE(driver.rolling());
    EXPECT_FALSE(port.ticking);
}

TEST_F(AutoScrollDriverTest, ScrollReportsGoOutOnlyWhenTheGeometryChanged) {
    std::vector<std::tuple<double, double, double>> reports;
    driver.onScroll = [&](double o, double v, double l) { reports.emplace_back(o, v, l); };
    driver.report();
    driver.report();
    port.value = 40;
    driver.report();
    port.document = 1000;
    driver.report();
    const std::vector<std::tuple<double, double, double>> expected{
        {0, 400, 1600}, {40, 400, 1600}, {40, 400, 600}};
    EXPECT_EQ(reports, expected);
}

} // namespace

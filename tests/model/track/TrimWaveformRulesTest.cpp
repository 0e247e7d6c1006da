// The trim waveform's drawing and gestures in points and seconds: bar levels, the ruler, which handle a
// press takes and where a drag leaves it, when a click plays, the overview's frame, and what a scroll or
// a pinch does.
#include "track/TrimWaveformRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fv::TrackShape;
using fv::TrimRegion;
namespace tw = fv::trimwave;

// 60 s shown across 600 pt: 10 pt a second.
const tw::Frame kFrame{600, 132, 0, 60};

TEST(TrimWaveformRulesTest, WhichHandleAPressTakesAndWhereADragLeavesIt) {
    struct Case {
        const char* what;
        tw::Frame frame;
        double start, end, press;
        tw::Grip grip;
    };
    // At 10 pt a second the handles of 10 to 50 s stand at 100 and 500 pt, so a press at 113 is 13
    // pt off and one at 114.5 is past the 14 pt reach. With two in reach the smaller distance
    // wins: 106 is 6 pt from the start at 100 and 4 pt from the end at 110. The tie row uses 8 pt
    // a second, which puts the handles at 80 and 88 and the press exactly 4 pt from both.
    const Case cases[] = {
        {"within 14 pt of the start", kFrame, 10, 50, 113, tw::Grip::start},
        {"within 14 pt of the end", kFrame, 10, 50, 510, tw::Grip::end},
        {"just beyond reach", kFrame, 10, 50, 114.5, tw::Grip::none},
        {"the nearer of two", kFrame, 10, 11, 106, tw::Grip::end},
        {"a tie goes to the start", {512, 132, 0, 64}, 10, 11, 84, tw::Grip::start},
        {"the start outside the view is not taken", {600, 132, 12, 60}, 10, 14, 10, tw::Grip::end},
        {"both outside: none", {600, 132, 12, 30}, 10, 50, 2, tw::Grip::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tw::grip(c.frame, c.start, c.end, c.press), c.grip) << c.what;

    struct Drag {
        const char* what;
        tw::Grip grip;
        double x;
        TrimRegion expected;
    };
    // Each drag begins from 10 to 50 s in a file of 60 s and moves one edge, leaving the other as
    // it was. At x 580 the start would be 58 s, past the end, so it is held at 49.5 and the kept
    // part keeps its half second.
    const Drag drags[] = {
        {"the start follows", tw::Grip::start, 200, {20, 50}},
        {"the start stops half a second before the end", tw::Grip::start, 580, {49.5, 50}},
        {"the end stops half a second after the start", tw::Grip::end, 0, {10, 10.5}},
        {"the end past the file stops at the duration", tw::Grip::end, 900, {10, 60}},
        {"the start never goes below 0", tw::Grip::start, -50, {0, 50}},
        {"none writes nothing", tw::Grip::none, 300, {10, 50}},
    };
    for (const Drag& d : drags)
        EXPECT_EQ(tw::drag(d.grip, kFrame, 10, 50, 60, d.x), d.expected) << d.what;
    // Beyond the view's edge a handle holds at the edge time.
    EXPECT_EQ(tw::drag(tw::Grip::end, {600, 132, 10, 20}, 12, 15, 60, 700), (TrimRegion{12, 30}));
    // At 30 pt a second, x -30 would be 9 s. The file has sound there, but the view begins at 10 s
    // and the handle waits at that edge.
    EXPECT_EQ(tw::drag(tw::Grip::start, {600, 132, 10, 20}, 12, 15, 60, -30), (TrimRegion{10, 15}));
}

TEST(TrimWaveformRulesTest, AClickPlaysOnlyInsideTheKeptPart) {
    // The two positions are press and release. They may differ by 2 pt and still be a click, and
    // the time comes from the release: 302 pt is 30.2 s. The assertion has to come first because
    // the next line dereferences the optional.
    ASSERT_TRUE(tw::seek(kFrame, 10, 50, 300, 302));
    EXPECT_NEAR(*tw::seek(kFrame, 10, 50, 300, 302), 30.2, 1e-9);
    EXPECT_EQ(tw::seek(kFrame, 10, 50, 50, 50), std::nullopt) << "in the shade before the start";
    EXPECT_EQ(tw::seek(kFrame, 10, 50, 550, 550), std::nullopt) << "in the shade after the end";
    // 498.5 pt is 49.85 s, which lies inside the kept part but leaves only 0.15 s to play.
    EXPECT_EQ(tw::seek(kFrame, 10, 50, 498.5, 498.5), std::nullopt) << "within 0.2 s of the end";
    EXPECT_EQ(tw::seek(kFrame, 10, 50, 300, 304), std::nullopt) << "released 4 pt away";
    EXPECT_TRUE(tw::seek(kFrame, 10, 50, 101, 101)) << "just inside the start";
}

TEST(TrimWaveformRulesTest, BarLevels) {
    TrackShape silent;
    silent.duration = 60;
    // 12000 fine values and 1200 peaks over 60 s are 200 and 20 a second. Tests that fill part of
    // a track must cut both arrays at the same time, as `loud` does at 30 s with 6000 and 600.
    silent.fine.assign(12000, 0);
    silent.peaks.assign(1200, 0);
    TrackShape fineless;
    fineless.duration = 60;
    TrackShape quiet = silent;
    std::fill(quiet.fine.begin(), quiet.fine.end(), 0.01f);
    std::fill(quiet.peaks.begin(), quiet.peaks.end(), 0.01f);
    TrackShape loud = silent;
    std::fill(loud.fine.begin() + 6000, loud.fine.end(), 0.5f);
    std::fill(loud.peaks.begin() + 600, loud.peaks.end(), 0.5f);

    const double full = tw::centreY(kFrame) - 24; // 51 pt
    const std::vector<tw::Bar> none = tw::bars(silent, kFrame, 10, 50);
    // A bar every 1.5 pt gives 400 across 600 pt, so bar i starts at i * 0.15 s. The indices below
    // rely on that.
    ASSERT_EQ(none.size(), 400u);
    for (const tw::Bar& b : none)
        EXPECT_DOUBLE_EQ(b.halfHeight, 0.75);
    // A shape without any levels still draws its bars, at the same 0.75 pt minimum as silence.
    for (const tw::Bar& b : tw::bars(fineless, kFrame, 10, 50))
        EXPECT_DOUBLE_EQ(b.halfHeight, 0.75);
    // Against 0.02, not against its own loudest peak: half the full height.
    EXPECT_NEAR(tw::bars(quiet, kFrame, 0, 60)[100].halfHeight, full / 2, 1e-4);
    const std::vector<tw::Bar> halves = tw::bars(loud, kFrame, 10, 50);
    // Bar 100 is at 15 s, in the silent half, and bar 300 at 45 s, in the loud one.
    EXPECT_DOUBLE_EQ(halves[100].halfHeight, 0.75);
    EXPECT_NEAR(halves[300].halfHeight, full, 1e-4);
    EXPECT_DOUBLE_EQ(halves[3].x, 4.5);
    EXPECT_FALSE(halves[60].kept); // 9 s
    EXPECT_TRUE(halves[70].kept);  // 10.5 s
    EXPECT_FALSE(halves[340].kept);
}

TEST(TrimWaveformRulesTest, TheRuler) {
    struct Case {
        double span, width, step;
    };
    // The step grows as the points per second shrink: 10 s is 100 pt apart in the first row, 120 s
    // is 70 pt apart in the fourth. The last row keeps 600 s although its marks are then 5 pt
    // apart, so a very narrow view gets no larger step.
    const Case cases[] = {{60, 600, 10},    {2, 600, 0.5},    {1, 700, 0.1},
                          {1200, 700, 120}, {1200, 100, 600}, {1200, 10, 600}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(tw::rulerStep(c.span, c.width), c.step) << c.span << " over " << c.width;

    // The view runs from 3 to 63 s, and ticks fall on multiples of the step, not on the view's
    // edge: the first is 10 s, at (10 - 3) * 10 = 70 pt.
    const std::vector<tw::Tick> ticks = tw::ticks({600, 132, 3, 60});
    ASSERT_EQ(ticks.size(), 6u); // 10 … 60
    EXPECT_DOUBLE_EQ(ticks.front().time, 10);
    EXPECT_DOUBLE_EQ(ticks.front().x, 70);
    EXPECT_TRUE(ticks[4].labelled);  // 50 s at 470 pt
    EXPECT_FALSE(ticks[5].labelled); // 60 s at 570 pt: in the last 30 pt
    for (const tw::Tick& t : tw::ticks({25, 132, 0, 60}))
        EXPECT_FALSE(t.labelled) << "a view under 30 pt labels nothing";
}

TEST(TrimWaveformRulesTest, TheOverview) {
    const tw::Window wide = tw::overviewFrame(60, 15, 15, 600);
    EXPECT_DOUBLE_EQ(wide.x, 150);
    EXPECT_DOUBLE_EQ(wide.width, 150);
    // At half a point a second the 2 s view would be 1 pt wide at 599. It is widened to 6 pt, and
    // x moves back to 594 so that the right edge stays at 600.
    const tw::Window thin = tw::overviewFrame(1200, 1198, 2, 600);
    EXPECT_DOUBLE_EQ(thin.width, 6);
    EXPECT_DOUBLE_EQ(thin.x, 594) << "kept inside at the end";
    EXPECT_DOUBLE_EQ(tw::overviewTime(60, 300, 600), 30);
    // Positions beyond either edge are clamped to the file's ends.
    EXPECT_DOUBLE_EQ(tw::overviewTime(60, -4, 600), 0);
    EXPECT_DOUBLE_EQ(tw::overviewTime(60, 700, 600), 60);

    TrackShape shape;
    shape.duration = 4;
    shape.peaks = {0, 0.01f, 0.5f, 1};
    // Four peaks over 400 pt make bars of 100 pt and one second each. The kept part starts at 1.5
    // s, halfway through bar 1, and that bar already counts as kept.
    const auto bars = tw::overviewBars(shape, 1.5, 4, 400, 22);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_DOUBLE_EQ(bars[0].halfHeight, 0.5);
    EXPECT_DOUBLE_EQ(bars[2].halfHeight, 4.5);
    EXPECT_DOUBLE_EQ(bars[3].x, 300);
    EXPECT_FALSE(bars[0].kept);
    EXPECT_TRUE(bars[1].kept);
    EXPECT_TRUE(tw::overviewBars(TrackShape{}, 0, 1, 400, 22).empty());
}

TEST(TrimWaveformRulesTest, ScrollsAndPinches) {
    using K = tw::Gesture::Kind;
    struct Case {
        const char* what;
        double dx, dy;
        bool precise, alt;
        tw::Gesture expected;
    };
    // The position is 150 of 600 pt, so zooms are anchored at 0.25. A pan takes one axis and does
    // not add the two: 5 and 5 move by 5. With Alt, a wheel notch is 12 points and gives
    // exp(0.12), while a trackpad's sideways movement is ignored and leaves the factor at 1.
    const Case cases[] = {
        {"a diagonal trackpad scroll pans horizontally", 5, 5, true, false, {K::pan, 5, 1, 0}},
        {"the larger axis wins", 2, -7, true, false, {K::pan, -7, 1, 0}},
        {"a wheel notch is 12 points", 0, 1, false, false, {K::pan, 12, 1, 0}},
        {"Alt on a trackpad with no vertical movement zooms by 1", 9, 0, true, true, {K::zoom, 0, 1, 0.25}},
        {"Alt on a wheel delivered as a horizontal delta zooms",
         1,
         0,
         false,
         true,
         {K::zoom, 0, std::exp(0.12), 0.25}},
        {"Alt on a wheel with a vertical delta zooms too",
         0,
         -1,
         false,
         true,
         {K::zoom, 0, std::exp(-0.12), 0.25}},
    };
    for (const Case& c : cases) {
        const tw::Gesture g = tw::scroll(c.dx, c.dy, c.precise, c.alt, 150, 600);
        EXPECT_EQ(g.kind, c.expected.kind) << c.what;
        EXPECT_DOUBLE_EQ(g.points, c.expected.points) << c.what;
        EXPECT_DOUBLE_EQ(g.factor, c.expected.factor) << c.what;
        EXPECT_DOUBLE_EQ(g.fx, c.expected.fx) << c.what;
    }
    // The anchor is a fraction of the width, which a view of zero width cannot give.
    EXPECT_EQ(tw::scroll(0, 1, true, false, 150, 0).kind, K::none) << "zero width takes nothing";
    EXPECT_EQ(tw::scroll(0, 1, true, false, 700, 600).kind, K::none) << "outside the view";
    // The factor is 1 plus the pinch amount, and the anchor is 300 / 600.
    EXPECT_EQ(tw::pinch(0.25, 300, 600), (tw::Gesture{K::zoom, 0, 1.25, 0.5}));
    EXPECT_EQ(tw::pinch(0.25, 300, 0).kind, K::none);
    // 600 pt show 30 s, so 60 pt are 3 s, with the sign turned round.
    EXPECT_DOUBLE_EQ(tw::panSeconds(-60, 600, 30), 3) << "scrolling down moves towards the end";
}

} // namespace

/*
 * Checks how a lyric sheet, a tempo, the beats in a bar and the bars per chord become a timed list
 * of lines, and what that list answers for a moment in playback. The first tests build plans with
 * RhythmPlan::make and compare durations, starts and ids; the next query position, chord and
 * start, including times outside the plan. The last two drive a RhythmClock, whose observers hear
 * about changed times. Several plans use 60 bpm and one beat a bar, so that a bar lasts one second
 * and durations read as bar counts.
 */
#include "notation/RhythmPlan.h"
#include "sheet/LyricSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using fv::LyricSheet;
using fv::RhythmPlan;

std::vector<double> durations(const RhythmPlan& plan) {
    std::vector<double> out;
    for (const auto& l : plan.lines)
        out.push_back(l.duration);
    return out;
}

TEST(RhythmPlanMake, BarsFromChordsAndTempo) {
    const LyricSheet sheet("[C]one [G]two");
    struct Case {
        double bpm;
        int beatsPerBar;
        double barsPerChord;
        double duration;
    };
    // Duration is chords × bars per chord × beats × seconds per beat. For 120 bpm, 3 beats and 2
    // bars per chord: 2 × 2 × 3 × 0.5 s = 6 s.
    const Case cases[] = {
        {120, 4, 1, 4}, // a bar lasts 2 s; two chords
        {120, 4, 0.5, 2},
        {10, 4, 1, 24}, // below 20 bpm a beat lasts 3 s
        {std::nan(""), 4, 1, 24},
        {120, 0, 1, 1}, // no beats count as one
        {120, 3, 2, 6},
        {120, 4, -1, 4}, // a negative bars-per-chord counts as 1
        {120, 4, std::numeric_limits<double>::infinity(), 4},
        {120, 4, std::nan(""), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm);
        const RhythmPlan plan = RhythmPlan::make(sheet, c.bpm, c.beatsPerBar, c.barsPerChord);
        ASSERT_EQ(plan.lines.size(), 1u);
        EXPECT_DOUBLE_EQ(plan.lines[0].duration, c.duration);
        EXPECT_DOUBLE_EQ(plan.total, c.duration);
        EXPECT_EQ(plan.lines[0].chordCells, (std::vector<int>{0, 1}));
    }
}

TEST(RhythmPlanMake, ChordlessLinesTakeTheUpperMedian) {
    // 1 bar, none, 3 bars: the chordless line gets 3 (the upper of the two middle values).
    const RhythmPlan plan = RhythmPlan::make(LyricSheet("[C]a\nwords\n[Verse]\n\n[C]a [G]b [D]c"), 60, 1, 1);
    EXPECT_EQ(durations(plan), (std::vector<double>{1, 3, 3}));
    // Ids are line numbers in the sheet text. The heading and the blank line use up 2 and 3, so
    // the last line is 4 although it is third in the plan.
    EXPECT_EQ(plan.lines[1].id, 1);
    EXPECT_EQ(plan.lines[2].id, 4);
    EXPECT_DOUBLE_EQ(plan.lines[2].start, 4);
    EXPECT_DOUBLE_EQ(plan.total, 7);

    // An empty mark counts as a chord.
    const RhythmPlan empty = RhythmPlan::make(LyricSheet("[]x"), 60, 1, 1);
    EXPECT_EQ(empty.lines[0].chordCells, (std::vector<int>{0}));
    EXPECT_DOUBLE_EQ(empty.total, 1);

    // Without a chord anywhere there is no median to take, and each line gets two bars.
    const RhythmPlan none = RhythmPlan::make(LyricSheet("a\nb"), 60, 1, 1);
    EXPECT_EQ(durations(none), (std::vector<double>{2, 2}));
}

TEST(RhythmPlanMake, TabBlocksLastTheirBarLines) {
    const std::string threeBars = "e|--0--|--1--|--3--|\nB|--1--|-----|-----|\nG|-----|-----|-----|";
    // Counted from 0, the second bar line is at column 7 on the first two strings and at column 8
    // on the third. No inner column is shared by all three, so the block counts as one bar.
    const std::string noCommonBar = "e|--0--|-----\nB|-----|-----\nG|------|----";
    const RhythmPlan plan =
        RhythmPlan::make(LyricSheet(threeBars + "\n\n" + noCommonBar + "\n[C]x"), 60, 1, 4);
    ASSERT_EQ(plan.lines.size(), 3u);
    EXPECT_EQ(durations(plan), (std::vector<double>{3, 1, 4})); // bars-per-chord leaves tabs alone
    EXPECT_TRUE(plan.lines[0].chordCells.empty());
    EXPECT_EQ(plan.lines[1].id, 4);
}

TEST(RhythmPlanMake, HeadingsOnlyGiveAnEmptyPlan) {
    const RhythmPlan plan = RhythmPlan::make(LyricSheet("[Chorus]\n\n{c: x}"), 120, 4, 1);
    EXPECT_TRUE(plan.lines.empty());
    EXPECT_EQ(plan.total, 0);
    EXPECT_FALSE(plan.position(1));
    EXPECT_FALSE(plan.chord(1));
}

TEST(RhythmPlanQueries, PositionChordAndStart) {
    // At 60 bpm and 1 beat a bar: "[A]x" lasts 1 s from 0, the heading is untimed, the last line 3 s from 1.
    const RhythmPlan plan = RhythmPlan::make(LyricSheet("[A]x\n[Chorus]\n[C]a [G]b [D]c"), 60, 1, 1);
    ASSERT_EQ(plan.lines.size(), 2u);

    EXPECT_EQ(plan.position(-5)->line.id, 0);
    EXPECT_EQ(plan.position(-5)->fraction, 0);
    EXPECT_EQ(plan.position(std::nan(""))->line.id, 0);
    EXPECT_EQ(plan.position(std::nan(""))->fraction, 0);
    EXPECT_DOUBLE_EQ(plan.position(0.5)->fraction, 0.5);
    EXPECT_EQ(plan.position(1)->line.id, 2);
    EXPECT_EQ(plan.position(100)->line.id, 2);
    // The fraction is capped just below 1, so a time past the end still lies inside the last line.
    EXPECT_DOUBLE_EQ(plan.position(100)->fraction, 0.999);

    struct Case {
        double time;
        int cell;
    };
    // The last line's 3 s are shared by three chords, 1 s each: time 2.01 is 1.01 s into the line,
    // so cell 1. Times sit just beside the inner boundaries so that rounding can't decide the
    // result.
    for (const Case c : {Case{1, 0}, Case{1.99, 0}, Case{2.01, 1}, Case{2.99, 1}, Case{3.01, 2},
                         Case{3.99, 2}, Case{1e9, 2}}) {
        SCOPED_TRACE(c.time);
        const auto chord = plan.chord(c.time);
        ASSERT_TRUE(chord);
        EXPECT_EQ(chord->line, 2);
        EXPECT_EQ(chord->cell, c.cell);
    }

    EXPECT_EQ(plan.start(2), 1);
    EXPECT_FALSE(plan.start(1)); // the heading
    EXPECT_FALSE(plan.start(42));
}

TEST(RhythmPlanQueries, ChordlessLineHasNoChord) {
    const RhythmPlan plan = RhythmPlan::make(LyricSheet("words only"), 120, 4, 1);
    ASSERT_TRUE(plan.position(1));
    EXPECT_FALSE(plan.chord(1));
}

TEST(RhythmClock, NotifiesOnlyOnChange) {
    fv::RhythmClock clock;
    std::vector<double> heard;
    const auto token = clock.observe([&](double t) { heard.push_back(t); });
    clock.setTime(0); // the value it holds
    clock.setTime(1.5);
    clock.setTime(1.5);
    clock.setTime(std::nan(""));
    clock.setTime(std::nan("")); // a NaN always counts as a change
    clock.forget(token);
    clock.setTime(3);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], 1.5);
    EXPECT_TRUE(std::isnan(heard[1]) && std::isnan(heard[2]));
    EXPECT_EQ(clock.time(), 3);
}

TEST(RhythmClock, AnObserverMayForgetItselfWhileTold) {
    fv::RhythmClock clock;
    int calls = 0;
    // Declared before the call because the lambda captures it by reference. Observing alone does
    // not call the observer, so the token is set before the lambda reads it.
    uint64_t token = 0;
    token = clock.observe([&](double) {
        ++calls;
        clock.forget(token);
    });
    clock.setTime(1);
    clock.setTime(2);
    EXPECT_EQ(calls, 1);
}

} // namespace

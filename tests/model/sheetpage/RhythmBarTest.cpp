// The rhythm bar's count and fill, and where a press on its track seeks.
#include "sheetpage/RhythmBar.h"
#include "core/Localization.h"

#include <gtest/gtest.h>

namespace {

using fv::RhythmBarFace;

// Plain numbers check the bar's arithmetic both ways: make() turns a clock, a plan's length and a
// bar's length into a bar number, a count and a filled share, and seekTime() turns a press back
// into a time.
TEST(RhythmBar, BarsCurrentBarAndFill) {
    fv::installTranslations(QStringLiteral("none"));
    const struct {
        const char* what;
        double time, total, barLength;
        long long bar, bars;
        double progress;
    } cases[] = {
        {"61 s at 2 s a bar: 30.5 rounds up", 0, 61, 2, 1, 31, 0},
        {"an empty plan: bar 1 of 1", 0, 0, 2, 1, 1, 0},
        {"just before a bar line", 9.99, 61, 2, 5, 31, 9.99 / 61},
        {"on a bar line", 10, 61, 2, 6, 31, 10.0 / 61},
        {"past the end stays at the last bar", 90, 61, 2, 31, 31, 1},
        {"a bar length of 0 counts as 0.01 s", 0.025, 1, 0, 3, 100, 0.025},
        {"a negative bar length too", 0, 1, -3, 1, 100, 0},
        {"a clock before the start", -2, 10, 2, 1, 5, 0},
        {"a tiny plan still has one bar", 0.2, 0.5, 2, 1, 1, 0.4},
    };
    // At 9.99 s with 2 s bars, 4 whole bars have passed, so this is bar 5. At 90 s it would be bar
    // 46, held to 31. With a bar length of 0, 0.025 / 0.01 is 2.5, hence bar 3.
    for (const auto& c : cases) {
        const RhythmBarFace face = RhythmBarFace::make(c.time, c.total, c.barLength);
        EXPECT_EQ(face.bar, c.bar) << c.what;
        EXPECT_EQ(face.bars, c.bars) << c.what;
        EXPECT_DOUBLE_EQ(face.progress, c.progress) << c.what;
    }
    EXPECT_EQ(RhythmBarFace::make(9.99, 61, 2).label(), QStringLiteral("Bar 5 of 31"));
    EXPECT_DOUBLE_EQ(RhythmBarFace::make(0, 0, 2).fillWidth(300), 4) << "an empty fill is still 4 pt";
    EXPECT_DOUBLE_EQ(RhythmBarFace::make(30.5, 61, 2).fillWidth(300), 150);
}

TEST(RhythmBar, APressSeeksToItsShareOfThePlan) {
    EXPECT_DOUBLE_EQ(RhythmBarFace::seekTime(-30, 200, 61), 0) << "left of the track";
    EXPECT_DOUBLE_EQ(RhythmBarFace::seekTime(250, 200, 61), 61) << "right of it";
    EXPECT_DOUBLE_EQ(RhythmBarFace::seekTime(50, 200, 60), 15);
    // Half a point on a track counted as 1 pt is half of 60 s. The lower limit also keeps a width
    // of 0 from being divided by.
    EXPECT_DOUBLE_EQ(RhythmBarFace::seekTime(0.5, 0, 60), 30) << "a track under 1 pt counts as 1 pt";
}

} // namespace

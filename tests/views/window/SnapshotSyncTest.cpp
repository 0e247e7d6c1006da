// "--synced" and "--suggested": the points that read as line:seconds for lines with sync text become the
// demo track's ties and suggestions; everything else is dropped.
#include "window/Snapshot.h"

#include "sheet/LyricSheet.h"
#include "song/SheetSync.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

TEST(SnapshotSync, PointsThatReadTieLinesWithSyncText) {
    // Line 0 is a heading, 1 and 2 lyric lines, 3 blank.
    const LyricSheet sheet("[Verse]\nThere [Am]is a [C]house\nIn New [D]Orleans\n\n");
    const SheetSync sync = Snapshot::demoSync(sheet, QStringLiteral("2:61.5,x:3,1 12,,"),
                                              QStringLiteral("1:4:5,1:8.25,0:3,3:9,7:2"));
    EXPECT_EQ(sync.track, "demo");
    EXPECT_EQ(sync.match, 0.8);
    ASSERT_EQ(sync.anchors.size(), 1u) << "a line part that is no number and an item without a colon drop";
    EXPECT_EQ(sync.anchors[0].line, 2);
    EXPECT_DOUBLE_EQ(sync.anchors[0].time, 61.5);
    EXPECT_EQ(sync.anchors[0].source, SyncAnchor::Source::tapped);
    EXPECT_FALSE(sync.anchors[0].confidence.has_value());
    EXPECT_FALSE(sync.anchors[0].text.empty()) << "the line's sync text is kept";
    ASSERT_EQ(sync.suggestions.size(), 1u) << "three parts, a heading, a blank line and a missing line drop";
    EXPECT_EQ(sync.suggestions[0].line, 1);
    EXPECT_DOUBLE_EQ(sync.suggestions[0].time, 8.25);
    EXPECT_EQ(sync.suggestions[0].source, SyncAnchor::Source::chords);
    EXPECT_EQ(sync.suggestions[0].confidence, 0.8);

    EXPECT_TRUE(Snapshot::demoSync(sheet, std::nullopt, QString()).anchors.empty());
}

} // namespace

// Where a chord diagram's marks go for fingerings a player meets (open shapes, barres up the neck,
// stretches, muted and short fingerings), and the flow layout's row placement.
#include "diagram/ChordDiagram.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using fv::DiagramGeometry;
using fv::FlowPlacement;
using fv::Voicing;
using Kind = DiagramGeometry::MarkKind;

// Each case lists a fingering and the grid it must produce on an 80 by 96 canvas. A grid that
// starts at the first fret gets a nut and no label; one that starts higher gets a label and no
// nut, and its left edge moves from 8 to 20. Four rows is the least drawn: open C reaches only
// fret 3 yet has 4, while frets 3 to 7 need 5.
TEST(ChordDiagram, GridFollowsTheFretsTheFingeringSpans) {
    struct Case {
        const char* what;
        // One entry per string from the low E up: -1 is muted, 0 is open, and any other number is
        // the fret pressed.
        std::vector<int> frets;
        int base;
        bool nut;
        double left;
        int rows;
    };
    const Case cases[] = {
        {"open C", {-1, 3, 2, 0, 1, 0}, 1, true, 8, 4},
        {"frets 5 to 8", {5, 7, 7, 6, 5, 8}, 5, false, 20, 4},
        {"frets 3 to 7", {3, 5, 5, 4, 3, 7}, 3, false, 20, 5},
        {"first fret to fifth", {1, 3, 3, 2, 1, 5}, 1, true, 8, 5},
        {"all muted", {-1, -1, -1, -1, -1, -1}, 1, true, 8, 4},
        {"empty", {}, 1, true, 8, 4},
    };
    const double w = 80, h = 96;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DiagramGeometry g = fv::diagramGeometry(Voicing{c.frets}, 0, w, h);
        EXPECT_EQ(g.baseFret, c.base);
        EXPECT_EQ(g.nut.has_value(), c.nut);
        EXPECT_EQ(g.labelY.has_value(), !c.nut);
        EXPECT_DOUBLE_EQ(g.gridLeft, c.left);
        EXPECT_EQ(g.fretsShown, c.rows);
        // Fret lines bound the rows, so there is one more line than rows. ASSERT stops the test
        // here because front() and back() on an empty list would be undefined.
        ASSERT_EQ(g.fretLines.size(), size_t(c.rows + 1));
        EXPECT_DOUBLE_EQ(g.fretLines.front(), 20);
        // The grid always runs from 20 to h - 4, which is 72 points here, so rows shrink as more
        // are shown: 18 points each for four rows, 14.4 for five.
        EXPECT_DOUBLE_EQ(g.fretLines.back(), h - 4);
        ASSERT_EQ(g.stringLines.size(), 6u);
        EXPECT_DOUBLE_EQ(g.stringLines.front(), c.left);
        EXPECT_DOUBLE_EQ(g.stringLines.back(), w - 8);
        if (g.nut) {
            // The nut reaches half a point past the outer strings on both sides: with the left
            // edge at 8 it starts at 7.5 and is 65 wide. It spans 17 to 20.5 vertically and so
            // covers the first fret line at 20.
            EXPECT_DOUBLE_EQ(g.nut->x, c.left - 0.5);
            EXPECT_DOUBLE_EQ(g.nut->y, 17);
            EXPECT_DOUBLE_EQ(g.nut->width, w - 8 - c.left + 1);
            EXPECT_DOUBLE_EQ(g.nut->height, 3.5);
        } else {
            // The label is centred on the first row, because it names that row's fret: 29 for the
            // grid of frets 5 to 8.
            EXPECT_DOUBLE_EQ(*g.labelY, 20 + g.rowHeight / 2);
        }
    }
}

// The second argument is the root as a pitch class counted from C = 0, so 0 is C here and 9 is A
// below. Marks come in string order, which is why they can be checked by index.
TEST(ChordDiagram, MarksSitOnTheirStringsAndFrets) {
    // C major on a 104 × 92 canvas: string pitch 17.6, row height 17.
    const DiagramGeometry g = fv::diagramGeometry(Voicing{{-1, 3, 2, 0, 1, 0}}, 0, 104, 92);
    ASSERT_EQ(g.marks.size(), 6u);
    EXPECT_EQ(g.marks[0].kind, Kind::muted);
    EXPECT_DOUBLE_EQ(g.marks[0].y, 8);
    EXPECT_EQ(g.marks[1].kind, Kind::fretted);
    EXPECT_DOUBLE_EQ(g.marks[1].x, 8 + 17.6);
    EXPECT_DOUBLE_EQ(g.marks[1].y, 20 + 2.5 * 17); // the middle of the third fret's row
    EXPECT_DOUBLE_EQ(g.marks[1].radius, 0.36 * 17);
    EXPECT_TRUE(g.marks[1].root); // C on the A string
    EXPECT_EQ(g.marks[3].kind, Kind::open);
    EXPECT_FALSE(g.marks[3].root); // open G
    EXPECT_DOUBLE_EQ(g.marks[4].y, 20 + 0.5 * 17);

    // A barre at the fifth fret counts rows from the base fret; the dot radius follows the narrower pitch.
    const DiagramGeometry a = fv::diagramGeometry(Voicing{{5, 7, 7, 6, 5, 5}}, 9, 80, 96);
    // Fret 5 is the base fret and sits in the middle of row one; fret 7 is two rows further down,
    // hence 2.5 rows.
    EXPECT_DOUBLE_EQ(a.marks[0].y, 20 + 0.5 * a.rowHeight);
    EXPECT_DOUBLE_EQ(a.marks[1].y, 20 + 2.5 * a.rowHeight);
    // Without a nut the strings share 80 - 8 - 20 = 52 points, a pitch of 10.4. That is less than
    // the row height, so here the string pitch sets the radius, unlike in the C major diagram
    // above.
    EXPECT_DOUBLE_EQ(a.marks[0].radius, 0.36 * std::min(a.rowHeight, a.stringPitch));
    EXPECT_TRUE(a.marks[0].root); // A on the low string
}

TEST(ChordDiagram, RootStringsOfAnOpenEAreMarked) {
    // Roots go by the pitch that sounds, not by fret number: fret 2 is pressed on both the A and D
    // strings, but only the D string gives E; the A string gives B.
    const DiagramGeometry g = fv::diagramGeometry(Voicing{{0, 2, 2, 1, 0, 0}}, 4, 80, 96);
    std::vector<bool> roots;
    for (const auto& m : g.marks)
        roots.push_back(m.root);
    // Low E, the fretted E on the D string and high E.
    EXPECT_EQ(roots, (std::vector<bool>{true, false, true, false, false, true}));
}

TEST(ChordDiagram, MutedShortAndLongFingerings) {
    const DiagramGeometry muted = fv::diagramGeometry(Voicing{std::vector<int>(6, -1)}, 0, 80, 96);
    EXPECT_EQ(
        std::count_if(muted.marks.begin(), muted.marks.end(), [](auto& m) { return m.kind == Kind::muted; }),
        6);
    EXPECT_TRUE(std::none_of(muted.marks.begin(), muted.marks.end(), [](auto& m) { return m.root; }));

    // Strings without an entry get no mark, not even a muted one, but the grid still draws all
    // six.
    const DiagramGeometry shortOne = fv::diagramGeometry(Voicing{{3, 2, 0}}, 7, 80, 96);
    EXPECT_EQ(shortOne.marks.size(), 3u);
    EXPECT_EQ(shortOne.stringLines.size(), 6u);

    // A seventh entry is not drawn and does not stretch the grid.
    const DiagramGeometry longOne = fv::diagramGeometry(Voicing{{0, 2, 2, 1, 0, 0, 12}}, 4, 80, 96);
    EXPECT_EQ(longOne.marks.size(), 6u);
    EXPECT_EQ(longOne.fretsShown, 4);
    EXPECT_EQ(longOne.baseFret, 1);
}

// An item wraps when the row's width so far, the gap and the item together exceed the limit, as in
// 50 + 5 + 50 = 105 against 104.
TEST(FlowLayout, RowPlacement) {
    using S = FlowPlacement::Size;
    const double inf = FlowPlacement::kUnbounded;
    struct Case {
        const char* what;
        std::vector<S> sizes;
        double limit;
        double spacing;
        // When this is not given, the item spacing also separates rows: the second row starts at
        // 26 + 5 = 31 in the case that is one point over.
        std::optional<double> rowSpacing;
        std::vector<FlowPlacement::Point> origins;
        // The width of the widest row, without a trailing gap. It can exceed the limit, since an
        // item wider than the limit is placed whole on a row of its own.
        double widest, height;
    };
    const Case cases[] = {
        {"no items", {}, inf, 5, std::nullopt, {}, 0, 0},
        {"unbounded: one row without a trailing gap",
         {{50, 26}, {40, 30}, {60, 26}},
         inf,
         5,
         std::nullopt,
         {{0, 0}, {55, 0}, {100, 0}},
         160,
         30},
        {"an exact fit stays on the row",
         {{50, 26}, {50, 26}},
         105,
         5,
         std::nullopt,
         {{0, 0}, {55, 0}},
         105,
         26},
        {"one point over wraps", {{50, 26}, {50, 26}}, 104, 5, std::nullopt, {{0, 0}, {0, 31}}, 50, 57},
        {"an item wider than the limit stands alone",
         {{30, 20}, {200, 26}, {30, 20}},
         100,
         6,
         10,
         {{0, 0}, {0, 30}, {0, 66}},
         200,
         86},
        {"a wide first item is never moved",
         {{200, 26}, {30, 20}},
         100,
         6,
         std::nullopt,
         {{0, 0}, {0, 32}},
         200,
         52},
        {"rows top-aligned, as tall as their tallest",
         {{40, 10}, {40, 30}, {40, 20}},
         90,
         4,
         2,
         {{0, 0}, {44, 0}, {0, 32}},
         84,
         52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FlowPlacement p = fv::flowPlacement(c.sizes, c.limit, c.spacing, c.rowSpacing);
        // The loop indexes both lists by the expected count, so a shorter result must end the test
        // first.
        ASSERT_EQ(p.origins.size(), c.origins.size());
        for (size_t i = 0; i < c.origins.size(); ++i) {
            EXPECT_DOUBLE_EQ(p.origins[i].x, c.origins[i].x) << i;
            EXPECT_DOUBLE_EQ(p.origins[i].y, c.origins[i].y) << i;
        }
        EXPECT_DOUBLE_EQ(p.widest, c.widest);
        EXPECT_DOUBLE_EQ(p.height, c.height);
    }
}

} // namespace

// Engraved tab: the measures of a system, how a block wraps, the shapes of the marks and the words line,
// and the cell a click lands on.
#include "notation/TabLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using fv::TabBlock;
using fv::TabCursor;
using fv::TabLayout;
using fv::TabPiece;
using fv::TabStroke;
using fv::TabText;

// An omitted label list becomes one empty name per row, while a given list is stored as it is,
// even when it holds fewer names than there are rows. Rows aren't padded here, so a test that
// wants an even block must pass strings of equal length.
TabBlock blockOf(std::vector<std::string> rows, std::vector<std::string> labels = {},
                 std::string above = {}) {
    TabBlock b;
    for (const auto& r : rows)
        b.rows.push_back(fv::text::characters(r));
    b.labels = labels.empty() ? std::vector<std::string>(rows.size(), "") : labels;
    b.above = fv::text::characters(above);
    return b;
}

// Every character 6 points wide, whatever the font.
double measure(std::string_view text, fv::TabFont) {
    // A fixed width makes expected positions plain arithmetic: "12" measures 12 points, as wide as
    // one column at size 20.
    return 6.0 * double(fv::text::count(text));
}

// Keeps the order of the pieces, which the tests rely on when they index letters by position.
std::vector<TabText> texts(const std::vector<TabPiece>& pieces) {
    std::vector<TabText> out;
    for (const TabPiece& p : pieces)
        if (const auto* t = std::get_if<TabText>(&p)) out.push_back(*t);
    return out;
}
// The same filter for lines and curves; the order matters here too, as a bend's curve is expected
// before its arrow head.
std::vector<TabStroke> strokes(const std::vector<TabPiece>& pieces) {
    std::vector<TabStroke> out;
    for (const TabPiece& p : pieces)
        if (const auto* s = std::get_if<TabStroke>(&p)) out.push_back(*s);
    return out;
}

// The first system of a block, drawn at size 20 and a wide width.
fv::TabSystem drawn(const TabBlock& b, std::optional<TabCursor> cursor = std::nullopt,
                    const TabLayout::Measure& by = measure) {
    // The last argument reserves room above the strings for a cursor, so it must agree with the
    // cursor passed to system(). A width of 2000 holds (2000 - 2 - 4) / 12 = 166 columns of an
    // unnamed block, so the short rows used here stay in system 0.
    const TabLayout layout(b, 20, 2000, bool(cursor));
    return layout.system(0, cursor, by);
}

// Fixes the numbers the other tests build on: at size 20 a column is 12 points, strings are 21
// apart and the top string lies at 26.
TEST(TabDrawing, MeasuresFollowTheSize) {
    const TabBlock named = blockOf({"---", "---", "---"}, {"e", "B", "G"});
    const TabLayout a(named, 20, 600, false);
    EXPECT_DOUBLE_EQ(a.labelWidth(), 32);
    EXPECT_DOUBLE_EQ(a.column(), 12);
    EXPECT_DOUBLE_EQ(a.spacing(), 21);
    EXPECT_DOUBLE_EQ(a.top(), 26);
    // Three strings have two gaps of 21 between them, hence 42; with the space above and below
    // that makes 84.
    EXPECT_DOUBLE_EQ(a.height(), 16 + 42 + 26);
    // The names and 4 more points come off the width first: 564 / 12 leaves 47 columns.
    EXPECT_EQ(a.columnsPerSystem(), int((600 - 32 - 4) / 12));
    EXPECT_DOUBLE_EQ(a.stringY(2), 26 + 42);
    // R() rounds halves away from zero: 0.6 × 2.5 = 1.5 -> 2, 1.05 × 10 = 10.5 -> 11.
    EXPECT_DOUBLE_EQ(TabLayout(named, 2.5, 600, false).column(), 2);
    EXPECT_DOUBLE_EQ(TabLayout(named, 10, 600, false).spacing(), 11);
    EXPECT_EQ(a.system(0, std::nullopt, measure).names.size(), 3u);

    // All names empty: a 2-point margin and no names drawn.
    const TabBlock bare = blockOf({"---", "---", "---"});
    const TabLayout b(bare, 20, 600, false);
    EXPECT_DOUBLE_EQ(b.labelWidth(), 2);
    EXPECT_TRUE(b.system(0, std::nullopt, measure).names.empty());
}

// The columns that fit and the columns a system gets are two different numbers once the width
// falls below eight columns.
TEST(TabDrawing, NarrowWidthsStillCutAtEightColumns) {
    const TabBlock b =
        blockOf({std::string(20, '-'), std::string(20, '-'), std::string(20, '-')}, {"e", "B", "G"});
    const double width = 32 + 4 + 3 * 12; // room for 3 columns at size 20
    const TabLayout layout(b, 20, width, false);
    EXPECT_EQ(layout.columnsPerSystem(), 3);
    // 20 columns cut by eights leave a last system of 4. The ranges exclude their end, so each
    // starts where the one before stopped.
    ASSERT_EQ(layout.systems(), (std::vector<fv::ColumnRange>{{0, 8}, {8, 16}, {16, 20}}));
    EXPECT_GT(layout.systemWidth(layout.systems()[0]), width) << "the canvas runs past the width";
    // Systems are 10 points apart, with nothing added after the last: three heights but only two
    // gaps.
    EXPECT_DOUBLE_EQ(layout.systemTop(2), 2 * (layout.height() + 10));
    EXPECT_DOUBLE_EQ(layout.totalHeight(), 3 * layout.height() + 2 * 10);
}

TEST(TabDrawing, WordsOrACursorMoveTheStringsDown) {
    const TabBlock plain = blockOf({"--0--", "--1--", "--2--"});
    TabBlock worded = plain;
    // Row -1 stands for the words line, so typing there gives the block words without touching a
    // string.
    fv::TabCursor at{-1, 0};
    ASSERT_TRUE(worded.type("P", at));
    const TabLayout without(plain, 20, 600, false), cursor(plain, 20, 600, true),
        words(worded, 20, 600, false);
    // The top string moves from 26 to 42. The height grows by the same 16 points, so the distances
    // between and below the strings stay as they were.
    EXPECT_DOUBLE_EQ(without.top(), 1.3 * 20);
    EXPECT_DOUBLE_EQ(cursor.top(), 2.1 * 20);
    EXPECT_DOUBLE_EQ(words.top(), 2.1 * 20);
    EXPECT_DOUBLE_EQ(cursor.height() - without.height(), 0.8 * 20);
    EXPECT_DOUBLE_EQ(words.height() - without.height(), 0.8 * 20);
    EXPECT_TRUE(without.system(0, std::nullopt, measure).words.empty());
}

// The label comes from the difference between the bend's target and the fret before it: 8 - 7 = 1
// gives a half, 9 - 7 = 2 gives "full", 11 - 7 = 4 gives "2", and a difference of 5 is written as
// the number itself. No difference, no target or no note before the bend leaves the label out.
TEST(TabDrawing, BendLabels) {
    struct Case {
        const char* row;
        const char* label; // "" for none
    };
    const Case cases[] = {{"7b8---", "\u00BD"}, {"7b9---", "full"}, {"7b10--", "1\u00BD"}, {"7b11--", "2"},
                          {"7b12--", "5"},      {"7b7---", ""},     {"7b----", ""},        {"-b9---", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The other two rows are all dashes, so every mark found belongs to the bend row.
        const fv::TabSystem s = drawn(blockOf({c.row, "------", "------"}));
        const auto marks = strokes(s.marks);
        // The curve and the filled arrow head always.
        ASSERT_EQ(marks.size(), 2u);
        // The first op only sets the starting point; the curve itself is the second.
        EXPECT_EQ(marks[0].path.ops[1].kind, fv::TabPath::Op::Kind::quad);
        EXPECT_TRUE(marks[1].fill);
        // Fret numbers are texts as well, so the font is what separates the bend label from the 7
        // beside it.
        std::vector<std::string> letters;
        for (const TabText& t : texts(s.marks))
            if (t.font == fv::TabFont::markLetter) letters.push_back(t.text);
        if (*c.label)
            EXPECT_EQ(letters, std::vector<std::string>{c.label});
        else
            EXPECT_TRUE(letters.empty());
    }
}

// Only "s" compares its neighbours, and it falls just when both are numbers and the second is
// lower; brackets around a number don't matter. "/" and "\" set the direction themselves, so "7/5"
// rises and "5\7" falls whatever the frets say.
TEST(TabDrawing, SlidesFallOnlyToALowerNumber) {
    struct Case {
        const char* row;
        bool falls;
    };
    const Case cases[] = {{"7s5", true},  {"5s7", false}, {"xs5", false},    {"7sx", false}, {"-s-", false},
                          {"7/5", false}, {"5\\7", true}, {"(7)s<5>", true}, {"12s10", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const auto lines = strokes(drawn(blockOf({c.row, "---", "---"})).marks);
        ASSERT_EQ(lines.size(), 1u);
        const auto& ops = lines[0].path.ops;
        // The line runs from ops[0] to ops[1], left to right, so a larger end y means it falls.
        EXPECT_EQ(ops[1].y > ops[0].y, c.falls) << "y grows downward";
    }
}

// An arc needs a note on both sides. "h7" has none before the h, so only the letter is drawn,
// while "5p3" gets both the arc and its letter.
TEST(TabDrawing, HammerAndPullArcsOrTheirLetterAlone) {
    const double Y = 26; // top string at size 20 without words
    const fv::TabSystem alone = drawn(blockOf({"h7--", "----", "----"}));
    const auto letters = texts(alone.marks);
    ASSERT_EQ(letters.size(), 2u); // the H and the 7
    EXPECT_EQ(letters[0].text, "H");
    EXPECT_EQ(letters[0].font, fv::TabFont::markLetter);
    // The letter sits 16 points above the string, at y 10, and centred in column 0 at x 6. Marks
    // count x from the first column; the name margin isn't part of it.
    EXPECT_DOUBLE_EQ(letters[0].y, Y - 0.8 * 20);
    EXPECT_DOUBLE_EQ(letters[0].x, 0.5 * 12);
    EXPECT_TRUE(strokes(alone.marks).empty());

    const fv::TabSystem arc = drawn(blockOf({"5p3-", "----", "----"}));
    const auto curve = strokes(arc.marks);
    ASSERT_EQ(curve.size(), 1u);
    EXPECT_DOUBLE_EQ(curve[0].path.ops[0].x, 0.5 * 12); // centre of the 5
    EXPECT_DOUBLE_EQ(curve[0].path.ops[1].x, 2.5 * 12); // centre of the 3
    // The control point lies 22 points above the string, at y 4, which makes the arc bow upwards.
    EXPECT_DOUBLE_EQ(curve[0].path.ops[1].cy, Y - 1.1 * 20);
    // Texts come in column order, 5, P, 3, so index 1 is the letter, centred in column 1 at x 18.
    const auto p = texts(arc.marks);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].text, "P");
    EXPECT_DOUBLE_EQ(p[1].x, 1.5 * 12);
}

// Dashes produce no text, and each number with its brackets is a single text. Angle brackets and
// the x are swapped for typographic signs, while a character without a meaning, such as "?", is
// shown unchanged.
TEST(TabDrawing, NumbersStandOnPatchesOfTheBackground) {
    const auto t = texts(drawn(blockOf({"12-(3)-<7>-x-?", "--------------", "--------------"})).marks);
    std::vector<std::string> shown;
    for (const TabText& x : t)
        shown.push_back(x.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"12", "(3)", "\u20397\u203A", "\u00D7", "?"}));
    ASSERT_TRUE(t[0].patch);
    EXPECT_DOUBLE_EQ(t[0].x, 12); // the centre of columns 0 and 1
    // "12" is 12 points wide and centred on x 12, so it covers 6 to 18. The patch adds a point on
    // each side, giving x 5 and width 14, and reaches 10 points above and below the string.
    EXPECT_EQ(*t[0].patch, (fv::TabRect{12 - 6 - 1, 26 - 10, 12 + 2, 20}));
    EXPECT_EQ(t[1].ink, fv::TabInk::secondary);
}

// Each row draws its own piece of the bar, top to bottom. The pieces must meet exactly, or a gap
// would show between strings.
TEST(TabDrawing, BarLinesJoinAcrossTheStaff) {
    const TabLayout layout(blockOf({"--|", "--|", "--|"}), 20, 600, false);
    const auto bars = strokes(layout.system(0, std::nullopt, measure).marks);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_DOUBLE_EQ(bars[0].path.ops[0].y, layout.stringY(0)); // from the top string
    for (std::size_t i = 0; i + 1 < bars.size(); ++i)
        EXPECT_DOUBLE_EQ(bars[i].path.ops[1].y, bars[i + 1].path.ops[0].y);
    EXPECT_DOUBLE_EQ(bars[2].path.ops[1].y, layout.stringY(2)); // to the bottom string
}

TEST(TabDrawing, WordsAndTheirRuns) {
    using Item = fv::TabWordsItem;
    // Items hold a start column and an end column that is not included, and the final flag says
    // whether a "|" closes the run. In "PM----|" the run covers 2 to 6 and the tick's column, 6,
    // lies outside it. One space keeps "let ring" together; two spaces separate it from "PH".
    const auto read = [](const char* above) { return fv::tabWords(fv::text::characters(above)); };
    EXPECT_EQ(read("PM----|  "),
              (std::vector<Item>{{Item::Kind::word, 0, 2, "PM", false}, {Item::Kind::run, 2, 6, "", true}}));
    EXPECT_EQ(read("PM------"),
              (std::vector<Item>{{Item::Kind::word, 0, 2, "PM", false}, {Item::Kind::run, 2, 8, "", false}}));
    EXPECT_EQ(read(" let ring  PH"), (std::vector<Item>{{Item::Kind::word, 1, 9, "let ring", false},
                                                        {Item::Kind::word, 11, 13, "PH", false}}));

    // Drawn: the dash starts at its column or 3 points after wide letters, the tick stands in the middle
    // of the "|" column.
    const TabBlock pm = blockOf({"--------", "--------", "--------"}, {}, "PM----| ");
    // The dashed line comes first, then the tick, both ending up at x 78, the middle of column 6.
    const auto lines = strokes(drawn(pm).words);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].dashed);
    EXPECT_DOUBLE_EQ(lines[0].path.ops[0].x, 2 * 12);
    const auto wide = [](std::string_view text, fv::TabFont) { return 20.0 * double(fv::text::count(text)); };
    // At 20 points a letter "PM" ends at 40, beyond column 2 at 24, so the dash starts at 43. With
    // the usual 6 points it would end at 12, and the column decides.
    EXPECT_DOUBLE_EQ(strokes(drawn(pm, std::nullopt, wide).words)[0].path.ops[0].x, 2 * 20 + 3);
    EXPECT_DOUBLE_EQ(lines[0].path.ops[1].x, 6 * 12 + 6);
    EXPECT_FALSE(lines[1].dashed);
    EXPECT_DOUBLE_EQ(lines[1].path.ops[0].x, 6 * 12 + 6);
    const auto open = strokes(drawn(blockOf({"--------", "--------", "--------"}, {}, "PM------")).words);
    ASSERT_EQ(open.size(), 1u) << "dashes to the end of the line end without a tick";
    EXPECT_DOUBLE_EQ(open[0].path.ops[1].x, 8 * 12);
}

TEST(TabDrawing, TheCursorBelongsToOneSystem) {
    const TabBlock b = blockOf({std::string(20, '-'), std::string(20, '-'), std::string(20, '-')});
    // Leaves room for exactly eight columns after the 2-point margin and the 4 spare points, so
    // the 20 columns form three systems.
    const TabLayout layout(b, 20, 2 + 4 + 8 * 12, true);
    ASSERT_EQ(layout.systems().size(), 3u);
    EXPECT_EQ(layout.systemOf({0, 0}), 0);
    EXPECT_EQ(layout.systemOf({0, 8}), 1);
    // Column 20 is the place just after the last character, which a cursor may occupy; column 21
    // belongs to no system.
    EXPECT_EQ(layout.systemOf({2, 20}), 2) << "past the end belongs to the last system";
    EXPECT_EQ(layout.systemOf({2, 21}), std::nullopt);
    const fv::TabSystem s = layout.system(1, TabCursor{-1, 9}, measure);
    ASSERT_TRUE(s.cursor);
    // The x counts from the block's first column, not the system's. Adding the shift of -94 brings
    // 108 to 14, which is the margin of 2 plus one column, since column 9 is the second in this
    // system.
    EXPECT_EQ(*s.cursor, (fv::TabRect{9 * 12, 12 - 0.46 * 21, 12, 0.92 * 21}));
    EXPECT_DOUBLE_EQ(s.shift, 2 - 8 * 12);
    EXPECT_FALSE(layout.system(0, TabCursor{-1, 9}, measure).cursor);
}

TEST(TabDrawing, HitTest) {
    const TabBlock b =
        blockOf({std::string(20, '-'), std::string(20, '-'), std::string(20, '-')}, {"e", "B", "G"});
    const TabLayout layout(b, 20, 32 + 4 + 8 * 12, false); // three systems of 8, 8 and 4 columns
    // The distance from one system's top to the next includes the 10-point gap, so adding a
    // multiple of step moves a click down whole systems.
    const double t = layout.top(), d = layout.spacing(), step = layout.height() + 10;
    struct Case {
        double x, y;
        TabCursor want;
    };
    // The spacing is 21, so the words line begins 12.6 points above the top string, at y 13.4; the
    // two cases around it lie half a point to either side. Columns are those of the whole block,
    // which is why the second system starts at 8 and the third at 16.
    const Case cases[] = {
        {32 + 1, t, {0, 0}},
        {32 + 12 * 3 + 1, t + d, {1, 3}},
        {32 + 1, t - 0.6 * d - 0.5, {-1, 0}},  // above the top string by more than 0.6 of the spacing
        {32 + 1, t - 0.6 * d + 0.5, {0, 0}},   // less: the top string
        {32 + 1, t + 2 * d + 12, {2, 0}},      // below the last string
        {5000, t, {0, 7}},                     // right of a system: its last column
        {-50, t, {0, 0}},                      // left of the names: the first column
        {32 + 1, step + t, {0, 8}},            // the second system from y
        {5000, 2 * step + t + d, {1, 19}},     // the last system's last column
        {32 + 1, 50 * step, {2, 16}},          // below everything: the last system's last string
        {32 + 1, -100, {-1, 0}},               // above everything: the first system's words line
        {std::nan(""), std::nan(""), {-1, 0}}, // nonsense lands somewhere harmless
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(layout.cursor(c.x, c.y), c.want);
    }
    // Without strings there is no row to land on, so even a click well down the page gives the
    // words line.
    EXPECT_EQ(TabLayout(TabBlock{}, 20, 600, false).cursor(10, 100), (TabCursor{-1, 0}));
}

TEST(TabDrawing, HostileBlocksDrawWithoutHarm) {
    // Fewer names than strings, a size below 1, many strings, a huge fret run, ragged rows, an empty block.
    TabBlock many = blockOf(std::vector<std::string>(40, "99999999999999999999|h~~~~b"), {"e", "B"});
    // Row 3 now ends before column 4, where the cursor is placed below, while the other rows keep
    // their 27 characters.
    many.rows[3].resize(3, "-");
    for (double size : {0.0, -5.0, 0.3, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), 14.0}) {
        for (double width : {0.0, -1e9, 1e12, std::numeric_limits<double>::quiet_NaN(), 300.0}) {
            const TabLayout layout(many, size, width, true);
            // A comparison with NaN is false, so these two checks also prove that a NaN size was
            // replaced. A column of at least one point keeps the division of the width by it
            // defined.
            EXPECT_GE(layout.size(), 1);
            EXPECT_GE(layout.column(), 1);
            // Guards the loop below, which would pass without checking a thing if there were no
            // systems.
            ASSERT_FALSE(layout.systems().empty());
            for (int i = 0; i < int(layout.systems().size()); ++i) {
                const fv::TabSystem s = layout.system(i, TabCursor{39, 4}, measure);
                // Every string is drawn in each system, but names only as far as the list goes.
                EXPECT_EQ(s.strings.size(), 40u);
                EXPECT_EQ(s.names.size(), 2u);
            }
        }
    }
    const TabLayout empty(TabBlock{}, 20, 600, true);
    ASSERT_EQ(empty.systems().size(), 1u);
    const fv::TabSystem s = empty.system(0, TabCursor{-1, 0}, measure);
    EXPECT_TRUE(s.cursor.has_value()) << "with no strings the cursor at 0 still shows";
    EXPECT_TRUE(s.marks.empty());
}

} // namespace

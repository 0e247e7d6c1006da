/*
 * Checks how lines of plain text become a tab block, what is read out of its rows, and how it is
 * written back. A single line goes through split, which read uses to gather neighbouring lines,
 * with an optional words line on top, into rows of equal width; text turns these into lines again.
 * The later tests skip the parsing and build blocks directly, to check the marks in a row, the
 * cutting into systems and the jumps between bars. Columns count characters rather than bytes
 * throughout, and column ranges exclude their end.
 */
#include "notation/Tab.h"
#include "notation/Tuning.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using fv::TabBlock;
using fv::TabItem;
using Kind = TabItem::Mark::Kind;
using Mark = TabItem::Mark;

// Failures then show a readable row instead of a list of single characters.
std::string joined(const fv::text::Chars& chars) {
    return fv::text::join(chars);
}

// Builds the block without read, so rows may be fewer than three or hold hardly a dash, as "123"
// does. Nothing is padded, so tests on several rows pass equal lengths.
TabBlock blockOf(std::vector<std::string> rows, std::vector<std::string> labels = {}) {
    TabBlock b;
    for (const auto& r : rows)
        b.rows.push_back(fv::text::characters(r));
    b.labels = labels.empty() ? std::vector<std::string>(rows.size(), "") : labels;
    return b;
}

// The offset is the column of the original line where the body starts, so a place in the body can
// be traced back to the text. In "  D |--<12>" two spaces, the D, a space and the bar make 5. The
// separator after the label is dropped, the closing bar stays in the body, and spaces around the
// line are no part of it.
TEST(TabSplit, RecognisesTabLines) {
    struct Case {
        const char* line;
        const char* label;
        const char* body;
        int offset;
    };
    const Case cases[] = {
        {"e|---0---|", "e", "---0---|", 2},
        {"Eb|---", "Eb", "---", 3},
        {"b|---", "b", "---", 2},
        {"  |---5---|", "", "---5---|", 3},
        {"E ---3---", "E", "---3---", 2},
        {"F#|-2-2-|", "F#", "-2-2-|", 3},
        {"B\u266D|---1---", "B\u266D", "---1---", 3},
        {"G:--7h9--:", "G", "--7h9--:", 2},
        {"---12---   ", "", "---12---", 0},
        {"  D |--<12>--(5)--|  ", "D", "--<12>--(5)--|", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto line = TabBlock::split(c.line);
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->label, c.label);
        EXPECT_EQ(joined(line->body), c.body);
        EXPECT_EQ(line->offset, c.offset);
    }
}

TEST(TabSplit, RefusesOtherLines) {
    // Each line fails for its own reason. "e|---5555555555" has the three dashes required, but
    // they are only 3 of 13 characters, less than a third. "H|-----" has dashes enough, so it is
    // the start of the line that rules it out.
    const char* cases[] = {
        "e|hello---",      // letters outside the tab set
        "e|-5-",           // fewer than three dashes
        "e|---5555555555", // dashes under a third
        "Am",
        "     ",
        "",
        "e",
        "e   ",
        "H|-----",
        "[Am]----",
        "e|---\u00E9---", // a character outside the set
        "Verse - - - -",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(TabBlock::split(c).has_value());
    }
}

// The first line that is no tab line ends the block. sourceLines says how many lines were used, so
// that a caller can carry on at "after".
TEST(TabRead, SixLinesMakeOneBlock) {
    const std::vector<std::string> lines = {"e|---|", "B|---|", "G|---|", "D|---|",
                                            "A|---|", "E|---|", "after"};
    const auto block = TabBlock::read(lines, 0);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->rows.size(), 6u);
    EXPECT_EQ(block->sourceLines, 6);
    EXPECT_EQ(block->labels, (std::vector<std::string>{"e", "B", "G", "D", "A", "E"}));
    EXPECT_FALSE(block->hasAbove());
    EXPECT_TRUE(block->above.empty());
}

TEST(TabRead, WordsLineOverTheStrings) {
    const std::vector<std::string> lines = {" Am    G", "e|---|", "B|---|", "G|---|",
                                            "D|---|",   "A|---|", "E|---|"};
    const auto block = TabBlock::read(lines, 0);
    ASSERT_TRUE(block.has_value());
    // The words line is counted along with the six strings.
    EXPECT_EQ(block->sourceLines, 7);
    // "e|" takes two columns but the line has just one leading space to give up, so "Am" starts at
    // column 0. The words are then 7 characters wide, and the 4-character rows are filled with
    // dashes to match.
    EXPECT_EQ(joined(block->above), "Am    G");
    ASSERT_EQ(block->width(), 7);
    for (const auto& row : block->rows)
        EXPECT_EQ(joined(row), "---|---");
    EXPECT_TRUE(block->hasAbove());
}

TEST(TabRead, WordsKeepTheirColumns) {
    // Only as many leading spaces go as the labels take, so "G" stays over column 3 of the rows.
    const std::vector<std::string> lines = {"     G", "e|--------", "B|--------", "G|--------"};
    const auto block = TabBlock::read(lines, 0);
    ASSERT_TRUE(block.has_value());
    // Two of the five spaces stand over "e|" and go; three remain. The words line is filled with
    // spaces up to the 8 columns of the rows.
    EXPECT_EQ(joined(block->above), "   G    ");
    // Columns count characters: an accented word takes one column per letter.
    const std::vector<std::string> accented = {"  cafe\u0301", "e|-------", "B|-------", "G|-------"};
    const auto b2 = TabBlock::read(accented, 0);
    ASSERT_TRUE(b2.has_value());
    // Four letters and three filling spaces. The e and its combining accent share one cell; two
    // cells would push every later word off its column.
    EXPECT_EQ(b2->above.size(), 7u);
    EXPECT_EQ(b2->above[3], "e\u0301");
}

// A block needs at least three tab lines. A words line above them must begin with a space, hold
// something other than white space and have no chord in square brackets; otherwise reading at that
// index gives nothing, even though a full block follows one line below.
TEST(TabRead, NotABlock) {
    const std::vector<std::string> two = {"e|-----|", "B|-----|", "lyrics"};
    EXPECT_FALSE(TabBlock::read(two, 0).has_value()) << "two tab lines are no block";
    const std::vector<std::string> wordsLast = {" Am"};
    EXPECT_FALSE(TabBlock::read(wordsLast, 0).has_value());
    const std::vector<std::string> bracket = {" [Am]", "e|---|", "B|---|", "G|---|"};
    EXPECT_FALSE(TabBlock::read(bracket, 0).has_value()) << "an inline chord line is no words line";
    const std::vector<std::string> noSpace = {"Am", "e|---|", "B|---|", "G|---|"};
    EXPECT_FALSE(TabBlock::read(noSpace, 0).has_value());
    // The wide ideographic space and the tab count as blank too.
    const std::vector<std::string> blank = {" \u3000\t", "e|---|", "B|---|", "G|---|"};
    EXPECT_FALSE(TabBlock::read(blank, 0).has_value());
    EXPECT_FALSE(TabBlock::read(two, 7).has_value()) << "an index past the lines";
    EXPECT_FALSE(TabBlock::read({}, 0).has_value());
}

// Twelve is the limit for one block, and reading on at index 12 finds only two lines, one short of
// a block.
TEST(TabRead, AtMostTwelveRows) {
    std::vector<std::string> lines(14, "|-----|");
    const auto block = TabBlock::read(lines, 0);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->rows.size(), 12u);
    EXPECT_EQ(block->sourceLines, 12);
    const auto rest = TabBlock::read(lines, 12);
    EXPECT_FALSE(rest.has_value()) << "the two lines left are no block";
}

// The longest body sets the width: "-----1-" has 7 characters, so "---" gains four dashes and
// "----" three.
TEST(TabRead, ShortRowsArePaddedWithDashes) {
    const std::vector<std::string> lines = {"e|---", "B|-----1-", "G|----"};
    const auto block = TabBlock::read(lines, 0);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(joined(block->rows[0]), "-------");
    for (const auto& row : block->rows)
        EXPECT_EQ(row.size(), 7u);
    EXPECT_EQ(joined(block->rows[1]), "-----1-");
}

TEST(TabText, WritesLinesBack) {
    const std::vector<std::string> lines = {"e|--0--|", "B|--1--|", "G|--0--|"};
    // The result of read is used unchecked in this test, which works because each input holds
    // three proper tab lines.
    EXPECT_EQ(TabBlock::read(lines, 0)->text(), lines);

    const std::vector<std::string> mixed = {"Eb|--0--|", "e|--1--|", "--2--|"};
    EXPECT_EQ(TabBlock::read(mixed, 0)->text(),
              (std::vector<std::string>{"Eb|--0--|", "e |--1--|", "  |--2--|"}))
        << "labels padded so bars line up; a row that began with a dash gains a bar";

    const std::vector<std::string> withWords = {" Am    G", "e|---|", "B|---|", "G|---|"};
    const auto block = TabBlock::read(withWords, 0);
    // The words line comes back with two leading spaces, the width of "e|", where the input had
    // one. The text therefore differs from what was read, but its columns now line up and a second
    // reading gives the same rows.
    EXPECT_EQ(block->text(), (std::vector<std::string>{"  Am    G", "e|---|---", "B|---|---", "G|---|---"}));
    EXPECT_EQ(TabBlock::read(block->text(), 0)->rows, block->rows) << "written text reads back the same";

    const std::vector<std::string> sharpLabel = {"F\u266F|---|", "e|---|", "B|---|"};
    // The sharp sign is several bytes but one character, so the label is 2 wide and "e" gets a
    // single space.
    EXPECT_EQ(TabBlock::read(sharpLabel, 0)->text()[1], "e |---|") << "label width counts characters";
}

// Each expected item is a mark, its first column and the number of columns it covers.
struct ItemsCase {
    const char* row;
    std::vector<TabItem> items;
};

// The row travels with its expected items, so each row runs and fails as a test of its own.
class TabItems : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(TabItems, ReadsMarks) {
    const TabBlock b = blockOf({GetParam().row});
    EXPECT_EQ(b.items(0), GetParam().items);
}

// A bend holds the distance from the note right before it, 9 - 7 = 2, while a release holds the
// fret itself. Anything in between, like the "~" in "7~b9", leaves the bend without a distance. A
// number takes at most two digits, so "123" is 12 and then 3. Brackets that don't pair up become
// single marks and the number inside a plain note, and dashes and spaces yield nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, TabItems,
    ::testing::Values(
        ItemsCase{"--7b9--", {{Mark::note(7), 2, 1}, {Mark::bend(2), 3, 2}}},
        ItemsCase{"b9", {{Mark::bend(std::nullopt), 0, 2}}}, ItemsCase{"<12>", {{Mark::harmonic(12), 0, 4}}},
        ItemsCase{"(5)", {{Mark::ghost(5), 0, 3}}},
        ItemsCase{"<x", {{Mark::other("<"), 0, 1}, {Mark::of(Kind::dead), 1, 1}}},
        ItemsCase{"~~~", {{Mark::of(Kind::vibrato), 0, 3}}},
        ItemsCase{"123", {{Mark::note(12), 0, 2}, {Mark::note(3), 2, 1}}},
        ItemsCase{"5h7p5/9\\7s5t12|",
                  {{Mark::note(5), 0, 1},
                   {Mark::of(Kind::hammer), 1, 1},
                   {Mark::note(7), 2, 1},
                   {Mark::of(Kind::pull), 3, 1},
                   {Mark::note(5), 4, 1},
                   {Mark::of(Kind::slideUp), 5, 1},
                   {Mark::note(9), 6, 1},
                   {Mark::of(Kind::slideDown), 7, 1},
                   {Mark::note(7), 8, 1},
                   {Mark::of(Kind::slide), 9, 1},
                   {Mark::note(5), 10, 1},
                   {Mark::of(Kind::tap), 11, 1},
                   {Mark::note(12), 12, 2},
                   {Mark::of(Kind::bar), 14, 1}}},
        ItemsCase{"(7)b9r7R",
                  {{Mark::ghost(7), 0, 3},
                   {Mark::bend(2), 3, 2},
                   {Mark::release(7), 5, 2},
                   {Mark::release(std::nullopt), 7, 1}}},
        ItemsCase{"7~b9",
                  {{Mark::note(7), 0, 1}, {Mark::of(Kind::vibrato), 1, 1}, {Mark::bend(std::nullopt), 2, 2}}},
        ItemsCase{"<12)(3>",
                  {{Mark::other("<"), 0, 1},
                   {Mark::note(12), 1, 2},
                   {Mark::other(")"), 3, 1},
                   {Mark::other("("), 4, 1},
                   {Mark::note(3), 5, 1},
                   {Mark::other(">"), 6, 1}}},
        ItemsCase{"X-^-*",
                  {{Mark::of(Kind::dead), 0, 1}, {Mark::other("^"), 2, 1}, {Mark::other("*"), 4, 1}}},
        ItemsCase{"12b14", {{Mark::note(12), 0, 2}, {Mark::bend(2), 2, 3}}}, ItemsCase{"- -", {}}));

// A row outside the block gives no items and no note, rather than an access past the rows.
TEST(TabItems, RowsOutsideTheBlock) {
    const TabBlock b = blockOf({"--5--", "--7--", "--0--"});
    EXPECT_TRUE(b.items(3).empty());
    EXPECT_TRUE(b.items(-1).empty());
    // The note must end at or before the given column. The 5 fills column 2, so it is found from 3
    // but not from 2.
    EXPECT_EQ(b.noteBefore(3, 0), (TabItem{Mark::note(5), 2, 1}));
    EXPECT_FALSE(b.noteBefore(2, 0).has_value());
    EXPECT_FALSE(b.noteBefore(3, 7).has_value());
    const TabBlock h = blockOf({"-<12>-(3)", "---------", "---------"});
    // The harmonic covers columns 1 to 4, brackets included, so column 5 is the first from which
    // it counts. The ghost note ends with the row and is found from column 9, one past the last.
    EXPECT_EQ(h.noteBefore(5, 0), (TabItem{Mark::harmonic(12), 1, 4}));
    EXPECT_EQ(h.noteBefore(9, 0), (TabItem{Mark::ghost(3), 6, 3}));
}

TEST(TabLayout, BarsAndSystems) {
    std::string row(100, '-');
    for (int bar : {16, 33, 50, 67, 84})
        row[static_cast<std::size_t>(bar)] = '|';
    const TabBlock b = blockOf({row, row, row});
    EXPECT_TRUE(b.isBar(16));
    EXPECT_FALSE(b.isBar(15));
    EXPECT_FALSE(b.isBar(100));
    EXPECT_FALSE(b.isBar(-1));
    // A system ends just after the last bar that fits, so the bar stays at its right edge: within
    // 40 columns that is bar 33, giving 0 to 34. The last 32 columns fit whole and aren't cut at
    // bar 84.
    EXPECT_EQ(b.systems(40), (std::vector<fv::ColumnRange>{{0, 34}, {34, 68}, {68, 100}}));
    // A limit below 8 counts as 8, which also keeps each system from being empty.
    EXPECT_EQ(b.systems(5), b.systems(8));
    // Even an empty block has one system, so a caller can rely on there being a first one.
    EXPECT_EQ(TabBlock{}.systems(40), (std::vector<fv::ColumnRange>{{0, 0}}));

    // Without bars a system ends after a column of dashes, failing that at the limit.
    const TabBlock dashes = blockOf({"12345-12345123451", "11111-11111111111", "22222-22222222222"});
    // Column 5 is a dash on every row, so the first cut falls after it, at 6. From there no such
    // column lies within reach, and the next cut comes at the full 8.
    EXPECT_EQ(dashes.systems(8), (std::vector<fv::ColumnRange>{{0, 6}, {6, 14}, {14, 17}}));
    const TabBlock dense = blockOf({"1111111111111111111", "2222222222222222222", "3333333333333333333"});
    EXPECT_EQ(dense.systems(8), (std::vector<fv::ColumnRange>{{0, 8}, {8, 16}, {16, 19}}));
    // A bar must be on every row.
    TabBlock ragged = b;
    ragged.rows[1][33] = "-";
    EXPECT_FALSE(ragged.isBar(33));
    // With bar 33 broken the cut goes back to bar 16, although columns of dashes lie nearer the
    // limit: a bar is preferred even when the system gets much shorter.
    EXPECT_EQ(ragged.systems(40).front(), (fv::ColumnRange{0, 17}));
}

// The bars stand at 3 and 7, so measures begin at 0, 4 and 8. Going forward with no bar ahead
// stops at the last column, 10, and a column past the end is treated as being in the last measure.
TEST(TabLayout, BarStarts) {
    const TabBlock b = blockOf({"---|---|---", "---|---|---", "---|---|---"});
    EXPECT_EQ(b.barStart(0, false), 0);
    EXPECT_EQ(b.barStart(1, false), 0);
    EXPECT_EQ(b.barStart(5, false), 4);
    EXPECT_EQ(b.barStart(4, false), 0) << "from a bar's first column back to the bar before";
    EXPECT_EQ(b.barStart(9, false), 8);
    EXPECT_EQ(b.barStart(0, true), 4);
    EXPECT_EQ(b.barStart(4, true), 8);
    EXPECT_EQ(b.barStart(9, true), 10);
    EXPECT_EQ(b.barStart(50, true), 10);
    EXPECT_EQ(b.barStart(50, false), 8);
    const TabBlock endsInBar = blockOf({"------|", "------|", "------|"});
    // The column after this bar would be 7, which doesn't exist in a row of 7 characters.
    EXPECT_EQ(endsInBar.barStart(0, true), 6) << "never past the last column";
    EXPECT_EQ(TabBlock{}.barStart(5, true), 0);
    EXPECT_EQ(TabBlock{}.barStart(5, false), 0);
}

TEST(TabEmpty, BlankBlockForATuning) {
    // Relies on the guitar's first tuning being the standard one. Rows run from the highest string
    // down, and the top E is written in lower case to tell it from the lowest.
    const TabBlock standard = TabBlock::empty(fv::tunings(fv::TunerInstrument::guitar).front());
    EXPECT_EQ(standard.text(), (std::vector<std::string>{"e|----------------|", "B|----------------|",
                                                         "G|----------------|", "D|----------------|",
                                                         "A|----------------|", "E|----------------|"}));
    // The block was made from no text, so it takes up no lines.
    EXPECT_EQ(standard.sourceLines, 0);
    EXPECT_TRUE(standard.above.empty());
    EXPECT_EQ(TabBlock::empty(fv::Tuning::chromatic()), standard);
    EXPECT_EQ(TabBlock::empty(*fv::tuning(fv::TunerInstrument::guitar, "half-down")).labels,
              (std::vector<std::string>{"eb", "Bb", "Gb", "Db", "Ab", "Eb"}));
    EXPECT_EQ(TabBlock::empty(fv::tunings(fv::TunerInstrument::ukulele).front()).labels,
              (std::vector<std::string>{"A", "E", "C", "G"}));
    // A note number below zero must still find its name: -3 wraps round to 9 in the octave, which
    // is A. A plain remainder in C++ would stay negative.
    EXPECT_EQ(TabBlock::empty(fv::Tuning{"one", "One", {-3}, false}).labels, (std::vector<std::string>{"A"}));
    // A blank block is itself a tab block: written and read back it stays the same.
    const auto lines = standard.text();
    auto back = TabBlock::read(lines, 0);
    ASSERT_TRUE(back.has_value());
    // read has set this to 6, and the comparison of blocks includes it, so it must go back to 0
    // before the two can be equal.
    back->sourceLines = 0;
    EXPECT_EQ(*back, standard);
}

} // namespace

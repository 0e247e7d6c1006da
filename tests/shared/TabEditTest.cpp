/*
 * Checks the editing of a guitar tab held as a grid of characters, with one row per string and an
 * optional line of words above. Each operation works on a cursor of row and column, where row -1
 * is the words line, and may move the cursor, pad the grid or insert columns. Whatever happens,
 * the rows must stay equally long and a bar line must cross all strings, so the tests often look
 * at rows other than the edited one.
 */
#include "notation/Tab.h"
#include "notation/Tuning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fv::TabBlock;
using fv::TabCursor;

TabBlock blockOf(std::vector<std::string> rows, std::string above = {}) {
    TabBlock b;
    for (const auto& r : rows) {
        // Splits into whole characters, not bytes, so a column is one sign even when it takes
        // several bytes in UTF-8. Each row also gets an empty label, which keeps labels and rows
        // equal in number.
        b.rows.push_back(fv::text::characters(r));
        b.labels.emplace_back();
    }
    b.above = fv::text::characters(above);
    return b;
}

std::vector<std::string> rowsOf(const TabBlock& b) {
    std::vector<std::string> out;
    for (const auto& r : b.rows)
        out.push_back(fv::text::join(r));
    return out;
}

// The invariant every operation keeps: rows equally long, words line empty or as long.
void expectShapeKept(const TabBlock& b) {
    for (const auto& r : b.rows) {
        EXPECT_EQ(r.size(), b.rows.front().size());
    }
    if (!b.above.empty()) {
        EXPECT_EQ(b.above.size(), b.rows.front().size());
    }
}

class TabEditing : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so edits do not carry over. The empty block
    // has six strings and 17 columns: sixteen dashes and a closing bar.
    TabBlock block = TabBlock::empty(fv::tunings(fv::TunerInstrument::guitar).front());
};

TEST_F(TabEditing, TypingTranslatesAndRefuses) {
    TabCursor cursor{0, 0};
    EXPECT_TRUE(block.type("5", cursor));
    EXPECT_EQ(fv::text::join(block.rows[0]), "5---------------|");
    EXPECT_EQ(cursor, (TabCursor{0, 1}));
    // A capital H is stored as a small h, and a space writes a dash. Both move the cursor on, from
    // column 1 to 3.
    EXPECT_TRUE(block.type("H", cursor));
    EXPECT_TRUE(block.type(" ", cursor));
    EXPECT_EQ(fv::text::join(block.rows[0]), "5h--------------|");
    const TabBlock before = block;
    // Unknown signs, more than one character at once and an empty text are all refused without
    // moving the cursor.
    for (const char* refused : {"q", ":", "12", "", "\u00e9"}) {
        EXPECT_FALSE(block.type(refused, cursor)) << refused;
        EXPECT_EQ(cursor, (TabCursor{0, 3}));
    }
    EXPECT_EQ(block, before);
    // The strings are rows 0 to 5, so row 6 is the first one past them.
    TabCursor pastStrings{6, 0};
    EXPECT_FALSE(block.type("1", pastStrings));
    expectShapeKept(block);
}

TEST_F(TabEditing, BarLinesGoAcrossEveryString) {
    TabCursor cursor{2, 3};
    EXPECT_TRUE(block.type("|", cursor));
    for (const auto& row : rowsOf(block))
        EXPECT_EQ(row, "---|------------|");
    // Typing moved the cursor, so it is set back onto the bar. Overwriting the bar on one string
    // removes it from the others too, as a bar on some strings only would break the grid.
    cursor = {4, 3};
    EXPECT_TRUE(block.type("7", cursor));
    const auto rows = rowsOf(block);
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows[r], r == 4 ? "---7------------|" : "----------------|");
}

TEST_F(TabEditing, TypingPastTheEndPads) {
    TabCursor cursor{1, 20};
    EXPECT_TRUE(block.type("3", cursor));
    // Column 20 needs 21 columns, and one more is added so that the cursor has a place to stand at
    // 21. The other strings are padded with dashes to match.
    EXPECT_EQ(block.width(), 22);
    EXPECT_EQ(fv::text::join(block.rows[1]), "----------------|---3-");
    EXPECT_EQ(fv::text::join(block.rows[0]), "----------------|-----");
    EXPECT_EQ(cursor.column, 21);
    // A refused character still pads the block to the cursor.
    TabCursor far{0, 30};
    EXPECT_FALSE(block.type("q", far));
    // Column 30 needs 31 columns; nothing was typed, so no extra one is added for the next
    // position.
    EXPECT_EQ(block.width(), 31);
    expectShapeKept(block);
}

TEST_F(TabEditing, WordsLine) {
    TabCursor cursor{-1, 4};
    EXPECT_TRUE(block.type("A", cursor));
    // The words line is made at the first character typed, filled with spaces to the width of the
    // rows.
    EXPECT_EQ(block.above.size(), 17u);
    EXPECT_EQ(fv::text::join(block.above), "    A            ");
    EXPECT_TRUE(block.type("m", cursor));
    EXPECT_TRUE(block.type("春", cursor));
    EXPECT_FALSE(block.type("\n", cursor)); // would split the block's text
    // In the block's text the words line is shifted by two places, to stay above the columns
    // behind the string labels, and its trailing spaces are dropped.
    EXPECT_EQ(block.text().front(), "      Am春");
    // Clearing leaves a space, so the words after it stay above their columns.
    block.clear({-1, 4});
    EXPECT_EQ(fv::text::join(block.above), "     m春          ");
    expectShapeKept(block);
}

TEST_F(TabEditing, Clear) {
    TabCursor cursor{0, 3};
    block.type("|", cursor);
    block.type("9", cursor);
    block.clear({0, 4});
    EXPECT_EQ(fv::text::join(block.rows[0]), "---|------------|");
    // String 5 is used on purpose: the bar was typed on string 2's neighbour rows too, and
    // clearing it from any string must take it off them all.
    block.clear({5, 3}); // a bar column clears on every string
    for (const auto& row : rowsOf(block))
        EXPECT_EQ(row, "----------------|");
    const TabBlock before = block;
    // Column 17 is one past the last and row 6 is no string; both are ignored and the block does
    // not grow.
    block.clear({0, 17});
    block.clear({6, 0});
    EXPECT_EQ(block, before);
}

TEST_F(TabEditing, ColumnsAndBars) {
    TabBlock one = blockOf({"5", "-", "-"});
    // The last remaining column cannot be removed, so a block never becomes empty this way.
    one.removeColumn(0);
    EXPECT_EQ(rowsOf(one), (std::vector<std::string>{"5", "-", "-"}));

    block.insertColumn(0);
    EXPECT_EQ(fv::text::join(block.rows[0]), "-----------------|");
    block.insertColumn(18); // at the width: pads to 19, then inserts
    EXPECT_EQ(block.width(), 20);
    // This brings the width from 20 to 19. Column 50 does not exist, so the second call changes
    // nothing.
    block.removeColumn(0);
    block.removeColumn(50);
    EXPECT_EQ(block.width(), 19);

    TabBlock bar = TabBlock::empty(fv::tunings(fv::TunerInstrument::guitar).front());
    bar.appendBar();
    // A new bar adds 17 columns, with its bar line in the last one, column 33.
    EXPECT_EQ(bar.width(), 34);
    EXPECT_TRUE(bar.isBar(33));

    TabBlock worded = blockOf({"---", "---", "---"}, "Am ");
    worded.insertColumn(1);
    // The words shift with the notes, so a chord name to the right of the new column stays above
    // its note. The same holds for the added bar: 4 + 17 = 21.
    EXPECT_EQ(fv::text::join(worded.above), "A m ");
    worded.appendBar();
    EXPECT_EQ(worded.above.size(), 21u);
    worded.removeColumn(0);
    expectShapeKept(worded);
}

TEST_F(TabEditing, BendsAfterAFret) {
    TabBlock b = blockOf({"--7---", "------", "------"});
    TabCursor cursor{0, 3};
    // The target fret is worked out from the fret before the cursor: 7 + 2 = 9. "b9" overwrites
    // two dashes, so the row keeps its length.
    b.bend(2, cursor);
    EXPECT_EQ(fv::text::join(b.rows[0]), "--7b9-");
    EXPECT_EQ(cursor.column, 5);
    EXPECT_EQ(b.items(0)[1].mark, fv::TabItem::Mark::bend(2));

    TabBlock plain = blockOf({"------", "------", "------"});
    TabCursor start{1, 1};
    // Without a fret to count from there is no target, so just the b is written.
    plain.bend(1, start);
    EXPECT_EQ(fv::text::join(plain.rows[1]), "-b----");
}

TEST_F(TabEditing, Harmonics) {
    struct Case {
        const char* row;
        int column;
        const char* result;
        int cursorAfter;
    };
    // The brackets take the dashes next to the fret where there are any. At the left edge or
    // before a bar a column is inserted instead, and at the end of the row one is added. The
    // cursor ends behind the closing bracket, so "7---" moves it from 1 to 3.
    const Case cases[] = {
        {"--7--", 3, "-<7>-", 4}, {"--12--", 4, "-<12>-", 5},
        {"7---", 1, "<7>--", 3},  {"--7|", 3, "-<7>|", 4},
        {"--7", 3, "-<7>-", 4},   {"-----", 2, "--<--", 3}, // no fret before the cursor
        {"-(5)-", 4, "-(5)<", 5},                           // a ghost note is not wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        TabBlock b = blockOf(
            {c.row, std::string(fv::text::count(c.row), '-'), std::string(fv::text::count(c.row), '-')});
        TabCursor cursor{0, c.column};
        b.harmonic(cursor);
        // Only the start is compared, as the row may be longer than the expected text.
        EXPECT_EQ(fv::text::join(b.rows[0]).substr(0, std::string(c.result).size()), c.result);
        EXPECT_EQ(cursor.column, c.cursorAfter);
        expectShapeKept(b);
    }
    // The bar after the fret stays whole on every string.
    TabBlock barred = blockOf({"--7|", "---|", "---|"});
    TabCursor cursor{0, 3};
    barred.harmonic(cursor);
    // The column for the closing bracket goes in on all strings; widening one row alone would push
    // its bar out of line with the others.
    EXPECT_EQ(rowsOf(barred), (std::vector<std::string>{"-<7>|", "----|", "----|"}));
    EXPECT_TRUE(barred.isBar(4));
}

TEST_F(TabEditing, TrimKeepsEverythingUpToTheLastNoteOrBar) {
    const std::string bar16 = std::string(16, '-') + "|";
    TabBlock notes = blockOf(
        {bar16 + "---5" + std::string(19, '-'), bar16 + std::string(23, '-'), bar16 + std::string(23, '-')});
    ASSERT_EQ(notes.width(), 40);
    notes.trim();
    // The 5 is in column 20, past the bar in column 16, so 21 columns remain and the last 19 go.
    EXPECT_EQ(notes.width(), 21);

    TabBlock bare =
        blockOf({bar16 + std::string(23, '-'), bar16 + std::string(23, '-'), bar16 + std::string(23, '-')});
    bare.trim();
    EXPECT_EQ(bare.width(), 17);

    TabBlock noBar = blockOf({"--5-----", "--------", "--------"});
    noBar.trim();
    // Without a bar line nothing is cut, not even the dashes after the last note.
    EXPECT_EQ(noBar.width(), 8);

    TabBlock words = blockOf({"-|------", "-|------", "-|------"}, "     G  ");
    words.trim();
    // Words count as well: the G in column 5 lies beyond the bar in column 1, so six columns are
    // kept.
    EXPECT_EQ(words.width(), 6);
    EXPECT_EQ(fv::text::join(words.above), "     G");
}

} // namespace

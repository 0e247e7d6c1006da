// The tab editor's rules on a sheet text: what each action writes and where the cursor goes, the undo
// stack, finishing and clicking between blocks, and the keys.
#include "tabs/TabEditor.h"
#include "notation/Tuning.h"
#include "sheet/LyricSheet.h"
#include "songs/ChordBook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fv;
using Kind = TabAction::Kind;

const std::string kSheet = "There is a house\n" // 0
                           "\n"                 // 1
                           "e|--------|\n"      // 2
                           "B|--------|\n"      // 3
                           "G|--------|\n"      // 4
                           "\n"                 // 5
                           "Verse\n"            // 6
                           "e|-7b9-----|\n"     // 7
                           "B|---------|\n"     // 8
                           "G|---------|";      // 9

class TabEditorTest : public ::testing::Test {
protected:
    TabEditorTest() { book.lyrics = kSheet; }

    const TabBlock& block(int line) const {
        for (const LyricLine& l : book.sheet().lines)
            if (l.id == line && l.tab()) return *l.tab();
        static const TabBlock none;
        ADD_FAILURE() << "no tab at line " << line;
        return none;
    }
    // The row comes without its label: "e|--------|" reads as "--------|", nine columns with the
    // bar at column 8.
    std::string row(int line, int r) const { return text::join(block(line).rows.at(std::size_t(r))); }
    // If another block is being edited, click() runs the callback and that block is finished
    // first. In the block already edited it only moves the cursor, which is how the tests
    // reposition it between actions.
    void start(int line, TabCursor at) {
        TabEditor::click(state, line, at, [this] { state.finish(); });
    }
    // Looks the block up anew on each call, so perform() works on the text the previous action
    // left. The result says that the action was taken, not that text changed: backspace at column
    // 0 returns true and writes nothing.
    bool act(int line, const TabAction& action) {
        return TabEditor::perform(state, line, block(line), action, [this] { state.finish(); });
    }
    // value() throws when nothing is being edited, so the test fails there instead of comparing a
    // made-up position.
    TabCursor cursor() const { return state.edit().value().cursor; }

    // The book must stay declared before the state: members are built in this order, and the state
    // is built on the book.
    ChordBook book{false};
    TabEditing state{book};
};

// The new words line is as wide as the rows: three spaces, P, ü and four spaces make nine columns.
// ü is two bytes in UTF-8 but one column, so the cursor ends at 5, not 6.
TEST_F(TabEditorTest, TheWordsLineTakesAnyLetterAndGrowsTheBlock) {
    ASSERT_FALSE(block(2).hasAbove());
    start(2, {-1, 3});
    EXPECT_TRUE(act(2, TabAction::type("P")));
    EXPECT_TRUE(act(2, TabAction::type("ü")));
    EXPECT_TRUE(block(2).hasAbove());
    EXPECT_EQ(text::join(block(2).above), "   Pü    ");
    EXPECT_EQ(cursor(), (TabCursor{-1, 5}));
    // The rows begin with a two-character label, so column 3 is written after 2 + 3 = 5 spaces.
    // The spaces that follow the words are not written to the sheet.
    EXPECT_EQ(splitLines(book.lyrics())[2], "     Pü") << "the words line stands over the rows";
    EXPECT_EQ(state.undo.size(), 2u);
}

TEST_F(TabEditorTest, StringRowsTakeOnlyTabMarks) {
    start(2, {0, 1});
    EXPECT_FALSE(act(2, TabAction::type("q")));
    EXPECT_FALSE(act(2, TabAction::type(":")));
    EXPECT_EQ(book.lyrics(), kSheet);
    EXPECT_TRUE(state.undo.empty());
    EXPECT_EQ(cursor(), (TabCursor{0, 1}));
    // From column 1 the marks overwrite columns 1 to 5, with H written as h. The new bar lands at
    // column 5, and the old one stays at 8 because typing replaces cells instead of pushing them
    // along.
    for (const char* mark : {"1", "2", "H", "7", "|"})
        EXPECT_TRUE(act(2, TabAction::type(mark)));
    EXPECT_EQ(row(2, 0), "-12h7|--|");
    EXPECT_EQ(row(2, 2), "-----|--|") << "a bar line crosses every string";
    EXPECT_EQ(cursor(), (TabCursor{0, 6}));
}

TEST_F(TabEditorTest, MovesPadAtTheEndAndStopAtTheEdges) {
    // Column 8 holds the closing bar, so one step right leaves the nine columns there are, and
    // every string must grow to ten to keep the rows equally long.
    start(2, {0, 8});
    EXPECT_TRUE(act(2, TabAction::move(1, 0)));
    EXPECT_EQ(cursor(), (TabCursor{0, 9}));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(row(2, r), "--------|-");
    EXPECT_EQ(state.undo.size(), 1u) << "padding the rows is a change";

    start(2, {0, 0});
    EXPECT_TRUE(act(2, TabAction::move(-1, 0)));
    EXPECT_EQ(cursor(), (TabCursor{0, 0}));
    EXPECT_TRUE(act(2, TabAction::move(0, -1)));
    EXPECT_EQ(cursor(), (TabCursor{-1, 0})) << "up from the top string: the words line";
    EXPECT_TRUE(act(2, TabAction::move(0, -1)));
    EXPECT_EQ(cursor(), (TabCursor{-1, 0}));
    start(2, {2, 4});
    EXPECT_TRUE(act(2, TabAction::move(0, 1)));
    EXPECT_EQ(cursor(), (TabCursor{2, 4})) << "down on the bottom string stays";
    EXPECT_EQ(state.undo.size(), 1u) << "moves inside the block write nothing";

    // From column 4 the next bar line is at 8, and the cursor goes one past it, to 9. Back from 9
    // it lands on 0, where the bar before begins, not on the line at 8.
    EXPECT_TRUE(act(2, TabAction::bar(true)));
    EXPECT_EQ(cursor().column, 9);
    EXPECT_TRUE(act(2, TabAction::bar(false)));
    EXPECT_EQ(cursor().column, 0);
}

TEST_F(TabEditorTest, BackspaceClearsTheCellToTheLeft) {
    start(7, {0, 0});
    EXPECT_TRUE(act(7, TabAction::of(Kind::backspace)));
    EXPECT_EQ(book.lyrics(), kSheet);
    EXPECT_TRUE(state.undo.empty());
    // Column 2 of "-7b9-----|" is the b. It turns into a dash, and the 9 keeps its column.
    start(7, {0, 3});
    EXPECT_TRUE(act(7, TabAction::of(Kind::backspace)));
    EXPECT_EQ(row(7, 0), "-7-9-----|");
    EXPECT_EQ(cursor(), (TabCursor{0, 2}));

    // A bar column clears on every string.
    start(2, {1, 9});
    // The cursor stands at column 9, one past the last cell, so the cell to its left is the bar at
    // 8. Clearing it on one string alone would leave a bar line that doesn't cross the block.
    EXPECT_TRUE(act(2, TabAction::of(Kind::backspace)));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(row(2, r), "---------");
}

// The cells of "-7b9-----|" are 7 at column 1, b at 2 and 9 at 3. Only at column 4, directly after
// the bend, does the release add the fret it came from, giving r7; elsewhere on the string a bare
// r replaces the cell under the cursor.
TEST_F(TabEditorTest, ReleaseReturnsToTheFretTheBendStartedFrom) {
    struct Case {
        TabCursor at;
        const char* row; // the top string afterwards
    };
    const Case cases[] = {
        {{0, 4}, "-7b9r7---|"},  // right after 7b9
        {{0, 5}, "-7b9-r---|"},  // one step later
        {{0, 2}, "-7r9-----|"},  // right after the 7 itself
        {{-1, 4}, "-7b9-----|"}, // the words line takes no release
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Each case needs the unchanged sheet, since the r written by the one before would alter
        // what stands before the cursor.
        book.lyrics = kSheet;
        start(7, c.at);
        EXPECT_TRUE(act(7, TabAction::of(Kind::release)));
        EXPECT_EQ(row(7, 0), c.row);
    }
    // A bend with nothing fretted before it releases to nothing in particular.
    book.lyrics = "e|-b9-----|\nB|--------|\nG|--------|";
    // Column 3 is right after the bend's 9, as in the first case above, but no fret stands before
    // the b, so the r goes in alone.
    start(0, {0, 3});
    EXPECT_TRUE(act(0, TabAction::of(Kind::release)));
    EXPECT_EQ(row(0, 0), "-b9r----|");
}

TEST_F(TabEditorTest, BendsAndHarmonicsOfTheNoteBefore) {
    start(2, {0, 1});
    for (const char* mark : {"1", "2"})
        act(2, TabAction::type(mark));
    // After typing 12 the cursor is at column 3. Two frets up from 12 is 14, so "b14" fills
    // columns 3 to 5; both digits must be read as one fret, or the bend would count from 2.
    EXPECT_TRUE(act(2, TabAction::bend(2)));
    EXPECT_EQ(row(2, 0), "-12b14--|");
    EXPECT_TRUE(act(2, TabAction::of(Kind::appendBar)));
    start(2, {1, 2});
    act(2, TabAction::type("5"));
    // The 5 is at column 2 and the cursor at 3. The brackets go around the note, over the dashes
    // at columns 1 and 3, and the cursor moves past them to 4. The long second bar comes from
    // appendBar above.
    EXPECT_TRUE(act(2, TabAction::of(Kind::harmonic)));
    EXPECT_EQ(row(2, 1), "-<5>----|----------------|");
    EXPECT_EQ(cursor(), (TabCursor{1, 4}));
    start(2, {-1, 2});
    EXPECT_TRUE(act(2, TabAction::bend(1)));
    EXPECT_TRUE(act(2, TabAction::of(Kind::harmonic)));
    EXPECT_FALSE(block(2).hasAbove()) << "nothing bends on the words line";
}

TEST_F(TabEditorTest, WordsFromTheToolbarLeaveTheCursorOnItsString) {
    start(2, {1, 2});
    EXPECT_TRUE(act(2, TabAction::above("PM")));
    EXPECT_EQ(text::join(block(2).above), "  PM     ");
    EXPECT_EQ(cursor(), (TabCursor{1, 2}));
    // Eight letters from column 7 end at column 14, and one more step makes sixteen columns. The
    // rows had nine, so seven dashes are added after the bar.
    start(2, {1, 7});
    EXPECT_TRUE(act(2, TabAction::above("let ring")));
    EXPECT_EQ(text::join(block(2).above), "  PM   let ring ");
    EXPECT_EQ(row(2, 0), "--------|-------") << "the rows reach under the words and one step on";
}

// An appended bar is sixteen dashes and a bar line, 17 columns, so the row length tells how many
// bars are left: 9 + 301 * 17 after the loop, one bar fewer after an undo. The 301st change pushes
// out the entry holding the original sheet.
TEST_F(TabEditorTest, UndoKeepsThe300NewestChanges) {
    start(2, {0, 0});
    for (int i = 0; i < 301; ++i)
        ASSERT_TRUE(act(2, TabAction::of(Kind::appendBar)));
    EXPECT_EQ(state.undo.size(), TabEditing::kUndoLimit);
    EXPECT_NE(state.undo.front().text, kSheet) << "the oldest entry went";
    EXPECT_EQ(int(block(2).rows[0].size()), 9 + 301 * 17);
    ASSERT_TRUE(act(2, TabAction::of(Kind::undo)));
    EXPECT_EQ(int(block(2).rows[0].size()), 9 + 300 * 17);
    EXPECT_EQ(state.undo.size(), 299u);
}

TEST_F(TabEditorTest, UndoOfADeletedBlockBelowKeepsEditingTheFirst) {
    start(2, {1, 3});
    TabEditor::remove(state, 7);
    EXPECT_EQ(book.sheet().lines.back().tab(), nullptr);
    ASSERT_EQ(state.undo.size(), 1u);
    // An entry stores the edit to go back to. Block 7 was not the edited one when it was deleted,
    // so the entry stores none, and undoing it leaves the current edit alone.
    EXPECT_FALSE(state.undo.back().edit.has_value());
    EXPECT_EQ(state.edit(), (TabEdit{2, {1, 3}})) << "deleting another block leaves this one edited";

    EXPECT_TRUE(act(2, TabAction::of(Kind::undo)));
    EXPECT_EQ(book.lyrics(), kSheet);
    EXPECT_EQ(state.edit(), (TabEdit{2, {1, 3}}));
    EXPECT_FALSE(act(2, TabAction::of(Kind::undo))) << "an empty stack refuses";

    // Deleting the edited block ends editing; its undo brings it back and edits it again.
    TabEditor::remove(state, 2);
    EXPECT_FALSE(state.edit().has_value());
    start(6, {0, 0});
    EXPECT_TRUE(TabEditor::undo(state, 6));
    EXPECT_EQ(book.lyrics(), kSheet);
    EXPECT_EQ(state.edit(), (TabEdit{2, {1, 3}}));
}

TEST_F(TabEditorTest, AnUndoLandingOnAnotherKindOfLineEndsEditing) {
    state.undo.push_back({kSheet, TabEdit{0, {0, 0}}});
    start(2, {0, 0});
    EXPECT_TRUE(act(2, TabAction::of(Kind::undo)));
    EXPECT_FALSE(state.edit().has_value());
}

TEST_F(TabEditorTest, ClickingAnotherBlockFinishesTheFirst) {
    // Four steps from column 8 add four columns, each step its own undo entry. Finishing cuts the
    // dashes after the last bar line and adds no entry of its own, so the count stays 4.
    start(2, {0, 8});
    for (int i = 0; i < 4; ++i)
        act(2, TabAction::move(1, 0));
    EXPECT_EQ(row(2, 0), "--------|----");
    bool done = false;
    TabEditor::click(state, 7, {1, 2}, [&] {
        done = true;
        state.finish();
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(row(2, 0), "--------|") << "trimmed";
    EXPECT_EQ(state.edit(), (TabEdit{7, {1, 2}}));
    EXPECT_EQ(state.undo.size(), 4u) << "finishing keeps the stack";

    // A click on the edited block only moves the cursor.
    done = false;
    TabEditor::click(state, 7, {0, 0}, [&] { done = true; });
    EXPECT_FALSE(done);
    // Losing the focus finishes only the edited block.
    TabEditor::focusLost(state, 2, [&] { done = true; });
    EXPECT_FALSE(done);
    // This callback only sets the flag and doesn't call finish(), so block 7 is still being edited
    // when block 2 refuses the 1 below.
    TabEditor::focusLost(state, 7, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(act(2, TabAction::type("1"))) << "a block not being edited refuses";
}

// An entry is the whole sheet text from before a tab change, not a difference. The chord comes
// between the entries for the 3 and the 5, so the first undo keeps it and the second removes it.
TEST_F(TabEditorTest, OtherChangesOfTheTextKeepTheStackAndAnUndoTakesThemBackToo) {
    start(2, {0, 1});
    act(2, TabAction::type("3"));
    ASSERT_EQ(state.undo.size(), 1u);
    // A chord placed, then the tab edited on.
    book.lyrics = LyricSheet::placeChord("C", 0, 6, book.lyrics());
    EXPECT_EQ(state.undo.size(), 1u) << "the chord keeps the stack";
    start(2, {0, 3});
    act(2, TabAction::type("5"));
    EXPECT_EQ(state.undo.size(), 2u);

    ASSERT_TRUE(act(2, TabAction::of(Kind::undo)));
    EXPECT_EQ(row(2, 0), "-3------|");
    EXPECT_NE(book.lyrics().find("[C]"), std::string::npos) << "the chord was placed before the 5";
    ASSERT_TRUE(act(2, TabAction::of(Kind::undo)));
    EXPECT_EQ(book.lyrics(), kSheet) << "the whole text before the 3: the chord goes with it";
    EXPECT_FALSE(act(2, TabAction::of(Kind::undo)));

    // Adding and finishing keep it as well.
    const int line = state.add(0, Tuning{});
    // The first undo entry is the adding itself, the second the padding by the move to column 20.
    // Finishing then trims the row back to the 17 columns of one bar.
    EXPECT_EQ(state.undo.size(), 1u);
    EXPECT_EQ(state.edit(), (TabEdit{line, {5, 0}})) << "the new block: lowest string, column 0";
    act(line, TabAction::move(20, 0));
    state.finish();
    EXPECT_EQ(state.undo.size(), 2u);
    EXPECT_EQ(row(line, 0), "----------------|");
}

TEST_F(TabEditorTest, HostileBlocks) {
    // Twelve strings and long runs of digits.
    std::string many;
    for (int i = 0; i < 12; ++i)
        many += "e|----------------|\n";
    book.lyrics = many;
    start(0, {11, 0});
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(act(0, TabAction::type("9")));
    EXPECT_EQ(row(0, 11), std::string(10, '9') + "------|");
    EXPECT_EQ(block(0).items(11).size(), 6u) << "two digits to a fret, and the bar";
    EXPECT_TRUE(act(0, TabAction::move(0, 50)));
    EXPECT_EQ(cursor().row, 11);

    // A block with no strings takes nothing and moves only to the words line.
    TabBlock none;
    state.edit = TabEdit{0, {0, 0}};
    EXPECT_FALSE(TabEditor::perform(state, 0, none, TabAction::type("1"), {}));
    EXPECT_TRUE(TabEditor::perform(state, 0, none, TabAction::move(0, 1), {}));
    EXPECT_EQ(cursor(), (TabCursor{-1, 0}));

    // The text changed underneath: nothing is written over whatever stands there now.
    state.edit = TabEdit{0, {0, 0}};
    // Must be a copy: block() gives a reference, and the text it was parsed from is replaced on
    // the next line. perform() still returns true for the outdated block but has to leave the new
    // text as it is.
    const TabBlock stale = block(0);
    book.lyrics = "just words";
    EXPECT_TRUE(TabEditor::perform(state, 0, stale, TabAction::type("5"), {}));
    EXPECT_EQ(book.lyrics(), "just words");
}

// A key ends in one of three ways: an action, a beep for a key the editor has no use for, or a
// pass that leaves it to others. Ctrl and Meta combinations and lone modifiers pass. Ctrl+Z passes
// as well, because undo is recognised separately by isUndoKey(), which wants exactly Ctrl.
TEST(TabKeys, KeysMapToActions) {
    using K = TabEditor::Key;
    const auto act = [](TabAction a) { return K{K::Kind::act, a}; };
    const K beep{K::Kind::beep, {}};
    const K pass{};
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        K want;
    };
    const Case cases[] = {
        {Qt::Key_Return, {}, "\r", act(TabAction::of(Kind::done))},
        {Qt::Key_Escape, {}, "\x1b", act(TabAction::of(Kind::done))},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", act(TabAction::of(Kind::done))},
        {Qt::Key_Tab, {}, "\t", act(TabAction::bar(true))},
        {Qt::Key_Backtab, Qt::ShiftModifier, "", act(TabAction::bar(false))},
        {Qt::Key_Space, {}, " ", act(TabAction::type(" "))},
        {Qt::Key_Space, Qt::ShiftModifier, " ", act(TabAction::of(Kind::insertColumn))},
        {Qt::Key_Backspace, {}, "\b", act(TabAction::of(Kind::backspace))},
        {Qt::Key_Backspace, Qt::ShiftModifier, "\b", act(TabAction::of(Kind::removeColumn))},
        {Qt::Key_Delete, {}, "\x7f", act(TabAction::of(Kind::clear))},
        {Qt::Key_Left, {}, "", act(TabAction::move(-1, 0))},
        {Qt::Key_Right, Qt::ShiftModifier, "", act(TabAction::move(1, 0))},
        {Qt::Key_Down, {}, "", act(TabAction::move(0, 1))},
        {Qt::Key_Up, {}, "", act(TabAction::move(0, -1))},
        {Qt::Key_7, {}, "7", act(TabAction::type("7"))},
        {Qt::Key_7, Qt::KeypadModifier, "7", act(TabAction::type("7"))},
        {Qt::Key_H, Qt::ShiftModifier, "H", act(TabAction::type("H"))},
        {Qt::Key_Bar, Qt::ShiftModifier, "|", act(TabAction::type("|"))},
        {Qt::Key_Q, {}, "q", act(TabAction::type("q"))}, // refused later, by the block
        {Qt::Key_unknown, {}, "\xF0\x9F\x8E\xB8", act(TabAction::type("\xF0\x9F\x8E\xB8"))},
        {Qt::Key_F5, {}, "", beep},
        {Qt::Key_Shift, Qt::ShiftModifier, "", pass}, // a modifier alone
        {Qt::Key_AltGr, {}, "", pass},
        {Qt::Key_unknown, {}, "\x01", beep},
        {Qt::Key_Z, Qt::ControlModifier, "\x1a", pass},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "", pass},
        {Qt::Key_Left, Qt::MetaModifier, "", pass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key << " " << c.text);
        EXPECT_EQ(TabEditor::key(c.key, c.mods, QString::fromUtf8(c.text)), c.want);
    }
    EXPECT_TRUE(TabEditor::isUndoKey(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_FALSE(TabEditor::isUndoKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(TabEditor::isUndoKey(Qt::Key_Z, Qt::NoModifier));
    EXPECT_FALSE(TabEditor::isUndoKey(Qt::Key_Y, Qt::ControlModifier));
}

} // namespace

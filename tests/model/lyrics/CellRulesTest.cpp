// What clicks, drags, drops, the picker and the menu do to a lyric cell, as tables of sheet texts before
// and after; what a cell shows (its label, tint, aim and ghost chord); the row's flow and spans.
#include "lyrics/CellRules.h"
#include "core/Localization.h"
#include "sheet/LyricType.h"
#include "songs/ChordBook.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace fv;

// The result of the parse is used unchecked, so pass only names that are known to parse. A mark
// such as "Xyz" has to be written as text.
Chord chord(const char* name) {
    return *Chord::parse(name);
}

class CellRulesTest : public ::testing::Test {
protected:
    // Sets the language before each test, so the English titles hold whatever an earlier test
    // installed.
    void SetUp() override { installTranslations(QStringLiteral("none")); }

    // The cell of line `line` at `index` in the book's parsed sheet.
    CellRef cell(int line, int index) const {
        for (const LyricLine& l : book.sheet().lines)
            if (l.id == line && l.cells()) return CellRef{line, index, l.cells()->at(std::size_t(index))};
        ADD_FAILURE() << "no lyric line " << line;
        return {};
    }

    ChordBook book{false};
    SheetPicks picks;
};

// Each row drops `drag` on one character of the cell at `line` and `index`. A target reads as
// line, cell, character. A drag with a source moves that cell's chord; one without a source is a
// new chord from outside the sheet.
TEST_F(CellRulesTest, DropsPlaceOrMoveChords) {
    struct Case {
        const char* name;
        std::string lyrics;
        int line, index;
        ChordDrag drag;
        int character;
        std::string after;
    };
    const std::string two = "[G]Hello [C]world";
    // The words make the cells: "Hello" is cell 0 and "world" is cell 1. Moving G to character 2
    // of "world" cuts its mark at the source and writes it between "wo" and "rld", giving "Hello
    // [C]wo[G]rld". On character 0 the moved chord replaces the one already there. When the source
    // has no chord to take, the whole drop is ignored, so no chord is added without one being
    // removed.
    const Case cases[] = {
        {"own cell, first character", two, 0, 0, {"G", LyricTarget{0, 0, 0}}, 0, two},
        {"own cell, later character", two, 0, 0, {"G", LyricTarget{0, 0, 0}}, 2, "He[G]llo [C]world"},
        {"later in the line", two, 0, 1, {"G", LyricTarget{0, 0, 0}}, 2, "Hello [C]wo[G]rld"},
        {"back in the line", two, 0, 0, {"C", LyricTarget{0, 1, 0}}, 1, "[G]H[C]ello world"},
        {"onto another chord", two, 0, 1, {"G", LyricTarget{0, 0, 0}}, 0, "Hello [G]world"},
        {"from another line",
         two + "\n[D]Next",
         0,
         0,
         {"D", LyricTarget{1, 0, 0}},
         1,
         "[G]H[D]ello [C]world\nNext"},
        {"to another line", two + "\nNext", 1, 0, {"C", LyricTarget{0, 1, 0}}, 2, "[G]Hello world\nNe[C]xt"},
        // The chord moves as written in the sheet, whatever the drag says.
        {"as written", "[g7 ]ab cd", 0, 1, {"G7", LyricTarget{0, 0, 0}}, 1, "ab c[g7]d"},
        {"chip on a chord's first character", two, 0, 1, {"Am", std::nullopt}, 0, "[G]Hello [Am]world"},
        {"chip on a later character", two, 0, 1, {"Am", std::nullopt}, 3, "[G]Hello [C]wor[Am]ld"},
        {"chip on a chordless cell", "ab cd", 0, 1, {"Am", std::nullopt}, 0, "ab [Am]cd"},
        {"source cell missing", two, 0, 1, {"G", LyricTarget{0, 5, 0}}, 0, two},
        {"source line missing", two, 0, 1, {"G", LyricTarget{9, 0, 0}}, 0, two},
        {"source line no lyric",
         "[Chorus]\n" + two,
         1,
         1,
         {"G", LyricTarget{0, 0, 0}},
         0,
         "[Chorus]\n" + two},
        {"source cell without a chord", "ab [C]cd", 0, 1, {"G", LyricTarget{0, 0, 0}}, 0, "ab [C]cd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book.lyrics = c.lyrics;
        // A pick is set before each drop, so the last check shows that dropping clears it even
        // where the sheet stays the same.
        picks.picked = LyricTarget{0, 0, 0};
        CellRules::drop(book, picks, cell(c.line, c.index), c.drag, c.character);
        EXPECT_EQ(book.lyrics(), c.after);
        EXPECT_EQ(picks.picked(), std::nullopt);
    }
}

TEST_F(CellRulesTest, ASourceCountsOnlyForDragsFromThisProgram) {
    // The payload ends with the source's line and cell. The second argument tells whether the drag
    // began in this program; without that, the same numbers could point at an unrelated cell of
    // this sheet, so the source is left out.
    const auto inside = CellRules::readDrop("fretvane-chord:G@0:0", true);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->source, (LyricTarget{0, 0, 0}));
    const auto outside = CellRules::readDrop("fretvane-chord:G@0:0", false);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->source, std::nullopt);
    // A chord name is written between brackets in the sheet, so a name with a bracket of its own
    // would break the mark and is refused.
    EXPECT_EQ(CellRules::readDrop("fretvane-chord:G]", true), std::nullopt);

    // Dropped from outside, the chord is placed and no line loses one.
    book.lyrics = "[G]Hello [C]world";
    CellRules::drop(book, picks, cell(0, 1), *outside, 0);
    EXPECT_EQ(book.lyrics(), "[G]Hello [G]world");
}

TEST_F(CellRulesTest, ClicksPlaceTheArmedChordOrOpenThePicker) {
    // `placing` is the armed chord, and `stays` keeps it armed after use. `target` is where the
    // picker should open, `clearsAim` is what the click returns, and `pickKept` tells whether the
    // earlier pick survives.
    struct Case {
        const char* name;
        std::optional<Chord> placing;
        bool stays;
        bool align;
        std::optional<int> character;
        std::string after;
        std::optional<LyricTarget> target;
        bool armedAfter;
        bool clearsAim;
        bool pickKept;
    };
    const std::string two = "[G]Hello [C]world";
    // A line action comes before everything else: the armed chord stays unused and the pick is
    // kept. A click on blank text also changes nothing. Otherwise an armed chord is placed, and
    // with nothing armed the picker opens at the clicked character. A chord placed once is
    // disarmed and the aim is cleared; one that stays keeps both.
    const Case cases[] = {
        {"armed, placed once", chord("Am"), false, false, 2, "[G]Hello [C]wo[Am]rld", std::nullopt, false,
         true, false},
        {"armed, placement stays", chord("Am"), true, false, 2, "[G]Hello [C]wo[Am]rld", std::nullopt, true,
         false, false},
        {"armed, first character replaces", chord("Bb7"), false, false, 0, "[G]Hello [Bb7]world",
         std::nullopt, false, true, false},
        {"nothing armed", std::nullopt, false, false, 2, two, LyricTarget{0, 1, 2}, false, false, false},
        {"blank text", chord("Am"), false, false, std::nullopt, two, std::nullopt, true, false, true},
        {"line action", chord("Am"), false, true, 2, two, std::nullopt, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book.lyrics = two;
        book.placing = c.placing;
        book.placementStays = c.stays;
        // The picks are shared by all rows, so the target and the pick are set afresh for each.
        picks.target = std::nullopt;
        picks.picked = LyricTarget{0, 0, 0};
        int aligned = 0;
        // An empty function stands for no line action, so the click must test it before calling.
        const std::function<void()> align = c.align ? std::function<void()>([&] { ++aligned; }) : nullptr;
        EXPECT_EQ(CellRules::clickText(book, picks, cell(0, 1), c.character, align), c.clearsAim);
        EXPECT_EQ(book.lyrics(), c.after);
        EXPECT_EQ(picks.target(), c.target);
        EXPECT_EQ(book.placing().has_value(), c.armedAfter);
        EXPECT_EQ(picks.picked().has_value(), c.pickKept);
        EXPECT_EQ(aligned, c.align ? 1 : 0);
    }
}

TEST_F(CellRulesTest, PickerOpensToChangeOrPlace) {
    book.lyrics = "[C]Hello [Xyz]world [G]again\nplain";
    // The chord shown in the book is what the picker starts from when the cell offers none it can
    // read.
    book.show(chord("Dm"));
    struct Case {
        const char* name;
        int line, index, character;
        bool change;
        std::optional<Chord> initial;
        const char* title;
        std::string afterCommit; // committing E7
    };
    // Changing needs both the first character and a mark on the cell. "Xyz" counts as a mark
    // although it is no chord, so it is changed, but the picker starts from Dm. On character 2 of
    // "Hello" the chord C is left alone and E7 is added as "[C]He[E7]llo".
    const Case cases[] = {
        {"first character of a chord", 0, 0, 0, true, chord("C"), "Change",
         "[E7]Hello [Xyz]world [G]again\nplain"},
        {"later character", 0, 0, 2, false, chord("Dm"), "Place", "[C]He[E7]llo [Xyz]world [G]again\nplain"},
        {"a mark that is no chord", 0, 1, 0, true, chord("Dm"), "Change",
         "[C]Hello [E7]world [G]again\nplain"},
        {"a chordless cell", 1, 0, 0, false, chord("Dm"), "Place", "[C]Hello [Xyz]world [G]again\n[E7]plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each commit edits the sheet, so the text is put back before the next cell is read.
        book.lyrics = "[C]Hello [Xyz]world [G]again\nplain";
        const CellRef ref = cell(c.line, c.index);
        picks.target = LyricTarget{c.line, c.index, c.character};
        EXPECT_TRUE(CellRules::showsPicker(picks.target(), ref));
        const CellRules::Picker setup = CellRules::picker(ref, picks.target(), book);
        EXPECT_EQ(setup.change, c.change);
        EXPECT_EQ(setup.initial, c.initial);
        EXPECT_EQ(setup.actionTitle, QString::fromLatin1(c.title));
        // The setup decides between replacing the mark and adding one at the target's character.
        // Committing then clears the target, which closes the picker.
        CellRules::commitPicker(book, picks, ref, setup, chord("E7"));
        EXPECT_EQ(book.lyrics(), c.afterCommit);
        EXPECT_EQ(picks.target(), std::nullopt);
    }
    // Only the cell the target names shows the picker, and closing it clears only its own target.
    book.lyrics = "[C]Hello [Xyz]world [G]again\nplain";
    picks.target = LyricTarget{0, 1, 3};
    // The target names cell 1 and its character does not matter here. Closing cell 0 must leave
    // it, or a picker closing late would also close the one just opened elsewhere.
    EXPECT_FALSE(CellRules::showsPicker(picks.target(), cell(0, 0)));
    CellRules::pickerClosed(picks, cell(0, 0));
    EXPECT_TRUE(picks.target());
    CellRules::pickerClosed(picks, cell(0, 1));
    EXPECT_FALSE(picks.target());
}

TEST_F(CellRulesTest, LabelClicksToggleThePickAndShowTheChord) {
    book.lyrics = "[G]Hello [C]world";
    CellRules::clickLabel(book, picks, cell(0, 1), nullptr);
    EXPECT_EQ(picks.picked(), (LyricTarget{0, 1, 0}));
    EXPECT_EQ(book.current(), chord("C"));
    EXPECT_TRUE(book.visible());

    // Another chord is shown and the panel hidden before the second click, so finding C visible
    // again proves that this click did it.
    book.show(chord("G"));
    book.visible = false;
    CellRules::clickLabel(book, picks, cell(0, 1), nullptr);
    EXPECT_EQ(picks.picked(), std::nullopt);
    EXPECT_EQ(book.current(), chord("C")); // shown again on un-picking
    EXPECT_TRUE(book.visible());

    // Another label takes the pick over.
    picks.picked = LyricTarget{0, 0, 0};
    CellRules::clickLabel(book, picks, cell(0, 1), nullptr);
    EXPECT_EQ(picks.picked(), (LyricTarget{0, 1, 0}));

    // With a line action only that runs.
    int aligned = 0;
    CellRules::clickLabel(book, picks, cell(0, 0), [&] { ++aligned; });
    EXPECT_EQ(aligned, 1);
    // The pick still names cell 1 although the label of cell 0 was clicked, so the line action
    // leaves picks alone.
    EXPECT_EQ(picks.picked(), (LyricTarget{0, 1, 0}));
}

TEST_F(CellRulesTest, AnEmptyCellKeepsItsLabelAndMenu) {
    // Two marks side by side leave the first cell with a chord but no text.
    book.lyrics = "[G][C]word";
    const CellRef empty = cell(0, 0);
    ASSERT_EQ(empty.cell.text, "");
    ASSERT_EQ(empty.cell.chord, "G");
    // Its text row shows one space and nothing lands on it.
    struct NoMetrics final : LyricMetrics {
        std::vector<double> boundaries(std::string_view, double) const override { return {0, 7}; }
        double chordTextWidth(std::string_view, double) const override { return 0; }
    } metrics;
    const std::optional<int> under = LyricType::character(3, empty.cell.text, 24, metrics);
    EXPECT_EQ(under, std::nullopt);
    book.placing = chord("Am");
    // Am is armed, but with no character under the pointer the click places nothing.
    CellRules::clickText(book, picks, empty, under, nullptr);
    EXPECT_EQ(book.lyrics(), "[G][C]word");

    const ChordDrag drag = CellRules::startDrag(book, empty);
    EXPECT_EQ(drag.payload(), "fretvane-chord:G@0:0");
    EXPECT_EQ(book.dragged, "G");
    CellRules::clickLabel(book, picks, empty, nullptr);
    EXPECT_EQ(picks.picked(), (LyricTarget{0, 0, 0}));
    // The three entries are the same number a chord over a word gets without syncing, so the chord
    // can still be changed or removed.
    EXPECT_EQ(CellRules::menu(empty, false).size(), 3u);
}

TEST_F(CellRulesTest, DragsCarryTheSourceAndTheCanonicalName) {
    // The payload keeps the spelling of the sheet without the space at its end, while the book
    // gets the canonical name: "c#m7" becomes "C#m7". A mark that is no chord goes unchanged into
    // both.
    book.lyrics = "[c#m7 ]ab [Xyz]cd";
    EXPECT_EQ(CellRules::startDrag(book, cell(0, 0)).payload(), "fretvane-chord:c#m7@0:0");
    EXPECT_EQ(book.dragged, "C#m7");
    EXPECT_EQ(CellRules::startDrag(book, cell(0, 1)).payload(), "fretvane-chord:Xyz@0:1");
    EXPECT_EQ(book.dragged, "Xyz");
}

TEST_F(CellRulesTest, RemovingCutsOnlyAMarkThatIsStillThere) {
    book.lyrics = "[Chorus]\n[G]Hello [C]world";
    CellRules::removeChord(book, cell(1, 1));
    EXPECT_EQ(book.lyrics(), "[Chorus]\n[G]Hello world");
    // Taken while the line still begins with "[G]" and used after the text has changed, like a
    // menu left open during an edit. Removing must compare with the present text, or it would cut
    // letters of the new line.
    CellRef stale = cell(1, 0);
    book.lyrics = "[Chorus]\nab";
    CellRules::removeChord(book, stale); // the mark at 0 is gone: "ab" is too short for it
    EXPECT_EQ(book.lyrics(), "[Chorus]\nab");
    stale.line = 7;
    CellRules::removeChord(book, stale);
    EXPECT_EQ(book.lyrics(), "[Chorus]\nab");
}

TEST_F(CellRulesTest, MenuEntriesFollowTheCell) {
    book.lyrics = "[G]Hello world";
    struct Case {
        int index;
        bool sync;
        std::vector<QString> titles;
        std::vector<bool> dividers;
    };
    // Index 0 is "Hello" with its chord and index 1 is "world" without one, so the second has
    // nothing to remove. With `sync` set, an entry for timing the line appears. The dividers set
    // the line's entries apart from the chord's.
    const Case cases[] = {
        {0, false, {"Change Chord…", "Remove Chord", "Add Tab Below This Line"}, {false, false, true}},
        {0,
         true,
         {"Change Chord…", "Remove Chord", "This Line Starts Now", "Add Tab Below This Line"},
         {false, false, true, true}},
        {1, false, {"Add Chord…", "Add Tab Below This Line"}, {false, true}},
    };
    for (const Case& c : cases) {
        const auto entries = CellRules::menu(cell(0, c.index), c.sync);
        ASSERT_EQ(entries.size(), c.titles.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].title, c.titles[i]);
            EXPECT_EQ(entries[i].dividerBefore, c.dividers[i]);
            // Checked in both directions: the removing entry is marked destructive and no other
            // entry is.
            EXPECT_EQ(entries[i].destructive, entries[i].action == CellRules::MenuAction::remove);
        }
    }
    // The menu opens the picker on character 0, the place where a chord already on the cell would
    // be changed rather than joined by a second one.
    CellRules::openPicker(picks, cell(0, 1));
    EXPECT_EQ(picks.target(), (LyricTarget{0, 1, 0}));
}

TEST_F(CellRulesTest, WhatACellShows) {
    book.lyrics = "[G]Hello [C]world\nno chords here\n[Verse]";
    // A chord row needs at least one chord in the line, so plain lyrics and a heading have none.
    EXPECT_TRUE(CellRules::hasChordRow(book.sheet().lines[0]));
    EXPECT_FALSE(CellRules::hasChordRow(book.sheet().lines[1]));
    EXPECT_FALSE(CellRules::hasChordRow(book.sheet().lines[2]));

    // Labels: lit when sounding, or when current without a line action; flashing when flashed.
    book.show(chord("C"));
    book.flashed = chord("G");
    using Label = CellRules::Label;
    // The two flags say whether the chord sounds and whether the line has an action. The result
    // holds the text, the parsed chord, lit and flashing. C is the current chord, so it is lit
    // without sounding until a line action takes that away. G is lit because it sounds. "N.C."
    // keeps its text but has no chord.
    EXPECT_EQ(CellRules::label("C", book, false, false), (Label{"C", chord("C"), true, false}));
    EXPECT_EQ(CellRules::label("C", book, false, true), (Label{"C", chord("C"), false, false}));
    EXPECT_EQ(CellRules::label("G", book, true, true), (Label{"G", chord("G"), true, true}));
    EXPECT_EQ(CellRules::label("Bb7", book, false, false), (Label{"B♭7", chord("Bb7"), false, false}));
    EXPECT_EQ(CellRules::label("N.C.", book, true, false), (Label{"N.C.", std::nullopt, true, false}));

    // Tints: the picker's cell, else a hovered one without a ghost chord.
    const CellRef first = cell(0, 0);
    const LyricTarget elsewhere{0, 1, 0};
    // After the target and the cell come hovered and ghost. The picker's cell gets the stronger
    // tint whichever character is targeted and wins over both flags. Hovering gives the weaker
    // tint, and a ghost chord takes that away.
    EXPECT_EQ(CellRules::tint(LyricTarget{0, 0, 3}, first, false, false), 0.16);
    EXPECT_EQ(CellRules::tint(LyricTarget{0, 0, 3}, first, true, true), 0.16);
    EXPECT_EQ(CellRules::tint(elsewhere, first, true, false), 0.08);
    EXPECT_EQ(CellRules::tint(std::nullopt, first, true, true), 0.0);
    EXPECT_EQ(CellRules::tint(LyricTarget{1, 0, 0}, first, false, false), 0.0);

    // Ghosts: the dragged chord while a drag is over, else the armed one.
    EXPECT_EQ(CellRules::ghost(true, std::string("C#m7"), chord("G")), "C♯m7");
    EXPECT_EQ(CellRules::ghost(true, std::string("Xyz"), chord("G")), "Xyz");
    // While a drag is over the cell, an unknown dragged chord gives no ghost; the armed chord is
    // not shown in its stead.
    EXPECT_EQ(CellRules::ghost(true, std::nullopt, chord("G")), std::nullopt);
    EXPECT_EQ(CellRules::ghost(false, std::string("C"), chord("Bb")), "B♭");
    EXPECT_EQ(CellRules::ghost(false, std::string("C"), std::nullopt), std::nullopt);
    EXPECT_EQ(CellRules::hoverAim(true, 3), 3);
    EXPECT_EQ(CellRules::hoverAim(false, 3), std::nullopt);

    // The aim: the character's box, at least 4 wide, and the ghost where a label would stand.
    const std::vector<double> edges{0, 10, 12, 30};
    using Aim = CellRules::Aim;
    // The second character is 2 wide, so its box is widened to 4 and still starts at 10. The ghost
    // stands 3 to the left of the box, at 7. Index 3 has only a left edge, so there is no
    // character to aim at.
    EXPECT_EQ(CellRules::aim(0, true, edges, 20), (Aim{0, 10, -3, -19.6}));
    EXPECT_EQ(CellRules::aim(1, true, edges, 20), (Aim{10, 4, 7, -19.6}));
    EXPECT_EQ(CellRules::aim(3, true, edges, 20), std::nullopt);
    EXPECT_EQ(CellRules::aim(1, false, edges, 20), std::nullopt);
    EXPECT_EQ(CellRules::aim(std::nullopt, true, edges, 20), std::nullopt);
}

TEST_F(CellRulesTest, TipsNameTheChord) {
    book.lyrics = "[G]Hello";
    // With the first argument true there is no tip, even on a cell that has a chord.
    EXPECT_EQ(CellRules::textTip(true, true), QString());
    EXPECT_EQ(CellRules::textTip(false, true), QStringLiteral("Click to change this chord"));
    EXPECT_EQ(CellRules::textTip(false, false), QStringLiteral("Click to put a chord above this word"));
    EXPECT_EQ(CellRules::labelTip("C#m7"),
              QStringLiteral("C♯ minor 7th. Click to pick it, then press Delete to remove it or drag it to "
                             "another character."));
    // A mark that is no chord has no spoken name, so the tip is the mark alone.
    EXPECT_EQ(CellRules::labelTip("N.C."), QStringLiteral("N.C."));
    // The new language applies to the very next call, with no need to rebuild the book.
    installTranslations(QStringLiteral("zh-Hans"));
    EXPECT_TRUE(CellRules::labelTip("C").startsWith(localizedSpokenName(chord("C")) + QStringLiteral("。")));
    EXPECT_EQ(CellRules::menu(cell(0, 0), false).back().title, QStringLiteral("在这一行下方添加六线谱"));
    installTranslations(QStringLiteral("none"));
}

TEST(SheetRows, CellsFlowAndRowsReportTheirSpans) {
    using CellRules::flow;
    using P = std::vector<std::pair<double, double>>;
    // Two cells of 30 fill 60 of the 70. A third would reach 90, so it starts a new row at 10 + 4
    // = 14, the row height plus the gap.
    EXPECT_EQ(flow({{30, 10}, {30, 10}, {30, 10}}, 70, 4), (P{{0, 0}, {30, 0}, {0, 14}}));
    EXPECT_EQ(flow({{100, 10}, {30, 10}}, 70, 4), (P{{0, 0}, {0, 14}})); // too wide: alone on its row
    EXPECT_EQ(flow({{35, 10}, {35, 10}}, 70, 4), (P{{0, 0}, {35, 0}}));  // exactly full
    EXPECT_EQ(flow({}, 70, 4), P{});

    SheetSpans spans = rowSpan(3, 10, 40);
    // The end, 20, lies before the start, 50, and is raised to it, so the span is empty instead of
    // negative.
    mergeSpans(spans, rowSpan(5, 50, 20));
    EXPECT_EQ(spans.at(5), (std::pair<double, double>{50, 50}));
    // A newer span for the same line replaces the old one: 10 to 40 becomes 12 to 44, not 10 to
    // 44.
    mergeSpans(spans, rowSpan(3, 12, 44));
    EXPECT_EQ(spans.at(3), (std::pair<double, double>{12, 44}));
    EXPECT_EQ(spans.size(), 2u);

    EXPECT_EQ(CellRules::spring(0), 0);
    // The curve is nearly at its goal after 0.3 but still below 1, so at that point it has not
    // overshot.
    EXPECT_GT(CellRules::spring(0.3), 0.98);
    EXPECT_LT(CellRules::spring(0.3), 1.0);
    EXPECT_LT(CellRules::spring(0.1), CellRules::spring(0.2));
}

} // namespace

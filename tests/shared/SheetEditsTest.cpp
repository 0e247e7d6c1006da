#include "notation/Tab.h"
#include "sheet/LyricSheet.h"
#include "sheet/LyricType.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fv::LyricCell;
using fv::LyricSheet;

LyricCell cellOf(const std::string& text, int line, std::size_t index) {
    return LyricSheet::cells(fv::splitLines(text)[static_cast<std::size_t>(line)]).at(index);
}

TEST(SheetEdits, PlaceChordOnCJK) {
    const std::string one = LyricSheet::placeChord("G", 0, 2, "春夏秋冬");
    EXPECT_EQ(one, "春夏[G]秋冬");
    const std::string replaced = LyricSheet::placeChord("C", 0, 5, one); // the character already had a chord
    EXPECT_EQ(replaced, "春夏[C]秋冬");
    EXPECT_EQ(LyricSheet::placeChord("D", 0, 3, replaced), replaced); // inside "[C]"
}

TEST(SheetEdits, PlaceChordByPosition) {
    struct Case {
        const char* chord;
        int line;
        int at;
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"Am", 1, 3, "title\nHello world", "title\nHel[Am]lo world"},
        {"Am", 9, 0, "abc", "abc"},
        {"Am", -1, 0, "abc", "abc"},
        {"", 0, 1, "abc", "abc"},
        {"G", 0, 99, "abc", "abc[G]"},          // past the end: at the end
        {"G", 0, -5, "abc", "[G]abc"},          // before the start: at the start
        {"G", 1, 0, "a\r\n\nb", "a\r\n[G]\nb"}, // only "\n" splits lines; the rest stays byte for byte
        {"F", 0, 1, "👍🏽x", "👍🏽[F]x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LyricSheet::placeChord(c.chord, c.line, c.at, c.text), c.result);
    }
}

TEST(SheetEdits, SetChordChangesOrRemovesAMark) {
    const std::string text = "x\n[Am]Hello [ G ]world";
    const LyricCell g = cellOf(text, 1, 1);
    ASSERT_EQ(g.chord, "G");
    EXPECT_EQ(LyricSheet::setChord(std::nullopt, 1, g, text), "x\n[Am]Hello world");
    EXPECT_EQ(LyricSheet::setChord(std::string(), 1, g, text), "x\n[Am]Hello world");
    EXPECT_EQ(LyricSheet::setChord(std::string("D7"), 1, g, text), "x\n[Am]Hello [D7]world");
    EXPECT_EQ(LyricSheet::setChord(std::string("D7"), 2, g, text), text);

    // A cell whose mark no longer fits is not removed; the chord goes at its text's offset.
    LyricCell stale = g;
    stale.chordStart = 40;
    EXPECT_EQ(LyricSheet::setChord(std::string("E"), 1, stale, text), "x\n[Am]Hello [ G ][E]world");
    stale.offset = 400;
    EXPECT_EQ(LyricSheet::setChord(std::string("E"), 1, stale, text), "x\n[Am]Hello [ G ]world[E]");
}

TEST(SheetEdits, MoveChord) {
    struct Case {
        const char* text;
        int fromLine;
        std::size_t cell;
        int toLine;
        int at;
        const char* result;
    };
    const Case cases[] = {
        {"[G]春夏秋冬", 0, 0, 0, 5, "春夏[G]秋冬"},
        {"春夏[G]秋冬", 0, 2, 0, 0, "[G]春夏秋冬"},
        {"[G]春夏秋冬\n春夏秋冬", 0, 0, 1, 1, "春夏秋冬\n春[G]夏秋冬"},
        {"[G]春[C]夏秋", 0, 0, 0, 7, "春[G]夏秋"}, // onto a chord: takes its place
        {"[G]春[C]夏秋", 0, 0, 0, 5, "春[C]夏秋"}, // into another chord's brackets: lost
        {"[G]春夏", 0, 0, 0, 3, "[G]春夏"},        // dropped where it stands
        {"春夏", 0, 0, 0, 1, "春夏"},              // a cell without a chord
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LyricCell source = cellOf(c.text, c.fromLine, c.cell);
        EXPECT_EQ(LyricSheet::moveChord(c.fromLine, source, c.toLine, c.at, c.text), c.result);
    }
    // From a line that no longer exists: nothing is removed, the chord is still placed.
    const LyricCell g = cellOf("[G]ab", 0, 0);
    EXPECT_EQ(LyricSheet::moveChord(5, g, 0, 1, "ab"), "a[G]b");
    // A stale mark that no longer fits stays, and the target does not shift for it.
    LyricCell stale = g;
    stale.chordStart = 10;
    stale.offset = 13;
    EXPECT_EQ(LyricSheet::moveChord(0, stale, 0, 2, "abcd"), "ab[G]cd");
}

fv::TabBlock block3(const char* a, const char* b, const char* c) {
    const std::vector<std::string> lines = {a, b, c};
    return *fv::TabBlock::read(lines, 0);
}

TEST(SheetEdits, SetTabReplacesOrDeletes) {
    const std::string text = "a\n\ne|---|\nB|---|\nG|---|\n\nb";
    EXPECT_EQ(LyricSheet::setTab(std::nullopt, 2, text), "a\n\nb");
    EXPECT_EQ(LyricSheet::setTab(std::nullopt, 0, text), text); // no block starts there
    EXPECT_EQ(LyricSheet::setTab(std::nullopt, 99, text), text);

    fv::TabBlock longer = block3("e|-----|", "B|--1--|", "G|-----|");
    longer.labels.push_back("D");
    longer.rows.push_back(fv::text::characters("--2--|"));
    EXPECT_EQ(LyricSheet::setTab(longer, 2, text), "a\n\ne|-----|\nB|--1--|\nG|-----|\nD|--2--|\n\nb");

    // Deleting a block between text lines leaves the lines around it.
    EXPECT_EQ(LyricSheet::setTab(std::nullopt, 1, "x\ne|---|\nB|---|\nG|---|\ny"), "x\ny");
    // A block with a words line starts at the words line.
    EXPECT_EQ(LyricSheet::setTab(std::nullopt, 0, " Am\ne|---|\nB|---|\nG|---|\nz"), "z");
}

TEST(SheetEdits, AddTab) {
    const fv::TabBlock block = block3("e|---|", "B|---|", "G|---|");
    EXPECT_EQ(LyricSheet::addTab(block, std::nullopt, ""), (LyricSheet::Added{"e|---|\nB|---|\nG|---|", 0}));
    EXPECT_EQ(LyricSheet::addTab(block, std::nullopt, "Intro\n\n"),
              (LyricSheet::Added{"Intro\n\ne|---|\nB|---|\nG|---|", 2}));
    // After a chosen line, with blank lines put around the block where needed.
    EXPECT_EQ(LyricSheet::addTab(block, 0, "one\ntwo"),
              (LyricSheet::Added{"one\n\ne|---|\nB|---|\nG|---|\n\ntwo", 2}));
    EXPECT_EQ(LyricSheet::addTab(block, 0, "one\n\ntwo"),
              (LyricSheet::Added{"one\n\ne|---|\nB|---|\nG|---|\n\ntwo", 2}));
    // After a line that starts a block: after the whole block.
    EXPECT_EQ(LyricSheet::addTab(block, 1, "x\nA|---|\nD|---|\nE|---|\ny").text,
              "x\nA|---|\nD|---|\nE|---|\n\ne|---|\nB|---|\nG|---|\n\ny");
    // A line past the end: at the end.
    EXPECT_EQ(LyricSheet::addTab(block, 7, "x").line, 2);
}

TEST(SheetEdits, ChordSlots) {
    const auto textWidth = [](std::string_view t) { return 20.0 * static_cast<double>(fv::text::count(t)); };
    const auto chordWidth = [](std::string_view c) {
        return 15.0 * static_cast<double>(fv::text::count(c)) + 5;
    };
    struct Case {
        const char* line;
        std::vector<double> slots;
    };
    const Case cases[] = {
        {"[Am]春夏秋", {0, 0, 0}},
        {"[Am]春[G]夏", {35, 20}},
        {"[F#m7]春夏[G]秋", {45, 0, 20}},
        {"春[Am]夏", {0, 35}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(LyricSheet::chordSlots(LyricSheet::cells(c.line), textWidth, chordWidth), c.slots);
    }
}

// Fixed advances: 10 points a character at size 10, 6 for the chord font.
struct FixedMetrics final : fv::LyricMetrics {
    std::vector<double> boundaries(std::string_view text, double size) const override {
        std::vector<double> x{0};
        for (std::size_t i = 0; i < fv::text::count(text); ++i)
            x.push_back(x.back() + size);
        lastMeasured = std::string(text);
        return x;
    }
    double chordTextWidth(std::string_view text, double size) const override {
        lastChord = std::string(text);
        return 0.55 * size * static_cast<double>(fv::text::count(text));
    }
    mutable std::string lastMeasured, lastChord;
};

TEST(LyricType, MeasuresAsTheCellDraws) {
    const FixedMetrics metrics;
    EXPECT_EQ(fv::LyricType::edges("", 10, metrics), (std::vector<double>{0, 10}));
    EXPECT_EQ(fv::LyricType::edges("a b", 10, metrics).size(), 4u);
    EXPECT_EQ(metrics.lastMeasured, "a\u00A0b");

    // "F#m7" shows as "F♯m7": 4 characters of 5.5 points, 22, plus 3 and 3 (0.3 × 10).
    EXPECT_DOUBLE_EQ(fv::LyricType::chordWidth("F#m7", 10, metrics), 28);
    EXPECT_EQ(metrics.lastChord, "F\u266Fm7");
    EXPECT_DOUBLE_EQ(fv::LyricType::chordWidth("x", 10, metrics), 6 + 3 + 3); // 5.5 rounded up
    EXPECT_EQ(metrics.lastChord, "x");

    // The chord of "[F#m7]ab cd" (28 wide) first uses the 20 points over "cd".
    EXPECT_EQ(fv::LyricType::chordSlots(LyricSheet::cells("[F#m7]ab cd"), 10, metrics),
              (std::vector<double>{8, 0}));
    EXPECT_EQ(fv::LyricType::chordSlots(LyricSheet::cells("[F#m7]a[G]b"), 10, metrics),
              (std::vector<double>{28, 12}));
}

} // namespace

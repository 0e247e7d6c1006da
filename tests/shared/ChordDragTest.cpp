// Dragged chords as text, read back from the sheet, the chord panel and other programs, and the character
// a pointer lands on in a cell's text, on fixed advances.
#include "sheet/ChordDrag.h"
#include "sheet/LyricType.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using fv::ChordDrag;
using fv::LyricTarget;

TEST(ChordDrag, PayloadNamesTheSourceCellButNotItsCharacter) {
    EXPECT_EQ((ChordDrag{"Am7", std::nullopt}.payload()), "fretvane-chord:Am7");
    EXPECT_EQ((ChordDrag{"Am7", LyricTarget{4, 2, 5}}.payload()), "fretvane-chord:Am7@4:2");
    EXPECT_EQ((ChordDrag{"Cfoo", LyricTarget{-1, 0, 0}}.payload()), "fretvane-chord:Cfoo@-1:0");
}

TEST(ChordDrag, ReadsDragTexts) {
    struct Case {
        std::string text;
        std::optional<ChordDrag> read;
    };
    const auto drag = [](std::string chord, std::optional<LyricTarget> from = std::nullopt) {
        return std::optional<ChordDrag>(ChordDrag{std::move(chord), from});
    };
    const Case cases[] = {
        {"fretvane-chord:Am7", drag("Am7")},
        {"fretvane-chord:Am7@4:2", drag("Am7", LyricTarget{4, 2, 0})},
        // A source needs exactly two integers; anything else reads without one.
        {"fretvane-chord:Am7@4", drag("Am7")},
        {"fretvane-chord:Am7@4:2:9", drag("Am7")},
        {"fretvane-chord:Am7@", drag("Am7")},
        {"fretvane-chord:Am7@x:4::2", drag("Am7", LyricTarget{4, 2, 0})},
        {"fretvane-chord:Am7@+4:-2", drag("Am7", LyricTarget{4, -2, 0})},
        {"fretvane-chord:Am7@99999999999:2", drag("Am7")},
        // Split once at "@": the rest of a second "@" is no integer.
        {"fretvane-chord:Am7@4:2@5", drag("Am7")},
        // The only piece, "4:2", is no chord.
        {"fretvane-chord:@4:2", std::nullopt},
        {"fretvane-chord:", std::nullopt},
        {"fretvane-chord:H7", std::nullopt},
        // After the prefix a chord is kept as written, known quality or not.
        {"fretvane-chord:C#maj7", drag("C#maj7")},
        {"fretvane-chord:cmaj7", drag("cmaj7")},
        {"fretvane-chord:Cfoo", drag("Cfoo")},
        {"fretvane-chord:Cwhatever-it-is-that-runs-on", drag("Cwhatever-it-is-that-runs-on")},
        {"Fretvane-chord:Am7", std::nullopt},
        // Plain text from other programs: trimmed, at most 20 characters, a known quality, rewritten.
        {"  G7 ", drag("G7")},
        {"\tBbm7\n", drag("Bbm7")},
        {"C♯m7", drag("C#m7")},
        {"Cmin7", drag("Cm7")},
        {"Cfoo", std::nullopt},
        {"C" + std::string(19, ' ') + "m", std::nullopt}, // 21 characters
        {"C" + std::string(18, ' ') + "m", drag("Cm")},   // 20
        {"fretvane-chord:C" + std::string(19, ' ') + "m", drag("C" + std::string(19, ' ') + "m")},
        {"Cmaj7/G" + std::string(30, ' '), drag("Cmaj7/G")}, // trimmed before counting
        {"hello", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ChordDrag::read(c.text), c.read);
    }
}

// Chord texts that would split, shift or corrupt the sheet's lines if they were written into a mark.
TEST(ChordDrag, RefusesTextsThatWouldRewriteTheSheet) {
    const std::string hostile[] = {
        "fretvane-chord:G]",
        "fretvane-chord:G[x",
        "fretvane-chord:G\nthe end",
        "fretvane-chord:G\r",
        "fretvane-chord:{title:x}",
        "fretvane-chord:G{title:x}",
        "fretvane-chord:G}",
        "fretvane-chord:G\t7",
        "fretvane-chord:G\u2028x",
        "fretvane-chord:G\u0085",
        "fretvane-chord:G\x01",
        "fretvane-chord:G\x7F",
        "fretvane-chord:G]@1:2",
        "G]",
        "G7\n{x}",
        "G\n7",
        "C{x}",
        // U+06DD joins the "]" after it into one character: the mark would never close.
        "fretvane-chord:G\u06DD",
        "G\u06DD",
    };
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ChordDrag::read(text), std::nullopt);
    }
    // Blanks inside a chord are no danger.
    EXPECT_EQ(ChordDrag::read("fretvane-chord:C add9"), (ChordDrag{"C add9", std::nullopt}));
}

TEST(ChordDrag, TargetsHashOverAllFields) {
    const std::unordered_set<LyricTarget> set{{1, 2, 3}, {1, 2, 0}, {2, 1, 3}, {1, 2, 3}};
    EXPECT_EQ(set.size(), 3u);
}

// Fixed advances of 10 points a character at size 10.
struct FixedMetrics final : fv::LyricMetrics {
    std::vector<double> boundaries(std::string_view text, double size) const override {
        std::vector<double> x{0};
        for (std::size_t i = 0; i < fv::text::count(text); ++i)
            x.push_back(x.back() + size);
        return x;
    }
    double chordTextWidth(std::string_view, double) const override { return 0; }
};

TEST(LyricType, CharacterUnderThePointerIsAlwaysAVisibleOne) {
    const FixedMetrics metrics;
    struct Case {
        std::string text;
        double x;
        std::optional<int> character;
    };
    const Case cases[] = {
        {"", 0, std::nullopt},
        {"", 50, std::nullopt},
        {"   ", 15, std::nullopt},
        {"\u3000 ", 5, std::nullopt}, // ideographic space and a space: nothing shows
        {"  ab", -5, 2},              // left of everything: the first visible one
        {"  ab", 0, 2},
        {"a b", 15, 2},  // over the space: the next word
        {"ab ", 100, 1}, // right of the end: the last visible one
        {"ab  ", 25, 1},
        {"abc", 10, 1}, // on a boundary: the character that starts there
        {"abc", 9.99, 0},
        {"e\u0301f", 12, 1}, // e with a combining accent is one character
        {"春夏", 15, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.x));
        EXPECT_EQ(fv::LyricType::character(c.x, c.text, 10, metrics), c.character);
    }
}

} // namespace

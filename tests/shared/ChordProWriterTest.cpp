/*
 * Checks how a lyric sheet and a chord progression are written as one ChordPro text, and that this
 * text can be read back. Most tests build a Progression with progressionOf, pass it to
 * SheetFile::grid or SheetFile::chordPro and compare the exact text, blank lines included. The
 * later tests also send the result through decode, parse and LyricSheet, so writer and reader have
 * to agree: a change to the written form usually needs a matching change in the reader.
 */
#include "sheet/LyricSheet.h"
#include "sheet/SheetFile.h"
#include "song/Progression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using fv::Progression;
namespace SheetFile = fv::SheetFile;

// The defaults give the "{tempo: 90}" and "{time: 4/4}" lines seen in many expected texts. Those
// lines are written only when the progression has chords; an empty text leaves them out along with
// the grid.
Progression progressionOf(std::string text, double bpm = 90, int beats = 4) {
    Progression p;
    p.text = std::move(text);
    p.bpm = bpm;
    p.beatsPerBar = beats;
    return p;
}

// The opening line for a progression in four beats. The shape is bars per row by beats per bar, so
// other beat counts need another string.
const std::string kGridStart = "{start_of_grid label=\"Progression\" shape=\"4x4\"}";

// A bar has one cell per beat, and chords spread evenly over the cells with "." for a held beat.
// With more chords than beats, neighbours share a cell joined by "~": five chords in four beats
// give "F~G C D E". A bar equal to the one before becomes "%", a row holds four bars, and a beat
// count of 0 is treated as 1.
TEST(ChordProGrid, Rows) {
    EXPECT_EQ(SheetFile::grid(progressionOf("C G | Am | Am | F G C D E")),
              (std::vector<std::string>{"| C . G . | Am . . . | % . . . | F~G C D E |"}));
    EXPECT_EQ(SheetFile::grid(progressionOf("A | B | C | D | E")),
              (std::vector<std::string>{"| A . . . | B . . . | C . . . | D . . . |", "| E . . . |"}));
    EXPECT_EQ(SheetFile::grid(progressionOf("C G Am | D", 90, 3)),
              (std::vector<std::string>{"| C G Am | D . . |"}));
    EXPECT_EQ(SheetFile::grid(progressionOf("C | C", 90, 1)), (std::vector<std::string>{"| C | % |"}));
    EXPECT_EQ(SheetFile::grid(progressionOf("C G | D", 90, 0)), (std::vector<std::string>{"| C~G | D |"}));
    EXPECT_TRUE(SheetFile::grid(progressionOf("N.C. x2")).empty());
}

TEST(ChordProWriter, SheetTitleAndProgression) {
    EXPECT_EQ(SheetFile::chordPro("Hello [C]world", "My Song", progressionOf("C G | Am F")),
              "{title: My Song}\n{tempo: 90}\n{time: 4/4}\n\nHello [C]world\n\n" + kGridStart +
                  "\n| C . G . | Am . F . |\n{end_of_grid}\n");
    EXPECT_EQ(SheetFile::chordPro("Hello [C]world", std::nullopt, progressionOf("")), "Hello [C]world\n");
    EXPECT_EQ(SheetFile::chordPro("", std::nullopt, progressionOf("G")),
              "{tempo: 90}\n{time: 4/4}\n\n\n" + kGridStart + "\n| G . . . |\n{end_of_grid}\n");
    // A title of blanks counts as no title, and the blank lines at the end of the sheet shrink to
    // a single line end.
    EXPECT_EQ(SheetFile::chordPro("words\n\n  \n", "  ", progressionOf("")), "words\n");
}

TEST(ChordProWriter, HeaderPlacement) {
    // A title in the sheet wins and the header follows it directly.
    EXPECT_EQ(SheetFile::chordPro("{title: Old}\n{artist: X}\nla", "New", progressionOf("G")),
              "{title: Old}\n{tempo: 90}\n{time: 4/4}\n{artist: X}\nla\n\n" + kGridStart +
                  "\n| G . . . |\n{end_of_grid}\n");
    // Above a metadata directive, without a blank line; above the body, with one.
    EXPECT_EQ(SheetFile::chordPro("{artist: X}", "T", progressionOf("")), "{title: T}\n{artist: X}\n");
    // Comments, section starts and chorus calls are directives too, but they belong to the body,
    // so they are set off from the header by a blank line just as lyrics are.
    for (const char* first : {"{c: Intro}", "{start_of_verse}", "{sov}", "{chorus}", "lyrics"}) {
        SCOPED_TRACE(first);
        EXPECT_EQ(SheetFile::chordPro(first, "T", progressionOf("")),
                  std::string("{title: T}\n\n") + first + "\n");
    }
}

// The tempo is rounded first and then kept only from 1 to 999: 0.5 becomes 1 and stays, while
// 999.5 becomes 1000 and is dropped, as are NaN and infinity. Beats are held between 1 and 12
// instead of being dropped, so -3 gives 1/4. Six beats are written as 6/8, the other counts here
// over 4.
TEST(ChordProWriter, TempoAndTime) {
    struct Case {
        double bpm;
        int beats;
        const char* header;
    };
    const Case cases[] = {
        {92.5, 4, "{tempo: 93}\n{time: 4/4}\n"},
        {92.4, 4, "{tempo: 92}\n{time: 4/4}\n"},
        {120, 6, "{tempo: 120}\n{time: 6/8}\n"},
        {120, 3, "{tempo: 120}\n{time: 3/4}\n"},
        {0.2, 4, "{time: 4/4}\n"},
        {0.5, 4, "{tempo: 1}\n{time: 4/4}\n"},
        {-120, 4, "{time: 4/4}\n"},
        {999.4, 4, "{tempo: 999}\n{time: 4/4}\n"},
        {999.5, 4, "{time: 4/4}\n"},
        {1e9, 4, "{time: 4/4}\n"},
        {std::nan(""), 4, "{time: 4/4}\n"},
        {std::numeric_limits<double>::infinity(), 2, "{time: 2/4}\n"},
        {100, -3, "{tempo: 100}\n{time: 1/4}\n"},
        {100, 1'000'000'000, "{tempo: 100}\n{time: 12/4}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm);
        const std::string written = SheetFile::chordPro("", std::nullopt, progressionOf("C", c.bpm, c.beats));
        // The added line end demands a blank line right after the expected header, so an extra
        // directive there fails the test.
        EXPECT_TRUE(written.starts_with(std::string(c.header) + "\n")) << written;
    }
    EXPECT_NE(SheetFile::chordPro("", std::nullopt, progressionOf("C", 120, 6)).find("shape=\"4x6\""),
              std::string::npos);
}

// Bare tab lines are wrapped in a tab section and a bracketed heading becomes a comment. Lines
// that already are directives stay as they are, so a tab inside {sot} and {eot} is not wrapped
// twice.
TEST(ChordProWriter, TabsAndHeadings) {
    const std::string tab = "e|---0---|\nB|---1---|\nG|---0---|";
    EXPECT_EQ(SheetFile::chordPro("[Chorus]\n" + tab + "\n{c: Chorus}", std::nullopt, progressionOf("")),
              "{comment: Chorus}\n{start_of_tab}\n" + tab + "\n{end_of_tab}\n{c: Chorus}\n");
    EXPECT_EQ(SheetFile::chordPro("{sot}\n" + tab + "\n{eot}", std::nullopt, progressionOf("")),
              "{sot}\n" + tab + "\n{eot}\n");
    // Trailing blank lines of the sheet do not stand before the grid's own blank line.
    EXPECT_EQ(SheetFile::chordPro("la\n\n\n", std::nullopt, progressionOf("D")),
              "{tempo: 90}\n{time: 4/4}\n\nla\n\n" + kGridStart + "\n| D . . . |\n{end_of_grid}\n");
}

// The label decides which grid is replaced: the one named Progression goes and the new one is
// added at the end, while the Intro grid stays where it was. The sheet's tempo of 60 gives way to
// the progression's 90.
TEST(ChordProWriter, OldProgressionGridIsReplaced) {
    const std::string sheet =
        "{tempo: 60}\n{sog: Progression}\n| A . . . |\n{eog}\n{sog: Intro}\n| B . . . |\n{eog}\nla";
    EXPECT_EQ(SheetFile::chordPro(sheet, std::nullopt, progressionOf("C")),
              "{tempo: 90}\n{time: 4/4}\n\n{sog: Intro}\n| B . . . |\n{eog}\nla\n\n" + kGridStart +
                  "\n| C . . . |\n{end_of_grid}\n");
    // With an empty progression the sheet's own grid, tempo and time stay.
    EXPECT_EQ(SheetFile::chordPro(sheet, std::nullopt, progressionOf("")), sheet + "\n");
}

TEST(ChordProWriter, UnsafeTextCannotBreakTheFile) {
    // The lengths are passed by hand because the title holds a NUL, at which a plain C string
    // would end; its 18 characters include the "end" behind it.
    Progression p = progressionOf(std::string("C\x01x | D", 7));
    const std::string written = SheetFile::chordPro("la", std::string("Bad\ntitle}\r{x}\0end", 18), p);
    // A "}" would close the directive early and a line break would split it, so they become ")"
    // and a space. An opening "{" does no such harm and is kept.
    EXPECT_TRUE(written.starts_with("{title: Bad title) {x) end}\n")) << written;
    EXPECT_EQ(written.find('\0'), std::string::npos);
    EXPECT_EQ(written.find('\x01'), std::string::npos);

    const std::string heading = SheetFile::chordPro("[Intro}]", std::nullopt, progressionOf(""));
    EXPECT_EQ(heading, "{comment: Intro)}\n");

    // What was written reads back: the title whole on its line, the bars as they were.
    const fv::ImportedSheet read = SheetFile::parse(*SheetFile::decode(written));
    EXPECT_EQ(fv::LyricSheet(read.text).title, "Bad title) {x) end");
    EXPECT_EQ(read.progression, "Cx | D");
}

// Writing a sheet and reading it back keeps what the player made.
TEST(ChordProWriter, RoundTrip) {
    // The sheet mixes what has to survive: an artist line, bracketed headings, chords within Latin
    // and Japanese words, and a tab with a line of text and a chord above it.
    const std::string sheet =
        "{artist: Somebody}\n[Verse]\n[C]Hello [G/B]there my [Am]friend\n春[F]夏秋冬\n\n"
        " riff    G\ne|--0--|--3--|\nB|--1--|--0--|\nG|--2--|--0--|\nD|--2--|--0--|\n\n[Chorus]\n[F]la [C]la";
    struct Case {
        const char* progression;
        double bpm;
        int beats;
    };
    // The first and last progressions have bars with more chords than beats, which puts "~" in the
    // grid. The tempos are whole numbers, so rounding leaves them unchanged and they can be
    // compared exactly.
    const Case cases[] = {
        {"C G | Am | Am | F G C D E | D/F# | %", 20, 2},
        {"C | G", 400, 3},
        {"Am7 D7 | Gmaj7", 96, 4},
        {"Eb Bb | Cm | Ab Bb Eb Cm Bb Eb Gm", 123, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progression);
        const Progression p = progressionOf(c.progression, c.bpm, c.beats);
        const std::string written = SheetFile::chordPro(sheet, "Song", p);
        const auto decoded = SheetFile::decode(written);
        ASSERT_TRUE(decoded);
        const fv::ImportedSheet read = SheetFile::parse(*decoded);

        EXPECT_EQ(read.bpm, c.bpm);
        EXPECT_EQ(read.beatsPerBar, c.beats);
        ASSERT_TRUE(read.progression);
        // Compared as parsed bars, not as text, because spelling may change on the way: the
        // repeated Am is written as "%".
        EXPECT_EQ(Progression::parse(*read.progression), Progression::parse(c.progression));

        // The lyric and tab lines come back in order, and the title and headings with them.
        const auto content = [](const fv::LyricSheet& s) {
            // Only the kinds of non-blank lines are compared, since the writer adds blank lines
            // and turns "[Verse]" into a comment directive. Both forms must give the same kind.
            std::vector<fv::LyricLine::Kind> kinds;
            for (const auto& line : s.lines)
                if (!line.isBlank()) kinds.push_back(line.kind);
            return kinds;
        };
        // The grid is left out because the writer appended it; the original sheet has no
        // counterpart for its lines.
        const fv::LyricSheet before(sheet), after(read.textWithoutGrid);
        EXPECT_EQ(content(after), content(before));
        const auto tab = std::find_if(after.lines.begin(), after.lines.end(),
                                      [](const auto& l) { return l.tab() != nullptr; });
        ASSERT_NE(tab, after.lines.end());
        // The line " riff    G" must still belong to the tab below it after the writer has put the
        // tab into a section.
        EXPECT_TRUE(tab->tab()->hasAbove());
        EXPECT_EQ(after.title, "Song");
        EXPECT_EQ(after.artist, "Somebody");
    }
}

} // namespace

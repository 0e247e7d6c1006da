/*
 * Checks how text with chords and lyrics becomes sheet lines, cells, headings and a normalized
 * form, by running LyricSheet's constructor and static functions on small inputs. Most tests
 * compare a hand-written input with a hand-written result, often as rows of a table. The functions
 * near the end compute cells, headings and chord lines a second time, in a plain way that first
 * splits the line into characters. The last test generates many short lines and requires
 * LyricSheet to agree with these plain forms on each one, so a rule changed on one side must be
 * changed on the other.
 */
#include "sheet/LyricSheet.h"
#include "notation/Chord.h"
#include "notation/ChordQuality.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using fv::LyricCell;
using fv::LyricLine;
using fv::LyricSheet;

// Drops everything but the text of each cell, so that a split can be compared with a plain list of
// strings.
std::vector<std::string> texts(const std::vector<LyricCell>& cells) {
    std::vector<std::string> out;
    for (const auto& c : cells)
        out.push_back(c.text);
    return out;
}

// Keeps a missing chord apart from an empty one: a cell without a mark gives an empty optional,
// while the mark "[]" gives an optional that holds an empty string.
std::vector<std::optional<std::string>> chordsOf(const std::vector<LyricCell>& cells) {
    std::vector<std::optional<std::string>> out;
    for (const auto& c : cells)
        out.push_back(c.chord);
    return out;
}

// Writing each cell's mark and then its text gives the line back.
std::string rebuilt(const std::string& line, const std::vector<LyricCell>& cells) {
    const fv::text::Chars ch = fv::text::characters(line);
    std::string out;
    for (const auto& c : cells) {
        // The mark is copied from the line by its character range, brackets included. Using
        // c.chord would lose the blanks trimmed from it, and "[ Am ]" would come back as "[Am]".
        if (c.chordStart)
            out += fv::text::join(ch, static_cast<std::size_t>(*c.chordStart),
                                  static_cast<std::size_t>(*c.chordStart + c.chordLength));
        out += c.text;
    }
    return out;
}

// Means "no chord" or "no heading" in the expected values. It does not compare equal to "", which
// is what a "[]" mark gives.
const std::optional<std::string> none;

TEST(LyricSheetParse, EmptyAndTrailingLineEnd) {
    // Even an empty text has one line, a blank one with id 0. In the same way the line end of
    // "A\n" opens a second, blank line.
    const LyricSheet empty("");
    ASSERT_EQ(empty.lines.size(), 1u);
    EXPECT_TRUE(empty.lines[0].isBlank());
    EXPECT_EQ(empty.lines[0].id, 0);
    EXPECT_FALSE(empty.title || empty.artist || empty.subtitle || empty.key || empty.capo);

    const LyricSheet a("A\n");
    ASSERT_EQ(a.lines.size(), 2u);
    ASSERT_NE(a.lines[0].cells(), nullptr);
    EXPECT_EQ(a.lines[0].id, 0);
    EXPECT_TRUE(a.lines[1].isBlank());
    EXPECT_EQ(a.lines[1].id, 1);
}

TEST(LyricSheetParse, HeaderDirectives) {
    // The first title wins, and a directive that only fills a header field leaves no sheet line
    // behind.
    const LyricSheet twice("{title: First}\n{title: Second}");
    EXPECT_EQ(twice.title, "First");
    EXPECT_TRUE(twice.lines.empty());

    EXPECT_EQ(LyricSheet("{capo: 2}").capo, 2);
    EXPECT_FALSE(LyricSheet("{capo: two}").capo);
    EXPECT_EQ(LyricSheet("{capo: +3}").capo, 3);
    EXPECT_EQ(LyricSheet("{capo: two}\n{capo: 5}").capo, 5); // the first integer wins
    // A number this large gives no capo at all, rather than a clamped or wrapped one.
    EXPECT_FALSE(LyricSheet("{capo: 99999999999999999999}").capo);

    // The short names t and st fill the same fields as title and subtitle. The empty title and the
    // second artist at the end change nothing, because both fields are already set.
    const LyricSheet header("{t: Song}\n{artist: Someone}\n{st: Live}\n{key: Bb}\n{title:}\n{artist: Other}");
    EXPECT_EQ(header.title, "Song");
    EXPECT_EQ(header.artist, "Someone");
    EXPECT_EQ(header.subtitle, "Live");
    EXPECT_EQ(header.key, "Bb");
    EXPECT_TRUE(header.lines.empty());

    const LyricSheet empty("{title:}\n{title: Later}");
    EXPECT_EQ(empty.title, "Later"); // an empty value is no title

    // In the meta form the first word of the value names the field, in upper or lower case, and
    // the trimmed rest is what gets stored.
    EXPECT_EQ(LyricSheet("{meta: artist Somebody}").artist, "Somebody");
    EXPECT_EQ(LyricSheet("{meta: Title  Spaced Out }").title, "Spaced Out");
}

TEST(LyricSheetParse, SectionDirectives) {
    struct Case {
        const char* line;
        std::optional<std::string> heading; // none: the line produces no sheet line
    };
    // The heading is the directive's value or its label attribute; without either, the section's
    // own word is used. So x="1", an attribute other than label, still gives "Verse". Tab and grid
    // starts have no such word and add no line unless they are labelled. The last row shows that
    // case and a "-guitar" suffix do not matter.
    const Case cases[] = {
        {"{soc}", "Chorus"},
        {"{start_of_chorus: Chorus 2}", "Chorus 2"},
        {"{start_of_verse: label=\"Verse 1\"}", "Verse 1"},
        {"{sov: x=\"1\"}", "Verse"},
        {"{sob}", "Bridge"},
        {"{chorus}", "Chorus"},
        {"{sot}", none},
        {"{sot: label=\"Riff\"}", "Riff"},
        {"{sog: 1+4x2+4 Intro}", "Intro"},
        {"{start_of_grid: 4x4}", none},
        {"{c: Slowly}", "Slowly"},
        {"{highlight: Loud}", "Loud"},
        {"{comment}", none},
        {"{eoc}", none},
        {"{tempo: 120}", none},
        {"{x.y: 1}", none},
        {"{}", none},
        {"{: x}", none},
        {"  {soc}  ", "Chorus"},
        {"{SOC-guitar}", "Chorus"},
    };
    for (const Case& c : cases) {
        // Puts the input into the failure message; otherwise a failing check would not tell which
        // row it came from.
        SCOPED_TRACE(c.line);
        const LyricSheet sheet(c.line);
        if (!c.heading) {
            EXPECT_TRUE(sheet.lines.empty());
            continue;
        }
        ASSERT_EQ(sheet.lines.size(), 1u);
        // This has to be an ASSERT, because the next statement dereferences the pointer.
        ASSERT_NE(sheet.lines[0].section(), nullptr);
        EXPECT_EQ(*sheet.lines[0].section(), *c.heading);
    }
}

TEST(LyricSheetParse, DirectiveForms) {
    // Four spellings of one directive: the name ends at a colon or a blank and is lowered, and
    // blanks around the braces, the name and the value are dropped.
    for (const char* line :
         {"{title: My Song}", "{title:My Song}", "{title My Song}", " { Title :  My Song } "}) {
        SCOPED_TRACE(line);
        const auto d = LyricSheet::directive(line);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->name, "title");
        EXPECT_EQ(d->value, "My Song");
    }
    EXPECT_EQ(LyricSheet::directive("{soc}"), (LyricSheet::Directive{"soc", ""}));
    // The first blank ends the name here, so the attributes stay together as one value with their
    // quotes.
    EXPECT_EQ(LyricSheet::directive("{start_of_grid label=\"P\" shape=\"4x4\"}")->value,
              "label=\"P\" shape=\"4x4\"");
    EXPECT_FALSE(LyricSheet::directive("{}"));
    EXPECT_FALSE(LyricSheet::directive("{: x}"));
    EXPECT_FALSE(LyricSheet::directive("title: x}"));
    EXPECT_FALSE(LyricSheet::directive("{"));
}

TEST(LyricSheetParse, Headings) {
    struct Case {
        const char* line;
        std::optional<std::string> name;
    };
    // Square brackets make a heading unless they hold a known chord; a closing colon makes one
    // too. A bare line must be a section word, perhaps with a number or a single letter after it,
    // which is why "Hello world" gives none. "[Am] lyrics [C]" starts and ends with brackets but
    // has a second "[" inside.
    const Case cases[] = {
        {"[Chorus]", "Chorus"},
        {"【副歌】", "副歌"},
        {"副歌：", "副歌"},
        {"Verse 2:", "Verse 2"},
        {"主歌一", "主歌一"},
        {"Chorus", "Chorus"},
        {"前奏", "前奏"},
        {"Bridge 2", "Bridge 2"},
        {"サビ", "サビ"},
        {"副歌 A", "副歌 A"},
        {"verse b", "verse b"},
        {"Aメロ", "Aメロ"},
        {"[ Intro ]", "Intro"},
        {"[Cxyz]", "Cxyz"}, // a chord whose quality nobody knows is a heading
        {"[Am]", none},
        {"[G7]", none},
        {"[C/E]", none},
        {"Hello world", none},
        {"[Am] lyrics [C]", none},
        {"I sing the chorus again tonight", none},
        {":", none},
        {"[]", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(LyricSheet::sectionName(c.line), c.name);
    }
    // A colon heading has at most 30 characters in all.
    EXPECT_EQ(LyricSheet::sectionName(std::string(29, 'x') + ":"), std::string(29, 'x'));
    // Thirty letters and the colon make 31 characters, one too many; the 29 letters above make
    // exactly 30.
    EXPECT_FALSE(LyricSheet::sectionName(std::string(30, 'x') + ":"));
    // In a sheet, "[Am]" followed by words is a lyric line.
    const LyricSheet sheet("[Am]Hello");
    ASSERT_EQ(sheet.lines.size(), 1u);
    EXPECT_NE(sheet.lines[0].cells(), nullptr);
}

TEST(LyricSheetParse, GridLabels) {
    // A leading shape such as "1+4x2+4" is skipped and the rest is the label; with attributes only
    // the label's value counts. Blanks are trimmed at the ends only, so the two inside "Outro
    // part" stay.
    EXPECT_EQ(LyricSheet::gridLabel("1+4x2+4 Intro"), "Intro");
    EXPECT_EQ(LyricSheet::gridLabel("Intro"), "Intro");
    EXPECT_EQ(LyricSheet::gridLabel("4x4"), "");
    EXPECT_EQ(LyricSheet::gridLabel("label=\"Progression\" shape=\"4x4\""), "Progression");
    EXPECT_EQ(LyricSheet::gridLabel("shape=\"4x4\""), "");
    EXPECT_EQ(LyricSheet::gridLabel("4x4   Outro  part "), "Outro  part");
}

TEST(LyricSheetCells, LatinWordsAndMarks) {
    const auto cells = LyricSheet::cells("There [Am]is a [C]house");
    // A cell keeps the blank after its word. A chord belongs to the first word after its mark, so
    // "a " becomes a cell of its own without one.
    EXPECT_EQ(texts(cells), (std::vector<std::string>{"There ", "is ", "a ", "house"}));
    EXPECT_EQ(chordsOf(cells), (std::vector<std::optional<std::string>>{none, "Am", none, "C"}));

    // A blank right after a mark stays in the marked cell, so the chord stands over the blank and
    // "hello" has none.
    const auto spaced = LyricSheet::cells("[G] hello");
    EXPECT_EQ(texts(spaced), (std::vector<std::string>{" ", "hello"}));
    EXPECT_EQ(spaced[0].chord, "G");

    // Leading blanks join the first word, since there is neither a mark nor a word before them to
    // end a cell.
    const auto lead = LyricSheet::cells("   lead in");
    EXPECT_EQ(texts(lead), (std::vector<std::string>{"   lead ", "in"}));

    // The chord is trimmed, but its length counts the source: "[ Am ]" fills characters 0 to 5,
    // "x" is 6, and "[]" starts at 7.
    const auto trimmed = LyricSheet::cells("[ Am ]x[]y");
    ASSERT_EQ(trimmed.size(), 2u);
    EXPECT_EQ(trimmed[0].chord, "Am");
    EXPECT_EQ(trimmed[0].chordLength, 6);
    EXPECT_EQ(trimmed[1].chord, "");
    EXPECT_EQ(trimmed[1].chordStart, 7);
    EXPECT_EQ(trimmed[1].chordLength, 2);

    // A "[" without a "]" after it is an ordinary character; a mark inside a word starts a cell.
    const auto open = LyricSheet::cells("wo[rd [C");
    EXPECT_EQ(texts(open), (std::vector<std::string>{"wo[rd ", "[C"}));
    const auto inside = LyricSheet::cells("be[G]fore");
    EXPECT_EQ(texts(inside), (std::vector<std::string>{"be", "fore"}));
}

TEST(LyricSheetCells, CJKOffsetsCountCharacters) {
    const auto cells = LyricSheet::cells("[Am]春夏秋[F]冬 know, yes");
    EXPECT_EQ(texts(cells), (std::vector<std::string>{"春", "夏", "秋", "冬 ", "know, ", "yes"}));
    EXPECT_EQ(chordsOf(cells), (std::vector<std::optional<std::string>>{"Am", none, none, "F", none, none}));
    std::vector<int> offsets;
    for (const auto& c : cells)
        offsets.push_back(c.offset);
    // "[Am]" fills characters 0 to 3, the next three cells stand at 4 to 6, "[F]" fills 7 to 9 and
    // its text starts at 10. After the blank at 11, "know," starts at 12. Byte counts would be
    // larger, as these ideographs take three bytes each in UTF-8.
    EXPECT_EQ(offsets, (std::vector<int>{4, 5, 6, 10, 12, 18}));
    EXPECT_EQ(cells[0].chordStart, 0);
    EXPECT_EQ(cells[0].chordLength, 4);
    EXPECT_EQ(cells[3].chordStart, 7);
    EXPECT_EQ(cells[3].chordLength, 3);

    EXPECT_EQ(texts(LyricSheet::cells("你好，世界！")),
              (std::vector<std::string>{"你", "好，", "世", "界！"}));
    EXPECT_EQ(LyricSheet::cells("さくらさく").size(), 5u);
    // Latin after CJK starts a cell; an emoji with a skin tone and a combining accent are one character.
    EXPECT_EQ(texts(LyricSheet::cells("愛love")), (std::vector<std::string>{"愛", "love"}));
    // The emoji with its skin tone is character 0 and the blank is 1, so "[C]" fills 2 to 4 and
    // its text starts at 5. Counted by code points, the mark would start at 3.
    const auto emoji = LyricSheet::cells("👍🏽 [C]e\u0301t\u00e9");
    ASSERT_EQ(emoji.size(), 2u);
    EXPECT_EQ(emoji[1].chordStart, 2);
    EXPECT_EQ(emoji[1].offset, 5);
}

TEST(LyricSheetCells, CellsRebuildTheirLine) {
    for (const char* line : {"There [Am]is a [C]house", "[Am]春夏秋[F]冬 know, yes",
                             "  [G] hello [C]  wor[D]ld  ", "[][x] [ y ]z", "a [b", "한국어 [C]노래"}) {
        SCOPED_TRACE(line);
        const auto cells = LyricSheet::cells(line);
        EXPECT_EQ(rebuilt(line, cells), line);
        // "[][x]" begins with a cell that has no text and an empty chord, so the test asks whether
        // the chord is present, not whether it has content.
        for (const auto& c : cells)
            EXPECT_TRUE(c.chord || !c.text.empty());
    }
}

TEST(LyricSheetParse, LinesIdsAndTabs) {
    // An id is the line's place in the source, counted from 0, so ids have gaps. The title takes 0
    // without a sheet line, and the three tab rows at 4 to 6 merge into one line with id 4, which
    // makes 7 the next.
    const std::string text =
        "{title: T}\n[Verse]\nHello [C]there\n\n e|---0---|\nB|---1---|\nG|---0---|\n{bogus\nend";
    const LyricSheet sheet(text);
    ASSERT_EQ(sheet.lines.size(), 6u);
    EXPECT_EQ(sheet.lines[0].id, 1);
    EXPECT_EQ(*sheet.lines[0].section(), "Verse");
    EXPECT_EQ(sheet.lines[1].id, 2);
    EXPECT_EQ(sheet.lines[2].id, 3);
    EXPECT_TRUE(sheet.lines[2].isBlank());
    EXPECT_EQ(sheet.lines[3].id, 4);
    ASSERT_NE(sheet.lines[3].tab(), nullptr);
    EXPECT_EQ(sheet.lines[3].tab()->rows.size(), 3u);
    EXPECT_EQ(sheet.lines[4].id, 7);
    EXPECT_NE(sheet.lines[4].cells(), nullptr); // "{bogus" is a lyric line
    EXPECT_EQ(sheet.lines[5].id, 8);
}

TEST(LyricSheetParse, DistinctChordsInOrder) {
    // Each chord is listed once, where it first appears, even across lines; "Zz" is no known chord
    // and is left out.
    const LyricSheet sheet("[G]a [C]b [G]c [Zz]d\n[Am7]e [G]f");
    std::vector<std::string> names;
    for (const auto& c : sheet.chords())
        names.push_back(c.text());
    EXPECT_EQ(names, (std::vector<std::string>{"G", "C", "Am7"}));
}

TEST(LyricSheetParse, EqualTextsGiveEqualSheetsAndHashes) {
    const std::string text = "{title: T}\n[Am]春\n e|---|\nB|---|\nG|---|";
    const LyricSheet a(text), b(text);
    EXPECT_EQ(a, b);
    // Unordered containers need this: objects that compare equal must hash alike.
    EXPECT_EQ(std::hash<LyricSheet>{}(a), std::hash<LyricSheet>{}(b));
    EXPECT_NE(a, LyricSheet(text + "\n"));
}

TEST(LyricSheetParse, TablesAreSafeFromTwoThreads) {
    // The first use of the section words and fillers may come from two threads at once.
    bool first = false, second = false;
    // Each thread writes a flag of its own, and both are joined before the flags are read, so the
    // test adds no race itself.
    std::thread t1([&] { first = LyricSheet::isSectionLabel("Chorus 2"); });
    std::thread t2([&] { second = LyricSheet::normalize("C  G\nla la") == "[C]la [G]la"; });
    t1.join();
    t2.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

TEST(LyricSheetNormalize, ChordOverLyrics) {
    struct Case {
        const char* input;
        const char* output;
    };
    // Positions count characters. In the "Hi" row G is at 9, so seven blanks are added after the
    // two letters. In the "la la la" row D/F# is at 8, just past the end, and still goes to the
    // last word. In the final row G is at 6, over the second character of a word that starts at 5;
    // a run of ideographs is one word here, although cells() splits it.
    const Case cases[] = {
        {"C     G\nHello world", "[C]Hello [G]world"}, // G over the "w"
        {"C    G\nHello world", "[C]Hello [G]world"},  // G over the space: onto the next word
        {"  Am\nHello", "[Am]Hello"},                  // over the middle of a word: its start
        {"Am\n\nText", "[Am]\n\nText"},
        {"C  G  |  x2", "[C]  [G]"},
        {"G\n[Verse]", "[G]\n[Verse]"},
        {"C        G\nHi", "[C]Hi       [G]"}, // beyond a short lyric: after added spaces
        {"A B\nword", "[A][B]word"},           // two chords on one word keep their order
        {"C\nG\nla", "[C]\n[G]la"},            // a chord line over a chord line stands alone
        {"C\n{soc}", "[C]\n{soc}"},
        {"C\ne|---0---|", "[C]\ne|---0---|"},
        {"C\nChorus", "[C]\nChorus"},
        {"Em N.C. D/F#\nla la la", "[Em]la la [D/F#]la"},
        {"a\r\nb\rc", "a\nb\nc"},
        {"a\tb", "a    b"},
        {"text\n\n  \n", "text"},
        {"Hello world\nCmaj7 Dxyz\nno",
         "Hello world\nCmaj7 Dxyz\nno"}, // an unknown quality: not a chord line
        {"C     G\n春夏秋冬 春夏", "[C]春夏秋冬 [G]春夏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(LyricSheet::normalize(c.input), c.output);
    }
}

TEST(LyricSheetLabels, SectionWords) {
    for (const char* yes : {"Chorus", "VERSE", "Verse 2", "pre-chorus", "主歌一", "副歌十", "サビ", "大サビ",
                            "副歌 A", "interlude 12"})
        EXPECT_TRUE(LyricSheet::isSectionLabel(yes)) << yes;
    // "verse ab" has two letters after the blank where one is allowed, and "a chorus" has its
    // extra word in front.
    for (const char* no : {"", "Hello world", "chorus line", "verse ab", "instrumental break 2", "a chorus"})
        EXPECT_FALSE(LyricSheet::isSectionLabel(no)) << no;
}

// ---- The reader's quick paths beside the forms they replaced, which split every line into characters.

bool knownChord(std::string_view word) {
    // Parsing is not enough: the normalized suffix must also be found among the known qualities.
    // That is what makes "[Cxyz]" a heading and "[Am]" a chord.
    const auto chord = fv::Chord::parse(word);
    return chord && fv::ChordQuality::lookup(fv::Chord::normalize(chord->suffix)) != nullptr;
}

// Looks at the first code point only, so a combining mark after it changes nothing. Kana,
// ideographs and Hangul syllables are covered. Punctuation such as "，" is outside the ranges and
// therefore stays in the cell of the character before it.
bool cjk(std::string_view character) {
    const char32_t c = fv::text::firstCodePoint(character);
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Walks the line once and gathers text in cur. A closed mark or a word start pushes cur to the
// result and begins the next cell, so the characters outside the marks all land in some cell, in
// order.
std::vector<LyricCell> cellsByCharacters(std::string_view line) {
    const fv::text::Chars ch = fv::text::characters(line);
    const std::size_t n = ch.size();
    // Entry i holds the index of the first "]" at or after i, or n if there is none. The extra
    // entry at n keeps p + 1 valid when "[" is the last character, and filling from the back
    // spares a new search for each "[".
    std::vector<std::size_t> nextClose(n + 1, n);
    for (std::size_t i = n; i-- > 0;)
        nextClose[i] = ch[i] == "]" ? i : nextClose[i + 1];
    std::vector<LyricCell> out;
    LyricCell cur;
    bool curHasWord = false;
    std::string_view last;
    // Runs before each new cell and once at the end. A cell with neither mark nor text is dropped,
    // as happens when a line opens with a mark. Clearing last keeps the first character of the new
    // cell from starting yet another one.
    const auto close = [&] {
        if (cur.chord || !cur.text.empty()) out.push_back(std::move(cur));
        cur = LyricCell{};
        curHasWord = false;
        last = {};
    };
    std::size_t p = 0;
    while (p < n) {
        // A mark ends at the first "]" after it, so in "[a[b]" the chord is "a[b". Without a later
        // "]" the bracket is handled as ordinary text below.
        if (ch[p] == "[" && nextClose[p + 1] < n) {
            const std::size_t k = nextClose[p + 1];
            close();
            cur.chord = std::string(fv::text::trimBlanks(fv::text::join(ch, p + 1, k)));
            // Both brackets count towards the length: for "[F]" at 7, p is 7 and k is 9, which
            // gives length 3 and offset 10.
            cur.chordStart = static_cast<int>(p);
            cur.chordLength = static_cast<int>(k - p + 1);
            cur.offset = static_cast<int>(k + 1);
            p = k + 1;
            continue;
        }
        const std::string& c = ch[p];
        const bool white = fv::text::isWhiteSpace(c);
        bool startsCell = false;
        // White space joins the cell before it. After white space a new cell starts only if the
        // current one has a mark or a word, so "[G] hello" splits but "   lead" does not. Without
        // white space, a CJK character starts a cell, and so does a letter or number right after
        // one; a comma does not.
        if (!last.empty() && !white) {
            const bool lastWhite = fv::text::isWhiteSpace(last);
            if (lastWhite && (cur.chord || curHasWord))
                startsCell = true;
            else if (!lastWhite && cjk(c))
                startsCell = true;
            else if (!lastWhite && cjk(last) && (fv::text::isLetter(c) || fv::text::isNumber(c)))
                startsCell = true;
        }
        if (startsCell) {
            close();
            cur.offset = static_cast<int>(p);
        }
        cur.text += c;
        // This is a view into ch, which is not changed during the loop, so it is still valid on
        // the next turn.
        last = c;
        curHasWord = curHasWord || !white;
        ++p;
    }
    close();
    return out;
}

// Tries the whole text, then the text without trailing numbers, then that text without one last
// character after a blank. "verse 2" passes at the second step and "verse b" at the third.
bool isSectionLabelByCharacters(std::string_view input) {
    // The entries are in lower case because the input is lowered before the lookup. The
    // transparent comparison lets contains() take a string_view without building a string.
    static const std::set<std::string, std::less<>> labels = {
        "verse",     "chorus",   "prechorus", "pre-chorus", "pre chorus", "bridge",       "intro",  "outro",
        "interlude", "solo",     "hook",      "refrain",    "coda",       "instrumental", "ending", "主歌",
        "副歌",      "导歌",     "導歌",      "预副歌",     "預副歌",     "桥段",         "橋段",   "前奏",
        "间奏",      "間奏",     "尾奏",      "尾声",       "尾聲",       "过门",         "過門",   "独奏",
        "獨奏",      "说唱",     "說唱",      "aメロ",      "bメロ",      "cメロ",        "サビ",   "大サビ",
        "イントロ",  "アウトロ", "ソロ"};
    static const std::set<std::string, std::less<>> numerals = {"一", "二", "三", "四", "五",
                                                                "六", "七", "八", "九", "十"};
    const std::string lowered = fv::text::toLower(fv::text::trimBlanks(input));
    if (lowered.empty()) return false;
    fv::text::Chars ch = fv::text::characters(lowered);
    // The limit is checked before numbers are stripped, so "solo" followed by 13 digits is refused
    // at 17 characters.
    if (ch.size() > 16) return false;
    if (labels.contains(lowered)) return true;
    // Removes as many numbers as there are, so "interlude 12" loses both digits. A text made only
    // of digits ends up empty and matches no label.
    while (!ch.empty() && (fv::text::isNumber(ch.back()) || numerals.contains(ch.back())))
        ch.pop_back();
    const std::string rest(fv::text::trimBlanks(fv::text::join(ch)));
    if (labels.contains(rest)) return true;
    const fv::text::Chars restChars = fv::text::characters(rest);
    // Searches for the last blank, and that one settles the answer: exactly one character must
    // follow it, as in "verse b". "chorus line" has four and fails.
    for (std::size_t i = restChars.size(); i-- > 0;) {
        if (restChars[i] != " ") continue;
        if (restChars.size() - i - 1 != 1) return false;
        return labels.contains(fv::text::trimBlanks(fv::text::join(restChars, 0, i)));
    }
    return false;
}

// Tries brackets, then a colon, then a bare section word. A line bracketed at both ends is settled
// by the first branch alone, so "[Am]" does not reach the later ones.
std::optional<std::string> sectionNameByCharacters(std::string_view trimmedLine) {
    const fv::text::Chars ch = fv::text::characters(trimmedLine);
    if (ch.empty()) return std::nullopt;
    const bool square = ch.front() == "[" && ch.back() == "]";
    const bool fullWidth = ch.front() == "\u3010" && ch.back() == "\u3011";
    if (ch.size() >= 2 && (square || fullWidth)) {
        // A second "[" means separate marks with lyrics between them, not one bracketed name.
        for (std::size_t i = 1; i < ch.size(); ++i)
            if (ch[i] == "[") return std::nullopt;
        std::string name(fv::text::trimBlanks(fv::text::join(ch, 1, ch.size() - 1)));
        if (name.empty()) return std::nullopt;
        // Only square brackets write chords, so "【Am】" is still a heading named "Am".
        if (square && knownChord(name)) return std::nullopt;
        return name;
    }
    if ((ch.back() == ":" || ch.back() == "\uFF1A") && ch.size() <= 30 &&
        std::find(ch.begin(), ch.end(), "[") == ch.end()) {
        std::string name(fv::text::trimBlanks(fv::text::join(ch, 0, ch.size() - 1)));
        if (name.empty()) return std::nullopt;
        return name;
    }
    // The label test trims its argument, but the name is returned as it came: " Chorus" gives "
    // Chorus", with the blank.
    if (isSectionLabelByCharacters(trimmedLine)) return std::string(trimmedLine);
    return std::nullopt;
}

// The chords of a chord line, or none when the line is not one.
std::optional<std::vector<std::string>> chordLineByCharacters(std::string_view text) {
    // Each word must be a filler, a repeat count or a known chord; a single other word rejects the
    // line. Fillers alone are not enough: "| x2" leaves the list empty and gives none.
    const fv::text::Chars line = fv::text::characters(text);
    for (const std::string& c : line)
        if (c == "[" || c == "{") return std::nullopt;
    const auto filler = [](const std::string& w) {
        return w == "|" || w == "||" || w == "-" || w == "/" || w == "%" || w == "N.C." || w == "NC" ||
               w == "n.c.";
    };
    // Takes x or X, an optional sign and then digits only: "x2" and "X+4" pass, while "x" and "x+"
    // do not.
    const auto repeat = [](const std::string& w) {
        if (w.size() < 2 || (w[0] != 'x' && w[0] != 'X')) return false;
        std::string_view n = std::string_view(w).substr(1);
        if (n[0] == '+' || n[0] == '-') n.remove_prefix(1);
        return !n.empty() && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (fv::text::isWhiteSpace(line[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && !fv::text::isWhiteSpace(line[i]))
            ++i;
        const std::string word = fv::text::join(line, start, i);
        if (filler(word) || repeat(word)) continue;
        // The word has at least one byte, as the loop above stepped over a character that is not
        // white space. The range test reads that byte as an upper-case root, so "am" ends the
        // search.
        if (word[0] < 'A' || word[0] > 'G' || !knownChord(word)) return std::nullopt;
        out.push_back(word);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

TEST(LyricSheetQuick, LinesReadAsWhenSplitIntoCharacters) {
    // These pieces strain a reader that works on bytes: wide and non-breaking blanks, combining
    // marks that attach to the piece before them, Unicode line separators, bytes that are not
    // valid UTF-8, and a letter whose lower-case form can differ in length.
    const std::vector<std::string> pieces = {"C",
                                             "Am",
                                             "G7",
                                             " ",
                                             "\u3000",
                                             "\u00A0",
                                             "\u0301",
                                             "\u0903",
                                             "\u4E2D",
                                             "la",
                                             "|",
                                             "x2",
                                             "N.C.",
                                             "[",
                                             "]",
                                             "{",
                                             ":",
                                             "\uFF1A",
                                             "\u3010",
                                             "\u3011",
                                             "\u0600",
                                             "Chorus",
                                             "\u00E9",
                                             "\u2028",
                                             "\u0085",
                                             "\xFF",
                                             "\xE2\x82",
                                             "verse",
                                             "\u526F\u6B4C",
                                             "\u30B5\u30D3",
                                             "2",
                                             "\u4E00",
                                             "\u0130ntro"};
    std::vector<std::string> lines = {"[G]Walking down the [D/F#]road",
                                      "[Am]\u6625\u306E[D]\u98A8",
                                      "  G     D/F#   Em  ",
                                      "\u3010\u526F\u6B4C\u3011",
                                      "Verse 2:",
                                      "[Chorus]",
                                      "[Am]",
                                      " \u0301C G",
                                      "\u3000C  G  |  x2"};
    // Three places let a piece stand at the start, in the middle and at the end of a line. The 33
    // pieces give 33 x 33 x 33 = 35,937 lines besides the nine above.
    for (const std::string& a : pieces)
        for (const std::string& b : pieces)
            for (const std::string& c : pieces)
                lines.push_back(a + b + c);
    for (const std::string& line : lines) {
        // PrintToString escapes bytes that cannot be printed, so a failure message stays readable
        // for the invalid sequences.
        SCOPED_TRACE(::testing::PrintToString(line));
        EXPECT_EQ(LyricSheet::cells(line), cellsByCharacters(line));
        EXPECT_EQ(LyricSheet::isSectionLabel(line), isSectionLabelByCharacters(line));
        EXPECT_EQ(LyricSheet::sectionName(line), sectionNameByCharacters(line));
        // Blanks at the ends hide a bracket or colon from the heading test, so the raw and the
        // trimmed line can take different branches and both are compared.
        const std::string_view trimmed = fv::text::trimBlanks(line);
        EXPECT_EQ(LyricSheet::sectionName(trimmed), sectionNameByCharacters(trimmed));
        // A chord line alone becomes its marks; any other line stays (a blank one goes as trailing).
        std::string expected = trimmed.empty() ? "" : line;
        if (const auto chords = chordLineByCharacters(line)) {
            expected.clear();
            // The original gaps and the fillers are lost: "  G     D/F#   Em  " becomes "[G]
            // [D/F#]  [Em]", with two blanks between marks.
            for (const std::string& chord : *chords)
                expected += (expected.empty() ? "[" : "  [") + chord + "]";
        }
        EXPECT_EQ(LyricSheet::normalize(line), expected);
    }
}

} // namespace

/*
 * Exercises the text functions on UTF-8 input: splitting into characters, classifying, trimming,
 * case mapping, normalization and use from several threads. The early tests pin results with small
 * tables in which each row is run through several functions that must agree. The middle of the
 * file then builds tens of thousands of short texts from awkward pieces and compares the trimming
 * functions, count and CharacterViews with a plain split at the boundaries. That comparison trusts
 * characters and boundaries as the reference, so the table tests have to hold first for its
 * outcome to mean anything.
 */
#include "text/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using fv::text::Chars;

TEST(Text, CharactersAreGraphemeClusters) {
    struct Case {
        const char* text;
        Chars expected;
    };
    // Each expected list serves five checks: the split itself, its count, the number of cuts, the
    // last cut and the text joined back together.
    const Case cases[] = {
        {"", {}},
        {"abc", {"a", "b", "c"}},
        {"a\r\nb", {"a", "\r\n", "b"}},                           // CR LF is one character
        {"e\u0301t\u00E9", {"e\u0301", "t", "\u00E9"}},           // combining accent stays with its letter
        {"\U0001F1EF\U0001F1F5!", {"\U0001F1EF\U0001F1F5", "!"}}, // a flag is two regional indicators
        {"\U0001F44D\U0001F3FD", {"\U0001F44D\U0001F3FD"}},       // emoji with skin tone
        {"\u1100\u1161\u11A8\u3055", {"\u1100\u1161\u11A8", "\u3055"}}, // Hangul jamo, then kana
        {"C\u266F", {"C", "\u266F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fv::text::characters(c.text), c.expected);
        EXPECT_EQ(fv::text::count(c.text), c.expected.size());
        // Cuts are byte offsets with one more entry than there are characters: "a\r\nb" gives 0,
        // 1, 3, 4 for three characters. Empty text still has the single cut 0, which is both front
        // and back.
        const std::vector<std::size_t> cuts = fv::text::boundaries(c.text);
        ASSERT_EQ(cuts.size(), c.expected.size() + 1);
        EXPECT_EQ(cuts.front(), 0u);
        EXPECT_EQ(cuts.back(), std::string(c.text).size());
        EXPECT_EQ(fv::text::join(c.expected), c.text);
    }
}

TEST(Text, IllFormedBytesSurviveAsCharacters) {
    // The literal is in two parts because a hex escape takes as many hex digits as follow it, and
    // the letter b is one. The last two bytes begin a three-byte sequence that never ends.
    const std::string bad = "a\xFF"
                            "b\xE2\x82";
    const Chars chars = fv::text::characters(bad);
    // Only a lower bound, so the test does not settle how the bytes of a cut-off sequence are
    // grouped. The join below is what proves that the bytes are kept.
    EXPECT_GE(chars.size(), 3u);
    EXPECT_EQ(chars.front(), "a");
    EXPECT_EQ(fv::text::join(chars), bad) << "no byte may be lost or invented";
    // Decoding replaces a bad byte by U+FFFD, while splitting hands out the raw byte. The two must
    // not be mixed when text is rebuilt.
    EXPECT_EQ(fv::text::firstCodePoint("\xFF"), U'\uFFFD');
}

TEST(Text, JoinClampsItsRange) {
    const Chars chars = {"a", "b", "c"};
    // The last argument is an end index, not a length: as a length, (2, 1) would give "c" instead
    // of nothing. An end of 99 is cut back to the size, 3.
    EXPECT_EQ(fv::text::join(chars, 1), "bc");
    EXPECT_EQ(fv::text::join(chars, 1, 99), "bc");
    EXPECT_EQ(fv::text::join(chars, 2, 1), "");
}

TEST(Text, Classes) {
    struct Case {
        const char* ch;
        bool blank, lineBreak, white, letter, number;
    };
    // In each row white equals blank or lineBreak, and no row has both of these set. A character
    // of several code points goes by its first: e with an accent is a letter. Empty text belongs
    // to no class.
    const Case cases[] = {
        {" ", true, false, true, false, false},        {"\t", true, false, true, false, false},
        {"\u00A0", true, false, true, false, false}, // no-break space
        {"\u3000", true, false, true, false, false}, // ideographic space
        {"\n", false, true, true, false, false},       {"\r\n", false, true, true, false, false},
        {"\u0085", false, true, true, false, false},   {"\u2028", false, true, true, false, false},
        {"\u200B", false, false, false, false, false}, // zero-width space is no white space
        {"a", false, false, false, true, false},       {"\u00E9", false, false, false, true, false},
        {"e\u0301", false, false, false, true, false}, {"\u3055", false, false, false, true, false}, // kana
        {"7", false, false, false, false, true},       {"\u00BD", false, false, false, false, true}, // ½
        {"\u4E94", false, false, false, true, true},  // 五 is a letter with a numeric value
        {"\u216B", false, false, false, false, true}, // Roman numeral twelve
        {"#", false, false, false, false, false},      {"", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(fv::text::isBlank(c.ch), c.blank);
        EXPECT_EQ(fv::text::isLineBreak(c.ch), c.lineBreak);
        EXPECT_EQ(fv::text::isWhiteSpace(c.ch), c.white);
        EXPECT_EQ(fv::text::isLetter(c.ch), c.letter);
        EXPECT_EQ(fv::text::isNumber(c.ch), c.number);
    }
    // The result is an optional, so a missing value fails the comparison without being
    // dereferenced, and a character without a number is told apart from one worth 0.
    EXPECT_EQ(fv::text::numericValue(U'7'), 7.0);
    EXPECT_EQ(fv::text::numericValue(U'\u00BD'), 0.5);
    EXPECT_EQ(fv::text::numericValue(U'\u4E94'), 5.0);
    EXPECT_EQ(fv::text::numericValue(U'\u216B'), 12.0);
    EXPECT_FALSE(fv::text::numericValue(U'x').has_value());
}

TEST(Text, TrimmingRemovesWholeCharactersOfTheClass) {
    // Trimming works at the ends alone; the space inside "Am G" stays.
    EXPECT_EQ(fv::text::trimBlanks("\u3000 \tAm G\u00A0"), "Am G");
    EXPECT_EQ(fv::text::trimBlanks("\n Am \n"), "\n Am \n") << "line breaks are not blanks";
    EXPECT_EQ(fv::text::trimBlanksAndLineBreaks("\r\n Am\u2028"), "Am");
    EXPECT_EQ(fv::text::trimWhiteSpace("\u0085 x y \r\n"), "x y");
    EXPECT_EQ(fv::text::trimBlanks("   "), "");
    EXPECT_EQ(fv::text::trimBlanks(""), "");
    // A space carrying a combining mark is one blank character: it goes whole.
    EXPECT_EQ(fv::text::trimBlanks(" \u0301C"), "C");
}

// Pieces of text where splitting is delicate: blanks and line breaks of every kind, marks that join the
// character before them, prepended marks, joiners, emoji, flags, Hangul jamo, Indic conjuncts, CJK,
// full-width forms and ill-formed bytes.
const std::vector<std::string>& trickyPieces() {
    // Built once and kept for the whole run, so the returned reference stays valid.
    static const std::vector<std::string> pieces = {
        "a",          " ",      "\t",     "\r",     "\n",       "\r\n",   "\u00A0", "\u3000",
        "\u2028",     "\u0085", "\u0301", "\u0903", "\u3099",   "\u0600", "\u200D", "\U0001F44D",
        "\U0001F1EF", "\u1100", "\u1161", "\uAC00", "\u4E2D",   "\u3042", "\u0915", "\u094D",
        "\u00E9",     "\uFF21", "\uFF1A", "\xFF",   "\xE2\x82", "\x80",   "[",      ":"};
    return pieces;
}

// Every text of up to three tricky pieces, and some longer ones.
std::vector<std::string> trickyTexts() {
    const auto& pieces = trickyPieces();
    // The 32 pieces give 32 + 1,024 + 32,768 texts on top of these eight. Joining also creates
    // characters that no single piece holds: "\r" and "\n" meet as CR LF, and "\xE2\x82" followed
    // by "\x80" becomes the well-formed U+2080.
    std::vector<std::string> out = {
        "",      "  Am G  ",     "\u3000\u4E2D\u6587\u3000", " \u0301C \u0301", "\u0600 x \u0600",
        "x\r\n", "\xF0\x9F\x98", "\xF0\xE4\xB8\x80"};
    for (const std::string& a : pieces) {
        out.push_back(a);
        for (const std::string& b : pieces) {
            out.push_back(a + b);
            for (const std::string& c : pieces)
                out.push_back(a + b + c);
        }
    }
    return out;
}

// Trimming as it was first written: every character split, then whole characters of the class dropped
// from both ends.
template <class InClass> std::string_view trimByCharacters(std::string_view s, InClass inClass) {
    // Relies on boundaries returning at least one cut, even for empty text; otherwise the
    // subtraction below would wrap around.
    const std::vector<std::size_t> cuts = fv::text::boundaries(s);
    const auto character = [&](std::size_t i) { return s.substr(cuts[i], cuts[i + 1] - cuts[i]); };
    std::size_t first = 0, last = cuts.size() - 1;
    // A character is judged by its first code point, so a space with an accent is dropped whole.
    // When everything is dropped, first meets last at the end: three spaces give an empty view at
    // offset 3, not 0, and the functions compared with this must return that same place.
    while (first < last && inClass(fv::text::firstCodePoint(character(first))))
        ++first;
    while (last > first && inClass(fv::text::firstCodePoint(character(last - 1))))
        --last;
    return s.substr(cuts[first], cuts[last] - cuts[first]);
}

TEST(Text, QuickPathsAgreeWithASplitIntoCharacters) {
    using fv::text::CharacterViews;
    // The class functions take text as well as a code point, so their bare names could not be
    // deduced as a template argument. The lambdas settle on the code point form.
    const auto blank = [](char32_t c) { return fv::text::isBlank(c); };
    const auto blankOrBreak = [](char32_t c) { return fv::text::isBlank(c) || fv::text::isLineBreak(c); };
    const auto white = [](char32_t c) { return fv::text::isWhiteSpace(c); };
    // Where a view lies in its text, so that equal bytes cut from elsewhere do not pass.
    const auto place = [](std::string_view s, std::string_view v) {
        return std::pair{static_cast<std::size_t>(v.data() - s.data()), v.size()};
    };
    for (const std::string& text : trickyTexts()) {
        // Printed in escaped form, since many of these texts are invisible or not valid UTF-8.
        SCOPED_TRACE(::testing::PrintToString(text));
        const std::string_view s = text;
        const Chars chars = fv::text::characters(s);
        EXPECT_EQ(fv::text::count(s), chars.size());
        const CharacterViews views(s);
        ASSERT_EQ(views.size(), chars.size());
        for (std::size_t i = 0; i < chars.size(); ++i)
            EXPECT_EQ(views[i], chars[i]);
        EXPECT_EQ(views.slice(0), s);
        // Drops the first and the last character. With exactly two characters the range is 1 to 1,
        // which must come out empty on both sides.
        if (chars.size() >= 2)
            EXPECT_EQ(views.slice(1, chars.size() - 1), fv::text::join(chars, 1, chars.size() - 1));
        EXPECT_EQ(place(s, fv::text::trimBlanks(s)), place(s, trimByCharacters(s, blank)));
        EXPECT_EQ(place(s, fv::text::trimBlanksAndLineBreaks(s)),
                  place(s, trimByCharacters(s, blankOrBreak)));
        EXPECT_EQ(place(s, fv::text::trimWhiteSpace(s)), place(s, trimByCharacters(s, white)));
    }
}

TEST(Text, FullCaseMapping) {
    struct Case {
        const char* in;
        const char* upper;
        const char* lower;
    };
    // Mapping may change the length, so it cannot be done in place or letter by letter: sharp s
    // becomes SS. It also depends on context: the first sigma lowers to U+03C3, the one ending the
    // word to U+03C2.
    const Case cases[] = {
        {"Am7", "AM7", "am7"},
        {"stra\u00DFe", "STRASSE", "stra\u00DFe"},
        {"\u0394", "\u0394", "\u03B4"},
        {"\u03A3\u0391\u03A3", "\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2"}, // final sigma
        {"\u0130", "\u0130", "i\u0307"},                                    // no Turkish tailoring
        {"\u00E9t\u00E9", "\u00C9T\u00C9", "\u00E9t\u00E9"},
        {"\u3055\u304F\u3089", "\u3055\u304F\u3089", "\u3055\u304F\u3089"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(fv::text::toUpper(c.in), c.upper);
        EXPECT_EQ(fv::text::toLower(c.in), c.lower);
    }
}

TEST(Text, NormalizationFormC) {
    EXPECT_EQ(fv::text::nfc("e\u0301"), "\u00E9");
    EXPECT_EQ(fv::text::nfc("\u00E9"), "\u00E9");
    EXPECT_EQ(fv::text::nfc("\u1100\u1161"), "\uAC00");
    EXPECT_EQ(fv::text::nfc("plain"), "plain");
    // The spellings differ in bytes, five against six, so a plain string comparison would call
    // them different.
    EXPECT_TRUE(fv::text::canonicallyEqual("caf\u00E9", "cafe\u0301"));
    EXPECT_FALSE(fv::text::canonicallyEqual("cafe", "caf\u00E9"));
}

TEST(Text, ThreadsSplitIndependently) {
    // Both texts have three characters, which lets the threads share one expected count: an
    // accented e, a flag and x here; a Hangul syllable, a space and an emoji below.
    const std::string a = "e\u0301\U0001F1EF\U0001F1F5x";
    const std::string b = "\u1100\u1161\u11A8 \U0001F44D\U0001F3FD";
    std::vector<std::thread> threads;
    // Each thread writes its own slot and the vector is never resized, so no lock is needed. The
    // threads count failures and leave the checking to the main thread.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const std::string& s = t % 2 ? a : b;
            for (int i = 0; i < 2000; ++i)
                if (fv::text::count(s) != 3) ++failures[static_cast<std::size_t>(t)];
        });
    // Joining comes before the counts are read, and a thread still joinable when destroyed would
    // end the program.
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

} // namespace

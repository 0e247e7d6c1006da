/*
 * Checks how a key is found and how notes, chord progressions, marked lyric lines and whole sheets
 * are moved by semitones. The key tests come first because the key decides the spelling: SheetKey
 * takes it from a key directive or guesses it from the chords, and Transpose::flats turns key and
 * distance into a preference for flats or sharps. That preference is the optional last argument of
 * the moving functions, and leaving it empty selects a default spelling. The text tests care as
 * much about what stays untouched as about what moves.
 */
#include "notation/Transpose.h"
#include "notation/Chord.h"
#include "sheet/LyricSheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using fv::Chord;
using fv::NoteName;

// Dereferences the parse result unchecked, so the names must parse. An unknown suffix is no
// obstacle: "Cxyz" still yields a chord with a root.
std::vector<Chord> chords(std::initializer_list<const char*> names) {
    std::vector<Chord> out;
    for (const char* n : names)
        out.push_back(*Chord::parse(n));
    return out;
}

// Gives a missing key a text of its own, so one comparison covers both outcomes and a failure
// prints readable names.
std::string keyText(const std::optional<Chord>& key) {
    return key ? key->text() : "none";
}

TEST(KeyGuess, FromChords) {
    struct Case {
        std::initializer_list<const char*> chords;
        const char* key;
    };
    // The guess need not be a chord that occurs: D# and F lead to Bb. Chords with an unknown
    // suffix still count, through their root and minor sign.
    const Case cases[] = {
        {{"C", "F", "G", "C"}, "C"},
        {{"Am", "F", "C", "G"}, "Am"},
        {{"Em"}, "Em"},
        {{"A#", "D#", "F"}, "A#"}, // spelled as the chords spell it
        {{"D#", "F"}, "Bb"},       // no chord names the root: a flat for pitch class 10
        {{"Bb", "Eb", "F7", "Bb"}, "Bb"},
        {{"F#m", "D", "A", "E", "F#m"}, "F#m"},
        {{"Cxyz"}, "C"},
        {{"Cmxyz", "Cmxyz"}, "Cm"},
        {{"F#", "F#"}, "F#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(keyText(fv::SheetKey::guess(chords(c.chords))), c.key);
    }
    EXPECT_FALSE(fv::SheetKey::guess({}));
}

TEST(KeyGuess, FromSheet) {
    // A usable directive wins over the chords, none of which is Bb here. A directive that is a
    // seventh chord or no chord at all is passed over, and the chords decide.
    EXPECT_EQ(keyText(fv::SheetKey::key(fv::LyricSheet("{key: Bb}\n[Am]a [E]b"))), "Bb");
    EXPECT_EQ(keyText(fv::SheetKey::key(fv::LyricSheet("{key: F#m}"))), "F#m");
    EXPECT_EQ(keyText(fv::SheetKey::key(fv::LyricSheet("{key: Dm7}\n[C]a [F]b [G]c [C]d"))), "C");
    EXPECT_EQ(keyText(fv::SheetKey::key(fv::LyricSheet("{key: nothing}\n[Am]a [Dm]b [E]c [Am]d"))), "Am");
    EXPECT_FALSE(fv::SheetKey::key(fv::LyricSheet("just words\n[Chorus]")));
    const auto slash = fv::SheetKey::key(fv::LyricSheet("{key: C/G}"));
    ASSERT_TRUE(slash);
    EXPECT_EQ(slash->text(), "C/G"); // the bass it may carry is kept
}

TEST(Transposition, FlatsForTheNewKey) {
    const auto key = [](const char* k) { return Chord::parse(k); };
    // Three outcomes are possible: flats, sharps, or no answer without a key. C up 5 is F, which
    // takes flats; C up 7 is G, which takes sharps.
    EXPECT_EQ(fv::Transpose::flats(key("C"), 5), true);
    EXPECT_EQ(fv::Transpose::flats(key("C"), 7), false);
    EXPECT_EQ(fv::Transpose::flats(key("Am"), 0), false);
    EXPECT_EQ(fv::Transpose::flats(key("Dm"), 0), true);
    EXPECT_EQ(fv::Transpose::flats(key("C"), -1), false); // B
    EXPECT_EQ(fv::Transpose::flats(key("C"), -2), true);  // Bb
    // 1,205 semitones are a hundred octaves and 5, so the answer is that for 5.
    EXPECT_EQ(fv::Transpose::flats(key("C"), 5 + 1200), true);
    EXPECT_FALSE(fv::Transpose::flats(std::nullopt, 3));
}

TEST(Transposition, Notes) {
    struct Case {
        const char* note;
        long long by;
        std::optional<bool> flats;
        const char* result;
    };
    // Without a preference the black keys do not share one style: C#, G#, but Bb. Whole octaves
    // keep the spelling they were given, so Db up 24 stays Db even when sharps are asked for. Down
    // 13 from C must wrap to 11, B, where the % operator alone would leave -1. The last distance
    // does not fit in 32 bits.
    const Case cases[] = {
        {"C", 1, std::nullopt, "C#"},
        {"E", 6, std::nullopt, "Bb"},
        {"F#", 2, std::nullopt, "G#"},
        {"Bb", 2, std::nullopt, "C"},
        {"D", 12, std::nullopt, "D"},
        {"C", 1, true, "Db"},
        {"Db", 1, false, "D"},
        {"Eb", 2, false, "F"},
        {"Db", 24, false, "Db"},
        {"B", -1, std::nullopt, "Bb"},
        {"C", -13, std::nullopt, "B"},
        {"G#", 1, std::nullopt, "A"},
        {"C", 7 + 12 * 1000000000LL, std::nullopt, "G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.note) + " by " + std::to_string(c.by));
        const NoteName note = NoteName::parsePrefix(c.note)->first;
        EXPECT_EQ(note.transposed(c.by, c.flats).text(), c.result);
    }
}

TEST(Transposition, ProgressionKeepsItsLayout) {
    EXPECT_EQ(fv::Transpose::progression("C | Am  F G\n%", 2, std::nullopt), "D | Bm  G A\n%");
    // A moved chord is written in the standard form, so CM7 returns as Dmaj7. Words that are no
    // chords pass through.
    EXPECT_EQ(fv::Transpose::progression("N.C. | CM7 - x2", 2, std::nullopt), "N.C. | Dmaj7 - x2");
    EXPECT_EQ(fv::Transpose::progression("G/B|C\r\n\tD", 1, true), "Ab/C|Db\r\n\tEb");
    EXPECT_EQ(fv::Transpose::progression("", 3, std::nullopt), "");
}

TEST(Transposition, ChordMarksInALine) {
    // Brackets without a chord, and one that is never closed, are copied as they are. Blanks
    // inside a chord mark are dropped when it is rewritten.
    EXPECT_EQ(fv::Transpose::chords("[C]Hello [G/B]world [xyz] [Am", 2, std::nullopt),
              "[D]Hello [A/C#]world [xyz] [Am");
    EXPECT_EQ(fv::Transpose::chords("春[ Bb ]夏]", 2, std::nullopt), "春[C]夏]");
    EXPECT_EQ(fv::Transpose::chords("[][C]", 5, std::nullopt), "[][F]");
}

TEST(Transposition, Sheet) {
    const std::string text =
        "{key: C}\n{title: C}\n[Chorus]\n[Am]\nla [F]la\n A\ne|--3--|\nB|--3--|\nG|--0--|\n\n{key: Dm7}";
    // The key directive and the bracketed chords move, while the title "C", the bare A and the
    // tablature lines beginning with note letters do not. Dm7 in a key directive moves too,
    // although SheetKey does not accept it as a key.
    const std::string moved = fv::Transpose::sheet(text, 2, std::nullopt);
    EXPECT_EQ(
        moved,
        "{key: D}\n{title: C}\n[Chorus]\n[Bm]\nla [G]la\n A\ne|--3--|\nB|--3--|\nG|--0--|\n\n{key: Em7}");
    EXPECT_EQ(fv::Transpose::sheet("", 2, std::nullopt), "");
    EXPECT_EQ(fv::Transpose::sheet("{key: H}\n[Verse 1]", 2, std::nullopt), "{key: H}\n[Verse 1]");
}

} // namespace

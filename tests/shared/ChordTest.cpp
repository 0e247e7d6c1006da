/*
 * Feeds note and chord names to the parser and compares the resulting letters, accidentals,
 * suffixes and basses, then checks the way back through text, display form, tones, formula and
 * JSON. Notes are a letter index, C = 0 to B = 6, plus an accidental in semitones. A chord is a
 * root, a canonical suffix string and an optional bass, so the suffix decides both equality and
 * which tones are found. Most tests walk a table of cases and use SCOPED_TRACE so that a failure
 * names its row.
 */
#include "notation/Chord.h"
#include "notation/ChordQuality.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using fv::Chord;
using fv::NoteName;

// Joins the display names with single spaces and no trailing one; an empty list gives an empty
// string.
std::string spelled(const std::vector<NoteName>& notes) {
    std::string out;
    for (const NoteName& n : notes)
        out += (out.empty() ? "" : " ") + n.display();
    return out;
}

// The letter's own pitch plus the accidental is reduced modulo 12 with a result that is never
// negative: C flat is 0 - 1 = -1, which becomes 11, and B sharp is 11 + 1 = 12, which becomes 0.
TEST(NoteName, PitchClassesReduceIntoZeroToEleven) {
    EXPECT_EQ(NoteName(0, -1).pitchClass(), 11) << "C flat";
    EXPECT_EQ(NoteName(6, 1).pitchClass(), 0) << "B sharp";
    EXPECT_EQ(NoteName(5, 0).pitchClass(), 9);
    EXPECT_EQ(NoteName(0, -13).pitchClass(), 11);
    // C adds 0, so the expected value is INT_MIN itself reduced. The sum has to survive the
    // extreme accidental without overflowing.
    EXPECT_EQ(NoteName(0, INT_MIN).pitchClass(), fv::pitchClassOf(static_cast<long long>(INT_MIN)));
    for (long long x : {-25LL, -12LL, -1LL, 0LL, 11LL, 12LL, 25LL, static_cast<long long>(INT_MIN)}) {
        const int p = fv::pitchClassOf(x);
        EXPECT_GE(p, 0);
        EXPECT_LT(p, 12);
        // Together with the range checks this fixes p uniquely. For x = -25, p must be 11, since
        // -25 - 11 = -36 is a multiple of 12.
        EXPECT_EQ((x - p) % 12, 0);
    }
    // A hand-built letter outside the table never reads past it.
    EXPECT_EQ(NoteName(9, 0).pitchClass(), 4);
    EXPECT_EQ(NoteName(-1, 0).text(), "B");
    // Wrapping does not make a note valid: letter 7 and accidental 3 are refused, while a double
    // flat on the last letter is accepted.
    EXPECT_FALSE(NoteName(7, 0).isValid());
    EXPECT_FALSE(NoteName(0, 3).isValid());
    EXPECT_TRUE(NoteName(6, -2).isValid());
}

// The flag chooses flats when true and sharps when false, and the number is reduced first: -1
// becomes 11 (B), 13 becomes 1 (D flat).
TEST(NoteName, PlainestNameOfAPitchClass) {
    EXPECT_EQ(NoteName::fromPitchClass(-1, false), NoteName(6, 0));
    EXPECT_EQ(NoteName::fromPitchClass(13, true), NoteName(1, -1));
    EXPECT_EQ(NoteName::fromPitchClass(6, false), NoteName(3, 1));
    EXPECT_EQ(NoteName::fromPitchClass(6, true), NoteName(4, -1));
    std::string flats, sharps;
    for (const NoteName& n : NoteName::chromatic(true))
        flats += n.display() + " ";
    for (const NoteName& n : NoteName::chromatic(false))
        sharps += n.text() + " ";
    // display() writes the Unicode accidentals and text() the ASCII ones. The trailing space comes
    // from the loops above.
    EXPECT_EQ(flats, "C D\u266D D E\u266D E F G\u266D G A\u266D A B\u266D B ");
    EXPECT_EQ(sharps, "C C# D D# E F F# G G# A A# B ");
}

// The second result counts characters, not bytes: F with a Unicode sharp uses 2 although the sign
// takes three bytes in UTF-8. One accidental at most is taken, so "C##" leaves a sharp behind, and
// in "bb" the first b is the note and the second the flat.
TEST(NoteName, ParsePrefix) {
    struct Case {
        const char* text;
        std::optional<NoteName> note;
        std::size_t used;
    };
    const Case cases[] = {
        {"", std::nullopt, 0},      {"H", std::nullopt, 0},          {" C", std::nullopt, 0},
        {"a", NoteName(5, 0), 1},   {"bb", NoteName(6, -1), 2},      {"Cb", NoteName(0, -1), 2},
        {"C##", NoteName(0, 1), 2}, {"F\u266Fm", NoteName(3, 1), 2}, {"E\u266D7", NoteName(2, -1), 2},
        {"Gm", NoteName(4, 0), 1},  {"C\u0301", std::nullopt, 0}, // a C with an accent is another character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = NoteName::parsePrefix(c.text);
        ASSERT_EQ(got.has_value(), c.note.has_value());
        if (!got) continue;
        EXPECT_EQ(got->first, *c.note);
        EXPECT_EQ(got->second, c.used);
    }
}

// Rows that must not parse fill in just the first two fields; the defaults are not compared for
// them.
struct ParseCase {
    const char* text;
    bool parses;
    int letter = 0, accidental = 0;
    const char* suffix = "";
    std::optional<NoteName> bass = std::nullopt;
};

// A slash starts a bass only when a whole note name follows it. "C/Bb" has a bass, but "C/Ebm" and
// "C/X" keep the slash in the suffix, and so does "C6/9". Known spellings collapse to one suffix,
// such as "+7" to "7#5"; unknown ones are kept with ASCII accidentals.
TEST(ChordParse, Table) {
    const NoteName G(4, 0), E(2, 0);
    const ParseCase cases[] = {
        {"", false},
        {"   \t ", false},
        {"H7", false},
        {"[C]", false},
        {" am7 ", true, 5, 0, "m7"},
        {"\u3000Am7\r\n", true, 5, 0, "m7"},
        {"Bb", true, 6, -1, ""},
        {"bb", true, 6, -1, ""},
        {"Cb", true, 0, -1, ""},
        {"C6/9", true, 0, 0, "6/9"},
        {"Am/G", true, 5, 0, "m", G},
        {"C/e", true, 0, 0, "", E},
        {"C/X", true, 0, 0, "/X"},
        {"C/ E ", true, 0, 0, "", E},
        {"C/Bb", true, 0, 0, "", NoteName(6, -1)},
        {"C/Ebm", true, 0, 0, "/Ebm"},
        {"C#m7b5/G#", true, 0, 1, "m7b5", NoteName(4, 1)},
        {"CM7", true, 0, 0, "maj7"},
        {"Cmaj7", true, 0, 0, "maj7"},
        {"C\u0394", true, 0, 0, "maj7"},
        {"C\u03947", true, 0, 0, "maj7"},
        {"Cmajor7", true, 0, 0, "maj7"},
        {"CM", true, 0, 0, ""},
        {"Cmaj", true, 0, 0, ""},
        {"CM6", true, 0, 0, "6"},
        {"Cmi", true, 0, 0, "m"},
        {"Cmin", true, 0, 0, "m"},
        {"Cminor", true, 0, 0, "m"},
        {"C-", true, 0, 0, "m"},
        {"C+", true, 0, 0, "aug"},
        {"C+7", true, 0, 0, "7#5"},
        {"C\u00F8", true, 0, 0, "m7b5"},
        {"C\u00B0", true, 0, 0, "dim"},
        {"C\u00B07", true, 0, 0, "dim7"},
        {"Csus", true, 0, 0, "sus4"},
        {"C(add9)", true, 0, 0, "add9"},
        {"Cm(maj7)", true, 0, 0, "mMaj7"},
        {"G7(\u266D9)", true, 4, 0, "7b9"},
        {"G7\u266F9", true, 4, 0, "7#9"},
        {"Cxyz", true, 0, 0, "xyz"},
        {"Cx\u266Fy\u266D", true, 0, 0, "x#yb"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto chord = Chord::parse(c.text);
        // Ends the test on a mismatch, so the code below dereferences a chord only where the row
        // expects one.
        ASSERT_EQ(chord.has_value(), c.parses);
        if (!chord) continue;
        EXPECT_EQ(chord->root, NoteName(c.letter, c.accidental));
        EXPECT_EQ(chord->suffix, c.suffix);
        EXPECT_EQ(chord->bass, c.bass);
    }
}

// A single element in the set needs equal hashes as well as equal values, so the hash must agree
// with the comparison. The capital and small Greek delta both count as maj7.
TEST(ChordParse, SpellingsOfOneChordAreEqualValues) {
    const std::vector<std::string> spellings = {"CM7", "Cmaj7", "C\u0394", "CMaj7", "C maj7", "C\u03B47"};
    std::unordered_set<Chord> distinct;
    for (const auto& s : spellings)
        distinct.insert(*Chord::parse(s));
    EXPECT_EQ(distinct.size(), 1u);
    EXPECT_EQ(Chord::parse("A#")->text(), "A#");
    EXPECT_NE(*Chord::parse("A#"), *Chord::parse("Bb")) << "enharmonic spellings stay distinct";
}

// normalize() cleans the spelling but does not reach the final suffix that parse() stores: "M"
// stops at "maj" where "CM" parses to an empty suffix, and "+7" stops at "aug7" where "C+7" parses
// to "7#5". Spaces, commas and brackets are dropped.
TEST(ChordNormalize, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"M7", "maj7"},     {"min7", "m7"},        {"-7", "m7"},
        {"\u0394", "maj7"}, {"\u00F8", "m7b5"},    {"\u00B07", "dim7"},
        {"(add9)", "add9"}, {"7(\u266D9)", "7b9"}, {"Maj9", "maj9"},
        {"M6/9", "6/9"},    {"M", "maj"},          {"Min", "m"},
        {"+", "+"},         {"+7", "aug7"},        {"mi7", "m7"},
        {"maj69", "69"},    {"7, 9", "79"},        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(Chord::normalize(in), out);
    }
}

TEST(ChordNames, TextAndDisplay) {
    Chord c{NoteName(0, 1), "m7b5", NoteName(4, 1)};
    EXPECT_EQ(c.text(), "C#m7b5/G#");
    EXPECT_EQ(c.display(), "C\u266Fm7\u266D5/G\u266F");
    EXPECT_EQ((Chord{NoteName(6, -1), "maj7", std::nullopt}).text(), "Bbmaj7");
    EXPECT_EQ((Chord{NoteName(6, -1), "maj7", std::nullopt}).display(), "B\u266Dmaj7");
    EXPECT_EQ((Chord{NoteName(5, 0), "m", NoteName(4, 0)}).text(), "Am/G");
    EXPECT_EQ((Chord{NoteName(4, 0), "7#9", std::nullopt}).display(), "G7\u266F9");
    EXPECT_EQ((Chord{NoteName(0, 2), "", std::nullopt}).text(), "C##");
    EXPECT_EQ((Chord{NoteName(0, -2), "", std::nullopt}).text(), "Cbb");
    const Chord odd = *Chord::parse("Cxyz");
    EXPECT_EQ(odd.text(), "Cxyz");
    // An unknown suffix still prints, but has no tones and no formula.
    EXPECT_TRUE(odd.notes().empty());
    EXPECT_EQ(odd.formula(), "");
    // display() turns a b into a flat sign even inside a suffix that names no known quality.
    EXPECT_EQ((Chord{NoteName(0, 0), "bob", std::nullopt}).display(), "C\u266Do\u266D");
}

// Holds only while the suffixes in ChordQuality::all() are already canonical, because parse()
// would otherwise return a different one. New qualities are covered without a change here.
TEST(ChordNames, TextParsesBackToTheSameChord) {
    for (const auto& q : fv::ChordQuality::all())
        for (const NoteName& root : NoteName::chromatic(true)) {
            const Chord c{root, q.suffix, NoteName(4, 1)};
            SCOPED_TRACE(c.text());
            EXPECT_EQ(Chord::parse(c.text()), c);
            EXPECT_EQ(Chord::parse(c.display()), c);
        }
}

// A slash bass comes first and is not repeated: C/E gives E C G, while Am/G gains a G the triad
// lacks. Spelling follows the plain name in places, so Cdim7 ends in A, not B double flat, and C13
// leaves out the eleventh.
TEST(ChordTones, SpelledNotes) {
    const std::pair<const char*, const char*> cases[] = {
        {"C7", "C E G B\u266D"},
        {"C7#9", "C E G B\u266D D\u266F"},
        {"F#m7b5", "F\u266F A C E"},
        {"Cdim7", "C E\u266D G\u266D A"},
        {"C#aug", "C\u266F E\u266F A"},
        {"C/E", "E C G"},
        {"Am/G", "G A C E"},
        {"Bbmaj7", "B\u266D D F A"},
        {"Ebm", "E\u266D G\u266D B\u266D"},
        {"C13", "C E G B\u266D D A"},
        {"Fadd11", "F A C B\u266D"},
        {"C5", "C G"},
    };
    for (const auto& [name, tones] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(spelled(Chord::parse(name)->notes()), tones);
    }
}

// Degrees are relative to the major scale. The top tone of dim7 shows as 6, matching the A of
// Cdim7, and 7alt has no fifth.
TEST(ChordTones, Formula) {
    const std::pair<const char*, const char*> cases[] = {
        {"m7b5", "1 \u266D3 \u266D5 \u266D7"},
        {"dim7", "1 \u266D3 \u266D5 6"},
        {"", "1 3 5"},
        {"13", "1 3 5 \u266D7 9 13"},
        {"7alt", "1 3 \u266D7 \u266D9 \u266D13"},
        {"maj7#11", "1 3 5 7 \u266F11"},
        {"xyz", ""},
    };
    for (const auto& [suffix, formula] : cases) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ((Chord{NoteName(0, 0), suffix, std::nullopt}).formula(), formula);
    }
}

TEST(ChordJson, ReadsAndWrites) {
    const auto amOverG = nlohmann::json::parse(
        R"({"root":{"letter":5,"accidental":0},"suffix":"m","bass":{"letter":4,"accidental":0},"extra":1})");
    EXPECT_EQ(amOverG.get<Chord>(), *Chord::parse("Am/G"));

    // A null bass reads like a missing one, and writing leaves the key out.
    const auto c7 = nlohmann::json::parse(R"({"root":{"letter":0,"accidental":0},"suffix":"7","bass":null})");
    const Chord chord = c7.get<Chord>();
    EXPECT_EQ(chord, *Chord::parse("C7"));
    EXPECT_FALSE(chord.bass.has_value());
    const nlohmann::json written = chord;
    EXPECT_FALSE(written.contains("bass"));
    // nlohmann::json keeps object keys sorted, hence accidental before letter.
    EXPECT_EQ(written.dump(), R"({"root":{"accidental":0,"letter":0},"suffix":"7"})");

    const Chord full = *Chord::parse("C#m7b5/Gb");
    EXPECT_EQ(nlohmann::json(full).get<Chord>(), full);
}

// Range checks must come before narrowing to int: the low 32 bits of -9223372036854775808 are
// zero, so a plain cast would turn it into a valid accidental. Fractions and booleans need their
// own check too, as the library converts both to int. Failures must use the library's exception
// family, which is what callers catch here.
TEST(ChordJson, RejectsBadRecords) {
    const char* cases[] = {
        R"({"suffix":"m"})",
        R"({"root":{"letter":0,"accidental":0}})",
        R"({"root":{"letter":0},"suffix":""})",
        R"({"root":{"accidental":0},"suffix":""})",
        R"({"root":{"letter":7,"accidental":0},"suffix":""})",
        R"({"root":{"letter":-1,"accidental":0},"suffix":""})",
        R"({"root":{"letter":2147483648,"accidental":0},"suffix":""})",
        R"({"root":{"letter":0,"accidental":99},"suffix":""})",
        R"({"root":{"letter":0,"accidental":-3},"suffix":""})",
        R"({"root":{"letter":0,"accidental":-9223372036854775808},"suffix":""})",
        R"({"root":{"letter":"0","accidental":0},"suffix":""})",
        R"({"root":{"letter":1.5,"accidental":0},"suffix":""})",
        R"({"root":{"letter":true,"accidental":0},"suffix":""})",
        R"({"root":{"letter":0,"accidental":0},"suffix":7})",
        R"({"root":[0,0],"suffix":""})",
        R"({"root":{"letter":0,"accidental":0},"suffix":"","bass":{"letter":12,"accidental":0}})",
        R"({"root":{"letter":0,"accidental":0},"suffix":"","bass":"E"})",
        R"([1,2])",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_THROW(nlohmann::json::parse(c).get<Chord>(), nlohmann::json::exception);
    }
}

} // namespace

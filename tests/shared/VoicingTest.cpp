/*
 * Checks the search for guitar fingerings: which shapes it returns for a chord, in what order and
 * with what scores. Chord::voicings produces the ranked list, and voicingScore rates a single
 * shape or returns nothing if the shape is not acceptable for the chord. One test compares the top
 * results with fixed tables, another checks general rules on longer lists, so a change to the
 * scoring shows up mainly in the tables. Shapes are written as text from the lowest string to the
 * highest, with x for a muted string.
 */
#include "notation/Voicing.h"
#include "notation/Chord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fv::Chord;
using fv::Voicing;

// Reads both ways of writing a shape. A blank anywhere means that frets are separated and may have
// two digits, as in "10 9 7 7 7 10"; otherwise each character is one string, as in "x32010".
Voicing fromText(const std::string& text) {
    Voicing v;
    if (text.find(' ') != std::string::npos) {
        std::size_t at = 0;
        while (at < text.size()) {
            // After the last fret no blank is found, and the minimum turns that into the end of
            // the text. Then at moves past the size and the loop stops.
            const std::size_t end = std::min(text.find(' ', at), text.size());
            const std::string part = text.substr(at, end - at);
            v.frets.push_back(part == "x" ? -1 : std::stoi(part));
            at = end + 1;
        }
    } else {
        for (char c : text)
            v.frets.push_back(c == 'x' ? -1 : c - '0');
    }
    return v;
}

struct Ranked {
    const char* text;
    double score;
};

struct SearchCase {
    const char* chord;
    std::vector<Ranked> first; // the first results, in order
};

class FingeringSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FingeringSearch, BestShapesComeFirstWithTheirScores) {
    const SearchCase& c = GetParam();
    const Chord chord = *Chord::parse(c.chord);
    const std::vector<Voicing> found = chord.voicings(6);
    // The table may list fewer shapes than the six asked for, but never more than were found, or
    // the indexing below would run past the end.
    ASSERT_GE(found.size(), c.first.size());
    for (std::size_t i = 0; i < c.first.size(); ++i) {
        SCOPED_TRACE(c.first[i].text);
        EXPECT_EQ(found[i].text(), c.first[i].text) << "rank " << i;
        // The score is computed from the table's text rather than from the found shape, so order
        // and score are checked separately.
        const auto score = fv::detail::voicingScore(chord, fromText(c.first[i].text));
        ASSERT_TRUE(score.has_value());
        EXPECT_NEAR(*score, c.first[i].score, 1e-9);
    }
}

// The scores are exact to 1e-9, so any change of weights means updating these rows. The D row
// reaches down to a shape with two-digit frets.
INSTANTIATE_TEST_SUITE_P(
    Chords, FingeringSearch,
    ::testing::Values(
        SearchCase{"C",
                   {{"x32010", 106.4},
                    {"x32013", 101.6},
                    {"x35553", 99.4},
                    {"x3201x", 98.6},
                    {"x35050", 97.0},
                    {"x32050", 95.2}}},
        SearchCase{"G", {{"320003", 109.0}, {"32000x", 105.5}, {"320033", 104.2}}},
        SearchCase{"Am", {{"x02210", 107.9}, {"577555", 100.5}, {"x0221x", 100.1}}},
        SearchCase{"F", {{"133211", 103.3}, {"xx3211", 98.8}}}, SearchCase{"E7", {{"020100", 114.5}}},
        SearchCase{"Dm", {{"xx0231", 102.6}}}, SearchCase{"Bm", {{"x24432", 100.6}}},
        SearchCase{"Cmaj7", {{"x32000", 109.5}}}, SearchCase{"C/E", {{"032010", 109.7}, {"xx2010", 106.9}}},
        SearchCase{"A5", {{"x022xx", 104.4}, {"x02xxx", 102.4}}},
        SearchCase{"D", {{"xx0232", 103.9}, {"x54232", 97.1}, {"x57775", 97.0}, {"10 9 7 7 7 10", 92.6}}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) {
        // Test names may hold only letters, digits and underscores, so "C/E" becomes "C_E". A
        // chord with # or another sign would need its own replacement here.
        std::string name;
        for (const char* p = info.param.chord; *p; ++p)
            name += (*p == '/' ? '_' : *p);
        return name;
    });

TEST(FingeringSearch, EveryResultSoundsTheChordFromItsBass) {
    for (const char* name : {"C", "F#m7", "Bb7#9", "Ebmaj7/G", "Gsus4", "Dm11", "A13", "C7alt"}) {
        SCOPED_TRACE(name);
        const Chord chord = *Chord::parse(name);
        const std::vector<Voicing> found = chord.voicings(60);
        ASSERT_FALSE(found.empty());
        EXPECT_LE(found.size(), 60u);
        std::vector<int> pitches;
        for (const auto& n : chord.notes())
            pitches.push_back(n.pitchClass());
        // Starts far above the scores seen in the tables, so the first shape always passes the
        // order check.
        double previous = 1e9;
        for (const Voicing& v : found) {
            SCOPED_TRACE(v.text());
            ASSERT_EQ(v.frets.size(), 6u);
            int lowest = -1;
            for (int s = 0; s < 6; ++s) {
                if (v.frets[static_cast<std::size_t>(s)] < 0) continue;
                // Open string plus fret, reduced to a pitch class: in x32010 the A string at fret
                // 3 sounds C. Doubled notes are fine, but a note outside the chord is not.
                const int p = fv::pitchClassOf(Chord::tuning[static_cast<std::size_t>(s)] +
                                               v.frets[static_cast<std::size_t>(s)]);
                EXPECT_NE(std::find(pitches.begin(), pitches.end(), p), pitches.end()) << "string " << s;
                // Set once, by the first string that is not muted. This gives the bass because the
                // strings run from low to high.
                if (lowest < 0) lowest = p;
            }
            EXPECT_EQ(lowest, pitches.front()) << "the lowest string plays the bass (or root)";
            const double score = *fv::detail::voicingScore(chord, v);
            // Equal scores may follow each other; a rise may not.
            EXPECT_LE(score, previous);
            previous = score;
        }
    }
}

TEST(FingeringSearch, NothingForUnknownChordsOrNoRoom) {
    EXPECT_TRUE(Chord::parse("Cxyz")->voicings(60).empty());
    // A limit of zero or less gives an empty list rather than an error.
    EXPECT_TRUE(Chord::parse("C")->voicings(0).empty());
    EXPECT_TRUE(Chord::parse("C")->voicings(-3).empty());
    EXPECT_EQ(Chord::parse("C")->voicings(1).size(), 1u);
    // Five characters make five strings, and a shape without exactly six has no score.
    EXPECT_FALSE(fv::detail::voicingScore(*Chord::parse("C"), fromText("x3201")).has_value());
    EXPECT_FALSE(fv::detail::voicingScore(*Chord::parse("C"), fromText("x3x010")).has_value())
        << "a muted string between played ones";
    // The shape fits plain C, but its lowest note is C where the slash asks for E.
    EXPECT_FALSE(fv::detail::voicingScore(*Chord::parse("C/E"), fromText("x32010")).has_value())
        << "the bass must be lowest";
}

TEST(VoicingText, TextAndFrets) {
    // One fret of 10 or more switches the whole text to the separated form, since "10" could
    // otherwise be read as two strings.
    EXPECT_EQ((Voicing{{-1, 10, 12, 12, 11, -1}}).text(), "x 10 12 12 11 x");
    EXPECT_EQ((Voicing{{7, 9, 9, 7, 7, 10}}).text(), "7 9 9 7 7 10");
    EXPECT_EQ(fromText("133211").text(), "133211");
    EXPECT_EQ(Voicing{}.text(), "");
    EXPECT_EQ(fromText("x32010").baseFret(), 1);
    EXPECT_EQ(fromText("x57775").baseFret(), 5);
    // Muted and open strings do not count toward the base fret, so 5 remains. With nothing
    // fretted, or no strings at all, it is 1, whereas lowestFret reports 0 for open strings.
    EXPECT_EQ(fromText("x5x0xx").baseFret(), 5);
    EXPECT_EQ(fromText("000000").lowestFret(), 0);
    EXPECT_EQ(fromText("000000").baseFret(), 1);
    EXPECT_EQ(Voicing{}.baseFret(), 1);
    EXPECT_EQ(fromText("x32010").lowestFret(), 1);
}

} // namespace

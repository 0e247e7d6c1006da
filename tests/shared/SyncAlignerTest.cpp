/*
 * Checks the matching of a sheet's chords against chords heard in a track, and the scroll track
 * built from the resulting times. Chords are reduced to a root and a minor flag, scored for a
 * transposition, and the best alignment yields a start time for lines that open with a matched
 * chord. Small chord lists with known times make the scores and lines easy to work out by hand.
 * The last tests turn (time, height) points into a curve that can be read in both directions.
 */
#include "song/SyncAligner.h"
#include "notation/Chord.h"
#include "sheet/LyricSheet.h"
#include "song/SyncMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fv::HeardChord;
using namespace fv::SyncAligner;

HeardChord heardOf(const std::string& name) {
    const auto chord = fv::Chord::parse(name);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(chord) << name;
    return HeardChord::of(chord->root, chord->suffix);
}

// One sheet chord per line, every one opening its line.
std::vector<SheetChord> sheetOf(const std::vector<std::string>& names) {
    std::vector<SheetChord> out;
    // The index doubles as the line number, so a result's line tells which chord was matched.
    for (std::size_t i = 0; i < names.size(); ++i)
        out.push_back({static_cast<int>(i), heardOf(names[i]), true});
    return out;
}

// Heard chords one second apart from 1 s.
std::vector<TrackChord> heardChords(const std::vector<std::string>& names) {
    std::vector<TrackChord> out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out.push_back({static_cast<double>(i + 1), heardOf(names[i])});
    return out;
}

TEST(SyncAligner, ChordsOfASheet) {
    struct Case {
        const char* line;
        std::vector<SheetChord> chords; // line ids are 0
    };
    // The inner pair is the root in semitones above C and the minor flag: A is 9, D is 2 and B
    // flat is 10. Major sevenths must not read as minor, and a bass after the slash does not
    // change the root. Leading spaces still let a chord open its line, but words do not. The
    // unreadable [x] gives no chord yet takes the opening place, so the G after it is not open.
    const Case cases[] = {
        {"[Am7]la", {{0, {9, true}, true}}},
        {"[Cmaj7]la", {{0, {0, false}, true}}},
        {"[CM7]la", {{0, {0, false}, true}}},
        {"[Cmin]la", {{0, {0, true}, true}}},
        {"[D/F#]la", {{0, {2, false}, true}}},
        {"[C/9]la", {{0, {0, false}, true}}},
        {"[Dm/F]la", {{0, {2, true}, true}}},
        {"[Bbm]la", {{0, {10, true}, true}}},
        {"[B♭m]la", {{0, {10, true}, true}}},
        {"[N.C.]la", {}},
        {"words [G]then [C]more", {{0, {7, false}, false}, {0, {0, false}, false}}},
        {"   [G]first [C]second", {{0, {7, false}, true}, {0, {0, false}, false}}},
        {"[x]la [G]la", {{0, {7, false}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(chords(fv::LyricSheet(c.line)), c.chords);
    }
}

TEST(SyncAligner, ChordsCountOnlyLyricLinesAndKeepLineIds) {
    const auto found = chords(fv::LyricSheet("[Verse]\n[G]one\n\ne|--0--|\nB|--1--|\n[Em]two"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].line, 1);
    EXPECT_EQ(found[1].line, 5);
}

TEST(SyncAligner, FindsTheTransposition) {
    // Each heard chord is two semitones above the sheet: G to A, C to D, D to E, Em to F#m.
    const auto sheet = sheetOf({"G", "C", "D", "Em", "G", "C", "D", "Em"});
    const auto heard = heardChords({"A", "D", "E", "F#m", "A", "D", "E", "F#m"});
    const auto result = align(sheet, heard);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->match, 1.0);
    std::vector<Line> expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back({i, i + 1.0});
    EXPECT_EQ(result->lines, expected);
    // An exact match is worth 2 points, so eight of them give 16 at the right transposition.
    EXPECT_EQ(score(sheet, heard, 2).score, 16.0);
}

TEST(SyncAligner, AHeardChordOfTheSameRootIsAbsorbed) {
    const auto scored = score(sheetOf({"G", "C"}), heardChords({"G", "G", "C"}), 0);
    // Two matches give 4, and the repeated G adds 0.25. Were it counted as a skipped chord it
    // would cost 0.25 instead, giving 3.75.
    EXPECT_DOUBLE_EQ(scored.score, 4.25);
    // Indexes into the heard chords: the first G is the match, the second is passed over, and C is
    // number 2.
    EXPECT_EQ(scored.matchedTo, (std::vector<long>{0, 2}));
}

TEST(SyncAligner, ScoresOfMismatchesAndMinorFlags) {
    struct Case {
        const char* name;
        std::vector<std::string> sheet, heard;
        double score;
    };
    // A sheet chord left out costs 1 and a heard one 0.25. For A against B, pairing them costs 1
    // while leaving out both costs 1.25, so the pair is chosen.
    const Case cases[] = {
        {"minor flags differ", {"A"}, {"Am"}, 1.2},
        {"roots differ: a match costs 1", {"A"}, {"B"}, -1.0},
        {"nothing heard", {"A", "B"}, {}, -2.0},
        {"nothing on the sheet", {}, {"A", "B"}, -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(score(sheetOf(c.sheet), heardChords(c.heard), 0).score, c.score);
    }
}

TEST(SyncAligner, TooLittleMatchedGivesNoLines) {
    struct Case {
        const char* name;
        std::vector<std::string> sheet, heard;
        double match;
    };
    // Two separate conditions are tried. Six matches are enough in number, but not as half of
    // twelve; five of eight is a larger share but one match short. The E chords in the second case
    // bring the heard list above the minimum length, so that it is not refused outright.
    const Case cases[] = {
        {"6 of 12",
         {"G", "G", "G", "G", "G", "G", "C#", "C#", "C#", "C#", "C#", "C#"},
         {"G", "G", "G", "G", "G", "G"},
         0.5},
        {"5 of 8 is enough of a share but too few",
         {"G", "G", "G", "G", "G", "C#", "C#", "C#"},
         {"G", "G", "G", "G", "G", "E", "E"},
         5.0 / 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = align(sheetOf(c.sheet), heardChords(c.heard));
        // A weak result is still a result: the share matched is reported, and only the lines are
        // withheld.
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->lines.empty());
        EXPECT_DOUBLE_EQ(result->match, c.match);
    }
}

TEST(SyncAligner, RefusesTooFewChordsAndTablesTooLarge) {
    const auto six = sheetOf({"G", "C", "D", "Em", "G", "C"});
    // Six chords are needed on both sides; five on either gives no result at all.
    EXPECT_FALSE(align(sheetOf({"G", "C", "D", "Em", "G"}), heardChords({"G", "C", "D", "Em", "G", "C"})));
    EXPECT_FALSE(align(six, heardChords({"G", "C", "D", "Em", "G"})));
    EXPECT_TRUE(align(six, heardChords({"G", "C", "D", "Em", "G", "C"})));

    // 6,325 × 6,325 cells is just over the bound: refused before any table is made.
    const std::vector<SheetChord> sheet(6324, SheetChord{0, {7, false}, true});
    const std::vector<TrackChord> heard(6324, TrackChord{0, {7, false}});
    EXPECT_FALSE(align(sheet, heard));
}

TEST(SyncAligner, LinesRiseInLineAndTime) {
    auto sheet = sheetOf({"G", "C", "D", "Em", "Am", "F"});
    // Lines 0 and 1 open with G and C, heard at the same moment: the second is not proposed.
    std::vector<TrackChord> heard = heardChords({"G", "C", "D", "Em", "Am", "F"});
    heard[1].audioTime = heard[0].audioTime;
    const auto result = align(sheet, heard);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->match, 1.0);
    ASSERT_EQ(result->lines.size(), 5u);
    EXPECT_EQ(result->lines[0], (Line{0, 1}));
    EXPECT_EQ(result->lines[1], (Line{2, 3}));

    // A chord that does not open its line gives no line.
    sheet[3].open = false;
    const auto fewer = align(sheet, heardChords({"G", "C", "D", "Em", "Am", "F"}));
    ASSERT_TRUE(fewer);
    EXPECT_EQ(fewer->lines.size(), 5u);
    EXPECT_EQ(fewer->lines[3], (Line{4, 5}));
}

TEST(SyncAligner, TiesKeepTheLowerTransposition) {
    // Ten C on the sheet against eight C then eight F#: k = 0 and k = 6 score alike; k = 0 stays, so the
    // lines get the times of the C chords.
    const std::vector<std::string> sheet(10, "C");
    std::vector<std::string> heard(8, "C");
    heard.insert(heard.end(), 8, "F#");
    EXPECT_EQ(score(sheetOf(sheet), heardChords(heard), 0).score,
              score(sheetOf(sheet), heardChords(heard), 6).score);
    const auto result = align(sheetOf(sheet), heardChords(heard));
    ASSERT_TRUE(result);
    // Eight of the ten C are matched at either transposition, and C to F# is six semitones. The C
    // chords sound from 1 s to 8 s and the F# from 9 s, so the times reveal which one was chosen.
    EXPECT_DOUBLE_EQ(result->match, 0.8);
    ASSERT_FALSE(result->lines.empty());
    for (const Line& line : result->lines)
        EXPECT_LE(line.audioTime, 8);
}

TEST(RhythmTrack, Interpolation) {
    // Heights run from 100 to 300 over 10 s, so 5 s gives 200, and height 250 gives 150 / 200 × 10
    // = 7.5 s. Values outside the range are held at the nearer end.
    const fv::RhythmTrack track{{0, 10}, {100, 300}, 10};
    EXPECT_DOUBLE_EQ(track.y(5), 200);
    EXPECT_DOUBLE_EQ(track.y(-3), 100);
    EXPECT_DOUBLE_EQ(track.y(12), 300);
    EXPECT_DOUBLE_EQ(track.time(250), 7.5);
    EXPECT_DOUBLE_EQ(track.time(50), 0);

    // Two points share the time 10 s, a jump from 100 to 200. At that moment the later point
    // counts, and there must be no division by the zero time between them.
    const fv::RhythmTrack stepped{{0, 10, 10, 20}, {0, 100, 200, 300}, 20};
    EXPECT_DOUBLE_EQ(stepped.y(10), 200);
    EXPECT_DOUBLE_EQ(stepped.y(15), 250);

    // A track without points answers 0 both ways.
    EXPECT_EQ(fv::RhythmTrack{}.y(3), 0);
    EXPECT_EQ(fv::RhythmTrack{}.time(3), 0);
}

TEST(SyncMap, Make) {
    using fv::SyncMap::make;
    {
        SCOPED_TRACE("too soon and not low enough are skipped; both ends added");
        // The second point comes 0.005 s after the first and the third is only 0.3 lower on the
        // sheet, so 10 s and 30 s remain. They move 400 in 20 s, or 20 per second: the top is
        // reached 100 / 20 = 5 s earlier and the bottom 400 / 20 = 20 s later.
        const auto track = make({{10, 100}, {10.005, 300}, {20, 100.3}, {30, 500}}, {0, 900}, 240);
        ASSERT_TRUE(track);
        EXPECT_EQ(track->times, (std::vector<double>{5, 10, 30, 50}));
        EXPECT_EQ(track->ys, (std::vector<double>{0, 100, 500, 900}));
        EXPECT_EQ(track->total, 50);
    }
    {
        SCOPED_TRACE("one point without a length");
        // One point gives no speed of its own, and here the full height of 1000 takes 180 s. So
        // the 200 above the point take 36 s and the 800 below it 144 s, giving 24 and 204.
        const auto track = make({{60, 200}}, {0, 1000}, 0);
        ASSERT_TRUE(track);
        ASSERT_EQ(track->times.size(), 3u);
        EXPECT_DOUBLE_EQ(track->times[0], 24);
        EXPECT_DOUBLE_EQ(track->times[1], 60);
        EXPECT_DOUBLE_EQ(track->times[2], 204);
        EXPECT_EQ(track->ys, (std::vector<double>{0, 200, 1000}));
    }
    {
        SCOPED_TRACE("one point on a sheet too short for either end");
        // The point already lies at the top, and the bottom is only 0.3 away, so no second point
        // can be added and there is no curve. No points at all give none either.
        EXPECT_FALSE(make({{3, 0}}, {0, 0.3}, 100));
        EXPECT_FALSE(make({}, {0, 900}, 100));
    }
}

} // namespace

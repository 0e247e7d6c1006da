// The chords found in a track as a suggestion: what is kept of the analysis's bars, the progression
// text, and the music read at half and double time. Bars are built by hand.
#include "track/ChordSuggestion.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using fv::Chord;
using fv::ChordSuggestion;
using Analysis = ChordSuggestion::Analysis;

// "C", "Am", "" (an empty bar), "C G": one bar each.
std::vector<ChordSuggestion::Bar> bars(std::initializer_list<std::string> texts, double length = 2) {
    // Bars follow each other without gaps from 0, each `length` seconds long. An empty text never
    // enters the inner loop and leaves a bar without chords.
    std::vector<ChordSuggestion::Bar> out;
    double t = 0;
    for (const std::string& text : texts) {
        ChordSuggestion::Bar bar{t, t + length, {}};
        size_t from = 0;
        while (from < text.size()) {
            size_t to = text.find(' ', from);
            // The last chord has no space after it. For "C G" the pieces are 0 to 1 and 2 to 3,
            // then from becomes 4 and the loop ends.
            if (to == std::string::npos) to = text.size();
            bar.chords.push_back(*Chord::parse(text.substr(from, to - from)));
            from = to + 1;
        }
        out.push_back(std::move(bar));
        t += length;
    }
    return out;
}

// Each call makes a suggestion with an id of its own, even for the same bars, so tests that
// compare ids must start from one object.
ChordSuggestion suggestion(std::initializer_list<std::string> texts, double bpm = 120) {
    ChordSuggestion s;
    s.trackPath = QStringLiteral("/music/a.song.mp3");
    s.bpm = bpm;
    s.bars = bars(texts);
    return s;
}

// What the bars hold, one text per bar, chords joined by spaces.
std::vector<std::string> chordsOf(const ChordSuggestion& s) {
    // A bar without chords gives an empty text and is not skipped, so the list stays in step with
    // the bars.
    std::vector<std::string> out;
    for (const ChordSuggestion::Bar& bar : s.bars) {
        std::string text;
        for (const Chord& c : bar.chords)
            text += (text.empty() ? "" : " ") + c.text();
        out.push_back(text);
    }
    return out;
}

// One analysis bar of 2 s from 2 × index: (root, quality) pairs.
Analysis::Bar analysisBar(int index, std::initializer_list<std::pair<int, int>> chords) {
    Analysis::Bar bar{2.0 * index, 2.0 * index + 2, static_cast<int>(chords.size()), {}, {}};
    size_t i = 0;
    for (const auto& [root, quality] : chords) {
        // A bar has room for two chords. Further pairs are left out of the arrays, while the count
        // passed above still includes them.
        if (i < 2) {
            bar.roots[i] = root;
            bar.qualities[i] = quality;
        }
        ++i;
    }
    return bar;
}

TEST(ChordSuggestionRules, KeepsTheBarsBetweenTheFirstAndLastChord) {
    Analysis a;
    a.bpm = 97.5;
    a.beatsPerBar = 3;
    a.tuningCents = -14;
    // The empty bars at both ends go and the one in the middle stays, shown as "%". Times are not
    // shifted: the first kept bar still starts at 2 s and the last ends at 8 s.
    a.bars = {analysisBar(0, {}), analysisBar(1, {{0, 0}}), analysisBar(2, {}), analysisBar(3, {{7, 0}}),
              analysisBar(4, {})};
    const auto s = ChordSuggestion::from(a, QStringLiteral("/music/Live at home.v2.flac"));
    ASSERT_TRUE(s);
    EXPECT_EQ(chordsOf(*s), (std::vector<std::string>{"C", "", "G"}));
    EXPECT_EQ(s->text(), "C | % | G");
    EXPECT_EQ(s->barTimes(), (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(s->bars.back().end, 8);
    EXPECT_EQ(s->trackPath, QStringLiteral("/music/Live at home.v2.flac"));
    // Only the last extension is cut off, so the dot inside the name survives.
    EXPECT_EQ(s->trackName, QStringLiteral("Live at home.v2"));
    EXPECT_EQ(s->bpm, 97.5);
    EXPECT_EQ(s->beatsPerBar, 3);
    EXPECT_EQ(s->tuningCents, -14);

    a.bars = {analysisBar(0, {}), analysisBar(1, {})};
    EXPECT_FALSE(ChordSuggestion::from(a, QStringLiteral("/music/quiet.wav"))) << "no bar with a chord";
    a.bars.clear();
    EXPECT_FALSE(ChordSuggestion::from(a, QStringLiteral("/music/quiet.wav")));
}

TEST(ChordSuggestionRules, ReadsQualitiesRootsAndAtMostTwoChordsABar) {
    struct Case {
        // Qualities 0 to 4 read as major, minor, 7, maj7 and m7, and a value outside them, such as
        // 5 or -1, as plain major. Roots wrap at 12, so 14 is D, and `flats` decides between Bb
        // and A#.
        int root, quality;
        bool flats;
        const char* text;
    } cases[] = {
        {0, 0, false, "C"},   {9, 1, false, "Am"}, {7, 2, false, "G7"},  {5, 3, false, "Fmaj7"},
        {2, 4, false, "Dm7"}, {4, 5, false, "E"},  {4, -1, false, "E"},  {10, 0, true, "Bb"},
        {10, 0, false, "A#"}, {1, 1, true, "Dbm"}, {1, 1, false, "C#m"}, {14, 0, false, "D"},
    };
    for (const Case& c : cases) {
        Analysis a;
        a.flats = c.flats;
        a.bars = {analysisBar(0, {{c.root, c.quality}})};
        const auto s = ChordSuggestion::from(a, QStringLiteral("x.wav"));
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(chordsOf(*s), std::vector<std::string>{c.text}) << c.root << "/" << c.quality;
        EXPECT_FALSE(s->bars[0].chords[0].bass);
    }

    Analysis a;
    a.bars = {analysisBar(0, {{0, 0}, {7, 0}})};
    a.bars[0].chordCount = 5; // more than the bar can hold: the first two
    a.bars.push_back(analysisBar(1, {{9, 1}}));
    // A negative count reads as no chords, although the arrays still hold Am.
    a.bars[1].chordCount = -3;
    // A chord after the emptied bar, which would otherwise be cut off as the end of the track.
    a.bars.push_back(analysisBar(2, {{5, 0}}));
    const auto s = ChordSuggestion::from(a, QStringLiteral("x.wav"));
    ASSERT_TRUE(s);
    EXPECT_EQ(chordsOf(*s), (std::vector<std::string>{"C G", "", "F"}));
}

TEST(ChordSuggestionRules, TextRepeatsAndLines) {
    struct Case {
        // Four bars go on a line, and a bar that is empty or equal to the last chords heard
        // becomes "%". In "C", "Bb", "", "Bb" the fourth bar is compared with the second, since
        // the empty one between does not reset what was heard.
        std::initializer_list<std::string> bars;
        const char* text;
    } cases[] = {
        {{"C", "C", "C", "C", "F"}, "C | % | % | %\nF"},
        {{"C", "C", "G Am"}, "C | % | G Am"},
        {{"", "C", "", "C"}, " | C | % | %"}, // an empty bar before any chord is blank
        {{"C G", "C G", "G C", "G"}, "C G | % | G C | G"},
        {{"C", "Bb", "", "Bb", "C#m7", "C#m7", "", "", "D"}, "C | Bb | % | %\nC#m7 | % | % | %\nD"},
        {{"C"}, "C"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(suggestion(c.bars).text(), c.text);
}

TEST(ChordSuggestionRules, HalfTimeMergesPairs) {
    struct Case {
        // A pair becomes one bar whose chords share it equally. "C D" and "E" give "C D E E": E
        // fills half of the new bar and must be written twice to keep that length. Two bars of the
        // same single chord merge into one, and an empty bar next to a chord adds nothing.
        std::initializer_list<std::string> bars;
        std::vector<std::string> halved;
    } cases[] = {
        {{"C", "G"}, {"C G"}},
        {{"C", "C"}, {"C"}},
        {{"C D", "E"}, {"C D E E"}},
        {{"", "F"}, {"F"}},
        {{"F", ""}, {"F"}},
        {{"", ""}, {""}},
        {{"C D", "C D"}, {"C D C D"}},
        {{"C", "G", "Am", "F", "E"}, {"C G", "Am F", "E"}},
    };
    for (const Case& c : cases) {
        const ChordSuggestion s = suggestion(c.bars, 130);
        const ChordSuggestion h = s.halved();
        EXPECT_EQ(chordsOf(h), c.halved);
        EXPECT_EQ(h.bpm, 65);
        // The id stays, so the halved reading still counts as the same suggestion, at half the
        // tempo.
        EXPECT_EQ(h.id, s.id);
        EXPECT_EQ(h.trackPath, s.trackPath);
    }
    const ChordSuggestion h = suggestion({"C", "G", "Am", "F", "E"}).halved();
    // Bars of 2 s merge into bars of 4 s, and the fifth, without a partner, runs from 8 to 10 s.
    EXPECT_EQ(h.barTimes(), (std::vector<double>{0, 4, 8}));
    EXPECT_EQ(h.bars[1].end, 8);
    EXPECT_EQ(h.bars[2].end, 10) << "the odd last bar as it was";
}

TEST(ChordSuggestionRules, DoubleTimeCutsBarsInTheMiddle) {
    struct Case {
        // A single chord sounds in both halves and so is repeated, two chords get one half each,
        // and an empty bar becomes two empty ones.
        std::initializer_list<std::string> bars;
        std::vector<std::string> doubled;
    } cases[] = {
        {{"C"}, {"C", "C"}},
        {{"C G"}, {"C", "G"}},
        {{""}, {"", ""}},
        {{"C", "Am F"}, {"C", "C", "Am", "F"}},
    };
    for (const Case& c : cases) {
        const ChordSuggestion d = suggestion(c.bars, 70).doubled();
        EXPECT_EQ(chordsOf(d), c.doubled);
        EXPECT_EQ(d.bpm, 140);
    }
    ChordSuggestion s = suggestion({"C"});
    s.beatsPerBar = 3;
    s.tuningCents = 12;
    const ChordSuggestion d = s.doubled();
    // Stops here if the count is wrong, since the lines below index both bars. The bar from 0 to 2
    // s is cut at 1 s.
    ASSERT_EQ(d.bars.size(), 2u);
    EXPECT_EQ(d.bars[0].start, 0);
    EXPECT_EQ(d.bars[0].end, 1);
    EXPECT_EQ(d.bars[1].start, 1);
    EXPECT_EQ(d.bars[1].end, 2);
    EXPECT_EQ(d.id, s.id);
    EXPECT_EQ(d.beatsPerBar, 3);
    EXPECT_EQ(d.tuningCents, 12);
}

TEST(ChordSuggestionRules, EqualByIdBarsAndTempo) {
    const ChordSuggestion s = suggestion({"C", "G"});
    // A copy keeps the id, so what differs below is only what the test changes: name and tuning do
    // not count, the tempo does.
    ChordSuggestion other = s;
    other.trackName = QStringLiteral("renamed");
    other.tuningCents = 30;
    EXPECT_EQ(other, s);
    other.bpm = 121;
    EXPECT_NE(other, s);
    EXPECT_NE(suggestion({"C", "G"}), s) << "a new suggestion has a new id";
    // The id is the same here, but the bars and the tempo are not.
    EXPECT_NE(s.halved(), s);
}

} // namespace

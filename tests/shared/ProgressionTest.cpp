/*
 * Checks how chord text is cut into bars, how a track time becomes a bar and a fraction of it, and
 * which chord a beat falls on. Timing rests on barTimes, the start times of the bars, with bpm and
 * beatsPerBar giving the bar length when there is only one start.
 */
#include "song/Progression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using fv::Progression;

// Bars as text: the chords of a bar joined by spaces.
std::vector<std::string> barsOf(std::string_view text) {
    std::vector<std::string> out;
    for (const auto& bar : Progression::parse(text)) {
        std::string b;
        for (const auto& c : bar)
            b += (b.empty() ? "" : " ") + c.text();
        out.push_back(b);
    }
    return out;
}

TEST(ProgressionParse, Bars) {
    struct Case {
        const char* text;
        std::vector<std::string> bars;
    };
    // A bar sign or line break makes each piece one bar, while text that stays a single piece is
    // cut at spaces. So "G D |" gives two bars, but "G D | " gives one. Words that are no chord
    // are dropped, and so is a bar left without chords.
    const Case cases[] = {
        {"G | D | Em C | C", {"G", "D", "Em C", "C"}},
        {"G D Em C", {"G", "D", "Em", "C"}},
        {"G\tD Em", {"G D", "Em"}}, // one piece: cut at spaces only
        {"G D\nEm C", {"G D", "Em C"}},
        {"| G | | D |", {"G", "D"}},
        {"G | % | -", {"G", "G", "G"}},
        {"% | G", {"G"}},
        {"G % D", {"G", "G", "D"}},
        {"G D |", {"G", "D"}},
        {"G D | ", {"G D"}}, // the piece of one space counts
        {"N.C. | G x2", {"G"}},
        {"D/F# | Gmaj7", {"D/F#", "Gmaj7"}},
        {"", {}},
        {"A\r\nB\rC\u2028D\u2029E\u0085F\vG\fA", {"A", "B", "C", "D", "E", "F", "G", "A"}},
        {"Hmm | la la", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(barsOf(c.text), c.bars);
    }
    const auto bars = Progression::parse("D/F#");
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_TRUE(bars[0][0].bass);
    EXPECT_EQ(bars[0][0].bass->text(), "F#");
}

TEST(ProgressionTiming, BarOfATrackTime) {
    Progression p;
    p.barTimes = std::vector<double>{10, 12, 14};
    struct Case {
        double time;
        std::optional<Progression::BarAt> bar;
    };
    // Past the last start the bars go on at the same spacing: 16.5 is 2.5 after 14, or 1.25 bars
    // of 2, so bar 2 + 1 at 0.25. 26 would be bar 8, outside a count of 8.
    const Case cases[] = {
        {9, std::nullopt},
        {10, Progression::BarAt{0, 0}},
        {13, Progression::BarAt{1, 0.5}},
        {16.5, Progression::BarAt{3, 0.25}},
        {25, Progression::BarAt{7, 0.5}},
        {26, std::nullopt},
        {12, Progression::BarAt{1, 0}},
        {std::nan(""), std::nullopt},
        {1e300, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(p.bar(c.time, 8), c.bar);
    }
    // (11.99999 - 10) / 2 is 0.999995, so the expected 0.999 shows a cap on the fraction.
    EXPECT_NEAR(p.bar(11.99999, 8)->fraction, 0.999, 1e-12);
    EXPECT_FALSE(p.bar(11, 0));

    Progression one;
    one.barTimes = std::vector<double>{5};
    one.bpm = 120;
    // One start gives no spacing, so a bar is 4 beats of 0.5 s, and 6 is halfway through the
    // first.
    EXPECT_EQ(one.bar(6, 4), (Progression::BarAt{0, 0.5}));
    EXPECT_EQ(one.bar(9.5, 4), (Progression::BarAt{2, 0.25}));

    Progression without;
    EXPECT_FALSE(without.bar(1, 4));
    without.barTimes = std::vector<double>{};
    EXPECT_FALSE(without.bar(1, 4));
}

TEST(ProgressionTiming, ChordOnABeat) {
    Progression p;
    const auto bar = [](int n) {
        return Progression::Bar(static_cast<std::size_t>(n), *fv::Chord::parse("C"));
    };
    EXPECT_EQ(p.chordIndex(bar(1), 3), 0);
    std::vector<int> two, three;
    // The expected indexes are beat * chords / beatsPerBar rounded down, then held within the bar:
    // beat 3 of three chords gives 9 / 4, so 2.
    for (int beat = 0; beat < 4; ++beat) {
        two.push_back(p.chordIndex(bar(2), beat));
        three.push_back(p.chordIndex(bar(3), beat));
    }
    EXPECT_EQ(two, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(three, (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(p.chordIndex(bar(6), 3), 4); // more chords than beats: the last is never reached
    EXPECT_EQ(p.chordIndex(bar(2), 40), 1);
    EXPECT_EQ(p.chordIndex(bar(2), -3), 0);
    p.beatsPerBar = 0;
    EXPECT_EQ(p.chordIndex(bar(3), 1), 2); // divides by 1
}

TEST(ProgressionRecord, DefaultsAndEquality) {
    const Progression p;
    EXPECT_EQ(p.text, "");
    EXPECT_EQ(p.bpm, 90);
    EXPECT_EQ(p.beatsPerBar, 4);
    EXPECT_TRUE(p.click);
    EXPECT_FALSE(p.barTimes);
    EXPECT_FALSE(p.barTrack);
    EXPECT_EQ(p, Progression{});
    Progression nan;
    nan.bpm = std::nan("");
    // The NaN bpm makes the record unequal even to itself.
    EXPECT_NE(nan, nan);
}

} // namespace

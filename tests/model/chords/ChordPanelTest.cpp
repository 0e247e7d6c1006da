// What the chord bar shows and what its fingering controls choose: the short list and the "All N"
// switch, the pager's arrows, caption and settled swipes, the card's note names, the bar's height, and
// the fingerings taken from the chord book's cache.
#include "chords/ChordPanel.h"
#include "core/Localization.h"
#include "songs/ChordBook.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

Chord chord(const char* text) {
    return *Chord::parse(text);
}

// A list of n distinct fingerings (frets i, i, i, ... on every string).
std::vector<Voicing> list(int n) {
    std::vector<Voicing> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Voicing{std::vector<int>(6, i)});
    return out;
}

ChordPanel::Fingerings fingerings(const std::vector<Voicing>& all, std::optional<int> inUse) {
    ChordPanel::Fingerings f;
    f.list = &all;
    if (inUse) {
        f.inUse = all[size_t(*inUse)];
        f.position = *inUse;
    }
    return f;
}
// The fingerings point into the list: a temporary list would be gone before they are read.
ChordPanel::Fingerings fingerings(std::vector<Voicing>&&, std::optional<int>) = delete;

TEST(ChordPanel, ShortListAndTheAllSwitch) {
    struct Case {
        const char* what;
        int count;
        std::optional<int> inUse;
        size_t cells; // the short list
        bool offersAll;
        bool lastIsInUse;
    };
    const Case cases[] = {
        {"four fingerings: all of them, no switch", 4, 0, 4, false, false},
        {"twelve, the one in use among the first four", 12, 2, 4, true, false},
        {"twelve, the one in use at position 9", 12, 8, 5, true, true},
        {"five, nothing in use", 5, std::nullopt, 4, true, false},
        {"none", 0, std::nullopt, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Voicing> all = list(c.count);
        const ChordPanel::Fingerings f = fingerings(all, c.inUse);
        const std::vector<Voicing> shortOne = ChordPanel::shortList(f);
        EXPECT_EQ(shortOne.size(), c.cells);
        EXPECT_EQ(ChordPanel::offersAll(f), c.offersAll);
        if (c.lastIsInUse) {
            EXPECT_EQ(shortOne.back(), *f.inUse);
        }
        // Showing all needs both the switch and a scrolling strip.
        EXPECT_EQ(ChordPanel::shownCells(f, true, true).size(), size_t(c.count));
        EXPECT_EQ(ChordPanel::shownCells(f, false, true).size(), c.cells);
        EXPECT_EQ(ChordPanel::shownCells(f, true, false).size(), c.cells);
    }
    installTranslations(QStringLiteral("none"));
    const std::vector<Voicing> twelve = list(12);
    EXPECT_EQ(ChordPanel::allButtonTitle(fingerings(twelve, 0), false), QStringLiteral("All 12"));
    EXPECT_EQ(ChordPanel::allButtonTitle(fingerings(twelve, 0), true), QStringLiteral("Fewer"));
}

TEST(ChordPanel, PagerArrowsCaptionAndSettling) {
    installTranslations(QStringLiteral("none"));
    const std::vector<Voicing> all = {Voicing{{-1, 3, 2, 0, 1, 0}}, Voicing{{-1, 3, 5, 5, 5, 3}},
                                      Voicing{{8, 10, 10, 9, 8, 8}}};
    struct Case {
        std::optional<int> inUse;
        bool before, after;
        const char* caption;
    };
    const Case cases[] = {
        {0, false, true, "1 of 3  ·  x32010"},
        {1, true, true, "2 of 3  ·  x35553"},
        {2, true, false, "3 of 3  ·  8 10 10 9 8 8"},
    };
    for (const Case& c : cases) {
        const ChordPanel::Fingerings f = fingerings(all, c.inUse);
        EXPECT_EQ(ChordPanel::canPageBefore(f), c.before) << *c.inUse;
        EXPECT_EQ(ChordPanel::canPageAfter(f), c.after) << *c.inUse;
        EXPECT_EQ(ChordPanel::pagerCaption(f), QString::fromUtf8(c.caption));
    }
    const std::vector<Voicing> first = {all[0]};
    const ChordPanel::Fingerings one = fingerings(first, 0);
    EXPECT_FALSE(ChordPanel::canPageBefore(one));
    EXPECT_FALSE(ChordPanel::canPageAfter(one));

    // A swipe chooses only a fingering other than the one in use, and only one of the list.
    const ChordPanel::Fingerings f = fingerings(all, 1);
    EXPECT_EQ(ChordPanel::settledChoice(f, 0), all[0]);
    EXPECT_EQ(ChordPanel::settledChoice(f, 2), all[2]);
    EXPECT_EQ(ChordPanel::settledChoice(f, 1), std::nullopt);
    EXPECT_EQ(ChordPanel::settledChoice(f, 3), std::nullopt);
    EXPECT_EQ(ChordPanel::settledChoice(f, -1), std::nullopt);
}

TEST(ChordPanel, TheBookDecidesTheFingeringInUse) {
    ChordBook book(false);
    const Chord c = chord("C");
    int writes = 0;
    const Subscription watch = book.fingerings.subscribe([&] { ++writes; });

    ChordPanel::Fingerings f = ChordPanel::fingerings(book, c);
    ASSERT_GE(f.count(), 5);
    EXPECT_EQ(f.inUse, f.list->front());
    EXPECT_EQ(f.position, 0);
    EXPECT_EQ(ChordPanel::pagerCaption(f).left(2), QStringLiteral("1 "));

    // A stored choice that is no longer one of the list shows the first, and nothing is written.
    book.fingerings.modify([&](auto& map) { map[c.text()] = {9, 9, 9, 9, 9, 9}; });
    writes = 0;
    f = ChordPanel::fingerings(book, c);
    EXPECT_EQ(f.inUse, f.list->front());
    EXPECT_EQ(writes, 0);

    // Settling on the one in use writes nothing; settling on another chooses it.
    EXPECT_EQ(ChordPanel::settledChoice(f, 0), std::nullopt);
    const Voicing third = (*f.list)[2];
    book.choose(*ChordPanel::settledChoice(f, 2), c);
    EXPECT_EQ(writes, 1);
    f = ChordPanel::fingerings(book, c);
    EXPECT_EQ(f.inUse, third);
    EXPECT_EQ(f.position, 2);
}

TEST(ChordPanel, FingeringsComeFromTheCacheAfterTheFirstShowing) {
    ChordBook book(false);
    const Chord c = chord("Am7");
    const std::vector<Voicing>* first = ChordPanel::fingerings(book, c).list;
    const std::vector<Voicing>* second = ChordPanel::fingerings(book, c).list;
    EXPECT_EQ(first, second);
    EXPECT_EQ(*first, c.voicings(ChordBook::kVoicingLimit));
    EXPECT_LE(first->size(), 60u);
    // An unknown quality has nothing to finger.
    EXPECT_TRUE(ChordPanel::fingerings(book, chord("Cfoo")).empty());
}

TEST(ChordPanel, CardTexts) {
    installTranslations(QStringLiteral("none"));
    EXPECT_EQ(ChordPanel::notesText(chord("Bb")), QStringLiteral("B♭  D  F"));
    EXPECT_EQ(ChordPanel::notesText(chord("C#m7")), QStringLiteral("C♯  E  G♯  B"));
    EXPECT_EQ(ChordPanel::notesText(chord("C/E")), QStringLiteral("E  C  G"));
    EXPECT_EQ(ChordPanel::notesText(chord("Cfoo")), QString());
    EXPECT_TRUE(ChordPanel::recognised(chord("Cmaj7")));
    EXPECT_FALSE(ChordPanel::recognised(chord("Cfoo")));
    EXPECT_EQ(ChordPanel::emptyHint(false), QStringLiteral("Add the chords of the song you're practising."));
    EXPECT_EQ(ChordPanel::emptyHint(true), QStringLiteral("Click a chord to see its notes and fingering."));
    EXPECT_TRUE(ChordPanel::keptAsWrittenNote().startsWith(QStringLiteral("Kept as written.")));
}

TEST(ChordPanel, BarHeight) {
    EXPECT_EQ(ChordPanel::barHeight(false, false), 176);
    EXPECT_EQ(ChordPanel::barHeight(false, true), 176);
    EXPECT_EQ(ChordPanel::barHeight(true, false), 86);
    EXPECT_EQ(ChordPanel::barHeight(true, true), 132);
}

} // namespace

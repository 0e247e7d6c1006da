// The chord list's decisions as a player meets them: the header by state, the picker's two modes (and
// a stale edit falling back to adding), chip clicks in the full and the compact bar, the move entries,
// removing every chord, and the text a dragged chip carries.
#include "chords/ChordListRules.h"
#include "chords/ProgressionRules.h"
#include "core/Localization.h"
#include "songs/ChordBook.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

// The parse result is dereferenced without a check, so callers may pass only text that parses as a
// chord.
Chord chord(const char* text) {
    return *Chord::parse(text);
}

// Names go in one by one in the order given, so a name's position here is the index the tests use
// afterwards.
void fill(ChordBook& book, std::initializer_list<const char*> names) {
    for (const char* n : names)
        book.add(chord(n));
}

TEST(ChordListRules, HeaderItemsByState) {
    using H = ListRules::Header;
    struct Case {
        const char* what;
        bool progression;
        int chords;
        H header;
    };
    // The whole header is compared, so an item too many fails a row just as a missing one does.
    // Arrows need at least two chords; on the progression tab 5 chords and 0 give the same header,
    // so the count has no say there.
    const Case cases[] = {
        {"no chords: tabs and Add Chord", false, 0, H{.addChord = true}},
        {"one chord: count and More, no arrows", false, 1, H{.count = true, .more = true, .addChord = true}},
        {"two chords: arrows too", false, 2,
         H{.count = true, .arrows = true, .more = true, .addChord = true}},
        {"the progression tab: its controls only", true, 5, H{.controls = true}},
        {"the progression tab without chords", true, 0, H{.controls = true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListRules::header(c.progression, c.chords), c.header) << c.what;
}

TEST(ChordListRules, PickerUpdatesInPlaceOrAddsAndStaysOpen) {
    // The titles below are compared with the English source texts, so the test can't depend on the
    // language an earlier test left installed.
    installTranslations(QStringLiteral("none"));
    ChordBook book(false);
    fill(book, {"C", "G", "Am"});

    // Edit… on G, then Update with D: replaced in place, selected, closed.
    ListRules::openToEdit(book, 1);
    EXPECT_TRUE(book.pickerOpen());
    // The setup holds the title, the starting chord and the edit index as they were at opening,
    // and is handed back to commitPicked with the chord that was picked.
    ListRules::PickerSetup edit = ListRules::pickerSetup(book);
    EXPECT_EQ(edit.actionTitle, QStringLiteral("Update"));
    EXPECT_EQ(edit.initial, chord("G"));
    ListRules::commitPicked(book, edit, chord("D"));
    EXPECT_EQ(book.chords(), (std::vector<Chord>{chord("C"), chord("D"), chord("Am")}));
    EXPECT_EQ(book.selection(), 1);
    EXPECT_FALSE(book.pickerOpen());

    // Add Chord: starts from the selected chord, appends, selects and stays open.
    ListRules::openToAdd(book);
    ListRules::PickerSetup add = ListRules::pickerSetup(book);
    EXPECT_EQ(add.actionTitle, QStringLiteral("Add"));
    EXPECT_EQ(add.initial, chord("D"));
    EXPECT_FALSE(add.editIndex);
    // One setup serves both commits because the picker stays open. Equal chords are not merged:
    // three chords and two Em make five, and the last one, index 4, is selected.
    ListRules::commitPicked(book, add, chord("Em"));
    ListRules::commitPicked(book, add, chord("Em"));
    EXPECT_EQ(book.chords().size(), 5u);
    EXPECT_EQ(book.selection(), 4);
    EXPECT_TRUE(book.pickerOpen());

    // An edit index that no longer names a chord falls back to adding from the current chord.
    book.editIndex = 9;
    // Em at index 4 is still selected here. Moving the selection to C makes it visible that the
    // fallback reads the selection and not the end of the list.
    book.selection = 0;
    ListRules::PickerSetup stale = ListRules::pickerSetup(book);
    EXPECT_EQ(stale.actionTitle, QStringLiteral("Add"));
    EXPECT_EQ(stale.initial, chord("C"));
    EXPECT_FALSE(stale.editIndex);
}

TEST(ChordListRules, ChipClicksInTheFullAndTheCompactBar) {
    ChordBook book(false);
    // C stands at both ends on purpose: clicking index 2 must select 2, which a lookup by chord
    // name would turn into 0.
    fill(book, {"C", "G", "C"});
    book.selection = std::nullopt;

    // Full bar: only selects, never arms, never outlined; a second click keeps the selection.
    ListRules::chipClick(book, 2, false);
    EXPECT_EQ(book.selection(), 2);
    EXPECT_EQ(book.placing(), std::nullopt);
    ListRules::chipClick(book, 2, false);
    EXPECT_EQ(book.selection(), 2);
    EXPECT_FALSE(ListRules::chipPlacing(book, 2, false));

    // Compact bar: arms and flashes; the same chord twice lights both chips' outlines but selects one.
    const int flashes = book.flashes;
    // The flash count is compared with its value just before this click, so exactly one flash must
    // come from it. Placing and flashed both carry the chord of chip 1, G.
    ListRules::chipClick(book, 1, true);
    EXPECT_EQ(book.selection(), 1);
    EXPECT_EQ(book.placing(), chord("G"));
    EXPECT_EQ(book.flashed(), chord("G"));
    EXPECT_EQ(book.flashes, flashes + 1);
    EXPECT_TRUE(ListRules::chipPlacing(book, 1, true));
    // The book's state is the same as in the line above; the outline depends on the bar being
    // compact as well as on the armed chord.
    EXPECT_FALSE(ListRules::chipPlacing(book, 1, false));
    // Clicking the armed chip again takes back the selection and the placing together, where the
    // full bar would have kept the selection.
    ListRules::chipClick(book, 1, true);
    EXPECT_EQ(book.selection(), std::nullopt);
    EXPECT_EQ(book.placing(), std::nullopt);
    EXPECT_FALSE(ListRules::chipPlacing(book, 1, true));
}

TEST(ChordListRules, MoveEntriesAndRemovingEverything) {
    struct Case {
        int index, count;
        bool left, right;
    };
    // Left needs an index above 0 and right an index below count - 1: with three chords index 2 is
    // the last and can only go left, and a single chord can't move at all.
    const Case cases[] = {{0, 3, false, true}, {2, 3, true, false}, {1, 3, true, true}, {0, 1, false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ListRules::moveEnables(c.index, c.count), (ListRules::MoveEnables{c.left, c.right}))
            << c.index << " of " << c.count;

    ChordBook book(false);
    fill(book, {"C", "G"});
    // A compact click both selects and arms, so the removal has something to clear; without the
    // assertion that follows, the last check could pass with nothing ever armed.
    ListRules::chipClick(book, 0, true);
    ASSERT_TRUE(book.placing());
    ListRules::removeAll(book);
    EXPECT_TRUE(book.chords().empty());
    EXPECT_EQ(book.selection(), std::nullopt);
    EXPECT_EQ(book.placing(), std::nullopt);
}

TEST(ChordListRules, DragText) {
    // The chord's own text follows a fixed prefix. A typed ♯ comes out as a plain #, while the
    // slash bass and the letter b for a flat stay as they are.
    EXPECT_EQ(ListRules::dragText(chord("D/F#")), QStringLiteral("fretvane-chord:D/F#"));
    EXPECT_EQ(ListRules::dragText(chord("C♯m7")), QStringLiteral("fretvane-chord:C#m7"));
    EXPECT_EQ(ListRules::dragText(chord("Bbmaj7")), QStringLiteral("fretvane-chord:Bbmaj7"));
}

TEST(ProgressionRules, LabelsAndTheEditorsText) {
    // English as it reads with its table: "1 bar".
    ASSERT_TRUE(installTranslations(QStringLiteral("en")));
    // The fraction is cut off, not rounded: 92.6 reads as 92.
    EXPECT_EQ(ProgressionPanel::tempoText(92.6), QStringLiteral("92 bpm"));
    EXPECT_EQ(ProgressionPanel::tempoText(240), QStringLiteral("240 bpm"));
    // Neither NaN nor 1e300 fits a whole number, so both show a dash in place of a figure.
    EXPECT_EQ(ProgressionPanel::tempoText(std::nan("")), QStringLiteral("– bpm"));
    EXPECT_EQ(ProgressionPanel::tempoText(1e300), QStringLiteral("– bpm"));
    // Six beats are counted in eighths, the other metres tried here in quarters.
    EXPECT_EQ(ProgressionPanel::metreText(6), QStringLiteral("6/8"));
    EXPECT_EQ(ProgressionPanel::metreText(3), QStringLiteral("3/4"));
    EXPECT_EQ(ProgressionPanel::metreText(5), QStringLiteral("5/4"));
    // Bars are what the strokes separate, whatever they hold: three strokes give four bars, with
    // "Em C" as one bar and "%" as another. Blank text has a wording of its own and not a count of
    // 0.
    EXPECT_EQ(ProgressionPanel::barCountText("G | D | Em C | %"), QStringLiteral("4 bars"));
    EXPECT_EQ(ProgressionPanel::barCountText("G"), QStringLiteral("1 bar"));
    EXPECT_EQ(ProgressionPanel::barCountText("  \n"), QStringLiteral("No bars yet"));
    // Only the outer blank space goes; the double space before D is the player's own spacing and
    // stays.
    EXPECT_EQ(ProgressionPanel::trimmedDraft("\n\n  G |  D \n\n"), "G |  D");
    EXPECT_EQ(ProgressionPanel::countInText(3), QStringLiteral("Count-in: 3"));
    // The bar index counts from 0 and the text from 1, so 2 reads as "Bar 3".
    EXPECT_EQ(ProgressionPanel::barHelp(2), QStringLiteral("Bar 3. Click a chord to see how to play it."));
    installTranslations(QStringLiteral("none"));
}

TEST(ProgressionRules, TheGridScrollsOnlyWhenThePlayingBarChanges) {
    using P = std::optional<std::pair<int, int>>;
    struct Case {
        const char* what;
        P before, after;
        // The bar to scroll to; empty means the grid stays where it is.
        std::optional<int> target;
    };
    // Positions are pairs of bar and chord, and only the bars are compared: (2, 1) to (3, 0)
    // scrolls to 3, while (0, 1) to (0, 0) stays in bar 0 and scrolls nowhere.
    const Case cases[] = {
        {"the first bar after the count-in", std::nullopt, std::pair(0, 0), 0},
        {"the next chord in the same bar", std::pair(2, 0), std::pair(2, 1), std::nullopt},
        {"the next bar", std::pair(2, 1), std::pair(3, 0), 3},
        {"back to the first bar", std::pair(3, 1), std::pair(0, 0), 0},
        {"a one-bar progression going round", std::pair(0, 1), std::pair(0, 0), std::nullopt},
        {"stopping", std::pair(1, 0), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressionPanel::scrollTarget(c.before, c.after), c.target) << c.what;
    // A chord sounds only if both its bar and its place in the bar match. With no position nothing
    // plays, not even bar 0.
    EXPECT_TRUE(ProgressionPanel::sounding(std::pair(2, 1), 2, 1));
    EXPECT_FALSE(ProgressionPanel::sounding(std::pair(2, 1), 2, 0));
    EXPECT_FALSE(ProgressionPanel::playing(std::nullopt, 0));
}

} // namespace

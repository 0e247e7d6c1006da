// The chord picker's rules as a player meets them: typed names and clicked chips kept in step, the sharp
// and flat spelling following a typed root and respelling the chosen notes, the bass rules, what is
// committed, and how the closing button reads.
#include "chords/PickerState.h"
#include "core/Localization.h"
#include "notation/ChordQuality.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

const ChordQuality& quality(const char* suffix) {
    for (const ChordQuality& q : ChordQuality::all())
        if (q.suffix == suffix) return q;
    throw std::runtime_error("no such quality");
}

NoteName note(const char* text) {
    return NoteName::parsePrefix(text)->first;
}

QString q(const char* text) {
    return QString::fromUtf8(text);
}

TEST(PickerState, TypedRootsTurnTheSpellingSwitch) {
    PickerState s;
    s.start(std::nullopt);
    EXPECT_EQ(s.text(), q("C"));
    EXPECT_FALSE(s.flats());
    s.setText(q("Bbmaj7"));
    EXPECT_TRUE(s.flats());
    EXPECT_EQ(s.chord().text(), "Bbmaj7");
    s.setText(q("C#m"));
    EXPECT_FALSE(s.flats());
    s.setText(q("Am"));
    EXPECT_FALSE(s.flats());
    s.setText(q("Eb"));
    s.setText(q("Am"));
    EXPECT_TRUE(s.flats()); // a natural root leaves the switch where it is
}

TEST(PickerState, TypedTextIsTakenOverButNotRewritten) {
    PickerState s;
    s.start(std::nullopt);
    // A sharp root with a flat bass: the root decides, the text stays as typed.
    s.setText(q("C#/Bb"));
    EXPECT_FALSE(s.flats());
    EXPECT_EQ(s.root(), note("C#"));
    EXPECT_EQ(s.bass(), note("Bb"));
    EXPECT_EQ(s.text(), q("C#/Bb"));
    // A spelling the quality table canonicalises keeps its text and lights the canonical chip.
    s.setText(q("Cmin7"));
    EXPECT_EQ(s.text(), q("Cmin7"));
    EXPECT_EQ(s.suffix(), "m7");
    EXPECT_TRUE(s.isSelected(quality("m7")));
    // Text that is no chord keeps the last chord and cannot be committed.
    s.setText(q(""));
    EXPECT_FALSE(s.canCommit());
    EXPECT_EQ(s.chord().text(), "Cm7");
    s.setText(q("Hm"));
    EXPECT_FALSE(s.canCommit());
    EXPECT_EQ(s.chord().text(), "Cm7");
}

TEST(PickerState, ClicksRewriteTheText) {
    installTranslations(QStringLiteral("none"));
    struct Case {
        const char* what;
        const char* start;
        std::function<void(PickerState&)> click;
        const char* text;
        bool rootPosition;
    };
    const Case cases[] = {
        {"picking the bass's note as root clears the bass", "C/E",
         [](PickerState& s) { s.pickRoot(note("E")); }, "E", true},
        {"the root as bass keeps root position", "C", [](PickerState& s) { s.pickBass(note("C")); }, "C",
         true},
        {"another bass", "C", [](PickerState& s) { s.pickBass(note("G")); }, "C/G", false},
        {"Root clears the bass", "Am/G", [](PickerState& s) { s.pickRootPosition(); }, "Am", true},
        {"the major chip after Cm7", "Cm7", [](PickerState& s) { s.pickQuality(quality("")); }, "C", true},
        {"a quality keeps root and bass", "D/F#", [](PickerState& s) { s.pickQuality(quality("m7")); },
         "Dm7/F#", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PickerState s;
        s.start(Chord::parse(c.start));
        c.click(s);
        EXPECT_EQ(s.text(), q(c.text));
        EXPECT_EQ(!s.bass().has_value(), c.rootPosition);
    }
    EXPECT_EQ(PickerState::chipLabel(quality("")), q("maj"));
    EXPECT_EQ(PickerState::chipLabel(quality("m7b5")), q("m7♭5"));
    EXPECT_EQ(PickerState::chipLabel(quality("7#9")), q("7♯9"));
}

TEST(PickerState, TheSpellingSwitchRespellsRootAndBass) {
    PickerState s;
    s.start(Chord::parse("C#/G#"));
    EXPECT_FALSE(s.flats());
    s.setFlats(true);
    EXPECT_EQ(s.text(), q("Db/Ab"));
    EXPECT_EQ(s.root(), note("Db"));
    s.setFlats(false);
    EXPECT_EQ(s.text(), q("C#/G#"));
    // Naturals are not respelled and the text is left alone.
    PickerState natural;
    natural.start(Chord::parse("Am"));
    natural.setText(q("Am  "));
    natural.setFlats(true);
    EXPECT_EQ(natural.text(), q("Am  "));
}

TEST(PickerState, StartingChordSetsTheSpelling) {
    struct Case {
        const char* chord;
        bool flats;
        const char* text;
    };
    const Case cases[] = {
        {"C/Bb", true, "C/Bb"}, {"Eb", true, "Eb"}, {"F#m/C#", false, "F#m/C#"}, {"G", false, "G"}};
    for (const Case& c : cases) {
        PickerState s;
        EXPECT_TRUE(s.start(Chord::parse(c.chord)));
        EXPECT_EQ(s.flats(), c.flats) << c.chord;
        EXPECT_EQ(s.text(), q(c.text));
        // A second showing keeps what the player chose.
        s.pickRoot(note("D"));
        EXPECT_FALSE(s.start(Chord::parse("A")));
        EXPECT_EQ(s.root(), note("D"));
    }
}

TEST(PickerState, CommitAndPreviewOfAnUnknownQuality) {
    installTranslations(QStringLiteral("none"));
    PickerState s;
    s.start(std::nullopt);
    s.setText(q("Cfoo"));
    ASSERT_TRUE(s.canCommit());
    EXPECT_EQ(s.parsed()->suffix, "foo");
    EXPECT_EQ(s.parsed()->root, note("C"));
    EXPECT_FALSE(s.knownQuality());
    EXPECT_EQ(s.previewNotes(), q("Kept as written"));
    for (const ChordQuality& each : ChordQuality::all())
        EXPECT_FALSE(s.isSelected(each)) << each.suffix;
    s.setText(q("Bb"));
    EXPECT_EQ(s.previewNotes(), q("B♭  D  F"));
}

TEST(PickerState, ClosingButtonTitle) {
    installTranslations(QStringLiteral("none"));
    EXPECT_EQ(PickerState::closingTitle(q("Add"), false), q("Done"));
    EXPECT_EQ(PickerState::closingTitle(q("Add"), true), q("Cancel"));
    EXPECT_EQ(PickerState::closingTitle(q("Update"), false), q("Cancel"));
    EXPECT_EQ(PickerState::closingTitle(q("Place"), false), q("Cancel"));
    installTranslations(QStringLiteral("ja"));
    EXPECT_EQ(PickerState::closingTitle(PickerState::addTitle(), false), q("完了"));
    installTranslations(QStringLiteral("none"));
}

} // namespace

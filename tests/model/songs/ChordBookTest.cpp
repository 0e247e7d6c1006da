/*
 * Drives a chord book through its fields and list operations and checks the chords and selection
 * it ends with, the text in the settings store and how often onChange ran. Books made by the
 * fixture share one settings store, one hand-moved clock and one save counter, so a second book
 * made in the same test starts from what the first one saved. Tests that count saves therefore
 * zero the counter after their setup. The restore tests work from the other end: they plant raw
 * JSON in the store and look at what a new book makes of it.
 */
#include "songs/ChordBook.h"
#include "ModelTestSupport.h"
#include "core/SettingsStore.h"

#include "song/Song.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using fv::Chord;
using fv::ChordBook;

// The parse result is dereferenced unchecked, so the name has to be one that Chord::parse accepts.
Chord chord(const char* name) {
    return *Chord::parse(name);
}

// Order and repeats are kept, because the tests compare whole chord lists with ==.
std::vector<Chord> chordsOf(std::initializer_list<const char*> names) {
    std::vector<Chord> out;
    for (const char* n : names)
        out.push_back(chord(n));
    return out;
}

// GoogleTest builds a new fixture for each test, so the folder, the store and the counter start
// fresh per test, but not per book or per pass of a loop inside one.
class ChordBookTest : public ::testing::Test {
protected:
    // A persisting book over the test's own settings file, counting its saves.
    std::unique_ptr<ChordBook> make() {
        // The book gets plain pointers to the fixture's store and clock, so it must not outlive
        // the fixture; a unique_ptr local to the test sees to that.
        auto book = std::make_unique<ChordBook>(true, &settings, &clock);
        // The hook is set after the constructor has returned, so the counter sees only the calls
        // made from then on.
        book->onChange = [this] { ++saves; };
        return book;
    }

    // A book whose saved record is `json` (a data value under "chords.book").
    std::unique_ptr<ChordBook> restoredFrom(const std::string& json) {
        // Planted before the book exists, so the book meets it as a record left by an earlier run.
        settings.setData(ChordBook::kBookKey, QByteArray::fromStdString(json));
        return make();
    }

    // The record as the store holds it now.
    nlohmann::json record() {
        const auto data = settings.data(ChordBook::kBookKey);
        // With nothing stored this is a null JSON value: contains() on it is false, while value()
        // would throw. Stored text that isn't JSON throws in parse.
        return data ? nlohmann::json::parse(data->toStdString()) : nlohmann::json();
    }

    // Must stay above settings: members are built in this order and the store's path comes from
    // the folder. Destruction runs backwards, so the store is gone before the folder is deleted.
    QTemporaryDir dir;
    fv::SettingsStore settings{true, dir.filePath("Fretvane.ini")};
    // Moved by hand with advance(), so a deadline can be checked to the millisecond without
    // sleeping.
    fv::test::ManualClock clock;
    int saves = 0;
};

// The selection moves by delta and wraps at both ends. With nothing selected, a step of 1 or 0
// lands on the first chord and a step of -1 on the last.
TEST_F(ChordBookTest, StepWraps) {
    struct Case {
        std::optional<int> from;
        int delta;
        std::optional<int> to;
    };
    // With three chords, 2 by 1 gives 3, which wraps to 0; 0 by -4 gives -4, which wraps to 2; 1
    // by 7 gives 8, which also wraps to 2.
    const Case cases[] = {
        {std::nullopt, 1, 0}, {std::nullopt, -1, 2}, {std::nullopt, 0, 0}, {2, 1, 0}, {0, -4, 2}, {1, 7, 2}};
    for (const Case& c : cases) {
        // A start of -9 in a failure message means that nothing was selected.
        SCOPED_TRACE(testing::Message() << c.from.value_or(-9) << " by " << c.delta);
        auto book = make();
        // The chords go in first, so that the index written next has a chord to point at. Fields
        // are written with = and read by calling them.
        book->chords = chordsOf({"G", "C", "D"});
        book->selection = c.from;
        book->step(c.delta);
        EXPECT_EQ(book->selection(), c.to);
    }
    // The books above saved G, C and D; without this the next one would restore them and not be
    // empty.
    settings.remove(ChordBook::kBookKey);
    auto empty = make();
    saves = 0;
    empty->step(1);
    EXPECT_EQ(empty->selection(), std::nullopt);
    EXPECT_EQ(saves, 0);
}

TEST_F(ChordBookTest, RemoveAtAdjustsTheSelection) {
    struct Case {
        int count;
        std::optional<int> selection;
        int index;
        std::optional<int> expected;
    };
    // Removing 1 with 3 selected moves the selection to 2, the same chord. Removing the selected 1
    // keeps the index, now on the following chord; if the last one goes, as with 4 of five, the
    // index falls back to 3. Removing the only chord leaves no selection, and removing a later
    // chord changes nothing.
    const Case cases[] = {
        {5, 3, 1, 2}, {5, 1, 1, 1},
        {5, 4, 4, 3}, {1, 0, 0, std::nullopt},
        {5, 1, 3, 1}, {5, std::nullopt, 2, std::nullopt},
    };
    const auto five = chordsOf({"A", "B", "C", "D", "E"});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "remove " << c.index << " of " << c.count);
        auto book = make();
        book->chords = std::vector<Chord>(five.begin(), five.begin() + c.count);
        book->selection = c.selection;
        book->remove(c.index);
        EXPECT_EQ(book->chords().size(), static_cast<std::size_t>(c.count - 1));
        EXPECT_EQ(book->selection(), c.expected);
    }
    auto book = make();
    book->chords = five;
    // The writes just above may have saved, so counting starts again here.
    saves = 0;
    // The valid indices are 0 to 4. One past the end and a negative index are both ignored and not
    // saved.
    book->remove(5);
    book->remove(-1);
    EXPECT_EQ(book->chords().size(), 5u);
    EXPECT_EQ(saves, 0);
}

// This form of remove matches by chord and not by index, and takes several chords in one call.
TEST_F(ChordBookTest, RemoveSeveral) {
    auto book = make();
    book->chords = chordsOf({"G", "C", "D", "Em"});
    book->selection = 2;
    saves = 0;
    book->remove(chordsOf({"A", "F"}));
    EXPECT_EQ(saves, 0) << "nothing matched: no save";
    EXPECT_EQ(book->chords().size(), 4u);

    // D stands at 2 and loses both chords before it, so its index becomes 2 - 2 = 0.
    book->remove(chordsOf({"G", "C"}));
    EXPECT_EQ(book->chords(), chordsOf({"D", "Em"}));
    EXPECT_EQ(book->selection(), 0) << "the selected D keeps its selection";
    // Only that a save happened is pinned; how many saves one removal makes is left open.
    EXPECT_GT(saves, 0);

    book->remove(chordsOf({"D"}));
    EXPECT_EQ(book->selection(), 0) << "the selected chord went: the first is selected";
    book->remove(chordsOf({"Em"}));
    EXPECT_EQ(book->selection(), std::nullopt);
}

// A move swaps a chord with the one delta places away, and the selection stays on its chord rather
// than on its index.
TEST_F(ChordBookTest, MoveSwapsAndTheSelectionFollows) {
    struct Case {
        std::optional<int> selection;
        int index, delta;
        std::optional<int> expected;
    };
    // The first three cases swap places 2 and 1: a selection on 1 becomes 2, one on 2 becomes 1,
    // and one on 0 is not touched. With nothing selected, a move selects nothing.
    const Case cases[] = {{1, 2, -1, 2}, {2, 2, -1, 1}, {0, 2, -1, 0}, {std::nullopt, 0, 1, std::nullopt}};
    for (const Case& c : cases) {
        auto book = make();
        book->chords = chordsOf({"A", "B", "C"});
        book->selection = c.selection;
        book->move(c.index, c.delta);
        EXPECT_EQ(book->selection(), c.expected);
    }
    auto book = make();
    book->chords = chordsOf({"A", "B", "C"});
    book->move(2, -1);
    EXPECT_EQ(book->chords(), chordsOf({"A", "C", "B"}));
    saves = 0;
    // The last chord has no place 3 to go to, and -1 is no chord at all. Neither call may change
    // the order or save.
    book->move(2, 1);
    book->move(-1, 1);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(book->chords(), chordsOf({"A", "C", "B"}));
}

TEST_F(ChordBookTest, AddShowReplaceDuplicate) {
    auto book = make();
    book->add(chord("G"));
    book->add(chord("C"));
    // Each add appends and selects the new chord, so after the second one the index is 1.
    EXPECT_EQ(book->selection(), 1);
    // A chord already in the book is selected where it stands, not added again. A missing one,
    // such as D below, is appended and then selected.
    book->show(chord("G"));
    EXPECT_EQ(book->selection(), 0);
    EXPECT_TRUE(book->visible());
    book->show(chord("D"));
    EXPECT_EQ(book->chords(), chordsOf({"G", "C", "D"}));
    EXPECT_EQ(book->selection(), 2);
    // The copy goes in right behind its original and takes the selection: G at 0 gives a second G
    // at 1.
    book->duplicate(0);
    EXPECT_EQ(book->chords(), chordsOf({"G", "G", "C", "D"}));
    EXPECT_EQ(book->selection(), 1);
    book->replace(3, chord("Em"));
    // The selection stood at 1, on the second G, so getting Em here shows that replace also moved
    // it to the chord it wrote.
    EXPECT_EQ(book->current(), chord("Em"));
    // With four chords the last index is 3, so both calls with 4 are ignored and the count stays.
    book->replace(4, chord("A"));
    book->duplicate(4);
    EXPECT_EQ(book->chords().size(), 4u);
}

// G is already in the book and is skipped. C is appended at its first mention and not at its
// second, and F follows, so the existing chords keep their places.
TEST_F(ChordBookTest, SetProgressionAddsTheMissingChordsInOrder) {
    auto book = make();
    book->chords = chordsOf({"G"});
    book->setProgression("C G | C F");
    EXPECT_EQ(book->progression().text, "C G | C F");
    ASSERT_EQ(book->bars().size(), 2u);
    EXPECT_EQ(book->chords(), chordsOf({"G", "C", "F"}));
}

TEST_F(ChordBookTest, Fingerings) {
    auto book = make();
    const Chord g = chord("G");
    const auto& voicings = book->voicings(g);
    // An ASSERT, because voicings[1] is read below and a shorter list would be read past its end.
    ASSERT_GE(voicings.size(), 2u);
    // The addresses are compared, not the contents: a repeated call must hand out the same list,
    // which the reference held here also relies on.
    EXPECT_EQ(&book->voicings(g), &voicings) << "computed once and kept";
    // Until a fingering is chosen, a chord is played with the first of its voicings.
    EXPECT_EQ(book->fingering(g), voicings.front());

    saves = 0;
    // Given as bare frets, a choice has to match one of the chord's voicings. This one doesn't, so
    // nothing is stored or saved.
    book->choose(std::vector<int>{9, 9, 9, 9, 9, 9}, g);
    EXPECT_TRUE(book->fingerings().empty());
    EXPECT_EQ(saves, 0);

    book->choose(voicings[1].frets, g);
    // Choices are kept as bare frets under the chord's name; the full voicing is found again on
    // reading.
    EXPECT_EQ(book->fingerings().at("G"), voicings[1].frets);
    EXPECT_EQ(book->fingering(g), voicings[1]);
    EXPECT_EQ(saves, 1);

    book->choose(fv::Voicing{{0, 0, 0, 0, 0, 0}}, g); // taken as given, but no longer one of the voicings
    // The fallback is the first voicing, not the one chosen before.
    EXPECT_EQ(book->fingering(g), voicings.front());
}

// A flash lasts 1100 ms. G starts at 0 and C at 1000, so C is still there at 2099 and gone at
// 2100. Were the end still counted from G, the flash would already be gone at 1100.
TEST_F(ChordBookTest, AFlashLastsFromTheLatestFlash) {
    auto book = make();
    book->flash(chord("G"));
    EXPECT_EQ(book->flashed(), chord("G"));
    clock.advance(1000ms);
    book->flash(chord("C"));
    clock.advance(1099ms);
    EXPECT_EQ(book->flashed(), chord("C"));
    clock.advance(1ms);
    EXPECT_EQ(book->flashed(), std::nullopt);
    // Counts the calls to flash, so a flash that has run out still counts.
    EXPECT_EQ(book->flashes, 2);
}

// Built without the fixture's clock, so the end of a flash has to arrive while the event loop
// runs.
TEST(ChordBookFlash, ClearsOnTheMainLoopAndNeverAfterTheBookIsGone) {
    ChordBook book(false);
    book.flash(*Chord::parse("Am"));
    EXPECT_TRUE(book.flashed().has_value());
    EXPECT_TRUE(fv::test::spinUntil([&] { return !book.flashed().has_value(); }));

    auto gone = std::make_unique<ChordBook>(false);
    gone->flash(*Chord::parse("Am"));
    // Destroyed with its flash still pending. A callback that outlived the book would run in the
    // next drain and touch freed memory.
    gone.reset();
    fv::test::drainEvents(); // nothing left to run against the freed book
}

// Fields differ in what a write does: some save even when the value is equal, some only on a
// change, and some are not part of the saved record at all.
TEST_F(ChordBookTest, WritesAndTheirSaves) {
    auto book = make();
    book->lyrics = "[G]Hello";
    saves = 0;
    book->lyrics = "[G]Hello";
    EXPECT_EQ(saves, 0) << "the same lyrics save nothing";
    // visible is false by default, so this write changes nothing and yet saves.
    book->visible = false;
    EXPECT_EQ(saves, 1) << "an equal write of a saving field saves again";
    book->sync = book->sync();
    EXPECT_EQ(saves, 1) << "an equal sync saves nothing";
    // Neither lyricsVisible nor placing belongs to the record, so even a real change leaves the
    // counter alone.
    book->lyricsVisible = false;
    book->placing = chord("G");
    EXPECT_EQ(saves, 1);

    // placing was armed with G above. Clearing the selection must disarm it too.
    book->selection = std::nullopt;
    EXPECT_EQ(book->placing(), std::nullopt) << "no selection, nothing armed";

    int playheadNotes = 0;
    const auto sub = book->playhead.subscribe([&] { ++playheadNotes; });
    // The playhead tells its subscribers about each write, equal or not: two writes, two notes.
    book->playhead = std::pair{0, 0};
    book->playhead = std::pair{0, 0};
    EXPECT_EQ(playheadNotes, 2);

    int visibleNotes = 0;
    const auto sub2 = book->visible.subscribe([&] { ++visibleNotes; });
    // visible is already false. Its subscribers hear nothing of an equal write, although the same
    // write saves.
    book->visible = false;
    EXPECT_EQ(visibleNotes, 0);
}

// JSON has no NaN or infinity, and nlohmann writes both as null, so such a value could not come
// back as a number. The write is dropped, the old value stays and nothing is saved.
TEST_F(ChordBookTest, NonFiniteValuesAreRefused) {
    auto book = make();
    saves = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    book->lyricsFontSize = nan;
    book->lyricsScrollSpeed = std::numeric_limits<double>::infinity();
    book->rhythmBarsPerChord = nan;
    fv::Progression p;
    p.bpm = nan;
    // Everything in p except the tempo is still the default, so the refusal can only come from the
    // NaN.
    book->progression = p;
    EXPECT_EQ(book->lyricsFontSize(), 24);
    EXPECT_EQ(book->lyricsScrollSpeed(), 12);
    EXPECT_EQ(book->rhythmBarsPerChord(), 1);
    EXPECT_EQ(book->progression().bpm, 90);
    EXPECT_EQ(saves, 0);
}

// A text size set at run time stays in the range a restore allows, and is saved that way.
TEST_F(ChordBookTest, TheTextSizeStaysInItsRange) {
    struct Case {
        double set;
        double held;
    };
    // The range is 14 to 56 with both ends allowed: 13.9 is raised to 14 and 57 is lowered to 56.
    const Case cases[] = {{0, 14}, {-3, 14}, {13.9, 14}, {14, 14}, {30, 30}, {56, 56}, {57, 56}, {1e9, 56}};
    auto book = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        book->lyricsFontSize = c.set;
        EXPECT_EQ(book->lyricsFontSize(), c.held);
        // The fallback of -1 lies outside the range, so a missing key fails the check instead of
        // passing by chance.
        EXPECT_EQ(record().value("lyricsFontSize", -1.0), c.held) << "as saved";
    }
}

// A tie binds a line number and its text to a time in the recording. When the lyrics change, the
// ties are carried over to the lines that now hold their text.
TEST_F(ChordBookTest, LyricsReparseAndRepinTheTies) {
    auto book = make();
    book->lyrics = "[G]One\n[C]Two";
    ASSERT_EQ(book->sheet().lines.size(), 2u);
    fv::SheetSync sync;
    sync.track = "/t.wav";
    sync.place(1, "Two", 10, fv::SyncAnchor::Source::tapped);
    book->sync = sync;
    book->lyrics = "{title: T}\n[G]One\n[C]Two";
    ASSERT_EQ(book->sync().anchors.size(), 1u);
    EXPECT_EQ(book->sync().anchors[0].line, 2);
}

// The song's contents replace the book's, while visibility and text size belong to the player and
// stay. The running scroll stops and the playhead is cleared, since both referred to the old song.
TEST_F(ChordBookTest, ReplaceContentsAppliesTheSongAndSavesOnce) {
    auto book = make();
    book->chords = chordsOf({"G", "C"});
    book->selection = 1;
    book->visible = true;
    book->lyricsFontSize = 30;
    book->lyricsScrolling = true;
    book->playhead = std::pair{1, 0};

    fv::Song song;
    song.lyrics = "[Am]Words";
    song.progression.text = "Am | F";
    song.chordTranspose = 2;
    saves = 0;
    book->replaceContents(song);
    // Many fields change, but they must reach the store as one save and not one for each field.
    EXPECT_EQ(saves, 1);
    // The song's progression names Am and F, yet they are not added as setProgression would add
    // them: the chords come from the song's own list.
    EXPECT_TRUE(book->chords().empty());
    EXPECT_EQ(book->selection(), std::nullopt);
    EXPECT_TRUE(book->visible());
    EXPECT_EQ(book->lyricsFontSize(), 30);
    EXPECT_FALSE(book->lyricsScrolling());
    EXPECT_EQ(book->playhead(), std::nullopt);
    EXPECT_EQ(book->transposition(), 2);
    EXPECT_EQ(book->bars().size(), 2u);
    EXPECT_EQ(book->sheet(), fv::LyricSheet("[Am]Words"));
    EXPECT_EQ(book->sync(), fv::SheetSync{});

    song.chords = chordsOf({"Am", "F"});
    book->replaceContents(song);
    // A song that brings chords starts with the first one selected.
    EXPECT_EQ(book->selection(), 0);
}

// ---- Persistence

TEST_F(ChordBookTest, AnEmptyStoreGivesTheDefaultsAndWritesNothing) {
    auto book = make();
    EXPECT_TRUE(book->chords().empty());
    EXPECT_EQ(book->lyricsFontSize(), 24);
    EXPECT_TRUE(book->placementStays());
    EXPECT_TRUE(book->lyricsVisible());
    // A change to a field outside the record must not create the record.
    book->lyricsVisible = false;
    EXPECT_FALSE(settings.contains(ChordBook::kBookKey));
    EXPECT_EQ(saves, 0);
    book->showsProgression = true;
    EXPECT_TRUE(settings.contains(ChordBook::kBookKey));
    EXPECT_EQ(saves, 1);
}

// The text is compared exactly, so a changed key order, added spaces or 24 in place of 24.0 all
// fail. Letters count from C as 0, which makes D 1 and F 3; an accidental of 1 is a sharp.
TEST_F(ChordBookTest, TheRecordIsCompactWithItsKeysInOrder) {
    auto book = make();
    book->chords = chordsOf({"D/F#"});
    book->selection = 0;
    book->lyrics = "[D/F#]la";
    book->fingerings = {{"D/F#", {2, 0, 0, 2, 3, 2}}};
    EXPECT_EQ(
        book->savedRecord(),
        R"({"chords":[{"root":{"letter":1,"accidental":0},"suffix":"","bass":{"letter":3,"accidental":1}}],)"
        R"("selection":0,"visible":false,"lyrics":"[D/F#]la","lyricsFontSize":24.0,"transposition":0,)"
        R"("rhythmScroll":false,"rhythmBarsPerChord":1.0,"fingerings":{"D/F#":[2,0,0,2,3,2]},)"
        R"("lyricsScrollSpeed":12.0,"progression":{"text":"","bpm":90.0,"beatsPerBar":4,"click":true},)"
        R"("showsProgression":false})");
    fv::SheetSync sync;
    sync.place(0, "la", 3, fv::SyncAnchor::Source::tapped);
    book->sync = sync;
    EXPECT_TRUE(record().contains("sync"));
    // There is a track but no anchors or suggestions. Each save writes the whole record anew, so
    // the key written above disappears.
    book->sync = fv::SheetSync{"/t.wav", {}, {}, 0.4};
    EXPECT_FALSE(record().contains("sync")) << "a sync without ties is not written";
}

// The inner scope destroys the first book, so what the second one shows can only have come from
// the store.
TEST_F(ChordBookTest, RestoresWhatWasSaved) {
    {
        auto book = make();
        // This also adds G and D to the chords, which makes 1 a valid selection.
        book->setProgression("G | D");
        book->selection = 1;
        book->visible = true;
        book->lyrics = "[G]One\n[D]Two";
        book->lyricsFontSize = 40;
        book->transposition = -3;
        book->rhythmScroll = true;
        book->rhythmBarsPerChord = 2;
        book->lyricsScrollSpeed = 20;
        book->showsProgression = true;
        fv::SheetSync sync;
        sync.track = "/t.wav";
        sync.place(1, "Two", 8, fv::SyncAnchor::Source::tapped);
        book->sync = sync;
        book->choose(book->voicings(chord("G"))[0], chord("G"));
        book->placementStays = false;
    }
    saves = 0;
    auto book = make();
    EXPECT_EQ(saves, 0) << "restoring does not call onChange";
    EXPECT_EQ(book->chords(), chordsOf({"G", "D"}));
    EXPECT_EQ(book->selection(), 1);
    EXPECT_TRUE(book->visible());
    // The record holds only the text of the lyrics; the lines are parsed from it again on
    // restoring, as the bars are from the progression's text.
    EXPECT_EQ(book->sheet().lines.size(), 2u);
    EXPECT_EQ(book->lyricsFontSize(), 40);
    EXPECT_EQ(book->transposition(), -3);
    EXPECT_TRUE(book->rhythmScroll());
    EXPECT_EQ(book->rhythmBarsPerChord(), 2);
    EXPECT_EQ(book->lyricsScrollSpeed(), 20);
    EXPECT_EQ(book->bars().size(), 2u);
    EXPECT_TRUE(book->showsProgression());
    EXPECT_EQ(book->sync().anchors.size(), 1u);
    EXPECT_EQ(book->fingerings().size(), 1u);
    EXPECT_FALSE(book->placementStays());
    book->visible = false;
    EXPECT_EQ(saves, 1) << "the first change calls onChange once";
}

TEST_F(ChordBookTest, RestoreRules) {
    {
        SCOPED_TRACE("chords and visible alone");
        // Only chords and visible are given. The other fields take their defaults, and the record
        // still counts as readable.
        auto book =
            restoredFrom(R"({"chords":[{"root":{"letter":4,"accidental":0},"suffix":""}],"visible":true})");
        EXPECT_EQ(book->chords(), chordsOf({"G"}));
        EXPECT_TRUE(book->visible());
        EXPECT_EQ(book->selection(), std::nullopt);
        EXPECT_EQ(book->lyrics(), "");
        EXPECT_EQ(book->lyricsFontSize(), 24);
        EXPECT_EQ(book->progression(), fv::Progression());
        EXPECT_EQ(book->sync(), fv::SheetSync{});
        EXPECT_FALSE(settings.contains(ChordBook::kUnreadableKey));
    }
    struct Case {
        const char* name;
        const char* json;
        std::optional<int> selection;
        double fontSize;
    };
    // Values of the right type but out of range are put right rather than making the record
    // unreadable. With one chord only index 0 is valid, so 5 and -1 become no selection; sizes of
    // 0 and 100 go to the ends of the range.
    const Case cases[] = {
        {"a selection past the chords",
         R"({"chords":[{"root":{"letter":4,"accidental":0},"suffix":""}],"visible":true,"selection":5})",
         std::nullopt, 24},
        {"a negative selection",
         R"({"chords":[{"root":{"letter":4,"accidental":0},"suffix":""}],"visible":true,"selection":-1})",
         std::nullopt, 24},
        {"a text size of 0", R"({"chords":[],"visible":true,"lyricsFontSize":0})", std::nullopt, 14},
        {"a text size of 100", R"({"chords":[],"visible":true,"lyricsFontSize":100})", std::nullopt, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto book = restoredFrom(c.json);
        EXPECT_EQ(book->selection(), c.selection);
        EXPECT_EQ(book->lyricsFontSize(), c.fontSize);
    }
}

// A record that can't be read is dropped as a whole and never half restored: in the first case the
// lyrics Mine don't appear although they could be read.
TEST_F(ChordBookTest, AnUnreadableRecordIsKeptAside) {
    // The second value is 2 to the power of 32, one more than 32 bits can hold. The third has a
    // source that isn't known, and the fourth a text where a bool belongs.
    const char* unreadable[] = {
        R"({"chords":[{"root":{"letter":4,"accidental":0},"suffix":""}],"lyrics":"Mine"})", // no "visible"
        R"({"chords":[],"visible":true,"transposition":4294967296})",
        R"({"chords":[],"visible":true,"sync":{"track":"","anchors":[{"line":1,"text":"","time":1,"source":"x"}],"suggestions":[]}})",
        R"({"chords":[],"visible":"yes"})",
        "not json",
    };
    for (const char* json : unreadable) {
        SCOPED_TRACE(json);
        // Clears the copy kept by the previous pass, which could otherwise hide that this one kept
        // nothing.
        settings.remove(ChordBook::kUnreadableKey);
        auto book = restoredFrom(json);
        EXPECT_TRUE(book->chords().empty());
        EXPECT_FALSE(book->visible());
        EXPECT_EQ(book->lyrics(), "");
        EXPECT_EQ(settings.data(ChordBook::kUnreadableKey), QByteArray(json));
        book->visible = true; // the first save writes a fresh record and leaves the kept one
        EXPECT_EQ(record()["visible"], true);
        EXPECT_EQ(settings.data(ChordBook::kUnreadableKey), QByteArray(json));
    }
}

// placementStays has a key of its own outside the book's record, so it is restored and written
// separately, and the record here says nothing about it.
TEST_F(ChordBookTest, PlacementStaysIsRestoredBeforeTheRecord) {
    auto first = make();
    EXPECT_TRUE(first->placementStays());
    settings.setBool(ChordBook::kPlacementKey, false);
    settings.setData(ChordBook::kBookKey, R"({"chords":[],"visible":true})");
    auto book = make();
    EXPECT_FALSE(book->placementStays());
    EXPECT_TRUE(book->visible());
    book->placementStays = true;
    EXPECT_EQ(settings.boolValue(ChordBook::kPlacementKey), true);
    EXPECT_EQ(saves, 0) << "the placement setting is not a book save";
}

TEST_F(ChordBookTest, ABookThatDoesNotPersistReadsAndWritesNothing) {
    settings.setData(ChordBook::kBookKey,
                     R"({"chords":[{"root":{"letter":4,"accidental":0},"suffix":""}],"visible":true})");
    settings.setBool(ChordBook::kPlacementKey, false);
    // The store is handed over all the same, so it is the false alone that keeps the book from
    // using it.
    ChordBook book(false, &settings, &clock);
    int changes = 0;
    book.onChange = [&] { ++changes; };
    EXPECT_TRUE(book.chords().empty());
    // The stored setting is false; getting the default true shows that it was not read.
    EXPECT_TRUE(book.placementStays());
    book.add(chord("C"));
    book.placementStays = false;
    EXPECT_EQ(changes, 0);
    // Compared as bytes, so even a rewrite with the same meaning would be noticed.
    EXPECT_EQ(settings.data(ChordBook::kBookKey),
              QByteArray(R"({"chords":[{"root":{"letter":4,"accidental":0},"suffix":""}],"visible":true})"));
}

} // namespace

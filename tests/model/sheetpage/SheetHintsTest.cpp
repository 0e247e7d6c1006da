// The hint over the sheet in its order of priority, the texts each shows, and cutting a picked chord out
// of the sheet text; then the song start page's heading, labels and tiles.
#include "sheetpage/SheetHints.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "core/Localization.h"
#include "sheetpage/SheetPageState.h"
#include "sheetpage/SongStart.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace fv;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using Kind = SheetHint::Kind;

const char* const kSheet = "[Verse]\n"
                           "There [Am]is a [C]house\n"
                           "In [H7sus]New Orleans";
const QString kTrack = QStringLiteral("/music/House.wav");

class HintTest : public ::testing::Test {
protected:
    // Texts are compared word for word below, so the untranslated strings are installed first.
    // Settings and data go into the temporary folder, which keeps a run away from the user's own
    // files and from other tests.
    void SetUp() override {
        installTranslations(QStringLiteral("none"));
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
        page = std::make_unique<SheetPageState>(*model, true);
        page->appear();
        model->chordBook.lyrics = std::string(kSheet);
    }
    void TearDown() override {
        // The page holds a reference to the model, so it has to go first. Events are drained last,
        // when whatever the two left in the queue can still run before the next test.
        page.reset();
        model.reset();
        drainEvents();
    }

    // Folds "no hint" and "a hint of this kind" into one optional, so a test can compare both with
    // a single EXPECT_EQ.
    std::optional<Kind> kind() const {
        const std::optional<SheetHint> h = SheetHints::hint(*page);
        return h ? std::optional<Kind>(h->kind) : std::nullopt;
    }

    // Suggestions for `track` with a match score, and the loaded track `kTrack`.
    void suggest(const QString& track, std::optional<double> match) {
        SheetSync sync;
        sync.track = track.toStdString();
        sync.suggestions = {
            SyncAnchor{1, "There is a house", std::nullopt, 2.0, SyncAnchor::Source::chords, 0.8},
            SyncAnchor{2, "In New Orleans", std::nullopt, 6.0, SyncAnchor::Source::chords, 0.8}};
        sync.match = match;
        model->chordBook.sync = sync;
        // The loaded track is kTrack whatever `track` was passed. Passing another path therefore
        // gives suggestions that belong to a track which is not the loaded one.
        model->trackPath = kTrack;
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SheetPageState> page;
};

// Each step up to placing adds a state and leaves the earlier ones set, so every new kind proves
// that it outranks the ones before it: notice, suggestions, listening, tapping, picked, placing.
TEST_F(HintTest, TheFirstMatchingHintWins) {
    ChordBook& book = model->chordBook;
    EXPECT_EQ(kind(), std::nullopt);
    model->syncNotice = QStringLiteral("No chords were heard.");
    EXPECT_EQ(kind(), Kind::notice);
    suggest(kTrack, 0.5);
    EXPECT_EQ(kind(), Kind::suggestions);
    model->syncAnalysis = 0.25;
    EXPECT_EQ(kind(), Kind::listening);
    EXPECT_DOUBLE_EQ(SheetHints::hint(*page)->progress, 0.25);
    page->tapping = true;
    EXPECT_EQ(kind(), Kind::tapping);
    page->picked = LyricTarget{1, 1, 0};
    EXPECT_EQ(kind(), Kind::picked) << "a pick wins over tapping";
    book.placing = Chord::parse("G");
    EXPECT_EQ(kind(), Kind::placing) << "placing wins over a pick";

    // Escape clears placing, then the pick, and tapping shows again.
    EXPECT_TRUE(page->key(Qt::Key_Escape));
    EXPECT_EQ(kind(), Kind::picked);
    EXPECT_TRUE(page->key(Qt::Key_Escape));
    EXPECT_EQ(kind(), Kind::tapping);

    // Nothing shows while the editor is open, in performance mode, or for a blank sheet.
    book.placing = Chord::parse("G");
    page->editing = true;
    EXPECT_EQ(kind(), std::nullopt);
    page->editing = false;
    book.placing = Chord::parse("G");
    model->performanceMode = true;
    EXPECT_EQ(kind(), std::nullopt);
    model->performanceMode = false;
    book.placing = Chord::parse("G");
    // The text is not empty: two line breaks without any words also count as a blank sheet.
    book.lyrics = std::string("\n\n");
    EXPECT_EQ(kind(), std::nullopt);
}

// Suggestions are offered only when their track is the loaded one. Here they stay in the chord
// book but are passed over, so the weaker notice gets its turn; with no track loaded the
// comparison fails in the same way.
TEST_F(HintTest, AnotherTracksSuggestionsGiveWayToTheNotice) {
    suggest(QStringLiteral("/music/Other.wav"), 0.5);
    EXPECT_EQ(kind(), std::nullopt);
    model->syncNotice = QStringLiteral("Nothing lined up.");
    const std::optional<SheetHint> h = SheetHints::hint(*page);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kind, Kind::notice);
    EXPECT_EQ(h->message, QStringLiteral("Nothing lined up.")) << "the model's words, unchanged";
    model->trackPath = std::nullopt;
    EXPECT_EQ(kind(), Kind::notice) << "no track loaded";
}

// The line count is the number of suggestions, and the share is a rounded percentage: 0.625 is
// 62.5 and becomes 63%, 0.004 is 0.4 and becomes 0%. A missing match reads as 0%, not as an empty
// place in the sentence.
TEST_F(HintTest, TheSuggestionsTextCountsLinesAndRoundsTheMatch) {
    struct Case {
        std::optional<double> match;
        const char* percent;
    };
    for (const Case& c :
         {Case{std::nullopt, "0%"}, Case{0.625, "63%"}, Case{0.004, "0%"}, Case{1.0, "100%"}}) {
        suggest(kTrack, c.match);
        EXPECT_EQ(
            SheetHints::hint(*page)->message,
            QStringLiteral("2 lines lined up by the track's chords (%1 of the sheet's were heard). Play to "
                           "check them.")
                .arg(QLatin1String(c.percent)));
    }
}

// The message turns on whether a track is loaded. The count stays an empty string until there is a
// tie, so a player never reads "0 lined up"; two tapped anchors then give "2 lined up".
TEST_F(HintTest, TappingSaysWhatToDoAndCountsOnlyTies) {
    page->tapping = true;
    std::optional<SheetHint> h = SheetHints::hint(*page);
    EXPECT_EQ(h->message, QStringLiteral("Load a backing track to tap along with"));
    EXPECT_EQ(h->count, QString());

    model->transport.trackLoaded = true;
    model->trackPath = kTrack;
    h = SheetHints::hint(*page);
    EXPECT_EQ(h->message, QStringLiteral("Play the track and click each line as it starts"));
    EXPECT_EQ(h->count, QString()) << "no sync points yet";

    SheetSync sync;
    sync.track = kTrack.toStdString();
    sync.place(1, "There is a house", 2, SyncAnchor::Source::tapped);
    sync.place(2, "In New Orleans", 5, SyncAnchor::Source::tapped);
    model->chordBook.sync = sync;
    EXPECT_EQ(SheetHints::hint(*page)->count, QStringLiteral("2 lined up"));
}

// A chord that parses is shown with its proper sign, so F#m7 becomes F♯m7. H7sus does not parse,
// and the chip falls back to the letters in the sheet. Placing is cleared first because it
// outranks the pick.
TEST_F(HintTest, TheChipShowsTheChordByItsDisplayNameOrAsWritten) {
    model->chordBook.placing = Chord::parse("F#m7");
    EXPECT_EQ(SheetHints::hint(*page)->chip, QStringLiteral("F♯m7"));
    model->chordBook.placing = std::nullopt;
    page->picked = LyricTarget{1, 1, 0};
    EXPECT_EQ(SheetHints::hint(*page)->chip, QStringLiteral("Am"));
    page->picked = LyricTarget{2, 1, 0};
    EXPECT_EQ(SheetHints::hint(*page)->chip, QStringLiteral("H7sus")) << "no chord: shown as written";
    page->picked = LyricTarget{2, 7, 0};
    EXPECT_EQ(kind(), std::nullopt) << "a stale pick shows no hint";
}

TEST_F(HintTest, RemovingThePickCutsExactlyItsMark) {
    ChordBook& book = model->chordBook;
    EXPECT_EQ(page->chordName({1, 1, 0}), "Am");
    EXPECT_EQ(page->chordName({1, 0, 0}), std::nullopt) << "a cell without a chord";
    EXPECT_EQ(page->chordName({0, 0, 0}), std::nullopt) << "a heading";
    EXPECT_EQ(page->chordName({9, 0, 0}), std::nullopt) << "no such line";

    page->picked = LyricTarget{1, 1, 0};
    page->removePicked();
    // Only the brackets and the name between them go. The space before the mark stays, which keeps
    // "There" and "is" apart.
    EXPECT_EQ(book.lyrics(), "[Verse]\nThere is a [C]house\nIn [H7sus]New Orleans");
    EXPECT_FALSE(page->picked());

    // CJK text around the mark counts characters, not bytes.
    book.lyrics = std::string("她[Am]说 [C]你好\nnext");
    page->picked = LyricTarget{0, 2, 0};
    ASSERT_EQ(page->chordName(*page->picked()), "C");
    page->removePicked();
    EXPECT_EQ(book.lyrics(), "她[Am]说 你好\nnext");

    // A pick on a cell that is gone: the pick stays and nothing changes.
    page->picked = LyricTarget{0, 9, 0};
    page->removePicked();
    EXPECT_TRUE(page->picked());
    EXPECT_EQ(book.lyrics(), "她[Am]说 你好\nnext");
}

// The old mark covers characters 11 to 13, while the new text has only 9. The range has to be
// checked against the current text before cutting. Unlike a pick whose cell is gone, this pick is
// cleared.
TEST_F(HintTest, AStaleMarkIsNotCut) {
    // The parsed sheet and the text disagree for a moment (a write of the text that notified nobody yet):
    // the mark would reach past its line, so the text is stored back unchanged.
    ChordBook& book = model->chordBook;
    book.lyrics = std::string("There is a [C]house");
    page->picked = LyricTarget{0, 1, 0};
    // Taken by value, so the old parse outlives the next write of the text and can be put back
    // over the new one.
    LyricSheet stale = book.sheet();
    book.lyrics = std::string("There [C]"); // the cell's mark lay at 11
    book.sheet = stale;
    // The pick is set again because the write of the new text has dropped the earlier one.
    page->picked = LyricTarget{0, 1, 0};
    page->removePicked();
    EXPECT_EQ(book.lyrics(), "There [C]");
    EXPECT_FALSE(page->picked());
}

TEST_F(HintTest, TheStartPageHeadingAndLabelFollowWhetherSongsExist) {
    EXPECT_EQ(SongStart::title(false), QStringLiteral("Start with a song"));
    EXPECT_EQ(SongStart::beginLabel(false), QStringLiteral("BEGIN"));
    EXPECT_EQ(SongStart::title(true), QStringLiteral("Pick up where you left off"));
    EXPECT_EQ(SongStart::beginLabel(true), QStringLiteral("OR START A NEW ONE"));
    SongStart::newSong(*model);
    EXPECT_EQ(model->songNaming(), SongNaming::copy);

    // The page's texts come from their own tables.
    ASSERT_TRUE(installTranslations(QStringLiteral("ja")));
    EXPECT_EQ(SongStart::title(false), QStringLiteral("曲から始めよう"));
    page->tapping = true;
    EXPECT_EQ(SheetHints::hint(*page)->message,
              QStringLiteral("合わせてタップするには伴奏トラックを読み込んでください"));
    installTranslations(QStringLiteral("none"));
}

// A tile shows the song's name as typed, the track's file name without folder and extension, and
// the tone's name. Of the twelve chords the first eight are taken in order, the repeated Am
// included, and joined by two spaces.
TEST_F(HintTest, ATileNamesTrackToneAndTheFirstEightChords) {
    // front() on an empty list is undefined behaviour, so the test stops here if there are no
    // presets.
    ASSERT_FALSE(model->presets().empty());
    const Preset& preset = model->presets().front();
    Song song;
    song.id = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    song.name = "House <b>";
    song.presetID = preset.id.toStdString();
    song.trackPath = "/music/The House.mp3";
    for (const char* name : {"Am", "C", "D", "F", "Am", "E", "G#", "Bb", "Dm", "A7", "E7", "C/G"})
        song.chords.push_back(*Chord::parse(name));
    SongStart::Tile t = SongStart::tile(*model, song);
    EXPECT_EQ(t.name, QStringLiteral("House <b>"));
    EXPECT_EQ(t.track, QStringLiteral("The House"));
    EXPECT_FALSE(t.trackDim);
    EXPECT_EQ(t.tone, preset.name);
    EXPECT_EQ(t.chords, QStringLiteral("Am  C  D  F  Am  E  G♯  B♭"));

    song.trackPath.reset();
    song.presetID = "gone:preset";
    song.chords.clear();
    t = SongStart::tile(*model, song);
    EXPECT_EQ(t.track, QStringLiteral("No backing track"));
    EXPECT_TRUE(t.trackDim);
    EXPECT_EQ(t.tone, QStringLiteral("Its own tone"));
    EXPECT_EQ(t.chords, QString());
    song.presetID.reset();
    EXPECT_EQ(SongStart::tile(*model, song).tone, QStringLiteral("Its own tone"));
}

} // namespace

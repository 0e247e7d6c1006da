// The sheet page as a player meets it: which content fills the area, when the rhythm bar shows, the
// Escape cascade and the keys that pass on, dropped files, the starters and the editor, adding and
// finishing tabs, row clicks with and without click re-sync, the still render, and the reactions to the
// model (performance mode, the track playing, a newly opened file, the page hidden).
#include "sheetpage/SheetPageState.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "core/Localization.h"
#include "sheet/LyricSheet.h"
#include "track/TrackAudio.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using namespace fv;
using namespace std::chrono_literals;
using fv::test::drainEvents;
using fv::test::sharedEngine;

const char* const kSheet = "[Verse]\n"
                           "There [Am]is a [C]house\n"
                           "\n"
                           "In New [D]Orleans";

class SheetPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        installTranslations(QStringLiteral("none"));
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
        // The second argument tells a live page, which scrolls, from a still render. appear()
        // follows because a page that is not shown does not react to the model.
        page = std::make_unique<SheetPageState>(*model, true);
        page->appear();
    }
    // The engine is shared and outlives each test, so a track or a running stream left by one
    // would be met by the next. Page and model are gone before the track is taken out and the
    // engine stopped.
    void TearDown() override {
        page.reset();
        model.reset();
        vn_engine_set_track(sharedEngine(), nullptr, 0, 48000);
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    // Sets the list and the current ID directly instead of calling AppModel::openSong, so the
    // sheet text stays under the test's control.
    void openSong() {
        Song song;
        song.id = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
        song.name = "House";
        model->songs = std::vector<Song>{song};
        model->currentSongID = QString::fromStdString(song.id);
    }

    // A tab being edited at the sheet's end, the text with an empty trailing bar it does not need.
    void editTabAtEnd() {
        model->chordBook.lyrics = std::string(kSheet);
        page->addTab(std::nullopt);
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SheetPageState> page;
};

// The order of the checks shows in the pairs: the editor comes first, then a blank sheet, where
// having a song decides between the empty state and the start page, and only then scrolling or
// still.
TEST_F(SheetPageTest, TheAreaByEditorSongSheetAndRender) {
    ChordBook& book = model->chordBook;
    struct Case {
        const char* what;
        const char* text;
        bool song, editing, scrolls;
        SheetArea area;
    };
    const Case cases[] = {
        {"no song, blank sheet: the start page", "\n\n", false, false, true, SheetArea::startPage},
        {"no song, empty text: the start page", "", false, false, true, SheetArea::startPage},
        {"a song, blank sheet: the empty state", "\n\n", true, false, true, SheetArea::emptyState},
        {"a sheet, live: the scrolling sheet", kSheet, false, false, true, SheetArea::scrolling},
        {"a sheet, still render", kSheet, true, false, false, SheetArea::still},
        {"the editor wins over everything", "", false, true, true, SheetArea::editor},
        {"the editor on a sheet", kSheet, true, true, false, SheetArea::editor},
    };
    for (const Case& c : cases) {
        // Each case gets its own page, since whether it scrolls is fixed in the constructor. The
        // model is shared, so the song and the text are set anew every time.
        SheetPageState state(*model, c.scrolls);
        if (c.song)
            openSong();
        else
            model->currentSongID = std::nullopt;
        book.lyrics = std::string(c.text);
        state.editing = c.editing;
        EXPECT_EQ(state.area(), c.area) << c.what;
        state.editing = false;
    }
}

// The bar needs a rhythm plan, a closed editor and no audio to follow. Each condition is switched
// alone and then put back, so a failing line points at one of them.
TEST_F(SheetPageTest, TheRhythmBarShowsOnlyForATimedSheetWithoutTheTrackToFollow) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kSheet);
    EXPECT_FALSE(page->showsRhythmBar()) << "rhythm scroll off: no plan";
    book.rhythmScroll = true;
    EXPECT_TRUE(page->showsRhythmBar());

    page->editing = true;
    EXPECT_FALSE(page->showsRhythmBar()) << "the editor is open";
    page->editing = false;

    // Lines tied to the loaded track: the sheet follows the audio instead.
    model->trackPath = QStringLiteral("/music/House.wav");
    // Following the audio takes a loaded track together with ties made for that same track. The
    // path is therefore given twice, in the model and in the sync, and must match.
    model->transport.trackLoaded = true;
    SheetSync sync;
    sync.track = "/music/House.wav";
    sync.place(1, "There is a house", 3.0, SyncAnchor::Source::tapped);
    book.sync = sync;
    EXPECT_TRUE(page->followsAudio());
    EXPECT_FALSE(page->showsRhythmBar());
    model->transport.trackLoaded = false;
    EXPECT_TRUE(page->showsRhythmBar()) << "ties without a loaded track count for nothing";

    book.lyrics = std::string("\n\n");
    EXPECT_FALSE(page->showsRhythmBar()) << "a blank sheet";

    // A bar lasts beatsPerBar * 60 / bpm seconds. Three beats at 10 bpm are counted at 20, giving
    // 3 * 60 / 20 = 9; at 120 they give 1.5. The floor also keeps a tempo of zero out of the
    // division.
    Progression slow = book.progression();
    slow.beatsPerBar = 3;
    slow.bpm = 10;
    book.progression = slow;
    EXPECT_DOUBLE_EQ(page->barLength(), 9) << "a tempo under 20 counts as 20";
    slow.bpm = 120;
    book.progression = slow;
    EXPECT_DOUBLE_EQ(page->barLength(), 1.5);
}

// One press ends one state, and key() returns true only when it used the press. That return value
// is what lets the fourth Escape, with nothing left to end, reach the window.
TEST_F(SheetPageTest, EscapeClearsPlacingThenThePickThenTappingThenPassesOn) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kSheet);
    book.placing = Chord::parse("G");
    page->picked = LyricTarget{1, 1, 0};
    page->tapping = true;

    EXPECT_TRUE(page->key(Qt::Key_Escape));
    EXPECT_FALSE(book.placing());
    EXPECT_TRUE(page->picked());
    EXPECT_TRUE(page->key(Qt::Key_Escape));
    EXPECT_FALSE(page->picked());
    EXPECT_TRUE(page->tapping());
    EXPECT_TRUE(page->key(Qt::Key_Escape));
    EXPECT_FALSE(page->tapping());
    EXPECT_FALSE(page->key(Qt::Key_Escape)) << "a fourth Escape goes on to the window";
    EXPECT_FALSE(page->key(Qt::Key_A));
}

// Delete and Backspace act only on a pick. While the text editor, a tab or a chord picker is open,
// key() returns false before it looks at picks or placing, so typing there cannot change the sheet
// behind it.
TEST_F(SheetPageTest, DeleteRemovesOnlyAPickedChordAndNoKeyIsTakenWhileSomethingEdits) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kSheet);
    EXPECT_FALSE(page->key(Qt::Key_Delete)) << "nothing picked: passed on";
    EXPECT_FALSE(page->key(Qt::Key_Backspace));
    EXPECT_EQ(book.lyrics(), kSheet);

    page->picked = LyricTarget{1, 1, 0};
    EXPECT_TRUE(page->key(Qt::Key_Backspace));
    EXPECT_EQ(book.lyrics(), "[Verse]\nThere is a [C]house\n\nIn New [D]Orleans");
    EXPECT_FALSE(page->picked());

    struct Case {
        const char* what;
        std::function<void(SheetPageState&)> open;
    };
    const Case cases[] = {
        {"the text editor", [](SheetPageState& p) { p.editing = true; }},
        {"a tab",
         [](SheetPageState& p) {
             p.tabEdit = TabEdit{5, {0, 0}};
         }},
        {"a chord picker",
         [](SheetPageState& p) {
             p.target = LyricTarget{3, 1, 0};
         }},
    };
    for (const Case& c : cases) {
        SheetPageState state(*model, true);
        book.placing = Chord::parse("G");
        c.open(state);
        state.picked = LyricTarget{1, 1, 0};
        // The chord is armed again after opening, so Escape has something to clear whatever the
        // opening did to the earlier one. If placing is still set afterwards, the key was really
        // refused.
        book.placing = Chord::parse("G");
        const std::string before = book.lyrics();
        EXPECT_FALSE(state.key(Qt::Key_Escape)) << c.what;
        EXPECT_FALSE(state.key(Qt::Key_Delete)) << c.what;
        EXPECT_TRUE(book.placing()) << c.what;
        EXPECT_EQ(book.lyrics(), before) << c.what;
    }
}

// The first path in the list with a fitting extension wins, in upper or lower case. "/a/cho" shows
// that the extension is what counts: a file merely named cho does not qualify.
TEST_F(SheetPageTest, ADropOpensTheFirstSheetOrGuitarProFileOnTheNextTurn) {
    struct Case {
        const char* what;
        QStringList paths;
        std::optional<QString> opened;
    };
    const Case cases[] = {
        {"the first that qualifies", {"/a/song.mp3", "/a/Song.CHO", "/a/b.txt"}, "/a/Song.CHO"},
        {"Guitar Pro in capitals", {"/a/x.png", "/a/Riff.GP5"}, "/a/Riff.GP5"},
        {"plain text", {"/a/notes.txt"}, "/a/notes.txt"},
        {"nothing qualifies", {"/a/song.mp3", "/a/cover.jpg", "/a/cho"}, std::nullopt},
        {"an empty list", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetPageState::droppedSheet(c.paths), c.opened) << c.what;

    const QString first = dir.filePath(QStringLiteral("House.CHOPRO"));
    const QString second = dir.filePath(QStringLiteral("Other.cho"));
    for (const QString& path : {first, second}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QFileInfo(path).baseName().toUtf8() + " [G]line\n");
    }
    page->editing = true;
    // A drop while the editor is open would replace the sheet under the player's draft, so drop()
    // returns false and opens nothing.
    EXPECT_FALSE(page->drop({first})) << "refused while editing";
    page->editing = false;
    EXPECT_FALSE(page->drop({dir.filePath(QStringLiteral("a.wav"))}));

    // True only says that the drop was accepted. The opening waits in the event queue, so the text
    // is still empty here and changes in drainEvents(). Of the two sheets, the first is opened;
    // the second is ignored.
    EXPECT_TRUE(page->drop({dir.filePath(QStringLiteral("a.wav")), first, second}));
    EXPECT_EQ(model->chordBook.lyrics(), "") << "opened on the next turn, not in the drop";
    drainEvents();
    EXPECT_EQ(model->chordBook.lyrics(), "House [G]line");
}

TEST_F(SheetPageTest, PasteLyricsMergesChordLinesOrOpensTheEditor) {
    ChordBook& book = model->chordBook;
    // The C stands at column 11, where "house" begins in the line below, and the merge puts its
    // mark there. The final line break is dropped.
    page->pasteLyrics(QStringLiteral("Am         C\nThere is a house\n"));
    EXPECT_EQ(book.lyrics(), "[Am]There is a [C]house");
    EXPECT_FALSE(page->editing());

    book.lyrics = std::string("\n");
    // With nothing to paste, the editor opens instead so the player can type. The sheet's text is
    // left alone.
    page->pasteLyrics(QString());
    EXPECT_TRUE(page->editing());
    EXPECT_TRUE(book.editingText());
    EXPECT_EQ(page->draft(), "\n") << "the editor opens on the current text";
}

// The editor works on a copy, so Cancel needs only to drop the draft. Opening also ends whatever
// could act on the sheet meanwhile: the picker, the pick, the armed chord and the auto-scroll.
TEST_F(SheetPageTest, TheEditorCopiesTheTextAndDoneNormalisesWhileCancelKeepsTheSheet) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kSheet);
    book.placing = Chord::parse("G");
    page->picked = LyricTarget{1, 1, 0};
    page->target = LyricTarget{1, 2, 0};
    book.lyricsScrolling = true;

    page->startEditing();
    EXPECT_TRUE(page->editing());
    EXPECT_TRUE(book.editingText());
    EXPECT_EQ(page->draft(), kSheet);
    EXPECT_FALSE(page->target());
    EXPECT_FALSE(page->picked());
    EXPECT_FALSE(book.placing());
    EXPECT_FALSE(book.lyricsScrolling());

    page->draft = std::string("G\nHello\t you");
    page->cancelEditing();
    EXPECT_FALSE(book.editingText());
    EXPECT_EQ(book.lyrics(), kSheet);

    page->startEditing();
    EXPECT_EQ(page->draft(), kSheet) << "the draft is not kept";
    // pasteDraft replaces the whole draft: nothing of the old sheet is left after Done. By then
    // the chord line is merged into its lyric as [G] and the tab character has become four spaces.
    page->pasteDraft(QStringLiteral("G\nHello\tyou"));
    page->finishEditing();
    EXPECT_FALSE(page->editing());
    EXPECT_EQ(book.lyrics(), "[G]Hello    you");
}

// addTab saves the text from before the insertion on tabUndo, inserts a block of six string lines
// and starts editing it. finishTab trims the empty tail and writes the text only if that changed
// something.
TEST_F(SheetPageTest, AddingATabEditsItFromTheLowestStringAndFinishingWritesOnlyAChange) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kSheet);
    page->startEditing();
    page->addTab(0);
    EXPECT_FALSE(page->editing()) << "adding a tab closes the editor";
    ASSERT_TRUE(page->tabEdit());
    const int first = page->tabEdit()->line;
    EXPECT_EQ(page->tabEdit()->cursor, (TabCursor{5, 0})) << "the lowest of six strings, column 0";
    EXPECT_EQ(page->newTab(), first);
    ASSERT_EQ(page->tabUndo.size(), 1u);
    EXPECT_EQ(page->tabUndo[0].text, kSheet);
    const auto& lines0 = book.sheet().lines;
    // The new block is found by its line ID, and tab() confirms that a tab was inserted there and
    // not just a line of text.
    const auto added =
        std::find_if(lines0.begin(), lines0.end(), [&](const LyricLine& l) { return l.id == first; });
    ASSERT_NE(added, lines0.end());
    EXPECT_TRUE(added->tab());

    // Nothing written in the new block: trimming leaves it as it is, and the text stays untouched.
    int writes = 0;
    // Counts notifications of the text instead of comparing it, so a needless write would be
    // noticed even if it left the same words.
    Subscription counting = book.lyrics.subscribe([&] { ++writes; });
    page->finishTab();
    EXPECT_FALSE(page->tabEdit());
    EXPECT_EQ(writes, 0);

    // A block with an empty bar after its last bar line: adding another tab trims it first.
    const std::string withTail = book.lyrics();
    std::vector<std::string> lines = splitLines(withTail);
    // Line IDs are also indexes into the split text, which is why `first` can be used here. All
    // six strings are lengthened equally, because a block's lines belong together column by
    // column.
    for (int i = first; i < first + 6; ++i)
        lines[size_t(i)] += "--------";
    book.lyrics = joinLines(lines);
    page->tabEdit = TabEdit{first, {2, 3}};
    page->addTab(std::nullopt);
    // The same index still finds the first block, as the new one goes in below it. The trim adds
    // no undo entry of its own, so two added tabs leave two entries.
    EXPECT_EQ(splitLines(book.lyrics())[size_t(first)], splitLines(withTail)[size_t(first)])
        << "the first block lost its empty tail";
    ASSERT_TRUE(page->tabEdit());
    EXPECT_NE(page->tabEdit()->line, first);
    EXPECT_EQ(page->tabEdit()->cursor, (TabCursor{5, 0}));
    EXPECT_EQ(page->tabUndo.size(), 2u) << "one entry for each tab added";
}

// A tab edit can point at a line that no longer holds a tab, for example after the text was
// changed. finishTab then just ends the edit; trimming a lyric line as if it were a string would
// damage the sheet.
TEST_F(SheetPageTest, AFinishedTabWhoseLineIsGoneWritesNothing) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kSheet);
    page->tabEdit = TabEdit{1, {0, 0}}; // a lyric line
    int writes = 0;
    Subscription counting = book.lyrics.subscribe([&] { ++writes; });
    page->finishTab();
    EXPECT_FALSE(page->tabEdit());
    EXPECT_EQ(writes, 0);
    page->target = LyricTarget{1, 0, 0};
    page->tabEdit = TabEdit{1, {0, 0}};
    // The picker moves from cell 0 to cell 1 while a tab is being edited. This change of target is
    // what ends the tab edit, so the two are not open side by side.
    page->target = LyricTarget{1, 1, 0};
    EXPECT_FALSE(page->tabEdit()) << "a chord picker opening finishes the tab";
}

TEST_F(SheetPageTest, MeasuresOfTheRows) {
    model->chordBook.lyricsFontSize = 24;
    EXPECT_DOUBLE_EQ(page->sidePadding(), 52);
    EXPECT_DOUBLE_EQ(page->rowSpacing(), 12);
    EXPECT_EQ(page->tabSize(), 19);
    EXPECT_DOUBLE_EQ(SheetPageState::tabWidth(150), 200) << "a narrow sheet still lays tabs out 200 wide";
    EXPECT_DOUBLE_EQ(SheetPageState::tabWidth(640), 640);
    model->chordBook.lyricsFontSize = 25;
    EXPECT_EQ(page->tabSize(), 20) << "halves away from zero";
}

// In performance mode a stray click must not do anything, so rows take clicks only where a click
// has a meaning: with rhythm scroll on, or with a track loaded. Outside performance mode they take
// clicks anyway.
TEST_F(SheetPageTest, RowsTakeNoClicksInPerformanceModeAtASteadySpeed) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kSheet);
    EXPECT_TRUE(page->rowsTakeClicks());
    model->performanceMode = true;
    EXPECT_FALSE(page->rowsTakeClicks());
    book.rhythmScroll = true;
    EXPECT_TRUE(page->rowsTakeClicks());
    book.rhythmScroll = false;
    model->transport.trackLoaded = true;
    EXPECT_TRUE(page->rowsTakeClicks());
}

// lineAction has two outcomes. While tapping along with a loaded track it ties the line to the
// track; otherwise, with the rhythm scroll running, it seeks to the line's start in the rhythm
// plan.
TEST_F(SheetPageTest, ARowClickTiesTheLineOrMovesTheRhythmScroll) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kSheet);
    EXPECT_FALSE(page->clickResync());

    // Rhythm scroll running: the line action re-times the scroll, each click a new seek.
    book.rhythmScroll = true;
    book.lyricsScrolling = true;
    EXPECT_TRUE(page->clickResync());
    page->lineAction(3);
    // Two clicks on the same line ask for the same time, so the time alone could not tell the
    // second from the first. The token goes up with each seek and makes it a new request.
    const RhythmSeek seek = page->rhythmSeek();
    EXPECT_EQ(seek.token, 1);
    EXPECT_EQ(seek.time, page->rhythmPlan()->start(3).value());
    EXPECT_GT(seek.time, 0);
    page->lineAction(3);
    EXPECT_EQ(page->rhythmSeek().token, 2);
    page->lineAction(0); // a heading is not timed
    EXPECT_EQ(page->rhythmSeek().token, 2);

    // A loaded track while tapping along: the click ties the line to the track's position.
    model->startAudio();
    // The engine starts and takes the track in its own time, so both steps are polled. Tying
    // before the track is loaded would have no position to read.
    ASSERT_TRUE(fv::test::spinUntil([&] { return model->state() == fv::EngineState::running(); }));
    // Ten seconds at 8000 frames a second with two samples a frame: 160000 values, handed over as
    // 80000 frames.
    std::vector<int16_t> silence(2 * 8000 * 10, 0);
    vn_engine_set_track(sharedEngine(), silence.data(), 8000 * 10, 8000);
    ASSERT_TRUE(fv::test::spinUntil([&] {
        vn_track_status status{};
        vn_engine_track_status(sharedEngine(), &status);
        return status.loaded != 0;
    }));
    model->trackPath = QStringLiteral("/music/House.wav");
    model->transport.trackLoaded = true;
    page->tapping = true;
    EXPECT_TRUE(page->tapToTie());
    page->lineAction(3);
    EXPECT_EQ(page->rhythmSeek().token, 2) << "no seek while tying";
    ASSERT_EQ(book.sync().anchors.size(), 1u);
    EXPECT_EQ(book.sync().anchors[0].line, 3);
    EXPECT_EQ(page->tiedLines(), std::set<int>{3});
    EXPECT_EQ(page->syncPointByLine().count(3), 1u);
}

// A still render has no running scroll to wait for, so it shows the line given to its constructor
// and the sounding chord at once. The live page keeps the same two values but holds them back
// until something scrolls.
TEST_F(SheetPageTest, TheStillRenderShowsTheHighlightedLineAndTheLitChord) {
    model->chordBook.lyrics = std::string(kSheet);
    SheetPageState still(*model, false, 3);
    still.sounding = LyricTarget{3, 1, 0};
    EXPECT_EQ(still.shownLine(), 3);
    EXPECT_EQ(still.litChord(), (LyricTarget{3, 1, 0}));

    // The live page shows neither while nothing scrolls.
    page->activeLine = 3;
    page->sounding = LyricTarget{3, 1, 0};
    EXPECT_FALSE(page->shownLine());
    EXPECT_FALSE(page->litChord());
    model->chordBook.lyricsScrolling = true;
    EXPECT_EQ(page->shownLine(), 3);
    // At a steady speed only the line is known, not the beat, so a chord lit here would be a
    // guess. Turning on rhythm scroll releases the value that was stored all along.
    EXPECT_FALSE(page->litChord()) << "scrolling at a steady speed lights no chord";
    model->chordBook.rhythmScroll = true;
    EXPECT_EQ(page->litChord(), (LyricTarget{3, 1, 0}));
}

// Clears both states with one click, where Escape takes a press for each.
TEST_F(SheetPageTest, ABackgroundClickClearsTheArmedChordAndThePick) {
    model->chordBook.lyrics = std::string(kSheet);
    model->chordBook.placing = Chord::parse("G");
    page->picked = LyricTarget{1, 1, 0};
    page->backgroundClick();
    EXPECT_FALSE(model->chordBook.placing());
    EXPECT_FALSE(page->picked());
}

TEST_F(SheetPageTest, ReactionsToTheModel) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kSheet);

    // A new sheet text drops the pick.
    page->picked = LyricTarget{1, 1, 0};
    book.lyrics = std::string(kSheet) + "\nmore";
    EXPECT_FALSE(page->picked());

    // Performance mode ends every editing.
    page->addTab(std::nullopt);
    page->picked = LyricTarget{1, 1, 0};
    book.placing = Chord::parse("G");
    model->performanceMode = true;
    EXPECT_FALSE(page->tabEdit());
    EXPECT_FALSE(page->picked());
    EXPECT_FALSE(book.placing());
    // The page reacts to the mode being switched on, not to the mode being on. An editor opened
    // during it stays open through switching it off, and closes when it is switched on again.
    page->startEditing();
    model->performanceMode = false;
    EXPECT_TRUE(page->editing());
    model->performanceMode = true;
    EXPECT_FALSE(page->editing());
    EXPECT_FALSE(book.editingText());
    model->performanceMode = false;

    // The track playing starts and stops the auto-scroll, unless the trim editor holds the track.
    model->transport.trackPlaying = true;
    EXPECT_TRUE(book.lyricsScrolling());
    model->transport.trackPlaying = false;
    EXPECT_FALSE(book.lyricsScrolling());
    // While the trim editor holds the track, playing is for finding the cut. The page then ignores
    // both changes: playing starts no scroll, and stopping does not end one that was already
    // running.
    model->trackEditing = true;
    model->transport.trackPlaying = true;
    EXPECT_FALSE(book.lyricsScrolling());
    book.lyricsScrolling = true;
    model->transport.trackPlaying = false;
    EXPECT_TRUE(book.lyricsScrolling());
    model->trackEditing = false;

    // A blank sheet never starts the scroll.
    book.lyricsScrolling = false;
    book.lyrics = std::string("\n");
    model->transport.trackPlaying = true;
    EXPECT_FALSE(book.lyricsScrolling());
    model->transport.trackPlaying = false;

    // A newly opened sheet file ends the tab edit, its undo and the picker.
    book.lyrics = std::string(kSheet);
    page->addTab(std::nullopt);
    page->target = LyricTarget{1, 1, 0};
    // Opening the picker has just ended the tab edit, so it is set again; this way both are set
    // when the sheet file arrives.
    page->tabEdit = TabEdit{5, {0, 0}};
    // The counter going up is the whole signal that a file was opened. Here the text stays the
    // same, so clearing these states cannot depend on the text having changed.
    model->sheetOpens = model->sheetOpens() + 1;
    EXPECT_FALSE(page->tabEdit());
    EXPECT_TRUE(page->tabUndo.empty());
    EXPECT_FALSE(page->target());
}

// Undo entries hold whole sheet texts, so they are good for later edits of the same sheet but
// would bring back the wrong song after another one arrives. Each case starts with exactly one
// entry to tell the two apart.
TEST_F(SheetPageTest, TheTabUndoStackEndsOnlyWithTheSheet) {
    struct Case {
        const char* what;
        std::function<void(AppModel&, SheetPageState&)> change;
        bool arrives; // another sheet came: the stack empties and the page goes to its top
    };
    const Case cases[] = {
        {"a chord placed",
         [](AppModel& m, SheetPageState&) {
             m.chordBook.lyrics = LyricSheet::placeChord("G", 3, 0, m.chordBook.lyrics());
         },
         false},
        {"the text editor's Done",
         [](AppModel&, SheetPageState& p) {
             p.startEditing();
             p.draft = p.draft() + "\nOne more line";
             p.finishEditing();
         },
         false},
        {"the key moved", [](AppModel& m, SheetPageState&) { m.transposeSong(2); }, false},
        {"the page hidden and shown",
         [](AppModel&, SheetPageState& p) {
             p.disappear();
             p.appear();
         },
         false},
        {"a sheet file opened", [](AppModel& m, SheetPageState&) { m.sheetOpens = m.sheetOpens() + 1; },
         true},
        {"a sheet file opened behind the tone page",
         [](AppModel& m, SheetPageState& p) {
             p.disappear();
             // The file comes while the page is hidden and not reacting. It must still count once
             // by the time the page is shown again, or undo would restore the previous sheet.
             m.sheetOpens = m.sheetOpens() + 1;
             p.appear();
         },
         true},
        {"a song opened",
         [](AppModel& m, SheetPageState&) {
             Song other;
             other.id = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
             other.name = "Other";
             other.lyrics = "Another [D]song";
             // openSong looks the song up by its ID, so it has to be in the list first.
             m.songs = std::vector<Song>{other};
             m.openSong(QString::fromStdString(other.id));
         },
         true},
        {"a new blank song", [](AppModel& m, SheetPageState&) { m.newSong(QStringLiteral("Blank"), false); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model->chordBook.lyrics = std::string(kSheet);
        page->addTab(std::nullopt);
        page->finishTab();
        ASSERT_EQ(page->tabUndo.size(), 1u);
        // The cases share one page and its count keeps growing, so each case is judged by the
        // difference.
        const int arrivals = page->arrivals();
        c.change(*model, *page);
        EXPECT_EQ(page->tabUndo.empty(), c.arrives);
        EXPECT_EQ(page->arrivals(), arrivals + (c.arrives ? 1 : 0));
        page->tabUndo.clear();
    }
}

TEST_F(SheetPageTest, ShowingThePageWhileTheTrackPlaysStartsTheScrollAndHidingItEndsPlacingAndTheEditor) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kSheet);
    page->startEditing();
    book.placing = Chord::parse("G");
    page->disappear();
    EXPECT_FALSE(book.editingText());
    EXPECT_FALSE(book.placing());

    model->transport.trackPlaying = true;
    EXPECT_FALSE(book.lyricsScrolling()) << "a hidden page does not react";
    // The track began to play while nobody was listening, so appear() has to look at the current
    // state; waiting for the next change would leave the sheet standing.
    page->appear();
    EXPECT_TRUE(book.lyricsScrolling());
}

} // namespace

// ---- Following: the maps handed to the auto-scroller and what its reports light

namespace {

const char* const kFourChords = "[Verse]\n"
                                "[A]one [B]two [C]three [D]four\n"
                                "last [G]line";

} // namespace

TEST_F(SheetPageTest, AScrollReportLightsTheLineAtTheSlidingReadingPoint) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kFourChords);
    page->spans = std::map<int, SheetSpan>{{0, {0, 40}}, {1, {40, 100}}, {2, {900, 960}}};
    page->follow(0, 400, 560);
    EXPECT_EQ(page->activeLine(), 0) << "at the top the reading point is the viewport's top";
    page->follow(280, 400, 560); // halfway: 280 + 200
    EXPECT_EQ(page->activeLine(), 1);
    page->follow(560, 400, 560);
    EXPECT_EQ(page->activeLine(), 2) << "at the very end the viewport's bottom: the last line";

    page->spans = std::map<int, SheetSpan>{{1, {40, 100}}, {2, {300, 360}}};
    page->follow(0, 400, 0.5);
    EXPECT_EQ(page->activeLine(), std::nullopt) << "a sheet that fits clears the active line";
    page->spans = std::map<int, SheetSpan>{{1, {40, 100}}, {2, {300, 360}}};
    page->follow(0, 10, 400); // the reading point above every row: the first row
    EXPECT_EQ(page->activeLine(), 1);

    book.rhythmScroll = true;
    page->follow(400, 10, 400);
    EXPECT_EQ(page->activeLine(), 1) << "the rhythm clock decides";
}

// The map gives a height for the playing time. The row holding that height becomes active, and how
// far down the row it lies picks the chord: (60 - 40) / 60 is a third, which with four chords
// falls in the second quarter.
TEST_F(SheetPageTest, ThePlayheadLightsTheLineAndTheChordCellAtItsShareOfTheLine) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kFourChords);
    page->spans = std::map<int, SheetSpan>{{0, {0, 40}}, {1, {40, 100}}, {2, {100, 140}}};
    // The indexes of the cells with a chord are read from the parsed sheet, so the test does not
    // depend on how the line is divided into cells.
    std::vector<int> chordCells;
    for (const LyricLine& line : book.sheet().lines)
        if (line.id == 1)
            for (std::size_t i = 0; i < line.cells()->size(); ++i)
                if ((*line.cells())[i].chord) chordCells.push_back(int(i));
    ASSERT_EQ(chordCells.size(), 4u);
    RhythmTrack map;
    map.times = {0, 10};
    // Both ends have the same height, so the time of 5 does not matter and the height alone
    // decides.
    map.ys = {60, 60}; // a third of the way through line 1
    map.total = 10;
    page->keepAudio(5, map);
    EXPECT_EQ(page->activeLine(), 1);
    EXPECT_EQ(page->sounding(), (LyricTarget{1, chordCells[1], 0})) << "the second chord sounds";

    map.ys = {20, 20};
    page->keepAudio(5, map);
    EXPECT_EQ(page->activeLine(), 0);
    EXPECT_EQ(page->sounding(), std::nullopt) << "a heading has no chord";
    // A playhead above the first row lights nothing, whereas follow() falls back to the first row
    // there.
    map.ys = {-30, -30};
    page->keepAudio(5, map);
    EXPECT_EQ(page->activeLine(), std::nullopt);
}

// Ties are stored in file time, while the player counts from the start of the trimmed audio.
// audioMap subtracts the trim offset and places each tied line at the top of its row: 70 - 10 = 60
// gives 40, and 130 - 10 = 120 gives 500.
TEST_F(SheetPageTest, TheAudioMapTakesOffTheTrimAndTheRhythmMapEndsAtTheLastRow) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kFourChords);
    page->spans = std::map<int, SheetSpan>{{0, {0, 40}}, {1, {40, 100}}, {2, {500, 560}}};
    EXPECT_EQ(page->audioMap(), std::nullopt) << "no track";

    model->trackPath = QStringLiteral("/music/House.wav");
    model->transport.trackLoaded = true;
    model->transport.trackLength = 200;
    SheetSync sync;
    sync.track = "/music/House.wav";
    sync.place(1, "one two three four", 70, SyncAnchor::Source::tapped);
    sync.place(2, "last line", 130, SyncAnchor::Source::tapped);
    book.sync = sync;
    std::optional<RhythmTrack> map = page->audioMap();
    ASSERT_TRUE(map);
    EXPECT_DOUBLE_EQ(map->y(70), 40) << "without a decoded track the times stay";

    auto audio = std::make_shared<TrackAudio>();
    audio->offset = 10;
    model->trackAudio = audio;
    map = page->audioMap();
    ASSERT_TRUE(map);
    EXPECT_DOUBLE_EQ(map->y(60), 40) << "70 s in the file is 60 s into the trimmed audio";
    EXPECT_DOUBLE_EQ(map->y(120), 500);

    model->transport.trackLoaded = false;
    book.rhythmScroll = true;
    const std::optional<RhythmPlan> plan = page->rhythmPlan();
    ASSERT_TRUE(plan);
    const RhythmTrack rhythm = page->track(*plan);
    // The two timed lines enter with their tops, 40 and 500, and the heading is left out. The last
    // value is the bottom of the last row, reached at the plan's total, so the scroll runs through
    // the last line and does not stop at its top.
    EXPECT_EQ(rhythm.ys, (std::vector<double>{40, 500, 560}));
    EXPECT_EQ(rhythm.times.back(), plan->total);
    EXPECT_EQ(rhythm.total, plan->total);

    // Just before the end the last line must still be lit. keepTime stores the time unchanged in
    // the clock and sets the active line and the sounding chord from it.
    page->keepTime(plan->total - 0.01, *plan);
    EXPECT_EQ(page->rhythmClock.time(), plan->total - 0.01);
    EXPECT_EQ(page->activeLine(), 2);
    EXPECT_EQ(page->sounding()->line, 2);
}

TEST_F(SheetPageTest, TheSteadySpeedIsLinesAMinuteOfTheLyricSize) {
    ChordBook& book = model->chordBook;
    book.lyricsScrollSpeed = 12;
    book.lyricsFontSize = 20;
    // Twelve lines a minute are 0.2 a second, and a line counts as 2.9 times the font size, here
    // 58 points, which makes 11.6 points a second. A larger font thus scrolls faster in points but
    // at the same pace in lines.
    EXPECT_DOUBLE_EQ(page->pointsPerSecond(), 12.0 / 60 * 20 * 2.9);
}

// The scroll controls, the follow chip and the sync marks on the live page, offscreen: what stands in the
// row as rhythm scroll, a track and ties come and go; the buttons, the slider and the metre menu reach
// the chord book; the chip's menu clears the alignment through its confirmation; a mark's menu accepts or
// drops its line; no marks in performance mode and no menus on a still render.
#include "ModelTestSupport.h"

#include "core/Localization.h"
#include "kit/IconButton.h"
#include "kit/MIDILearnable.h"
#include "sheet/LyricRow.h"
#include "sheet/ScrollControlsRow.h"
#include "sheet/SheetContent.h"
#include "sheet/SheetHeaderBar.h"
#include "sheet/SheetPage.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace fv;

const char* const kSheet = "[Verse]\n"
                           "There [Am]is a [C]house\n"
                           "In New [D]Orleans\n"
                           "They call the [G]Rising Sun";
// The same path goes into the model's track path and into the ties' own track, so the two agree.
const char* const kTrack = "/music/House.wav";

// Flattens a menu to one string per entry, so that a single comparison checks order, wording,
// separators and state. A disabled entry gains " (off)" and one with an icon gains " ✓", in that
// order.
QStringList texts(const QMenu& menu) {
    QStringList out;
    for (const QAction* a : menu.actions()) {
        // A separator is an action too, so it is taken out before its text and state are read.
        if (a->isSeparator()) {
            out << QStringLiteral("--");
            continue;
        }
        QString t = a->text();
        if (!a->isEnabled()) t += QStringLiteral(" (off)");
        if (!a->icon().isNull()) t += QStringLiteral(" ✓");
        out << t;
    }
    return out;
}

// Matches the bare text, without the suffixes that texts() adds. It gives null when nothing
// matches, and callers trigger the result at once, so the entry has to be in the menu as last
// built.
QAction* action(const QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (a->text() == text) return a;
    return nullptr;
}

class ScrollControlsView : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any widget exists, because the tests compare button and menu texts word for
        // word.
        installTranslations(QStringLiteral("none"));
        ASSERT_TRUE(dir.isValid());
        fv::AppServices s;
        s.createEngine = [] { return fv::test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = std::make_shared<fv::test::ManualClock>();
        model = std::make_unique<AppModel>(false, s);
        model->chordBook.lyrics = std::string(kSheet);
        make(true);
    }
    // The page refers to the model, so it goes first. The engine is shared and outlives the test:
    // its track is taken away and it is stopped, or the next test would start with a track already
    // loaded.
    void TearDown() override {
        page.reset();
        model.reset();
        vn_engine_set_track(fv::test::sharedEngine(), nullptr, 0, 8000);
        vn_engine_stop(fv::test::sharedEngine());
        // Whatever the teardown posted is delivered here and not in the middle of the next test.
        fv::test::drainEvents();
    }
    // Builds a live page with true and a still render with false. The old page is destroyed first,
    // so two pages never follow the model at once; pointers taken from it are dead afterwards.
    void make(bool scrolls) {
        page.reset();
        page = std::make_unique<SheetPage>(*model, scrolls);
        page->resize(1200, 600);
        page->show();
        fv::test::drainEvents();
    }
    // Looked up on each call, since make() replaces the page and its row.
    ScrollControlsRow& row() { return *page->scrollControls(); }
    // Audio running with a silent track, so that the transport's poll agrees that one is loaded.
    void loadTrack() {
        model->startAudio();
        // The engine starts in its own time, so the state is awaited. A failed ASSERT in this
        // helper returns from the helper only, not from the test that called it.
        ASSERT_TRUE(fv::test::spinUntil([&] { return model->state() == fv::EngineState::running(); }));
        // The length is given in frames of two samples: 160000 samples make 80000 frames, ten
        // seconds at 8000 a second.
        vn_engine_set_track(fv::test::sharedEngine(), silence.data(), int64_t(silence.size() / 2), 8000);
        ASSERT_TRUE(fv::test::spinUntil(
            [] {
                vn_track_status status{};
                vn_engine_track_status(fv::test::sharedEngine(), &status);
                return status.loaded != 0;
            },
            3000));
        // Set only once the engine reports the track; before that, the transport's poll would find
        // none and disagree with the flag.
        model->trackPath = QString::fromLatin1(kTrack);
        model->transport.trackLoaded = true;
    }
    // Replaces the whole alignment: `anchors` become accepted ties, as if tapped, and
    // `suggestions` stay open proposals, as if found from the chords. Both are pairs of line and
    // seconds.
    void tie(std::initializer_list<std::pair<int, double>> anchors,
             std::initializer_list<std::pair<int, double>> suggestions = {}) {
        SheetSync sync;
        sync.track = kTrack;
        for (auto [line, time] : anchors)
            sync.place(line, "", time, SyncAnchor::Source::tapped);
        for (auto [line, time] : suggestions) {
            SyncAnchor a;
            a.line = line;
            a.time = time;
            a.source = SyncAnchor::Source::chords;
            sync.suggestions.push_back(a);
        }
        // Assigned in one piece when complete, then drained, so the chip, the menus and the marks
        // have caught up when the caller looks.
        model->chordBook.sync = sync;
        fv::test::drainEvents();
    }

    // Members are destroyed in reverse order, so the folder outlasts the model that keeps its
    // settings and data in it.
    QTemporaryDir dir;
    std::vector<int16_t> silence = std::vector<int16_t>(2 * 8000 * 10);
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SheetPage> page;
};

TEST_F(ScrollControlsView, TheRowFollowsRhythmTrackAndTies) {
    ASSERT_NE(page->scrollControls(), nullptr);
    EXPECT_TRUE(page->header()->scrollSlot()->isVisible()) << "the sheet has content";
    EXPECT_NE(midiLearnableOf(row().playButton()), nullptr) << "the play button learns MIDI";
    EXPECT_EQ(row().playButton()->face().text, QStringLiteral("Auto-Scroll"));
    EXPECT_TRUE(row().speedControls()->isVisible());
    EXPECT_FALSE(row().rhythmControls()->isVisible());
    EXPECT_FALSE(row().followChip()->isVisible()) << "no track, no rhythm: no chip";

    QTest::mouseClick(row().playButton(), Qt::LeftButton);
    EXPECT_TRUE(model->chordBook.lyricsScrolling());
    EXPECT_EQ(row().playButton()->face().text, QStringLiteral("Stop"));
    EXPECT_EQ(row().playButton()->face().lit, ChipButton::Lit::accent);
    // Stopped through the book and not by a second click, so the rhythm switch below is tried from
    // rest.
    model->chordBook.lyricsScrolling = false;

    QTest::mouseClick(row().rhythmSwitch(), Qt::LeftButton);
    EXPECT_TRUE(model->chordBook.rhythmScroll());
    EXPECT_TRUE(row().rhythmControls()->isVisible());
    EXPECT_FALSE(row().speedControls()->isVisible());
    EXPECT_TRUE(row().followChip()->isVisible());
    EXPECT_EQ(row().followChip()->face().text, QStringLiteral("Following tempo"));
    EXPECT_EQ(row().followChip()->menu(), nullptr) << "without a track the chip is a label";
    EXPECT_TRUE(row().followChip()->inert());
    EXPECT_FALSE(row().followChip()->toolTip().isEmpty()) << "which still explains itself";

    loadTrack();
    EXPECT_EQ(row().playButton()->face().text, QStringLiteral("Play"));
    EXPECT_EQ(row().followChip()->menu(), row().followMenu());
    tie({{1, 3}});
    EXPECT_FALSE(row().rhythmControls()->isVisible()) << "the first tie hides the rhythm controls";
    EXPECT_EQ(row().followChip()->face().text, QStringLiteral("Following audio"));
    EXPECT_EQ(row().followChip()->face().lit, ChipButton::Lit::tint);
    model->unsyncLine(1);
    fv::test::drainEvents();
    EXPECT_TRUE(row().rhythmControls()->isVisible()) << "untying the last brings them back";
}

TEST_F(ScrollControlsView, TempoMetreAndSpeedReachTheChordBook) {
    ChordBook& book = model->chordBook;
    book.rhythmScroll = true;
    // A known start makes the steps countable: 100 goes up to 101, then two clicks down pass the
    // start and end at 99.
    model->setTempo(100);
    fv::test::drainEvents();
    QTest::mouseClick(row().fasterButton(), Qt::LeftButton);
    EXPECT_EQ(book.progression().bpm, 101);
    EXPECT_EQ(row().tempoLabel()->text(), QStringLiteral("101 bpm"));
    QTest::mouseClick(row().slowerButton(), Qt::LeftButton);
    QTest::mouseClick(row().slowerButton(), Qt::LeftButton);
    EXPECT_EQ(book.progression().bpm, 99);

    // The menu is never popped up here, so it is filled by hand to show the book's present values.
    row().rebuildMetreMenu();
    QMenu& metre = *row().metreMenu();
    // The two headings are disabled entries, hence their "(off)". The ticks show the values of a
    // fresh book: four beats, one bar a chord.
    EXPECT_EQ(texts(metre), QStringList({"Beats in a bar (off)", "2", "3", "4 ✓", "6", "--",
                                         "Each chord lasts (off)", "Half a bar", "A bar ✓", "Two bars"}));
    // Both entries come from the same build of the menu, so the first choice must leave the
    // other's action alive.
    action(metre, QStringLiteral("6"))->trigger();
    action(metre, QStringLiteral("Two bars"))->trigger();
    EXPECT_EQ(book.progression().beatsPerBar, 6);
    EXPECT_EQ(book.rhythmBarsPerChord(), 2);
    EXPECT_EQ(row().metreButton()->face().text, QStringLiteral("6/8"));

    book.rhythmScroll = false;
    fv::test::drainEvents();
    QSlider* slider = row().speedSlider();
    slider->setValue(slider->maximum());
    EXPECT_DOUBLE_EQ(book.lyricsScrollSpeed(), 40);
    // The slider counts in hundredths: 1250 writes a speed of 12.5, which the tooltip rounds to 13
    // lines.
    slider->setValue(1250);
    EXPECT_DOUBLE_EQ(book.lyricsScrollSpeed(), 12.5);
    EXPECT_EQ(slider->toolTip(), QStringLiteral("Scroll speed: about 13 lines a minute"));
    book.lyricsScrollSpeed = 90; // a speed from elsewhere: the slider stands at its end and writes nothing
    fv::test::drainEvents();
    EXPECT_EQ(slider->value(), slider->maximum());
    // Had the slider written its clamped position back, the speed would now read 40.
    EXPECT_DOUBLE_EQ(book.lyricsScrollSpeed(), 90);
}

TEST_F(ScrollControlsView, TheChipsMenuClearsTheAlignmentThroughItsConfirmation) {
    loadTrack();
    // One tie and two suggestions: the menu's heading counts all 3 lines, its accept entry only
    // the 2 suggestions.
    tie({{1, 3}}, {{2, 8}, {3, 14}});
    row().rebuildFollowMenu();
    // The reference is used again after the rebuild at the end, which refills this same menu.
    QMenu& menu = *row().followMenu();
    EXPECT_EQ(texts(menu), QStringList({"3 lines lined up with the track (off)", "Tap Along",
                                        "Suggest from the Track's Chords", "--", "Accept the 2 Suggestions",
                                        "Discard the Suggestions", "--", "Clear the Alignment…"}));
    // Tapping is switched on first, so that clearing has something to end.
    action(menu, QStringLiteral("Tap Along"))->trigger();
    EXPECT_TRUE(page->state().tapping());

    // The confirmation does not block: the trigger returns, and the test presses the box's buttons
    // itself.
    action(menu, QStringLiteral("Clear the Alignment…"))->trigger();
    fv::test::drainEvents();
    QMessageBox* box = row().confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Clear the alignment?"));
    // Cancel leaves everything.
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("Cancel")) b->click();
    fv::test::drainEvents();
    EXPECT_FALSE(page->state().confirmingClear());
    EXPECT_EQ(model->syncPoints().size(), 3u);

    // The second time the flag is set directly, which shows that the box follows the page's state
    // and not the menu entry. The box is fetched anew, as the cancelled one has been answered.
    page->state().confirmingClear = true;
    fv::test::drainEvents();
    box = row().confirmation();
    ASSERT_NE(box, nullptr);
    QPushButton* clear = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("Clear")) clear = static_cast<QPushButton*>(b);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(box->buttonRole(clear), QMessageBox::DestructiveRole);
    clear->click();
    fv::test::drainEvents();
    EXPECT_FALSE(page->state().confirmingClear());
    EXPECT_FALSE(page->state().tapping()) << "tapping along ends";
    EXPECT_TRUE(model->syncPoints().empty());
    // With the track loaded, rhythm scroll off and no tie left, the chip has neither tempo nor
    // audio to follow.
    EXPECT_EQ(row().followChip()->face().text, QStringLiteral("Estimated"));
    row().rebuildFollowMenu();
    EXPECT_FALSE(action(menu, QStringLiteral("Clear the Alignment…"))->isEnabled());
}

TEST_F(ScrollControlsView, MarksStandInTheMarginAndTheirMenusTieOrDropTheLine) {
    loadTrack();
    // The times are picked for their labels: 61.9 seconds reads 1:01, its fraction cut and not
    // rounded up, and 75 reads 1:15.
    tie({{1, 61.9}}, {{3, 75}});
    SheetContent& content = *page->content();
    std::vector<SheetContent::Mark> marks = content.marks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].text, QStringLiteral("1:01"));
    EXPECT_TRUE(marks[0].accepted);
    EXPECT_EQ(marks[1].text, QStringLiteral("1:15"));
    EXPECT_FALSE(marks[1].accepted);
    const QWidget* line = page->content()->lyricRow(1);
    ASSERT_NE(line, nullptr);
    // Brought into the content's coordinates, the ones the marks' rectangles use.
    const QPoint text = line->mapTo(&content, QPoint(0, 0));
    EXPECT_LT(marks[0].rect.right(), text.x()) << "left of the line's text";
    EXPECT_GE(marks[0].rect.left(), -4) << "inside the sheet's margin";

    // The click goes to the content at the mark's place, so the content has to find the mark under
    // the pointer.
    QTest::mouseClick(&content, Qt::LeftButton, {}, marks[1].rect.center().toPoint());
    QMenu* menu = content.markMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(*menu),
              QStringList({"Accept This Suggestion", "This Line Starts Now", "Turn This Suggestion Down"}));
    action(*menu, QStringLiteral("Accept This Suggestion"))->trigger();
    fv::test::drainEvents();
    // Accepting moves the suggestion among the anchors, 1 + 1 = 2, while the number of marks stays
    // at two.
    EXPECT_EQ(model->chordBook.sync().anchors.size(), 2u);
    // marks() hands out a list of its own, so it is read again after each change.
    marks = content.marks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_TRUE(marks[1].accepted);

    // An accepted mark has no suggestion to accept or turn down, so its menu is the shorter one.
    content.openMarkMenu(marks[0]);
    ASSERT_NE(content.markMenu(), nullptr);
    EXPECT_EQ(texts(*content.markMenu()), QStringList({"This Line Starts Now", "Don't Line This Line Up"}));
    action(*content.markMenu(), QStringLiteral("Don't Line This Line Up"))->trigger();
    fv::test::drainEvents();
    ASSERT_EQ(content.marks().size(), 1u);

    // No events are drained before the check: the marks must be gone as soon as the mode is set.
    model->performanceMode = true;
    EXPECT_TRUE(content.marks().empty()) << "no marks in performance mode";
}

TEST_F(ScrollControlsView, AStillRenderOpensNoMenus) {
    loadTrack();
    tie({{1, 3}});
    // Rebuilt after the track and the tie are in place, so the still page has to take them from
    // the model as it is built.
    make(false);
    // Makes sure that the missing menu below comes from the still render and not from a missing
    // track.
    ASSERT_TRUE(model->transport.trackLoaded());
    EXPECT_EQ(row().followChip()->menu(), nullptr);
    EXPECT_EQ(row().followChip()->face().text, QStringLiteral("Following audio"));
    EXPECT_TRUE(row().followChip()->face().chevron) << "drawn as the menu's face";
    EXPECT_TRUE(row().followChip()->toolTip().isEmpty());
    SheetContent& content = *page->content();
    // The mark is drawn, so the click does land on one and still opens nothing.
    ASSERT_EQ(content.marks().size(), 1u);
    QTest::mouseClick(&content, Qt::LeftButton, {}, content.marks()[0].rect.center().toPoint());
    EXPECT_EQ(content.markMenu(), nullptr);
}

} // namespace

// The chord list and the progression on a silent model, driven as a player drives them: the header by
// state, chips that select (and in the compact bar arm), the picker opened on "Add Chord" and from a
// chip's "Edit…", the progression's controls, and the bar cells with the playhead moving through them.
#include "ModelTestSupport.h"

#include "chords/ChordBar.h"
#include "chords/ChordList.h"
#include "chords/ChordPicker.h"
#include "chords/ProgressionBars.h"
#include "chords/ProgressionControls.h"
#include "core/Localization.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace fv;

// Each test gets a fresh model on a shared simulated engine and a full-size bar built on it.
// Writing through book() and reading the widgets checks one direction; clicking widgets and
// reading book() checks the other.
class ChordListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected texts below are English literals, so the language is settled before any
        // widget is built.
        installTranslations(QStringLiteral("none"));
        // A fatal failure here makes googletest skip the test body, yet TearDown still runs;
        // resetting two null pointers there does nothing.
        ASSERT_TRUE(dir.isValid());
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        // The paths lie in the temporary folder, so settings and data written there go away with
        // the fixture.
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
        book().visible = true;
        bar = std::make_unique<ChordBar>(*model, true);
        bar->resize(1280, 176);
        // Qt treats the bar as shown, with layout and visibility at work, but no native window
        // appears on the desktop.
        bar->setAttribute(Qt::WA_DontShowOnScreen);
        bar->show();
    }
    void TearDown() override {
        // The bar was built on *model, so its widgets go before the model does.
        bar.reset();
        model.reset();
    }

    ChordBook& book() { return model->chordBook; }
    ChordList& list() { return *bar->list(); }
    // Asks whether `w` would be visible if its window were, so a hidden parent in between counts
    // as hidden too.
    static bool shown(QWidget* w) { return w->isVisibleTo(w->window()); }

    // Members are destroyed in reverse order: the folder is declared first so that it outlives the
    // model whose files lie in it.
    QTemporaryDir dir;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ChordBar> bar;
};

// Walks the header through no chord, one chord and two, then the other tab. The count and the more
// button come with the first chord, the arrows with the second.
TEST_F(ChordListTest, HeaderFollowsTheChordsAndTheTab) {
    ChordList& l = list();
    EXPECT_TRUE(l.chordsTab()->selected());
    EXPECT_FALSE(shown(l.countLabel()));
    EXPECT_FALSE(shown(l.previousButton()));
    EXPECT_FALSE(shown(l.moreButton()));
    EXPECT_TRUE(shown(l.addButton()));
    EXPECT_TRUE(shown(l.emptyLabel()));

    book().add(*Chord::parse("C"));
    EXPECT_TRUE(shown(l.countLabel()));
    EXPECT_EQ(l.countLabel()->text(), QStringLiteral("1"));
    EXPECT_TRUE(shown(l.moreButton()));
    EXPECT_FALSE(shown(l.nextButton()));
    EXPECT_FALSE(shown(l.emptyLabel()));
    ASSERT_EQ(l.chips().size(), 1u);

    // The same chord again is a second entry, not a duplicate to drop, and that is enough to bring
    // out the arrows.
    book().add(*Chord::parse("C"));
    EXPECT_TRUE(shown(l.previousButton()));
    QTest::mouseClick(l.nextButton(), Qt::LeftButton);
    EXPECT_EQ(book().selection(), 0); // wraps from the last

    // The tab writes showsProgression to the book, and the header swaps the add button and the
    // count for the progression's controls.
    QTest::mouseClick(l.progressionTab(), Qt::LeftButton);
    EXPECT_TRUE(book().showsProgression());
    EXPECT_TRUE(shown(l.controls()));
    EXPECT_FALSE(shown(l.addButton()));
    EXPECT_FALSE(shown(l.countLabel()));
    EXPECT_TRUE(shown(l.bars()));
}

TEST_F(ChordListTest, ChipsSelectAndInTheCompactBarArm) {
    // Two equal chords prove that a chip's selection goes by its place in the list and not by its
    // chord.
    book().add(*Chord::parse("C"));
    book().add(*Chord::parse("C"));
    // Cleared so that the selection checked below can come from the click alone.
    book().selection = std::nullopt;
    ChordList& l = list();
    QTest::mouseClick(l.chips()[1], Qt::LeftButton);
    EXPECT_EQ(book().selection(), 1);
    EXPECT_TRUE(l.chips()[1]->selected());
    EXPECT_FALSE(l.chips()[0]->selected()); // the same chord, another chip
    EXPECT_FALSE(l.chips()[1]->placing());

    bar->setCompact(true);
    QTest::mouseClick(l.chips()[0], Qt::LeftButton);
    // Both sides are optionals. "C" parses, so a bar with nothing armed (nullopt) fails the
    // comparison.
    EXPECT_EQ(book().placing(), Chord::parse("C"));
    EXPECT_TRUE(l.chips()[0]->placing());
    // A second click on the armed chip takes back both the selection and the placing.
    QTest::mouseClick(l.chips()[0], Qt::LeftButton);
    EXPECT_EQ(book().selection(), std::nullopt);
    EXPECT_EQ(book().placing(), std::nullopt);
    EXPECT_FALSE(l.chips()[0]->placing());

    // The menu's move entries.
    std::unique_ptr<QMenu> first(l.chips()[0]->makeMenu(nullptr));
    // Made without a parent, so the unique_ptr alone owns the menu.
    std::unique_ptr<QMenu> last(l.chips()[1]->makeMenu(nullptr));
    auto enabled = [](QMenu& m, const char* text) {
        for (QAction* a : m.actions())
            if (a->text() == QString::fromUtf8(text)) return a->isEnabled();
        // A missing entry counts as enabled, so the EXPECT_FALSE checks also fail when their entry
        // is not in the menu.
        return true;
    };
    EXPECT_FALSE(enabled(*first, "Move Left"));
    EXPECT_TRUE(enabled(*first, "Move Right"));
    EXPECT_TRUE(enabled(*last, "Move Left"));
    EXPECT_FALSE(enabled(*last, "Move Right"));
}

// Adding and editing share one picker but end differently: Add leaves it open for the next chord,
// Update closes it.
TEST_F(ChordListTest, AddChordOpensThePickerWhichAddsAndStaysOpen) {
    ChordList& l = list();
    QTest::mouseClick(l.addButton(), Qt::LeftButton);
    EXPECT_TRUE(book().pickerOpen());
    ChordPicker* picker = l.picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->actionButton()->text(), QStringLiteral("Add"));
    // Selected first, so the typed keys replace any text the field opens with.
    picker->textField()->selectAll();
    QTest::keyClicks(picker->textField(), QStringLiteral("Am7"));
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    ASSERT_EQ(book().chords().size(), 1u);
    EXPECT_EQ(book().chords()[0].text(), "Am7");
    EXPECT_EQ(book().selection(), 0);
    EXPECT_TRUE(book().pickerOpen());
    EXPECT_NE(l.picker(), nullptr);
    picker->closingButton()->click();
    EXPECT_FALSE(book().pickerOpen());
    // The flag falls at once, but the widget is looked for after the event loop has turned, which
    // lets a deferred deletion run. The old `picker` pointer must not be used from here until it
    // is assigned again.
    QTest::qWait(1);
    EXPECT_EQ(l.picker(), nullptr);

    // Edit… then Update replaces in place and closes.
    book().add(*Chord::parse("G"));
    book().selection = 0;
    // The index is set before the picker opens, which then comes up with chord 0: "Am7" in the
    // field and "Update" on the button.
    book().editIndex = 0;
    book().pickerOpen = true;
    picker = l.picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->actionButton()->text(), QStringLiteral("Update"));
    EXPECT_EQ(picker->textField()->text(), QStringLiteral("Am7"));
    // setText does not count as an edit by the user (QLineEdit sends no textEdited for it) and
    // leaves the cursor at the end, so the typed "m" makes "Em" and is a real edit.
    picker->textField()->setText(QStringLiteral("E"));
    QTest::keyClicks(picker->textField(), QStringLiteral("m"));
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    EXPECT_EQ(book().chords()[0].text(), "Em");
    // Still two chords: "Em" took the place of "Am7" at index 0 instead of being appended.
    EXPECT_EQ(book().chords().size(), 2u);
    EXPECT_FALSE(book().pickerOpen());
}

// With no bars there is nothing to play, so Play starts disabled; it is enabled once a progression
// is stored.
TEST_F(ChordListTest, ControlsAndTheEditor) {
    book().showsProgression = true;
    ProgressionControls& c = *list().controls();
    EXPECT_FALSE(c.playButton()->isEnabled());
    EXPECT_EQ(c.playButton()->text(), QStringLiteral("Play"));
    EXPECT_EQ(c.tempoLabel()->text(), QStringLiteral("90 bpm"));
    EXPECT_EQ(c.metreButton()->text(), QStringLiteral("4/4"));
    // One click is a step of 2 bpm: 90 becomes 92.
    QTest::mouseClick(c.fasterButton(), Qt::LeftButton);
    EXPECT_EQ(c.tempoLabel()->text(), QStringLiteral("92 bpm"));
    // Read first, so the check is that the button toggles, whichever state the click starts in.
    const bool click = book().progression().click;
    QTest::mouseClick(c.clickButton(), Qt::LeftButton);
    EXPECT_EQ(book().progression().click, !click);

    // Escape keeps the stored text; the next opening shows it.
    book().setProgression("G | C");
    c.openEditor();
    ASSERT_NE(c.editor(), nullptr);
    c.editor()->text()->setPlainText(QStringLiteral("A | B"));
    QTest::keyClick(c.editor()->text(), Qt::Key_Escape);
    // Lets the event loop run so that the closed editor is gone before editor() is checked.
    QTest::qWait(1);
    EXPECT_EQ(c.editor(), nullptr);
    EXPECT_EQ(book().progression().text, "G | C");
    c.openEditor();
    ASSERT_NE(c.editor(), nullptr);
    EXPECT_EQ(c.editor()->text()->toPlainText(), QStringLiteral("G | C"));
    // The outer newlines are dropped on storing. "Em C" is one bar with two chords and "%" is a
    // bar of its own, hence 4 bars.
    c.editor()->text()->setPlainText(QStringLiteral("\nG | D | Em C | %\n"));
    EXPECT_EQ(c.editor()->count()->text(), QStringLiteral("4 bars"));
    QTest::keyClick(c.editor()->text(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(book().progression().text, "G | D | Em C | %");
    EXPECT_TRUE(c.playButton()->isEnabled());
}

TEST_F(ChordListTest, TheEditorStaysInsideTheWindow) {
    // The chord bar at the foot of a window that ends above the screen's foot; the popup is closed each
    // time before the window changes.
    struct Case {
        const char* what;
        int windowHeight;
        bool upwards; // whole above the pencil
    };
    // With the 176-point bar at the foot, 560 leaves 384 points above the bar and 420 leaves 244.
    // In the second case the popup has to cover the pencil's height to stay inside the window.
    const Case cases[] = {
        {"no room below, room above", 560, true},
        {"room on neither side", 420, false},
    };
    book().showsProgression = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        // addWidget gives the bar to `window`, which deletes it at the end of each round, while
        // the model is still alive.
        auto* chords = new ChordBar(*model, true);
        chords->setFixedHeight(176);
        column->addWidget(chords);
        window.setGeometry(0, 0, 780, c.windowHeight);
        window.show();
        // Layout and show events must be handled before global positions mean anything.
        test::drainEvents();
        ProgressionControls& controls = *chords->list()->controls();
        controls.openEditor();
        ASSERT_NE(controls.editor(), nullptr);
        const QWidget* popup = controls.editor()->window();
        // In screen coordinates, like the geometry of the popup, which is a window of its own.
        const QRect shown(window.mapToGlobal(QPoint(0, 0)), window.size());
        // A popup taller than the window could not fit at all, so the containment check would tell
        // nothing.
        ASSERT_LE(popup->height(), c.windowHeight);
        EXPECT_TRUE(shown.contains(popup->geometry()))
            << "the popup " << popup->geometry().y() << " to " << popup->geometry().bottom()
            << ", the window to " << shown.bottom();
        const int pencilTop = controls.pencilButton()->mapToGlobal(QPoint(0, 0)).y();
        // QRect::bottom() is the last row inside the rectangle, so "less than" means the popup
        // ends wholly above the pencil.
        EXPECT_EQ(popup->geometry().bottom() < pencilTop, c.upwards);
        // Closed and drained before `window` goes out of scope, so that no popup is left over for
        // the next round.
        controls.editor()->window()->close();
        test::drainEvents();
    }
}

TEST_F(ChordListTest, BarCellsFollowThePlayhead) {
    book().showsProgression = true;
    ProgressionBars& bars = *list().bars();
    EXPECT_TRUE(shown(bars.emptyLabel()));
    book().countIn = 3;
    EXPECT_FALSE(shown(bars.countInLabel())); // no count-in line without bars

    // "%" repeats the bar before it, so cells 2 and 3 hold the same chords. The count-in set
    // earlier shows now that there are bars.
    book().setProgression("G | D | Em C | %");
    ASSERT_EQ(bars.cells().size(), 4u);
    EXPECT_EQ(bars.cells()[2]->chords(), bars.cells()[3]->chords());
    EXPECT_TRUE(shown(bars.countInLabel()));
    EXPECT_EQ(bars.countInLabel()->text(), QStringLiteral("Count-in: 3"));
    for (BarCell* cell : bars.cells()) {
        EXPECT_GE(cell->sizeHint().width(), 58);
        EXPECT_GE(cell->sizeHint().height(), 34);
    }

    book().countIn = std::nullopt;
    // The pair is the bar and the chord within it: (2, 0) is the Em of "Em C".
    book().playhead = std::pair(2, 0);
    EXPECT_TRUE(bars.cells()[2]->playing());
    EXPECT_EQ(bars.cells()[2]->sounding(), 0);
    // Counted before the move, so that the difference shows which cells the next playhead write
    // repaints.
    std::vector<int> before;
    for (BarCell* cell : bars.cells())
        before.push_back(cell->repaints());
    book().playhead = std::pair(2, 1); // C on beats 3 and 4
    EXPECT_EQ(bars.cells()[2]->sounding(), 1);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(bars.cells()[i]->repaints() - before[i], i == 2 ? 1 : 0) << i;
    // Both playheads lie in bar 2, so the move from Em to C does not scroll again.
    EXPECT_EQ(bars.scrolls(), 1);

    // A chord not in the list is appended, selected and shown.
    book().chords = std::vector<Chord>{};
    // Hidden with an empty chord list, while the progression keeps its bars: the click on D has to
    // add the chord, select it and bring the bar back.
    book().visible = false;
    BarCell* cell = bars.cells()[1];
    const QRectF name = cell->chordRects()[0];
    QTest::mouseClick(cell, Qt::LeftButton, {}, name.center().toPoint());
    ASSERT_EQ(book().chords().size(), 1u);
    EXPECT_EQ(book().chords()[0].text(), "D");
    EXPECT_EQ(book().selection(), 0);
    EXPECT_TRUE(book().visible());
}

// A looping single bar keeps reporting the same place, and clearing the playhead at the end must
// not scroll either.
TEST_F(ChordListTest, AOneBarProgressionScrollsOnce) {
    book().showsProgression = true;
    book().setProgression("Am");
    ProgressionBars& bars = *list().bars();
    for (int round = 0; round < 3; ++round) {
        book().playhead = std::pair(0, 0);
        book().playhead = std::pair(0, 0);
    }
    EXPECT_EQ(bars.scrolls(), 1);
    book().playhead = std::nullopt;
    EXPECT_EQ(bars.scrolls(), 1);
}

} // namespace

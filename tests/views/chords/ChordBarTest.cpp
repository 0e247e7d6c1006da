// The chord bar and the chord picker on a silent model, driven as a player drives them: the cards for a
// chord, an unknown chord type and no chord; the strip's cells and its "All N" switch; the pager's arrows
// and swipes; the compact bar's height and close button; the picker typed into and clicked.
#include "ModelTestSupport.h"

#include "chords/ChordBar.h"
#include "chords/ChordCards.h"
#include "chords/ChordPanel.h"
#include "chords/ChordPicker.h"
#include "chords/Fingerings.h"
#include "core/Localization.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace fv;

class ChordBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        installTranslations(QStringLiteral("none"));
        ASSERT_TRUE(dir.isValid());
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
        book().visible = true;
    }

    ChordBook& book() { return model->chordBook; }

    std::unique_ptr<ChordBar> bar(bool compact) {
        auto b = std::make_unique<ChordBar>(*model, true);
        b->setCompact(compact);
        b->resize(1280, b->targetHeight());
        b->setAttribute(Qt::WA_DontShowOnScreen);
        b->show();
        return b;
    }

    // The compact bar eases over kResizeMilliseconds on the event loop's animation timer, which a busy
    // machine runs late: the end height is awaited, not the duration.
    static bool settlesAt(const ChordBar& b, int height) {
        return QTest::qWaitFor([&] { return b.height() == height; }, 10'000);
    }

    QTemporaryDir dir;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::unique_ptr<AppModel> model;
};

TEST_F(ChordBarTest, FullCardFollowsTheSelection) {
    auto b = bar(false);
    EXPECT_EQ(b->targetHeight(), 176);
    EXPECT_EQ(b->card()->nameText(), QStringLiteral("—"));
    EXPECT_EQ(b->card()->hintText(), QStringLiteral("Add the chords of the song you're practising."));
    EXPECT_FALSE(b->strip()->isVisibleTo(b.get()));

    book().add(*Chord::parse("Bb"));
    book().selection = std::nullopt;
    EXPECT_EQ(b->card()->hintText(), QStringLiteral("Click a chord to see its notes and fingering."));

    book().selection = 0;
    EXPECT_EQ(b->card()->nameText(), QStringLiteral("B♭"));
    EXPECT_EQ(b->card()->notesText(), QStringLiteral("B♭  D  F"));
    EXPECT_FALSE(b->card()->showsKeptNote());
    EXPECT_TRUE(b->strip()->isVisibleTo(b.get()));

    // An unknown chord type: its name and the note, no notes, no fingerings.
    book().show(*Chord::parse("Cfoo"));
    EXPECT_EQ(b->card()->nameText(), QStringLiteral("Cfoo"));
    EXPECT_FALSE(b->card()->showsNotes());
    EXPECT_TRUE(b->card()->showsKeptNote());
    EXPECT_FALSE(b->strip()->isVisibleTo(b.get()));
    EXPECT_EQ(b->targetHeight(), 176);
}

TEST_F(ChordBarTest, StripCellsChooseAndTheAllSwitchResetsForANewChord) {
    auto b = bar(false);
    const Chord c = *Chord::parse("C");
    book().show(c);
    FingeringStrip* strip = b->strip();
    const int total = ChordPanel::fingerings(book(), c).count();
    ASSERT_GT(total, 5);
    std::vector<FingeringCell*> cells = strip->cells();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_TRUE(cells[0]->selected());
    EXPECT_EQ(strip->allButton()->text(), QStringLiteral("All %1").arg(total));

    // A click chooses at once; the card's strip marks it and the header shows its frets.
    QTest::mouseClick(cells[2], Qt::LeftButton);
    EXPECT_EQ(book().fingering(c), cells[2]->voicing());
    EXPECT_TRUE(cells[2]->selected());
    EXPECT_FALSE(cells[0]->selected());
    EXPECT_EQ(strip->fretText(), QString::fromStdString(cells[2]->voicing().text()));

    QTest::mouseClick(strip->allButton(), Qt::LeftButton);
    EXPECT_EQ(int(strip->cells().size()), total);
    EXPECT_EQ(strip->allButton()->text(), QStringLiteral("Fewer"));
    // Choosing the ninth keeps it in the short list as a fifth cell.
    const Voicing ninth = strip->cells()[8]->voicing();
    QTest::mouseClick(strip->cells()[8], Qt::LeftButton);
    EXPECT_TRUE(strip->showsAll());
    book().show(*Chord::parse("G"));
    EXPECT_FALSE(strip->showsAll());
    book().show(c);
    ASSERT_EQ(strip->cells().size(), 5u);
    EXPECT_EQ(strip->cells()[4]->voicing(), ninth);
    EXPECT_TRUE(strip->cells()[4]->selected());
}

// In a bar already on screen (the window's case, unlike a snapshot built before it shows), the strip's
// cells stand whole in its scrolling row, for the first chord chosen and for the next.
TEST_F(ChordBarTest, StripCellsShowWholeInABarOnScreen) {
    for (const char* name : {"C", "G", "Am", "F"})
        book().add(*Chord::parse(name));
    book().selection = std::nullopt;
    ChordBar b(*model, true);
    b.setCompact(false);
    b.resize(1280, b.targetHeight());
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));

    auto wholeCells = [&] {
        const std::vector<FingeringCell*> cells = b.strip()->cells();
        if (cells.empty()) return false;
        for (FingeringCell* cell : cells)
            if (!cell->isVisible() || cell->visibleRegion().boundingRect() != cell->rect()) return false;
        return true;
    };
    for (const char* name : {"Am", "G"}) {
        SCOPED_TRACE(name);
        book().show(*Chord::parse(name));
        EXPECT_TRUE(QTest::qWaitFor(wholeCells, 5000)) << "awaited every cell shown whole";
        EXPECT_EQ(b.strip()->cells().size(), 4u);
        // The cells' row is tall enough for a whole cell and starts at the strip's inset.
        const FingeringCell* first = b.strip()->cells().front();
        EXPECT_EQ(first->mapTo(b.strip(), QPoint()).x(), 16);
        EXPECT_EQ(first->size(), QSize(FingeringCell::kWidth, FingeringCell::kHeight));
    }
}

TEST_F(ChordBarTest, CompactBarGrowsWithAChordAndItsCloseButtonPutsItAway) {
    book().add(*Chord::parse("Am"));
    book().selection = std::nullopt;
    auto b = bar(true);
    EXPECT_EQ(b->targetHeight(), 86);
    EXPECT_EQ(b->height(), 86);
    EXPECT_FALSE(b->compactCard()->isVisibleTo(b.get()));
    EXPECT_FALSE(b->pager()->isVisibleTo(b.get()));

    book().selection = 0;
    EXPECT_EQ(b->targetHeight(), 132);
    EXPECT_TRUE(b->compactCard()->isVisibleTo(b.get()));
    EXPECT_TRUE(b->pager()->isVisibleTo(b.get()));
    EXPECT_EQ(b->compactCard()->nameText(), QStringLiteral("Am"));
    EXPECT_TRUE(settlesAt(*b, 132)) << "the bar easing to 132 points, still at " << b->height();

    QTest::mouseClick(b->compactCard()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(book().selection(), std::nullopt);
    EXPECT_EQ(b->targetHeight(), 86);
    EXPECT_TRUE(settlesAt(*b, 86)) << "the bar easing back to 86 points, still at " << b->height();

    // The full arrangement is 176 whatever is selected.
    b->setCompact(false);
    EXPECT_EQ(b->height(), 176);
}

TEST_F(ChordBarTest, PagerArrowsAndSwipesChooseOnlyANewFingering) {
    const Chord c = *Chord::parse("G");
    book().show(c);
    auto b = bar(true);
    FingeringPager* pager = b->pager();
    const ChordPanel::Fingerings f = ChordPanel::fingerings(book(), c);
    ASSERT_GT(f.count(), 3);
    EXPECT_FALSE(pager->before()->isEnabled());
    EXPECT_TRUE(pager->after()->isEnabled());
    EXPECT_TRUE(pager->caption().startsWith(QStringLiteral("1 of %1  ·  ").arg(f.count())));

    QTest::mouseClick(pager->after(), Qt::LeftButton);
    EXPECT_EQ(book().fingering(c), (*f.list)[1]);
    EXPECT_TRUE(pager->before()->isEnabled());
    EXPECT_EQ(pager->shownIndex(), 1);

    // A drag that ends nearer the fourth diagram snaps there and chooses it.
    int writes = 0;
    const Subscription watch = book().fingerings.subscribe([&] { ++writes; });
    QWidget* viewport = pager->scroller()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(90, 40));
    QTest::mouseMove(viewport, QPoint(20, 40));
    QTest::mouseMove(viewport, QPoint(-50, 40)); // 140 points: 1.35 diagrams
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(-50, 40));
    EXPECT_EQ(pager->shownIndex(), 2);
    EXPECT_EQ(book().fingering(c), (*f.list)[2]);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(pager->scroller()->horizontalScrollBar()->value(), 2 * FingeringPager::kDiagramWidth);

    // A small drag that settles back on the one in use writes nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 40));
    QTest::mouseMove(viewport, QPoint(30, 40));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(pager->shownIndex(), 2);

    // The last fingering disables the right arrow.
    book().choose(f.list->back(), c);
    EXPECT_FALSE(pager->after()->isEnabled());
    EXPECT_EQ(pager->shownIndex(), f.count() - 1);
}

struct PickerRun {
    std::vector<std::string> committed;
    int done = 0;
    int removed = 0;
};

std::unique_ptr<ChordPicker> picker(AppModel& model, PickerRun& run, const QString& title,
                                    std::optional<Chord> initial = std::nullopt, bool remove = false) {
    ChordPicker::Actions actions;
    actions.commit = [&run](const Chord& c) { run.committed.push_back(c.text()); };
    actions.done = [&run] { ++run.done; };
    if (remove) actions.remove = [&run] { ++run.removed; };
    auto p = std::make_unique<ChordPicker>(model, initial, title, std::move(actions));
    p->setFixedSize(p->preferredSize());
    p->setAttribute(Qt::WA_DontShowOnScreen);
    p->show();
    return p;
}

TEST_F(ChordBarTest, PickerTypedAndClicked) {
    PickerRun run;
    auto p = picker(*model, run, PickerState::addTitle());
    EXPECT_EQ(p->closingButton()->text(), QStringLiteral("Done"));
    EXPECT_EQ(p->removeButton(), nullptr);
    EXPECT_EQ(p->focusWidget(), p->textField()); // the field has the focus on the first showing

    p->textField()->selectAll();
    QTest::keyClicks(p->textField(), QStringLiteral("Am7"));
    EXPECT_EQ(p->previewName(), QStringLiteral("Am7"));
    EXPECT_TRUE(p->showsDiagram());
    QTest::keyClick(p->textField(), Qt::Key_Return);
    EXPECT_EQ(run.committed, std::vector<std::string>{"Am7"});

    // An empty text: the notice, a disabled action, and Return does nothing.
    p->textField()->clear();
    QTest::keyClicks(p->textField(), QStringLiteral(" "));
    EXPECT_TRUE(p->showsNotice());
    EXPECT_FALSE(p->actionButton()->isEnabled());
    QTest::keyClick(p->textField(), Qt::Key_Return);
    EXPECT_EQ(run.committed.size(), 1u);
    EXPECT_EQ(p->previewName(), QStringLiteral("Am7"));

    // Chips rewrite the text: root D, then the 7 chip, then F♯ as bass.
    p->rootButtons()[2]->click();
    EXPECT_EQ(p->textField()->text(), QStringLiteral("Dm7"));
    EXPECT_FALSE(p->showsNotice());
    for (PickerButton* b : p->qualityButtons())
        if (b->property("suffix").toString() == QStringLiteral("7")) b->click();
    p->bassButtons()[6]->click();
    EXPECT_EQ(p->textField()->text(), QStringLiteral("D7/F#"));
    EXPECT_TRUE(p->bassButtons()[6]->selected());
    EXPECT_FALSE(p->rootPositionButton()->selected());

    // The ♭ switch relabels the rows and respells the bass.
    p->spelling()->setFocus();
    QTest::keyClick(p->spelling(), Qt::Key_Right);
    EXPECT_EQ(p->textField()->text(), QStringLiteral("D7/Gb"));
    EXPECT_EQ(p->rootButtons()[1]->text(), QStringLiteral("D♭"));

    QTest::keyClick(p.get(), Qt::Key_Escape);
    EXPECT_EQ(run.done, 1);
    p->actionButton()->click();
    EXPECT_EQ(run.committed.back(), "D7/Gb");
}

TEST_F(ChordBarTest, PickerWithRemoveAndAnUnknownChord) {
    PickerRun run;
    auto p = picker(*model, run, QStringLiteral("Change"), Chord::parse("Cfoo"), true);
    EXPECT_EQ(p->closingButton()->text(), QStringLiteral("Cancel"));
    ASSERT_NE(p->removeButton(), nullptr);
    EXPECT_EQ(p->textField()->text(), QStringLiteral("Cfoo"));
    EXPECT_EQ(p->previewNotes(), QStringLiteral("Kept as written"));
    EXPECT_FALSE(p->showsDiagram());
    for (PickerButton* b : p->qualityButtons())
        EXPECT_FALSE(b->selected());
    p->removeButton()->click();
    EXPECT_EQ(run.removed, 1);
    // Within its own width the picker shows every quality group.
    EXPECT_EQ(p->width(), 560);
    EXPECT_GT(p->height(), 300);
    for (PickerButton* b : p->qualityButtons())
        EXPECT_TRUE(p->rect().contains(b->geometry())) << b->text().toStdString();
}

} // namespace

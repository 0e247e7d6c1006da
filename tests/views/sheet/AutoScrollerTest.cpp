// The auto-scroller and the rhythm bar on the live sheet: auto-scroll moves the scroll area and stops at
// the bottom, the timer runs only while it should, a scroll lights the line at the reading point, and a
// press on the rhythm bar moves the rhythm clock and the sheet.
#include "ModelTestSupport.h"

#include "core/Localization.h"
#include "sheet/AutoScroller.h"
#include "sheet/RhythmBarView.h"
#include "sheet/SheetPage.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace fv;

std::string longSheet(int lines) {
    std::string text = "[Verse]";
    for (int i = 1; i <= lines; ++i)
        text += "\n[Am]Line number " + std::to_string(i) + " of the [C]song";
    return text;
}

class AutoScrollerView : public ::testing::Test {
protected:
    void SetUp() override {
        installTranslations(QStringLiteral("none"));
        ASSERT_TRUE(dir.isValid());
        fv::AppServices s;
        s.createEngine = [] { return fv::test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
        // The lyrics are there before the page is built. Sixty lines in a page 600 high leave the
        // long scroll range the tests rely on.
        model->chordBook.lyrics = longSheet(60);
        page = std::make_unique<SheetPage>(*model, true);
        page->resize(900, 600);
        page->show();
        fv::test::drainEvents();
    }
    // The page works on the model and has to go first; the drain then clears what both left
    // posted.
    void TearDown() override {
        page.reset();
        model.reset();
        fv::test::drainEvents();
    }

    QScrollBar* bar() const { return page->scroller()->verticalScrollBar(); }

    // In reverse order of destruction the page goes first here too, then the model, its clock and
    // the folder.
    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SheetPage> page;
};

TEST_F(AutoScrollerView, AutoScrollMovesTheSheetAndEndsAtTheBottom) {
    ASSERT_GT(bar()->maximum(), 1000) << "the sheet is longer than the viewport";
    AutoScroller* scroller = page->autoScroller();
    ASSERT_NE(scroller, nullptr);
    EXPECT_FALSE(scroller->timerActive()) << "no timer while nothing scrolls";

    ChordBook& book = model->chordBook;
    book.lyricsScrollSpeed = 40;
    book.lyricsScrolling = true;
    // Waits for real movement, not just for the flag: the timer has to have moved the bar several
    // steps.
    ASSERT_TRUE(fv::test::spinUntil([&] { return bar()->value() > 10; }, 5000));
    EXPECT_TRUE(scroller->timerActive());
    book.lyricsScrolling = false;
    fv::test::drainEvents();
    EXPECT_FALSE(scroller->timerActive());
    const int stopped = bar()->value();
    // Long enough for a timer still running to move the sheet and be seen.
    QTest::qWait(100);
    EXPECT_EQ(bar()->value(), stopped);

    // Starts just short of the end so that the bottom is reached well within the timeout.
    bar()->setValue(bar()->maximum() - 20);
    book.lyricsScrolling = true;
    ASSERT_TRUE(fv::test::spinUntil([&] { return !book.lyricsScrolling(); }, 5000))
        << "reaching the bottom turns auto-scroll off";
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_FALSE(scroller->timerActive());
}

TEST_F(AutoScrollerView, AScrollLightsTheLineAtTheReadingPoint) {
    bar()->setValue(bar()->maximum());
    fv::test::drainEvents();
    EXPECT_EQ(page->state().activeLine(), 60) << "at the very end: the last line";
    bar()->setValue(0);
    fv::test::drainEvents();
    EXPECT_EQ(page->state().activeLine(), 1) << "at the top: the first line with a span (headings have none)";
}

TEST_F(AutoScrollerView, APressOnTheRhythmBarMovesTheClockAndTheSheet) {
    ChordBook& book = model->chordBook;
    // Following the rhythm is what brings up the bar; it has to be visible before it can be
    // pressed.
    book.rhythmScroll = true;
    fv::test::drainEvents();
    RhythmBarView* rhythm = page->rhythmBar();
    ASSERT_TRUE(rhythm->isVisible());
    const double total = page->state().rhythmPlan()->total;
    EXPECT_EQ(rhythm->face().label(), QStringLiteral("Bar 1 of %1").arg(rhythm->face().bars));

    const QRectF track = rhythm->trackRect();
    QTest::mousePress(rhythm, Qt::LeftButton, {}, QPoint(int(track.center().x()), int(track.center().y())));
    QTest::mouseRelease(rhythm, Qt::LeftButton, {}, QPoint(int(track.center().x()), int(track.center().y())));
    // The token counts seeks: press and release at the same point make one, not two.
    EXPECT_EQ(page->state().rhythmSeek().token, 1);
    // The middle of the track stands for half the total time. The tolerance is the time one pixel
    // covers, since the press point is cut to whole pixels: with a total of 120 s on 600 pixels,
    // 0.2 s.
    EXPECT_NEAR(page->state().rhythmSeek().time, total / 2, total / track.width());
    fv::test::drainEvents();
    EXPECT_DOUBLE_EQ(page->state().rhythmClock.time(), page->state().rhythmSeek().time)
        << "the seek is carried out on the next turn";
    // Half the time need not be exactly half the scroll range, so the sheet, and the bar number
    // below, are only held to the middle part.
    EXPECT_GT(bar()->value(), bar()->maximum() / 3);
    EXPECT_LT(bar()->value(), 2 * bar()->maximum() / 3);
    EXPECT_GT(rhythm->face().bar, rhythm->face().bars / 3);
    EXPECT_EQ(rhythm->accessibleDescription(), rhythm->face().label())
        << "assistive technology hears the bar";
}

} // namespace

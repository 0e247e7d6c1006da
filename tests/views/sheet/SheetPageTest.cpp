// The sheet page as widgets: which page of the area shows, the song start page and its tiles, the editor
// bound to the draft, rows kept by line id with their extents published, keys reaching the sheet through
// the key catcher (and never through text fields or other windows), dropped files, the hint capsule, and
// the page leaving for the tone page.
#include "ModelTestSupport.h"

#include "core/Localization.h"
#include "sheet/HintCapsule.h"
#include "sheet/KeyCatcher.h"
#include "sheet/LyricRow.h"
#include "sheet/SheetContent.h"
#include "sheet/SheetFile.h"
#include "sheet/SheetLine.h"
#include "sheet/SheetPage.h"
#include "sheet/SheetRows.h"
#include "sheet/SongStartView.h"
#include "sheet/TabBlockView.h"
#include "sheet/TabSection.h"
#include "window/ContentSize.h"
#include "window/ContentView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace fv;

// Row ids count lines from 0: 0 is the verse heading, 1, 3 and 5 are the lyric lines, 2 is blank
// and 4 is the chorus heading. The tests below use these numbers directly.
const char* const kSheet = "[Verse]\n"
                           "There [Am]is a [C]house\n"
                           "\n"
                           "In New [D]Orleans\n"
                           "[Chorus]\n"
                           "They call the [F]Rising Sun";

// Gives a test its own folder, model and page. Some tests build a ContentView in place of the
// page; those views are locals, so they are gone before TearDown() drops the model they refer to.
class SheetPageView : public ::testing::Test {
protected:
    void SetUp() override {
        installTranslations(QStringLiteral("none"));
        ASSERT_TRUE(dir.isValid());
        fv::AppServices s;
        // Shares the test support's engine, while settings, data and music stay in this test's
        // temporary folder.
        s.createEngine = [] { return fv::test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
    }
    void TearDown() override {
        // The page refers to the model, so it is destroyed first. Tests that never made a page
        // reset a null pointer here, which does nothing.
        page.reset();
        model.reset();
        fv::test::drainEvents();
    }

    // Unlike a test of shortcuts, this does not make the window active; the key test does so
    // itself. The two tests of still renders build their page directly, as they pass other
    // arguments.
    SheetPage& show(bool scrolls = true) {
        page = std::make_unique<SheetPage>(*model, scrolls);
        page->resize(900, 700);
        page->show();
        fv::test::drainEvents();
        return *page;
    }

    // `opened` decides the order on the start page, larger meaning later. The lyrics stay empty
    // unless a test fills them, and a song without lyrics leads to the empty state rather than to
    // the sheet.
    Song song(const char* id, const char* name, double opened) {
        Song s;
        s.id = id;
        s.name = name;
        s.opened = opened;
        return s;
    }

    QWidget* current() const { return page->area()->currentWidget(); }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SheetPage> page;
};

// Walks through the pages of the area by changing the model and pressing buttons: no song gives
// the start page, a song without text the empty state, editing the editor, and text or a new tab
// the sheet.
TEST_F(SheetPageView, TheAreaShowsTheStartPageTheEmptyStateTheEditorOrTheSheet) {
    SheetPage& p = show();
    EXPECT_EQ(current(), p.startPage());
    // Start page and empty state both hold a "SheetStarters" widget, and its buttons are addressed
    // by their order: 0 pastes, 1 opens the editor, 2 adds a tab, 3 opens a sheet. A new button in
    // between would shift these numbers in several tests.
    const QList<QPushButton*> starters =
        p.startPage()->findChild<QWidget*>(QStringLiteral("SheetStarters"))->findChildren<QPushButton*>();
    ASSERT_EQ(starters.size(), 4);
    EXPECT_EQ(starters[0]->text(), QStringLiteral("Paste Lyrics"));
    EXPECT_EQ(starters[3]->text(), QStringLiteral("Open a Sheet…"));

    model->songs = std::vector<Song>{song("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "House", 10)};
    // Being the current song is what leaves the start page; as this song has no lyrics, the empty
    // state takes over.
    model->currentSongID = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    EXPECT_EQ(current(), p.emptyState());

    // "Type Them In" opens the editor on the sheet's text; typing fills the draft.
    p.emptyState()
        ->findChild<QWidget*>(QStringLiteral("SheetStarters"))
        ->findChildren<QPushButton*>()[1]
        ->click();
    EXPECT_EQ(current(), p.editor());
    EXPECT_TRUE(model->chordBook.editingText());
    p.editorText()->setFocus();
    QTest::keyClicks(p.editorText(), QStringLiteral("Am"));
    QTest::keyClick(p.editorText(), Qt::Key_Return);
    QTest::keyClicks(p.editorText(), QStringLiteral("Hello"));
    // The draft keeps the two typed lines. On finishing, "Am" is read as a chord line over "Hello"
    // and starts at its first letter, which gives "[Am]Hello".
    EXPECT_EQ(p.state().draft(), "Am\nHello");
    p.state().finishEditing();
    EXPECT_EQ(model->chordBook.lyrics(), "[Am]Hello");
    EXPECT_EQ(current(), p.scroller());

    // "Add a Tab" on an empty sheet: a block to write in, brought into view.
    model->chordBook.lyrics = std::string();
    p.emptyState()
        ->findChild<QWidget*>(QStringLiteral("SheetStarters"))
        ->findChildren<QPushButton*>()[2]
        ->click();
    EXPECT_EQ(current(), p.scroller());
    // Checked before the line is read from it below, since no tab may be open for editing.
    ASSERT_TRUE(p.state().tabEdit());
    EXPECT_TRUE(p.content()->row(p.state().tabEdit()->line));
    fv::test::drainEvents();
    // The mark for a new tab serves a single scroll. If it stayed set, a later update could scroll
    // to the tab again.
    EXPECT_FALSE(p.state().newTab()) << "scrolled to, then cleared";
}

TEST_F(SheetPageView, PasteLyricsTakesTheClipboardOrOpensTheEditor) {
    SheetPage& p = show();
    // The button is fetched once and clicked again later; click() works on the widget directly and
    // needs no visible page.
    QPushButton* paste =
        p.startPage()->findChild<QWidget*>(QStringLiteral("SheetStarters"))->findChildren<QPushButton*>()[0];
    QGuiApplication::clipboard()->setText(QString());
    paste->click();
    EXPECT_EQ(current(), p.editor());
    p.state().cancelEditing();

    // In the chord line Am stands at column 0 and C at column 11, over the "h" of "house", so the
    // merge puts the chords before "There" and "house".
    QGuiApplication::clipboard()->setText(QStringLiteral("Am         C\nThere is a house"));
    paste->click();
    EXPECT_EQ(model->chordBook.lyrics(), "[Am]There is a [C]house");
    EXPECT_EQ(current(), p.scroller());
}

// Compares the start page without songs and with three, then opens one of them by its tile.
TEST_F(SheetPageView, TheStartPageListsEverySongNewestFirstAndATileOpensIt) {
    SheetPage& p = show();
    SongStartView& start = *p.startPage();
    EXPECT_EQ(start.title(), QStringLiteral("Start with a song"));
    EXPECT_EQ(start.beginLabel(), QStringLiteral("BEGIN"));
    EXPECT_TRUE(start.tiles().empty());

    Song old = song("11111111-1111-1111-1111-111111111111", "Old", 100);
    Song newest = song("22222222-2222-2222-2222-222222222222", "Newest", 300);
    newest.lyrics = "[G]Hello there";
    Song middle = song("33333333-3333-3333-3333-333333333333", "Middle", 200);
    // Given in the order 100, 300, 200, so neither the stored order nor its reverse matches the
    // expected 300, 200, 100. A page that did not sort would fail.
    model->songs = std::vector<Song>{old, newest, middle};
    fv::test::drainEvents();
    EXPECT_EQ(start.title(), QStringLiteral("Pick up where you left off"));
    EXPECT_EQ(start.beginLabel(), QStringLiteral("OR START A NEW ONE"));
    const std::vector<SongTile*> tiles = start.tiles();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0]->tile().name, QStringLiteral("Newest"));
    EXPECT_EQ(tiles[1]->tile().name, QStringLiteral("Middle"));
    EXPECT_EQ(tiles[2]->tile().name, QStringLiteral("Old"));
    for (SongTile* t : tiles) {
        EXPECT_GE(t->width(), SongStart::kTileMinWidth);
        EXPECT_LE(t->width(), SongStart::kTileMaxWidth);
        EXPECT_GE(t->height(), SongTile::kMinHeight);
    }

    // This button begins naming a new song and opens none, so the tiles are still there for the
    // click that follows.
    start.newSongButton()->click();
    EXPECT_EQ(model->songNaming(), SongNaming::copy);

    tiles[0]->click();
    EXPECT_EQ(model->currentSongID(), QStringLiteral("22222222-2222-2222-2222-222222222222"));
    EXPECT_EQ(current(), p.scroller()) << "the song's sheet replaces the start page";
}

// A row widget is reused as long as its line keeps its id and its kind. The count of rows made and
// the compared pointers show that a change rebuilds no more than it must.
TEST_F(SheetPageView, RowsAreKeptByLineIdAndPublishTheirExtents) {
    model->chordBook.lyrics = std::string(kSheet);
    SheetPage& p = show();
    SheetContent& content = *p.content();
    EXPECT_EQ(content.lines(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(dynamic_cast<SectionHeading*>(content.row(4))->text(), QStringLiteral("CHORUS"));
    // The count rises with rows created, so an equal number after a change means that nothing was
    // rebuilt, even where no pointer is compared.
    const int made = content.rowsMade();
    QWidget* verse = content.row(0);
    QWidget* last = content.row(5);

    // A chord placed on one line: every row stays the same widget.
    model->chordBook.lyrics = LyricSheet::placeChord("G", 3, 0, model->chordBook.lyrics());
    EXPECT_EQ(content.rowsMade(), made);
    EXPECT_EQ(content.row(0), verse);
    EXPECT_EQ(content.row(5), last);

    fv::test::drainEvents();
    // A copy, not a reference: it has to keep the old extents for the comparison after the text
    // size has changed.
    const std::map<int, SheetSpan> spans = p.state().spans();
    EXPECT_EQ(spans.size(), 3u) << "lyric rows only: headings and blank lines report nothing";
    ASSERT_TRUE(spans.contains(1) && spans.contains(3) && spans.contains(5));
    EXPECT_LT(spans.at(1).first, spans.at(1).second);
    EXPECT_LT(spans.at(1).second, spans.at(3).first);
    EXPECT_DOUBLE_EQ(spans.at(1).first, content.row(1)->y());

    // A bigger text size moves the rows, and the extents follow.
    model->chordBook.lyricsFontSize = 40;
    fv::test::drainEvents();
    EXPECT_GT(p.state().spans().at(3).first, spans.at(3).first);

    // A line that becomes a heading gets a new row; its neighbours stay.
    const int madeAtForty = content.rowsMade();
    last = content.row(5);
    std::vector<std::string> lines = splitLines(model->chordBook.lyrics());
    lines[2] = "[Bridge]";
    model->chordBook.lyrics = joinLines(lines);
    EXPECT_EQ(content.rowsMade(), madeAtForty + 1);
    EXPECT_EQ(content.row(5), last);
}

// Keys are sent to several places in turn: the window itself, a text field in it, the open editor,
// and two other windows. Only the first may act on the sheet.
TEST_F(SheetPageView, EscapeAndDeleteReachTheSheetOnlyOutsideTextFields) {
    model->chordBook.lyrics = std::string(kSheet);
    SheetPage& p = show();
    QWidget* window = p.window();
    window->activateWindow();
    ASSERT_TRUE(p.keyCatcher()->running());
    ChordBook& book = model->chordBook;

    // Three things are set at once and one Escape ends one of them: first the chord being placed,
    // then the picked chord, then tapping. The checks in between would catch a key that ends two.
    book.placing = Chord::parse("G");
    p.state().picked = LyricTarget{1, 1, 0};
    p.state().tapping = true;
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(book.placing());
    EXPECT_TRUE(p.state().picked());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(p.state().picked());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(p.state().tapping());

    // Delete removes a picked chord.
    p.state().picked = LyricTarget{1, 1, 0};
    QTest::keyClick(window, Qt::Key_Delete);
    EXPECT_EQ(book.lyrics().substr(0, 30), "[Verse]\nThere is a [C]house\n\nI");

    // Typed into a text field of the window, Delete edits the field and leaves the pick alone.
    auto* field = new QLineEdit(QStringLiteral("abc"), &p);
    field->show();
    field->setFocus();
    field->setCursorPosition(0);
    p.state().picked = LyricTarget{1, 1, 0};
    const std::string before = book.lyrics();
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), QStringLiteral("bc"));
    EXPECT_EQ(book.lyrics(), before);
    EXPECT_TRUE(p.state().picked());
    delete field;

    // The editor open: keys go to it.
    p.state().startEditing();
    p.editorText()->setFocus();
    p.editorText()->moveCursor(QTextCursor::Start);
    QTest::keyClick(p.editorText(), Qt::Key_Delete);
    EXPECT_EQ(p.state().draft(), before.substr(1));
    book.placing = Chord::parse("G");
    p.state().cancelEditing();

    // A key in another window reaches that window untouched.
    QLineEdit other;
    other.setText(QStringLiteral("xyz"));
    other.show();
    other.setFocus();
    other.setCursorPosition(0);
    book.placing = Chord::parse("G");
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_TRUE(book.placing());
    // The line edit above could have been spared merely for being a text field. A plain widget
    // leaves its window as the only reason for the key to pass the sheet by.
    QWidget plain;
    plain.show();
    QTest::keyClick(&plain, Qt::Key_Escape);
    EXPECT_TRUE(book.placing()) << "another window's Escape is not the sheet's";
}

// Sends the drag events straight to the page. The ending is in capitals and a sound file comes
// first in the list, so the page has to look through the files and ignore case.
TEST_F(SheetPageView, ADroppedSheetFileOpensOnTheNextTurn) {
    const QString path = dir.filePath(QStringLiteral("Drop.CHO"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Em]Dropped in\n");
    // Closed before the drop, so that the text is out of the buffer and on disk when the page
    // reads the file.
    f.close();

    SheetPage& p = show();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("x.wav"))), QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&p, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&p, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The drop has been accepted but the sheet is unchanged: the file is opened on a later turn,
    // once the drop event has been answered. After the drain the text is there, without its final
    // line break.
    EXPECT_EQ(model->chordBook.lyrics(), "");
    fv::test::drainEvents();
    EXPECT_EQ(model->chordBook.lyrics(), "[Em]Dropped in");

    QMimeData wrong;
    wrong.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("x.wav")))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &wrong, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&p, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(SheetPageView, TheHintFloatsAtTheTopWithKeepPlacingBoundToTheBook) {
    model->chordBook.lyrics = std::string(kSheet);
    SheetPage& p = show();
    EXPECT_FALSE(p.hint()->isVisible());
    model->chordBook.placing = Chord::parse("Am");
    // Checked without draining events, so the hint has to appear in direct response to the change
    // in the book.
    ASSERT_TRUE(p.hint()->isVisible());
    EXPECT_EQ(p.hint()->y(), 56);
    EXPECT_EQ(p.hint()->height(), HintCapsule::kHeight);
    // Positions are whole pixels, so the two middles may differ by a half; one pixel of tolerance
    // covers that.
    EXPECT_NEAR(p.hint()->x() + p.hint()->width() / 2.0, p.width() / 2.0, 1);
    auto* keep = p.hint()->findChild<QCheckBox*>(QStringLiteral("KeepPlacing"));
    ASSERT_TRUE(keep);
    // Compared with the book rather than with a fixed value, so the test holds whichever way the
    // setting starts. It is then changed once from the box and once from the book, as the binding
    // works both ways.
    EXPECT_EQ(keep->isChecked(), model->chordBook.placementStays());
    keep->click();
    EXPECT_EQ(keep->isChecked(), model->chordBook.placementStays());
    model->chordBook.placementStays = !model->chordBook.placementStays();
    EXPECT_EQ(keep->isChecked(), model->chordBook.placementStays()) << "the box follows the book";

    p.state().startEditing();
    EXPECT_FALSE(p.hint()->isVisible());
}

TEST_F(SheetPageView, AStillRenderShowsTheLinePlayedAtOnceAndTheAimedPlace) {
    model->chordBook.lyrics = std::string(kSheet);
    page = std::make_unique<SheetPage>(*model, false, 3, LyricTarget{3, 1, 2});
    page->resize(900, 700);
    page->show();
    fv::test::drainEvents();
    EXPECT_EQ(current(), page->area()->widget(3));
    EXPECT_FALSE(page->scroller());
    auto* played = dynamic_cast<SheetLine*>(page->content()->row(3));
    ASSERT_TRUE(played);
    EXPECT_DOUBLE_EQ(played->highlight(), SheetLine::kActiveOpacity) << "no fade to wait for";
    EXPECT_DOUBLE_EQ(dynamic_cast<SheetLine*>(page->content()->row(1))->highlight(), 0);
    EXPECT_FALSE(page->keyCatcher()->running()) << "a picture takes no keys";
    EXPECT_FALSE(page->acceptDrops());
}

TEST_F(SheetPageView, ATabRowInANarrowSheetIsLaidOut200Wide) {
    // The six lines form one block, which goes by the number of its first line, so the section is
    // found at 0.
    model->chordBook.lyrics = std::string("e|---|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|");
    SheetPage& p = show();
    ASSERT_TRUE(p.content()->tabSection(0));
    EXPECT_DOUBLE_EQ(p.content()->tabWidth(), p.scroller()->viewport()->width() - 80)
        << "the width the scroll area offers, less 80";
    // 230 less 80 would be 150, which is under the least width, so the tab is laid out at 200.
    p.content()->setOfferedWidth(230);
    EXPECT_DOUBLE_EQ(p.content()->tabWidth(), 200) << "a 150-point sheet still lays tabs out 200 wide";
}

// `lines` numbered lyric lines, with a tab block after them when asked.
std::string longSheet(int lines, bool tabAtEnd) {
    // The tab block begins right after the numbered lines, so its id equals `lines`: with 60 lyric
    // lines, numbered 0 to 59, it is found at 60.
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "[G]Line " + std::to_string(i) + " of the song\n";
    if (tabAtEnd) text += "e|--------|\nB|--------|\nG|--------|\nD|--------|\nA|--------|\nE|--------|\n";
    return text;
}

// Scrolls halfway down and then opens something else, once as a sheet file and once as a song,
// since these are two ways into the model.
TEST_F(SheetPageView, AnotherSheetOpensAtItsTop) {
    model->chordBook.lyrics = longSheet(80, false);
    SheetPage& p = show();
    QScrollBar* bar = p.scroller()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1000) << "a sheet much taller than the page";
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    // Both new sheets are long themselves, 90 and 70 lines. With a short one the bar would fall to
    // 0 for want of range, and the test would pass without the page returning to the top.
    const Case cases[] = {
        {"a sheet file",
         [&] {
             ImportedSheet sheet;
             sheet.text = sheet.textWithoutGrid = longSheet(90, false);
             model->show(sheet, QStringLiteral("b.cho"));
         }},
        {"a song",
         [&] {
             Song other = song("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "Other", 1);
             other.lyrics = longSheet(70, false);
             model->songs = std::vector<Song>{other};
             model->openSong(QString::fromStdString(other.id));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar->setValue(bar->maximum() / 2);
        ASSERT_GT(bar->value(), 0);
        c.open();
        fv::test::drainEvents();
        EXPECT_EQ(bar->value(), 0);
    }
}

// The block starts out mostly below the page's foot. Clicking it opens the tab for editing, and
// the page has to scroll until both block and tool bar are visible in full.
TEST_F(SheetPageView, EditingATabAtThePageFootBringsItsToolBarIntoView) {
    model->chordBook.lyrics = longSheet(60, true);
    SheetPage& p = show();
    QScrollArea& scroller = *p.scroller();
    QScrollBar* bar = scroller.verticalScrollBar();
    TabSection* section = p.content()->tabSection(60);
    ASSERT_TRUE(section);
    // The block's first string just above the page's foot.
    QWidget* row = p.content()->row(60);
    // A row stands on screen at its y less the scroll value, so this puts the block's top 60
    // pixels above the foot of the viewport. The click at 30 within the input should then land in
    // the visible part, which is checked before clicking.
    bar->setValue(row->y() - scroller.viewport()->height() + 60);
    fv::test::drainEvents();
    const QPoint onBlock = section->input()->mapTo(scroller.viewport(), QPoint(40, 30));
    ASSERT_LT(onBlock.y(), scroller.viewport()->height()) << "the block's top shows";
    QTest::mouseClick(section->input(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    ASSERT_TRUE(p.state().tabEdit());
    ASSERT_TRUE(section->toolbar());

    auto inView = [&](const QWidget* w) {
        // The whole rectangle has to lie within the viewport; a tool bar cut off at the foot does
        // not count.
        const QRect r(w->mapTo(scroller.viewport(), QPoint(0, 0)), w->size());
        return scroller.viewport()->rect().contains(r);
    };
    // The page glides there: it has settled once no glide is left running on the scroll bar.
    auto gliding = [&] {
        for (const QPropertyAnimation* glide : bar->findChildren<QPropertyAnimation*>())
            if (glide->state() == QAbstractAnimation::Running) return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !gliding() && inView(section->toolbar()) && inView(section->blockView()); }, 5000))
        << "the block with its tool bar scrolled into view and settled; the tool bar's foot at "
        << section->toolbar()->mapTo(scroller.viewport(), QPoint(0, section->toolbar()->height())).y()
        << ", the page's at " << scroller.viewport()->height();

    // Moving the cursor on does not scroll again.
    const int settled = bar->value();
    QTest::keyClick(section->input(), Qt::Key_Right);
    fv::test::drainEvents();
    EXPECT_EQ(bar->value(), settled);
}

// A line of 120 words with a chord on every fifth, then a short line.
std::string longLine() {
    // Words 0, 5, 10 and so on to 115 carry a chord, 24 in all. The row makes one cell per word,
    // which is why the test expects 120 cells, with 119 as the last.
    std::string line;
    for (int i = 0; i < 120; ++i)
        line += std::string(i % 5 == 0 ? "[G]" : "") + "word" + std::to_string(i) + " ";
    return line + "\nNext line";
}

// Runs three text sizes in two window sizes, six rounds in all, each with a new ContentView, so
// the row gets its width from the whole window's layout and not from a page sized by the test.
TEST_F(SheetPageView, ALongLineWrapsInsideTheSheetAtEverySizeAndWidth) {
    const int sizes[] = {14, 26, 56};
    const QSize windows[] = {ContentSize::kMinimum, {2400, 1000}};
    model->chordBook.lyrics = longLine();
    for (const QSize window : windows)
        for (const int size : sizes) {
            SCOPED_TRACE(std::to_string(size) + " at " + std::to_string(window.width()) + " wide");
            model->chordBook.lyricsFontSize = size;
            ContentView view(*model);
            view.resize(window);
            view.show();
            fv::test::drainEvents();
            // The panel is found by name and cast to its type; a null result would mean another
            // widget stands there, so it is checked before use.
            auto* sheet = dynamic_cast<SheetPage*>(view.panel(QStringLiteral("LyricsView")));
            ASSERT_TRUE(sheet);
            SheetContent& content = *sheet->content();
            LyricRow* row = content.lyricRow(0);
            ASSERT_TRUE(row);
            ASSERT_EQ(row->cellCount(), 120);
            EXPECT_LE(row->width(), sheet->scroller()->viewport()->width());
            // A row whose height was worked out for another width would cut off its last wrapped
            // rows or leave a gap below them, so the height must match the width it really has.
            EXPECT_EQ(row->height(), row->heightForWidth(row->width()))
                << "the row holds all its wrapped rows";
            const QRectF last = row->cellRect(119);
            // The last cell lies below the first, so the line has wrapped at least once. This has
            // to hold even for the smallest text in the widest window.
            EXPECT_GT(last.top(), row->cellRect(0).bottom()) << "the line goes on below its first row";
            // Stops at the first cell that sticks out, as one cut cell would otherwise bring a
            // long run of failures for the cells after it.
            for (int cell = 0; cell < row->cellCount(); ++cell)
                ASSERT_TRUE(QRectF(row->rect()).contains(row->cellRect(cell)))
                    << "cell " << cell << " cut off";
            const QWidget* first = content.row(0);
            const QWidget* next = content.row(1);
            EXPECT_GE(next->y(), first->y() + first->height()) << "the next line stands below the whole line";
            EXPECT_GE(content.height(), next->y() + next->height()) << "the sheet scrolls down to it";
        }
}

// Without a scroll area the content sits in a holder no taller than the page, where a layout could
// press the rows together to make them fit. The sheet must keep its heights and run out past the
// foot.
TEST_F(SheetPageView, AStillRenderOfASheetTallerThanThePageKeepsItsRowsHeights) {
    model->chordBook.lyrics = longLine() + "\n" + longSheet(60, true);
    page = std::make_unique<SheetPage>(*model, false);
    page->resize(1100, 700);
    page->show();
    fv::test::drainEvents();
    SheetContent& content = *page->content();
    const QWidget* holder = page->area()->currentWidget();
    // Makes sure the sheet is far too tall, over three times the holder. A sheet that fits would
    // put no pressure on the rows and prove nothing.
    ASSERT_GT(content.height(), 3 * holder->height()) << "the sheet runs on past the page's foot";
    int bottom = 0;
    for (const int line : content.lines()) {
        const QWidget* row = content.row(line);
        SCOPED_TRACE(line);
        // Rows that wrap have an exact height for their width; the others state only a preferred
        // height, so for them it is a lower limit.
        if (row->hasHeightForWidth())
            ASSERT_EQ(row->height(), row->heightForWidth(row->width())) << "not squeezed";
        else
            ASSERT_GE(row->height(), row->sizeHint().height()) << "not squeezed";
        // `bottom` carries the foot of the row before, so a row may start there or lower, but not
        // above it.
        ASSERT_GE(row->y(), bottom) << "rows in order, none over another";
        bottom = row->y() + row->height();
    }
    EXPECT_EQ(content.y(), 0) << "from the top";

    // The picture shows the sheet's start: the first line's words are drawn.
    QImage picture(page->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    page->render(&picture);
    // Looks at 400 by 60 pixels where the first line begins. On the black picture, more than 200
    // pixels brighter than 160 show that words were really painted there; correct positions alone
    // would not.
    const QRect words(content.lyricRow(0)->mapTo(page.get(), QPoint(0, 0)), QSize(400, 60));
    int light = 0;
    for (int y = words.top(); y < words.bottom(); ++y)
        for (int x = words.left(); x < words.right(); ++x)
            light += qGray(picture.pixel(x, y)) > 160;
    EXPECT_GT(light, 200) << "text where the first line stands";
}

// The sheet lets clicks through while performance mode is on and rhythm scrolling is off. Turning
// on rhythm scrolling takes clicks back at once, without leaving performance mode.
TEST_F(SheetPageView, PerformanceModeAtASteadySpeedTakesNoClicks) {
    model->chordBook.lyrics = std::string(kSheet);
    SheetPage& p = show();
    EXPECT_FALSE(p.content()->testAttribute(Qt::WA_TransparentForMouseEvents));
    model->performanceMode = true;
    EXPECT_TRUE(p.content()->testAttribute(Qt::WA_TransparentForMouseEvents));
    model->chordBook.rhythmScroll = true;
    EXPECT_FALSE(p.content()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// Starts with the editor open and a chord being placed, then hides the lyrics through the book.
// Both must end and the key catcher must stop, so that keys on the other page do not act on a
// sheet out of sight.
TEST_F(SheetPageView, TheTonePageEndsPlacingAndTheEditorFlag) {
    model->chordBook.lyrics = std::string(kSheet);
    ContentView view(*model);
    view.resize(1280, 900);
    view.show();
    fv::test::drainEvents();
    auto* sheet = dynamic_cast<SheetPage*>(view.panel(QStringLiteral("LyricsView")));
    ASSERT_TRUE(sheet);
    sheet->state().startEditing();
    model->chordBook.placing = Chord::parse("G");
    EXPECT_TRUE(model->chordBook.editingText());
    model->chordBook.lyricsVisible = false;
    EXPECT_FALSE(model->chordBook.editingText());
    EXPECT_FALSE(model->chordBook.placing());
    EXPECT_FALSE(sheet->keyCatcher()->running());
    model->chordBook.lyricsVisible = true;
    EXPECT_TRUE(sheet->keyCatcher()->running());
    // Back on the sheet page the scroller shows, not the editor: the editing that ended on leaving
    // is not taken up again.
    EXPECT_EQ(sheet->area()->currentWidget(), sheet->scroller());
}

} // namespace

// The bar over the sheet as widgets: what stands there while reading, editing and in performance mode,
// the editor's buttons and their keys, the text size and key buttons, the sheet menu, the sub-line
// giving way first when the bar is narrow, and the sheet library in its popover: opened by its button,
// closed by the player, its rows and buttons. Pictures at scale 2 go to FRETVANE_LOOK_DIR when it is set.
#include "ModelTestSupport.h"

#include "core/Localization.h"
#include "kit/IconButton.h"
#include "kit/Theme.h"
#include "sheet/SheetHeaderBar.h"
#include "sheet/SheetLibraryView.h"
#include "sheet/SheetPage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace fv;

// The directives feed the bar and the last line feeds the chord menu: title and artist fill the
// title block, key the key control, capo the chip. The chords G, C and D matter too, since the
// menu test counts how many of them the book lacks.
const char* const kSheet = "{title: The House of the Rising Sun}\n"
                           "{artist: Traditional}\n"
                           "{key: G}\n"
                           "{capo: 1}\n"
                           "[Verse]\n"
                           "There [G]is a [C]house in [D]New Orleans";

// Gives a test its own temporary folder, model and page. A test sets up the model, calls show()
// and then works on the bar; shown() and menuItems() reach the bar through `page`, so calling them
// before show() would dereference null.
class SheetHeaderView : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected texts below are the English source strings, so no translation may be in
        // place. A test that installs a language has to mind that this setting outlives its
        // widgets.
        installTranslations(QStringLiteral("none"));
        ASSERT_TRUE(dir.isValid());
        fv::AppServices s;
        // The factory hands out the test support's shared engine, while settings, data and music
        // lie under the temporary folder, so what one test stores there is not found by the next.
        s.createEngine = [] { return fv::test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
    }
    void TearDown() override {
        // The page was built on a reference to the model, so it has to go first; the other way
        // round its destructor could reach a dead model. Events are drained last to handle what
        // the teardown itself queued.
        page.reset();
        model.reset();
        fv::test::drainEvents();
    }

    // Builds the page at the given width and returns its bar. The window is made active and waited
    // for because focus and shortcuts depend on it. A page from an earlier call is destroyed only
    // after the new one has been constructed, so a test that wants one page at a time resets
    // `page` first.
    SheetHeaderBar& show(int width = 1000) {
        page = std::make_unique<SheetPage>(*model, true);
        page->resize(width, 600);
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
        fv::test::drainEvents();
        return *page->header();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Writes a file under the temporary folder and makes its missing parent folders, so
    // "sheets/Blues/Song.cho" needs no preparation. A failed open ends this helper and marks the
    // test failed, but the calling test runs on.
    void write(const char* name, const char* text) {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Which elements stand in the bar, by letter in their order (see the presence test).
    std::string shown() const {
        // Events are drained before looking, so changes the bar puts off to a later turn are
        // counted. The letters follow the calls below, not the places on screen: a control that
        // moved within the bar would give the same string.
        SheetHeaderBar& h = *page->header();
        fv::test::drainEvents();
        std::string out;
        // isVisibleTo() asks whether the widget would show if the bar did, so a hidden parent
        // between the two counts as hidden while the state of the window does not matter.
        auto mark = [&](QWidget* w, char c) {
            if (w->isVisibleTo(&h)) out += c;
        };
        mark(h.caption(), 'c');
        mark(h.libraryButton(), 'l');
        mark(h.titleBlock(), 't');
        mark(h.pasteButton(), 'e');
        mark(h.keyControl(), 'k');
        mark(h.capoChip(), 'a');
        mark(h.smallerButton(), 'r');
        mark(h.editButton(), 'p');
        mark(h.menuButton(), 'm');
        mark(h.performanceButton(), 'f');
        return out;
    }

    QStringList menuItems() {
        SheetHeaderBar& h = *page->header();
        // Rebuilt here so that the list reflects the book as it is now. menuItem() does not
        // rebuild, so call this first after a change to the sheet or its chords.
        h.rebuildMenu();
        QStringList items;
        for (QAction* action : h.menu()->actions())
            items << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return items;
    }

    // Finds an action by its exact text in the menu as last built, or gives null. The tests
    // trigger the result straight away, so a wrong text would crash there; comparing the whole
    // list beforehand shows such a mismatch first.
    QAction* menuItem(const QString& text) {
        for (QAction* action : page->header()->menu()->actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    // `widget` drawn at scale 2, written as `name`.png into FRETVANE_LOOK_DIR when set.
    static QImage look(QWidget& widget, const QString& name) {
        fv::test::drainEvents();
        // Twice the pixels with a device pixel ratio of 2 keeps the logical size: a bar 1000 wide
        // gives an image of 2000 pixels that is still painted as 1000 wide. The transparent fill
        // keeps unpainted parts from holding leftover memory.
        QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        widget.render(&image);
        const QByteArray folder = qgetenv("FRETVANE_LOOK_DIR");
        if (!folder.isEmpty()) image.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + ".png"));
        return image;
    }

    // Members are destroyed from the bottom up, so the page goes before the model and the folder
    // is removed last, even when SetUp() stopped halfway.
    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SheetPage> page;
};

// Takes one bar through its states in turn, each left by the button that ends it, so the later
// strings also prove that the bar came back from the state before.
TEST_F(SheetHeaderView, TheBarWhileReadingEditingAndInPerformance) {
    ChordBook& book = model->chordBook;
    SheetHeaderBar& h = show(1200); // room for the title beside the scroll controls
    EXPECT_EQ(shown(), "clpm") << "an empty sheet: caption, library, edit and menu";
    EXPECT_EQ(menuItems(), QStringList{QStringLiteral("Add Tab")});

    // The model's properties are set with `=` and read with `()`. The page already stands, so this
    // checks that the bar follows the book: the caption "c" goes, and title, key, capo, text size
    // and performance button join.
    book.lyrics = std::string(kSheet);
    EXPECT_EQ(shown(), "ltkarpmf");
    EXPECT_EQ(h.titleBlock()->titleShown(), QStringLiteral("The House of the Rising Sun"));
    EXPECT_EQ(h.titleBlock()->subLineShown(), QStringLiteral("Traditional"));
    EXPECT_EQ(h.capoChip()->text(), QStringLiteral("Capo 1"));
    look(h, QStringLiteral("header-reading"));

    QTest::mouseClick(h.editButton(), Qt::LeftButton);
    EXPECT_TRUE(page->state().editing());
    // Cancel and Done have no letter in shown(), which is why they are checked by themselves on
    // the next lines.
    EXPECT_EQ(shown(), "ce");
    EXPECT_TRUE(h.cancelButton()->isVisibleTo(&h));
    EXPECT_TRUE(h.doneButton()->isVisibleTo(&h));
    look(h, QStringLiteral("header-editing"));
    QTest::mouseClick(h.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(page->state().editing());

    QTest::mouseClick(h.performanceButton(), Qt::LeftButton);
    EXPECT_TRUE(model->performanceMode());
    EXPECT_EQ(h.performanceButton()->text(), QStringLiteral("Exit Performance"));
    // Library, edit and menu are gone in performance mode, while title, key, capo and text size
    // stay beside the button that ends it.
    EXPECT_EQ(shown(), "tkarf");
    look(h, QStringLiteral("header-performance"));
    QTest::mouseClick(h.performanceButton(), Qt::LeftButton);
    EXPECT_FALSE(model->performanceMode());
    EXPECT_EQ(h.performanceButton()->text(), QStringLiteral("Performance Mode"));
    EXPECT_EQ(shown(), "ltkarpmf");

    // The sheet error takes the sub-line's place.
    model->sheetError = QStringLiteral("song.cho isn't a text file");
    // The sub-line is optional, so it is checked before it is read. Its `text` holds the whole
    // message, whereas subLineShown() is what fits in the bar and may be cut, so there only the
    // beginning is compared.
    ASSERT_TRUE(h.titleBlock()->subLine());
    EXPECT_EQ(h.titleBlock()->subLine()->text, QStringLiteral("song.cho isn't a text file"));
    EXPECT_TRUE(h.titleBlock()->subLine()->error);
    EXPECT_TRUE(h.titleBlock()->subLineShown().startsWith(QStringLiteral("song.cho")));
}

// Two conditions decide whether the slot shows, and the test breaks them one at a time: first a
// filled slot over an empty sheet, then a sheet with content and an empty slot. Both must hide it.
TEST_F(SheetHeaderView, TheScrollSlotShowsWhatIsPutInItWhileTheSheetHasContent) {
    SheetHeaderBar& h = show();
    delete page->scrollControls(); // the slot holds only what the test puts in it
    auto* controls = new QLabel(QStringLiteral("scroll"));
    // Adding the label to the layout makes it a child of the slot. Deleting it further down takes
    // it out of the layout again, which is how the slot becomes empty.
    h.scrollSlot()->layout()->addWidget(controls);
    fv::test::drainEvents();
    EXPECT_FALSE(h.scrollSlot()->isVisibleTo(&h)) << "no content on the sheet";
    model->chordBook.lyrics = std::string(kSheet);
    fv::test::drainEvents();
    EXPECT_TRUE(h.scrollSlot()->isVisibleTo(&h));
    EXPECT_TRUE(controls->isVisible());
    delete controls;
    fv::test::drainEvents();
    EXPECT_FALSE(h.scrollSlot()->isVisibleTo(&h)) << "an empty slot takes no room";
}

// Follows the text through the editor twice. Typing and pasting change the draft alone; Cancel
// drops the draft, and Done merges it and stores it in the book.
TEST_F(SheetHeaderView, CancelLeavesTheTextAndDoneStoresItMerged) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string("There [G]is a house");
    SheetHeaderBar& h = show();
    QTest::mouseClick(h.editButton(), Qt::LeftButton);
    QPlainTextEdit* editor = page->editorText();
    editor->setFocus();
    QTest::keyClicks(editor, "more words");
    // The typed words are in the draft and not yet in the book. Without this check the test of
    // Escape would also pass if the keys had never arrived.
    EXPECT_NE(page->state().draft(), book.lyrics());
    QTest::keyClick(editor, Qt::Key_Escape);
    // A button's shortcut clicks it the way a press would, after a short flash.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->state().editing(); }, 2000))
        << "Escape is the editor's Cancel";
    EXPECT_EQ(book.lyrics(), "There [G]is a house");

    QTest::mouseClick(h.editButton(), Qt::LeftButton);
    // "Paste" takes the clipboard's text; with none it changes nothing.
    QApplication::clipboard()->clear();
    QTest::mouseClick(h.pasteButton(), Qt::LeftButton);
    EXPECT_EQ(page->state().draft(), "There [G]is a house");
    QApplication::clipboard()->setText(QStringLiteral("     G        C\nThere is a house\n"));
    QTest::mouseClick(h.pasteButton(), Qt::LeftButton);
    // Paste replaced the whole draft, and the chord line still stands on a line of its own. The
    // merge waits for Done.
    EXPECT_EQ(page->state().draft(), "     G        C\nThere is a house\n");
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->state().editing(); }, 2000))
        << "Ctrl+Return is the editor's Done";
    // The pasted chord line names G and C, so two chords in the parsed sheet mean that both were
    // taken from it.
    EXPECT_EQ(book.sheet().chords().size(), 2u)
        << "the chord line was merged into the lyrics: " << book.lyrics();
}

TEST_F(SheetHeaderView, TextSizeAndKeyButtons) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string(kSheet);
    // 15 lies less than one step above the smallest size. A click on the larger button goes from
    // 14 to 16, so the step is 2; the smaller button stops at 14 instead of reaching 13, and a
    // second click leaves it there.
    book.lyricsFontSize = 15;
    SheetHeaderBar& h = show();
    QTest::mouseClick(h.smallerButton(), Qt::LeftButton);
    EXPECT_EQ(book.lyricsFontSize(), 14);
    QTest::mouseClick(h.smallerButton(), Qt::LeftButton);
    EXPECT_EQ(book.lyricsFontSize(), 14);
    EXPECT_TRUE(h.smallerButton()->isEnabled()) << "the size buttons are never disabled";
    EXPECT_EQ(h.smallerButton()->toolTip(), QStringLiteral("Smaller text"));
    EXPECT_EQ(h.smallerButton()->accessibleName(), QStringLiteral("Smaller text"));
    QTest::mouseClick(h.largerButton(), Qt::LeftButton);
    EXPECT_EQ(book.lyricsFontSize(), 16);

    KeyControl& keys = *h.keyControl();
    EXPECT_EQ(keys.key()->face().written, QStringLiteral("G"));
    EXPECT_EQ(keys.key()->face().current, QStringLiteral("G"));
    // With no transposition there is nothing to go back to, so the key button is disabled until
    // the key has been moved.
    EXPECT_FALSE(keys.key()->isEnabled());
    // Resting, it still reads in the text colour: its brightest pixels are the text's, not dimmed.
    const QImage resting = keys.key()->grab().toImage();
    int brightest = 0;
    for (int y = 0; y < resting.height(); ++y)
        for (int x = 0; x < resting.width(); ++x)
            brightest = std::max(brightest, qGray(resting.pixel(x, y)));
    EXPECT_GE(brightest, qGray(Theme::text().rgb()) - 12);
    // Two clicks are two semitones, G to G sharp to A. The written key stays G, which the tool tip
    // names beside the current one.
    QTest::mouseClick(keys.up(), Qt::LeftButton);
    QTest::mouseClick(keys.up(), Qt::LeftButton);
    EXPECT_EQ(keys.key()->face().current, QStringLiteral("A"));
    EXPECT_TRUE(keys.key()->isEnabled());
    EXPECT_EQ(keys.key()->toolTip(), QStringLiteral("Written in G, now in A. Click to go back."));
    look(h, QStringLiteral("header-transposed"));
    QTest::mouseClick(keys.key(), Qt::LeftButton);
    EXPECT_EQ(book.transposition(), 0);
    EXPECT_EQ(keys.key()->face().current, QStringLiteral("G"));
    QTest::mouseClick(keys.down(), Qt::LeftButton);
    EXPECT_EQ(book.transposition(), -1);
}

TEST_F(SheetHeaderView, TheMenuAddsTabsKeepsChordsAndExportsAfterTheTab) {
    ChordBook& book = model->chordBook;
    // The sheet uses G, C and D and the book already holds C, so two are left to keep: that is the
    // 2 in the menu text, and the book has 3 afterwards. With none left the item disappears.
    book.chords = std::vector<Chord>{*Chord::parse("C")};
    // Hidden to begin with, so that the check after the trigger proves that keeping chords also
    // shows the chord book.
    book.visible = false;
    book.lyrics = std::string(kSheet);
    show();
    EXPECT_EQ(menuItems(),
              (QStringList{QStringLiteral("Add Tab"), QStringLiteral("Keep the 2 Chords Used Here"),
                           QStringLiteral("--"), QStringLiteral("Export as a ChordPro File…")}));
    menuItem(QStringLiteral("Keep the 2 Chords Used Here"))->trigger();
    EXPECT_EQ(book.chords().size(), 3u);
    EXPECT_TRUE(book.visible());
    EXPECT_EQ(menuItems(), (QStringList{QStringLiteral("Add Tab"), QStringLiteral("--"),
                                        QStringLiteral("Export as a ChordPro File…")}));

    menuItem(QStringLiteral("Add Tab"))->trigger();
    ASSERT_TRUE(page->state().tabEdit());
    // Empty until the prompt is called, so it answers two questions: whether the file was asked
    // for at all, and whether the tab was still open for editing at that moment. It must have been
    // closed before.
    std::optional<bool> tabOpen;
    model->sheetPrompts.saveFile = [&](const SheetSaveRequest&) -> std::optional<QString> {
        tabOpen = page->state().tabEdit().has_value();
        return std::nullopt;
    };
    // Called for its rebuild, not its list: menuItem() on the next line searches the menu as last
    // built.
    menuItems();
    menuItem(QStringLiteral("Export as a ChordPro File…"))->trigger();
    ASSERT_TRUE(tabOpen);
    EXPECT_FALSE(*tabOpen);
}

// Narrows the page in three steps with one long sub-line. At 1000 both lines are whole, at 800 the
// sub-line ends in an ellipsis while the title is untouched, and at 400 the sub-line is empty and
// the title is cut.
TEST_F(SheetHeaderView, TheSubLineGivesWayBeforeTheTitle) {
    model->chordBook.lyrics = std::string("{title: The House of the Rising Sun}\n"
                                          "{artist: Traditional, as sung in a long late-night session}\n"
                                          "{key: G}\n[G]Words");
    SheetHeaderBar& h = show(1000);
    // The widths below leave the title block the same room beside the scroll controls.
    const int controls = page->scrollControls()->sizeHint().width() + 10;
    page->resize(1000 + controls, 600);
    fv::test::drainEvents();
    SheetTitleBlock& block = *h.titleBlock();
    EXPECT_EQ(block.subLineShown(), QStringLiteral("Traditional, as sung in a long late-night session"));
    page->resize(800 + controls, 600);
    fv::test::drainEvents();
    EXPECT_EQ(block.titleShown(), QStringLiteral("The House of the Rising Sun"));
    EXPECT_TRUE(block.subLineShown().endsWith(QStringLiteral("…"))) << block.subLineShown().toStdString();
    look(h, QStringLiteral("header-narrow"));
    // Narrower still, once the controls have given way, the title is cut too.
    page->resize(400 + controls, 600);
    fv::test::drainEvents();
    EXPECT_TRUE(h.performanceButton()->compact());
    EXPECT_TRUE(block.subLineShown().isEmpty());
    EXPECT_TRUE(block.titleShown().endsWith(QStringLiteral("…"))) << block.titleShown().toStdString();
    EXPECT_TRUE(h.performanceButton()->isVisible());
    // Compact means fewer words, not a squeezed button: it still has the width its shorter content
    // asks for.
    EXPECT_GE(h.performanceButton()->width(), h.performanceButton()->sizeHint().width());
}

// A long title keeps its first 24 characters at the window's least width: the performance button and
// then the play button give up their words first, and every control still stands whole in the bar. With
// room to spare they keep their words and the title shows whole.
TEST_F(SheetHeaderView, TheTitleKeepsItsFirstCharactersAndTheControlsGiveWay) {
    struct Case {
        const char* language;
        int width;
        bool compact;
    };
    // Translated words differ in width, so the narrow case runs in three languages. The wide case
    // guards the opposite fault, controls that give up their words although there is room.
    const Case cases[] = {
        {"none", 930, true}, {"ja", 930, true}, {"zh-Hans", 930, true}, {"none", 1700, false}};
    const QString title = QStringLiteral("Harbour Lights on a Winter Evening");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " at " << c.width);
        // Installed before show() builds the page, so the widgets are made with this language's
        // texts.
        installTranslations(QString::fromLatin1(c.language));
        model->chordBook.lyrics = std::string("{title: Harbour Lights on a Winter Evening}\n"
                                              "{artist: Margaret and the Lighthouse Keepers}\n"
                                              "{key: G}\n{capo: 2}\n[G]Harbour [C]lights");
        SheetHeaderBar& h = show(c.width);
        fv::test::drainEvents();
        const QString shown = h.titleBlock()->titleShown();
        // With 24 characters kept, the shown title has to begin with "Harbour Lights on a Wint".
        // What follows may be cut or not, so only the beginning is compared.
        EXPECT_TRUE(shown.startsWith(title.left(SheetTitleBlock::kKeptCharacters))) << shown.toStdString();
        if (!c.compact) {
            EXPECT_EQ(shown, title);
        }
        EXPECT_EQ(h.performanceButton()->compact(), c.compact);
        for (QWidget* control :
             {static_cast<QWidget*>(h.keyControl()), static_cast<QWidget*>(h.capoChip()), h.scrollSlot(),
              static_cast<QWidget*>(h.menuButton()), static_cast<QWidget*>(h.performanceButton())}) {
            EXPECT_TRUE(control->isVisible());
            EXPECT_GE(control->width(), control->sizeHint().width()) << control->metaObject()->className();
            EXPECT_LE(control->geometry().right(), h.width() - 20) << control->metaObject()->className();
        }
        // Dropped before the next round, so that no page of the previous language is alive while
        // translations change and the next page is built.
        page.reset();
        fv::test::drainEvents();
    }
    installTranslations(QStringLiteral("none"));
}

// Follows the library's flag in the model and its popover in the bar in both directions: the
// button and the flag open it, closing the popover clears the flag, and choosing a row closes it
// and opens the file.
TEST_F(SheetHeaderView, TheLibraryOpensUnderItsButtonAndClosesWhenDismissed) {
    for (const char* name :
         {"sheets/Alpha.cho", "sheets/Blues/Song.cho", "sheets/Folk/Song.cho",
          "sheets/A very long name of a sheet that will not fit.cho", "elsewhere/Other.cho"})
        write(name, "[G]One [C]two\n");
    model->sheetFolder = path("sheets");
    // The last opened sheet comes first: the list starts as Other, Alpha, and opening Alpha on the
    // next line moves it to the front. Alpha is then left out under "IN SHEETS", so no sheet is
    // listed twice.
    model->recentSheets = QStringList{path("elsewhere/Other.cho"), path("sheets/Alpha.cho")};
    model->openSheet(path("sheets/Alpha.cho"));
    // Set after the sheet was opened and before the library is, so that its disappearance can be
    // put down to the library.
    model->sheetError = QStringLiteral("old.cho isn't a text file");
    SheetHeaderBar& h = show();

    QTest::mouseClick(h.libraryButton(), Qt::LeftButton);
    fv::test::drainEvents();
    EXPECT_TRUE(model->showSheetLibrary());
    SheetLibraryPopover* popover = h.libraryPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->size(), QSize(380, 440));
    const QPoint under = h.libraryButton()->mapToGlobal(QPoint(h.libraryButton()->width() / 2, 0));
    // Centred under the button unless the screen's edge pushes it aside.
    EXPECT_TRUE(popover->geometry().left() <= under.x() && under.x() <= popover->geometry().right());
    // The popover may start from 0 to 6 pixels below the button's lower edge, which is the top in
    // screen coordinates plus the height.
    const int bottom = under.y() + h.libraryButton()->height();
    EXPECT_TRUE(bottom <= popover->geometry().top() && popover->geometry().top() <= bottom + 6)
        << popover->geometry().top() << " under " << bottom;
    EXPECT_FALSE(model->sheetError()) << "opening the library clears an old error";
    EXPECT_TRUE(popover->view()->searchField()->hasFocus());

    // This reference belongs to the popover's view and ends with it. After the close below, the
    // list has to be fetched anew from the new popover.
    SheetLibraryList& list = *popover->view()->list();
    std::vector<std::string> texts;
    for (const SheetLibraryList::Item& item : list.items())
        texts.push_back(item.kind == SheetLibraryList::Item::Kind::row ? item.row.name.toStdString()
                                                                       : item.text.toStdString());
    const std::vector<std::string> expected{
        "OPENED LATELY", "Alpha", "Other", "IN SHEETS", "A very long name of a sheet that will not fit",
        "Song",          "Song"};
    EXPECT_EQ(texts, expected);
    look(*popover->view(), QStringLiteral("sheet-library"));

    QTest::keyClicks(popover->view()->searchField(), "blues");
    look(*popover->view(), QStringLiteral("sheet-library-search"));
    QTest::keyClicks(popover->view()->searchField(), "x");
    ASSERT_FALSE(list.items().empty());
    // Both typings add up to "bluesx", which fits no name or folder, so the list ends in the
    // message that quotes the search.
    EXPECT_EQ(list.items().back().text, QStringLiteral("No sheets match “bluesx”."));

    // Dismissed by the player: the flag follows.
    popover->close();
    fv::test::drainEvents();
    EXPECT_FALSE(model->showSheetLibrary());
    EXPECT_FALSE(h.libraryPopover());

    // Opened again it starts afresh; a row closes it, then opens its file.
    model->showSheetLibrary = true;
    fv::test::drainEvents();
    popover = h.libraryPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->view()->searchField()->text().isEmpty());
    // Points into the list's own items, so nothing may rebuild the list between the search and the
    // click. The row's box is in the list's coordinates and gives the place to click.
    const SheetLibraryList::Item* other = nullptr;
    for (const SheetLibraryList::Item& item : popover->view()->list()->items())
        if (item.kind == SheetLibraryList::Item::Kind::row && item.row.name == QStringLiteral("Other"))
            other = &item;
    ASSERT_TRUE(other);
    EXPECT_EQ(other->row.folder, QStringLiteral("elsewhere"));
    QTest::mouseClick(popover->view()->list(), Qt::LeftButton, {}, other->box.center().toPoint());
    // The flag drops during the click itself; the popover is gone once the events have been
    // drained.
    EXPECT_FALSE(model->showSheetLibrary());
    fv::test::drainEvents();
    EXPECT_FALSE(h.libraryPopover());
    ASSERT_TRUE(model->sheetFile());
    EXPECT_EQ(model->sheetFile()->path, path("elsewhere/Other.cho"));
}

TEST_F(SheetHeaderView, TheLibrarysButtonsOpenAFileAndListAnotherFolder) {
    write("sheets/Alpha.cho", "[G]One\n");
    model->sheetFolder = path("sheets");
    SheetHeaderBar& h = show();
    model->showSheetLibrary = true;
    fv::test::drainEvents();
    SheetLibraryPopover* popover = h.libraryPopover();
    ASSERT_TRUE(popover);

    // Counted before Beta is written, so the growth by one can only come from listing the folder
    // again. The test supplies no answer for choosing another folder.
    int listed = int(popover->view()->state().library().size());
    write("sheets/Beta.cho", "[D]Two\n");
    QTest::mouseClick(popover->view()->changeFolderButton(), Qt::LeftButton);
    EXPECT_EQ(int(popover->view()->state().library().size()), listed + 1) << "listed again, folder unchanged";
    EXPECT_TRUE(model->showSheetLibrary());
    EXPECT_EQ(popover->view()->showFolderButton()->toolTip(),
              QStringLiteral("Open %1 in the file manager").arg(QDir::toNativeSeparators(path("sheets"))));

    // Empty means not asked yet, otherwise it holds the library's flag as the prompt saw it. Right
    // after the click it must be empty; after the drain it must be false, so the library was
    // closed before the file was asked for.
    std::optional<bool> openAtPanel;
    model->sheetPrompts.openFile = [&](const OpenPanelRequest&) -> std::optional<QString> {
        openAtPanel = model->showSheetLibrary();
        return std::nullopt;
    };
    QTest::mouseClick(popover->view()->openFileButton(), Qt::LeftButton);
    EXPECT_FALSE(model->showSheetLibrary());
    EXPECT_FALSE(openAtPanel) << "the file is asked for once the click is over";
    fv::test::drainEvents();
    EXPECT_FALSE(h.libraryPopover());
    ASSERT_TRUE(openAtPanel);
    EXPECT_FALSE(*openAtPanel);
}

} // namespace

// The tab editor on screen: a stand-in sheet that shows every tab line of the chord book as a tab section
// (rows reused by line id, as the sheet does), typed into with real key events, clicked, and its tool bar
// pressed; pictures of the editor with and without the technique buttons.
#include "ModelTestSupport.h"
#include "RigFacesFixture.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/DarkTheme.h"
#include "kit/Theme.h"
#include "notation/Tuning.h"
#include "sheet/TabBlockView.h"
#include "sheet/TabSection.h"
#include "songs/ChordBook.h"
#include "tabs/TabEditor.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace fv;

// Every tab line of the book as a section, kept by line id across rewrites of the text.
class TabSheet : public QWidget {
public:
    TabSheet(AppModel& model, TabEditing& editing) : model_(model), editing_(editing) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSizeConstraint(QLayout::SetMinimumSize);
        other = new QLineEdit(this);
        column->addWidget(other);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Theme::background());
        setPalette(palette);
        setAutoFillBackground(true);
        watch_ = model.chordBook.sheet.subscribe([this] { rebuild(); });
        rebuild();
    }
    TabSection* section(int line) const {
        const auto it = sections_.find(line);
        return it == sections_.end() ? nullptr : it->second;
    }
    TabSection* only() const { return sections_.size() == 1 ? sections_.begin()->second : nullptr; }
    double width = 520;
    QLineEdit* other;

    void rebuild() {
        std::map<int, TabSection*> keep;
        for (const LyricLine& line : model_.chordBook.sheet().lines) {
            const TabBlock* tab = line.tab();
            if (!tab) continue;
            TabSection* s = section(line.id);
            if (!s) {
                s = new TabSection(model_, editing_, line.id, this);
                const int id = line.id;
                s->onAdd = [this, id] { editing_.add(id, Tuning{}); };
            } else {
                sections_.erase(line.id);
            }
            s->setDrawingSize(14);
            s->setAvailableWidth(width);
            s->setBlock(*tab);
            keep[line.id] = s;
        }
        for (auto& [id, gone] : sections_) {
            gone->hide();
            gone->deleteLater();
        }
        sections_ = std::move(keep);
        auto* column = static_cast<QVBoxLayout*>(layout());
        for (auto& [id, s] : sections_) {
            column->removeWidget(s);
            column->addWidget(s);
            s->show();
        }
    }

private:
    AppModel& model_;
    TabEditing& editing_;
    std::map<int, TabSection*> sections_;
    Subscription watch_;
};

// A silent model in a temporary folder (the rig faces' fixture) with the stand-in sheet shown in front.
class TabSectionTest : public test::RigFacesTest {
protected:
    void SetUp() override {
        installTranslations(QStringLiteral("none"));
        editing = std::make_unique<TabEditing>(model->chordBook);
        sheet = std::make_unique<TabSheet>(*model, *editing);
        sheet->show();
        QApplication::setActiveWindow(sheet.get());
        QCoreApplication::processEvents();
    }
    ChordBook& book() { return model->chordBook; }
    // Lets the deferred focus changes and deletions run.
    void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Counts the beeps of the edited section's input.
    void countBeeps(TabSection* s) {
        s->input()->beep = [this] { ++beeps; };
    }

    std::unique_ptr<TabEditing> editing;
    std::unique_ptr<TabSheet> sheet;
    int beeps = 0;
};

TEST_F(TabSectionTest, KeysTypeIntoANewBlockAndKeepTheFocus) {
    const int line = editing->add(std::nullopt, Tuning{});
    settle();
    TabSection* s = sheet->section(line);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), s->input()) << "a new block takes the keyboard";
    countBeeps(s);
    for (const QChar c : QStringLiteral("0-2-3|5h7")) {
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
        settle();
        ASSERT_EQ(sheet->section(line), s) << "the row is reused";
        EXPECT_EQ(QApplication::focusWidget(), s->input()) << "after " << QString(c).toStdString();
    }
    EXPECT_EQ(beeps, 0);
    const std::vector<std::string> lines = splitLines(book().lyrics());
    EXPECT_EQ(lines.back(), "E|0-2-3|5h7-------|");
    EXPECT_EQ(lines[std::size_t(line)], "e|-----|----------|");
    EXPECT_EQ(editing->edit(), (TabEdit{line, {5, 9}}));
    EXPECT_EQ(editing->undo.size(), 8u) << "the added block and the seven keys that changed something";

    // Tab jumps by bars and leaves the focus where it is; Shift+Tab comes back.
    QTest::keyClick(s->input(), Qt::Key_Tab);
    EXPECT_EQ(editing->edit()->cursor.column, 16) << "the last column";
    QTest::keyClick(s->input(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editing->edit()->cursor.column, 6);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), s->input());

    // A letter that is no tab mark beeps and writes nothing; Ctrl+Z takes back the last key.
    const std::string before = book().lyrics();
    QTest::keyClick(s->input(), Qt::Key_Q);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(book().lyrics(), before);
    QTest::keyClick(s->input(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(splitLines(book().lyrics()).back(), "E|0-2-3|5h--------|");
    EXPECT_EQ(beeps, 1);

    // Escape finishes: the cursor and the tool bar go, and the trailing empty steps are trimmed away.
    QTest::keyClick(s->input(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(editing->edit().has_value());
    EXPECT_EQ(s->toolbar(), nullptr);
    EXPECT_FALSE(s->blockView()->tabCursor().has_value());
    EXPECT_NE(QApplication::focusWidget(), s->input());
}

TEST_F(TabSectionTest, TheWindowsShortcutsDoNotTakeTheEditorsKeys) {
    int undos = 0, spaces = 0;
    QAction undo(sheet.get()), space(sheet.get());
    undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    space.setShortcut(QKeySequence(Qt::Key_Space));
    QObject::connect(&undo, &QAction::triggered, [&] { ++undos; });
    QObject::connect(&space, &QAction::triggered, [&] { ++spaces; });
    sheet->addAction(&undo);
    sheet->addAction(&space);

    const int line = editing->add(std::nullopt, Tuning{});
    settle();
    TabSection* s = sheet->section(line);
    ASSERT_NE(s, nullptr);
    QTest::keyClick(s->input(), Qt::Key_5);
    QTest::keyClick(s->input(), Qt::Key_Space);
    EXPECT_EQ(spaces, 0);
    EXPECT_EQ(editing->edit()->cursor.column, 2);
    QTest::keyClick(s->input(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 0);
    EXPECT_EQ(splitLines(book().lyrics()).back(), "E|----------------|") << "the 5 taken back";
    EXPECT_EQ(s->input()->accessibleName(), QStringLiteral("Tab, 6 strings"));

    // Once the block is finished the window's shortcuts work again.
    QTest::keyClick(s->input(), Qt::Key_Return);
    settle();
    QTest::keyClick(sheet.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 1);
}

TEST_F(TabSectionTest, UndoFromTheKeyBeepsWhenEmptyAndFromTheToolbarIsSilent) {
    book().lyrics = "e|--------|\nB|--------|\nG|--------|";
    settle();
    TabSection* s = sheet->only();
    ASSERT_NE(s, nullptr);
    QTest::mouseClick(s->input(), Qt::LeftButton, {},
                      QPoint(int(s->blockView()->layout().labelWidth()) + 20, 40));
    settle();
    ASSERT_TRUE(editing->editing(s->line()));
    countBeeps(s);
    QTest::keyClick(s->input(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(beeps, 1);
    ASSERT_NE(s->toolbar(), nullptr);
    QPushButton* undo = s->toolbar()->button(QStringLiteral("Undo"));
    ASSERT_NE(undo, nullptr);
    undo->click();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(undo->focusPolicy(), Qt::NoFocus) << "the tool bar leaves the keyboard with the block";

    installTranslations(QStringLiteral("ja"));
    EXPECT_EQ(TabInput::deleteTitle(), QStringLiteral("タブ譜を削除"));
    EXPECT_EQ(TabBlockView::accessibleLabel(6), QStringLiteral("タブ譜、6 弦"));
    installTranslations(QStringLiteral("none"));
}

TEST_F(TabSectionTest, ClicksFocusAndTheToolbar) {
    book().lyrics = "e|--------|\nB|--------|\nG|--------|\n\ne|---5----|\nB|--------|\nG|--------|";
    settle();
    TabSection* first = sheet->section(0);
    TabSection* second = sheet->section(4);
    ASSERT_TRUE(first && second);

    // A click lands on the cell under it.
    const TabLayout& l = first->blockView()->layout();
    const QPoint cell(int(l.labelWidth() + 3.5 * l.column()), int(l.stringY(1)));
    QTest::mouseClick(first->input(), Qt::LeftButton, {}, cell);
    settle();
    ASSERT_TRUE(editing->edit().has_value());
    EXPECT_EQ(editing->edit()->line, 0);
    EXPECT_EQ(editing->edit()->cursor.column, 3);
    EXPECT_EQ(QApplication::focusWidget(), first->input());

    // The tool bar: technique buttons only in advanced mode; "PM" writes over the cursor's column.
    ASSERT_NE(first->toolbar(), nullptr);
    EXPECT_TRUE(first->toolbar()->marksArea()->isHidden());
    model->advanced = true;
    EXPECT_FALSE(first->toolbar()->marksArea()->isHidden());
    ASSERT_EQ(first->toolbar()->marks().size(), 15u);
    first->toolbar()->marks()[11]->click();
    EXPECT_EQ(splitLines(book().lyrics()).front(), "     PM");
    EXPECT_EQ(QApplication::focusWidget(), first->input());

    // A menu borrowing the keyboard is no Done; the focus going elsewhere is, and the block is trimmed.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(first->input(), &popup);
    settle();
    EXPECT_TRUE(editing->edit().has_value());
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(first->input(), Qt::Key_Right);
    EXPECT_EQ(splitLines(book().lyrics())[1], "e|--------|---");
    sheet->other->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_FALSE(editing->edit().has_value());
    EXPECT_EQ(splitLines(book().lyrics())[1], "e|--------|");

    // Clicking another block finishes the first and starts the second at the clicked cell.
    QTest::mouseClick(first->input(), Qt::LeftButton, {}, cell);
    settle();
    ASSERT_TRUE(editing->editing(0));
    first->toolbar()->button(QStringLiteral("Open a Step"))->click();
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(first->input(), Qt::Key_Right);
    second = sheet->section(5);
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second->input(), Qt::LeftButton, {}, cell);
    settle();
    EXPECT_EQ(editing->edit(), (TabEdit{5, {1, 3}}));
    EXPECT_EQ(splitLines(book().lyrics())[1], "e|---------|") << "the opened step stays, the padding goes";
    EXPECT_EQ(QApplication::focusWidget(), second->input());
    EXPECT_TRUE(first->toolbar() == nullptr);
}

// Chooses the item of the context menu that opens on `input`.
void chooseFromMenu(QWidget* input, const QString& title) {
    QTimer::singleShot(0, [title] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == title) menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 20), input->mapToGlobal(QPoint(30, 20)));
    QApplication::sendEvent(input, &event);
    // The offscreen platform does not give the window back its activation when a popup closes.
    QApplication::setActiveWindow(input->window());
}

TEST_F(TabSectionTest, TheContextMenuAddsAndDeletesBlocks) {
    book().lyrics = "e|--------|\nB|--------|\nG|--------|\n\ne|---5----|\nB|--------|\nG|--------|";
    settle();
    TabSection* first = sheet->section(0);
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first->input(), Qt::LeftButton, {}, QPoint(40, 30));
    settle();
    const TabEdit editing0 = editing->edit().value();

    // Deleting the block below keeps writing in this one; the undo brings it back.
    chooseFromMenu(sheet->section(4)->input(), TabInput::deleteTitle());
    settle();
    EXPECT_EQ(sheet->section(4), nullptr);
    EXPECT_EQ(editing->edit(), editing0);
    QTest::keyClick(first->input(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_NE(sheet->section(4), nullptr);
    EXPECT_EQ(editing->edit(), editing0);
    EXPECT_EQ(QApplication::focusWidget(), first->input())
        << "the menu's borrowing of the keyboard is no Done";

    // "Add Tab Below" puts an empty block under this one and writes in it.
    chooseFromMenu(first->input(), TabInput::addBelowTitle());
    settle();
    ASSERT_TRUE(editing->edit().has_value());
    TabSection* added = sheet->section(editing->edit()->line);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->block().rows.size(), 6u);
    EXPECT_EQ(QApplication::focusWidget(), added->input());
}

TEST_F(TabSectionTest, Pictures) {
    applyDarkTheme(*qApp);
    book().lyrics = "   PM-----|  let ring------\n"
                    "e|-0-3h5p3---|-7b9-r7-----|-12~~~--|\n"
                    "B|-1---5/7\\5-|-5b6--5b----|--x--t8-|\n"
                    "G|-----7s5---|-(7)-<12>---|-5s7----|\n"
                    "D|-2---------|--------9b12|--------|\n"
                    "A|-3---------|------------|-h7-----|\n"
                    "E|-----------|-*----------|--------|";
    settle();
    TabSection* s = sheet->only();
    ASSERT_NE(s, nullptr);
    test::look(*s, QStringLiteral("tab-section"));
    editing->edit = TabEdit{0, {2, 6}};
    settle();
    test::look(*s, QStringLiteral("tab-section-editing"));
    model->advanced = true;
    settle();
    test::look(*s, QStringLiteral("tab-section-advanced"));
    sheet->width = 200;
    sheet->rebuild();
    settle();
    EXPECT_EQ(s->blockView()->layout().systems().size(), 3u);
    const QImage wrapped = test::look(*s, QStringLiteral("tab-section-wrapped"));
    EXPECT_GT(wrapped.height(), 0);

    // In Japanese: the tool bar is made again with the table's words.
    installTranslations(QStringLiteral("ja"));
    sheet->width = 640;
    sheet->rebuild();
    editing->edit = std::nullopt;
    editing->edit = TabEdit{0, {2, 6}};
    settle();
    ASSERT_NE(s->toolbar(), nullptr);
    EXPECT_NE(s->toolbar()->button(QStringLiteral("タブ譜を削除")), nullptr);
    test::look(*s, QStringLiteral("tab-section-ja"));
    installTranslations(QStringLiteral("none"));
}

} // namespace

// Lyric rows on a silent model, driven as a player drives them: a label dragged along its line with mouse
// events and dropped, drops from other programs, clicks that open the picker or place the armed chord,
// the chord row's presence, the frame's highlight and span; and pictures of rows in Latin, Chinese and
// accented lyrics with an aimed, a flashing, a sounding and a picked chord (written into
// FRETVANE_LOOK_DIR when set).
#include "ModelTestSupport.h"

#include "chords/ChordPicker.h"
#include "core/AppModel.h"
#include "core/Localization.h"
#include "sheet/LyricRow.h"
#include "sheet/SheetLine.h"
#include "songs/ChordBook.h"

#include <QAbstractAnimation>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace fv;

class LyricRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        installTranslations(QStringLiteral("none"));
        ASSERT_TRUE(dir.isValid());
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        // A flash lasts until the test takes it back, however late the event loop runs.
        s.clock = std::make_shared<test::ManualClock>();
        model = std::make_unique<AppModel>(false, s);
        freshHost();
    }
    void freshHost() {
        host = std::make_unique<QWidget>();
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->resize(900, 300);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(40, 40, 40, 30);
        layout->setSpacing(0.5 * 24);
        host->setStyleSheet(QStringLiteral("background: #1c1c1f;"));
    }

    void TearDown() override {
        QApplication::processEvents();
        host.reset();
    }

    ChordBook& book() { return model->chordBook; }

    // Whether every animation of `w` (a flash's spring, a highlight's fade) has run to its end; they run
    // on the event loop's animation timer, which a busy machine runs late.
    static bool settles(const QObject& w) {
        return QTest::qWaitFor(
            [&] {
                const auto running = w.findChildren<QAbstractAnimation*>();
                return std::ranges::none_of(running, [](const QAbstractAnimation* a) {
                    return a->state() == QAbstractAnimation::Running;
                });
            },
            10'000);
    }

    LyricRow* row(int line, bool interactive = true) {
        auto* r = new LyricRow(*model, picks, line, interactive);
        host->layout()->addWidget(r);
        host->show();
        r->show();
        host->layout()->activate();
        return r;
    }

    void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }

    void click(QWidget* w, QPointF at) {
        mouse(w, QEvent::MouseButtonPress, at);
        mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
        QApplication::processEvents();
    }

    // A drag of `mime` over `w` to `at` and a drop there, as the window system delivers them. True when
    // the row accepted the drop.
    bool dropOn(QWidget* w, QPointF at, const QMimeData* mime, Qt::DropActions actions = Qt::CopyAction) {
        QDragEnterEvent enter(at.toPoint(), actions, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QDragMoveEvent move(at.toPoint(), actions, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QDropEvent drop(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        return drop.isAccepted();
    }

    // The host drawn at scale 2, written as `name`.png into FRETVANE_LOOK_DIR when set.
    QImage look(const QString& name) {
        host->layout()->activate();
        host->resize(host->width(), host->layout()->totalHeightForWidth(host->width()));
        host->layout()->activate();
        QImage image(host->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(QColor(28, 28, 31));
        host->render(&image);
        const QByteArray folder = qgetenv("FRETVANE_LOOK_DIR");
        if (!folder.isEmpty()) image.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + ".png"));
        return image;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> host;
    SheetPicks picks;
};

TEST_F(LyricRowTest, LabelDraggedAlongItsLineMovesTheChord) {
    book().lyrics = "[G]Hello [C]world";
    LyricRow* r = row(0);
    const QPointF from = r->labelRect(0).center();
    const QPointF to = r->characterPoint(1, 2); // the "r" of "world"
    mouse(r, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 10; ++i)
        mouse(r, QEvent::MouseMove, from + (to - from) * (i / 10.0));
    // The offscreen platform ends a drag at once: the drop is delivered here as the window system would,
    // with the drag's own data, before the drag is gone.
    auto* drag = r->findChild<QDrag*>();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->mimeData()->text(), QStringLiteral("fretvane-chord:G@0:0"));
    EXPECT_EQ(book().dragged, "G");
    EXPECT_TRUE(dropOn(r, to, drag->mimeData(), Qt::MoveAction));
    EXPECT_EQ(book().lyrics(), "[G]Hello [C]world"); // lands after the drop's handler
    QApplication::processEvents();
    EXPECT_EQ(book().lyrics(), "Hello [C]wo[G]rld");
    // The row follows its line.
    EXPECT_EQ(r->cellCount(), 3);
    EXPECT_EQ(r->labelText(2), QStringLiteral("G"));
}

TEST_F(LyricRowTest, DropsFromOtherProgramsPlaceButNeverCut) {
    book().lyrics = "[G]Hello [C]world\n[Am]far  away";
    LyricRow* r = row(0);
    QMimeData foreign;
    // The source part is ignored: the chord is placed, and line 1 keeps its own.
    foreign.setText(QStringLiteral("fretvane-chord:Am@1:0"));
    EXPECT_TRUE(dropOn(r, r->characterPoint(0, 1), &foreign));
    QApplication::processEvents();
    EXPECT_EQ(book().lyrics(), "[G]H[Am]ello [C]world\n[Am]far  away");

    const std::string before = book().lyrics();
    for (const char* text : {"fretvane-chord:G]x", "fretvane-chord:{title:x}", "Cfoo", "hello"}) {
        SCOPED_TRACE(text);
        foreign.setText(QString::fromUtf8(text));
        EXPECT_FALSE(dropOn(r, r->characterPoint(1, 1), &foreign));
        QApplication::processEvents();
        EXPECT_EQ(book().lyrics(), before);
    }
    // Plain names from other programs are read with their canonical spelling.
    foreign.setText(QStringLiteral(" c#m7 "));
    EXPECT_TRUE(dropOn(r, r->characterPoint(2, 0), &foreign));
    QApplication::processEvents();
    EXPECT_EQ(book().lyrics(), "[G]H[Am]ello [C#m7]world\n[Am]far  away");
}

TEST_F(LyricRowTest, BlankTextTakesNoDropsButItsLabelWorks) {
    book().lyrics = "[G][C]word";
    LyricRow* r = row(0);
    ASSERT_EQ(r->cellCount(), 2);
    QMimeData chip;
    chip.setText(QStringLiteral("fretvane-chord:D"));
    const QPointF blank = r->textRect(0).center();
    QDragEnterEvent enter(blank.toPoint(), Qt::CopyAction, &chip, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(r, &enter);
    QDragMoveEvent move(blank.toPoint(), Qt::CopyAction, &chip, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(r, &move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_FALSE(dropOn(r, blank, &chip));
    click(r, blank);
    EXPECT_EQ(picks.target(), std::nullopt);
    click(r, r->labelRect(0).center());
    EXPECT_EQ(picks.picked(), (LyricTarget{0, 0, 0}));
    EXPECT_EQ(book().current(), Chord::parse("G"));
    QApplication::processEvents();
    EXPECT_EQ(book().lyrics(), "[G][C]word");
}

TEST_F(LyricRowTest, ClicksOpenThePickerOrPlaceTheArmedChord) {
    book().lyrics = "[G]Hello [C]world";
    book().show(*Chord::parse("Em"));
    LyricRow* r = row(0);

    click(r, r->characterPoint(1, 3));
    EXPECT_EQ(picks.target(), (LyricTarget{0, 1, 3}));
    ASSERT_NE(r->picker(), nullptr);
    EXPECT_EQ(r->picker()->actionButton()->text(), QStringLiteral("Place"));
    EXPECT_EQ(r->picker()->state().chord(), *Chord::parse("Em"));
    EXPECT_EQ(r->picker()->removeButton(), nullptr);
    EXPECT_DOUBLE_EQ(r->tint(1), CellRules::kTargetTint);
    r->picker()->commit();
    QApplication::processEvents();
    EXPECT_EQ(book().lyrics(), "[G]Hello [C]wor[Em]ld");
    EXPECT_EQ(picks.target(), std::nullopt);
    EXPECT_EQ(r->picker(), nullptr);

    click(r, r->characterPoint(0, 0));
    ASSERT_NE(r->picker(), nullptr);
    EXPECT_EQ(r->picker()->actionButton()->text(), QStringLiteral("Change"));
    EXPECT_EQ(r->picker()->state().chord(), *Chord::parse("G"));
    ASSERT_NE(r->picker()->removeButton(), nullptr);
    r->picker()->removeButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(book().lyrics(), "Hello [C]wor[Em]ld");
    EXPECT_EQ(r->picker(), nullptr);

    // Armed: one click places and disarms.
    book().placementStays = false;
    book().placing = Chord::parse("D7");
    click(r, r->characterPoint(0, 1));
    EXPECT_EQ(book().lyrics(), "H[D7]ello [C]wor[Em]ld");
    EXPECT_EQ(book().placing(), std::nullopt);
    EXPECT_EQ(picks.target(), std::nullopt);
}

TEST_F(LyricRowTest, HoverAimsWhileArmedAndTintsOtherwise) {
    book().lyrics = "[G]Hello [C]world";
    LyricRow* r = row(0);
    mouse(r, QEvent::MouseMove, r->characterPoint(1, 1), Qt::NoButton);
    EXPECT_EQ(r->aimed(), std::nullopt);
    EXPECT_DOUBLE_EQ(r->tint(1), CellRules::kHoverTint);
    EXPECT_DOUBLE_EQ(r->tint(0), 0);
    book().placing = Chord::parse("A");
    mouse(r, QEvent::MouseMove, r->characterPoint(1, 2), Qt::NoButton);
    EXPECT_EQ(r->aimed(), (std::pair<int, int>{1, 2}));
    EXPECT_DOUBLE_EQ(r->tint(1), 0); // the ghost chord shows instead
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(r, &leave);
    EXPECT_EQ(r->aimed(), std::nullopt);
}

// What grows out of a row (a flashing label, a ghost chord) is drawn by a layer over it that the pointer
// passes through; it is gone once the flash has sprung back.
TEST_F(LyricRowTest, FlashAndGhostOverhangTheRow) {
    book().lyrics = "[G]Hello [C]world";
    LyricRow* r = row(0);
    auto layer = [&]() -> QWidget* {
        for (QWidget* w : host->findChildren<QWidget*>())
            if (w->testAttribute(Qt::WA_TransparentForMouseEvents) && w->isVisible()) return w;
        return nullptr;
    };
    EXPECT_EQ(layer(), nullptr);
    book().flash(*Chord::parse("C"));
    ASSERT_TRUE(settles(*r)) << "the flash springing out";
    ASSERT_NE(layer(), nullptr);
    EXPECT_TRUE(layer()->geometry().contains(r->labelRect(1).translated(r->pos()).toAlignedRect()));
    EXPECT_LT(layer()->geometry().top(), r->y()); // the grown label and its glow reach above the row
    book().flashed = std::nullopt;
    ASSERT_TRUE(settles(*r)) << "the flash springing back";
    EXPECT_EQ(layer(), nullptr);

    // A ghost chord stands above a line without chords, over the space between the rows.
    book().lyrics = "[G]Hello [C]world\nplain words";
    LyricRow* plain = row(1);
    book().placing = Chord::parse("Am");
    mouse(plain, QEvent::MouseMove, plain->characterPoint(1, 0), Qt::NoButton);
    ASSERT_NE(layer(), nullptr);
    EXPECT_LT(layer()->geometry().top(), plain->y());
    // The pointer still reaches the row under the ghost.
    EXPECT_EQ(host->childAt(plain->pos() + plain->characterPoint(1, 0).toPoint()), plain);
}

// Each chord label is a button to assistive technology, named by its chord and described by its tooltip;
// pressing it picks the chord.
TEST_F(LyricRowTest, LabelsAreButtonsForAssistiveTechnology) {
    book().lyrics = "[G]Hello [Xyz]big [C#m7]world";
    LyricRow* r = row(0);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(r);
    ASSERT_NE(access, nullptr);
    ASSERT_EQ(access->childCount(), 3);
    QAccessibleInterface* label = access->child(2);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role(), QAccessible::Button);
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral("C♯m7"));
    EXPECT_TRUE(
        label->text(QAccessible::Description).startsWith(QStringLiteral("C♯ minor 7th. Click to pick it")));
    EXPECT_EQ(access->child(1)->text(QAccessible::Description), QStringLiteral("Xyz"));
    EXPECT_EQ(label->parent(), access);
    EXPECT_EQ(access->indexOfChild(label), 2);
    EXPECT_EQ(label->rect().size(), r->labelRect(2).toAlignedRect().size());
    ASSERT_NE(label->actionInterface(), nullptr);
    label->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    EXPECT_EQ(picks.picked(), (LyricTarget{0, 2, 0}));
    EXPECT_EQ(book().current(), Chord::parse("C#m7"));

    book().lyrics = "[D]Hello world";
    EXPECT_EQ(access->childCount(), 1);
    EXPECT_EQ(access->child(0)->text(QAccessible::Name), QStringLiteral("D"));

    // An edit elsewhere in the sheet leaves the row as laid (its label keeps its interface); an edit
    // of its own line lays it out anew.
    const unsigned id = r->labelAccessId(0);
    book().lyrics = "[D]Hello world\n[E]another line";
    EXPECT_EQ(r->labelAccessId(0), id);
    book().lyrics = "[D]Hello there world\n[E]another line";
    EXPECT_NE(r->labelAccessId(0), id);
}

TEST_F(LyricRowTest, OnlyLinesWithChordsHaveAChordRow) {
    book().lyrics = "[G]Hello [C]world\nno chords at all";
    LyricRow* chorded = row(0, false);
    LyricRow* plain = row(1, false);
    EXPECT_TRUE(chorded->hasChordRow());
    EXPECT_FALSE(plain->hasChordRow());
    EXPECT_TRUE(plain->labelRect(0).isEmpty());
    EXPECT_GT(chorded->heightForWidth(800), plain->heightForWidth(800) + 10);
    EXPECT_DOUBLE_EQ(chorded->textRect(0).top(), chorded->labelRect(0).bottom() + 0.08 * 24);
    // A wide chord widens its cell only by what the chordless cells after it cannot hold.
    book().lyrics = "[C#m7b5/G#]a b c d e f g h";
    EXPECT_LT(chorded->cellRect(0).width(), chorded->labelRect(0).width());
    // A long line wraps inside its width, rows 0.4 × size apart.
    book().lyrics = "[G]one two three four five six seven eight nine ten eleven twelve";
    const double oneRow = chorded->heightForWidth(5000);
    const double rows = (chorded->heightForWidth(200) + 0.4 * 24) / (oneRow + 0.4 * 24);
    EXPECT_GE(rows, 3);
    EXPECT_NEAR(rows, std::round(rows), 0.05);
}

TEST_F(LyricRowTest, SheetLineFadesItsHighlightAndReportsItsSpan) {
    book().lyrics = "[G]Hello";
    auto* r = new LyricRow(*model, picks, 0, true);
    auto* line = new SheetLine(0, 12, r);
    host->layout()->addWidget(line);
    host->show();
    line->show();
    host->layout()->activate();
    EXPECT_EQ(line->highlight(), 0);
    line->setActive(true);
    ASSERT_TRUE(settles(*line)) << "the highlight fading in";
    EXPECT_DOUBLE_EQ(line->highlight(), SheetLine::kActiveOpacity);
    const SheetSpans span = line->span(host.get());
    ASSERT_EQ(span.count(0), 1u);
    EXPECT_EQ(span.at(0).first, line->y());
    EXPECT_EQ(span.at(0).second, line->y() + line->height());
    // The row inside its frame: the highlight's reach at the sides, 0.4 × inset above.
    EXPECT_EQ(r->x(), 12);
    EXPECT_NEAR(r->y(), 0.4 * 12, 1);

    // Without an action the row lets clicks through; with one it takes them.
    int clicks = 0;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(line, &press);
    EXPECT_FALSE(press.isAccepted());
    line->setOnClick([&] { ++clicks; });
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks, 1);
}

TEST_F(LyricRowTest, Pictures) {
    book().lyrics = "[Verse]\n"
                    "[G]Hello [C#m7b5/G#]darkness my [D]old [Em7]friend\n"
                    "[Am]春眠不[F]觉晓 处处[C]闻啼[G7]鸟\n"
                    "[Dm]Le cafe\u0301 [A7]e\u0301te\u0301 nai\u0308ve [Bb]oh\n"
                    "no chords on this line at all\n"
                    "[G][C]word";
    book().show(*Chord::parse("D"));
    for (int line = 1; line <= 5; ++line)
        row(line, false);
    look(QStringLiteral("lyric-rows"));

    // Armed and aimed: a still render's preview at the "y" of "my", a live hover over 啼, and a chord
    // dragged over "été".
    freshHost();
    book().placing = Chord::parse("Bbmaj7");
    LyricRow* still = row(1, false);
    still->setPreviewAim(LyricTarget{1, 2, 1});
    EXPECT_EQ(still->labelText(1), QStringLiteral("C♯m7♭5/G♯"));
    LyricRow* live = row(2, true);
    mouse(live, QEvent::MouseMove, live->characterPoint(8, 0), Qt::NoButton);
    EXPECT_EQ(live->aimed(), (std::pair<int, int>{8, 0}));
    LyricRow* dropping = row(3, true);
    book().dragged = "F#m";
    QMimeData chip;
    chip.setText(QStringLiteral("fretvane-chord:F#m"));
    const QPoint over = dropping->characterPoint(2, 1).toPoint();
    QDragEnterEvent enter(over, Qt::CopyAction, &chip, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropping, &enter);
    EXPECT_EQ(dropping->aimed(), (std::pair<int, int>{2, 1}));
    look(QStringLiteral("lyric-rows-aim"));
    QDragLeaveEvent leave;
    QApplication::sendEvent(dropping, &leave);

    // Sounding (G), current and flashing (Em7, as a chip's click makes it), picked (A7) and the picker's
    // cell tinted ("naïve").
    book().placing = std::nullopt;
    freshHost();
    book().show(*Chord::parse("Em7"));
    book().flashed = Chord::parse("Em7");
    LyricRow* lit = row(1, false);
    lit->setSounding(0);
    picks.picked = LyricTarget{3, 2, 0};
    LyricRow* picked = row(3, true);
    picks.target = LyricTarget{3, 3, 2};
    EXPECT_DOUBLE_EQ(picked->tint(3), CellRules::kTargetTint);
    look(QStringLiteral("lyric-rows-lit"));
    picks.target = std::nullopt;
}

} // namespace

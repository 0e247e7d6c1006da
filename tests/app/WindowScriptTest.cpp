// The window script: its grammar read into steps, and the steps played on real widgets (offscreen): the
// pictures of every open window, clicks at points of the content, keys to what is open over the window,
// typing, and the steps' order in time.
#include "WindowScript.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace WS = fv::WindowScript;
using WS::Step;

TEST(WindowScriptGrammar, StepsAndPictureNumbers) {
    struct Case {
        const char* script;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"1:shot;2:click:100,200;2.5:shot;4:quit",
         {{1, "shot", "", 1}, {2, "click", "100,200", 0}, {2.5, "shot", "", 2}, {4, "quit", "", 0}}},
        // A frame takes its number with or without a folder to write into.
        {"1:frame;2:shot", {{1, "frame", "", 1}, {2, "shot", "", 2}}},
        // Steps that are not used take no number.
        {"x:shot;shot;;;1:shot", {{1, "shot", "", 1}}},
        {";;", {}},
        {"", {}},
        // The third part keeps its colons; empty parts are dropped and not counted.
        {"3:type:a:b", {{3, "type", "a:b", 0}}},
        {"3::type::b", {{3, "type", ":b", 0}}},
        {"1:type:", {{1, "type", "", 0}}},
        // The seconds are a decimal reading of the whole part.
        {"+.5:front;1e1:quit;-1:key:36", {{0.5, "front", "", 0}, {10, "quit", "", 0}, {-1, "key", "36", 0}}},
        {" 1:shot;1s:shot;nan:shot;1,5:shot", {}},
        // Unknown commands are steps all the same (they do nothing); case matters.
        {"1:Shot;2:shot", {{1, "Shot", "", 0}, {2, "shot", "", 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WS::parse(QString::fromUtf8(c.script)), c.steps) << c.script;
}

TEST(WindowScriptGrammar, PointsNeedExactlyTwoNumbers) {
    struct Case {
        const char* text;
        std::optional<QPointF> point;
    };
    const Case cases[] = {
        {"100,200", QPointF(100, 200)},
        {",1.5,,-2,", QPointF(1.5, -2)},
        {"5", std::nullopt},
        {"1,2,3", std::nullopt},
        {"", std::nullopt},
        {"1,x", std::nullopt},
        {"1, 2", std::nullopt},
        {"1,inf", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WS::point(QString::fromUtf8(c.text)), c.point) << c.text;
}

TEST(WindowScriptGrammar, KeysByCodeAndTypedCharacters) {
    using K = WS::Key;
    EXPECT_EQ(WS::key(QStringLiteral("36")), (K{Qt::Key_Return, QStringLiteral("\r"), 36}));
    EXPECT_EQ(WS::key(QStringLiteral("53")), (K{Qt::Key_Escape, QString(QChar(27)), 53}));
    EXPECT_EQ(WS::key(QStringLiteral("51")), (K{Qt::Key_Backspace, QString(QChar(127)), 51}));
    EXPECT_EQ(WS::key(QStringLiteral("0")), (K{Qt::Key_Space, QStringLiteral(" "), 0}));
    EXPECT_EQ(WS::key(QStringLiteral("65535")), (K{Qt::Key_Space, QStringLiteral(" "), 65535}));
    for (const char* bad : {"x", "", "65536", "-1", "3.0", " 36", "0x24"})
        EXPECT_EQ(WS::key(QString::fromUtf8(bad)), std::nullopt) << bad;

    const std::vector<K> keys = WS::typed(QStringLiteral("a:é😀"));
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0], (K{Qt::Key_A, QStringLiteral("a"), 0}));
    EXPECT_EQ(keys[1], (K{Qt::Key_Colon, QStringLiteral(":"), 0}));
    EXPECT_EQ(keys[2].text, QStringLiteral("é"));
    EXPECT_EQ(keys[3].text, QStringLiteral("😀"));
    EXPECT_EQ(WS::pictureName(3, 1), QStringLiteral("shot-3.png"));
    EXPECT_EQ(WS::pictureName(3, 2), QStringLiteral("shot-3-2.png"));
}

// A spot of the content that counts what the mouse does to it.
class Pad : public QWidget {
public:
    using QWidget::QWidget;
    QStringList seen;

protected:
    void mousePressEvent(QMouseEvent* e) override { note("press", e); }
    void mouseReleaseEvent(QMouseEvent* e) override { note("release", e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { note("double", e); }

private:
    void note(const char* what, QMouseEvent* e) {
        seen << QStringLiteral("%1 %2,%3")
                    .arg(QLatin1String(what))
                    .arg(e->position().x())
                    .arg(e->position().y());
    }
};

// A main window with a menu bar over its content (a pad at 100,200 and a text field), and a dialog.
class WindowScriptRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        main = std::make_unique<QMainWindow>();
        main->menuBar()->addMenu(QStringLiteral("File"));
        auto* content = new QWidget;
        pad = new Pad(content);
        pad->setGeometry(100, 200, 80, 40);
        field = new QLineEdit(content);
        field->setGeometry(300, 20, 200, 30);
        main->setCentralWidget(content);
        main->resize(640, 480);
        main->show();
        field->setFocus();
        main->activateWindow();
        settle();

        dialog = new QDialog(main.get());
        dialog->setWindowModality(Qt::WindowModal);
        dialogField = new QLineEdit(dialog);
        auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        auto* column = new QVBoxLayout(dialog);
        column->addWidget(dialogField);
        column->addWidget(ok);
        dialog->resize(300, 120);
    }
    void TearDown() override { main.reset(); }

    static void settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    void perform(const char* command, const char* argument = "", int picture = 0, bool shots = true) {
        WS::perform({0, QString::fromUtf8(command), QString::fromUtf8(argument), picture},
                    shots ? std::optional<QString>(dir.path()) : std::nullopt);
        settle();
    }
    std::string seen() const { return pad->seen.join(QStringLiteral("; ")).toStdString(); }
    QStringList pictures() const {
        return QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    }
    QSize pictureSize(const char* name) const { return QImage(dir.filePath(QString::fromUtf8(name))).size(); }

    QTemporaryDir dir;
    std::unique_ptr<QMainWindow> main;
    Pad* pad = nullptr;
    QLineEdit* field = nullptr;
    QDialog* dialog = nullptr;
    QLineEdit* dialogField = nullptr;
};

TEST_F(WindowScriptRun, ShotPicturesTheContentAndEveryOtherOpenWindow) {
    EXPECT_EQ(WS::mainWindow(), main.get());
    // Without a folder nothing is written.
    perform("shot", "", 1, false);
    EXPECT_TRUE(pictures().isEmpty());

    perform("shot", "", 1);
    EXPECT_EQ(pictures(), QStringList{QStringLiteral("shot-1.png")});
    // The content only: the menu bar belongs to the frame.
    EXPECT_EQ(pictureSize("shot-1.png"), main->centralWidget()->size());

    // A widget drawn inside a graphics view is a visible top-level window to Qt, yet never on screen: it
    // takes neither a picture nor a number.
    QGraphicsScene scene;
    auto* embedded = new QWidget;
    embedded->resize(640, 480);
    scene.addWidget(embedded);
    ASSERT_TRUE(embedded->isVisible());
    ASSERT_TRUE(embedded->isWindow());
    // A sliver of a window keeps its place in the numbering; hidden windows have none.
    auto* sliver = new QWidget(main.get(), Qt::Tool);
    sliver->setFixedSize(1, 50);
    sliver->show();
    auto* hidden = new QDialog(main.get());
    hidden->show();
    hidden->hide();
    dialog->open();
    settle();
    EXPECT_EQ(WS::mainWindow(), main.get());
    perform("shot", "", 2);
    EXPECT_TRUE(pictures().contains(QStringLiteral("shot-2.png")));
    EXPECT_TRUE(pictures().contains(QStringLiteral("shot-2-3.png"))) << pictures().join(' ').toStdString();
    EXPECT_FALSE(pictures().contains(QStringLiteral("shot-2-2.png")));
    EXPECT_EQ(pictureSize("shot-2-3.png"), dialog->size());

    // The frame is the whole window, menu bar and all.
    perform("frame", "", 3);
    EXPECT_EQ(pictureSize("shot-3.png"), main->size());
}

TEST_F(WindowScriptRun, ClicksLandAtPointsOfTheContent) {
    const int menu = main->menuBar()->height();
    ASSERT_GT(menu, 0);
    perform("click", "110,205");
    EXPECT_EQ(seen(), "press 10,5; release 10,5");

    pad->seen.clear();
    perform("dclick", "150,220.2");
    EXPECT_EQ(seen(), "press 50,20; release 50,20; double 50,20; release 50,20");

    // A click gives focus as the mouse's does, so typing follows it.
    auto* other = new QLineEdit(main->centralWidget());
    other->setGeometry(300, 80, 200, 30);
    other->show();
    perform("click", "320,95");
    perform("type", "here");
    EXPECT_EQ(other->text(), QStringLiteral("here"));
    EXPECT_EQ(field->text(), QString());

    pad->seen.clear();
    perform("click", "110");
    perform("click", "90,205"); // beside the pad
    perform("click", "110,205,1");
    EXPECT_EQ(seen(), "");

    // A modal dialog over the window keeps the clicks from it.
    dialog->open();
    settle();
    perform("click", "110,205");
    EXPECT_EQ(seen(), "");
}

TEST_F(WindowScriptRun, KeysGoToWhatIsOpenOverTheWindowElseToTheWindow) {
    perform("type", "a:b");
    EXPECT_EQ(field->text(), QStringLiteral("a:b"));
    perform("key", "51");
    EXPECT_EQ(field->text(), QStringLiteral("a:"));
    perform("key", "x");
    EXPECT_EQ(field->text(), QStringLiteral("a:"));

    dialog->open();
    dialogField->setFocus();
    settle();
    perform("type", "Hi");
    EXPECT_EQ(dialogField->text(), QStringLiteral("Hi"));
    EXPECT_EQ(field->text(), QStringLiteral("a:"));
    perform("key", "36");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    dialog->open();
    settle();
    perform("key", "53");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

// The steps run at their times from the moment the script is read, those of one moment in script order;
// nothing runs without "--no-audio", and the folder is made with its parents before any picture.
TEST_F(WindowScriptRun, StepsRunAtTheirTimes) {
    const QString shots = dir.filePath(QStringLiteral("deep/er"));
    const QString script = QStringLiteral("0.2:type:c;0.1:type:b;0.1:type:X;0:type:a");
    WS::runIfAsked(
        {QStringLiteral("fretvane"), QStringLiteral("--script"), script, QStringLiteral("--shots"), shots});
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(QDir(shots).exists());

    WS::runIfAsked({QStringLiteral("fretvane"), QStringLiteral("--no-audio"), QStringLiteral("--script"),
                    script, QStringLiteral("--shots"), shots});
    EXPECT_TRUE(QDir(shots).exists());
    EXPECT_EQ(field->text(), QString()); // even a step at 0 waits for the loop
    t.restart();
    while (field->text().size() < 4 && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(field->text(), QStringLiteral("abXc"));
}

} // namespace

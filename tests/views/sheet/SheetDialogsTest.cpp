// The sheet commands' dialogs over the window (alerts and the Guitar Pro part chooser answered as a
// player would), and the start-up and snapshot flags that put a sheet on screen.
#include "ModelTestSupport.h"

#include "sheet/SheetDialogs.h"
#include "window/LaunchState.h"
#include "window/MainWindow.h"
#include "window/Snapshot.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using fv::AppModel;

// Runs `act` on the first modal dialog that comes up while the model waits for an answer.
void whenModal(std::function<void(QWidget*)> act) {
    // The prompts block in an event loop of their own, so the answer has to be arranged before the
    // call. This timer keeps firing inside that loop until it sees the dialog.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before `act` runs, so it answers one dialog only. It is deleted later
            // because this code runs within the timer's own signal.
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    // It polls until some dialog appears, so each call must be followed by a prompt; a timer left
    // over would answer the next test's dialog.
    poll->start(5);
}

// Searches the whole dialog, button boxes included, for the exact text, and gives null when there
// is none.
QPushButton* button(QWidget* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

class SheetDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        fv::AppServices s;
        s.createEngine = [] { return fv::test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
        // Built after the model, whose prompts the tests call to bring up dialogs over this
        // window.
        window = std::make_unique<fv::MainWindow>(*model);
    }
    // The window refers to the model, so it has to go first.
    void TearDown() override {
        window.reset();
        model.reset();
    }

    // The file is closed as `f` goes out of scope, so its bytes are on disk before the caller
    // hands the returned path on.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<fv::MainWindow> window;
};

TEST_F(SheetDialogsTest, ThePartChooserOffersThePartsWithTheDefaultSelected) {
    fv::PartChoiceRequest request;
    request.message = QStringLiteral("Which part of “Band”?");
    request.informative = QStringLiteral("A Guitar Pro file holds a part for each instrument.");
    request.items = {QStringLiteral("1. Lead (6 strings)"), QStringLiteral("2. Bass (4 strings)")};
    // Not the first item, which a combo box would select by itself.
    request.selected = 1;
    request.confirm = QStringLiteral("Open");
    request.cancel = QStringLiteral("Cancel");
    // The dialog is owned here although the window is its parent: deleted first, it takes itself
    // off the window's list of children.
    std::unique_ptr<QDialog> dialog(fv::partChooser(request, window.get()));
    auto* parts = dialog->findChild<QComboBox*>(QStringLiteral("parts"));
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->size(), QSize(320, 26));
    ASSERT_EQ(parts->count(), 2);
    EXPECT_EQ(parts->itemText(0), request.items[0]);
    EXPECT_EQ(parts->currentIndex(), 1);
    EXPECT_NE(button(dialog.get(), QStringLiteral("Open")), nullptr);
    EXPECT_NE(button(dialog.get(), QStringLiteral("Cancel")), nullptr);

    // Through the window's prompts: the chosen item comes back, a cancel gives none.
    request.selected = 0;
    // The request now preselects item 0 and the player picks item 1, so an answer of 1 can only
    // come from the choice.
    whenModal([](QWidget* modal) {
        modal->findChild<QComboBox*>(QStringLiteral("parts"))->setCurrentIndex(1);
        button(modal, QStringLiteral("Open"))->click();
    });
    EXPECT_EQ(model->sheetPrompts.choosePart(request), std::optional<int>(1));
    whenModal([](QWidget* modal) { button(modal, QStringLiteral("Cancel"))->click(); });
    EXPECT_EQ(model->sheetPrompts.choosePart(request), std::nullopt);
}

TEST_F(SheetDialogsTest, AnAlertAnswersWithTheButtonPressed) {
    fv::AlertRequest request;
    request.message = QStringLiteral("“Blues” already has a sheet");
    request.informative = QStringLiteral("Replace it?");
    request.buttons = {QStringLiteral("Close Song and Open"), QStringLiteral("Replace Sheet"),
                       QStringLiteral("Cancel")};
    // The answer is the button's index in the request, so each of the three is pressed once, on a
    // fresh dialog.
    for (int pressed = 0; pressed < 3; ++pressed) {
        QString shown;
        // Locals can be captured by reference because alert() returns only after the dialog has
        // been answered.
        whenModal([&, pressed](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->text();
            button(box, request.buttons[pressed])->click();
        });
        EXPECT_EQ(model->sheetPrompts.alert(request), std::optional<int>(pressed));
        EXPECT_EQ(shown, request.message);
    }
}

TEST_F(SheetDialogsTest, StartUpAndSnapshotFlagsPutTheSheetOnScreenAsAFile) {
    const QString path = write(QStringLiteral("road.cho"), "{key: G}\n[G]Walking [D]down\n");
    const QStringList args = {QStringLiteral("fretvane"), QStringLiteral("--no-audio"),
                              QStringLiteral("--lyrics"), path};
    // The first argument stands for the program's name, and "--lyrics" takes the path that follows
    // it.
    ASSERT_TRUE(fv::LaunchState::apply(*model, args, {}));
    ASSERT_TRUE(model->sheetFile());
    EXPECT_EQ(model->sheetFile()->path, path);
    // The flag opens the file once, not once for the path and again for showing it.
    EXPECT_EQ(model->sheetOpens(), 1);
    EXPECT_TRUE(model->chordBook.lyricsVisible());

    // The snapshot's "--transpose" moves the sheet it shows.
    const QStringList snap = {QStringLiteral("fretvane"), QStringLiteral("--lyrics"), path,
                              QStringLiteral("--transpose"), QStringLiteral("2")};
    EXPECT_FALSE(fv::Snapshot::render(*model, snap).isNull());
    // Two semitones up turn G into A and D into E, in the key line as well as in the chords. The
    // file's last line break is not part of the lyrics.
    EXPECT_EQ(model->chordBook.lyrics(), "{key: A}\n[A]Walking [E]down");
    EXPECT_EQ(model->chordBook.transposition(), 2);
}

} // namespace

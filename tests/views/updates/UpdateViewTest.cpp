// The update panel and the header's badge on a silent model: what each state shows, what the buttons
// do, the switch following the model, and pictures of every state (written into FRETVANE_LOOK_DIR when
// set).
#include "ModelTestSupport.h"
#include "RigFacesFixture.h"

#include "core/Localization.h"
#include "kit/DarkTheme.h"
#include "updates/UpdateView.h"
#include "window/HeaderBar.h"
#include "window/HeaderPieces.h"
#include "window/LaunchState.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace fv {
namespace {

using Kind = UpdateState::Kind;
using A = UpdatePanel::Action;

// Starts from the demonstration release and replaces just its notes, so version and links stay the
// same in each state under test. A missing value and an empty list are different inputs here: both
// are passed in below, and both must leave the notes box hidden.
AppRelease release(std::optional<QStringList> notes) {
    AppRelease r = LaunchState::demonstrationRelease();
    r.notes = std::move(notes);
    return r;
}

// Builds a fresh model on a temporary folder for each test, with a panel hanging from a bare host
// widget. The raw view pointer is owned by the host through Qt's parent relation, so replacing or
// resetting the host leaves it dangling until it is set again.
class UpdateViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expectations compare against the English source texts, so no translation may be
        // active, whatever ran earlier in the process.
        installTranslations(QStringLiteral("none"));
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = std::make_shared<test::ManualClock>();
        s.midi = std::make_shared<MIDIService>();
        model = std::make_unique<AppModel>(false, s);
        host = std::make_unique<QWidget>();
        // The panel gets a function for opening links instead of reaching for the browser. This
        // one records each address in order, and a test can then check where a button would have
        // led.
        view = new UpdateView(*model, host.get(), [this](const QUrl& url) { opened.push_back(url); });
    }
    void TearDown() override {
        // The host goes first because its child view was built on a reference to the model. Events
        // still queued are drained last, before the next test builds its own objects.
        host.reset();
        model.reset();
        test::drainEvents();
    }
    // Asks isHidden rather than isVisible, because a widget whose parent was never shown is not
    // visible even when nobody hid it. A null pointer counts as not shown.
    bool shown(QWidget* w) const { return w && !w->isHidden(); }

    // Declared first and so destroyed last: the folder outlasts the model that was given paths
    // inside it.
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> host;
    UpdateView* view = nullptr;
    std::vector<QUrl> opened;
};

// One view passes through all nine states in turn instead of being rebuilt for each, so a row also
// proves that leftovers of the row before have gone. The spinner of the checking state, for
// instance, must be hidden again for the up-to-date state.
TEST_F(UpdateViewTest, EachStateShowsItsTextsNotesProgressAndButtons) {
    const QStringList two = *LaunchState::demonstrationRelease().notes;
    const RunningCopy running = model->updater().runningCopy();
    // Composed by the panel's own function from the running copy's version and build, so the
    // expectation needs no change when those numbers do.
    const QString line = UpdatePanel::versionLine(running.version(), running.build());
    // An expected result for one state. The name serves both as the trace label and as the
    // picture's name. The buttons are those that must exist, and the last of them must be the
    // default button.
    struct Case {
        const char* name;
        UpdateState state;
        QString title, detail;
        bool notes, spinner, bar;
        std::vector<A> buttons;
    } cases[] = {
        {"update-downloading",
         UpdateState::downloading(release(two)),
         QStringLiteral("Downloading Fretvane 1.0.0…"),
         QString(),
         true,
         false,
         true,
         {A::ok}},
        {"update-ready",
         UpdateState::ready(release(two)),
         QStringLiteral("Fretvane 1.0.0 is ready"),
         QString(),
         true,
         false,
         false,
         {A::later, A::restartAndUpdate}},
        {"update-ready-no-notes",
         UpdateState::ready(release(std::nullopt)),
         QStringLiteral("Fretvane 1.0.0 is ready"),
         QString(),
         false,
         false,
         false,
         {A::later, A::restartAndUpdate}},
        {"update-ready-empty-notes",
         UpdateState::ready(release(QStringList{})),
         QStringLiteral("Fretvane 1.0.0 is ready"),
         QString(),
         false,
         false,
         false,
         {A::later, A::restartAndUpdate}},
        {"update-manual",
         UpdateState::manual(release(two), UpdateError::of(UpdateError::Case::cannotReplace).message()),
         QStringLiteral("Fretvane 1.0.0 is out"),
         UpdateError::of(UpdateError::Case::cannotReplace).message(),
         true,
         false,
         false,
         {A::later, A::download}},
        {"update-failed",
         UpdateState::failed(QStringLiteral("Couldn't reach the update server.")),
         QStringLiteral("The update didn't work"),
         QStringLiteral("Couldn't reach the update server. ") + line,
         false,
         false,
         false,
         {A::checkNow, A::ok}},
        {"update-idle",
         UpdateState::of(Kind::idle),
         QStringLiteral("Fretvane ") + running.version(),
         line,
         false,
         false,
         false,
         {A::checkNow, A::ok}},
        {"update-checking",
         UpdateState::of(Kind::checking),
         QStringLiteral("Looking for updates…"),
         line,
         false,
         true,
         false,
         {A::ok}},
        {"update-up-to-date",
         UpdateState::of(Kind::upToDate),
         QStringLiteral("Fretvane is up to date"),
         line,
         false,
         false,
         false,
         {A::ok}},
    };
    // The application's own look, given back afterwards.
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    const QString style = QApplication::style()->name();
    applyDarkTheme(*qApp);
    // Style, palette and font belong to the whole application, and later tests would inherit them.
    // The style goes back first because setting one can reset the palette, which would undo a
    // palette restored earlier. A guard does this on every way out, including a failed ASSERT.
    auto restore = qScopeGuard([&] {
        QApplication::setStyle(style);
        QApplication::setPalette(palette);
        QApplication::setFont(font);
    });
    // Made again in that look.
    host = std::make_unique<QWidget>();
    // Replacing the host above deleted the view made in SetUp along with it, so the pointer has to
    // be set again before anything reads it.
    view = new UpdateView(*model, host.get(), [this](const QUrl& url) { opened.push_back(url); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The labels are read without running the event loop in between, so the panel has to
        // follow this assignment at once.
        model->update = c.state;
        host->show();
        EXPECT_EQ(view->titleLabel()->text(), c.title);
        // An empty detail means the label is not compared for that row, as with downloading and
        // ready.
        if (!c.detail.isEmpty()) {
            EXPECT_EQ(view->detailLabel()->text(), c.detail);
        }
        EXPECT_EQ(shown(view->notesBox()), c.notes);
        EXPECT_EQ(shown(view->spinner()), c.spinner);
        EXPECT_EQ(shown(view->bar()), c.bar);
        // Walks through all five actions, not just the expected ones, so a surplus button fails as
        // surely as a missing one. For the manual state, Later and Download must be found and the
        // other three must come back null.
        for (A a : {A::later, A::restartAndUpdate, A::download, A::checkNow, A::ok})
            EXPECT_EQ(view->button(a) != nullptr,
                      std::find(c.buttons.begin(), c.buttons.end(), a) != c.buttons.end())
                << int(a);
        // Return presses the last button, except where "Check Now" stands beside "OK".
        EXPECT_TRUE(view->button(c.buttons.back())->isDefault());
        EXPECT_EQ(view->width(), 460);
        test::look(*view, QString::fromLatin1(c.name));
    }
    // The release's notes stand one per line, as plain text.
    model->update = UpdateState::ready(release(QStringList{QStringLiteral("<b>not bold</b>")}));
    // The search is recursive, so a label nested deeper in the box would be counted too. One note
    // must give exactly one label, and the ASSERT protects the indexing after it.
    QList<QLabel*> labels = view->notesBox()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("<b>not bold</b>"));
    EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
}

// Each step sets the state and opens the panel through the model, clicks, then reads the model
// again. Hiding the panel and changing the update state are separate matters, so both are looked
// at where a click might confuse them.
TEST_F(UpdateViewTest, TheButtonsActOnTheModel) {
    // OK while checking hides the panel; the check goes on.
    model->update = UpdateState::of(Kind::checking);
    model->showUpdate = true;
    QTest::mouseClick(view->button(A::ok), Qt::LeftButton);
    EXPECT_FALSE(model->showUpdate());
    EXPECT_EQ(model->update().kind, Kind::checking);

    // Download… opens the download page, then hides the panel.
    model->update = UpdateState::manual(release(std::nullopt), QStringLiteral("why"));
    model->showUpdate = true;
    QTest::mouseClick(view->button(A::download), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], Updater::downloadPage());
    EXPECT_FALSE(model->showUpdate());

    // Later keeps what is staged.
    model->update = UpdateState::ready(release(std::nullopt));
    model->showUpdate = true;
    QTest::mouseClick(view->button(A::later), Qt::LeftButton);
    EXPECT_FALSE(model->showUpdate());
    EXPECT_EQ(model->update().kind, Kind::ready);
}

TEST_F(UpdateViewTest, TheSwitchFollowsTheModelAndNamesTheFeedsHost) {
    host->show();
    // With no settings file in the temporary folder, automatic checks start switched on.
    EXPECT_TRUE(view->automaticBox()->isChecked());
    model->updatesAutomatic = false;
    EXPECT_FALSE(view->automaticBox()->isChecked());
    // The other direction: the box stands unchecked after the model's change, so one click must
    // write true back to the model.
    view->automaticBox()->click();
    EXPECT_TRUE(model->updatesAutomatic());
    EXPECT_TRUE(view->automaticBox()->toolTip().contains(QStringLiteral("updates.fretvane.invalid")));
    EXPECT_EQ(view->automaticBox()->text(), QStringLiteral("Look for updates automatically"));
}

TEST_F(UpdateViewTest, TheSheetFollowsTheFieldAndADismissalClearsIt) {
    QWidget window;
    // Declared after its parent window so that it is destroyed first. In the reverse order the
    // window would try to delete a child that lives on the stack.
    UpdateSheet sheet(*model, &window);
    window.show();
    model->showUpdate = true;
    EXPECT_TRUE(sheet.isVisible());
    // Dismissing must clear the model's field as well as close the sheet. If the field stayed
    // true, setting it to true later would be no change to react to.
    sheet.reject();
    EXPECT_FALSE(model->showUpdate());
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(UpdateViewTest, TheBadgeShowsForReadyAndManualAndOpensThePanel) {
    UpdateBadge* badge = new UpdateBadge(*model, host.get());
    host->show();
    for (Kind k : {Kind::downloading, Kind::failed, Kind::idle, Kind::checking, Kind::upToDate}) {
        // A release is put into kinds that have no use for one, so the badge must decide by the
        // kind and not by whether a release is present.
        model->update = UpdateState{k, release(std::nullopt), {}};
        EXPECT_TRUE(badge->isHidden()) << int(k);
    }
    model->update = UpdateState::manual(release(std::nullopt), QStringLiteral("why"));
    EXPECT_FALSE(badge->isHidden());
    const QString manualHelp = badge->toolTip();
    model->update = UpdateState::ready(release(std::nullopt));
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->text(), QStringLiteral("Update to 1.0.0"));
    EXPECT_EQ(badge->toolTip(), manualHelp);
    // No layout manages the badge, so it takes its natural size by hand before it is drawn and
    // clicked in its middle.
    badge->resize(badge->sizeHint());
    test::look(*badge, QStringLiteral("update-badge"));
    QTest::mouseClick(badge, Qt::LeftButton);
    EXPECT_TRUE(model->showUpdate());
}

} // namespace
} // namespace fv

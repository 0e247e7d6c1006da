// The trim waveform under mouse, wheel and pinch events, and the trim editor sheet shown over a shape:
// its rows, buttons and footer as the player sees them.
#include "ModelTestSupport.h"

#include "core/Localization.h"
#include "kit/DarkTheme.h"
#include "track/TrackTrimView.h"
#include "track/TrimWaveform.h"
#include "window/Snapshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace fv {
namespace {

// 60 s of shape: quiet first half, loud second half.
TrackShape sixtySeconds() {
    TrackShape s;
    s.duration = 60;
    // Both resolutions cover the same 60 s: 1200 peaks are 20 a second and 12000 fine values are
    // 200 a second. The loud part therefore starts at index 600 in one and 6000 in the other,
    // which is 30 s in both.
    s.peaks.assign(1200, 0.1f);
    s.fine.assign(12000, 0.1f);
    for (size_t i = 600; i < 1200; ++i)
        s.peaks[i] = 0.8f;
    for (size_t i = 6000; i < 12000; ++i)
        s.fine[i] = 0.8f;
    return s;
}

// Sends one event straight to the widget, without looking for what lies under the point. `pixels`
// stands for a trackpad's movement and `angle` for a wheel's notches; a test leaves `pixels` empty
// to act as a plain mouse wheel.
void wheel(QWidget* w, QPoint at, QPoint pixels, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), pixels, angle, Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// A wheel turned over `at` of `top`, handed as Qt hands it: to the widget under the pointer, then up
// through its parents until one takes it.
void deliver(QWidget* top, QPoint at, QPoint angle) {
    // childAt gives the innermost visible child at the point, or null where no child stands; the
    // walk then starts and ends at `top` itself.
    QWidget* w = top->childAt(at);
    if (!w) w = top;
    while (w) {
        // An event's position is local to its receiver, so each step up maps the point again and
        // builds a new event.
        const QPoint local = w->mapFrom(top, at);
        QWheelEvent e(QPointF(local), QPointF(w->mapToGlobal(local)), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        // A new event counts as accepted. Clearing the flag means that a widget which leaves it
        // alone does not stop the walk.
        e.setAccepted(false);
        QApplication::sendEvent(w, &e);
        if (e.isAccepted() || w == top) return;
        w = w->parentWidget();
    }
}

// A waveform 600 pt wide showing 0 to 60 s, so a pixel's x divided by 10 is its time. The
// callbacks record what they are given and hand nothing back to the waveform, which is why a test
// sets the picture again before it relies on the handles standing at 10 s and 50 s.
class TrimWaveformTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<QWidget>();
        // show() still lays the widgets out and marks them visible, but no window appears on the
        // screen.
        host->setAttribute(Qt::WA_DontShowOnScreen);
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        waveform = new TrimWaveform(host.get());
        waveform->setFixedSize(600, 132);
        column->addWidget(waveform);
        host->show();
        waveform->setPicture({&shape, 10, 50, 0, 60, std::nullopt});
        waveform->onGrab = [this](TrimEnd e) { grabs.push_back(e); };
        waveform->onHandles = [this](double s, double e) { handles = {s, e}; };
        waveform->onSeek = [this](double t) { seeks.push_back(t); };
        waveform->onPan = [this](double s) { pans.push_back(s); };
        waveform->onZoom = [this](double f, double keep) { zooms.push_back({f, keep}); };
    }

    // The picture is given this object's address. It is declared before `host`, so it is destroyed
    // after the waveform that was handed the pointer.
    TrackShape shape = sixtySeconds();
    std::unique_ptr<QWidget> host;
    TrimWaveform* waveform = nullptr;
    std::vector<TrimEnd> grabs;
    // Holds the latest pair, while the vectors beside it keep every call. Being optional, it also
    // tells "no call came" from a call with zeros.
    std::optional<std::pair<double, double>> handles;
    std::vector<double> seeks;
    std::vector<double> pans;
    // The zoom factor, then the time that is to stay under the pointer.
    std::vector<std::pair<double, double>> zooms;
};

// Covers the three outcomes of a press: near a handle it grabs, inside the kept part it seeks on
// release, and in the shade or after a movement it does neither.
TEST_F(TrimWaveformTest, APressNearAHandleTakesItAtOnceAndAClickInsidePlays) {
    // 10 pt a second: the start handle stands at 100 pt, the end at 500 pt.
    QTest::mousePress(waveform, Qt::LeftButton, {}, QPoint(110, 60));
    EXPECT_EQ(grabs, std::vector<TrimEnd>{TrimEnd::start});
    ASSERT_TRUE(handles);
    // The press is 10 pt right of the handle and still takes it; 110 pt / 10 gives 11 s.
    EXPECT_DOUBLE_EQ(handles->first, 11) << "moved to the press before any movement";
    QTest::mouseRelease(waveform, Qt::LeftButton, {}, QPoint(110, 60));
    EXPECT_TRUE(seeks.empty()) << "releasing a handle seeks nothing";

    // Forget the first drag's pair, so that the check below can pass only on a call made by the
    // second drag.
    handles.reset();
    QTest::mousePress(waveform, Qt::LeftButton, {}, QPoint(495, 60));
    // 800 pt would be 80 s, beyond both the widget and the shape; the handle stops at the view's
    // end, 60 s.
    QTest::mouseMove(waveform, QPoint(800, 60));
    QTest::mouseRelease(waveform, Qt::LeftButton, {}, QPoint(800, 60));
    ASSERT_TRUE(handles);
    EXPECT_DOUBLE_EQ(handles->second, 60) << "held at the view's edge";
    EXPECT_EQ(grabs.back(), TrimEnd::end);

    waveform->setPicture({&shape, 10, 50, 0, 60, std::nullopt});
    QTest::mouseClick(waveform, Qt::LeftButton, {}, QPoint(300, 60));
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_NEAR(seeks[0], 30, 1e-9);
    // 40 pt is 4 s, before the kept part's start at 10 s, so the count of seeks has to stay at
    // one.
    QTest::mouseClick(waveform, Qt::LeftButton, {}, QPoint(40, 60)); // in the shade
    QTest::mousePress(waveform, Qt::LeftButton, {}, QPoint(300, 60));
    QTest::mouseRelease(waveform, Qt::LeftButton, {}, QPoint(305, 60)); // moved 5 pt
    EXPECT_EQ(seeks.size(), 1u);
}

TEST_F(TrimWaveformTest, ScrollsPanOrZoomAndPinchesZoom) {
    // Equal movement on both axes: 5 px across at 10 pt a second is half a second, with the sign
    // turned round because the content follows the fingers.
    wheel(waveform, {150, 60}, {5, 5}, {5, 5});
    // A wheel without pixel data: an angle of 120 counts as 12 points, which is 1.2 s.
    wheel(waveform, {150, 60}, {}, {0, 120});
    ASSERT_EQ(pans.size(), 2u);
    EXPECT_DOUBLE_EQ(pans[0], -0.5) << "a diagonal scroll pans by its horizontal part";
    EXPECT_DOUBLE_EQ(pans[1], -1.2) << "a notch is 12 points";

    // With Alt held the scroll zooms instead of panning. The movement here is sideways and has
    // pixel data, so the factor is exp(0) = 1, kept at 150 pt = 15 s.
    wheel(waveform, {150, 60}, {9, 0}, {9, 0}, Qt::AltModifier);
    // Qt can report a vertical wheel as a horizontal one while Alt is held. Without pixel data the
    // horizontal notch is therefore read as the vertical one: 12 points give exp(0.12), about
    // 1.13.
    wheel(waveform, {150, 60}, {}, {120, 0}, Qt::AltModifier);
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_DOUBLE_EQ(zooms[0].first, 1) << "no vertical movement: a factor of 1";
    EXPECT_DOUBLE_EQ(zooms[0].second, 15);
    EXPECT_DOUBLE_EQ(zooms[1].first, std::exp(0.12)) << "Qt's swapped wheel still zooms";

    // A pinch reports its change in scale, so 0.5 means a factor of 1 + 0.5, about the time under
    // the fingers: 300 pt is 30 s.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                              QPointF(300, 60), QPointF(300, 60),
                              QPointF(waveform->mapToGlobal(QPoint(300, 60))), 0.5, QPointF());
    QApplication::sendEvent(waveform, &pinch);
    ASSERT_EQ(zooms.size(), 3u);
    EXPECT_DOUBLE_EQ(zooms[2].first, 1.5);
    EXPECT_DOUBLE_EQ(zooms[2].second, 30);
}

TEST_F(TrimWaveformTest, ScrollsOverTheWaveformStayThereAndOthersReachThePage) {
    QScrollArea area;
    area.setAttribute(Qt::WA_DontShowOnScreen);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* inner = new TrimWaveform(page);
    inner->setFixedSize(600, 132);
    inner->setPicture({&shape, 10, 50, 0, 60, std::nullopt});
    int panned = 0;
    inner->onPan = [&](double) { ++panned; };
    auto* below = new QWidget(page);
    // Far taller than the 400 pt area, so that the page has somewhere to scroll; without it the
    // check that the bar stays at 0 would prove nothing.
    below->setFixedSize(600, 2000);
    column->addWidget(inner);
    column->addWidget(below);
    // The scroll area takes ownership of the page, and with it of both widgets on the page.
    area.setWidget(page);
    area.resize(640, 400);
    area.show();
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    wheel(inner, {100, 60}, {}, {0, -120});
    EXPECT_EQ(panned, 1);
    // The same notch again, now let up through the parents: a waveform that did not accept it
    // would pass it to the area, and the bar would leave 0.
    deliver(&area, inner->mapTo(&area, QPoint(100, 60)), {0, -120});
    EXPECT_EQ(panned, 2);
    EXPECT_EQ(bar->value(), 0) << "the page did not move";
    // The page is still at the top, so this point lies just under the waveform and inside the
    // visible 400 pt.
    deliver(&area, below->mapTo(&area, QPoint(100, 60)), {0, -120});
    EXPECT_GT(bar->value(), 0) << "a scroll outside the waveform scrolls the page";
    EXPECT_EQ(panned, 2);
}

// The editor sheet on a model of its own, with settings, data and music placed in a temporary
// folder. Tests find the sheet's parts by object name and compare the texts and states a player
// would see.
class TrackTrimViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare literal English texts, so the language is settled before the view
        // builds its labels.
        installTranslations(QStringLiteral("none"));
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = std::make_shared<test::ManualClock>();
        model = std::make_unique<AppModel>(false, s);
        view = std::make_unique<TrackTrimView>(*model);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->onDismiss = [this] { ++dismissed; };
        view->show();
    }
    // The view was built on a reference to the model, so it has to go first.
    void TearDown() override {
        view.reset();
        model.reset();
        test::drainEvents();
    }
    // Matches both the type and the object name among the view's descendants. A miss is reported
    // with the name that was looked for, and null is returned.
    template <class W> W* find(const char* name) {
        W* w = view->findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }

    // Declared first, so the folder is removed after the view and the model that use its paths.
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TrackTrimView> view;
    int dismissed = 0;
};

TEST_F(TrackTrimViewTest, TheEditorAsThePlayerSeesIt) {
    const QString path = dir.filePath(QStringLiteral("Two Takes.wav"));
    // The shape is passed in ready made, so the file at this path is not needed and the test does
    // not create it. The handles are at 12 and 40 s, which gives the 0:28 kept below, and the view
    // is at zoom 1 from 0.
    view->present(path, sixtySeconds(), {12, 40}, QString(), {1, 0});
    EXPECT_EQ(find<QLabel>("TrimTitle")->text(), QStringLiteral("Trim “Two Takes”"));
    EXPECT_EQ(find<QToolButton>("TrimStart")->text(), QStringLiteral("Starts at 0:12"));
    EXPECT_EQ(find<QToolButton>("TrimEnd")->text(), QStringLiteral("Ends at 0:40"));
    EXPECT_EQ(find<QLabel>("TrimKeeps")->text(), QStringLiteral("Keeps 0:28 of 1:00"));
    EXPECT_EQ(find<QLabel>("TrimZoomText")->text(), QStringLiteral("1.0×"));
    EXPECT_FALSE(find<TrimOverview>("TrimOverview")->isVisible()) << "the hint in its place at zoom 1";
    EXPECT_FALSE(find<QPushButton>("TrimFit")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("TrimPlayStart")->isEnabled()) << "audio is off";
    EXPECT_TRUE(find<QPushButton>("TrimShowAll")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("TrimSave")->isEnabled());

    // The start handle's button opens a 10 s window on it: zoom 6.
    QTest::mouseClick(find<QToolButton>("TrimStart"), Qt::LeftButton);
    EXPECT_EQ(view->editor()->view().zoom, 6);
    EXPECT_EQ(find<QToolButton>("TrimStart")->text(), QStringLiteral("Starts at 0:12.0"))
        << "tenths in a short window";
    EXPECT_TRUE(find<TrimOverview>("TrimOverview")->isVisible());
    EXPECT_TRUE(find<QPushButton>("TrimFit")->isEnabled());
    QTest::mouseClick(find<QPushButton>("TrimFit"), Qt::LeftButton);
    EXPECT_EQ(view->editor()->view(), (trim::View{1, 0}));

    // Show All of It: the whole file, which is what is stored, so there is nothing to save.
    QTest::mouseClick(find<QPushButton>("TrimShowAll"), Qt::LeftButton);
    EXPECT_EQ(find<QLabel>("TrimKeeps")->text(), QStringLiteral("Keeps 1:00 of 1:00"));
    EXPECT_FALSE(find<QPushButton>("TrimSave")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("TrimShowAll")->isEnabled());

    // A drag on the waveform moves the handle and names the result.
    TrimWaveform* waveform = find<TrimWaveform>("TrimWaveform");
    const int x = waveform->width() / 2;
    // After Show All of It the end handle stands at 60 s, the right edge, so a press 2 pt inside
    // the edge is near enough to take it.
    QTest::mousePress(waveform, Qt::LeftButton, {}, QPoint(waveform->width() - 2, 80));
    QTest::mouseMove(waveform, QPoint(x, 80));
    QTest::mouseRelease(waveform, Qt::LeftButton, {}, QPoint(x, 80));
    // Half the width stands for half of 60 s. The tolerance allows for the whole pixels of the
    // mouse position.
    EXPECT_NEAR(view->editor()->end(), 30, 0.2);
    EXPECT_TRUE(find<QPushButton>("TrimSave")->isEnabled());

    QTest::mouseClick(find<QPushButton>("TrimCancel"), Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
}

// Reading a track that is still being decoded, and the problem shown when there is none to read; drawn at
// scale 2 into FRETVANE_SHOTS when set.
TEST_F(TrackTrimViewTest, ReadingAndProblemStates) {
    auto picture = [this](const char* name) {
        // Handling one layout request can post another for the parent, so a few passes are made.
        // Only requests of this type are delivered, so taking a picture does not let other posted
        // events turn the page.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QImage image(view->size() * Snapshot::kScale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(Snapshot::kScale);
        view->render(&image);
        const QString shots = qEnvironmentVariable("FRETVANE_SHOTS");
        if (!shots.isEmpty())
            image.save(QDir(shots).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    auto* content = view->findChild<QStackedWidget*>();
    ASSERT_TRUE(content);

    // The file does not exist. The model's path is enough for the title and for the reading to
    // begin, and the reading then fails, which brings up the second page.
    model->trackPath = dir.filePath(QStringLiteral("Still Reading.wav"));
    view->open();
    // Checked straight after open(), before the event loop has run, while the reading page is
    // still shown.
    EXPECT_EQ(content->currentIndex(), 0) << "reading";
    EXPECT_EQ(find<QLabel>("TrimTitle")->text(), QStringLiteral("Trim “Still Reading”"));
    EXPECT_FALSE(find<QPushButton>("TrimSave")->isVisible());
    picture("trim-reading");
    // Runs the event loop until the failure has arrived; the ASSERT stops the test if the page
    // does not turn.
    ASSERT_TRUE(test::spinUntil([&] { return content->currentIndex() == 1; }));
    EXPECT_EQ(find<QLabel>("TrimProblem")->text(), QStringLiteral("Couldn't open Still Reading.wav"));
    EXPECT_FALSE(find<QPushButton>("TrimSave")->isVisible());
    EXPECT_TRUE(find<QPushButton>("TrimCancel")->isVisible());
    picture("trim-problem");
    QTest::mouseClick(find<QPushButton>("TrimCancel"), Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(model->trackLoading()) << "nothing was handed back";
}

} // namespace
} // namespace fv

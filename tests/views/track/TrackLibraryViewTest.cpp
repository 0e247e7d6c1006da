// The track library popover on a model with a folder, recent tracks and clip records made here: its
// sections and search as drawn, loading from a row (clips playing, other tracks paused) and renaming clips
// in place; pictures of it written into FRETVANE_SHOTS when set.
#include "AudioFixtures.h"
#include "ModelTestSupport.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/DarkTheme.h"
#include "kit/Popover.h"
#include "track/TrackLibraryView.h"
#include "track/TrackPanel.h"
#include "track/TransportBar.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace fv {
namespace {

using test::drainEvents;
using test::sharedEngine;
using test::spinUntil;

// Four short tracks lie in one Songs folder, and the records and the recent list decide the
// section in which each is shown. The tests read the list back through shown() and reach single
// rows by path through rowOf().
class TrackLibraryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body but not TearDown, which is why TearDown asks
        // whether there is a model.
        ASSERT_TRUE(dir.isValid());
        installTranslations(QStringLiteral("none"));
        AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = std::make_shared<test::ManualClock>();
        model = std::make_unique<AppModel>(false, s);
        // The palette is shared by the whole application, so it is kept here and restored in
        // TearDown.
        palette = QApplication::palette();
        applyDarkTheme(*qApp);

        clip = track("Captured 2026-12-01 10.00.00.wav");
        imported = track("Backing in E.wav");
        recent = track("Blues Jam.wav");
        plain = track("Another One.wav");
        model->trackFolder = dir.filePath(QStringLiteral("Songs"));
        // The first record is a capture, so its file goes under CAPTURED. The second is marked
        // imported, so its file stays with the folder's tracks but under the record's name. The
        // position of 70 seconds is the 01:10 in the clip's name.
        model->clips = ClipMap{
            {clip, ClipInfo{.name = QStringLiteral("Wonderwall - 01:10"),
                            .song = QStringLiteral("Wonderwall"),
                            .artist = QStringLiteral("Oasis"),
                            .position = 70.0,
                            .captured = QDateTime::fromSecsSinceEpoch(1'700'000'000)}},
            {imported, ClipInfo{.name = QStringLiteral("E blues backing"), .imported = true}},
        };
        // This track has no record, so it is listed by its file name, under the recent tracks.
        model->recentTracks = QStringList{recent};
    }
    void TearDown() override {
        // The view was built on *model, so it goes first.
        view.reset();
        // A load still under way is waited for, so that none is left running when the engine is
        // emptied below.
        if (model) spinUntil([&] { return !model->trackLoading(); });
        // The engine outlives the test: it lets go of this test's track before it stops.
        vn_engine_set_track(sharedEngine(), nullptr, 0, 8000);
        vn_engine_track_play(sharedEngine(), false);
        // The engine takes the change in its own time, so its status is polled until no track is
        // loaded, with a limit on the wait.
        spinUntil([] { return engineTrack().loaded == 0; }, 2000);
        model.reset();
        vn_engine_stop(sharedEngine());
        drainEvents();
        QApplication::setPalette(palette);
    }

    // Writes a real one-second stereo file, since the library loads it from disk. The signal is a
    // quiet square wave: f / 20 is even for 20 frames and odd for the next 20, so it switches
    // between 0 and 0.1 with a period of 40 frames, 200 Hz at 8000 frames a second. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    QString track(const char* name) {
        const QString path = dir.filePath(QStringLiteral("Songs/")) + QString::fromUtf8(name);
        // The Songs folder does not exist before the first track is written.
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(fixtures::writeAudio(path, {"wav", "pcm_s16le", 8000, 2, 1.0},
                                         [](long f, int) { return 0.1f * float((f / 20) % 2); }));
        return path;
    }

    // Each call makes a new view. The events are drained so that the layout is settled before
    // positions are read or rows clicked.
    TrackLibraryView& open() {
        view = std::make_unique<TrackLibraryView>(*model);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        drainEvents();
        return *view;
    }
    QLineEdit* search() { return view->findChild<QLineEdit*>(QStringLiteral("LibrarySearch")); }
    void type(const QString& text) {
        search()->setText(text);
        drainEvents();
    }
    // What the list shows, top to bottom: headings, row names and the message.
    QStringList shown() {
        // The list is read from the widgets that are visible, so a heading hidden by a search is
        // missing here as it is on screen.
        QStringList out;
        QWidget* list = view->findChild<QWidget*>(QStringLiteral("LibraryList"));
        std::vector<std::pair<int, QString>> items;
        for (QWidget* w : list->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(view.get())) continue;
            // The widgets sit at different depths, so their positions are mapped to the view
            // before they are compared.
            const int y = w->mapTo(view.get(), QPoint(0, 0)).y();
            if (w->objectName() == QLatin1String("LibraryRow"))
                items.emplace_back(y, w->accessibleName());
            else if (w->objectName() == QLatin1String("LibraryRenameRow"))
                items.emplace_back(y, QStringLiteral("renaming: ") + w->property("path").toString());
            else if (auto* label = qobject_cast<QLabel*>(w))
                items.emplace_back(y, label->text());
        }
        // findChildren gives the order of the object tree, which need not be the order on screen,
        // so the height decides. The sort is stable, so entries at the same height keep the order
        // in which they were found.
        std::stable_sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (auto& [y, text] : items)
            out << text;
        return out;
    }
    // Finds the visible widget that carries the path. A row being renamed carries the path as
    // well, so this works in both states.
    QWidget* rowOf(const QString& path) {
        for (QWidget* w : view->findChildren<QWidget*>())
            if (w->isVisibleTo(view.get()) && w->property("path").toString() == path) return w;
        return nullptr;
    }
    // The assertions leave this helper but not the test that called it, so a test goes on after a
    // missing row with the failure noted.
    void clickRow(const QString& path) {
        QWidget* box = rowOf(path);
        ASSERT_NE(box, nullptr);
        QWidget* play = box->findChild<QWidget*>(QStringLiteral("LibraryRow"));
        ASSERT_NE(play, nullptr);
        // The point lies to the right of the symbol at the row's left edge.
        QTest::mouseClick(play, Qt::LeftButton, {}, QPoint(40, 13));
    }
    void shoot(const char* name) {
        const QByteArray folder = qgetenv("FRETVANE_SHOTS");
        if (folder.isEmpty()) return;
        // At two pixels per point, as the window's snapshots are drawn.
        QImage picture(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        // A new QImage has undefined contents, so parts the view does not paint are made
        // transparent first.
        picture.fill(Qt::transparent);
        view->render(&picture);
        picture.save(QString::fromUtf8(folder) + QLatin1Char('/') + QString::fromUtf8(name));
    }
    // Static, so that lambdas without a capture can call it while they wait for the engine.
    static vn_track_status engineTrack() {
        vn_track_status s{};
        vn_engine_track_status(sharedEngine(), &s);
        return s;
    }

    // Declared first and so destroyed last, after the model and the view that use files in it.
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TrackLibraryView> view;
    QPalette palette;
    QString clip, imported, recent, plain;
};

TEST_F(TrackLibraryViewTest, SectionsAndSearch) {
    open();
    EXPECT_EQ(view->size(), TrackLibraryView::kSize);
    // All four files lie in Songs, yet each is listed once: the capture and the recent track are
    // not repeated under the folder.
    EXPECT_EQ(shown(), (QStringList{"CAPTURED", "Wonderwall - 01:10", "PLAYED LATELY", "Blues Jam",
                                    "IN SONGS", "Another One", "E blues backing"}));
    shoot("library.png");
    // The word stands in the record's artist and in neither its name nor its file name, and the
    // record writes it with a capital, so the search covers the artist and ignores case. The
    // heading of the recent tracks goes when none match, while the folder's heading stays to carry
    // the message.
    type(QStringLiteral("oasis"));
    EXPECT_EQ(shown(),
              (QStringList{"CAPTURED", "Wonderwall - 01:10", "IN SONGS", "No tracks match “oasis”."}));
    type(QStringLiteral("zzz"));
    EXPECT_EQ(shown(), (QStringList{"IN SONGS", "No tracks match “zzz”."}));
    shoot("library-nothing.png");
    // The folder named here is never made, so it has no tracks to list.
    model->trackFolder = dir.filePath(QStringLiteral("Empty"));
    view->list();
    // Blank text filters nothing out: the capture and the recent track are both back, though their
    // files lie outside the new folder. The message quotes the spaces as typed.
    type(QStringLiteral("  "));
    EXPECT_EQ(shown(), (QStringList{"CAPTURED", "Wonderwall - 01:10", "PLAYED LATELY", "Blues Jam",
                                    "IN EMPTY", "No tracks match “  ”."}));
}

TEST_F(TrackLibraryViewTest, TheCurrentTrackIsMarkedWhereverItSits) {
    // Setting the path is enough for the mark; no track is loaded in this test.
    model->trackPath = recent;
    open();
    QWidget* row = rowOf(recent)->findChild<QWidget*>(QStringLiteral("LibraryRow"));
    const QImage picture = row->grab().toImage();
    // The accent speaker stands where the others have their grey symbol.
    bool accent = false;
    // The picture is counted in device pixels, so 30 points are multiplied by its ratio to cover
    // the strip with the symbol.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 30 * picture.devicePixelRatio(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // QColor gives greys a hue of -1, so the first condition drops them. The two limits
            // also drop faint tints and dark shades, which leaves a strong, bright colour such as
            // the accent.
            if (c.hue() >= 0 && c.saturation() > 120 && c.value() > 120) accent = true;
        }
    EXPECT_TRUE(accent);
}

TEST_F(TrackLibraryViewTest, AClipLoadsPlayingAndOtherTracksPaused) {
    model->startAudio();
    ASSERT_TRUE(spinUntil([&] { return model->state() == EngineState::running(); }));
    // The view is made by hand in open(), so the flag is set as well to let the test see the click
    // clear it.
    model->showTrackLibrary = true;
    open();
    clickRow(imported);
    EXPECT_FALSE(model->showTrackLibrary());
    // Both conditions are needed: before the load has begun nothing is loading either, and the
    // path shows that the new track has arrived.
    ASSERT_TRUE(spinUntil([&] { return !model->trackLoading() && model->trackPath() == imported; }));
    EXPECT_FALSE(engineTrack().playing) << "a record marked imported is the player's own file";

    model->showTrackLibrary = true;
    open();
    clickRow(clip);
    EXPECT_FALSE(model->showTrackLibrary());
    ASSERT_TRUE(spinUntil([&] { return !model->trackLoading() && model->trackPath() == clip; }));
    // Playing starts in the engine some time after the load, so it is waited for and not read
    // once.
    EXPECT_TRUE(spinUntil([] { return engineTrack().playing; }));
    EXPECT_FLOAT_EQ(model->transport.trackSpeed(), 1.0f);
}

TEST_F(TrackLibraryViewTest, RenamingInPlace) {
    open();
    // Renaming changes a clip record, and this track has none, so its row has no pencil.
    EXPECT_EQ(rowOf(recent)->findChild<QWidget*>(QStringLiteral("RenameClip")), nullptr);
    ASSERT_NE(rowOf(imported)->findChild<QWidget*>(QStringLiteral("RenameClip")), nullptr)
        << "an imported file with a record may be renamed";

    // The pencil opens the field on that row; starting on another row moves it there.
    QTest::mouseClick(rowOf(clip)->findChild<QWidget*>(QStringLiteral("RenameClip")), Qt::LeftButton);
    EXPECT_EQ(view->renaming(), clip);
    // The field is looked up anew at each use, after the events are drained, because starting on
    // another row puts the field there and an earlier pointer may no longer be the one shown.
    auto field = [&]() -> QLineEdit* {
        drainEvents();
        for (QLineEdit* f : view->findChildren<QLineEdit*>(QStringLiteral("ClipName")))
            if (f->isVisibleTo(view.get())) return f;
        return nullptr;
    };
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text(), QStringLiteral("Wonderwall - 01:10"));
    // The text is typed but not committed, so the move to the other row has something to drop.
    QTest::keyClicks(field(), QStringLiteral("xx"));
    view->startRenaming(imported);
    EXPECT_EQ(view->renaming(), imported);
    EXPECT_EQ(field()->text(), QStringLiteral("E blues backing")) << "the unsaved text is dropped";
    EXPECT_EQ(shown().count(QStringLiteral("renaming: ") + imported), 1);

    // Escape cancels without touching the record.
    field()->setFocus();
    // The field starts with the current name, so this makes "E blues backing 2", which Escape must
    // not store.
    QTest::keyClicks(field(), QStringLiteral(" 2"));
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_EQ(view->renaming(), std::nullopt);
    EXPECT_EQ(model->displayName(imported), QStringLiteral("E blues backing"));

    // Return commits.
    view->startRenaming(clip);
    // The old name is selected so that typing replaces it.
    field()->selectAll();
    QTest::keyClicks(field(), QStringLiteral("Intro take"));
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(view->renaming(), std::nullopt);
    EXPECT_EQ(model->displayName(clip), QStringLiteral("Intro take"));

    // Done commits too; a blank name falls back to the suggested one.
    view->startRenaming(clip);
    field()->selectAll();
    QTest::keyClicks(field(), QStringLiteral("   "));
    QTest::mouseClick(field()->parentWidget()->findChild<QPushButton*>(QStringLiteral("RenameDone")),
                      Qt::LeftButton);
    EXPECT_EQ(view->renaming(), std::nullopt);
    // The clip was called "Intro take" just before, so this name is built again from the song and
    // the position, 70 seconds being 01:10, and is not the last name kept.
    EXPECT_EQ(model->displayName(clip), QStringLiteral("Wonderwall - 01:10"));
    drainEvents();
    EXPECT_EQ(shown().mid(0, 2), (QStringList{"CAPTURED", "Wonderwall - 01:10"}));
}

TEST_F(TrackLibraryViewTest, TheTransportBarsTrackButtonOpensIt) {
    // The host is local and so is gone, with the bar on it, before TearDown takes the model away.
    auto host = std::make_unique<QWidget>();
    auto* bar = new TransportBar(*model, host.get());
    host->resize(1280, TransportBar::kHeight);
    bar->setGeometry(0, 0, 1280, TransportBar::kHeight);
    host->show();
    drainEvents();
    // The flag in the model is what opens the popover; the bar answers by making it somewhere
    // below the host.
    model->showTrackLibrary = true;
    drainEvents();
    auto* library = host->findChild<TrackLibraryView*>();
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->isVisible());
    model->showTrackLibrary = false;
    drainEvents();
}

} // namespace
} // namespace fv

// The track tools popover on a silent model: trim, key and chord finding as drawn and clicked, the stems
// section with the built-in separator and with a stem model, and the popover opening anew when the stem
// count changes; pictures written into FRETVANE_SHOTS when set.
#include "FakeChordFinder.h"
#include "ModelTestSupport.h"
#include "NamedSeparator.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/DarkTheme.h"
#include "kit/Theme.h"
#include "kit/ToggleSwitch.h"
#include "stems/StemModels.h"
#include "track/PopoverParts.h"
#include "track/TrackToolsView.h"
#include "track/TransportBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace fv {
namespace {

using test::NamedSeparator;
using namespace std::chrono_literals;
using test::drainEvents;
using test::spinUntil;

// Installed models the test puts in place: the file's base name is the model's name, its stems as given.
class InstalledModels final : public StemModels {
public:
    // These paths need not exist, since load() takes no more than the base name from them. An
    // empty list leaves the built-in separator in use.
    QStringList files;
    QStringList stems;
    QStringList installed() const override { return files; }
    // Reads nothing from disk: "/models/Six.pt" gives a separator named "Six" with the stems set
    // at the time of the call. A test therefore sets both lists before it calls
    // refreshStemModel().
    StemModelLoad load(const QString& path) const override {
        return std::make_shared<const NamedSeparator>(QFileInfo(path).completeBaseName(), stems);
    }
};

// The fixture keeps its own hold on the finder and the stem models it hands to the model, so a
// test can steer both while the model runs. Tests that need a track call loadedTrack(); the others
// show the popover without one.
class TrackToolsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        installTranslations(QStringLiteral("none"));
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = std::make_shared<test::ManualClock>();
        s.tracks = finder;
        s.stemModels = models;
        model = std::make_unique<AppModel>(false, s);
        palette = QApplication::palette();
        applyDarkTheme(*qApp);
    }
    void TearDown() override {
        // A search may still be held in the finder when a test ends early. It is let go here,
        // since the wait for the jobs below could not finish otherwise.
        finder->release(1000);
        view.reset();
        host.reset();
        // Jobs work on the model, so they are finished before it goes.
        if (model) spinUntil([&] { return model->jobs.running() == 0; });
        // The engine outlives the test: it lets go of this test's track before it stops.
        vn_engine_set_track(test::sharedEngine(), nullptr, 0, 8000);
        // The engine reads the samples through a bare pointer, so the wait comes before anything
        // that could free them.
        spinUntil([] { return !engineHoldsATrack(); }, 2000);
        model.reset();
        vn_engine_stop(test::sharedEngine());
        drainEvents();
        // The samples are let go after the engine has given up the track and stopped.
        held.reset();
        QApplication::setPalette(palette);
    }

    // Static, so that the wait in TearDown can call it from a lambda without a capture.
    static bool engineHoldsATrack() {
        vn_track_status s{};
        vn_engine_track_status(test::sharedEngine(), &s);
        return s.loaded != 0;
    }
    TrackToolsView& open() {
        view = std::make_unique<TrackToolsView>(*model);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        drainEvents();
        return *view;
    }
    // Passes over hidden widgets, so nullptr stands for hidden as well as absent. The tests look
    // widgets up again after a change, as the popover may have put others in their place.
    template <class W = QWidget> W* find(const char* name) {
        for (W* w : view->findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(view.get())) return w;
        return nullptr;
    }
    QLabel* label(const char* name) { return find<QLabel>(name); }
    // Puts a track in place without decoding a file: the model is given silent audio directly, and
    // the engine gets the same samples. It needs the engine running and starts it if it is not.
    void loadedTrack() {
        auto audio = std::make_shared<TrackAudio>();
        audio->path = dir.filePath(QStringLiteral("Take.wav"));
        audio->rate = 8000;
        // Twenty seconds of stereo at 8000 frames a second: 320000 samples in 160000 frames.
        audio->hold(std::vector<int16_t>(8000 * 2 * 20, 0));
        model->trackPath = audio->path;
        model->trackDecoded(audio, 0, {});
        // The running engine holds it too, so the transport's poll agrees that a track is loaded.
        if (model->state() != EngineState::running()) {
            model->startAudio();
            ASSERT_TRUE(spinUntil([&] { return model->state() == EngineState::running(); }));
        }
        // The engine is given a pointer into the audio and not a share in it, so the audio must
        // outlive its use there; held on the next line sees to that.
        vn_engine_set_track(test::sharedEngine(), audio->samples.data(), audio->frames(), audio->rate);
        held = audio;
        // The transport learns of the track by polling the engine, so its answer is waited for.
        ASSERT_TRUE(spinUntil([&] { return model->transport.trackLoaded(); }));
        drainEvents();
    }
    // The names come in the order of the object tree, not sorted by position as the library's test
    // does it.
    QStringList stemNames() {
        QStringList names;
        for (QLabel* l : view->findChildren<QLabel*>(QStringLiteral("StemName")))
            if (l->isVisibleTo(view.get())) names << l->text();
        return names;
    }
    // Rows share one object name, so the stem is told by the property.
    QWidget* stemRow(const char* stem) {
        for (QWidget* w : view->findChildren<QWidget*>(QStringLiteral("StemRow")))
            if (w->isVisibleTo(view.get()) && w->property("stem").toString() == QLatin1String(stem)) return w;
        return nullptr;
    }
    // The segment ("In", "Quieter", "Out") of a stem's row as shown now.
    QToolButton* segment(const char* stem, const char* name) {
        // The row is found anew on each call, so the answer fits the popover as it is after the
        // last change. Without the row or the segment the result is nullptr, which is why the
        // tests assert before they click.
        QWidget* row = stemRow(stem);
        return row ? row->findChild<QToolButton*>(QStringLiteral("Stem") + QString::fromLatin1(name))
                   : nullptr;
    }
    void shoot(const char* name) {
        const QByteArray folder = qgetenv("FRETVANE_SHOTS");
        if (folder.isEmpty()) return;
        QImage picture(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        // A new QImage has undefined contents, so what the view leaves unpainted is made
        // transparent first.
        picture.fill(Qt::transparent);
        view->render(&picture);
        picture.save(QString::fromUtf8(folder) + QLatin1Char('/') + QString::fromUtf8(name));
    }

    QTemporaryDir dir;
    std::shared_ptr<test::FakeChordFinder> finder = std::make_shared<test::FakeChordFinder>();
    std::shared_ptr<InstalledModels> models = std::make_shared<InstalledModels>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TrackToolsView> view;
    std::unique_ptr<QWidget> host;
    // Keeps alive the samples that the engine reads through a bare pointer; TearDown lets go of it
    // once the engine has stopped.
    std::shared_ptr<TrackAudio> held;
    QPalette palette;
};

TEST_F(TrackToolsViewTest, TheKeyStepsAndTheChordsFollow) {
    // "Up 1 semitone" as English reads with its table.
    ASSERT_TRUE(installTranslations(QStringLiteral("en")));
    open();
    EXPECT_EQ(view->width(), TrackToolsView::kWidth);
    EXPECT_EQ(label("KeyText")->text(), QStringLiteral("Original key"));
    // At the original key there is nothing to go back to, so the button rests.
    EXPECT_FALSE(find("OriginalKey")->isEnabled());
    // A chord in the book shows whether the chords move with the track: two steps up take G
    // through G sharp to A.
    model->chordBook.chords = std::vector<Chord>{*Chord::parse("G")};
    QTest::mouseClick(find("KeyUp"), Qt::LeftButton);
    QTest::mouseClick(find("KeyUp"), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(label("KeyText")->text(), QStringLiteral("Up 2 semitones"));
    EXPECT_EQ(model->chordBook.chords(), std::vector<Chord>{*Chord::parse("A")}) << "moved twice";
    // The text has the accent colour while the key is moved and the plain one at the original key,
    // as the end of the test checks.
    EXPECT_EQ(label("KeyText")->palette().color(QPalette::WindowText), Theme::accent());

    // With following off, the step down takes the track from 2 to 1 and leaves the chord at A.
    find<QCheckBox>("ChordsFollowKey")->click();
    EXPECT_FALSE(model->chordsFollowKey());
    QTest::mouseClick(find("KeyDown"), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(label("KeyText")->text(), QStringLiteral("Up 1 semitone"));
    EXPECT_EQ(model->chordBook.chords(), std::vector<Chord>{*Chord::parse("A")}) << "only the track moved";

    // Twelve semitones down is the lowest key, so the step down is disabled there while the way
    // back stays open.
    model->setTrackPitch(-12, false);
    drainEvents();
    EXPECT_EQ(label("KeyText")->text(), QStringLiteral("Down 12 semitones"));
    EXPECT_FALSE(find("KeyDown")->isEnabled());
    EXPECT_TRUE(find("OriginalKey")->isEnabled());
    QTest::mouseClick(find("OriginalKey"), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(model->transport.trackPitch(), 0);
    EXPECT_EQ(label("KeyText")->palette().color(QPalette::WindowText), Theme::text());
}

TEST_F(TrackToolsViewTest, TrimAndTheKeptLength) {
    open();
    EXPECT_FALSE(find("TrimTrack")->isEnabled());
    EXPECT_EQ(label("TrimPlayed"), nullptr);
    const QString path = dir.filePath(QStringLiteral("Take.wav"));
    // The record is stored under the path that loadedTrack() gives its audio, and before the load,
    // so it is there when the track arrives.
    model->clips = ClipMap{{path, ClipInfo{.trimStart = 1.0, .trimEnd = 126.4}}};
    loadedTrack();
    EXPECT_TRUE(find("TrimTrack")->isEnabled());
    ASSERT_NE(label("TrimPlayed"), nullptr);
    // The length comes from the trim marks: 126.4 - 1.0 is 125.4 seconds, shown as 2:05. The
    // silent track is just 20 seconds long and does not limit it.
    EXPECT_EQ(label("TrimPlayed")->text(), QStringLiteral("2:05 is played"));
    // Drawn before the next poll of the engine, which knows of no capture here.
    model->transport.capturing = true;
    view->refresh();
    EXPECT_FALSE(find("TrimTrack")->isEnabled());
}

TEST_F(TrackToolsViewTest, FindingChordsCancelFailureAndSuccess) {
    loadedTrack();
    // open() makes the view by hand, so the flag is set too; the end of the test watches it being
    // cleared.
    model->showTrackTools = true;
    open();
    QTest::mouseClick(find("FindChords"), Qt::LeftButton);
    // The finder holds the search until it is released, which keeps the popover in its searching
    // state long enough to be looked at.
    ASSERT_TRUE(spinUntil([&] { return finder->arrived() > 0; }));
    drainEvents();
    EXPECT_EQ(find("FindChords"), nullptr);
    ASSERT_NE(find("CancelChords"), nullptr);
    // The search is still held in the finder here, so the button must come back without waiting
    // for the search to end.
    QTest::mouseClick(find("CancelChords"), Qt::LeftButton);
    drainEvents();
    ASSERT_NE(find("FindChords"), nullptr) << "back at once";
    EXPECT_EQ(find<WarningSign>("WarningSign"), nullptr);
    // The cancelled search returns only now, and its late end must bring up no warning.
    finder->release(1);
    ASSERT_TRUE(spinUntil([&] { return model->jobs.running() == 0; }));
    drainEvents();
    EXPECT_EQ(find<WarningSign>("WarningSign"), nullptr) << "a cancelled search says nothing";

    // Nothing found on a 20 s track.
    finder->answer({std::nullopt});
    QTest::mouseClick(find("FindChords"), Qt::LeftButton);
    // The number passed to release rises by one with each search in this test.
    finder->release(2);
    // The job's end is waited for first, then the events are drained so that its result reaches
    // the popover.
    ASSERT_TRUE(spinUntil([&] { return model->jobs.running() == 0; }));
    drainEvents();
    ASSERT_NE(find<WarningSign>("WarningSign"), nullptr);
    EXPECT_EQ(find<WarningSign>("WarningSign")->toolTip(),
              QStringLiteral("Couldn't find a steady beat in this track"));
    // The sign shows whatever message the model holds, so another text replaces the first without
    // a new search.
    model->chordDetectionError = QStringLiteral("The track is too short to read chords from");
    drainEvents();
    EXPECT_EQ(find<WarningSign>("WarningSign")->toolTip(),
              QStringLiteral("The track is too short to read chords from"));

    // Found: the popover closes and the suggestion is held for the review.
    ChordSuggestion found;
    found.trackPath = model->trackPath().value_or(QString());
    found.bpm = 100;
    // One bar of four beats at 100 bpm, 0.6 seconds each, lasts 2.4 seconds.
    found.bars = {{0, 2.4, {*Chord::parse("Em")}}};
    finder->answer({found});
    QTest::mouseClick(find("FindChords"), Qt::LeftButton);
    finder->release(3);
    ASSERT_TRUE(spinUntil([&] { return model->jobs.running() == 0; }));
    drainEvents();
    EXPECT_FALSE(model->showTrackTools());
    EXPECT_TRUE(model->chordSuggestion().has_value());
}

TEST_F(TrackToolsViewTest, TheBuiltInSeparatorAndAStemModel) {
    open();
    EXPECT_FALSE(find("StemsSection")->isEnabled()) << "no track";
    // The built-in separator has a single row, and the switch for the lead parts is not shown
    // beside it.
    EXPECT_EQ(stemNames(), QStringList{QStringLiteral("Vocals & lead guitar")});
    EXPECT_EQ(find("LeadSwitch"), nullptr);
    EXPECT_TRUE(find("StemsTitle")->toolTip().startsWith(QStringLiteral("The built-in separator")));
    shoot("tools-plain.png");

    loadedTrack();
    models->files = {QStringLiteral("/models/Six.pt")};
    models->stems = {QStringLiteral("vocals"), QStringLiteral("lead"),  QStringLiteral("guitar"),
                     QStringLiteral("bass"),   QStringLiteral("drums"), QStringLiteral("other")};
    // Changing the two lists tells nobody, so the model is asked to look again.
    model->refreshStemModel();
    drainEvents();
    EXPECT_TRUE(find("StemsSection")->isEnabled());
    EXPECT_EQ(stemNames(), (QStringList{"Vocals", "Lead guitar (centre of the mix)", "Guitar", "Bass",
                                        "Drums", "Everything else"}));
    ASSERT_NE(find("LeadSwitch"), nullptr);
    // No level has been set yet, so the switch starts off.
    EXPECT_FALSE(find<ToggleSwitch>("LeadSwitch")->isChecked());

    // The guitar at Quieter shows the switch on; a click on it brings the three back in.
    ASSERT_NE(segment("guitar", "Quieter"), nullptr);
    // Turning down the guitar alone is enough to show the switch as on.
    QTest::mouseClick(segment("guitar", "Quieter"), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(model->stemLevels().at(QStringLiteral("guitar")), StemLevel::reduced);
    EXPECT_TRUE(find<ToggleSwitch>("LeadSwitch")->isChecked());
    ASSERT_NE(segment("guitar", "Quieter"), nullptr);
    EXPECT_TRUE(segment("guitar", "Quieter")->isChecked());
    QTest::mouseClick(find("LeadSwitch"), Qt::LeftButton);
    drainEvents();
    // An empty map means that every stem is in: the click took the reduced guitar away with the
    // rest.
    EXPECT_TRUE(model->stemLevels().empty());
    EXPECT_FALSE(find<ToggleSwitch>("LeadSwitch")->isChecked());
    // From a state with no levels the same click goes the other way and sets three at once. Vocals
    // then read Out, while the bass, which is not one of them, stays In.
    QTest::mouseClick(find("LeadSwitch"), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(model->stemLevels().size(), 3u);
    ASSERT_NE(segment("vocals", "Out"), nullptr);
    ASSERT_NE(segment("bass", "In"), nullptr);
    EXPECT_TRUE(segment("vocals", "Out")->isChecked());
    EXPECT_TRUE(segment("bass", "In")->isChecked());
    // "In" takes the entry away.
    QTest::mouseClick(segment("vocals", "In"), Qt::LeftButton);
    // A stem that is in has no entry at all, so the test looks for the entry's absence and not for
    // a level.
    EXPECT_EQ(model->stemLevels().count(QStringLiteral("vocals")), 0u);
    shoot("tools-six-stems.png");
}

TEST_F(TrackToolsViewTest, SeparationProgressAndWarningsInTheHeader) {
    loadedTrack();
    open();
    // The state is set by hand, so the header can be checked without running a separation.
    model->separation = SeparationState{SeparationState::Kind::working, 0.3, {}};
    drainEvents();
    auto* bar = find<ThinProgress>("SeparationProgress");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width(), 70);
    // A bar without a fraction gives -1, so the comparison fails and nothing throws.
    EXPECT_DOUBLE_EQ(bar->fraction().value_or(-1), 0.3);
    EXPECT_EQ(label("SeparationText")->text(), QStringLiteral("Separating…"));
    model->separation = SeparationState{SeparationState::Kind::failed, 0,
                                        QStringLiteral("This track is mono, so there is no centre to find.")};
    drainEvents();
    // The failed state takes the progress bar away and puts a warning sign with the message in the
    // header.
    EXPECT_EQ(find("SeparationProgress"), nullptr);
    EXPECT_EQ(find<WarningSign>("WarningSign")->toolTip(),
              QStringLiteral("This track is mono, so there is no centre to find."));
}

TEST_F(TrackToolsViewTest, AChangeInTheStemCountOpensThePopoverAnew) {
    // The transport bar is what opens the popover and opens it again, so this test needs the bar
    // on a host and does not use open(). TearDown frees the host before the model.
    host = std::make_unique<QWidget>();
    auto* bar = new TransportBar(*model, host.get());
    host->resize(1280, TransportBar::kHeight);
    bar->setGeometry(0, 0, 1280, TransportBar::kHeight);
    host->show();
    drainEvents();
    model->showTrackTools = true;
    drainEvents();
    ASSERT_NE(host->findChild<TrackToolsView*>(), nullptr);

    // The popover closes at once and opens again 400 ms after: how long it stayed closed is measured
    // from the close to the reopening, which a busy machine can only make longer (a coarse timer may
    // fire up to 5% early).
    int closings = 0;
    QElapsedTimer closed;
    // Stays at -1 until the popover has reopened, so a check made without a reopening fails.
    qint64 closedFor = -1;
    // The subscription comes after the first opening, so that opening is not counted. Each closing
    // starts the clock again, and an opening is timed only if a closing came before it.
    Subscription watch = model->showTrackTools.subscribe([&] {
        if (!model->showTrackTools()) {
            ++closings;
            closed.start();
        } else if (closed.isValid()) {
            closedFor = closed.elapsed();
        }
    });
    // The count goes from the built-in separator's single row to four.
    models->files = {QStringLiteral("/models/Four.pt")};
    models->stems = {QStringLiteral("vocals"), QStringLiteral("guitar"), QStringLiteral("bass"),
                     QStringLiteral("drums")};
    model->refreshStemModel();
    // No events are drained before this check, so the closing has to happen within
    // refreshStemModel() itself.
    EXPECT_FALSE(model->showTrackTools()) << "closed at once";
    EXPECT_EQ(closings, 1);
    ASSERT_TRUE(spinUntil([&] { return model->showTrackTools(); })) << "the popover reopened";
    // The limit is 400 ms less the 5% a coarse timer may be early, 20 ms.
    EXPECT_GE(closedFor, 380) << "closed for 400 ms";
    drainEvents();
    EXPECT_EQ(closings, 1) << "reopened once, no more";

    // Back to the built-in separator: the same again.
    models->files.clear();
    // Set back so that the time from the first round cannot satisfy the check of the second.
    closedFor = -1;
    model->refreshStemModel();
    EXPECT_FALSE(model->showTrackTools());
    ASSERT_TRUE(spinUntil([&] { return model->showTrackTools(); })) << "the popover reopened";
    EXPECT_GE(closedFor, 380) << "closed for 400 ms";
    drainEvents();
    // One closing for each of the two changes in the count.
    EXPECT_EQ(closings, 2);
    // A level change is not a stem count change.
    model->stemLevels = std::map<QString, StemLevel>{{QStringLiteral("lead"), StemLevel::off}};
    // The events are drained first, so a closing set off by the level change would have shown by
    // now.
    drainEvents();
    EXPECT_TRUE(model->showTrackTools());
    model->showTrackTools = false;
    drainEvents();
}

} // namespace
} // namespace fv

namespace fv {
namespace {

TEST_F(TrackToolsViewTest, TheOfferAndTheModelMenu) {
    open();
    // With false the demonstration shows the offer and its button; with true, further down, it
    // shows a download under way.
    model->showStemOfferDemonstration(false);
    drainEvents();
    auto* get = find<QPushButton>("GetStemModel");
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->text(), QStringLiteral("Get the Stem Model (176.3 MB)"));
    EXPECT_TRUE(get->toolTip().endsWith(QStringLiteral("under the MIT license.")));
    EXPECT_FALSE(get->isEnabled()) << "no track: the whole section rests";
    // The menu of models appears once advanced is set, as the next part shows.
    EXPECT_EQ(find("ModelMenu"), nullptr);

    model->showStemOfferDemonstration(true);
    model->advanced = true;
    drainEvents();
    EXPECT_EQ(find("GetStemModel"), nullptr);
    auto* bar = find<ThinProgress>("StemDownloadProgress");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width(), 90);
    // The demonstration's download stands at 0.42. A missing fraction would read 0 and fail.
    EXPECT_DOUBLE_EQ(bar->fraction().value_or(0), 0.42);
    EXPECT_EQ(label("StemDownloadText")->text(), QStringLiteral("Downloading the stem model…"));
    EXPECT_NE(find("CancelStemDownload"), nullptr);
    ASSERT_NE(find("ModelMenu"), nullptr);
    // The fixture's list of model files is empty in this test, so the menu holds nothing but the
    // entry for the folder.
    QStringList items;
    for (QAction* a : find<QToolButton>("ModelMenu")->menu()->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList{QStringLiteral("Models Folder")});

    model->stemOffer =
        StemOfferState::failed(AppModel::demonstrationStemOffer(), QStringLiteral("No network"));
    drainEvents();
    // The failed state carries the offer along with the message: the sign shows the message, and a
    // retry button is there to start again.
    EXPECT_EQ(find<WarningSign>("WarningSign")->toolTip(), QStringLiteral("No network"));
    EXPECT_NE(find("RetryStemDownload"), nullptr);
}

} // namespace
} // namespace fv

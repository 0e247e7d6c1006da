// The transport bar on a silent model: its widths and the wide layout's threshold, the small controls'
// rules as drawn, buttons reaching the model, dropped files, the slider, the rename popover, MIDI learn on
// the buttons that offer it, and pictures of the bar in its states (written into FRETVANE_SHOTS when set).
#include "AudioFixtures.h"
#include "ModelTestSupport.h"

#include "core/Localization.h"
#include "kit/DarkTheme.h"
#include "kit/Icons.h"
#include "kit/MIDILearnable.h"
#include "kit/Popover.h"
#include "kit/TextFit.h"
#include "kit/Theme.h"
#include "track/BarControls.h"
#include "track/LooperPanel.h"
#include "track/RecorderPanel.h"
#include "track/TrackPanel.h"
#include "track/TransportBar.h"
#include "window/Snapshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSlider>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace fv {
namespace {

using namespace std::chrono_literals;

// The bar on a model of its own, inside a host widget that is not put on the screen. Tests set the
// model's properties and read the widgets, or click the widgets and read the model. SetUp and
// TearDown are also called by hand in the pictures test, so each pair has to leave nothing behind
// for the next one.
class TransportBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        installTranslations(QStringLiteral("none"));
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = std::make_shared<test::ManualClock>();
        model = std::make_unique<AppModel>(false, s);
        // The theme changes the whole application, so what it replaces is noted first. The style
        // is kept by name because the application owns the style object and deletes it when
        // another is set.
        palette = QApplication::palette();
        font = QApplication::font();
        style = QApplication::style()->name();
        applyDarkTheme(*qApp);
    }
    void TearDown() override {
        // The bar inside the host was built on a reference to the model, so it has to go before
        // the model does.
        host.reset();
        // The engine outlives the test: no track of this one is left in it for the next.
        model->showTrack(std::nullopt, 1.0f, 0, {});
        model.reset();
        test::drainEvents();
        // The style goes back before the palette and the font, because setting a style can change
        // the palette as well.
        QApplication::setStyle(style);
        QApplication::setPalette(palette);
        QApplication::setFont(font);
    }

    // Builds a new bar of the given width and destroys the one before it, so a returned reference
    // holds until the next call or TearDown. The bar is placed by hand, not by a layout, so a test
    // can resize it later with setGeometry alone.
    TransportBar& bar(int width) {
        host = std::make_unique<QWidget>();
        host->setAttribute(Qt::WA_DontShowOnScreen);
        auto* b = new TransportBar(*model, host.get());
        host->resize(width, TransportBar::kHeight);
        b->setGeometry(0, 0, width, TransportBar::kHeight);
        host->show();
        settle();
        return *b;
    }
    // Delivers the layout requests that a change of state has posted, since no event loop runs
    // here. One pass can post requests for a parent, hence the three. A test that checks a width
    // after such a change has to call this first.
    void settle() {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // The bar drawn at scale 2, as a snapshot draws; into FRETVANE_SHOTS under `name` when set.
    QImage picture(QWidget& w, const char* name) {
        settle();
        // The image has twice the bar's points each way, and the pixel ratio lets render() go on
        // drawing in points.
        QImage image(w.size() * Snapshot::kScale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(Snapshot::kScale);
        // A new QImage holds undefined pixels; clearing it keeps the parts that the widget leaves
        // unpainted predictable.
        image.fill(Qt::transparent);
        w.render(&image);
        const QString shots = qEnvironmentVariable("FRETVANE_SHOTS");
        if (!shots.isEmpty())
            image.save(QDir(shots).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
        return image;
    }
    // Plays a whole drop on the middle of the target: first the enter event, in which a widget
    // says whether it wants the data, then the drop. The events hold a pointer to `data`, which
    // stays alive because both are handled before the function returns.
    void drop(QWidget* target, const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
    }
    // Writes a quiet 220 Hz tone and returns its path. The formula counts 44100 frames a second,
    // so the pitch is right for a spec with that rate.
    QString writeTrack(const char* name, const fixtures::AudioSpec& spec) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(fixtures::writeAudio(
            path, spec, [](long frame, int) { return 0.3f * std::sin(2 * M_PI * 220.0 * frame / 44100.0); }));
        return path;
    }
    // A loaded track as the poll would show it, without going through the engine.
    void showLoaded(const QString& path, double length) {
        model->trackPath = path;
        // Cuts off the last suffix and keeps earlier dots: "Captured 2026-12-17 at 10.00.00.wav"
        // keeps its whole time of day.
        model->trackName = QFileInfo(path).completeBaseName();
        model->transport.trackLength = length;
        model->transport.trackLoaded = true;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> host;
    QPalette palette;
    QFont font;
    QString style;
};

// ---- The strip ----

TEST_F(TransportBarTest, TheTrackPanelIsRoomyFrom1270Points) {
    // One point under the threshold, where the pills shorten their titles or go without one.
    TransportBar& b = bar(1269);
    EXPECT_EQ(b.height(), 88);
    EXPECT_FALSE(b.trackPanel()->roomy());
    EXPECT_EQ(b.trackPanel()->macAudioPill()->face().title, std::nullopt);
    EXPECT_EQ(b.trackPanel()->sectionPill()->face().title, QStringLiteral("A\u2013B"));
    // The same bar is widened by a point, so the switch is shown to happen on a resize and not
    // just when a bar is built.
    b.setGeometry(0, 0, 1270, 88);
    settle();
    EXPECT_TRUE(b.trackPanel()->roomy());
    EXPECT_EQ(b.trackPanel()->macAudioPill()->face().title, QStringLiteral("Computer Audio"));
    EXPECT_EQ(b.trackPanel()->sectionPill()->face().title, QStringLiteral("Set Loop Start"));
}

TEST_F(TransportBarTest, AdvancedWidensTheRecorderAndTheTrackPanelGivesWay) {
    TransportBar& b = bar(1280);
    EXPECT_EQ(b.looperPanel()->width(), 330);
    EXPECT_EQ(b.recorderPanel()->width(), 206);
    // What the fixed panels leave: 1280 - 330 - 206 and two gaps of 1 pt make 742.
    const int track = b.trackPanel()->width();
    EXPECT_EQ(track + 1 + 330 + 1 + 206, 1280);
    // The visibility is asked relative to the bar: whether the box would show if the bar did.
    EXPECT_FALSE(b.recorderPanel()->diBox()->isVisibleTo(&b));
    model->advanced = true;
    settle();
    EXPECT_EQ(b.recorderPanel()->width(), 264);
    EXPECT_EQ(b.looperPanel()->width(), 330);
    // The recorder grows from 206 to 264, and the track panel alone pays those 58 pt, going from
    // 742 to 684; the looper keeps its width.
    EXPECT_EQ(b.trackPanel()->width(), track - 58);
    EXPECT_TRUE(b.recorderPanel()->diBox()->isVisibleTo(&b));
}

// ---- The small controls ----

TEST_F(TransportBarTest, PillsRoundButtonsSteppersAndBars) {
    Pill pill;
    // A pill without a title has a fixed size. With one it widens by the text, whose width depends
    // on the font, so the check further down is a lower bound and not an exact number.
    pill.setFace({QStringLiteral("repeat"), std::nullopt, BarPaint::accent, BarPaint::wash});
    EXPECT_EQ(pill.sizeHint(), QSize(28, 24));
    pill.setFace(
        {QStringLiteral("repeat"), QStringLiteral("Take Out Vocals"), BarPaint::accent, BarPaint::wash});
    EXPECT_GT(pill.sizeHint().width(), 28 + 18 + 60);
    EXPECT_EQ(pill.sizeHint().height(), 24);

    RoundButton round(28);
    // The `false` disables the button; the last text serves as both the tip and the accessible
    // name.
    round.setFace({QStringLiteral("trash"), std::nullopt, BarPaint::text, BarPaint::wash, BarPaint::none,
                   false, QStringLiteral("Clear the loop")});
    EXPECT_FALSE(round.isEnabled());
    EXPECT_EQ(round.symbolColour(), Theme::withOpacity(Theme::secondary(), 0.5));
    // The fill stays.
    const QImage drawn = round.grab().toImage();
    // Three points below the top edge, on the middle line of a 28 pt button: inside the round fill
    // and well away from the centre.
    EXPECT_EQ(drawn.pixelColor(14, 3).alpha() > 0, true);
    EXPECT_EQ(round.toolTip(), QStringLiteral("Clear the loop"));
    EXPECT_EQ(round.accessibleName(), QStringLiteral("Clear the loop"));

    int resets = 0;
    // The callbacks for minus and plus are left null, since this test does not click those two;
    // the third runs when the value is clicked.
    StepControl step({nullptr, nullptr, [&] { ++resets; }});
    // A changed speed but no track: both buttons and the value are off, and the value is greyed
    // although it differs from 100%.
    TrackFaces::Stepper face = TrackFaces::speedControl(0.75f, false);
    step.setFace(face);
    EXPECT_FALSE(step.minus()->isEnabled());
    EXPECT_FALSE(step.plus()->isEnabled());
    EXPECT_FALSE(step.value()->isEnabled());
    EXPECT_EQ(step.valueColour(), Theme::withOpacity(Theme::secondary(), 0.5));
    // With a track at full speed the plus is off, as the speed is at its upper end, and the value
    // has nothing to reset.
    step.setFace(TrackFaces::speedControl(1.0f, true));
    EXPECT_TRUE(step.minus()->isEnabled());
    EXPECT_FALSE(step.plus()->isEnabled());
    EXPECT_FALSE(step.value()->isEnabled()); // not moved: a click does nothing
    EXPECT_EQ(step.valueColour(), Theme::text());
    // A changed speed with a track: the value takes the accent colour and a click on it asks for a
    // reset.
    step.setFace(TrackFaces::speedControl(0.75f, true));
    EXPECT_EQ(step.valueColour(), Theme::accent());
    step.value()->click();
    EXPECT_EQ(resets, 1);
    EXPECT_GE(step.value()->sizeHint().width(), 44);

    ProgressTrack track;
    track.resize(100, 6);
    // Fractions outside 0 to 1 are held to the ends: on a width of 100, 1.7 fills 100 and -0.2
    // fills nothing.
    for (auto [fraction, width] : {std::pair{1.7, 100.0}, {-0.2, 0.0}, {0.5, 50.0}}) {
        track.setProgress(fraction, Theme::ok());
        EXPECT_DOUBLE_EQ(track.filledWidth(), width) << fraction;
    }
}

// A lit pill ("Vocals Are Out" on the accent) keeps its dark text whether or not the track is there to
// act on; an unlit one rests in the faded grey.
TEST_F(TransportBarTest, ALitPillKeepsItsTextReadableWhateverTheTrack) {
    struct Case {
        bool loaded;
        bool out;
        QColor text;
    };
    // Black at 85% opacity, with an alpha of 255 * 0.85 = 216.75, rounded to 217.
    const QColor ink(0, 0, 0, qRound(255 * 0.85));
    const Case cases[] = {
        {true, true, ink},
        {false, true, ink},
        {true, false, Theme::text()},
        {false, false, Theme::withOpacity(Theme::secondary(), 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loaded " << c.loaded << ", out " << c.out);
        Pill pill;
        pill.setFace(TrackFaces::leadPill({c.loaded, false, c.out}, true));
        // Being enabled follows the track alone. The colour asks first whether the vocals are out,
        // and only for an unlit pill whether a track is loaded.
        EXPECT_EQ(pill.isEnabled(), c.loaded);
        EXPECT_EQ(pill.contentColour(), c.text);
    }
}

// The names are listed here by hand, so a symbol that the bar starts to use has to be added to
// this list to be checked.
TEST_F(TransportBarTest, EverySymbolTheBarNamesIsInTheIconSet) {
    for (const char* name :
         {"record.circle",        "play.fill",      "pause.fill",  "stop.fill", "arrow.uturn.backward",
          "arrow.uturn.forward",  "trash",          "folder",      "scissors",  "repeat",
          "desktopcomputer",      "wand.and.stars", "speedometer", "mic.slash", "mic.slash.fill",
          "arrow.left.and.right", "xmark",          "plus",        "minus",     "music.note.list",
          "chevron.down"})
        EXPECT_TRUE(Icons::exists(QString::fromLatin1(name))) << name;
}

// ---- Buttons reaching the model ----

TEST_F(TransportBarTest, TheLooperFollowsTheModelAndItsButtonsLearnMIDI) {
    TransportBar& b = bar(1280);
    LooperPanel& looper = *b.looperPanel();
    EXPECT_EQ(looper.stateLabel()->text(), QStringLiteral("EMPTY"));
    EXPECT_EQ(looper.timeLabel()->text(), QStringLiteral("Up to 60 s"));
    EXPECT_FALSE(looper.stopButton()->isEnabled());
    EXPECT_FALSE(looper.clearButton()->isEnabled());
    EXPECT_FALSE(looper.undoButton()->isEnabled());
    // Setting the property updates the widgets before the assignment returns, so the texts can be
    // read with no settling in between. State 3 is the overdub.
    model->transport.looperState = 3;
    EXPECT_EQ(looper.stateLabel()->text(), QStringLiteral("OVERDUB"));
    EXPECT_TRUE(looper.undoButton()->isEnabled());
    EXPECT_EQ(looper.mainButton()->face().help, QStringLiteral("Play the loop (Ctrl+L)"));

    const std::pair<QWidget*, MIDIAction> learnable[] = {
        {looper.mainButton(), MIDIAction::looperRecord},
        {looper.stopButton(), MIDIAction::looperStop},
        {looper.undoButton(), MIDIAction::looperUndo},
        {looper.clearButton(), MIDIAction::looperClear},
        {b.trackPanel()->playButton(), MIDIAction::trackPlay},
        {b.trackPanel()->sectionPill(), MIDIAction::trackSection},
    };
    // A control without MIDI learn gives null, and the ASSERT stops there before the target is
    // read.
    for (const auto& [control, action] : learnable) {
        const MIDILearnable* l = midiLearnableOf(control);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->target(), MIDITarget::action(action));
    }
}

TEST_F(TransportBarTest, TheRecorderFollowsAudioRecordingAndItsError) {
    TransportBar& b = bar(1280);
    RecorderPanel& r = *b.recorderPanel();
    EXPECT_FALSE(r.recordButton()->isEnabled());
    // The temporary folder's path stands in the middle of the tip and differs on each run, so the
    // beginning and the end are checked apart.
    EXPECT_TRUE(r.recordButton()->toolTip().startsWith(QStringLiteral("Record what you hear to ")));
    EXPECT_TRUE(r.recordButton()->toolTip().endsWith(QStringLiteral("/Music/Fretvane (Ctrl+Shift+R)")));
    EXPECT_EQ(r.statusLabel()->text(), QStringLiteral("Ready"));
    model->recordError = QStringLiteral("Start audio before recording.");
    EXPECT_EQ(r.statusLabel()->text(), QStringLiteral("Start audio before recording."));
    // A reason longer than the line is cut in its middle, so its start and its end (a folder) both read,
    // and it shows whole in the tip.
    const QString failed = QStringLiteral("Couldn't create /home/player/Music Collection/Fretvane");
    model->recordError = failed;
    const QString shown = r.statusLabel()->shownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Cou"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("vane"))) << shown.toStdString();
    // Measured in the font the label really draws with, as another font could make a text that
    // fits look too wide, or the reverse.
    EXPECT_LE(QFontMetricsF(r.statusLabel()->drawnFont()).horizontalAdvance(shown), r.statusLabel()->width());
    EXPECT_EQ(r.statusLabel()->toolTip(), failed);
    // An error is set just before recording starts, to show that the running time takes the line
    // over from it.
    model->recordError = QStringLiteral("Start audio before recording.");
    model->transport.recordSeconds = 75.6;
    model->transport.recording = true;
    // 75.6 s is one minute and 15.6 s; the fraction is cut off and not rounded, so the line reads
    // 1:15 and not 1:16.
    EXPECT_EQ(r.statusLabel()->text(), QStringLiteral("1:15"));
    EXPECT_TRUE(r.recordButton()->isEnabled());
    EXPECT_TRUE(r.recordButton()->recording());
    model->advanced = true;
    // The choice cannot be changed during a recording but stays readable. Once the recording has
    // stopped, a click on the checked box turns the setting off in the model.
    EXPECT_FALSE(r.diBox()->isEnabled());
    EXPECT_TRUE(r.diBox()->isChecked());
    model->transport.recording = false;
    r.diBox()->click();
    EXPECT_FALSE(model->recordDI());
}

TEST_F(TransportBarTest, NothingLoadedLeavesTheTrackControlsIdle) {
    TransportBar& b = bar(1280);
    TrackPanel& t = *b.trackPanel();
    EXPECT_FALSE(t.playButton()->isEnabled());
    EXPECT_EQ(t.playButton()->face().symbol, QStringLiteral("play.fill"));
    EXPECT_FALSE(t.slider()->isEnabled());
    // The slider counts in milliseconds. With no track its range is kept at 100 and not 0, so it
    // still has a length.
    EXPECT_EQ(t.slider()->maximum(), 100); // 0.1 s
    EXPECT_FALSE(t.timeLabel()->isVisibleTo(&t));
    EXPECT_EQ(t.trackButton()->title(), QStringLiteral("Choose a Track…"));
    EXPECT_EQ(t.trackButton()->plateColour(), Theme::accent());
    EXPECT_TRUE(t.menuTitles().isEmpty());
    EXPECT_FALSE(t.speedControl()->minus()->isEnabled());
    EXPECT_FALSE(t.keyControl()->plus()->isEnabled());
    EXPECT_FALSE(t.leadPill()->isEnabled());
    EXPECT_FALSE(t.sectionPill()->isEnabled());
    EXPECT_FALSE(t.sectionMark()->mark());
    EXPECT_FALSE(t.capturePill()->isVisibleTo(&t));
    // The track button opens the library popover; closing it clears the flag.
    t.trackButton()->click();
    // The flag in the model and the popover follow each other both ways. Here the panel is closed
    // as the player would close it, and the flag has to clear; for the tools below the flag is
    // cleared, and the panel has to go.
    EXPECT_TRUE(model->showTrackLibrary());
    ASSERT_NE(t.libraryPopover()->panel(), nullptr);
    t.libraryPopover()->panel()->close();
    EXPECT_FALSE(model->showTrackLibrary());
    t.toolsPill()->click();
    EXPECT_TRUE(model->showTrackTools());
    ASSERT_NE(t.toolsPopover()->panel(), nullptr);
    model->showTrackTools = false;
    // The panel is not gone the moment the flag clears; it goes once the pending events have been
    // handled.
    test::drainEvents();
    EXPECT_EQ(t.toolsPopover()->panel(), nullptr);
}

// ---- Dropping, seeking, renaming ----

TEST_F(TransportBarTest, ADropLoadsItsFirstTrackPausedAtFullSpeed) {
    TransportBar& b = bar(1280);
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("chords\n");
    }
    // A drop without any audio file starts no load and leaves the model without a track.
    drop(b.trackPanel(), {text});
    EXPECT_FALSE(model->trackLoading());
    EXPECT_EQ(model->trackPath(), std::nullopt);

    const QString mp3 = writeTrack("Take.mp3", {"mp3", "libmp3lame", 44100, 2, 2.0});
    // Speed and key are moved off their defaults first, so that finding 1.0 and 0 afterwards shows
    // that the load put them back.
    model->transport.trackSpeed = 0.75f;
    model->setTrackPitch(3, false);
    // The text file comes first in the list and is passed over; the first file that is a track
    // gets loaded.
    drop(b.trackPanel(), {text, mp3});
    // The load finishes later, through the event loop. Both conditions are needed: "not loading"
    // by itself would also be true where nothing was loaded. If the wait runs out, the model's own
    // error is printed.
    ASSERT_TRUE(test::spinUntil([&] { return !model->trackLoading() && model->trackPath(); }))
        << model->trackError().value_or(QString()).toStdString();
    EXPECT_EQ(model->trackPath(), mp3);
    EXPECT_EQ(model->trackError(), std::nullopt);
    EXPECT_FALSE(model->transport.trackPlaying());
    EXPECT_EQ(model->transport.trackSpeed(), 1.0f);
    EXPECT_EQ(model->transport.trackPitch(), 0);
    EXPECT_EQ(b.trackPanel()->trackButton()->title(), QStringLiteral("Take"));
}

TEST_F(TransportBarTest, MovingTheSliderSeeksAndMovesTheTimeAtOnce) {
    TransportBar& b = bar(1280);
    TrackPanel& t = *b.trackPanel();
    showLoaded(dir.filePath(QStringLiteral("Song.mp3")), 220);
    EXPECT_TRUE(t.slider()->isEnabled());
    // 220 s in the slider's milliseconds.
    EXPECT_EQ(t.slider()->maximum(), 220000);
    EXPECT_EQ(t.timeLabel()->text(), QStringLiteral("0:00 / 3:40"));
    // setValue emits the same valueChanged signal as a drag. Position and time are then checked
    // with no event handled in between: 65000 ms is 65 s, shown as 1:05.
    t.slider()->setValue(65000); // as a drag would
    EXPECT_EQ(model->transport.trackPosition(), 65.0);
    EXPECT_EQ(t.timeLabel()->text(), QStringLiteral("1:05 / 3:40"));
    // The argument is a target and not a step: from 65 s, a target below zero is held at the
    // track's start.
    t.moveSlider(-4);
    EXPECT_EQ(model->transport.trackPosition(), 0.0);
}

TEST_F(TransportBarTest, ReturnInTheRenamePopoverRenamesAndClosesIt) {
    TransportBar& b = bar(1280);
    TrackPanel& t = *b.trackPanel();
    const QString path = dir.filePath(QStringLiteral("Captured 2026-12-17 at 10.00.00.wav"));
    // The record in the clip map is what makes a track renamable, and its name fills the field in
    // place of the file's.
    model->clips.modify([&](ClipMap& clips) { clips[path].name = QStringLiteral("Wish - 01:10"); });
    showLoaded(path, 30);
    EXPECT_EQ(t.menuTitles(),
              QStringList({QStringLiteral("Trim This Track…"), QStringLiteral("Rename This Track…")}));
    // Entries are run by their place in the menu, and 1 is "Rename This Track…".
    t.runMenuEntry(1);
    EXPECT_TRUE(t.renaming());
    ASSERT_NE(t.renameField(), nullptr);
    EXPECT_EQ(t.renameField()->text(), QStringLiteral("Wish - 01:10"));
    // The field opens with the old name in it; selecting the text makes the typed name replace it
    // instead of adding to it.
    t.renameField()->selectAll();
    QTest::keyClicks(t.renameField(), QStringLiteral("Wish, the solo"));
    QTest::keyClick(t.renameField(), Qt::Key_Return);
    EXPECT_FALSE(t.renaming());
    EXPECT_EQ(model->displayName(path), QStringLiteral("Wish, the solo"));
    // The renaming state ends with the Return key itself, while the panel is gone only after the
    // pending events have run.
    test::drainEvents();
    EXPECT_EQ(t.renamePopover()->panel(), nullptr);

    // A file of the player's own without a record offers no renaming; a capture offers nothing.
    showLoaded(dir.filePath(QStringLiteral("Own.mp3")), 30);
    EXPECT_EQ(t.menuTitles(), QStringList({QStringLiteral("Trim This Track…")}));
    model->transport.capturing = true;
    EXPECT_TRUE(t.menuTitles().isEmpty());
}

TEST_F(TransportBarTest, SpeedKeyVocalsAndSectionReachTheModel) {
    TransportBar& b = bar(1280);
    TrackPanel& t = *b.trackPanel();
    showLoaded(dir.filePath(QStringLiteral("Song.mp3")), 200);
    // One step is a tenth: from 100% to 90%. A click on the value between the two buttons goes
    // back to 100%.
    t.speedControl()->minus()->click();
    EXPECT_FLOAT_EQ(model->transport.trackSpeed(), 0.9f);
    EXPECT_EQ(t.speedControl()->face().value, QStringLiteral("90%"));
    t.speedControl()->value()->click();
    EXPECT_FLOAT_EQ(model->transport.trackSpeed(), 1.0f);
    t.keyControl()->plus()->click();
    t.keyControl()->plus()->click();
    EXPECT_EQ(model->transport.trackPitch(), 2);
    // The tools pill takes the accent colour while the key is moved, here by two clicks of one
    // semitone each.
    EXPECT_EQ(t.toolsPill()->face().tint, BarPaint::accent);
    t.keyControl()->value()->click();
    EXPECT_EQ(model->transport.trackPitch(), 0);
    // A lead level that is only reduced already counts as "out" on the pill.
    model->stemLevels = std::map<QString, StemLevel>{{QStringLiteral("lead"), StemLevel::reduced}};
    EXPECT_EQ(t.leadPill()->face().title, QStringLiteral("Vocals Are Out"));
    model->separation = SeparationState{SeparationState::Kind::working, 0.2, {}};
    // While the separation works, the spinning badge stands in the pill's place, so the two are
    // checked together.
    EXPECT_TRUE(t.badge()->isVisibleTo(&t));
    EXPECT_TRUE(t.badge()->spinning());
    EXPECT_FALSE(t.leadPill()->isVisibleTo(&t));
    model->separation = SeparationState{};
    EXPECT_FALSE(t.badge()->spinning());

    model->transport.sectionStart = 30;
    model->transport.sectionEnd = 45;
    EXPECT_EQ(t.sectionPill()->face().title, QStringLiteral("0:30\u20130:45"));
    ASSERT_TRUE(t.sectionMark()->mark());
    // The mark covers the section's share of the track: 45 - 30 = 15 s of 200 s, or 7.5% of the
    // slider's width.
    EXPECT_NEAR(t.sectionMark()->mark()->width(), t.slider()->width() * 15.0 / 200, 1e-9);
    // With a section set, the pill clears it. An end of 0 stands for no section, and the mark goes
    // with it.
    t.sectionPill()->click(); // clears the section
    EXPECT_EQ(model->transport.sectionEnd(), 0);
    EXPECT_FALSE(t.sectionMark()->mark());
    // Looping is on in a new model, so a single click turns it off.
    t.loopPill()->click();
    EXPECT_FALSE(model->transport.trackLooping());
}

// ---- Pictures ----

TEST_F(TransportBarTest, PicturesOfTheBarInItsStates) {
    // A path alone is enough, since the cases put the loaded state into the model directly; no
    // file is written.
    const QString mp3 = dir.filePath(QStringLiteral("Wish You Were Here (live).mp3"));
    struct Case {
        const char* name;
        int width;
        // Runs on a fresh model before the bar is built, so a bar's first drawing already shows
        // the state. Some cases also call showLoaded, which writes to the fixture's own model;
        // that is the object passed in here.
        std::function<void(AppModel&)> set;
    };
    const Case cases[] = {
        {"bar-empty", 1280, [](AppModel&) {}},
        {"bar-playing", 1280,
         [&](AppModel& m) {
             m.clips.modify([&](ClipMap& c) {
                 c[mp3].trimStart = 12;
                 c[mp3].trimEnd = 137.4;
             });
             // The length is that of the trimmed part: 137.4 - 12 = 125.4 s.
             showLoaded(mp3, 125.4);
             m.transport.trackPlaying = true;
             m.transport.trackPosition = 41;
             m.transport.sectionStart = 30;
             m.transport.sectionEnd = 45;
             m.transport.trackPitch = 2;
             m.transport.trackSpeed = 0.75f;
             m.stemLevels = std::map<QString, StemLevel>{{QStringLiteral("lead"), StemLevel::off}};
         }},
        {"bar-capturing", 1280,
         [&](AppModel& m) {
             m.transport.capturing = true;
             m.transport.captureSeconds = 14;
             m.capturePlaying = PlayingTrack{QStringLiteral("Wish You Were Here"), QString(), 74, QString()};
         }},
        {"bar-loading", 1280, [&](AppModel& m) { m.trackLoading = true; }},
        {"bar-failed", 1280, [&](AppModel& m) { m.trackError = QStringLiteral("Couldn't open Broken.mp3"); }},
        {"bar-narrow", 1100,
         [&](AppModel& m) {
             showLoaded(mp3, 125.4);
             // A start is marked and no end is set yet, so this picture shows a section half made,
             // at a width below the roomy layout's.
             m.transport.sectionMark = 20.0;
             m.separation = SeparationState{SeparationState::Kind::working, 0.2, {}};
         }},
        {"bar-looper-recording", 1280,
         [&](AppModel& m) {
             // State 1 is the looper's first recording, with the length growing; it has no
             // position to show yet.
             m.transport.looperState = 1;
             m.transport.looperLength = 12.3;
         }},
        {"bar-looper-overdub", 1280,
         [&](AppModel& m) {
             m.transport.looperState = 3;
             m.transport.looperLength = 8;
             m.transport.looperPosition = 3.2;
             m.transport.canUndo = true;
         }},
        {"bar-recording-di", 1280,
         [&](AppModel& m) {
             m.advanced = true;
             m.transport.recording = true;
             m.transport.recordSeconds = 75.6;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new model. The first TearDown closes the SetUp that the test framework
        // ran, and the framework's own TearDown closes the last SetUp here, so the pairs stay
        // matched and the application's style, palette and font are restored each time.
        TearDown();
        SetUp();
        c.set(*model);
        TransportBar& b = bar(c.width);
        const QImage image = picture(b, c.name);
        // Twice the points: 1280 wide gives 2560 pixels, and the height of 88 gives 176.
        EXPECT_EQ(image.size(), QSize(c.width * 2, 176));
        // The strip is the panel's colour where nothing stands on it.
        EXPECT_EQ(image.pixelColor(2, 170).rgb(), Theme::panel().rgb());
    }
    // The whole window with the empty bar at its foot.
    TearDown();
    // A fresh model for the window. No bar is built in the fixture this time, because the snapshot
    // draws a whole window from the model itself.
    SetUp();
    const QImage window = Snapshot::render(*model, {QStringLiteral("fretvane")});
    const QString shots = qEnvironmentVariable("FRETVANE_SHOTS");
    if (!shots.isEmpty()) window.save(QDir(shots).filePath(QStringLiteral("window-bar.png")));
    // At scale 2 the window measures 1280 by 956 points.
    EXPECT_EQ(window.size(), QSize(2560, 1912));
}

} // namespace
} // namespace fv

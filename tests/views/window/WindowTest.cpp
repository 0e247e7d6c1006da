// The main window on a silent model: its menus driven through their actions, the naming prompts with
// what they start with, the layout in and out of the performance view, and the start-up flags.
#include "ModelTestSupport.h"

#include "core/Localization.h"
#include "kit/LevelMeter.h"
#include "rig/InputOutputStrips.h"
#include "window/ContentSize.h"
#include "window/ContentView.h"
#include "window/LaunchState.h"
#include "window/MainWindow.h"
#include "window/Snapshot.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using fv::AppModel;
using fv::Chord;
using fv::Command;
using fv::MainWindow;
using fv::SongNaming;
namespace LaunchState = fv::LaunchState;

// Each test gets its own temporary folder, model and window, while the engine behind the model is
// shared by the whole process. Tests change the model or trigger a menu action, then read the
// result back from the other side.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        fv::AppServices s;
        // The factory hands out the one shared engine each time, so engine state outlives a test.
        // A test that might start it has to stop it again.
        s.createEngine = [] { return fv::test::sharedEngine(); };
        // Settings, data and music all sit under the temporary folder, so a run neither reads nor
        // changes the files of whoever runs it.
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
        window = std::make_unique<MainWindow>(*model);
    }
    // The window was built on a reference to the model, so it goes first. Some tests have already
    // dropped the window by now, and resetting an empty pointer does nothing.
    void TearDown() override {
        window.reset();
        model.reset();
    }

    QAction& act(Command c) {
        QAction* a = window->action(c);
        EXPECT_NE(a, nullptr);
        return *a;
    }
    // What a person sees of a command: its title and whether it can be chosen.
    QString title(Command c) { return act(c).text(); }
    bool enabled(Command c) { return act(c).isEnabled(); }

    // Searches the whole tree under the window by object name and gives null when nothing matches,
    // so a renamed dialog shows up here.
    QDialog* dialog(const char* name) { return window->findChild<QDialog*>(QString::fromLatin1(name)); }
    // Both naming prompts call their line edit "name", which lets one helper read either of them.
    QString field(QDialog* d) { return d->findChild<QLineEdit*>(QStringLiteral("name"))->text(); }

    // Only the id and the name are set; the rest of the song keeps its defaults.
    fv::Song song(const char* id, const char* name) {
        fv::Song s;
        s.id = id;
        s.name = name;
        return s;
    }

    // Declared first and therefore destroyed last: the folder is removed only after the window and
    // the model are gone.
    QTemporaryDir dir;
    // Shared with the model through its services. It is set up before SetUp runs, which copies the
    // pointer.
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

// The sizes are the content's, under the menu bar: the default, the minimum, and what "--window-size"
// asks for, in the window and in the snapshot alike.
TEST_F(WindowTest, ContentIsTheSizesItShouldBe) {
    // A widget has its final geometry only once it is shown and the pending events are handled, so
    // both come before the first size is read.
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fretvane"));
    EXPECT_EQ(window->content()->size(), QSize(1280, 960));
    EXPECT_EQ(window->content()->minimumSize(), QSize(1100, 720));

    struct Case {
        const char* asked;
        QSize content;
    };
    // The last case asks for less than the minimum in both directions: 800x600 ends as 1100x720.
    // The second sits exactly on the minimum and is kept.
    const Case cases[] = {{"1920x1200", {1920, 1200}}, {"1100x720", {1100, 720}}, {"800x600", {1100, 720}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const QStringList args{QStringLiteral("fretvane"), QStringLiteral("--window-size"),
                               QString::fromLatin1(c.asked)};
        // The snapshot takes the whole argument list, the window below only the text of the value.
        // Both routes have to end at the same content size.
        const std::optional<QSize> snapshot = fv::Snapshot::requestedSize(args);
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(*snapshot, c.content);
        fv::ContentSize::apply(*window, *LaunchState::windowSize(QString::fromLatin1(c.asked)));
        QCoreApplication::processEvents();
        EXPECT_EQ(window->content()->size(), c.content);
    }
    // Without the flag there is no size at all, rather than the default one.
    EXPECT_FALSE(fv::Snapshot::requestedSize({QStringLiteral("fretvane"), QStringLiteral("--tone")}));
}

// The input meter and the two output meters begin and end on the same lines.
TEST_F(WindowTest, StripMetersLineUp) {
    window->show();
    QCoreApplication::processEvents();
    auto* input = window->content()->findChild<fv::InputStrip*>();
    auto* output = window->content()->findChild<fv::OutputStrip*>();
    ASSERT_TRUE(input && output);
    // Gives the top and bottom edge of a meter. The meters sit in different strips, so their own
    // positions can't be compared; mapping to the content puts them in one coordinate system.
    auto span = [this](const QWidget* meter) {
        const QPoint top = meter->mapTo(window->content(), QPoint(0, 0));
        return std::pair(top.y(), top.y() + meter->height());
    };
    EXPECT_EQ(span(input->meter()), span(output->left()));
    EXPECT_EQ(span(input->meter()), span(output->right()));
}

// A level the tick hands the model reaches the meter views while the window is open, and nothing is
// handed to them once it has closed.
TEST_F(WindowTest, TickLevelsReachTheMeters) {
    fv::LevelMeterView meter;
    // The feed is one object for the whole process, so this stand-alone meter hears the same
    // levels as those in the window.
    fv::MeterFeed::shared().registerView(&meter, fv::MeterFeed::Channel::input);
    // Asserted rather than expected, because the next line calls it.
    ASSERT_TRUE(model->meters.feed);
    model->meters.feed(fv::MeterChannel::input, -6.0f);
    // The expected value fits a scale from -60 to +3 that is 63 wide: (-6 + 60) / 63 is about
    // 0.857.
    EXPECT_NEAR(meter.level(), 54.0f / 63.0f, 0.01f);
    // The model lives on after the window, so closing the window has to empty the callback it had
    // installed there.
    window.reset();
    EXPECT_FALSE(model->meters.feed);
}

// Pitch runs from -12 to 12. Each direction is shut off only at its own end, and both need a
// loaded track.
TEST_F(WindowTest, TrackKeyItemsFollowPitchAndTrack) {
    struct Case {
        bool loaded;
        int pitch;
        bool up, down, original;
    };
    // The last case is the odd one: a pitch of 5 with no track can still be set back, so the
    // original key depends on the pitch alone.
    const Case cases[] = {
        {true, 0, true, true, false},   {true, 11, true, true, true},   {true, 12, false, true, true},
        {true, -11, true, true, true},  {true, -12, true, false, true}, {false, 0, false, false, false},
        {false, 5, false, false, true},
    };
    for (const Case& c : cases) {
        // These fields are written with = and read with (). No event loop runs between the write
        // and the checks, so the actions have to follow the change at once.
        model->transport.trackLoaded = c.loaded;
        model->transport.trackPitch = c.pitch;
        SCOPED_TRACE(testing::Message() << "loaded " << c.loaded << " pitch " << c.pitch);
        EXPECT_EQ(enabled(Command::keyUp), c.up);
        EXPECT_EQ(enabled(Command::keyDown), c.down);
        EXPECT_EQ(enabled(Command::originalKey), c.original);
    }
}

TEST_F(WindowTest, KeyItemsMoveThePitchOneStepAndBack) {
    model->transport.trackLoaded = true;
    // Starting at 10 puts the upper limit two steps away: 11 is still free, 12 disables the item.
    model->transport.trackPitch = 10;
    act(Command::keyUp).trigger();
    EXPECT_EQ(model->transport.trackPitch(), 11);
    act(Command::keyUp).trigger();
    EXPECT_EQ(model->transport.trackPitch(), 12);
    EXPECT_FALSE(enabled(Command::keyUp)); // the menu follows at once
    act(Command::keyDown).trigger();
    EXPECT_EQ(model->transport.trackPitch(), 11);
    // Goes from 11 to 0 in one step, not one semitone at a time as the other two items do.
    act(Command::originalKey).trigger();
    EXPECT_EQ(model->transport.trackPitch(), 0);
    EXPECT_FALSE(enabled(Command::originalKey));
}

TEST_F(WindowTest, CaptureNeedsRunningAudioWithComputerAudioOrARunningCapture) {
    struct Case {
        bool running;
        int systemAudio;
        bool capturing;
        bool enabled;
        const char* title;
    };
    // Starting needs both conditions, so only the fourth case allows it. The fifth can be chosen
    // with the audio stopped and no computer audio, because a running capture must always be
    // possible to stop. The title depends on the capturing flag alone.
    const Case cases[] = {
        {false, 0, false, false, "Capture Computer Audio as Backing Track"},
        {false, 1, false, false, "Capture Computer Audio as Backing Track"},
        {true, 0, false, false, "Capture Computer Audio as Backing Track"},
        {true, 1, false, true, "Capture Computer Audio as Backing Track"},
        {false, 0, true, true, "Stop Capturing"},
    };
    for (const Case& c : cases) {
        model->state = c.running ? fv::EngineState::running() : fv::EngineState::stopped();
        // Zeroed first, so that the computer audio field is the only one that differs between
        // cases.
        vn_engine_status s{};
        s.systemAudio = c.systemAudio;
        model->status = s;
        model->transport.capturing = c.capturing;
        SCOPED_TRACE(c.title);
        EXPECT_EQ(enabled(Command::toggleCapture), c.enabled);
        EXPECT_EQ(title(Command::toggleCapture), QString::fromUtf8(c.title));
    }
}

TEST_F(WindowTest, ExportSheetNeedsALineThatIsNotBlankAndNoTextEditing) {
    struct Case {
        const char* text;
        bool editing;
        bool enabled;
    };
    // Line breaks alone count as blank, while a lone section heading is enough to export. The last
    // two cases have the same text and differ only in the editing flag.
    const Case cases[] = {
        {"", false, false},        {"\n\n\n", false, false},  {"[Verse]", false, true},
        {"[C]la la", false, true}, {"[C]la la", true, false},
    };
    for (const Case& c : cases) {
        model->chordBook.sheet = fv::LyricSheet(c.text);
        model->chordBook.editingText = c.editing;
        SCOPED_TRACE(c.text);
        EXPECT_EQ(enabled(Command::exportSheet), c.enabled);
        // The library ignores the text: it stays open to an empty sheet and closes only while the
        // text is being edited.
        EXPECT_EQ(enabled(Command::sheetLibrary), !c.editing);
    }
}

TEST_F(WindowTest, TitlesFollowTheState) {
    EXPECT_EQ(title(Command::toggleAudio), QStringLiteral("Start Audio"));
    model->state = fv::EngineState::running();
    EXPECT_EQ(title(Command::toggleAudio), QStringLiteral("Stop Audio"));

    EXPECT_EQ(title(Command::toggleTuner), QStringLiteral("Show Tuner"));
    act(Command::toggleTuner).trigger();
    EXPECT_TRUE(model->showTuner());
    EXPECT_EQ(title(Command::toggleTuner), QStringLiteral("Hide Tuner"));

    // The title names the page the item would switch to, so "Show the Tone" means that the song
    // page is showing now.
    EXPECT_EQ(title(Command::toggleSongPage), QStringLiteral("Show the Tone"));
    act(Command::toggleSongPage).trigger();
    EXPECT_FALSE(model->chordBook.lyricsVisible());
    EXPECT_EQ(title(Command::toggleSongPage), QStringLiteral("Show the Song"));

    // The section item: start, end, then the whole track once a section is set.
    EXPECT_EQ(title(Command::markSection), QStringLiteral("Mark Section Start"));
    // The fields are set directly, without triggering the item, so this checks only how the title
    // is chosen. The mark stays set when the end arrives, so the end has to win over it.
    model->transport.sectionMark = 3.0;
    EXPECT_EQ(title(Command::markSection), QStringLiteral("Mark Section End"));
    model->transport.sectionEnd = 9.0;
    EXPECT_EQ(title(Command::markSection), QStringLiteral("Play Whole Track"));

    EXPECT_FALSE(enabled(Command::toggleProgression));
    // One bar holding one chord is enough to enable the item; an empty list of bars keeps it off.
    model->chordBook.bars = {{*Chord::parse("C")}};
    EXPECT_TRUE(enabled(Command::toggleProgression));
}

TEST_F(WindowTest, ChordItemsShowThePanelAndOpenThePicker) {
    act(Command::toggleChords).trigger();
    EXPECT_TRUE(model->chordBook.visible());
    EXPECT_EQ(title(Command::toggleChords), QStringLiteral("Hide Chords"));
    act(Command::toggleChords).trigger();
    EXPECT_FALSE(model->chordBook.visible());

    // The panel was closed just above and the progression is now on, so adding a chord has to
    // change all three: open the panel, leave the progression and open the picker.
    model->chordBook.showsProgression = true;
    act(Command::addChord).trigger();
    EXPECT_TRUE(model->chordBook.visible());
    EXPECT_FALSE(model->chordBook.showsProgression());
    EXPECT_TRUE(model->chordBook.pickerOpen());

    for (const char* name : {"C", "G", "Am"})
        model->chordBook.add(*Chord::parse(name));
    // Selection counts from zero, so 2 is the last of the three chords. Next goes from 2 to 0, and
    // previous goes from 0 back to 2. It is set here so the test doesn't depend on where adding
    // chords leaves it.
    model->chordBook.selection = 2;
    act(Command::nextChord).trigger();
    EXPECT_EQ(model->chordBook.selection(), 0); // wraps
    act(Command::previousChord).trigger();
    EXPECT_EQ(model->chordBook.selection(), 2);
}

TEST_F(WindowTest, PerformanceModeHidesAllButThePageUntilEscape) {
    fv::ContentView& content = *window->content();
    // The view is switched while the window is still hidden, so the panels must also stay hidden
    // through the first show.
    act(Command::togglePerformance).trigger();
    EXPECT_TRUE(model->performanceMode());
    EXPECT_TRUE(content.inPerformanceView());
    // A widget reports itself visible only when its window is shown. Without this line the checks
    // for hidden panels would pass whatever the layout did.
    window->show();
    for (const char* name : {"HeaderBar", "InputStrip", "OutputStrip", "TransportBar"})
        EXPECT_FALSE(content.panel(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_TRUE(content.panel(QStringLiteral("LyricsView"))->isVisible());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the content view, so the result doesn't depend on which widget has the
    // focus. The call returns after the event is handled, so the checks can follow directly.
    QCoreApplication::sendEvent(&content, &escape);
    EXPECT_FALSE(model->performanceMode());
    EXPECT_TRUE(content.panel(QStringLiteral("HeaderBar"))->isVisible());

    // Choosing the tone page also ends it.
    act(Command::togglePerformance).trigger();
    // Only the page field is written here; the performance mode has to end as a consequence of it.
    model->chordBook.lyricsVisible = false;
    EXPECT_FALSE(model->performanceMode());
    EXPECT_TRUE(content.panel(QStringLiteral("TonePage"))->isVisible());
    window->hide();
}

TEST_F(WindowTest, ChordPanelIsCompactOnTheSongPage) {
    fv::ContentView& content = *window->content();
    window->show();
    // The panel's height is read right after each change with no events handled in between, so the
    // layout has to be up to date as soon as the field changes.
    QWidget* bar = content.panel(QStringLiteral("ChordBar"));
    EXPECT_FALSE(bar->isVisible());
    model->chordBook.visible = true;
    EXPECT_TRUE(bar->isVisible());
    // Measured while the song page is showing, as the smaller height to compare the tone page
    // with.
    const int compact = bar->height();
    model->chordBook.lyricsVisible = false;
    EXPECT_GT(bar->height(), compact);
    window->hide();
}

TEST_F(WindowTest, SongMenuListsSongsWithTheCurrentOneDisabled) {
    EXPECT_TRUE(window->songActions().isEmpty());
    EXPECT_FALSE(enabled(Command::renameSong));
    EXPECT_FALSE(enabled(Command::closeSong));

    const char* a = "00000000-0000-0000-0000-00000000000A";
    const char* b = "00000000-0000-0000-0000-00000000000B";
    // Replacing the list has to rebuild the menu at once. The actions are asked for again on each
    // line below instead of being kept, since a change to the model may replace them.
    model->songs = std::vector<fv::Song>{song(a, "Blues in A"), song(b, "Rock & Roll")};
    model->currentSongID = QString::fromLatin1(a);
    // The lines below index into the list, so a wrong count ends the test here.
    ASSERT_EQ(window->songActions().size(), 2);
    EXPECT_FALSE(window->songActions()[0]->isEnabled());
    EXPECT_TRUE(window->songActions()[1]->isEnabled());
    EXPECT_EQ(window->songActions()[1]->text(), QStringLiteral("Rock && Roll")); // no mnemonic
    EXPECT_TRUE(enabled(Command::renameSong));

    window->songActions()[1]->trigger();
    EXPECT_EQ(model->currentSongID(), QString::fromLatin1(b));

    act(Command::closeSong).trigger();
    // No current song is an empty optional, not an empty id.
    EXPECT_FALSE(model->currentSongID());
    EXPECT_FALSE(enabled(Command::closeSong));
}

TEST_F(WindowTest, PackItemsOnlyWithTheAdvancedFeatures) {
    model->advanced = false;
    // Without the advanced features the item is gone from the menu, not merely greyed out.
    EXPECT_FALSE(act(Command::installPack).isVisible());
    model->advanced = true;
    EXPECT_TRUE(act(Command::installPack).isVisible());
    EXPECT_FALSE(enabled(Command::exportPack)); // no presets of the player's own
}

TEST_F(WindowTest, ShortcutsUseCtrlAltAndMeta) {
    EXPECT_EQ(act(Command::newEmptySong).shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(act(Command::trackLibrary).shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(act(Command::sheetLibrary).shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    EXPECT_EQ(act(Command::toggleProgression).shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+P")));
    EXPECT_EQ(act(Command::meetingMode).shortcut(), QKeySequence(QStringLiteral("Meta+Ctrl+M")));
    EXPECT_EQ(act(Command::quit).shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    // No two items share a key.
    QList<QKeySequence> seen;
    // Walks all actions under the window, including those that belong to no command, such as the
    // entries that Qt or a widget adds.
    for (QAction* a : window->findChildren<QAction*>()) {
        // Many items have no shortcut, and two empty ones would otherwise count as a clash.
        if (a->shortcut().isEmpty()) continue;
        EXPECT_FALSE(seen.contains(a->shortcut())) << a->shortcut().toString().toStdString();
        seen << a->shortcut();
    }
}

TEST_F(WindowTest, SavePresetAsksForANameUnlessThePresetIsThePlayersOwn) {
    struct Case {
        const char* current; // preset id, or null for none
        const char* field;
    };
    // All three presets have the same name, so only the kind of id can make the difference between
    // the prompts.
    model->presets.modify([](std::vector<fv::Preset>& list) {
        for (const char* id : {"user:1", "pack:p:0", "factory:Clean"}) {
            fv::Preset p;
            p.id = QString::fromLatin1(id);
            p.name = QStringLiteral("Clean");
            list.push_back(p);
        }
    });
    // No preset and an id that matches none both fall back to "My Preset". A factory or pack
    // preset puts "My " before its name, so "Clean" becomes "My Clean".
    const Case cases[] = {
        {nullptr, "My Preset"},
        {"missing", "My Preset"},
        {"factory:Clean", "My Clean"},
        {"pack:p:0", "My Clean"},
    };
    QDialog* prompt = dialog("SavePresetPrompt");
    ASSERT_NE(prompt, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        model->currentPresetID = c.current ? std::optional(QString::fromLatin1(c.current)) : std::nullopt;
        // The prompt opens without blocking: the call returns while it is showing, which lets the
        // test read it and close it.
        act(Command::savePreset).trigger();
        EXPECT_TRUE(prompt->isVisible());
        EXPECT_EQ(field(prompt), QString::fromLatin1(c.field));
        // The same dialog serves each case, so it is closed here and has to fill its field anew
        // the next time it opens.
        prompt->reject();
    }
    // The player's own preset keeps its name without the prefix. This is asked of the function
    // directly, not through the prompt.
    EXPECT_EQ(fv::presetNamePrefill(model->presets(), QStringLiteral("user:1")), QStringLiteral("Clean"));

    // Saving from the prompt makes a preset of the player's own under the typed name.
    model->currentPresetID = QStringLiteral("factory:Clean");
    act(Command::savePreset).trigger();
    // The spaces around the name have to be trimmed: "  Edge  " is stored as "Edge".
    prompt->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("  Edge  "));
    prompt->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    EXPECT_FALSE(prompt->isVisible());
    // Held in a local so that both iterators below come from the same list.
    const auto user = model->userPresets();
    EXPECT_TRUE(std::any_of(user.begin(), user.end(), [](const fv::Preset& p) { return p.name == "Edge"; }));
}

TEST_F(WindowTest, SongNamePromptStartsWithTheCaseItIsFor) {
    const char* id = "00000000-0000-0000-0000-00000000000A";
    model->songs = std::vector<fv::Song>{song(id, "Blues in A")};
    model->currentSongID = QString::fromLatin1(id);
    QDialog* prompt = dialog("SongNamePrompt");
    ASSERT_NE(prompt, nullptr);
    // Read again on each call, because one dialog serves both cases and changes its button text.
    auto button = [&] { return prompt->findChild<QPushButton*>(QStringLiteral("confirm"))->text(); };

    act(Command::renameSong).trigger();
    EXPECT_EQ(model->songNaming(), SongNaming::rename);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Rename Song"));
    EXPECT_EQ(field(prompt), QStringLiteral("Blues in A"));
    EXPECT_EQ(button(), QStringLiteral("Rename"));
    // Plain text keeps a song name that looks like markup from being rendered as markup in the
    // message.
    EXPECT_EQ(prompt->findChild<QLabel*>(QStringLiteral("message"))->textFormat(), Qt::PlainText);

    // Cancelling clears the request and changes nothing else.
    prompt->reject();
    EXPECT_FALSE(model->songNaming());
    EXPECT_EQ(model->currentSong()->name, "Blues in A");

    // Both commands open the same prompt with an empty field, even though a song is current; only
    // renaming starts from its name.
    for (Command c : {Command::newEmptySong, Command::saveAsNewSong}) {
        act(c).trigger();
        EXPECT_EQ(prompt->windowTitle(), QStringLiteral("New Song"));
        EXPECT_EQ(field(prompt), QString());
        EXPECT_EQ(button(), QStringLiteral("Create"));
        prompt->reject();
    }

    act(Command::renameSong).trigger();
    prompt->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral(" Slow Blues "));
    prompt->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    EXPECT_EQ(model->currentSong()->name, "Slow Blues");
    EXPECT_FALSE(model->songNaming());
}

TEST_F(WindowTest, SheetsFollowTheirFields) {
    window->show();
    QDialog* meeting = window->findChild<QDialog*>(QStringLiteral("MeetingViewSheet"));
    ASSERT_NE(meeting, nullptr);
    act(Command::meetingMode).trigger();
    EXPECT_TRUE(meeting->isVisible());
    // Takes the first button found in the sheet, without a name. Another button placed before it
    // would be clicked instead.
    meeting->findChild<QPushButton*>()->click(); // "Done"
    EXPECT_FALSE(model->showMeeting());
    EXPECT_FALSE(meeting->isVisible());

    // The setup guide does not go away by Escape; only its field closes it.
    QDialog* setup = window->findChild<QDialog*>(QStringLiteral("SetupGuideViewSheet"));
    act(Command::setupGuide).trigger();
    EXPECT_TRUE(setup->isVisible());
    setup->reject();
    EXPECT_TRUE(setup->isVisible());
    EXPECT_TRUE(model->showSetup());
    model->showSetup = false;
    EXPECT_FALSE(setup->isVisible());

    // "Skip Setup" finishes the setup; a model that does not persist starts no audio for it.
    act(Command::setupGuide).trigger();
    ASSERT_TRUE(setup->isVisible());
    // The mute lasts as long as the guide is open, and skipping has to lift it again.
    EXPECT_TRUE(model->setupMuted());
    setup->findChild<QPushButton*>(QStringLiteral("left"))->click();
    EXPECT_FALSE(model->showSetup());
    EXPECT_FALSE(setup->isVisible());
    EXPECT_FALSE(model->setupMuted());
    EXPECT_FALSE(model->wantsAudio);
    // The engine is shared with the tests that follow, so it is stopped through the model and then
    // directly as well.
    model->stopAudio();
    vn_engine_stop(fv::test::sharedEngine());
    window->hide();
}

// ---- Start-up flags

TEST_F(WindowTest, EveryMenuTextReadsInChineseAndJapanese) {
    for (const char* code : {"zh-Hans", "ja"}) {
        SCOPED_TRACE(code);
        // The menu texts are made when the window is built, so the old window goes before the
        // language changes and a new one is built after. The model stays the same throughout.
        window.reset();
        ASSERT_TRUE(fv::installTranslations(QString::fromLatin1(code)));
        window = std::make_unique<MainWindow>(*model);
        QStringList shown;
        for (QAction* menu : window->menuBar()->actions())
            shown << menu->text();
        for (const fv::MenuSpec& spec : fv::menus()) {
            const QString english = QString::fromUtf8(spec.title);
            // The menu named after the program reads the same in each language and is left out of
            // the comparison.
            if (english != QStringLiteral("Fretvane")) {
                EXPECT_FALSE(shown.contains(english)) << spec.title;
            }
        }
        for (const fv::MenuSpec& spec : fv::menus())
            for (const fv::MenuRow& row : spec.rows) {
                // Rows without a command have no action to look up.
                if (!row.command) continue;
                const QString english = fv::commandTitle(*model, *row.command);
                // Shows only that the text differs from the English one, not that the translation
                // is right. A command whose title follows the state is checked in its present
                // state alone.
                EXPECT_NE(title(*row.command), english) << english.toStdString();
            }
    }
    // Translations apply to the whole application, so they are taken out again for the tests that
    // compare English titles.
    fv::installTranslations(QStringLiteral("none"));
}

TEST(LaunchFlags, ChordListKeepsOnlyChords) {
    // The empty entry and "xx", which is no chord, are dropped without failing the list, and the
    // order of the rest is kept.
    const std::vector<Chord> chords = LaunchState::chordList(QStringLiteral("C,,G,xx"));
    ASSERT_EQ(chords.size(), 2u);
    EXPECT_EQ(chords[0], *Chord::parse("C"));
    EXPECT_EQ(chords[1], *Chord::parse("G"));
    EXPECT_TRUE(LaunchState::chordList(QString()).empty());
}

TEST(LaunchFlags, WindowSizeNeedsExactlyTwoNumbers) {
    struct Case {
        const char* text;
        std::optional<QSize> size;
    };
    // Empty pieces between the separators are skipped, so "x1280xx960x" still gives two numbers. A
    // fraction is cut to a whole pixel: 1200.4 becomes 1200. Three numbers are refused, not
    // shortened to two, and the multiplication sign in the last case is not the letter x.
    const Case cases[] = {
        {"1280x960", QSize(1280, 960)},
        {"x1280xx960x", QSize(1280, 960)},
        {"1200.4x800", QSize(1200, 800)},
        {"1280", std::nullopt},
        {"1280x960x3", std::nullopt},
        {"wide x 960", std::nullopt},
        {"", std::nullopt},
        {"1280×960", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchState::windowSize(QString::fromUtf8(c.text)), c.size) << c.text;
}

TEST(LaunchFlags, ValuesAreWholeArgumentsAfterTheFirstOccurrence) {
    const QStringList args = {QStringLiteral("fretvane"), QStringLiteral("--chords"),
                              QStringLiteral("C"),        QStringLiteral("--chords"),
                              QStringLiteral("G"),        QStringLiteral("--tone")};
    // The flag occurs twice and the first one counts, so the value is C and not G.
    EXPECT_EQ(LaunchState::value(args, QStringLiteral("--chords")), QStringLiteral("C"));
    // Nothing follows the last argument, so the flag is present but has no value.
    EXPECT_EQ(LaunchState::value(args, QStringLiteral("--tone")), std::nullopt);
    EXPECT_TRUE(LaunchState::has(args, QStringLiteral("--tone")));
    EXPECT_FALSE(LaunchState::has(args, QStringLiteral("--TONE")));
    EXPECT_FALSE(LaunchState::has({QStringLiteral("--tone")}, QStringLiteral("--tone"))); // the program
}

TEST_F(WindowTest, StartUpFlagsActOnlyWithNoAudio) {
    const QStringList without = {QStringLiteral("fretvane"), QStringLiteral("--chords"),
                                 QStringLiteral("C,,G,xx"), QStringLiteral("--advanced")};
    // Without "--no-audio" the call reports false and leaves the model alone, although both other
    // flags are valid.
    EXPECT_FALSE(LaunchState::apply(*model, without, {}));
    EXPECT_TRUE(model->chordBook.chords().empty());

    QStringList with = without;
    with << QStringLiteral("--no-audio") << QStringLiteral("--rig") << QStringLiteral("--window-size")
         << QStringLiteral("1200x800");
    // A default QSize is -1 by -1, which can't be mistaken for a size the hook was given.
    QSize resized;
    LaunchState::Hooks hooks;
    // Captures the local by reference, so the delayed call has to run before the test ends;
    // draining the events below sees to that.
    hooks.resize = [&](QSize s) { resized = s; };
    EXPECT_TRUE(LaunchState::apply(*model, with, hooks));
    ASSERT_EQ(model->chordBook.chords().size(), 2u);
    EXPECT_EQ(model->chordBook.chords()[1], *Chord::parse("G"));
    EXPECT_TRUE(model->chordBook.visible());
    EXPECT_TRUE(model->advanced());
    EXPECT_FALSE(model->chordBook.lyricsVisible());
    EXPECT_TRUE(model->showsFullRig());
    // The resize waits for the next turn of the event loop.
    EXPECT_EQ(resized, QSize());
    fv::test::drainEvents();
    EXPECT_EQ(resized, QSize(1200, 800));

    const QStringList tone = {QStringLiteral("fretvane"), QStringLiteral("--no-audio"),
                              QStringLiteral("--tone")};
    // Runs on the model as the previous call left it, with the full rig on, so the flag has to
    // turn it off.
    LaunchState::apply(*model, tone, {});
    EXPECT_FALSE(model->showsFullRig());
}

TEST_F(WindowTest, SnapshotFrameGrowsWithTheChordPanelUnderTheRig) {
    const QImage plain = fv::Snapshot::render(*model, {QStringLiteral("fretvane")});
    // In pixels at a ratio of 2, so the frame is 1280 by 956 in the window's own units.
    EXPECT_EQ(plain.size(), QSize(2560, 1912));
    EXPECT_EQ(plain.devicePixelRatio(), 2.0);
    const QImage chords = fv::Snapshot::render(
        *model, {QStringLiteral("fretvane"), QStringLiteral("--chords"), QStringLiteral("C,G,D")});
    // The panel adds height only: 2264 / 2 is 1132, which is 176 more than the 956 of the plain
    // frame.
    EXPECT_EQ(chords.size(), QSize(2560, 2264));
    // Rendering applies the chord flag to the model itself, here without "--no-audio" in the list,
    // and the chords remain after the image is made.
    EXPECT_EQ(model->chordBook.chords().size(), 3u);
}

} // namespace

// What the transport bar shows and what its clicks do, as tables over the pure rules: the clock text, the
// looper by state, the recorder's status, the track button's title, help, look and menu, the pills, the
// speed and key steppers, the vocals and section pills and the section's mark.
#include "track/TransportFaces.h"
#include "core/AppModel.h"
#include "core/Localization.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace fv;
using BP = BarPaint;

// The expected texts hold characters such as … and –, so they are decoded as UTF-8 and not as
// Latin-1.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

class TransportFacesTest : public ::testing::Test {
protected:
    // The tables compare English wording, so the language is set before each test and doesn't
    // depend on the machine's own.
    void SetUp() override { installTranslations(QStringLiteral("none")); }
};

TEST_F(TransportFacesTest, TimeStringFloorsAndNeverGoesBelowZero) {
    // Fractions are dropped, not rounded, so 59.999 stays 0:59. Minutes run on past an hour:
    // 3725.4 s is 62 * 60 + 5, shown as 62:05. Negative and NaN times read as zero.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},  {0.99, "0:00"}, {-5, "0:00"},      {59.999, "0:59"},
        {60, "1:00"}, {75.6, "1:15"}, {3725.4, "62:05"}, {NAN, "0:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(timeString(seconds), q(text)) << seconds;
}

TEST_F(TransportFacesTest, AFractionIsHeldToTheBar) {
    EXPECT_EQ(filledFraction(1.7), 1.0);
    EXPECT_EQ(filledFraction(-0.2), 0.0);
    EXPECT_EQ(filledFraction(0.5), 0.5);
    // NaN compares false with both ends of a range, so plain clamping would let it through to the
    // painted bar. It has to be turned into 0 explicitly.
    EXPECT_EQ(filledFraction(NAN), 0.0);
}

// The shortcut is part of each help text, so changing a menu key means changing these strings as
// well.
TEST_F(TransportFacesTest, HelpTextsNameTheMenusKeys) {
    EXPECT_EQ(Looper::mainButton(0).help, q("Record a loop (Ctrl+L)"));
    EXPECT_EQ(Looper::stopButton(2).help, q("Stop the loop (Ctrl+Shift+L)"));
    EXPECT_EQ(TrackFaces::speedControl(1, true).lowerHelp, q("Slower, without changing the pitch (Ctrl+-)"));
    // The folder is named while idle, when it tells where the file will go, and left out once
    // recording runs.
    EXPECT_EQ(Recorder::recordHelp(false, q("~/Music/Fretvane")),
              q("Record what you hear to ~/Music/Fretvane (Ctrl+Shift+R)"));
    EXPECT_EQ(Recorder::recordHelp(true, q("~/Music/Fretvane")), q("Stop recording (Ctrl+Shift+R)"));
}

// ---- Looper ----

TEST_F(TransportFacesTest, TheLooperByState) {
    struct Case {
        int32_t state;
        const char* text;
        BP colour;
        const char* symbol;
        BP fill;
        const char* help;
        bool stop, clear;
    };
    // States 0 to 4 are the known ones. State 9 shows what an unknown number falls back to, and
    // each rule falls back on its own: the text and colour are those of an empty looper, but the
    // main button offers play and both stop and clear are enabled. A stopped loop can be cleared
    // but not stopped again.
    const Case cases[] = {
        {0, "EMPTY", BP::secondary, "record.circle", BP::bad, "Record a loop (Ctrl+L)", false, false},
        {1, "RECORDING", BP::bad, "play.fill", BP::ok, "Close the loop and play it (Ctrl+L)", true, true},
        {2, "PLAYING", BP::ok, "plus", BP::accent, "Overdub a new layer (Ctrl+L)", true, true},
        {3, "OVERDUB", BP::accent, "play.fill", BP::ok, "Play the loop (Ctrl+L)", true, true},
        {4, "STOPPED", BP::secondary, "play.fill", BP::ok, "Play the loop (Ctrl+L)", false, true},
        {9, "EMPTY", BP::secondary, "play.fill", BP::ok, "Play the loop (Ctrl+L)", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(Looper::stateText(c.state), q(c.text));
        EXPECT_EQ(Looper::stateColour(c.state), c.colour);
        const BarFace main = Looper::mainButton(c.state);
        EXPECT_EQ(main.symbol, q(c.symbol));
        EXPECT_EQ(main.fill, c.fill);
        EXPECT_EQ(main.tint, BP::ink);
        EXPECT_TRUE(main.enabled);
        EXPECT_EQ(main.help, q(c.help));
        EXPECT_EQ(Looper::stopButton(c.state).enabled, c.stop);
        EXPECT_EQ(Looper::clearButton(c.state).enabled, c.clear);
        // Undo/redo works in overdub alone when there is nothing to take back or put back.
        EXPECT_EQ(Looper::undoButton({.state = c.state}).enabled, c.state == 3);
    }
}

// Undo and redo share one button. It turns into redo just when there is something to put back and
// nothing to take back. With both possible, undo wins.
TEST_F(TransportFacesTest, UndoAgainstRedo) {
    struct Case {
        bool canUndo, canRedo;
        const char* symbol;
        const char* help;
        bool enabled;
    };
    const Case cases[] = {
        {false, false, "arrow.uturn.backward", "Undo the last layer (Ctrl+Alt+L)", false},
        {true, false, "arrow.uturn.backward", "Undo the last layer (Ctrl+Alt+L)", true},
        {false, true, "arrow.uturn.forward", "Redo the last layer (Ctrl+Alt+L)", true},
        {true, true, "arrow.uturn.backward", "Undo the last layer (Ctrl+Alt+L)", true},
    };
    for (const Case& c : cases) {
        // State 2 is used because overdub enables the button whatever the two flags say, which
        // would hide the disabled row.
        const BarFace b = Looper::undoButton({.state = 2, .canUndo = c.canUndo, .canRedo = c.canRedo});
        EXPECT_EQ(b.symbol, q(c.symbol)) << c.canUndo << c.canRedo;
        EXPECT_EQ(b.help, q(c.help));
        EXPECT_EQ(b.enabled, c.enabled);
    }
}

TEST_F(TransportFacesTest, TheLoopersBarAndTime) {
    struct Case {
        Looper::Facts facts;
        double progress;
        const char* time;
    };
    // The bar's meaning changes with the state. While recording it is length over the longest
    // loop, 15 / 60 = 0.25. While playing it is position over length, 2 / 8 = 0.25. An empty loop
    // of length 0 gives 0 instead of a division by zero. The limit is floored in its text, so 59.9
    // reads as 59 s.
    const Case cases[] = {
        {{.state = 0, .max = 60}, 0, "Up to 60 s"},
        {{.state = 0, .max = 59.9}, 0, "Up to 59 s"},
        {{.state = 1, .length = 15, .max = 60}, 0.25, "15.0 s"},
        // A longest loop under a second counts as one.
        {{.state = 1, .length = 0.5, .max = 0.2}, 0.5, "0.5 s"},
        {{.state = 2, .position = 2, .length = 8, .max = 60}, 0.25, "2.0 / 8.0 s"},
        {{.state = 4, .position = 3, .length = 0, .max = 60}, 0, "3.0 / 0.0 s"},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Looper::progress(c.facts), c.progress) << c.time;
        EXPECT_EQ(Looper::timeText(c.facts), q(c.time));
    }
}

// ---- Recorder ----

TEST_F(TransportFacesTest, TheRecordersStatusAndButton) {
    const std::optional<QString> error = q("Start audio before recording.");
    // The same error and time are passed to both calls, so the order is visible: a running
    // recording shows its clock and hides the error, and once it stops the error comes before the
    // ready text.
    EXPECT_EQ(Recorder::status(true, 75.6, error), (Recorder::Status{q("1:15"), BP::bad}));
    EXPECT_EQ(Recorder::status(false, 75.6, error), (Recorder::Status{*error, BP::warn}));
    EXPECT_EQ(Recorder::status(false, 0, std::nullopt), (Recorder::Status{q("Ready"), BP::secondary}));
    // Either argument alone enables the button, and it is off when both are false.
    EXPECT_FALSE(Recorder::recordEnabled(false, false));
    EXPECT_TRUE(Recorder::recordEnabled(true, false));
    EXPECT_TRUE(Recorder::recordEnabled(false, true));
    // The home folder is shortened to a tilde when it matches a whole path component. /home/annie
    // begins with the same letters as /home/ann but is another folder and stays as it is. With /
    // as home nothing is shortened, and a trailing slash is dropped.
    EXPECT_EQ(Recorder::shownFolder(q("/home/ann/Music/Fretvane"), q("/home/ann")), q("~/Music/Fretvane"));
    EXPECT_EQ(Recorder::shownFolder(q("/home/annie/Music"), q("/home/ann")), q("/home/annie/Music"));
    EXPECT_EQ(Recorder::shownFolder(q("/srv/music/"), q("/")), q("/srv/music"));
}

// ---- Track button ----

TrackFaces::Facts loadedTrack() {
    // The facts are returned by value, so a test can change its copy without touching another's.
    // The length of 220 s reads as 3:40 further down.
    TrackFaces::Facts f;
    f.loaded = true;
    f.name = q("Song");
    f.path = q("/music/Song.mp3");
    f.length = 220;
    f.displayName = q("Song");
    return f;
}

TEST_F(TransportFacesTest, TheTrackTitleInItsOrder) {
    using F = TrackFaces::Facts;
    // Builds a row from a loaded track with one change made to it, so the row shows just what
    // differs.
    auto with = [](auto change) {
        F f = loadedTrack();
        change(f);
        return f;
    };
    struct Case {
        F facts;
        const char* title;
        TrackFaces::Look look;
    };
    using L = TrackFaces::Look;
    // Loading comes before an error in the title, an error before the computer audio error, and
    // that before the track's name. The look is decided separately: a row that is loading with an
    // old error reads "Loading…" but is still painted as a warning, while loading alone is plain.
    // Capturing starts as waiting, and shows a clock once seconds have come in.
    const Case cases[] = {
        {F{}, "Choose a Track…", L::inviting},
        {loadedTrack(), "Song", L::plain},
        {with([](F& f) { f.loading = true, f.error = q("Couldn't open Old.mp3"); }), "Loading…", L::warning},
        {with([](F& f) { f.error = q("Couldn't open Song.mp3"), f.macAudioError = q("No tap"); }),
         "Couldn't open Song.mp3", L::warning},
        {with([](F& f) { f.macAudioError = q("No tap"); }), "No tap", L::warning},
        {F{.loading = true}, "Loading…", L::plain},
        {with([](F& f) { f.capturing = true; }), "Waiting for sound…", L::warning},
        {with([](F& f) { f.capturing = true, f.captureSeconds = 3.4; }), "Capturing 0:03", L::warning},
        {with([](F& f) {
             // A known playing track replaces the capture clock. The empty artist leaves no dash
             // behind, and 83.7 s is floored to 01:23.
             f.capturing = true, f.captureSeconds = 3;
             f.capturePlaying = PlayingTrack{q("Wish"), q(""), 83.7, q("player")};
         }),
         "Capturing: Wish (01:23)", L::warning},
        {with([](F& f) {
             f.capturing = true;
             // This time has an hours part, so 3725 s is 1:02:05 here, unlike timeString(), which
             // gives 62:05.
             f.capturePlaying = PlayingTrack{q("Wish"), q("Band"), 3725, q("player")};
         }),
         "Capturing: Wish - Band (1:02:05)", L::warning},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrackFaces::title(c.facts), q(c.title));
        EXPECT_EQ(TrackFaces::look(c.facts), c.look) << c.title;
    }
    // Each look maps to one colour for the content and one for the plate behind it, so a new look
    // needs an entry in both functions.
    EXPECT_EQ(TrackFaces::content(L::inviting), BP::ink);
    EXPECT_EQ(TrackFaces::plate(L::inviting), BP::accent);
    EXPECT_EQ(TrackFaces::content(L::warning), BP::bad);
    EXPECT_EQ(TrackFaces::plate(L::warning), BP::wash);
    EXPECT_EQ(TrackFaces::content(L::plain), BP::text);
}

TEST_F(TransportFacesTest, TheTrackHelpLines) {
    const QString base = q("Choose a backing track: played lately, your tracks folder, or any file");
    // With no track there is nothing to trim or rename, so the path and the right-click line are
    // left out.
    EXPECT_EQ(TrackFaces::titleHelp({}), base);

    TrackFaces::Facts f = loadedTrack();
    // The lines come in a fixed order, joined by line breaks: path, general help, right-click
    // hint. A clip adds its song line before the path and its trim line after it.
    EXPECT_EQ(TrackFaces::titleHelp(f),
              QStringList({q("/music/Song.mp3"), base, q("Right-click to trim or rename it.")}).join('\n'));
    EXPECT_FALSE(TrackFaces::showsScissors(f));

    // A clip of a song with its place, keeping 10.0 ... 135.4 s: 125.4 s read as 2:05.
    ClipInfo clip;
    clip.song = q("Wish");
    clip.artist = q("Band");
    // The place shown is that of the trimmed start within the song: 60 + 10 = 70 s, or 01:10.
    clip.position = 60;
    clip.trimStart = 10;
    clip.trimEnd = 135.4;
    f.clip = clip;
    EXPECT_EQ(TrackFaces::titleHelp(f), QStringList({q("Wish · Band · 01:10"), q("/music/Song.mp3"),
                                                     q("Trimmed: 2:05 of the file is played."), base,
                                                     q("Right-click to trim or rename it.")})
                                            .join('\n'));
    EXPECT_TRUE(TrackFaces::showsScissors(f));
    // A trim that ends before it starts keeps nothing.
    f.clip->trimEnd = 5;
    // The clip is still set, so the scissors depend on a trim that keeps something and not on a
    // clip being there.
    EXPECT_FALSE(TrackFaces::showsScissors(f));
}

TEST_F(TransportFacesTest, TheTrackMenu) {
    using E = TrackFaces::MenuEntry;
    TrackFaces::Facts f = loadedTrack();
    // Trimming is offered for a loaded track in any case, while renaming has to be allowed by its
    // own flag.
    EXPECT_EQ(TrackFaces::menuEntries(f), std::vector<E>{E::trim});
    f.canRename = true;
    EXPECT_EQ(TrackFaces::menuEntries(f), (std::vector<E>{E::trim, E::rename}));
    // A capture empties the menu even though the track is loaded and may be renamed.
    f.capturing = true;
    EXPECT_TRUE(TrackFaces::menuEntries(f).empty());
    EXPECT_TRUE(TrackFaces::menuEntries({}).empty());
    f = loadedTrack();
    // The name and path are still filled in here, so this shows that the loaded flag decides and
    // not leftover text.
    f.loaded = false;
    EXPECT_TRUE(TrackFaces::menuEntries(f).empty());
    EXPECT_EQ(TrackFaces::menuTitle(E::rename), q("Rename This Track…"));
}

TEST_F(TransportFacesTest, PlayTimeAndSlider) {
    // Default facts mean no track: the play button keeps its symbol but is disabled and washed
    // out, and no time is shown.
    TrackFaces::Facts f;
    const BarFace idle = TrackFaces::playButton(f);
    EXPECT_FALSE(idle.enabled);
    EXPECT_EQ(idle.fill, BP::wash);
    EXPECT_EQ(idle.symbol, q("play.fill"));
    EXPECT_FALSE(TrackFaces::showsTime(f));
    f = loadedTrack();
    f.playing = true;
    f.position = 65;
    // The whole face is compared at once, so a change in any of its fields fails here, including a
    // title where none is expected.
    EXPECT_EQ(TrackFaces::playButton(f),
              (BarFace{q("pause.fill"), std::nullopt, BP::ink, BP::ok, BP::none, true, q("Pause (Ctrl+P)")}));
    EXPECT_EQ(TrackFaces::timeText(f), q("1:05 / 3:40"));
    EXPECT_TRUE(TrackFaces::showsTime(f));
    // The track is still loaded, but its time gives way while a capture runs.
    f.capturing = true;
    EXPECT_FALSE(TrackFaces::showsTime(f));
    // The slider's end never falls to 0 with its start also there, so an unknown length still
    // leaves a range to draw. A real length is passed on unchanged.
    EXPECT_EQ(TrackFaces::sliderEnd(0), 0.1);
    EXPECT_EQ(TrackFaces::sliderEnd(220), 220);
    // A seek before the start is held to 0, and times from 0 up go through unchanged.
    EXPECT_EQ(TrackFaces::seekTarget(-3), 0);
    EXPECT_EQ(TrackFaces::seekTarget(0), 0);
    EXPECT_EQ(TrackFaces::seekTarget(12.5), 12.5);
    EXPECT_EQ(TrackFaces::loopPill(true).tint, BP::accent);
    EXPECT_EQ(TrackFaces::loopPill(false).help, q("Playing once (click to loop)"));
}

TEST_F(TransportFacesTest, ADropLoadsItsFirstTrack) {
    // The first file with a track extension wins, even when others follow. The extension is
    // matched without regard to case, and the path comes back exactly as it was dropped.
    EXPECT_EQ(TrackFaces::droppedTrack({q("/a/notes.txt"), q("/a/Song.MP3"), q("/a/b.wav")}),
              q("/a/Song.MP3"));
    EXPECT_EQ(TrackFaces::droppedTrack({q("/a/notes.txt")}), std::nullopt);
    // A file simply called mp3 has no dot and so no extension, and is not taken for a track.
    EXPECT_EQ(TrackFaces::droppedTrack({q("/a/mp3")}), std::nullopt);
    EXPECT_EQ(TrackFaces::droppedTrack({}), std::nullopt);
}

// ---- Pills of the first row ----

TEST_F(TransportFacesTest, ComputerAudioCaptureAndTools) {
    TrackFaces::SourceFacts f;
    // The second argument says whether there is room for a title. Without it the pill keeps its
    // symbol and drops the words.
    EXPECT_EQ(TrackFaces::macAudioPill(f, true).tint, BP::text);
    EXPECT_EQ(TrackFaces::macAudioPill(f, true).title, q("Computer Audio"));
    EXPECT_EQ(TrackFaces::macAudioPill(f, false).title, std::nullopt);
    f.macAudioEnabled = true;
    // Two stages are told apart by tint: accent when computer audio is switched on, and ok once
    // sound arrives as well.
    EXPECT_EQ(TrackFaces::macAudioPill(f, true).tint, BP::accent);
    EXPECT_EQ(TrackFaces::macAudioPill(f, true).fill, BP::okWash);
    f.macAudioSignal = true;
    EXPECT_EQ(TrackFaces::macAudioPill(f, true).tint, BP::ok);

    // No capture without the tap, unless one runs.
    EXPECT_FALSE(TrackFaces::capturePill(f, true));
    f.audioRunning = true;
    f.systemAudio = true;
    ASSERT_TRUE(TrackFaces::capturePill(f, true));
    EXPECT_EQ(TrackFaces::capturePill(f, true)->title, q("Capture"));
    // Audio is turned off again before the capture flag is set, so the pill is there because of
    // the capture alone. Without this exception a running capture would lose the button that stops
    // it.
    f.audioRunning = false;
    f.capturing = true;
    ASSERT_TRUE(TrackFaces::capturePill(f, true));
    EXPECT_EQ(TrackFaces::capturePill(f, true)->symbol, q("stop.fill"));
    EXPECT_EQ(TrackFaces::capturePill(f, true)->outline, BP::badLine);
    EXPECT_EQ(TrackFaces::capturePill(f, false)->title, std::nullopt);

    EXPECT_EQ(TrackFaces::toolsPill(f, true).tint, BP::text);
    f.pitch = -1;
    // A key change in either direction marks the tools as in use, so a negative pitch has to count
    // too.
    EXPECT_EQ(TrackFaces::toolsPill(f, true).tint, BP::accent);
    // The pitch goes back to 0 so that the reduced parts are what lights the pill in the last
    // check.
    f.pitch = 0;
    f.stemsReduced = true;
    EXPECT_EQ(TrackFaces::toolsPill(f, true).tint, BP::accent);
}

TEST_F(TransportFacesTest, ToolsHelp) {
    // The help ends with this text in every case below, and what is in use is put in front of it.
    const QString base =
        q("Track tools: change the key, take out the vocals and lead to play in their place, "
          "find the chords (Ctrl+Alt+T)");
    const SeparationState idle;
    // The 0.3 is how far the separation has come. It does not appear in the help, which just says
    // that it is running.
    const SeparationState working{SeparationState::Kind::working, 0.3, {}};
    EXPECT_EQ(TrackFaces::toolsHelp(0, idle, false), base);
    EXPECT_EQ(TrackFaces::toolsHelp(2, idle, true), q("Key +2, parts turned down. ") + base);
    // The parts are turned down here as well, but a running separation takes that phrase's place,
    // so the two don't appear together.
    EXPECT_EQ(TrackFaces::toolsHelp(2, working, true), q("Key +2, separating…. ") + base);
    // A lowered key is written with the true minus sign U+2212 and not a hyphen, so a comparison
    // with an ordinary "-3" would fail.
    EXPECT_EQ(TrackFaces::toolsHelp(-3, idle, false), q("Key \u22123. ") + base);
    EXPECT_EQ(TrackFaces::toolsHelp(0, working, false), q("separating…. ") + base);
}

// ---- Speed and key ----

TEST_F(TransportFacesTest, TheSevenSpeedsAndTheirLimits) {
    // These texts run in step with AppModel::trackSpeeds, from fastest to slowest. A speed added
    // there needs a text here, or the loop reads past the end of this array.
    const char* texts[] = {"100%", "90%", "80%", "75%", "70%", "60%", "50%"};
    for (size_t i = 0; i < AppModel::trackSpeeds.size(); ++i) {
        const float speed = AppModel::trackSpeeds[i];
        const TrackFaces::Stepper s = TrackFaces::speedControl(speed, true);
        EXPECT_EQ(s.value, q(texts[i]));
        // Full speed is the first entry: it counts as not moved and can't be raised. The last
        // entry, 50%, is the one that can't be lowered.
        EXPECT_EQ(s.moved, i != 0) << texts[i];
        EXPECT_EQ(s.canRaise, i != 0) << texts[i];
        EXPECT_EQ(s.canLower, i != 6) << texts[i];
        EXPECT_EQ(s.symbol, q("speedometer"));
    }
    // Halves away from zero (0.625 is exact in single precision).
    EXPECT_EQ(TrackFaces::speedText(0.625f), q("63%"));
    // 75% could go both ways, so the stepper is off because of the second argument and not because
    // of a limit.
    const TrackFaces::Stepper off = TrackFaces::speedControl(0.75f, false);
    EXPECT_FALSE(off.enabled);
}

TEST_F(TransportFacesTest, TheKeyAndItsLimits) {
    struct Case {
        int pitch;
        const char* value;
        bool lower, raise;
    };
    // The key runs from -12 to +12 semitones, and just the step that would leave the range is
    // disabled: at +12 raising is off, while at -11 both directions still work. Zero is written
    // without a sign.
    const Case cases[] = {
        {0, "Key 0", true, true},          {2, "Key +2", true, true},          {12, "Key +12", true, false},
        {-11, "Key \u221211", true, true}, {-12, "Key \u221212", false, true},
    };
    for (const Case& c : cases) {
        const TrackFaces::Stepper s = TrackFaces::keyControl(c.pitch, true);
        EXPECT_EQ(s.value, q(c.value));
        EXPECT_EQ(s.moved, c.pitch != 0);
        EXPECT_EQ(s.canLower, c.lower) << c.value;
        EXPECT_EQ(s.canRaise, c.raise) << c.value;
        // The key stepper has no symbol, unlike the speed stepper with its speedometer.
        EXPECT_FALSE(s.symbol);
    }
    EXPECT_EQ(TrackFaces::keyControl(0, true).raiseHelp, q("Up a semitone (Ctrl+Alt+=)"));
}

// ---- Vocals and section ----

TEST_F(TransportFacesTest, TheVocalsPill) {
    // The title names the action while the vocals are in and the state once they are out, so the
    // click's effect in the second case is told by the help.
    const BarFace in = TrackFaces::leadPill({.loaded = true}, true);
    EXPECT_EQ(in.title, q("Take Out Vocals"));
    EXPECT_EQ(in.symbol, q("mic.slash"));
    EXPECT_EQ(in.fill, BP::wash);
    const BarFace out = TrackFaces::leadPill({.loaded = true, .out = true}, true);
    EXPECT_EQ(out.title, q("Vocals Are Out"));
    EXPECT_EQ(out.symbol, q("mic.slash.fill"));
    EXPECT_EQ(out.fill, BP::accent);
    EXPECT_EQ(out.tint, BP::ink);
    EXPECT_EQ(out.help,
              q("The vocals and the lead are out of the track. Click to bring them back (Ctrl+Shift+V)."));
    // In the narrow form the title goes, and the symbol and colours are left to show the state.
    EXPECT_EQ(TrackFaces::leadPill({.out = true}, false).title, std::nullopt);
    // Without a loaded track there are no vocals to take out, so the pill is disabled.
    EXPECT_FALSE(TrackFaces::leadPill({}, false).enabled);
}

TEST_F(TransportFacesTest, TheSectionPillInBothWidths) {
    using S = TrackFaces::SectionFacts;
    struct Case {
        S facts;
        const char* roomy;
        const char* narrow;
        const char* symbol;
        BP tint, fill, outline;
        const char* help;
    };
    // The rows follow the clicks in order: nothing set, the start marked, both ends set. A third
    // click clears the section, hence the xmark. The narrow form shortens the first two titles to
    // A–B and A–?, but a finished section shows its times in both widths, since 0:30–0:45 is
    // already short.
    const Case cases[] = {
        {S{.loaded = true, .length = 200}, "Set Loop Start", "A\u2013B", "arrow.left.and.right", BP::text,
         BP::wash, BP::none, "Loop a section: click at its start, then again at its end (Ctrl+B)"},
        {S{.loaded = true, .mark = 30.0, .length = 200}, "Set Loop End", "A\u2013?", "arrow.left.and.right",
         BP::accent, BP::wash, BP::accent, "Section starts at 0:30. Click again where it should end."},
        {S{.loaded = true, .start = 30, .end = 45, .length = 200}, "0:30\u20130:45", "0:30\u20130:45",
         "xmark", BP::ink, BP::accent, BP::none, "Looping 0:30\u20130:45. Click to play the whole track."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roomy);
        // The second argument chooses between the wide and narrow titles. The other fields are
        // checked on the wide form.
        const BarFace wide = TrackFaces::sectionPill(c.facts, true);
        EXPECT_EQ(wide.title, q(c.roomy));
        EXPECT_EQ(TrackFaces::sectionPill(c.facts, false).title, q(c.narrow));
        EXPECT_EQ(wide.symbol, q(c.symbol));
        EXPECT_EQ(wide.tint, c.tint);
        EXPECT_EQ(wide.fill, c.fill);
        EXPECT_EQ(wide.outline, c.outline);
        EXPECT_EQ(wide.help, q(c.help));
        EXPECT_TRUE(wide.enabled);
    }
    // With no track there is nothing to loop, so the pill can't be clicked.
    EXPECT_FALSE(TrackFaces::sectionPill({}, true).enabled);
}

TEST_F(TransportFacesTest, TheSectionMark) {
    using S = TrackFaces::SectionFacts;
    // A track without a mark or a section draws nothing.
    EXPECT_FALSE(TrackFaces::sectionMarkRect(S{.length = 200}, 400));
    // A position can't be scaled against a length of 0, so no mark is drawn even though one is
    // set.
    EXPECT_FALSE(TrackFaces::sectionMarkRect(S{.mark = 3.0, .length = 0}, 400));
    // Times are scaled to the bar's width: 50 / 200 * 400 = 100. A lone start mark has no length
    // of its own and is drawn 2 points wide.
    EXPECT_EQ(TrackFaces::sectionMarkRect(S{.mark = 50.0, .length = 200}, 400), QRectF(100, 0, 2, 2));
    // The section begins at 30 / 200 * 400 = 60 and its 15 s cover 15 / 200 * 400 = 30 points.
    EXPECT_EQ(TrackFaces::sectionMarkRect(S{.start = 30, .end = 45, .length = 200}, 400),
              QRectF(60, 0, 30, 2));
    // A very short section is still 2 points wide.
    EXPECT_EQ(TrackFaces::sectionMarkRect(S{.start = 100, .end = 100.1, .length = 200}, 400),
              QRectF(200, 0, 2, 2));
}

} // namespace

// The scroll controls and the follow chip as a player meets them: the play button's faces and what it
// toggles, which setting stands in the slot as lines are tied and untied, the metre menu's checkmarks, the
// tempo at its ends, clearing the alignment while the track is being listened to, the chip's forms and
// menu, and the sync marks' times and menus.
#include "sheetpage/ScrollControls.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "core/Localization.h"
#include "sheetpage/FollowChip.h"
#include "sheetpage/SheetPageState.h"
#include "track/TrackAudio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace fv;
using fv::test::drainEvents;
using fv::test::sharedEngine;

// The controls are tested as data, without drawing them. The tests named Faces and Marks feed
// plain values to static functions and compare the texts, symbols and flags that come back. The
// fixture tests set up an AppModel and a page on it, act through the same calls the controls use,
// and then work the face, slot or menu out again from the changed state. Nothing is kept between
// two such calls, so each expectation shows the state at that moment. A track is only a path and a
// flag set by hand.
const char* const kSheet = "[Verse]\n"
                           "There [Am]is a [C]house\n"
                           "\n"
                           "In New [D]Orleans";
// No test creates this file. The path serves as a name: a sync counts only while the track it was
// made for is the model's current one.
const char* const kTrack = "/music/House.wav";

class ScrollControlsTest : public ::testing::Test {
protected:
    // The settings and data folders lie in a temporary folder that is new for each test, so every
    // test starts from the same state. The page is built on the model and must come after it.
    void SetUp() override {
        installTranslations(QStringLiteral("none"));
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = std::make_shared<fv::test::ManualClock>();
        model = std::make_unique<AppModel>(false, s);
        page = std::make_unique<SheetPageState>(*model, true);
        page->appear();
        model->chordBook.lyrics = std::string(kSheet);
    }
    // The page goes before the model it was built on. The shared engine lives on into the next
    // test, so it is stopped, and the events still queued are run here.
    void TearDown() override {
        page.reset();
        model.reset();
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    // The two values are set by hand because they are used separately: the path decides whether a
    // sync belongs to the track, and the flag tells the controls that one is loaded. Later tests
    // clear one and leave the other.
    void loadTrack() {
        model->trackPath = QString::fromLatin1(kTrack);
        model->transport.trackLoaded = true;
    }
    SheetSync syncWith(std::initializer_list<std::pair<int, double>> anchors,
                       std::initializer_list<std::pair<int, double>> suggestions = {},
                       const char* track = kTrack) {
        SheetSync sync;
        sync.track = track;
        for (auto [line, time] : anchors)
            sync.place(line, "", time, SyncAnchor::Source::tapped);
        // Anchors go through place(), as a tapped line does, but suggestions are put straight into
        // the list with the chords as their source.
        for (auto [line, time] : suggestions) {
            SyncAnchor a;
            a.line = line;
            a.time = time;
            a.source = SyncAnchor::Source::chords;
            sync.suggestions.push_back(a);
        }
        return sync;
    }

    // Declared first and so destroyed last, after the page and the model that have their files in
    // it.
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SheetPageState> page;
};

TEST(ScrollControlsFaces, ThePlayButtonAndTheSlotByTrackAndRhythm) {
    installTranslations(QStringLiteral("none"));
    const struct {
        bool loaded, lit;
        const char *text, *symbol, *help;
    } faces[] = {
        {false, false, "Auto-Scroll", "play.fill",
         "Roll the lyrics up the screen as you play (Ctrl+Shift+J)"},
        {false, true, "Stop", "pause.fill", "Stop scrolling (Ctrl+Shift+J)"},
        {true, false, "Play", "play.fill",
         "Play the backing track, and roll the sheet in time with it (Ctrl+Shift+J)"},
        {true, true, "Pause", "pause.fill", "Pause the backing track and the sheet (Ctrl+Shift+J)"},
    };
    for (const auto& f : faces) {
        const PlayFace face = ScrollControls::playFace(f.loaded, f.lit);
        EXPECT_EQ(face.text, QString::fromUtf8(f.text));
        EXPECT_EQ(face.symbol, QString::fromLatin1(f.symbol));
        EXPECT_EQ(face.help, QString::fromUtf8(f.help));
        EXPECT_EQ(face.lit, f.lit);
    }
    // Lit: the track's state when one is loaded, else the steady scroll's.
    EXPECT_TRUE(ScrollControls::lit(true, true, false));
    // The arguments are track loaded, track playing and sheet scrolling. The last two differ in
    // all four calls, so an answer taken from the wrong one would be caught.
    EXPECT_FALSE(ScrollControls::lit(true, false, true)) << "a paused track with auto-scroll left on";
    EXPECT_TRUE(ScrollControls::lit(false, false, true));
    EXPECT_FALSE(ScrollControls::lit(false, true, false));

    // Following the audio comes first and empties the slot even with rhythm on. Next comes rhythm,
    // with or without a track. With neither, a loaded track leaves the slot empty, and only
    // without one is the speed shown.
    const struct {
        bool rhythm, follows, loaded;
        ScrollSetting slot;
    } table[] = {
        {true, false, false, ScrollSetting::rhythm}, {true, false, true, ScrollSetting::rhythm},
        {true, true, true, ScrollSetting::none},     {false, false, false, ScrollSetting::speed},
        {false, false, true, ScrollSetting::none},   {false, true, true, ScrollSetting::none},
    };
    for (const auto& s : table)
        EXPECT_EQ(ScrollControls::setting(s.rhythm, s.follows, s.loaded), s.slot)
            << s.rhythm << s.follows << s.loaded;
}

TEST(ScrollControlsFaces, MetreMenuChecksOnlyAnExactValueAndSpeedHelpRounds) {
    installTranslations(QStringLiteral("none"));
    EXPECT_EQ(ScrollControls::metreLabel(3), QStringLiteral("3/4"));
    EXPECT_EQ(ScrollControls::metreLabel(6), QStringLiteral("6/8"));
    EXPECT_EQ(ScrollControls::metreLabel(5), QStringLiteral("5/4"));
    // Joins the texts of all the checked items, so an empty string means no checkmark, and a
    // second checkmark would show up after a comma.
    auto checked = [](const std::vector<MetreItem>& items) {
        QStringList on;
        for (const MetreItem& item : items)
            if (item.checked) on << item.text;
        return on.join(QLatin1Char(','));
    };
    EXPECT_EQ(checked(ScrollControls::beatsItems(5)), QString()) << "5 beats is none of the items";
    EXPECT_EQ(checked(ScrollControls::beatsItems(6)), QStringLiteral("6"));
    EXPECT_EQ(checked(ScrollControls::lengthItems(1.5)), QString()) << "1.5 bars is no length";
    EXPECT_EQ(checked(ScrollControls::lengthItems(0.5)), QStringLiteral("Half a bar"));
    // This goes by position: the third length in the menu is 2 bars, so a new item put before it
    // would break the test.
    EXPECT_EQ(ScrollControls::lengthItems(2)[2].value, 2);

    // Half a line rounds up, so 12.5 gives 13 while 12.49 gives 12.
    EXPECT_EQ(ScrollControls::speedHelp(12.5), QStringLiteral("Scroll speed: about 13 lines a minute"));
    EXPECT_EQ(ScrollControls::speedHelp(12.49), QStringLiteral("Scroll speed: about 12 lines a minute"));
    // Converting NaN to a whole number is undefined in C++, so it has to be caught before the
    // rounding. It is shown as 0.
    EXPECT_EQ(ScrollControls::speedHelp(std::nan("")),
              QStringLiteral("Scroll speed: about 0 lines a minute"));
    EXPECT_EQ(ScrollControls::tempoText(119.9), QStringLiteral("119 bpm")) << "the whole part, not rounded";
}

TEST_F(ScrollControlsTest, ThePlayButtonTogglesTheScrollOnlyWithoutATrack) {
    ChordBook& book = model->chordBook;
    model->toggleSheetPlay();
    EXPECT_TRUE(book.lyricsScrolling());
    // This form reads both flags from the model. No track is loaded and the scroll was just
    // started, which gives the lit face without a track.
    EXPECT_EQ(ScrollControls::playFace(*model).text, QStringLiteral("Stop"));
    model->toggleSheetPlay();
    EXPECT_FALSE(book.lyricsScrolling());

    loadTrack();
    EXPECT_EQ(ScrollControls::playFace(*model).text, QStringLiteral("Play"));
    model->toggleSheetPlay();
    model->toggleSheetPlay();
    EXPECT_FALSE(book.lyricsScrolling()) << "with a track the button plays and pauses it";
}

TEST_F(ScrollControlsTest, TyingTheFirstLineHidesTheRhythmControlsAndUntyingTheLastBringsThemBack) {
    ChordBook& book = model->chordBook;
    book.rhythmScroll = true;
    loadTrack();
    EXPECT_EQ(ScrollControls::setting(*page), ScrollSetting::rhythm);
    // One tied line is enough: syncPoints() now has an entry for the current track, and following
    // the audio takes the slot from the rhythm controls although rhythmScroll is still on.
    book.sync = syncWith({{1, 3}});
    ASSERT_EQ(model->syncPoints().size(), 1u);
    EXPECT_EQ(ScrollControls::setting(*page), ScrollSetting::none);
    // Removing the only point brings the rhythm controls back without touching rhythmScroll,
    // because the slot is worked out afresh on each call.
    model->unsyncLine(1);
    EXPECT_EQ(ScrollControls::setting(*page), ScrollSetting::rhythm);
    book.rhythmScroll = false;
    EXPECT_EQ(ScrollControls::setting(*page), ScrollSetting::none) << "a track, no rhythm: the chip alone";
    // Only the flag is cleared and the path stays, so it is the flag that decides between an empty
    // slot and the speed.
    model->transport.trackLoaded = false;
    EXPECT_EQ(ScrollControls::setting(*page), ScrollSetting::speed);
}

TEST_F(ScrollControlsTest, TempoStepsStopAtTheEndsAndBeatsReachTheProgression) {
    ChordBook& book = model->chordBook;
    // The tempo runs from 40 to 240. A step past either end changes nothing, and the step from 40
    // to 41 shows that the lower end holds only downwards and that a step is 1 bpm.
    model->setTempo(240);
    ScrollControls::stepTempo(*model, +1);
    EXPECT_EQ(book.progression().bpm, 240);
    model->setTempo(40);
    ScrollControls::stepTempo(*model, -1);
    EXPECT_EQ(book.progression().bpm, 40);
    ScrollControls::stepTempo(*model, +1);
    EXPECT_EQ(book.progression().bpm, 41);
    ScrollControls::chooseBeats(*model, 6);
    EXPECT_EQ(book.progression().beatsPerBar, 6);
}

TEST_F(ScrollControlsTest, ClearingWhileListeningStopsItEmptiesTheSyncAndEndsTapping) {
    loadTrack();
    // Everything that clearing has to undo is set first: a tied line, a suggestion, tapping, a
    // suggestion run and a notice. The 0.4 makes the model look as if it were listening, without a
    // run being started.
    model->chordBook.sync = syncWith({{1, 3}}, {{3, 9}});
    page->tapping = true;
    model->syncAnalysis = 0.4;
    model->syncNotice = QStringLiteral("Nothing to offer");
    ScrollControls::clearAlignment(*page);
    EXPECT_FALSE(page->tapping());
    EXPECT_FALSE(model->syncAnalysis().has_value()) << "the suggestion run stops";
    EXPECT_FALSE(model->syncNotice().has_value());
    // Comparing with a fresh SheetSync covers the suggestions and the track's name too, not just
    // the anchors.
    EXPECT_EQ(model->chordBook.sync(), SheetSync{});
    EXPECT_TRUE(model->syncPoints().empty());
    // With the track still loaded but no point left and rhythm off, the chip falls back to its
    // last choice.
    EXPECT_EQ(FollowChip::face(FollowInputs::of(*page)).text, QStringLiteral("Estimated"));
}

TEST(FollowChipFaces, FormsByTrackAudioAndRhythm) {
    installTranslations(QStringLiteral("none"));
    const struct {
        bool loaded;
        int points;
        bool rhythm, scrolls;
        FollowForm form;
        const char* text;
        const char* symbol;
        bool lit, chevron, help;
    } cases[] = {
        {true, 2, false, true, FollowForm::menu, "Following audio", "waveform", true, true, true},
        {true, 2, true, true, FollowForm::menu, "Following audio", "waveform", true, true, true},
        {true, 0, true, true, FollowForm::menu, "Following tempo", "metronome", false, true, true},
        {true, 0, false, true, FollowForm::menu, "Estimated", "ruler", false, true, true},
        {false, 0, true, true, FollowForm::label, "Following tempo", "metronome", false, false, true},
        {false, 0, false, true, FollowForm::none, "", "", false, false, false},
        {false, 3, false, true, FollowForm::none, "", "", false, false, false},
        // A still render: the menu's face with its chevron, no menu and no help.
        {true, 2, false, false, FollowForm::label, "Following audio", "waveform", true, true, false},
        {false, 0, true, false, FollowForm::label, "Following tempo", "metronome", false, false, true},
    };
    // With a track, tied lines come before rhythm, and "Estimated" is left when there are neither.
    // Without a track the points count for nothing: 3 points and no rhythm give no chip at all.
    for (const auto& c : cases) {
        FollowInputs in;
        in.trackLoaded = c.loaded;
        in.syncPoints = c.points;
        in.rhythmScroll = c.rhythm;
        in.scrolls = c.scrolls;
        const FollowChipFace f = FollowChip::face(in);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.form, c.form);
        EXPECT_EQ(f.text, QString::fromLatin1(c.text));
        EXPECT_EQ(f.symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(f.lit, c.lit);
        EXPECT_EQ(f.chevron, c.chevron);
        // Only whether there is a help text is compared, not its wording.
        EXPECT_EQ(!f.help.isEmpty(), c.help);
    }
}

TEST(FollowChipFaces, MenuHeadersItemsAndEnables) {
    installTranslations(QStringLiteral("none"));
    // Nothing but the track is set, which gives the shortest menu: no suggestions to accept and
    // nothing to clear.
    FollowInputs none;
    none.trackLoaded = true;
    FollowMenu m = FollowChip::menu(none);
    EXPECT_EQ(m.header, QStringLiteral("No lines are lined up with the track"));
    EXPECT_EQ(m.suggest, QStringLiteral("Suggest from the Track's Chords"));
    EXPECT_FALSE(m.accept.has_value()) << "no suggestions section";
    EXPECT_FALSE(m.clearEnabled);
    none.rhythmScroll = true;
    EXPECT_EQ(FollowChip::menu(none).header,
              QStringLiteral("Following the tempo: no lines are lined up with the track"));

    // These inputs are set directly and needn't come from a real sync. A stored match changes the
    // wording of the suggest item, and a run in progress disables it.
    FollowInputs suggested;
    suggested.trackLoaded = true;
    suggested.syncPoints = 3;
    suggested.currentSync = true;
    suggested.suggestions = 3;
    suggested.matched = true;
    suggested.analysing = true;
    suggested.tapping = true;
    m = FollowChip::menu(suggested);
    EXPECT_EQ(m.header, QStringLiteral("3 lines lined up with the track"));
    EXPECT_EQ(m.suggest, QStringLiteral("Listen to the Track Again")) << "a match is stored";
    EXPECT_FALSE(m.suggestEnabled) << "while listening";
    EXPECT_TRUE(m.tapping);
    EXPECT_EQ(m.accept.value_or(QString()), QStringLiteral("Accept the 3 Suggestions"));
    EXPECT_EQ(m.discard, QStringLiteral("Discard the Suggestions"));
    // Clearing stays enabled during a run, which is why clearAlignment() has to be able to stop
    // one.
    EXPECT_TRUE(m.clearEnabled);
    EXPECT_EQ(m.clear, QStringLiteral("Clear the Alignment…"));
}

TEST_F(ScrollControlsTest, AnotherTracksSyncCountsForNothingInTheMenu) {
    loadTrack();
    // The sync has an anchor, a suggestion and a match, and each would change the menu if it
    // counted: clearing would be enabled, the accept item would appear and the suggest item would
    // say to listen again.
    SheetSync other = syncWith({{1, 3}}, {{3, 9}}, "/music/Other.wav");
    other.match = 0.8;
    model->chordBook.sync = other;
    const FollowInputs in = FollowInputs::of(*page);
    EXPECT_FALSE(in.currentSync);
    const FollowMenu m = FollowChip::menu(in);
    EXPECT_FALSE(m.clearEnabled);
    EXPECT_FALSE(m.accept.has_value());
    EXPECT_EQ(m.suggest, QStringLiteral("Suggest from the Track's Chords"));
    EXPECT_EQ(FollowChip::face(in).text, QStringLiteral("Estimated"));

    // Now both sides are empty, the model's path and the sync's track. A missing path must not
    // pass for a match with an empty name, or clearing would be enabled.
    model->trackPath = std::nullopt;
    model->chordBook.sync = syncWith({{1, 3}}, {}, "");
    EXPECT_FALSE(FollowChip::menu(FollowInputs::of(*page)).clearEnabled) << "no track path at all";
}

TEST(SyncMarks, TimesLessTheTrimOffsetAndTheMenus) {
    installTranslations(QStringLiteral("none"));
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double time, offset;
        const char* text;
    } cases[] = {
        {0.4, 0, "0:00"},
        {61.9, 0, "1:01"},
        {3725, 0, "62:05"},
        {70, 10, "1:00"},
        {5, 10, "0:00"},
        {59.999, 0, "0:59"},
        {std::nan(""), 0, "–:––"},
        {inf, 0, "–:––"},
        {99999.0 * 60 + 59, 0, "99999:59"},
        {100000.0 * 60, 0, "–:––"},
        {70, std::nan(""), "1:10"},
    };
    // The offset is taken off, a result below 0 becomes 0 and the seconds are cut, not rounded: 70
    // less 10 is 1:00, and 59.999 stays 0:59. Minutes don't turn into hours, so 3725 s is 62:05.
    // Times that aren't finite and those from 100000 minutes up show dashes, while an offset that
    // isn't a number counts as 0.
    for (const auto& c : cases)
        EXPECT_EQ(FollowChip::markText(c.time, c.offset), QString::fromUtf8(c.text))
            << c.time << " " << c.offset;

    // A "!" after the text stands for a destructive item, so one string checks the order, the
    // wording and the flag.
    auto texts = [](const std::vector<MarkItem>& items) {
        QStringList t;
        for (const MarkItem& item : items)
            t << item.text + (item.destructive ? QStringLiteral("!") : QString());
        return t.join(QLatin1Char('|'));
    };
    // The argument says whether the line is already tied. Only a suggestion can be accepted, and
    // the last item drops whichever of the two the mark shows.
    EXPECT_EQ(texts(FollowChip::markMenu(false)),
              QStringLiteral("Accept This Suggestion|This Line Starts Now|Turn This Suggestion Down!"));
    EXPECT_EQ(texts(FollowChip::markMenu(true)),
              QStringLiteral("This Line Starts Now|Don't Line This Line Up!"));
}

TEST_F(ScrollControlsTest, MarkActionsReachTheSync) {
    loadTrack();
    // Both lines start as suggestions and none is tied, so the anchor found after accepting can
    // only have come from the suggestion.
    model->chordBook.sync = syncWith({}, {{1, 4}, {3, 9}});
    FollowChip::perform(*model, MarkAction::accept, 1);
    ASSERT_EQ(model->chordBook.sync().anchors.size(), 1u);
    EXPECT_EQ(model->chordBook.sync().anchors[0].line, 1);
    FollowChip::perform(*model, MarkAction::drop, 3);
    EXPECT_TRUE(model->chordBook.sync().suggestions.empty());
    // The same action on a tied line unties it, so the caller doesn't have to say which kind of
    // mark it drops.
    FollowChip::perform(*model, MarkAction::drop, 1);
    EXPECT_TRUE(model->syncPoints().empty());
}

} // namespace

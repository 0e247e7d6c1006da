/*
 * Checks how the model turns elapsed beats into a count-in, a playhead and a selected chord, and
 * how it rounds, holds and stores tempo, metre and click. The fixture builds a model on the shared
 * engine with a clock moved by hand: a test stores a progression, starts it, moves the clock into
 * a beat, polls, and reads the chord book. One test starts the audio instead and takes its beats
 * from the engine's own click. The playhead is a pair of bar index and chord index within that
 * bar, both from zero, and is empty during the count-in. A progression must be started before a
 * beat is polled, because beats are measured from the stored start time.
 */
#include "ModelTestSupport.h"
#include "core/AppModel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;

using Playhead = std::optional<std::pair<int, int>>;

// The engine is shared with other tests, while the clock, the model and the temporary folder are
// new for each test.
class ProgressionTest : public ::testing::Test {
protected:
    void SetUp() override {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s); // starts no audio: the beat comes from the clock
        clock->advance(2s);
    }
    void TearDown() override {
        // The model goes first, so it is no longer there when the click and the engine are
        // stopped. The engine outlives the fixture, so it has to be silenced by hand before the
        // next test takes it.
        model.reset();
        vn_engine_click_stop(sharedEngine());
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    // Moves the clock into the middle of `beat` since the start and follows it.
    void pollAtBeat(int beat) {
        const double bpm = model->chordBook.progression().bpm;
        // The extra half beat keeps the time well away from a beat's edge, so cutting it to
        // milliseconds cannot land in a neighbour. At 120 beats a minute, beat 4 gives 4.5 * 500
        // ms = 2.25 s after the start.
        const auto at = model->progressionStarted +
                        std::chrono::microseconds(static_cast<int64_t>((beat + 0.5) * 60e6 / bpm));
        // The step is the distance from the clock's present, so beats must be asked for in rising
        // order; an earlier beat would give a negative step.
        clock->advance(std::chrono::duration_cast<std::chrono::milliseconds>(at - clock->now()));
        model->pollProgression();
    }

    // Here t counts from origin, not from the tap before: with the clock at 500 ms, tapAt(1000ms)
    // advances it by another 500 ms.
    void tapAt(std::chrono::milliseconds t) {
        clock->advance(t - std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - origin));
        model->tapTempo();
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    // Zero point of the tap times; a test sets it to the clock's present before its first tap.
    std::chrono::steady_clock::time_point origin;
};

TEST_F(ProgressionTest, CountsInOneBarThenLoopsTheBars) {
    AppModel& m = *model;
    m.chordBook.setProgression("G D | Em");
    m.startProgression();
    ASSERT_TRUE(m.transport.progressionPlaying());
    EXPECT_TRUE(m.chordBook.visible());
    EXPECT_TRUE(m.chordBook.showsProgression());
    // The full count shows as soon as the progression starts, before any poll.
    EXPECT_EQ(m.chordBook.countIn(), 4);

    struct Step {
        int beat;
        std::optional<int> countIn;
        Playhead playhead;
        // Null during the count-in, where the selection is not checked.
        const char* selected;
    };
    // Beats 0 to 3 are the count-in, so bar time is beat - 4. G and D share the first bar with two
    // beats each: beat 6 is bar time 2, the second chord. Two bars last 8 beats, so beat 12 is bar
    // time 8 and wraps to the first chord.
    const Step steps[] = {
        {0, 4, std::nullopt, nullptr},
        {1, 3, std::nullopt, nullptr},
        {2, 2, std::nullopt, nullptr},
        {3, 1, std::nullopt, nullptr},
        {4, std::nullopt, std::pair{0, 0}, "G"},
        {6, std::nullopt, std::pair{0, 1}, "D"},
        {8, std::nullopt, std::pair{1, 0}, "Em"},
        {12, std::nullopt, std::pair{0, 0}, "G"},
    };
    for (const Step& s : steps) {
        pollAtBeat(s.beat);
        EXPECT_EQ(m.chordBook.countIn(), s.countIn) << "beat " << s.beat;
        EXPECT_EQ(m.chordBook.playhead(), s.playhead) << "beat " << s.beat;
        if (s.selected) {
            EXPECT_EQ(m.chordBook.current()->text(), s.selected) << "beat " << s.beat;
        }
    }
}

TEST_F(ProgressionTest, FollowsTheRunningClick) {
    AppModel& m = *model;
    m.startAudio();
    ASSERT_TRUE(spinUntil([&] { return m.state() == fv::EngineState::running(); }))
        << m.state().message().toStdString();
    m.chordBook.setProgression("G D | Em");
    // The top of the tempo range, to keep the real wait short: a beat lasts 250 ms, so beat 13
    // comes about 3.25 s after the click's start.
    m.setTempo(240);
    m.startProgression();

    // What the model showed at each beat of the click, read where the beat stood still around the poll.
    struct Seen {
        std::optional<int> countIn;
        Playhead playhead;
        std::string selected;
    };
    std::map<int64_t, Seen> seen;
    const auto beat = [] {
        vn_click_status c{};
        vn_engine_click_status(sharedEngine(), &c);
        return c.beat;
    };
    ASSERT_TRUE(spinUntil([&] {
        // The beat is read on both sides of the poll. If it moved in between, the poll may belong
        // to either beat, so that reading is dropped; a later poll in the same beat overwrites the
        // entry.
        const int64_t before = beat();
        m.pollProgression();
        if (before >= 0 && beat() == before) {
            const auto chord = m.chordBook.current();
            seen[before] = {m.chordBook.countIn(), m.chordBook.playhead(), chord ? chord->text() : ""};
        }
        return before > 12;
    }));

    struct Step {
        int beat;
        std::optional<int> countIn;
        Playhead playhead;
        const char* selected;
    };
    const Step steps[] = {
        {0, 4, std::nullopt, nullptr},
        {1, 3, std::nullopt, nullptr},
        {2, 2, std::nullopt, nullptr},
        {3, 1, std::nullopt, nullptr},
        {4, std::nullopt, std::pair{0, 0}, "G"},
        {6, std::nullopt, std::pair{0, 1}, "D"},
        {8, std::nullopt, std::pair{1, 0}, "Em"},
        {12, std::nullopt, std::pair{0, 0}, "G"},
    };
    for (const Step& s : steps) {
        const auto at = seen.find(s.beat);
        // This must end the test on failure, since the iterator is dereferenced right after.
        ASSERT_NE(at, seen.end()) << "beat " << s.beat << " was never seen";
        EXPECT_EQ(at->second.countIn, s.countIn) << "beat " << s.beat;
        EXPECT_EQ(at->second.playhead, s.playhead) << "beat " << s.beat;
        if (s.selected) {
            EXPECT_EQ(at->second.selected, s.selected) << "beat " << s.beat;
        }
    }
}

TEST_F(ProgressionTest, ChordsShareTheBarsBeats) {
    AppModel& m = *model;
    fv::Progression p;
    p.text = "C G Am | F";
    p.beatsPerBar = 3;
    // Three chords in a bar of three beats get one beat each. The count-in is one bar, here three
    // beats, so beats 3, 4 and 5 show chords 0, 1 and 2.
    m.chordBook.progression = p;
    m.startProgression();
    for (int beat = 3; beat < 6; ++beat) {
        pollAtBeat(beat);
        EXPECT_EQ(m.chordBook.playhead(), (Playhead{{0, beat - 3}})) << "beat " << beat;
    }
}

TEST_F(ProgressionTest, AChordMissingFromTheListLeavesTheSelection) {
    AppModel& m = *model;
    m.chordBook.add(*fv::Chord::parse("G"));
    m.chordBook.selection = 0;
    // The progression is assigned directly because setProgression would also add its chords to the
    // list, and Em has to be missing from it.
    fv::Progression p;
    p.text = "Em | G";
    m.chordBook.progression = p;
    m.startProgression();
    pollAtBeat(4);
    EXPECT_EQ(m.chordBook.playhead(), (Playhead{{0, 0}}));
    EXPECT_EQ(m.chordBook.selection(), 0);
}

TEST_F(ProgressionTest, StoppingAndClearing) {
    AppModel& m = *model;
    m.startProgression(); // no bars: nothing
    EXPECT_FALSE(m.transport.progressionPlaying());
    EXPECT_EQ(m.chordBook.countIn(), std::nullopt);

    m.chordBook.playhead = std::pair{1, 0}; // as the following of a track's chords leaves it
    // With nothing playing, a stop must not wipe a playhead that something else has set.
    m.stopProgression();
    EXPECT_EQ(m.chordBook.playhead(), (Playhead{{1, 0}}));

    m.chordBook.setProgression("A | D");
    m.startProgression();
    // Beat 5 is the second beat of the first bar, past the count-in, so there is a playhead to
    // clear when the bars go.
    pollAtBeat(5);
    m.chordBook.setProgression("");
    m.tick();
    EXPECT_FALSE(m.transport.progressionPlaying());
    EXPECT_EQ(m.chordBook.playhead(), std::nullopt);
    EXPECT_EQ(m.chordBook.countIn(), std::nullopt);
}

TEST_F(ProgressionTest, TempoIsRoundedAndHeldToItsRange) {
    // Halves round up, so 100.5 becomes 101, and results outside 40 to 240 move to the nearer end:
    // 240.6 would round to 241 and is held at 240.
    const std::pair<double, double> cases[] = {{39.4, 40}, {240.6, 240}, {100.5, 101}, {99.49, 99}, {-5, 40}};
    for (auto [given, kept] : cases) {
        model->setTempo(given);
        EXPECT_EQ(model->chordBook.progression().bpm, kept) << given;
    }
}

TEST_F(ProgressionTest, TapTempoAveragesTheLastFiveTaps) {
    AppModel& m = *model;
    origin = clock->now();
    m.setTempo(90);
    tapAt(0ms);
    EXPECT_EQ(m.chordBook.progression().bpm, 90) << "a first tap alone changes nothing";
    // Two taps 500 ms apart give 60000 / 500 = 120.
    tapAt(500ms);
    EXPECT_EQ(m.chordBook.progression().bpm, 120);
    tapAt(1000ms);
    EXPECT_EQ(m.chordBook.progression().bpm, 120);
    // Had the 2.5 s gap been averaged in, four taps over 3500 ms would give about 51. Instead this
    // tap counts as a new first one and the tempo stays.
    tapAt(3500ms);
    EXPECT_EQ(m.chordBook.progression().bpm, 120) << "a tap after a long pause starts again";

    m.tempoTaps.clear();
    origin = clock->now();
    // Six taps leave the last five, from 400 to 2000 ms: four gaps of 400 ms, or 150 beats a
    // minute.
    for (int i = 0; i < 6; ++i)
        tapAt(std::chrono::milliseconds(400 * i));
    EXPECT_EQ(m.tempoTaps.size(), 5u);
    EXPECT_EQ(m.chordBook.progression().bpm, 150);
}

// A tempo change does not move the start time; the whole elapsed time is counted again at the new
// tempo. Less the four beats of count-in, 5.5 s is bar beat 1 at 60 and bar beat 7 at 120.
TEST_F(ProgressionTest, AStoppedEngineFollowsTheNewTempo) {
    AppModel& m = *model;
    m.chordBook.setProgression("G | D");
    m.setTempo(60);
    m.startProgression();
    clock->advance(5500ms); // beat 5 at 60: the first bar
    m.pollProgression();
    EXPECT_EQ(m.chordBook.playhead(), (Playhead{{0, 0}}));
    m.setTempo(120); // the same time is beat 11 at 120: the second bar
    m.pollProgression();
    EXPECT_EQ(m.chordBook.playhead(), (Playhead{{1, 0}}));
}

TEST_F(ProgressionTest, SheetPlayWithoutATrackFlipsTheScrollUnsaved) {
    AppModel& m = *model;
    // Taken before the toggle, to show that the scrolling state is no part of the stored record.
    const std::string saved = m.chordBook.savedRecord();
    m.toggleSheetPlay();
    EXPECT_TRUE(m.chordBook.lyricsScrolling());
    EXPECT_EQ(m.chordBook.savedRecord(), saved);
    m.toggleSheetPlay();
    EXPECT_FALSE(m.chordBook.lyricsScrolling());
}

// The progression's controls: the tempo steps held to 40-240, beats and click stored and sent while the
// progression keeps running, and the editor's Done stopping it and storing the trimmed text.
TEST_F(ProgressionTest, ControlsStoreAndKeepPlaying) {
    AppModel& m = *model;
    // Without bars play does nothing, while tempo, metre and click are still stored.
    m.startProgression();
    EXPECT_FALSE(m.transport.progressionPlaying());
    m.setBeatsPerBar(3);
    m.setClick(true);
    EXPECT_EQ(m.chordBook.progression().beatsPerBar, 3);
    EXPECT_TRUE(m.chordBook.progression().click);

    struct Step {
        double from, step, to;
    };
    const Step steps[] = {{240, 2, 240}, {40, -2, 40}, {92.6, 2, 95}, {120, -2, 118}};
    for (const Step& s : steps) {
        // Writing the progression directly skips the rounding in setTempo, so 92.6 really is the
        // starting value: 92.6 + 2 = 94.6 is then stored as 95.
        fv::Progression p = m.chordBook.progression();
        p.bpm = s.from;
        m.chordBook.progression = p;
        m.setTempo(m.chordBook.progression().bpm + s.step);
        EXPECT_EQ(m.chordBook.progression().bpm, s.to) << s.from;
    }

    m.chordBook.setProgression("G | D");
    m.startProgression();
    ASSERT_TRUE(m.transport.progressionPlaying());
    // Kept to show that a new metre or click setting does not restart the progression.
    const auto started = m.progressionStarted;
    m.setBeatsPerBar(6);
    m.setClick(false);
    EXPECT_TRUE(m.transport.progressionPlaying());
    EXPECT_EQ(m.progressionStarted, started);
    EXPECT_EQ(m.chordBook.progression().beatsPerBar, 6);
    // The polls now count bars of six beats: after six beats of count-in, beat 7 is the first bar's second.
    pollAtBeat(7);
    EXPECT_EQ(m.chordBook.playhead(), Playhead(std::pair(0, 0)));
    // A stored count beyond the click's range still reaches it (held to 1-12) without harm.
    m.setBeatsPerBar(1000);
    EXPECT_TRUE(m.transport.progressionPlaying());

    // Done while playing: stopped, the trimmed text stored, the chords added once each.
    m.storeProgressionDraft("\n\n G | D | Em C | % \n\n");
    EXPECT_FALSE(m.transport.progressionPlaying());
    EXPECT_EQ(m.chordBook.progression().text, "G | D | Em C | %");
    EXPECT_EQ(m.chordBook.bars().size(), 4u);
    std::vector<std::string> names;
    for (const fv::Chord& c : m.chordBook.chords())
        names.push_back(c.text());
    EXPECT_EQ(names, (std::vector<std::string>{"G", "D", "Em", "C"}));
}

} // namespace

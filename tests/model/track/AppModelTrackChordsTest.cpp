// The chords found in a track taken as the song's progression, and the chord panel following the playing
// track through its bars, on the simulated engine with a silent track whose position the test sets.
#include "ModelTestSupport.h"
#include "core/AppModel.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using fv::AppModel;
using fv::ChordSuggestion;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;
using Playhead = std::optional<std::pair<int, int>>;

const QString kTrack = QStringLiteral("/music/Song.wav");

// Bars of 2 s from 0, one text per bar ("C G" is a bar of two chords).
ChordSuggestion suggestion(std::initializer_list<std::string> texts, double bpm = 120) {
    ChordSuggestion s;
    s.trackPath = kTrack;
    s.trackName = QStringLiteral("Song");
    s.bpm = bpm;
    s.beatsPerBar = 4;
    double t = 0;
    for (const std::string& text : texts) {
        ChordSuggestion::Bar bar{t, t + 2, {}};
        size_t from = 0;
        while (from < text.size()) {
            size_t to = text.find(' ', from);
            if (to == std::string::npos) to = text.size();
            bar.chords.push_back(*fv::Chord::parse(text.substr(from, to - from)));
            from = to + 1;
        }
        s.bars.push_back(std::move(bar));
        t += 2;
    }
    return s;
}

fv::Chord chord(const char* name) {
    return *fv::Chord::parse(name);
}

class TrackChordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
        silence.assign(2 * 8000 * 60, 0);
    }
    void TearDown() override {
        model.reset();
        vn_engine_set_track(sharedEngine(), nullptr, 0, 48000);
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    // The track loaded and followed by the progression: bars "C", "Am F", "G" at 0, 2 and 4 s.
    void loadFollowedTrack() {
        AppModel& m = *model;
        m.startAudio();
        ASSERT_TRUE(spinUntil([&] { return m.state() == fv::EngineState::running(); }))
            << m.state().message().toStdString();
        vn_engine_set_track(sharedEngine(), silence.data(), static_cast<int64_t>(silence.size() / 2), 8000);
        // The tick's transport poll follows the engine: the track counts as loaded once the audio thread
        // has taken it.
        ASSERT_TRUE(spinUntil([] {
            vn_track_status s{};
            vn_engine_track_status(sharedEngine(), &s);
            return s.loaded != 0;
        }));
        m.trackPath = kTrack;
        m.transport.trackLoaded = true;
        m.useChords(suggestion({"C", "Am F", "G"}), "C | Am F | G", true);
        ASSERT_TRUE(m.progressionFollowsTrack());
        m.chordBook.selection = std::nullopt;
    }

    // Puts the track's playhead at `seconds`, paused, then playing or not.
    void trackAt(double seconds, bool playing) {
        vn_engine_track_play(sharedEngine(), false);
        vn_engine_track_seek(sharedEngine(), seconds);
        ASSERT_TRUE(spinUntil([&] {
            vn_track_status s{};
            vn_engine_track_status(sharedEngine(), &s);
            return s.loaded && s.position == seconds;
        }));
        vn_engine_track_play(sharedEngine(), playing);
    }

    // Counts the writes of the playhead and the selection from now on.
    void countWrites() {
        writes = 0;
        watched.clear();
        watched.push_back(model->chordBook.playhead.subscribe([this] { ++writes; }));
        watched.push_back(model->chordBook.selection.subscribe([this] { ++writes; }));
        watched.push_back(model->chordBook.progression.subscribe([this] { ++writes; }));
    }

    std::optional<std::string> selected() const {
        const auto current = model->chordBook.current();
        return current ? std::optional<std::string>(current->text()) : std::nullopt;
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::vector<int16_t> silence;
    int writes = 0;
    std::vector<fv::Subscription> watched;
};

TEST_F(TrackChordsTest, AcceptingSetsTheProgressionTempoAndMetre) {
    AppModel& m = *model;
    struct Case {
        double bpm;
        double tempo;
    } cases[] = {{250.4, 240}, {39.5, 40}, {120.5, 121}, {120.49, 120}, {20, 40}};
    for (const Case& c : cases) {
        ChordSuggestion s = suggestion({"C", "G"}, c.bpm);
        s.beatsPerBar = 3;
        m.chordSuggestion = s;
        m.useChords(s, "  C | G\n\n", false);
        EXPECT_EQ(m.chordBook.progression().bpm, c.tempo) << c.bpm;
        EXPECT_EQ(m.chordBook.progression().beatsPerBar, 3);
        EXPECT_EQ(m.chordBook.progression().text, "C | G");
        EXPECT_EQ(m.chordSuggestion(), std::nullopt) << "the review closes";
        vn_click_status click{};
        vn_engine_click_status(sharedEngine(), &click);
        EXPECT_EQ(click.bpm, c.tempo) << "the click is told";
    }
    EXPECT_TRUE(m.chordBook.showsProgression());
    EXPECT_TRUE(m.chordBook.visible());
    EXPECT_EQ(m.chordBook.chords(), (std::vector<fv::Chord>{chord("C"), chord("G")}));
}

TEST_F(TrackChordsTest, AcceptingStopsTheProgressionAndSelectsTheFirstChord) {
    AppModel& m = *model;
    m.chordBook.chords = {chord("D"), chord("G"), chord("G")};
    m.chordBook.setProgression("D | G");
    m.startProgression();
    ASSERT_TRUE(m.transport.progressionPlaying());

    m.useChords(suggestion({"G Em", "C"}), "G Em | C", true);
    EXPECT_FALSE(m.transport.progressionPlaying());
    EXPECT_EQ(m.chordBook.selection(), 1) << "the first G of the list";

    // A text the player rewrote: the found first chord is not in the list, so the selection stays.
    m.chordBook.chords = {chord("A")};
    m.chordBook.selection = 0;
    m.useChords(suggestion({"Bb", "F"}), "A | E", true);
    EXPECT_EQ(m.chordBook.selection(), 0);
    EXPECT_EQ(selected(), "A");
}

TEST_F(TrackChordsTest, FollowingStoresTheBarTimesAndTrackAndNotFollowingClearsThem) {
    AppModel& m = *model;
    m.trackPath = kTrack;
    m.useChords(suggestion({"C", "Am F", "G"}), "C | Am F | G", true);
    EXPECT_EQ(m.chordBook.progression().barTimes, (std::vector<double>{0, 2, 4}));
    EXPECT_EQ(m.chordBook.progression().barTrack, kTrack.toStdString());
    EXPECT_TRUE(m.progressionFollowsTrack());

    m.useChords(suggestion({"C", "G"}), "C | G", false);
    EXPECT_EQ(m.chordBook.progression().barTimes, std::nullopt);
    EXPECT_EQ(m.chordBook.progression().barTrack, std::nullopt);
    EXPECT_FALSE(m.progressionFollowsTrack());
}

TEST_F(TrackChordsTest, TheProgressionFollowsOnlyTheTrackItsTimesBelongTo) {
    AppModel& m = *model;
    struct Case {
        std::optional<std::vector<double>> times;
        std::optional<std::string> barTrack;
        fv::OptionalText loaded;
        bool follows;
    } cases[] = {
        {std::vector<double>{0, 2}, "/music/Song.wav", kTrack, true},
        {std::vector<double>{0, 2}, "/music/Other.wav", kTrack, false},
        {std::vector<double>{0, 2}, "/music/Song.wav", std::nullopt, false},
        {std::vector<double>{}, "/music/Song.wav", kTrack, false},
        {std::nullopt, "/music/Song.wav", kTrack, false},
        {std::vector<double>{0, 2}, std::nullopt, kTrack, false},
    };
    for (const Case& c : cases) {
        fv::Progression p = m.chordBook.progression();
        p.barTimes = c.times;
        p.barTrack = c.barTrack;
        m.chordBook.progression = p;
        m.trackPath = c.loaded;
        EXPECT_EQ(m.progressionFollowsTrack(), c.follows) << c.barTrack.value_or("-");
    }
}

TEST_F(TrackChordsTest, ThePlayheadAndSelectionFollowThePlayingTrack) {
    ASSERT_NO_FATAL_FAILURE(loadFollowedTrack());
    AppModel& m = *model;

    // Paused and not yet followed: not picked up.
    ASSERT_NO_FATAL_FAILURE(trackAt(2.3, false));
    m.pollTrackChords();
    EXPECT_FALSE(m.followingTrack);
    EXPECT_EQ(m.chordBook.playhead(), Playhead());

    struct Step {
        double at;
        Playhead playhead;
        const char* chord;
    } steps[] = {
        {0.4, std::pair{0, 0}, "C"},
        {2.3, std::pair{1, 0}, "Am"}, // the first half of a bar of two chords
        {3.4, std::pair{1, 1}, "F"},  // the second half
        {5.0, std::pair{2, 0}, "G"},
    };
    for (const Step& s : steps) {
        ASSERT_NO_FATAL_FAILURE(trackAt(s.at, true));
        m.pollTrackChords();
        EXPECT_TRUE(m.followingTrack) << s.at;
        EXPECT_EQ(m.chordBook.playhead(), s.playhead) << s.at;
        EXPECT_EQ(selected(), s.chord) << s.at;
    }

    // A steady bar and chord writes nothing, playing or paused.
    ASSERT_NO_FATAL_FAILURE(trackAt(0.5, true));
    m.pollTrackChords();
    countWrites();
    for (int i = 0; i < 30; ++i)
        m.pollTrackChords();
    vn_engine_track_play(sharedEngine(), false);
    for (int i = 0; i < 30; ++i)
        m.pollTrackChords();
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(m.followingTrack) << "pausing keeps following";
    EXPECT_EQ(m.chordBook.playhead(), Playhead(std::pair{0, 0}));

    // Paused past the bars: the playhead holds. Playing past them: cleared once.
    ASSERT_NO_FATAL_FAILURE(trackAt(7.5, false));
    m.pollTrackChords();
    EXPECT_EQ(m.chordBook.playhead(), Playhead(std::pair{0, 0}));
    vn_engine_track_play(sharedEngine(), true);
    countWrites();
    for (int i = 0; i < 3; ++i)
        m.pollTrackChords();
    EXPECT_FALSE(m.followingTrack);
    EXPECT_EQ(m.chordBook.playhead(), Playhead());
    EXPECT_EQ(writes, 1);
}

TEST_F(TrackChordsTest, LeavingTheTrackClearsThePlayheadOnceAndTheClickedProgressionIsLeftAlone) {
    ASSERT_NO_FATAL_FAILURE(loadFollowedTrack());
    AppModel& m = *model;
    ASSERT_NO_FATAL_FAILURE(trackAt(2.3, true));
    m.pollTrackChords();
    ASSERT_TRUE(m.followingTrack);

    // While the progression plays on the click, its own playhead stands.
    m.transport.progressionPlaying = true;
    m.chordBook.playhead = std::pair{0, 0};
    countWrites();
    m.pollTrackChords();
    EXPECT_EQ(writes, 0);
    m.transport.progressionPlaying = false;

    // The track unloads: cleared once.
    m.chordBook.playhead = std::pair{1, 0};
    m.transport.trackLoaded = false;
    countWrites();
    for (int i = 0; i < 3; ++i)
        m.pollTrackChords();
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(m.followingTrack);
    EXPECT_EQ(m.chordBook.playhead(), Playhead());

    // The bar times stop belonging to the loaded track: cleared once.
    m.transport.trackLoaded = true;
    m.pollTrackChords();
    ASSERT_TRUE(m.followingTrack);
    m.trackPath = QStringLiteral("/music/Other.wav");
    countWrites();
    for (int i = 0; i < 3; ++i)
        m.pollTrackChords();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(m.chordBook.playhead(), Playhead());
}

} // namespace

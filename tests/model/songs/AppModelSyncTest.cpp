// Sheet lines tied to the backing track: tapping along at the engine's track position, removing and
// taking ties, and the listening analysis on its worker, fed by a chord finder the test holds back and
// releases run by run.
#include "FakeChordFinder.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "core/Localization.h"

#include "song/SyncAligner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::ChordSuggestion;
using fv::SheetSync;
using fv::SyncAnchor;
using fv::TrackAudio;
using fv::test::drainEvents;
using fv::test::FakeChordFinder;
using fv::test::sharedEngine;
using fv::test::spinUntil;

const QString kTooFew = QStringLiteral(
    "There are too few chords on the sheet to find them in the track. Play the track and tap along instead.");
const QString kNothingToAdd =
    QStringLiteral("Listening found nothing to add to the lines you have lined up.");
const QString kNoMatch =
    QStringLiteral("The chords heard in the track don't follow the sheet's closely enough to "
                   "line them up. Play the track and tap along instead.");

// Three lines of two chords each (line ids 1, 2 and 3 under a heading at 0).
constexpr const char* kSheet = "{start_of_verse}\n[G]one [D]two\n[Em]three [C]four\n[G]five [D]six\n";

// Chords heard one a second, one bar each.
ChordSuggestion heard(std::initializer_list<const char*> names, double start = 0) {
    // The times count from the start of the decoded audio, not of the file: heard({"A", "E"}, 10)
    // gives the bars 10 to 11 and 11 to 12. The names must be ones Chord::parse() accepts, since
    // its result is dereferenced unchecked.
    ChordSuggestion s;
    double t = start;
    for (const char* name : names) {
        s.bars.push_back({t, t + 1, {*fv::Chord::parse(name)}});
        t += 1;
    }
    return s;
}

std::shared_ptr<const TrackAudio> decoded(const QString& path, double offset = 0) {
    auto audio = std::make_shared<TrackAudio>();
    audio->path = path;
    audio->rate = 8000;
    audio->hold(std::vector<int16_t>(2 * 8000 * 60, 0)); // a minute of silence
    audio->offset = offset;
    return audio;
}

SyncAnchor tie(int line, const char* text, double time,
               SyncAnchor::Source source = SyncAnchor::Source::tapped) {
    // The last value is the confidence, empty as for a line tied by hand. Lines found by listening
    // carry one, so the test that expects real suggestions spells them out instead of using tie().
    return SyncAnchor{line, text, std::nullopt, time, source, std::nullopt};
}

class AppModelSyncTest : public ::testing::Test {
protected:
    // Leaves the model ready for tapping or listening: the sheet is in place, and trackPath is set
    // before trackDecoded() hands over audio of that same path.
    void SetUp() override {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = clock;
        s.tracks = tracks;
        model = std::make_unique<AppModel>(false, s);
        model->chordBook.lyrics = kSheet;
        model->trackPath = kTrack;
        audio = decoded(kTrack);
        model->trackDecoded(audio, 0, {});
    }
    void TearDown() override {
        // Runs still held back would keep their workers busy and the wait below would not succeed,
        // so all are let go first; 1000 is far more than a test starts. The engine is shared by
        // the tests and was given a bare pointer to the samples, so it loses its track here, while
        // `audio` still exists.
        tracks->release(1000);
        if (model) spinUntil([&] { return model->jobs.running() == 0; });
        model.reset();
        vn_engine_set_track(sharedEngine(), nullptr, 0, 48000);
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    // Waits until every worker has handed back its result and the results have been taken.
    void workersDone() {
        // A failed ASSERT leaves only this function, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE. A count of zero is not enough by itself: results may still be
        // queued, and drainEvents() delivers them.
        ASSERT_TRUE(spinUntil([&] { return model->jobs.running() == 0; }));
        drainEvents();
    }

    // Audio running with a minute of silence loaded as the track, its playhead at `position`.
    void trackAt(double position) {
        AppModel& m = *model;
        m.startAudio();
        ASSERT_TRUE(spinUntil([&] { return m.state() == fv::EngineState::running(); }))
            << m.state().message().toStdString();
        vn_engine_set_track(sharedEngine(), audio->samples.data(), audio->frames(), audio->rate);
        vn_engine_track_seek(sharedEngine(), position);
        // Tapping uses the engine's position, so the seek must have taken effect before the test
        // goes on. The comparison is exact: at 8000 frames a second 12.5 s is frame 100,000 and 5
        // s is frame 40,000, both whole, so rounding to frames cannot upset it.
        ASSERT_TRUE(spinUntil([&] {
            vn_track_status s{};
            vn_engine_track_status(sharedEngine(), &s);
            return s.loaded && s.position == position;
        }));
    }

    const QString kTrack = QStringLiteral("/music/Song.wav");
    // Built from kTrack and so declared after it. SheetSync names its track with a std::string,
    // while trackPath takes a QString.
    const std::string track = kTrack.toStdString();
    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::shared_ptr<FakeChordFinder> tracks = std::make_shared<FakeChordFinder>();
    std::shared_ptr<const TrackAudio> audio;
    std::unique_ptr<AppModel> model;
};

// ---- Tapping along and editing the ties ----

TEST_F(AppModelSyncTest, TappingTiesTheLineAtThePositionInTheFile) {
    AppModel& m = *model;
    audio = decoded(kTrack, 30); // decoded from a kept trim starting 30 s into the file
    m.trackDecoded(audio, 0, {});
    ASSERT_NO_FATAL_FAILURE(trackAt(12.5));

    // The tie and the suggestion belong to another path, so the tap has to start an empty sync for
    // kTrack and not add to this one.
    m.chordBook.sync = SheetSync{"/music/Other.wav", {tie(1, "one two", 3)}, {tie(2, "three four", 4)}, 0.9};
    m.syncLine(2);
    const SheetSync& sync = m.chordBook.sync();
    EXPECT_EQ(sync.track, track);
    ASSERT_EQ(sync.anchors.size(), 1u) << "the other track's ties are gone";
    EXPECT_EQ(sync.anchors[0].line, 2);
    EXPECT_EQ(sync.anchors[0].text, "three four");
    // The playhead at 12.5 s counts from the start of the decoded audio, which begins 30 s into
    // the file: 30 + 12.5 = 42.5.
    EXPECT_DOUBLE_EQ(sync.anchors[0].time, 42.5);
    EXPECT_EQ(sync.anchors[0].source, SyncAnchor::Source::tapped);
    EXPECT_EQ(sync.anchors[0].confidence, std::nullopt);
    EXPECT_TRUE(sync.suggestions.empty());
    EXPECT_EQ(m.syncPoints(), sync.anchors);
}

TEST_F(AppModelSyncTest, TappingDoesNothingWhereNoTieCanBeMade) {
    AppModel& m = *model;
    ASSERT_NO_FATAL_FAILURE(trackAt(5));
    const SheetSync before = m.chordBook.sync();

    m.syncLine(0); // the heading
    m.syncLine(9); // no such line
    m.trackEditing = true;
    m.syncLine(1);
    m.trackEditing = false;
    m.trackPath = std::nullopt;
    m.syncLine(1);
    EXPECT_EQ(m.chordBook.sync(), before);

    m.trackPath = kTrack;
    vn_engine_set_track(sharedEngine(), nullptr, 0, 48000);
    // The model has its path again here. Without the wait the engine could still report the old
    // track, and the tap would make a tie.
    ASSERT_TRUE(spinUntil([] {
        vn_track_status s{};
        vn_engine_track_status(sharedEngine(), &s);
        return !s.loaded;
    }));
    m.syncLine(1);
    EXPECT_EQ(m.chordBook.sync(), before) << "no track in the engine";
}

TEST_F(AppModelSyncTest, RemovingTakingAndDroppingTies) {
    AppModel& m = *model;
    const auto fresh = [&] {
        m.chordBook.sync = SheetSync{track,
                                     {tie(1, "one two", 2), tie(3, "five six", 9)},
                                     {tie(1, "one two", 2.5, SyncAnchor::Source::chords),
                                      tie(2, "three four", 5, SyncAnchor::Source::chords)},
                                     0.75};
    };

    fresh();
    m.unsyncLine(1);
    EXPECT_EQ(
        m.chordBook.sync(),
        (SheetSync{
            track, {tie(3, "five six", 9)}, {tie(2, "three four", 5, SyncAnchor::Source::chords)}, 0.75}));

    fresh();
    m.discardSuggestions();
    EXPECT_EQ(m.chordBook.sync(), (SheetSync{track, {tie(1, "one two", 2), tie(3, "five six", 9)}, {}, 0.75}))
        << "the match stays, so listening can be offered again";

    fresh();
    m.acceptSync(2);
    EXPECT_EQ(m.chordBook.sync().anchors.size(), 3u);
    EXPECT_EQ(m.chordBook.sync().suggestions.size(), 1u);
    m.acceptSync();
    EXPECT_TRUE(m.chordBook.sync().suggestions.empty());

    // Another track's sync is not followed and is replaced by the first change.
    fresh();
    m.trackPath = QStringLiteral("/music/Other.wav");
    EXPECT_TRUE(m.syncPoints().empty());
    // For a sync of the current track this kept the match of 0.75; here the whole sync is replaced
    // by an empty one for the new path, so the match goes too.
    m.discardSuggestions();
    EXPECT_EQ(m.chordBook.sync(), (SheetSync{"/music/Other.wav", {}, {}, std::nullopt}));
    m.trackPath = std::nullopt;
    m.unsyncLine(1);
    m.acceptSync();
    EXPECT_EQ(m.chordBook.sync(), (SheetSync{"/music/Other.wav", {}, {}, std::nullopt}));
}

// ---- Listening for suggestions ----

TEST_F(AppModelSyncTest, SuggestionsComeFromTheHeardChordsWithProgress) {
    AppModel& m = *model;
    m.trackDecoded(audio = decoded(kTrack, 30), 0, {});
    // Every chord sits two semitones above the sheet's, G as A and Em as F#m. The match must still
    // be 1.0, so the alignment may not depend on the key.
    tracks->answer({heard({"A", "E", "F#m", "D", "A", "E"}, 10)}); // the sheet a tone higher
    m.suggestSync();
    EXPECT_EQ(m.syncAnalysis(), 0.0);
    ASSERT_TRUE(m.syncTask);
    // Progress of 0.25 shows that the worker has entered the finder and is held there, so the
    // second suggestSync() is sure to meet a running one.
    ASSERT_TRUE(spinUntil([&] { return m.syncAnalysis() == 0.25; }));
    EXPECT_EQ(tracks->audioOf(0), audio.get());

    m.suggestSync(); // already running
    tracks->release(1);
    ASSERT_TRUE(spinUntil([&] { return !m.syncTask; }));
    EXPECT_EQ(tracks->calls(), 1u);
    EXPECT_EQ(m.syncAnalysis(), std::nullopt);
    EXPECT_EQ(m.syncNotice(), std::nullopt);
    const SheetSync& sync = m.chordBook.sync();
    EXPECT_EQ(sync.track, track);
    EXPECT_EQ(sync.match, 1.0);
    // Each line takes the time of its first chord. With one chord a second from 10 s, the lines
    // begin at 10, 12 and 14 s in the decoded audio, and its offset of 30 s makes these 40, 42 and
    // 44 in the file.
    const std::vector<SyncAnchor> wanted = {
        {1, "one two", std::nullopt, 40, SyncAnchor::Source::chords, 1.0},
        {2, "three four", std::nullopt, 42, SyncAnchor::Source::chords, 1.0},
        {3, "five six", std::nullopt, 44, SyncAnchor::Source::chords, 1.0},
    };
    EXPECT_EQ(sync.suggestions, wanted);
    EXPECT_TRUE(sync.anchors.empty());
}

TEST_F(AppModelSyncTest, TheSheetNeedsSixChords) {
    AppModel& m = *model;
    struct Case {
        const char* sheet;
        bool starts;
    };
    // Only names that parse count: [Xyz] leaves the second sheet with five chords, as the missing
    // sixth leaves the third, and neither reaches the finder.
    const Case cases[] = {
        {"[G]one [D]two\n[Em]three [C]four\n[G]five [D]six\n", true},
        {"[G]one [D]two\n[Em]three [C]four\n[G]five [Xyz]six\n", false},
        {"[G]one [D]two\n[Em]three [C]four\n[G]five\n", false},
    };
    tracks->release(1000);
    for (const Case& c : cases) {
        m.syncNotice = std::nullopt;
        m.chordBook.lyrics = c.sheet;
        m.suggestSync();
        EXPECT_EQ(static_cast<bool>(m.syncTask), c.starts) << c.sheet;
        EXPECT_EQ(m.syncNotice(), c.starts ? std::nullopt : std::optional(kTooFew)) << c.sheet;
        // A run still going would leave syncTask set and spoil the next case's check, so it is
        // finished first.
        ASSERT_NO_FATAL_FAILURE(workersDone());
    }
    EXPECT_EQ(tracks->calls(), 1u);
}

TEST_F(AppModelSyncTest, NoticesReadInTheInterfaceLanguage) {
    AppModel& m = *model;
    m.chordBook.lyrics = "[G]one [D]two\n";
    ASSERT_TRUE(fv::installTranslations(QStringLiteral("zh-Hans")));
    m.suggestSync();
    // Switched back before the check, so that later tests do not run in Chinese. The notice stays
    // Chinese because its text is made when suggestSync() runs, not when it is read.
    fv::installTranslations(QStringLiteral("none"));
    EXPECT_EQ(m.syncNotice(),
              QStringLiteral("乐谱上的和弦太少，无法在音轨中找到它们。请播放音轨并跟着点按。"));
}

TEST_F(AppModelSyncTest, NothingStartsWithoutATrack) {
    AppModel& m = *model;
    m.trackPath = std::nullopt;
    m.suggestSync();
    m.trackPath = kTrack;
    // The path is back but the audio is now null, the second way to be without a track. Neither
    // gives a notice, unlike a sheet with too few chords.
    m.trackDecoded(nullptr, 0, {});
    m.suggestSync();
    EXPECT_FALSE(m.syncTask);
    EXPECT_EQ(m.syncAnalysis(), std::nullopt);
    EXPECT_EQ(m.syncNotice(), std::nullopt);
}

TEST_F(AppModelSyncTest, TheNoticesOfAFinishedRun) {
    AppModel& m = *model;
    const SheetSync anchored{
        track, {tie(1, "one two", 1), tie(2, "three four", 3), tie(3, "five six", 5)}, {}, std::nullopt};
    struct Case {
        const char* name;
        SheetSync before;
        std::optional<ChordSuggestion> found;
        QString notice;
        SheetSync after; // its match is only checked for being there when `someMatch`
        bool someMatch = false;
    };
    // The match is a result of its own: full agreement stores 1.0 even when every line is tied, a
    // weak one is stored below kMinMatch beside the notice, and a run that finds no chords clears
    // an old 0.5. A sync of another track is left untouched.
    const Case cases[] = {
        {"every line already tied", anchored, heard({"G", "D", "Em", "C", "G", "D"}), kNothingToAdd,
         SheetSync{track, anchored.anchors, {}, 1.0}},
        {"chords unlike the sheet's", anchored, heard({"C", "C", "C", "C", "C", "C"}), kNoMatch,
         SheetSync{track, anchored.anchors, {}, std::nullopt}, true},
        {"no chords found", SheetSync{track, {}, {}, 0.5}, std::nullopt, kNoMatch,
         SheetSync{track, {}, {}, std::nullopt}},
        {"another track's sync keeps its match", SheetSync{"/music/Other.wav", {}, {}, 0.5}, std::nullopt,
         kNoMatch, SheetSync{"/music/Other.wav", {}, {}, 0.5}},
    };
    tracks->release(1000);
    for (const Case& c : cases) {
        m.chordBook.sync = c.before;
        tracks->answer({c.found});
        m.suggestSync();
        ASSERT_TRUE(spinUntil([&] { return !m.syncTask; })) << c.name;
        EXPECT_EQ(m.syncNotice(), c.notice) << c.name;
        SheetSync after = m.chordBook.sync();
        if (c.someMatch) {
            ASSERT_TRUE(after.match) << c.name;
            EXPECT_LT(*after.match, fv::SyncAligner::kMinMatch) << c.name;
            after.match = std::nullopt;
        }
        EXPECT_EQ(after, c.after) << c.name;
    }
}

TEST_F(AppModelSyncTest, CancellingStopsTheFinderAndChangesNothing) {
    AppModel& m = *model;
    m.syncNotice = kTooFew;
    const SheetSync before = m.chordBook.sync();
    tracks->answer({heard({"G", "D", "Em", "C", "G", "D"})});
    m.suggestSync();
    ASSERT_TRUE(spinUntil([&] { return m.syncAnalysis() == 0.25; }));
    m.cancelSyncAnalysis();
    EXPECT_FALSE(m.syncTask);
    EXPECT_EQ(m.syncAnalysis(), std::nullopt);
    tracks->release(1);
    ASSERT_NO_FATAL_FAILURE(workersDone());
    EXPECT_EQ(tracks->goOn(), std::vector<bool>{false}) << "the finder is told to stop";
    EXPECT_EQ(m.syncAnalysis(), std::nullopt) << "late progress is ignored";
    EXPECT_EQ(m.chordBook.sync(), before);
    EXPECT_EQ(m.syncNotice(), std::nullopt) << "cleared when the run started";
}

TEST_F(AppModelSyncTest, AnOlderRunOnTheSameTrackNeverActsOnTheNewerOne) {
    AppModel& m = *model;
    // The finder keeps going when told to stop, so the cancelled run still returns a result that
    // has to be turned away.
    tracks->ignoreStop();
    // The start times mark the runs: a first suggestion at 100 comes from the first, one at 200
    // from the second.
    tracks->answer(
        {heard({"G", "D", "Em", "C", "G", "D"}, 100), heard({"G", "D", "Em", "C", "G", "D"}, 200)});
    m.suggestSync();
    ASSERT_TRUE(spinUntil([&] { return m.syncAnalysis() == 0.25; }));
    m.cancelSyncAnalysis();
    m.suggestSync();
    ASSERT_TRUE(m.syncTask);
    const uint64_t second = m.syncTask->run;
    // Two calls show that the second worker has reached the finder too, and 0.25 that its own
    // progress has come back.
    ASSERT_TRUE(spinUntil([&] { return tracks->calls() == 2 && m.syncAnalysis() == 0.25; }));

    tracks->release(1); // the first run ends late, with a result
    // One job left means the first worker has ended; drainEvents() then hands over whatever it
    // left queued, so the checks after it see how a late result is dealt with.
    ASSERT_TRUE(spinUntil([&] { return m.jobs.running() == 1; }));
    drainEvents();
    EXPECT_TRUE(m.syncTask) << "the second run still runs";
    EXPECT_EQ(m.syncAnalysis(), 0.25) << "the first run's progress does not feed the second's";
    EXPECT_TRUE(m.chordBook.sync().suggestions.empty());
    m.suggestSync();
    EXPECT_EQ(m.syncTask->run, second) << "no third run beside the second";

    tracks->release(2);
    ASSERT_TRUE(spinUntil([&] { return !m.syncTask; }));
    ASSERT_EQ(m.chordBook.sync().suggestions.size(), 3u);
    EXPECT_EQ(m.chordBook.sync().suggestions[0].time, 200);
    EXPECT_EQ(m.syncAnalysis(), std::nullopt);
}

TEST_F(AppModelSyncTest, AResultForATrackNoLongerHeldIsDropped) {
    AppModel& m = *model;
    tracks->ignoreStop();
    tracks->answer(
        {heard({"G", "D", "Em", "C", "G", "D"}, 100), heard({"G", "D", "Em", "C", "G", "D"}, 200)});
    m.suggestSync();
    ASSERT_TRUE(spinUntil([&] { return m.syncAnalysis() == 0.25; }));

    m.trackPath = QStringLiteral("/music/Next.wav");
    const auto next = decoded(QStringLiteral("/music/Next.wav"));
    // No cancel is called: the change of track alone ends the old task, while its worker is still
    // held in the finder.
    m.trackDecoded(next, 0, {});
    EXPECT_FALSE(m.syncTask);
    EXPECT_EQ(m.syncAnalysis(), std::nullopt);
    m.suggestSync();
    EXPECT_TRUE(m.syncTask) << "a new run starts at once";
    ASSERT_TRUE(spinUntil([&] { return tracks->calls() == 2; }));
    EXPECT_EQ(tracks->audioOf(1), next.get());

    tracks->release(1);
    ASSERT_TRUE(spinUntil([&] { return m.jobs.running() == 1; }));
    drainEvents();
    EXPECT_TRUE(m.chordBook.sync().suggestions.empty()) << "the old track's result is dropped";
    EXPECT_TRUE(m.syncTask);

    tracks->release(2);
    ASSERT_TRUE(spinUntil([&] { return !m.syncTask; }));
    EXPECT_EQ(m.chordBook.sync().track, "/music/Next.wav");
    ASSERT_EQ(m.chordBook.sync().suggestions.size(), 3u);
    EXPECT_EQ(m.chordBook.sync().suggestions[0].time, 200);

    m.syncNotice = kNoMatch;
    m.unloadTrack();
    EXPECT_EQ(m.trackAudio, nullptr);
    EXPECT_EQ(m.syncNotice(), std::nullopt);
}

} // namespace

namespace {

// The standard chord finder: the engine's analysis, its progress handed on and its stop obeyed.
TEST(ChordSuggestionTest, TheEnginesFinderReportsProgressAndStopsWhenTold) {
    TrackAudio audio;
    audio.rate = 22050;
    const int64_t frames = 12 * 22050;
    std::vector<int16_t> samples(2 * frames);
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / audio.rate;
        double v = 0;
        for (double f : {130.81, 164.81, 196.0}) // C major
            v += std::sin(2 * std::numbers::pi * f * t);
        // Three sines add up to at most 3, so the peak stays within 18,000 and fits an int16_t.
        // The same value goes to both channels.
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(v * 6000);
    }
    audio.hold(std::move(samples));

    std::vector<double> fractions;
    const auto found = ChordSuggestion::detect(audio, [&](double f) {
        fractions.push_back(f);
        return true;
    });
    ASSERT_TRUE(found);
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GE(fractions.front(), 0.0);
    EXPECT_LE(fractions.back(), 1.0);
    for (const ChordSuggestion::Bar& bar : found->bars) {
        EXPECT_LT(bar.start, bar.end);
        EXPECT_LE(bar.chords.size(), 2u);
        for (const fv::Chord& c : bar.chords)
            EXPECT_TRUE(c.suffix == "" || c.suffix == "m" || c.suffix == "7" || c.suffix == "maj7" ||
                        c.suffix == "m7")
                << c.suffix;
    }

    int calls = 0;
    // The callback returns true on the first call (1 < 2) and false on the second, so detect()
    // must give no result and must not call it a third time.
    EXPECT_FALSE(ChordSuggestion::detect(audio, [&](double) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2) << "no progress after the stop";
}

} // namespace

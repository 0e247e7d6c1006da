// Finding the chords of the loaded track as a job on the model's runner: its progress, its messages, the
// key it names the chords in, its cancel and the jobs told apart by run number, with a chord finder the
// test holds back and releases call by call; and one run of the engine's own finder on a song the test
// writes.
#include "FakeChordFinder.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace {

using fv::AppModel;
using fv::ChordSuggestion;
using fv::TrackAudio;
using fv::test::drainEvents;
using fv::test::FakeChordFinder;
using fv::test::sharedEngine;
using fv::test::spinUntil;

// The tests compare both texts word for word with what the model puts into chordDetectionError.
// The cases below set the border at 12 s: 11.9 s gives this one, 12 s already gives the other.
const QString kTooShort = QStringLiteral("The track is too short to read chords from");
const QString kNoBeat = QStringLiteral("Couldn't find a steady beat in this track");

// `seconds` of silence at 8 kHz.
std::shared_ptr<const TrackAudio> silence(const QString& path, double seconds) {
    auto audio = std::make_shared<TrackAudio>();
    audio->path = path;
    audio->rate = 8000;
    // Two interleaved channels, hence the factor 2: 8 s at 8,000 frames a second makes 128,000
    // samples.
    audio->hold(std::vector<int16_t>(static_cast<size_t>(2 * 8000 * seconds), 0));
    return audio;
}

// One bar of 2 s per name.
ChordSuggestion found(std::initializer_list<const char*> names) {
    ChordSuggestion s;
    s.trackPath = QStringLiteral("/music/Song.wav");
    s.bpm = 120;
    double t = 0;
    for (const char* name : names) {
        // The parse result is dereferenced unchecked, so a name must be one that Chord::parse
        // accepts. At 120 bpm a bar of 2 s is four beats.
        s.bars.push_back({t, t + 2, {*fv::Chord::parse(name)}});
        t += 2;
    }
    return s;
}

// Flattens the bars into one list, so the bar lines are lost. That is enough here because found()
// puts one chord in each bar.
std::vector<std::string> chordsOf(const ChordSuggestion& s) {
    std::vector<std::string> out;
    for (const ChordSuggestion::Bar& bar : s.bars)
        for (const fv::Chord& c : bar.chords)
            out.push_back(c.text());
    return out;
}

// C, Am, F and G, one a bar at 120 bpm in 4/4, every beat a plucked triad over its root; 22,050 Hz.
std::shared_ptr<const TrackAudio> fourChords(double seconds) {
    constexpr double rate = 22050;
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<float> mix(frames, 0.0f);
    // Root in semitones above C, then the third in semitones above the root: 4 is major and 3
    // minor, so {9, 3} is Am.
    const struct { int root, third; } chords[] = {{0, 4}, {9, 3}, {5, 4}, {7, 4}};
    const auto beat = static_cast<size_t>(0.5 * rate);
    // A quarter second of silence comes first, so the first beat does not fall on the first
    // sample.
    const auto lead = static_cast<size_t>(0.25 * rate);
    // Only whole beats are written, which keeps the index into mix within its frames. 20 s are
    // 441,000 frames; after the lead of 5,512 they hold 39 beats of 11,025, so the last bar is one
    // beat short.
    for (size_t b = 0; lead + (b + 1) * beat <= frames; ++b) {
        // b / 4 is the bar and % 4 starts the song over: beats 4 to 7 are Am, and beat 16 is C
        // again.
        const auto [root, third] = chords[(b / 4) % 4];
        // Roots from G up drop an octave, so the triads stay close together: C at note 60, F at
        // 65, G at 55 and A at 57.
        const int low = root < 7 ? 60 + root : 48 + root;
        // The bass under the triad comes first, and index 0 marks it as the louder note below. It
        // lies one octave under the triad's root, or two for F (41 under 65).
        const int notes[] = {root >= 5 ? 36 + root : 48 + root, low, low + third, low + 7};
        for (int k = 0; k < 4; ++k) {
            // Equal temperament from note 69 at 440 Hz: note 57 is twelve semitones lower and
            // gives 220 Hz.
            const double f = 440 * std::exp2((notes[k] - 69) / 12.0);
            for (int h = 1; h <= 3; ++h) {
                const std::complex<double> step = std::polar(1.0, 2 * std::numbers::pi * f * h / rate);
                // A unit vector turned by one step per sample: its imaginary part is the sine, so
                // no sine is computed in the inner loop. Starting at 1 makes every partial begin
                // at zero, without a click.
                std::complex<double> z = 1;
                double a = (k == 0 ? 0.09 : 0.06) / h;
                // The factor per sample. The fundamental falls by e^-4 in a second, so to about
                // 0.14 at the end of a beat, and higher partials fade faster. Each beat therefore
                // starts with a clear attack.
                const double decay = std::exp(-(3.0 + h) / rate);
                for (size_t i = 0; i < beat; ++i) {
                    // Notes add up without clipping: the amplitudes start at (0.09 + 3 × 0.06) ×
                    // (1 + 1/2 + 1/3), about 0.5 in all.
                    mix[lead + b * beat + i] += static_cast<float>(a * z.imag());
                    z *= step;
                    a *= decay;
                }
            }
        }
    }
    auto audio = std::make_shared<TrackAudio>();
    audio->path = QStringLiteral("/music/Four Chords.wav");
    audio->rate = rate;
    std::vector<int16_t> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            static_cast<int16_t>(std::lround(std::clamp(mix[i], -1.0f, 1.0f) * 32000));
    audio->hold(std::move(samples));
    return audio;
}

class ChordFindingTest : public ::testing::Test {
protected:
    void SetUp() override { make(finder); }
    // The order matters: a worker still held in the finder would keep running() above zero, so the
    // calls are released before the wait. 1000 is far more calls than a test makes. The model goes
    // only after its workers have ended.
    void TearDown() override {
        finder->release(1000);
        if (model) spinUntil([&] { return model->jobs.running() == 0; });
        model.reset();
        drainEvents();
    }

    // Can be called again within a test, as the last one does to swap the fake finder for the real
    // service. The old model is destroyed before the new one is built on the same folders.
    void make(std::shared_ptr<fv::TrackService> tracks) {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = clock;
        s.tracks = std::move(tracks);
        model.reset();
        model = std::make_unique<AppModel>(false, s);
    }

    // The track decoded as a load leaves it.
    void load(std::shared_ptr<const TrackAudio> audio) {
        // Reads the path before the next line moves the audio away.
        model->trackPath = audio->path;
        model->trackDecoded(std::move(audio), model->transport.trackPitch(), {});
    }

    // Waits for every worker to end and for what they handed back to be taken.
    void jobsDone() {
        // A worker that has ended may have left its result in the event queue, so the drain comes
        // after the wait. A failed ASSERT only leaves this helper, which is why the callers wrap
        // it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(spinUntil([&] { return model->jobs.running() == 0; }));
        drainEvents();
    }
    // Waits until call `n` (from 0) of the finder has started and reported its first progress.
    void started(size_t n) {
        // arrived() is a count and n an index, hence the strict comparison: call 0 has started
        // once the count is 1.
        ASSERT_TRUE(spinUntil([&] { return finder->arrived() > n; }));
        drainEvents();
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::shared_ptr<FakeChordFinder> finder = std::make_shared<FakeChordFinder>();
    // Declared last and so destroyed first, before the finder, the clock and the folder it was
    // built with.
    std::unique_ptr<AppModel> model;
};

TEST_F(ChordFindingTest, NothingFoundSaysWhy) {
    struct Case {
        double seconds;
        QString message;
    } cases[] = {{8, kTooShort}, {11.9, kTooShort}, {12, kNoBeat}, {180, kNoBeat}};
    // Runs on over all the cases because they share one finder: started() takes it as an index,
    // and the release after it as a count, so the first case waits for call 0 and releases 1.
    size_t call = 0;
    for (const Case& c : cases) {
        AppModel& m = *model;
        load(silence(QStringLiteral("/music/quiet.wav"), c.seconds));
        // Planted so that the check after detectChords proves that a new run clears the old
        // message at once, before the worker reports.
        m.chordDetectionError = QStringLiteral("an earlier failure");
        m.detectChords();
        EXPECT_EQ(m.chordDetection(), 0.0);
        EXPECT_EQ(m.chordDetectionError(), std::nullopt);
        ASSERT_NO_FATAL_FAILURE(started(call));
        // The fake's first report, which has replaced the 0.0 set at the start.
        EXPECT_EQ(m.chordDetection(), 0.25);
        finder->release(++call);
        ASSERT_NO_FATAL_FAILURE(jobsDone());
        EXPECT_EQ(m.chordDetectionError(), c.message) << c.seconds;
        EXPECT_EQ(m.chordDetection(), std::nullopt);
        EXPECT_EQ(m.detectionTask, nullptr);
        EXPECT_EQ(m.chordSuggestion(), std::nullopt);
    }
}

TEST_F(ChordFindingTest, ASuggestionOpensTheReviewInTheTracksKey) {
    struct Case {
        int pitch;
        bool follow;
        std::vector<std::string> chords;
    } cases[] = {
        {2, true, {"D", "C", "F#m"}},  {2, false, {"C", "Bb", "Em"}}, {12, true, {"C", "Bb", "Em"}},
        {-1, true, {"B", "A", "Ebm"}}, {0, true, {"C", "Bb", "Em"}},
    };
    // The finder's answer is the same for every case, so a change in the names is the model's
    // work: up 2 turns C, Bb, Em into D, C, F#m, and up 12 leaves the names as they are.
    finder->answer({found({"C", "Bb", "Em"})});
    size_t call = 0;
    for (const Case& c : cases) {
        AppModel& m = *model;
        load(silence(QStringLiteral("/music/Song.wav"), 30));
        m.transport.trackPitch = c.pitch;
        m.chordsFollowKey = c.follow;
        m.showTrackTools = true;
        // Removes the previous case's suggestion, which would otherwise satisfy the check below
        // even if this run gave none.
        m.chordSuggestion = std::nullopt;
        m.detectChords();
        finder->release(++call);
        ASSERT_NO_FATAL_FAILURE(jobsDone());
        ASSERT_TRUE(m.chordSuggestion()) << c.pitch;
        EXPECT_EQ(chordsOf(*m.chordSuggestion()), c.chords) << c.pitch << " " << c.follow;
        EXPECT_FALSE(m.showTrackTools());
        EXPECT_EQ(m.chordDetection(), std::nullopt);
        EXPECT_EQ(m.chordDetectionError(), std::nullopt);
    }
}

TEST_F(ChordFindingTest, OnlyOneJobAtATimeAndNoneWithoutATrack) {
    AppModel& m = *model;
    m.detectChords();
    EXPECT_EQ(m.chordDetection(), std::nullopt);
    EXPECT_EQ(m.detectionTask, nullptr);

    load(silence(QStringLiteral("/music/Song.wav"), 30));
    m.detectChords();
    ASSERT_NO_FATAL_FAILURE(started(0));
    // Asked again while the first call is held: no second call reaches the finder. The held job is
    // left for TearDown to release.
    m.detectChords();
    drainEvents();
    EXPECT_EQ(finder->calls(), 1u);
    EXPECT_EQ(m.jobs.running(), 1);
}

TEST_F(ChordFindingTest, ACancelEndsQuietly) {
    AppModel& m = *model;
    load(silence(QStringLiteral("/music/Song.wav"), 30));
    finder->answer({found({"C"})});
    m.detectChords();
    ASSERT_NO_FATAL_FAILURE(started(0));
    // The model's state is cleared at once although the worker is still inside the finder. The job
    // itself ends only after the release below.
    m.cancelChordDetection();
    EXPECT_EQ(m.chordDetection(), std::nullopt);
    EXPECT_EQ(m.detectionTask, nullptr);
    finder->release(1);
    ASSERT_NO_FATAL_FAILURE(jobsDone());
    EXPECT_EQ(finder->goOn(), std::vector<bool>{false}) << "the finder is told to stop at its next report";
    EXPECT_EQ(m.chordDetection(), std::nullopt);
    EXPECT_EQ(m.chordDetectionError(), std::nullopt);
    EXPECT_EQ(m.chordSuggestion(), std::nullopt);
}

TEST_F(ChordFindingTest, ALateCancelledJobNeverEndsTheNextOne) {
    AppModel& m = *model;
    load(silence(QStringLiteral("/music/Song.wav"), 30));
    // The first job was just finishing when it was cancelled and answers anyway.
    finder->ignoreStop();
    // Answers are handed out in the order of the calls, so A belongs to the cancelled job and E to
    // the one after it.
    finder->answer({found({"A"}), found({"E"})});
    m.detectChords();
    ASSERT_NO_FATAL_FAILURE(started(0));
    m.cancelChordDetection();
    m.detectChords();
    // The second job must have reported its 0.25 before the first one ends, or the check that this
    // progress stands would prove nothing.
    ASSERT_NO_FATAL_FAILURE(started(1));
    const auto second = m.detectionTask;
    ASSERT_NE(second, nullptr);

    finder->release(1); // the cancelled job ends
    // Waits for one job and not for none: the second is still held, so jobsDone() could not
    // succeed here.
    ASSERT_TRUE(spinUntil([&] { return m.jobs.running() == 1; }));
    drainEvents();
    EXPECT_EQ(m.detectionTask, second);
    EXPECT_EQ(m.chordDetection(), 0.25) << "the new job's progress stands";
    EXPECT_EQ(m.chordSuggestion(), std::nullopt) << "the cancelled job's answer is dropped";

    finder->release(2);
    ASSERT_NO_FATAL_FAILURE(jobsDone());
    ASSERT_TRUE(m.chordSuggestion());
    EXPECT_EQ(chordsOf(*m.chordSuggestion()), std::vector<std::string>{"E"});
    EXPECT_EQ(m.detectionTask, nullptr);
    EXPECT_EQ(m.chordDetection(), std::nullopt);
}

TEST_F(ChordFindingTest, AnotherTrackDropsTheResult) {
    AppModel& m = *model;
    load(silence(QStringLiteral("/music/Song.wav"), 30));
    // The finder answers although it was told to stop, so it is the model that has to drop the
    // result.
    finder->ignoreStop();
    finder->answer({found({"C"})});
    m.detectChords();
    ASSERT_NO_FATAL_FAILURE(started(0));
    // No cancel is called here: loading the other track must by itself end the run.
    load(silence(QStringLiteral("/music/Other.wav"), 5));
    EXPECT_EQ(m.detectionTask, nullptr);
    EXPECT_EQ(m.chordDetection(), std::nullopt);
    finder->release(1);
    ASSERT_NO_FATAL_FAILURE(jobsDone());
    EXPECT_EQ(m.chordSuggestion(), std::nullopt);
    EXPECT_EQ(m.chordDetectionError(), std::nullopt);
    EXPECT_EQ(m.chordDetection(), std::nullopt);
}

// The engine's own finder on a song of four chords: the review opens on what it heard.
TEST_F(ChordFindingTest, TheEnginesFinderOpensTheReview) {
    make(std::make_shared<fv::TrackService>());
    AppModel& m = *model;
    load(fourChords(20));
    m.showTrackTools = true;
    std::vector<double> progress;
    // Empty values are skipped because the progress is cleared at the end of the run. The
    // subscription is declared after the vector, so it goes first and its callback cannot write to
    // a destroyed list.
    const fv::Subscription watch = m.chordDetection.subscribe([&] {
        if (m.chordDetection()) progress.push_back(*m.chordDetection());
    });
    m.detectChords();
    // Either outcome ends the wait, so a failed search shows its message in the next line and does
    // not run into the time limit. That line may read the error because one of the two is set by
    // then.
    ASSERT_TRUE(spinUntil([&] { return m.chordSuggestion() || m.chordDetectionError(); }, 60000));
    ASSERT_TRUE(m.chordSuggestion()) << m.chordDetectionError()->toStdString();
    const ChordSuggestion& s = *m.chordSuggestion();
    EXPECT_FALSE(m.showTrackTools());
    EXPECT_NEAR(s.bpm, 120, 1);
    EXPECT_EQ(s.beatsPerBar, 4);
    EXPECT_EQ(s.trackName, QStringLiteral("Four Chords"));
    // The 14 characters are exactly the first four bars. The later ones are left open, as the song
    // ends in the middle of a bar.
    EXPECT_EQ(s.text().substr(0, 14), "C | Am | F | G");
    EXPECT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(m.chordDetection(), std::nullopt);
}

} // namespace

// Pictures of the track tools and of the chord review drawn from the command line's flags: the state the
// flags set, the panel's own size at scale 2, and the fall-through when a file holds no chords. The
// pictures go into FRETVANE_SHOTS when set.
#include "AudioFixtures.h"
#include "ModelTestSupport.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "window/Snapshot.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

namespace fv {
namespace {

// C, Am, F and G, one a bar at 120 bpm in 4/4 from 0.25 s, each beat a plucked triad over its root.
bool writeFourChords(const QString& path, double seconds) {
    constexpr int rate = 22050;
    const long frames = long(seconds * rate);
    std::vector<float> mix(size_t(frames), 0.0f);
    // A beat is 11025 frames, half a second at this rate, which is 120 bpm. The lead-in is 5512
    // frames, a quarter second rounded down.
    const long beat = rate / 2, lead = rate / 4;
    // Each pair is the root in semitones above C and the size of the third: 4 makes a major chord,
    // 3 a minor one, so {9, 3} is A minor.
    const int chords[4][2] = {{0, 4}, {9, 3}, {5, 4}, {7, 4}};
    // Only whole beats are written: 12 seconds hold 23 of them after the lead-in, so the last
    // write stays inside mix. b / 4 is the bar, and the chords start over after four bars.
    for (long b = 0; b < (frames - lead) / beat; ++b) {
        const int root = chords[(b / 4) % 4][0], third = chords[(b / 4) % 4][1];
        // Roots from G up are taken an octave lower, which keeps the triads close together: C
        // starts at 60, F at 65, G at 55 and A at 57.
        const int low = root < 7 ? 60 + root : 48 + root;
        // The bass root first, then root, third and fifth. For A minor this gives 45, 57, 60 and
        // 64.
        const int notes[4] = {root >= 5 ? 36 + root : 48 + root, low, low + third, low + 7};
        for (int k = 0; k < 4; ++k)
            for (int h = 1; h <= 3; ++h) {
                // Note 69 is 440 Hz and twelve notes make an octave, so note 57 is 220 Hz. The
                // result is the angle the h-th harmonic moves on in one frame.
                const double w = 2 * M_PI * 440 * std::pow(2.0, (notes[k] - 69) / 12.0) * h / rate;
                // The loss per frame adds up to a factor of e^-(3 + h) in a second, so the higher
                // harmonics die away sooner, as on a plucked string.
                const double d = std::exp(-(3.0 + h) / rate);
                // The amplitudes add up to at most 0.27 * (1 + 1/2 + 1/3), about 0.5, so the sum
                // stays clear of the clamp below.
                double a = (k == 0 ? 0.09 : 0.06) / h;
                for (long i = 0; i < beat; ++i) {
                    mix[size_t(lead + b * beat + i)] += float(a * std::sin(w * double(i)));
                    a *= d;
                }
            }
    }
    return fixtures::writeAudio(path, {"wav", "pcm_s16le", rate, 2, seconds},
                                [&](long f, int) { return std::clamp(mix[size_t(f)], -1.0f, 1.0f); });
}

class TrackSnapshotsTest : public ::testing::Test {
protected:
    void SetUp() override { installTranslations(QStringLiteral("none")); }
    // Models made in one test share the settings file and data folder under dir, while each has
    // its own state in memory.
    std::unique_ptr<AppModel> freshModel() {
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = std::make_shared<test::ManualClock>();
        return std::make_unique<AppModel>(false, s);
    }
    void keep(const QImage& image, const char* name) {
        const QByteArray folder = qgetenv("FRETVANE_SHOTS");
        if (!folder.isEmpty())
            image.save(QString::fromUtf8(folder) + QLatin1Char('/') + QString::fromUtf8(name));
    }
    QTemporaryDir dir;
};

TEST_F(TrackSnapshotsTest, TheTrackToolsInTheStateTheFlagsSet) {
    struct Case {
        QStringList flags;
        int pitch;
        std::map<QString, StemLevel> levels;
        const char* file;
    };
    // A key that is not a number leaves the pitch at 0. That case has no file name, so its picture
    // is checked but not kept.
    const Case cases[] = {
        {{}, 0, {}, "snapshot-tools.png"},
        {{"--key", "2", "--lead-out"},
         2,
         {{QStringLiteral("lead"), StemLevel::off}},
         "snapshot-tools-key.png"},
        {{"--key", "x"}, 0, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags.join(QLatin1Char(' ')).toStdString());
        std::unique_ptr<AppModel> model = freshModel();
        const QImage image = Snapshot::render(*model, QStringList{"fretvane", "--track-tools"} + c.flags);
        EXPECT_EQ(image.width(), 760) << "380 points at scale 2";
        // The height depends on what the panel holds, so it has just a lower bound.
        EXPECT_GT(image.height(), 400);
        EXPECT_TRUE(model->transport.trackLoaded());
        EXPECT_EQ(model->transport.trackPitch(), c.pitch);
        EXPECT_EQ(model->stemLevels(), c.levels);
        if (c.file) keep(image, c.file);
    }
}

TEST_F(TrackSnapshotsTest, TheChordReviewOfAFileWithChordsElseTheNextPicture) {
    const QString song = dir.filePath(QStringLiteral("four chords.wav"));
    ASSERT_TRUE(writeFourChords(song, 12));
    const QString silence = dir.filePath(QStringLiteral("silence.wav"));
    ASSERT_TRUE(
        fixtures::writeAudio(silence, {"wav", "pcm_s16le", 22050, 2, 12}, [](long, int) { return 0.0f; }));

    std::unique_ptr<AppModel> model = freshModel();
    const QImage review = Snapshot::render(*model, {"fretvane", "--chord-review", song});
    EXPECT_EQ(review.width(), 1200) << "600 points at scale 2";
    keep(review, "snapshot-review.png");
    EXPECT_EQ(model->chordSuggestion(), std::nullopt) << "the picture does not open the window's sheet";

    model = freshModel();
    // Silence holds no chords, so the next flag's picture is drawn. The width tells the two apart:
    // 760 for the tools, 1200 for the review.
    EXPECT_EQ(Snapshot::render(*model, {"fretvane", "--chord-review", silence, "--track-tools"}).width(),
              760);
}

} // namespace
} // namespace fv

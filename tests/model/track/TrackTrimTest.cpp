// The shape of a track and the verdict on a trim, slicing to a kept trim, names for what a trim leaves,
// and regions written as 24-bit WAV files.
#include "track/TrackTrim.h"
#include "AudioFixtures.h"
#include "FileSizeLimit.h"
#include "ReadOnlyFolder.h"
#include "core/AppModel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <numbers>

namespace {

using fv::AppModel;
using fv::DecodedTrack;
using fv::TrackShape;
using fv::TrimRegion;

// 15 s of stereo at 8,000 Hz: tones from 1 to 7 s and from 8 to 14 s, silence elsewhere.
std::vector<int16_t> twoTakes() {
    const int rate = 8000;
    // Samples are interleaved left and right, so 15 s at 8,000 Hz takes 2 * 120,000 = 240,000
    // values. They start at zero, and the loop writes just the tones.
    std::vector<int16_t> samples(2 * 15 * rate, 0);
    for (int f = 0; f < 15 * rate; ++f) {
        const double t = static_cast<double>(f) / rate;
        // The ranges are half open, so each take is exactly 6 s, or 48,000 frames. The sounded
        // total is 12 s, which the expected shares below are worked out from.
        if ((t >= 1 && t < 7) || (t >= 8 && t < 14)) {
            const auto v = static_cast<int16_t>(12000 * std::sin(2 * std::numbers::pi * 440 * t));
            samples[2 * static_cast<size_t>(f)] = v;
            samples[2 * static_cast<size_t>(f) + 1] = v;
        }
    }
    return samples;
}

// The expected numbers all follow from twoTakes(): silence up to 1 s, from 7 to 8 s and from 14 s
// to the end.
TEST(TrackShapeTest, TwoTakesAndTheVerdictOnTrims) {
    const TrackShape shape = TrackShape::make(twoTakes(), 8000, 1200);
    EXPECT_DOUBLE_EQ(shape.duration, 15);
    EXPECT_DOUBLE_EQ(shape.fineWindow, 0.005);
    EXPECT_DOUBLE_EQ(shape.window, 0.02);
    EXPECT_EQ(shape.peaks.size(), 1200u);
    // 15 s in windows of 0.005 s gives 3,000 entries. The 0.02 s windows number 750, and sounded
    // has one entry more, just as it holds a single 0 for an empty shape.
    EXPECT_EQ(shape.fine.size(), 3000u);
    EXPECT_EQ(shape.sounded.size(), 751u);
    EXPECT_NEAR(shape.soundedTotal(), 12, 0.1);
    // 1,200 peaks over 15 s are 12.5 ms each, so index 200 starts at 200 * 0.0125 = 2.5 s. That
    // slice spans more than five cycles of 440 Hz and so reaches the full 12,000. Index 10 is at
    // 0.125 s, in the opening silence.
    EXPECT_NEAR(shape.peaks[200], 12000 / 32768.0, 0.01); // 2.5 s
    EXPECT_EQ(shape.peaks[10], 0.0f);

    // The argument is a margin in seconds around the sound: 1 - 0.15 = 0.85 and 14 + 0.15 = 14.15.
    const auto bounds = shape.soundBounds(0.15);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_NEAR(bounds->lower, 0.85, 0.05);
    EXPECT_NEAR(bounds->upper, 14.15, 0.05);
    const auto around = shape.judge(*bounds);
    EXPECT_LT(around.removed, 0.05);
    EXPECT_FALSE(around.isDifferent);

    struct Case {
        TrimRegion region;
        bool different;
    };
    // The verdict goes by the sound kept, not the length kept. Of 12 sounded seconds the trims
    // keep 10.5 (0.875), 6 (0.5), 11.2 (0.93) and 7 (0.58). So the limit lies somewhere between
    // 0.58 and 0.875, and moving it outside that range breaks a row.
    const Case cases[] = {{{2.5, 15}, false}, {{0, 7.5}, true}, {{0, 13.2}, false}, {{0, 9}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(shape.judge(c.region).isDifferent, c.different) << c.region.lower << "…" << c.region.upper;
    EXPECT_GT(shape.judge({2.5, 15}).kept, 0.85);
    EXPECT_NEAR(shape.judge({0, 7.5}).kept, 0.5, 0.02);
}

TEST(TrackShapeTest, SilenceAndTooLittleToShape) {
    const TrackShape silent = TrackShape::make(std::vector<int16_t>(2 * 8000 * 3, 0), 8000, 100);
    EXPECT_EQ(silent.sounded.back(), 0);
    EXPECT_EQ(silent.soundBounds(0.15), std::nullopt);
    // With no sound at all there is no total to take a share of, so a trim of silence counts as
    // keeping everything.
    for (const TrimRegion r : {TrimRegion{0, 1}, TrimRegion{1, 2}, TrimRegion{0, 3}})
        EXPECT_EQ(silent.judge(r), (fv::TrimJudgement{.kept = 1, .removed = 0, .isDifferent = false}));

    const TrackShape empty;
    // One value is not a whole stereo frame, and a rate of 0 gives no duration. Both come back
    // equal to a default shape instead of failing.
    EXPECT_EQ(TrackShape::make(std::vector<int16_t>{1}, 8000, 10), empty);
    EXPECT_EQ(TrackShape::make(std::vector<int16_t>{1, 2, 3, 4}, 0, 10), empty);
    // An empty shape still holds one 0, so back() on sounded is defined for it.
    EXPECT_EQ(empty.sounded, std::vector<int32_t>{0});
    EXPECT_EQ(empty.duration, 0);
}

TEST(TrackShapeTest, SlicesToTheKeptTrim) {
    struct Case {
        std::optional<TrimRegion> region;
        size_t samples;
        double offset;
    };
    // A second is 16,000 values, so 1 to 7 s gives 96,000. A region past the end, one of 50 ms and
    // no region at all give the whole track with offset 0. A start before zero is held to 0, so -1
    // to 2 s keeps 2 s, or 32,000 values.
    const Case cases[] = {
        {TrimRegion{1, 7}, 96000, 1.0},   {TrimRegion{0, 15}, 240000, 0}, {TrimRegion{40, 50}, 240000, 0},
        {TrimRegion{3, 3.05}, 240000, 0}, {std::nullopt, 240000, 0},      {TrimRegion{-1, 2}, 32000, 0},
    };
    // The slices point into this vector, so it has to outlive them.
    const std::vector<int16_t> takes = twoTakes();
    for (const Case& c : cases) {
        const auto sliced = TrackShape::slice(takes, 8000, c.region);
        // The -99 just labels the row without a region in a failure message.
        EXPECT_EQ(sliced.samples.size(), c.samples) << (c.region ? c.region->lower : -99);
        EXPECT_DOUBLE_EQ(sliced.offset, c.offset);
    }
    const auto oneToSeven = TrackShape::slice(takes, 8000, TrimRegion{1, 7});
    EXPECT_EQ(oneToSeven.samples.data(), takes.data() + 2 * 8000) << "a view of the samples, not a copy";
    // Without a rate, seconds can't be turned into frames, so the whole track is returned.
    EXPECT_EQ(TrackShape::slice(takes, 0, TrimRegion{1, 7}).samples.size(), 240000u);
}

TEST(TrimNamingTest, SuggestionsAndFreeFileNames) {
    const fv::ClipInfo song{.song = QStringLiteral("Song"), .position = 83};
    const fv::ClipInfo noPosition{.song = QStringLiteral("Song")};
    struct Case {
        const char* name;
        std::optional<fv::ClipInfo> info;
        TrimRegion region;
        bool keep;
        const char* suggestion;
    };
    // The first row adds the trim's start to the song position: 83 + 8 = 91 s, or 01:31. In the
    // second, 83 + 0 would give the name the track already has, so the range is appended. The
    // third gets the range because its last argument is false, and the last two because no song
    // position is known.
    const Case cases[] = {
        {"Take", song, {8, 14}, true, "Song - 01:31"},
        {"Song - 01:23", song, {0, 7}, true, "Song - 01:23 (00:00\u201300:07)"},
        {"Song - 01:23", song, {8, 14}, false, "Song - 01:23 (00:08\u201300:14)"},
        {"Riff", std::nullopt, {8, 14}, true, "Riff (00:08\u201300:14)"},
        {"Take", noPosition, {8, 14}, true, "Take (00:08\u201300:14)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            fv::TrimNaming::suggestion(QString::fromUtf8(c.name), c.info, c.region, c.keep).toStdString(),
            c.suggestion);

    QTemporaryDir dir;
    // Slash, colon, backslash and tab each become a dash, so the name can't reach into another
    // folder.
    EXPECT_EQ(fv::TrimNaming::fileName(QStringLiteral("a/b:c\\d\te"), dir.path()),
              QStringLiteral("a-b-c-d-e"));
    EXPECT_EQ(fv::TrimNaming::fileName(QStringLiteral("   "), dir.path()), QStringLiteral("Trimmed"));
    // With both names on disk the next free number is 3. The check is made against the .wav files,
    // though the name comes back without the extension.
    for (const char* taken : {"Take.wav", "Take (2).wav"}) {
        QFile f(dir.filePath(QString::fromUtf8(taken)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(fv::TrimNaming::fileName(QStringLiteral(" Take "), dir.path()), QStringLiteral("Take (3)"));
    // 150 letters with a combining mark are 300 UTF-16 units. The cut at 200 leaves 100 whole
    // pairs, so no letter loses its mark.
    QString accented;
    for (int i = 0; i < 150; ++i)
        accented += QStringLiteral("a\u0308");
    EXPECT_EQ(fv::TrimNaming::fileName(accented, dir.path()), accented.left(200));
}

using fixtures::FileSizeLimit;

class TrackFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // ASSERT macros need a void function, so a failed decode is reported with EXPECT and gives an
    // empty track, which the callers' size checks then stop on.
    static DecodedTrack decoded(const QString& file) {
        auto result = AppModel::decodeTrack(file);
        EXPECT_TRUE(std::holds_alternative<DecodedTrack>(result)) << file.toStdString();
        return std::holds_alternative<DecodedTrack>(result) ? std::get<DecodedTrack>(result) : DecodedTrack{};
    }
    // Hidden files are listed too, so a temporary file left behind under a dotted name would also
    // show.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir dir;
};

// Channels differ in pitch (220, 330 and 440 Hz), so swapped or mixed channels would not match.
// The formula assumes 48,000 Hz, the rate of every file written here.
float tone(long f, int c) {
    return static_cast<float>(
        0.5 * std::sin(2 * std::numbers::pi * (220 + 110 * c) * static_cast<double>(f) / 48000));
}

TEST_F(TrackFileTest, ARegionIsTheSameFramesAsTheDecodedTrack) {
    ASSERT_TRUE(fixtures::writeAudio(path("song.flac"), {"flac", "flac", 48000, 2, 8.0}, tone));
    ASSERT_EQ(fv::TrackFile::write(path("song.flac"), {1, 7}, path("region.wav")), std::nullopt);
    const DecodedTrack whole = decoded(path("song.flac"));
    const DecodedTrack region = decoded(path("region.wav"));
    ASSERT_EQ(region.samples.size(), 2u * 288000);
    // Frame 0 of the region is frame 48,000 of the song, at index 2 * 48,000. The difference of 1
    // allows for rounding between sample formats.
    for (size_t i = 0; i < region.samples.size(); ++i)
        ASSERT_NEAR(region.samples[i], whole.samples[2 * 48000 + i], 1) << i;

    // Python's wave module reads the header independently of the app's own decoder. A sample width
    // of 3 bytes is 24 bits, and 6 s * 48,000 is 288,000 frames.
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import wave,sys; w=wave.open(sys.argv[1]); "
                        "print(w.getsampwidth(), w.getnchannels(), w.getframerate(), w.getnframes())"),
         path("region.wav")});
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("3 2 48000 288000"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("region.wav"), QStringLiteral("song.flac")}));
}

TEST_F(TrackFileTest, CompressedSourcesAreCutOnTheDecodedFrame) {
    ASSERT_TRUE(fixtures::writeAudio(path("song.mp3"), {"mp3", "libmp3lame", 48000, 2, 5.0}, tone));
    // The start at 2.5 s is frame 120,000, which is not a multiple of the 1,152 samples in an MP3
    // frame. A cut made on packet boundaries would therefore be out of step with the decoded
    // track.
    ASSERT_EQ(fv::TrackFile::write(path("song.mp3"), {2.5, 4}, path("cut.wav")), std::nullopt);
    const DecodedTrack whole = decoded(path("song.mp3"));
    const DecodedTrack cut = decoded(path("cut.wav"));
    ASSERT_EQ(cut.samples.size(), 2u * 72000);
    for (size_t i = 0; i < 2000; ++i)
        ASSERT_NEAR(cut.samples[i], whole.samples[2 * 120000 + i], 1) << i;
}

TEST_F(TrackFileTest, ChannelCountsAreKept) {
    for (const int channels : {1, 3}) {
        const QString source = path(channels == 1 ? "mono.flac" : "three.flac");
        ASSERT_TRUE(fixtures::writeAudio(source, {"flac", "flac", 48000, channels, 1.0}, tone));
        const QString out = source + QStringLiteral(".wav");
        ASSERT_EQ(fv::TrackFile::write(source, {0.25, 0.75}, out), std::nullopt);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // In a plain 44-byte WAV header the channel count starts at byte 22, low byte first. Half
        // a second is 24,000 frames of 3 bytes per channel, so mono comes to 72,044 bytes and
        // three channels to 216,044.
        const QByteArray header = f.read(44);
        EXPECT_EQ(static_cast<int>(header[22]), channels);
        EXPECT_EQ(f.size(), 44 + 24000 * 3 * channels);
    }
}

TEST_F(TrackFileTest, FailuresLeaveNothingAtTheDestination) {
    ASSERT_TRUE(fixtures::writeAudio(path("song.flac"), {"flac", "flac", 48000, 2, 2.0}, tone));
    // The song is 2 s long, so these regions start at its end, lie past it, and have no length.
    for (const TrimRegion r : {TrimRegion{2, 3}, TrimRegion{5, 9}, TrimRegion{1, 1}}) {
        const auto failure = fv::TrackFile::write(path("song.flac"), r, path("out.wav"));
        ASSERT_TRUE(failure.has_value()) << r.lower;
        EXPECT_FALSE(failure->description.isEmpty());
    }
    EXPECT_TRUE(fv::TrackFile::write(path("gone.flac"), {0, 1}, path("out.wav")).has_value());
    {
        // The whole song would need 2 * 48,000 * 2 * 3 = 576,000 bytes, so the write runs into the
        // limit partway. The block ends the limit before the folder is checked.
        FileSizeLimit limit(100000);
        ASSERT_TRUE(limit.ok);
        EXPECT_TRUE(fv::TrackFile::write(path("song.flac"), {0, 2}, path("out.wav")).has_value());
    }
    EXPECT_EQ(entries(), QStringList{QStringLiteral("song.flac")});
}

TEST_F(TrackFileTest, CutReplacesTheFileOrLeavesItWhole) {
    ASSERT_TRUE(fixtures::writeAudio(path("take.wav"), {"wav", "pcm_s16le", 48000, 2, 3.0}, tone));
    const DecodedTrack before = decoded(path("take.wav"));
    ASSERT_EQ(fv::TrackFile::cut(path("take.wav"), {1, 2}), std::nullopt);
    const DecodedTrack after = decoded(path("take.wav"));
    ASSERT_EQ(after.samples.size(), 2u * 48000);
    // An odd index falls in the right channel, so this one probe checks both the offset of 1 s and
    // the channel order.
    EXPECT_NEAR(after.samples[777], before.samples[2 * 48000 + 777], 1);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("take.wav")});

    QFile file(path("take.wav"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are compared rather than the sound, so even a rewrite that decodes the same would
    // be noticed.
    const QByteArray bytes = file.readAll();
    file.close();
    {
        // The lock covers just the attempted cut and is gone before the file is opened again.
        // Reopening by path would also reveal a file that had been swapped for another.
        fixtures::ReadOnlyFolder locked(dir.path());
        EXPECT_TRUE(fv::TrackFile::cut(path("take.wav"), {0.2, 0.5}).has_value());
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("take.wav")});
}

} // namespace

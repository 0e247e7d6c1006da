// Backing tracks decoded to 16-bit stereo through the one audio reader, and the reader fed files that are
// empty, cut short, lying or not audio at all.
#include "track/TrackDecoding.h"
#include "AudioFixtures.h"
#include "core/AppModel.h"
#include "track/AudioReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <sys/resource.h>

namespace {

using fv::AppModel;
using fv::DecodedTrack;
using fv::DecodeError;

// Gives channel 0 a 220 Hz sine and channel 1 one of 440 Hz, both at half scale, so that swapped
// or merged channels show. The value depends on nothing but the frame, the channel and the rate,
// so a test can work out the sample due at any place in a file without keeping what it wrote.
float tone(long frame, int channel, int rate) {
    const double hz = 220.0 * (channel + 1);
    return static_cast<float>(0.5 *
                              std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(frame) / rate));
}

// A WAV file written by hand, so that its header can say what the test wants.
QByteArray wavHeader(int format, int channels, int rate, int bits, uint32_t dataBytes) {
    QByteArray h;
    // WAV numbers are little-endian. Shifting the bytes out one by one gives that order whatever
    // the machine's own is.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        h.append(static_cast<char>(v & 0xff));
        h.append(static_cast<char>(v >> 8));
    };
    h.append("RIFF");
    // The RIFF size counts what follows it: 36 bytes of header and the data. The sum is held at
    // the largest 32-bit number, since 0xfffffff0 + 36 would wrap round to 20.
    u32(dataBytes > 0xffffffffu - 36 ? 0xffffffffu : 36 + dataBytes);
    h.append("WAVEfmt ");
    u32(16);
    u16(static_cast<uint16_t>(format));
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * bits / 8));
    u16(static_cast<uint16_t>(channels * bits / 8));
    u16(static_cast<uint16_t>(bits));
    h.append("data");
    u32(dataBytes);
    return h;
}

class TrackDecodingTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // The QFile closes when it goes out of scope, so the bytes are on disk before a decoder opens
    // the path.
    void write(const char* name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // ASSERT macros return without a value and so can't be used in a function that returns a
    // track. A decoding error is added as a failure instead, and the empty track that comes back
    // then stops the caller at its check of the size.
    DecodedTrack decoded(const char* name) {
        auto result = AppModel::decodeTrack(path(name));
        if (auto* error = std::get_if<DecodeError>(&result)) {
            ADD_FAILURE() << name << ": " << error->description.toStdString();
            return {};
        }
        return std::get<DecodedTrack>(std::move(result));
    }
    QTemporaryDir dir;
};

TEST_F(TrackDecodingTest, ChannelsBecomeLeftAndRight) {
    ASSERT_TRUE(fixtures::writeAudio(path("mono.wav"), {"wav", "pcm_s16le", 44100, 1, 0.5},
                                     [](long f, int c) { return tone(f, c, 44100); }));
    const DecodedTrack mono = decoded("mono.wav");
    EXPECT_EQ(mono.rate, 44100);
    // Half a second at 44100 is 22050 frames, and a mono file still gives two samples for each of
    // them.
    ASSERT_EQ(mono.samples.size(), 2u * 22050);
    for (size_t i = 0; i < mono.samples.size(); i += 2)
        ASSERT_EQ(mono.samples[i], mono.samples[i + 1]) << i;
    // Equal sides alone would also be true of silence. Sample 200 is the left of frame 100, where
    // the 220 Hz tone stands at about 117 of 32767.
    EXPECT_NE(mono.samples[200], 0);

    // Three channels: the first two, the third left out.
    ASSERT_TRUE(fixtures::writeAudio(path("three.flac"), {"flac", "flac", 48000, 3, 0.5}, [](long, int c) {
        // A different constant on each channel: a third channel mixed into the sides, or taken for
        // one of them, would move the levels checked below far beyond their tolerance.
        return c == 0 ? 0.25f : c == 1 ? -0.5f : 0.75f;
    }));
    const DecodedTrack three = decoded("three.flac");
    EXPECT_EQ(three.rate, 48000);
    ASSERT_EQ(three.samples.size(), 2u * 24000);
    // The step is even, so i stays on a left sample and i + 1 on the right one of the same frame,
    // while only one frame in 997 is looked at.
    for (size_t i = 0; i < three.samples.size(); i += 2 * 997) {
        // 0.25 * 32767 is 8191.75, no whole sample, and the levels pass through FLAC and back, so
        // two steps of difference are allowed.
        EXPECT_NEAR(three.samples[i], 0.25 * 32767, 2) << i;
        EXPECT_NEAR(three.samples[i + 1], -0.5 * 32767, 2) << i;
    }
}

TEST_F(TrackDecodingTest, FloatSamplesAreHeldToSixteenBitsAndTruncated) {
    const float values[] = {1.0f, 1.5f, -1.0f, -2.0f, 0.5f, -0.5f, std::numeric_limits<float>::quiet_NaN()};
    // Values past full scale are held at 1 and -1, so -2.0 gives -32767 and not -32768. 0.5 *
    // 32767 is 16383.5 and loses its fraction towards zero on both sides of it: 16383 and -16383,
    // where rounding down would give -16384. NaN is expected at the upper limit.
    const int16_t expected[] = {32767, 32767, -32767, -32767, 16383, -16383, 32767};
    // Format 3 is floating point in a WAV header. The size is that of the seven floats, 28 bytes,
    // so here the header tells the truth.
    QByteArray bytes = wavHeader(3, 1, 8000, 32, sizeof values);
    bytes.append(reinterpret_cast<const char*>(values), sizeof values);
    write("float.wav", bytes);
    const DecodedTrack track = decoded("float.wav");
    ASSERT_EQ(track.samples.size(), 14u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(track.samples[2 * i], expected[i]) << i;
        EXPECT_EQ(track.samples[2 * i + 1], expected[i]) << i;
    }
}

TEST_F(TrackDecodingTest, CompressedFilesKeepTheirLength) {
    struct Case {
        const char* name;
        fixtures::AudioSpec spec;
        // Two codec frames for the lossy formats: 1152 samples each in MP3, 1024 each in AAC. FLAC
        // is lossless and gets 0, which makes its length exact.
        long padding; // frames a codec may add or drop at the ends
    };
    const Case cases[] = {
        {"three.mp3", {"mp3", "libmp3lame", 44100, 2, 3.0}, 1152 * 2},
        {"three.m4a", {"ipod", "aac", 44100, 2, 3.0}, 2048},
        {"three.flac", {"flac", "flac", 44100, 2, 3.0}, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(fixtures::writeAudio(path(c.name), c.spec, [](long f, int ch) {
            return tone(f, ch, 44100);
        })) << c.name;
        const DecodedTrack track = decoded(c.name);
        EXPECT_EQ(track.rate, 44100) << c.name;
        // Samples come in pairs, so half their number is the frames: 132300 for three seconds.
        EXPECT_NEAR(static_cast<double>(track.samples.size() / 2), 3 * 44100.0,
                    static_cast<double>(c.padding))
            << c.name;
    }
}

TEST_F(TrackDecodingTest, TwentyMinutesAtMost) {
    // A second past twenty minutes at a low rate keeps the file small.
    const int rate = 1000;
    ASSERT_TRUE(fixtures::writeAudio(path("long.wav"), {"wav", "pcm_u8", rate, 1, 1201.0},
                                     [](long f, int) { return (f % 50) / 100.0f; }));
    const DecodedTrack track = decoded("long.wav");
    // 1201000 frames were written and 1200000 come back, two samples each. The limit cuts the
    // track short; it doesn't make it an error.
    EXPECT_EQ(track.samples.size(), 2u * rate * 1200);
}

TEST_F(TrackDecodingTest, FilesWithoutAudioAreErrors) {
    ASSERT_TRUE(fixtures::writeAudio(path("track.flac"), {"flac", "flac", 48000, 2, 1.0},
                                     [](long f, int c) { return tone(f, c, 48000); }));
    // Zero seconds: a proper header with no frames behind it. It opens, and only then turns out to
    // hold nothing, which is why its kind is corrupt and not unreadable.
    ASSERT_TRUE(fixtures::writeAudio(path("silent.wav"), {"wav", "pcm_s16le", 48000, 2, 0.0},
                                     [](long, int) { return 0.0f; }));
    QFile flac(path("track.flac"));
    ASSERT_TRUE(flac.open(QIODevice::ReadOnly));
    // A FLAC file starts with a 4-byte marker, a 4-byte block header and 34 bytes of stream
    // information, so 30 bytes end in the middle of the last.
    write("cut.flac", flac.read(30)); // the header, broken off
    write("empty.mp3", {});
    // The name says MP3 and the content is plain text: the extension alone must not make it a
    // track.
    write("notes.mp3", "These are the words of the song, not its sound.\n");
    // Both playlists name track.flac, which lies beside them and can be decoded. A reader that
    // followed the list would give back a track, and the check for an error would fail.
    write("list.ffconcat", "ffconcat version 1.0\nfile 'track.flac'\n");
    write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ntrack.flac\n#EXT-X-ENDLIST\n");

    struct Case {
        const char* name;
        DecodeError::Kind kind;
    };
    const Case cases[] = {
        {"gone.wav", DecodeError::Kind::missing},     {"silent.wav", DecodeError::Kind::corrupt},
        {"cut.flac", DecodeError::Kind::unreadable},  {"empty.mp3", DecodeError::Kind::unreadable},
        {"notes.mp3", DecodeError::Kind::unreadable}, {"list.ffconcat", DecodeError::Kind::unreadable},
        {"list.m3u8", DecodeError::Kind::unreadable},
    };
    for (const Case& c : cases) {
        const auto result = AppModel::decodeTrack(path(c.name));
        ASSERT_TRUE(std::holds_alternative<DecodeError>(result)) << c.name;
        EXPECT_EQ(std::get<DecodeError>(result).kind, c.kind) << c.name;
        EXPECT_FALSE(std::get<DecodeError>(result).description.isEmpty()) << c.name;
    }
}

TEST_F(TrackDecodingTest, ALyingHeaderCostsNoHugeBuffer) {
    // Twenty minutes at the highest rate promised, forty bytes of sound given.
    QByteArray bytes = wavHeader(1, 2, 768000, 16, 0xfffffff0u);
    // Forty bytes are ten whole stereo frames of 16 bits, so the 20 samples that are there count
    // as a track even though the header promised far more.
    bytes.append(QByteArray(40, '\x10'));
    write("liar.wav", bytes);
    const DecodedTrack track = decoded("liar.wav");
    EXPECT_EQ(track.samples.size(), 20u);
    // Room for 2^20 samples is 2 MB. Reserving by the header, twenty minutes at 768000 frames a
    // second, would take 1843200000 samples, or about 3.7 GB.
    EXPECT_LT(track.samples.capacity(), 1u << 20);

    // A file cut off inside a frame fails as a read error does: no samples.
    ASSERT_TRUE(fixtures::writeAudio(path("whole.wav"), {"wav", "pcm_s16le", 48000, 2, 1.0},
                                     [](long f, int c) { return tone(f, c, 48000); }));
    QFile whole(path("whole.wav"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    write("cut.wav", whole.read(whole.size() / 2 + 1));
    const auto cut = AppModel::decodeTrack(path("cut.wav"));
    ASSERT_TRUE(std::holds_alternative<DecodeError>(cut));
    EXPECT_EQ(std::get<DecodeError>(cut).kind, DecodeError::Kind::unreadable);
}

TEST_F(TrackDecodingTest, ReadsFromMemoryInBlocksOfTheAskedSize) {
    ASSERT_TRUE(fixtures::writeAudio(path("track.flac"), {"flac", "flac", 48000, 2, 1.0},
                                     [](long f, int c) { return tone(f, c, 48000); }));
    QFile file(path("track.flac"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The span only points into the byte array, which stays alive and unchanged until the test has
    // made its last read.
    auto opened = fv::AudioReader::openBytes(
        std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<fv::AudioReader>>(opened));
    fv::AudioReader& reader = *std::get<std::unique_ptr<fv::AudioReader>>(opened);
    EXPECT_EQ(reader.rate(), 48000);
    EXPECT_EQ(reader.channels(), 2);
    EXPECT_EQ(reader.estimatedFrames(), 48000);
    std::vector<std::vector<float>> planes;
    long total = 0;
    // Reads until a block of 0 frames, which is how the reader tells the end. Anything other than
    // a count ends the test at once, so an error can't be taken for the end.
    for (;;) {
        auto got = reader.read(planes, 10000);
        ASSERT_TRUE(std::holds_alternative<int>(got));
        const int n = std::get<int>(got);
        ASSERT_LE(n, 10000);
        if (n == 0) break;
        // True for the block that starts at frame 20000, the third one when blocks come full. Its
        // index 123 is frame 20123 of the file, so a block that was repeated, skipped or filled
        // from the wrong place would show, and plane 1 has to be the right channel.
        if (total == 20000) {
            EXPECT_NEAR(planes[1][123], tone(20123, 1, 48000), 1e-3);
        }
        total += n;
    }
    // Four blocks of 10000 and a last one of 8000: a short block at the end is not lost.
    EXPECT_EQ(total, 48000);
}

// A 194-byte WAV whose INFO entry claims two gigabytes: the demuxer would take (and clear) that much
// before finding the bytes missing. The reader turns it away, or reads it, without the memory.
TEST_F(TrackDecodingTest, ATagThatClaimsGigabytesTakesNoGigabytes) {
    QByteArray bytes;
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto half = [&](uint16_t v) {
        bytes.append(static_cast<char>(v & 0xff));
        bytes.append(static_cast<char>(v >> 8));
    };
    bytes.append("RIFF");
    // 0x686 is 1670 bytes, more than the array holds, so the outermost size is already untrue.
    word(0x686);
    bytes.append("WAVEfmt ");
    word(16);
    half(1);     // PCM
    half(1);     // mono
    word(8000);  // frames a second
    word(16000); // bytes a second
    half(2);
    half(16);
    bytes.append("LIST");
    word(0xbb00001a); // past the end of the file
    bytes.append("INFOISFT");
    word(0x7e7e7e7e); // two gigabytes of software name
    // All that is really there of the claimed name. The data chunk after it is well formed, so a
    // reader that gets past the tag still has eight frames of silence to find.
    bytes.append(QByteArray(100, '~'));
    bytes.append("data");
    word(16);
    bytes.append(QByteArray(16, '\0'));

    rusage before{}, after{};
    // ru_maxrss is the highest resident memory the process has reached, so memory taken and given
    // back inside openBytes still raises it. Clearing a buffer writes to its pages and makes them
    // resident, which is what lets this figure show it.
    getrusage(RUSAGE_SELF, &before);
    auto opened = fv::AudioReader::openBytes(
        std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
    getrusage(RUSAGE_SELF, &after);
    // Both outcomes are allowed, a refusal or an opened reader. A refusal must come with a
    // description.
    if (auto* error = std::get_if<DecodeError>(&opened)) {
        EXPECT_FALSE(error->description.isEmpty());
    }
    // Linux counts ru_maxrss in kilobytes, so 256 * 1024 is 256 MB: room for what opening a file
    // needs, and about an eighth of what the tag claims.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024) << "kilobytes taken at the peak";
}

} // namespace

/*
 * Feeds generated and hand-written files to the impulse response reader and checks what comes
 * back. A readable file gives one channel of samples at the file's own rate, cut off after two
 * seconds; anything without audio gives an error that is then turned into a message for the
 * player. The fixture supplies a temporary folder, the audio fixtures write sound into it from a
 * function of frame and channel, and the same function later supplies the expected samples. The
 * last test needs no files: it switches the installed language and compares the messages alone.
 */
#include "rig/IRFile.h"
#include "AudioFixtures.h"
#include "core/Localization.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using fv::ImpulseResponse;
using fv::IRFileError;

// Left and right play the same tone at different levels, so the average is a tone at their mean level.
constexpr double kLeft = 0.6, kRight = 0.2;
// Gives the 440 Hz sine at this frame, scaled by the channel's level. It depends on nothing but
// its arguments, so a test can call it again to learn what any written frame should hold.
float tone(long frame, int channel, int rate) {
    const double phase = std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(frame) / rate);
    return static_cast<float>(phase * (channel == 0 ? kLeft : kRight));
}

// Takes the half-open range from `from` up to but not including `to`, which must hold at least one
// sample because its length is the divisor. A sine of peak A measured over whole periods gives A /
// sqrt(2).
double rms(const std::vector<float>& samples, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder that is
// deleted along with the fixture.
class IRFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(IRFileTest, LongStereoFilesAreCutToTwoSecondsOfTheirAverage) {
    struct Case {
        const char* name;
        fixtures::AudioSpec spec;
        double levelTolerance; // lossy formats only approach the level
    };
    const Case cases[] = {
        {"long.wav", {"wav", "pcm_f32le", 48000, 2, 5.0}, 1e-6},
        {"long.flac", {"flac", "flac", 48000, 2, 5.0}, 1e-3},
        {"long.m4a", {"ipod", "aac", 48000, 2, 5.0}, 0.05},
    };
    for (const Case& c : cases) {
        const int rate = c.spec.rate;
        ASSERT_TRUE(fixtures::writeAudio(path(c.name), c.spec, [rate](long f, int ch) {
            return tone(f, ch, rate);
        })) << c.name;
        const auto result = fv::IRFile::read(path(c.name));
        // The std::get in the message runs only once the assertion has failed, when the variant
        // holds the error; on a success it would throw.
        ASSERT_TRUE(std::holds_alternative<ImpulseResponse>(result))
            << c.name << ": " << std::get<IRFileError>(result).description.toStdString();
        const ImpulseResponse& ir = std::get<ImpulseResponse>(result);
        EXPECT_EQ(ir.sampleRate, 48000) << c.name;
        // Five seconds were written, 240,000 frames, and two seconds at 48,000 are kept. The count
        // is of frames, not of interleaved values, since the channels are already averaged.
        EXPECT_EQ(ir.samples.size(), 96000u) << c.name;
        // (0.6 + 0.2) / 2 = 0.4 is the peak of the averaged tone, so the expected level is about
        // 0.283.
        const double expected = (kLeft + kRight) / 2 / std::sqrt(2.0);
        // The window is the middle second of the result: 440 whole periods, clear of both ends,
        // where an encoder's padding could lower the level. The added 1e-6 keeps some room for
        // rounding when the relative tolerance is tiny.
        EXPECT_NEAR(rms(ir.samples, 24000, 72000), expected, expected * c.levelTolerance + 1e-6) << c.name;
    }
    // Lossless: every frame is the mean of its two channels.
    const auto wav = std::get<ImpulseResponse>(fv::IRFile::read(path("long.wav")));
    // Steps of 997 frames land at changing points of the tone's period of about 109 frames, so 97
    // probes cover many phases without comparing 96,000 samples.
    for (long f = 0; f < 96000; f += 997)
        EXPECT_NEAR(wav.samples[size_t(f)], (tone(f, 0, 48000) + tone(f, 1, 48000)) / 2, 1e-6) << f;
}

TEST_F(IRFileTest, ShortFilesAreReadWhole) {
    // Half a second at 44,100 is 22,050 frames. A single pulse in frame 0 shows that nothing is
    // trimmed or shifted at the start, and a 16-bit step of about 0.00003 fits within the
    // tolerance of 0.0001.
    const fixtures::AudioSpec spec{"wav", "pcm_s16le", 44100, 1, 0.5};
    ASSERT_TRUE(
        fixtures::writeAudio(path("short.wav"), spec, [](long f, int) { return f == 0 ? 0.5f : 0.0f; }));
    const auto result = fv::IRFile::read(path("short.wav"));
    ASSERT_TRUE(std::holds_alternative<ImpulseResponse>(result));
    const ImpulseResponse& ir = std::get<ImpulseResponse>(result);
    EXPECT_EQ(ir.sampleRate, 44100);
    EXPECT_EQ(ir.samples.size(), 22050u);
    EXPECT_NEAR(ir.samples[0], 0.5f, 1e-4);
    EXPECT_EQ(ir.samples[1], 0.0f);
}

TEST_F(IRFileTest, FilesThatGiveNoAudioAreErrors) {
    const fixtures::AudioSpec spec{"wav", "pcm_s16le", 48000, 2, 0.25};
    ASSERT_TRUE(fixtures::writeAudio(path("ir.wav"), spec, [](long, int) { return 0.25f; }));
    // A duration of zero gives a well-formed file without a single frame, which must be an error
    // rather than an empty impulse response.
    ASSERT_TRUE(fixtures::writeAudio(path("silent.wav"), {"wav", "pcm_s16le", 48000, 1, 0.0},
                                     [](long, int) { return 0.0f; }));
    // The failed ASSERT inside returns from the lambda, not from the test, and it compiles because
    // the lambda returns nothing.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("empty.wav", {});
    write("notes.wav", "These are the notes for the cabinet, not a sound.\n");
    // Lists that name another file: only the chosen file is ever opened.
    write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.25,\nir.wav\n#EXT-X-ENDLIST\n");
    write("list.ffconcat", "ffconcat version 1.0\nfile 'ir.wav'\n");
    QDir().mkpath(path("folder.wav"));

    struct Case {
        const char* name;
        bool missing;
        const char* text;
    };
    const Case cases[] = {
        {"gone.wav", true, "IR file not found: gone.wav"},
        {"empty.wav", false, "Couldn't read empty.wav"},
        {"notes.wav", false, "Couldn't read notes.wav"},
        {"silent.wav", false, "Couldn't read silent.wav"},
        {"list.m3u8", false, "Couldn't read list.m3u8"},
        {"list.ffconcat", false, "Couldn't read list.ffconcat"},
        {"folder.wav", false, "Couldn't read folder.wav"},
    };
    for (const Case& c : cases) {
        const auto result = fv::IRFile::read(path(c.name));
        ASSERT_TRUE(std::holds_alternative<IRFileError>(result)) << c.name;
        const IRFileError& error = std::get<IRFileError>(result);
        EXPECT_EQ(error.missing, c.missing) << c.name;
        EXPECT_FALSE(error.description.isEmpty()) << c.name;
        // The text depends on `missing` and on the last part of the path. The description is
        // checked just for being there, as its wording is not part of the message.
        EXPECT_EQ(fv::IRFile::errorText(path(c.name), error).toStdString(), c.text);
    }
    // The file both lists point at is readable by itself, so their errors come from being lists
    // and not from a bad target.
    EXPECT_TRUE(std::holds_alternative<ImpulseResponse>(fv::IRFile::read(path("ir.wav"))));
}

TEST(IRFileText, NamesTheFileInThePlayersLanguage) {
    const QString path = QStringLiteral("/irs/Room 1.wav");
    ASSERT_TRUE(fv::installTranslations(QStringLiteral("ja")));
    EXPECT_EQ(fv::IRFile::errorText(path, {.missing = true, .description = {}}),
              QStringLiteral("IR ファイルが見つかりません：Room 1.wav"));
    ASSERT_TRUE(fv::installTranslations(QStringLiteral("zh-Hans")));
    EXPECT_EQ(fv::IRFile::errorText(path, {.missing = false, .description = {}}),
              QStringLiteral("无法读取 Room 1.wav"));
    // Leaves English text in place, because the installed language outlives this test and the
    // messages above are compared in English.
    fv::installTranslations(QStringLiteral("none"));
    EXPECT_EQ(fv::IRFile::errorText(path, {.missing = false, .description = {}}),
              QStringLiteral("Couldn't read Room 1.wav"));
}

} // namespace

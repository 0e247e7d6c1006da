// The track tools as a player runs them on a song: the chords found in it, and the mix written without
// its centre, sample for sample as the separator and the mix rule make it.
#include "ProgramRun.h"
#include "SongFixture.h"

#include "core/AppModel.h"
#include "stems/StemSeparator.h"
#include "track/WavWriter.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace {

using apptest::Outcome;

std::vector<int16_t> decoded(const QString& path) {
    auto result = fv::AppModel::decodeTrack(path);
    if (!std::holds_alternative<fv::DecodedTrack>(result)) return {};
    return std::move(std::get<fv::DecodedTrack>(result).samples);
}

// The samples of a 16-bit WAV file as our writer lays it out: a 44-byte header, then the data.
std::vector<int16_t> wavSamples(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll().mid(44);
    std::vector<int16_t> out(static_cast<size_t>(bytes.size()) / 2);
    std::memcpy(out.data(), bytes.constData(), out.size() * 2);
    return out;
}

// m − share × s, rounded half away from zero and held to 16 bits: worked out in double, where it is exact.
std::vector<int16_t> mixWithout(const std::vector<int16_t>& track, const std::vector<int16_t>& stem,
                                double share) {
    std::vector<int16_t> out(track.size());
    for (size_t i = 0; i < track.size(); ++i) {
        const double v = track[i] - share * stem[i];
        const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
        out[i] = static_cast<int16_t>(std::clamp(r, -32768.0, 32767.0));
    }
    return out;
}

std::vector<int16_t> centreOf(const std::vector<int16_t>& track) {
    auto centre = fv::CenterSeparator::centre(track, 44100, [](double) { return true; });
    if (!std::holds_alternative<std::vector<int16_t>>(centre)) return {};
    return std::get<std::vector<int16_t>>(centre);
}

double power(const std::vector<int16_t>& s) {
    double sum = 0;
    for (const int16_t x : s)
        sum += double(x) * x;
    return s.empty() ? 0 : sum / static_cast<double>(s.size());
}

// The power of what differs between left and right.
double sidePower(const std::vector<int16_t>& s) {
    double sum = 0;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        sum += (double(s[i]) - s[i + 1]) * (double(s[i]) - s[i + 1]);
    return sum;
}

size_t differing(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

class TrackToolsTest : public apptest::ProgramTest {
protected:
    static void SetUpTestSuite() {
        songs = new QTemporaryDir;
        ASSERT_TRUE(fixtures::writeStrummedSong(song()));
    }
    static void TearDownTestSuite() {
        delete songs;
        songs = nullptr;
    }
    static QString song() { return songs->filePath(QStringLiteral("four chords.wav")); }
    // The tools decode, separate and find chords; each such step may take the program up to two minutes
    // on a busy machine before it gives up by itself.
    Outcome tool(const QStringList& arguments) {
        Outcome r = run(arguments, environment(), 600'000);
        EXPECT_TRUE(r.finished) << "the program did not end within 10 minutes";
        return r;
    }
    static QStringList lines(const QString& out) { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    static inline QTemporaryDir* songs = nullptr;
};

TEST_F(TrackToolsTest, ChordsOfTheSongWithBothTimings) {
    const Outcome r =
        tool({QStringLiteral("--chords-of"), song(), QStringLiteral("--double"), QStringLiteral("--half")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, QString());
    const QStringList out = lines(r.out);
    ASSERT_EQ(out.size(), 14) << r.out.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^100 bpm, 4 beats in a bar, 12 bars from 0\\.30 s, "
                                                  "tuning [+-][0-3] cents$"))
                    .match(out[0])
                    .hasMatch())
        << out[0].toStdString();
    // Twelve bars, four a line; the half-time block before the double-time one, whatever the order given.
    const QStringList expected = {
        "C | Am | F | G", "C | Am | F | G", "C | Am | F | G", "half time:",    "C Am | F G | C Am | F G",
        "C Am | F G",     "double time:",   "C | % | Am | %", "F | % | G | %", "C | % | Am | %",
        "F | % | G | %",  "C | % | Am | %", "F | % | G | %",
    };
    EXPECT_EQ(out.mid(1), expected) << r.out.toStdString();
}

TEST_F(TrackToolsTest, ChordsOfWhatHasNoBeatOrIsNoAudio) {
    const QString silence = file("silence.wav");
    {
        fv::WavWriter writer(silence, 44100, 2, 16);
        ASSERT_TRUE(!writer.write({std::vector<float>(441000), std::vector<float>(441000)}, 441000));
        ASSERT_TRUE(!writer.finish());
    }
    const QString text = file("notes.txt");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("C | Am | F | G\n");
    notes.close();
    struct Case {
        QString path;
        QString message;
    };
    const Case cases[] = {
        {silence, QStringLiteral("no steady beat found")},
        {text, QStringLiteral("can't read ") + text},
        {file("missing.wav"), QStringLiteral("can't read ") + file("missing.wav")},
    };
    for (const Case& c : cases) {
        const Outcome r = tool({QStringLiteral("--chords-of"), c.path});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 1) << c.path.toStdString();
        EXPECT_EQ(r.err, c.message + QLatin1Char('\n'));
        EXPECT_EQ(r.out, QString());
    }
}

// Turned down, the lead keeps a quarter of itself: every written sample is the track's minus three
// quarters of the centre the separator finds, and only the middle of the stereo image gets quieter.
TEST_F(TrackToolsTest, LoweringTheLeadWritesTheMixSampleForSample) {
    const QString out = file("F.wav");
    const Outcome r =
        tool({QStringLiteral("--separate"), song(), QStringLiteral("--lower"), QStringLiteral("--out"), out});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    const QStringList said = lines(r.out);
    ASSERT_EQ(said.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Built-in \\(centre of the mix\\) split 30\\.0 s of audio "
                                                  "into lead in \\d+\\.\\d s$"))
                    .match(said[0])
                    .hasMatch())
        << said[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^  lead: \\d+\\.\\d dB under the whole mix$"))
                    .match(said[1])
                    .hasMatch())
        << said[1].toStdString();
    EXPECT_EQ(said[2], QStringLiteral("wrote ") + out);

    const std::vector<int16_t> track = decoded(song());
    const std::vector<int16_t> lead = centreOf(track);
    ASSERT_EQ(lead.size(), track.size());
    const std::vector<int16_t> written = wavSamples(out);
    EXPECT_EQ(differing(written, mixWithout(track, lead, 0.75)), 0u);

    // A quarter of the centre is left (12 dB down); what differs between the sides stays.
    const double centreBefore = power(lead), centreAfter = power(centreOf(written));
    EXPECT_LT(centreAfter, centreBefore / 8) << centreAfter / centreBefore;
    EXPECT_NEAR(sidePower(written) / sidePower(track), 1.0, 0.1);
}

// Stems the separator does not make, or none at all, leave the track as it was decoded; without --out
// nothing is written.
TEST_F(TrackToolsTest, StemsNotTakenOutLeaveTheTrackAlone) {
    const std::vector<int16_t> track = decoded(song());
    ASSERT_FALSE(track.empty());
    for (const char* stems : {"vocals", ",,", "drums,,bass", " lead"}) {
        SCOPED_TRACE(stems);
        const QString out = file("same.wav");
        const Outcome r = tool({QStringLiteral("--separate"), song(), QStringLiteral("--stems"),
                                QString::fromLatin1(stems), QStringLiteral("--out"), out});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral(" into lead in "))) << r.out.toStdString();
        EXPECT_EQ(differing(wavSamples(out), track), 0u);
        QFile::remove(out);
    }

    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    const Outcome r = tool({QStringLiteral("--separate"), song(), QStringLiteral("--lower")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out).size(), 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
}

// A loud, clipped left channel over a centre in the opposite direction: taking the centre out drives
// samples past full scale, and they stop there instead of wrapping round.
TEST_F(TrackToolsTest, AMixPastFullScaleIsClampedNotWrapped) {
    const QString loud = file("loud side.wav");
    {
        const int frames = 4 * 44100;
        std::vector<std::vector<float>> planes(2, std::vector<float>(frames));
        for (int i = 0; i < frames; ++i) {
            const double centre = 0.4 * std::sin(2 * M_PI * 440 * i / 44100.0);
            planes[0][i] = static_cast<float>(1.6 * std::sin(2 * M_PI * 110 * i / 44100.0) + centre);
            planes[1][i] = static_cast<float>(centre);
        }
        fv::WavWriter writer(loud, 44100, 2, 16);
        ASSERT_TRUE(!writer.write(planes, frames) && !writer.finish());
    }
    const std::vector<int16_t> track = decoded(loud);
    const std::vector<int16_t> lead = centreOf(track);
    ASSERT_EQ(lead.size(), track.size());
    size_t beyond = 0;
    for (size_t i = 0; i < track.size(); ++i)
        beyond += std::abs(track[i] - double(lead[i])) > 32767.5;
    ASSERT_GT(beyond, 1000u) << "the fixture no longer drives the mix past full scale";

    const QString out = file("clamped.wav");
    const Outcome r = tool({QStringLiteral("--separate"), loud, QStringLiteral("--out"), out});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(differing(wavSamples(out), mixWithout(track, lead, 1.0)), 0u);
}

// Other containers come from FFmpeg by the name's extension; a lossless one reads back as the WAV does.
TEST_F(TrackToolsTest, TheMixGoesIntoTheContainerItsNameAsksFor) {
    const QString wav = file("mix.wav"), flac = file("mix.flac");
    for (const QString& out : {wav, flac}) {
        const Outcome r = tool({QStringLiteral("--separate"), song(), QStringLiteral("--out"), out});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(lines(r.out).value(2), QStringLiteral("wrote ") + out);
    }
    const std::vector<int16_t> fromWav = decoded(wav);
    ASSERT_FALSE(fromWav.empty());
    EXPECT_EQ(differing(decoded(flac), fromWav), 0u);

    for (const char* name : {"mix.nosuchformat", "mix.png", "no/such/folder/mix.flac"}) {
        const QString out = file(name);
        const Outcome r = tool({QStringLiteral("--separate"), song(), QStringLiteral("--out"), out});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, QStringLiteral("can't write ") + out + QLatin1Char('\n'));
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

// The self-test on the song: every check passes, with the texts exactly as a developer reads them.
TEST_F(TrackToolsTest, SelfTestOnTheSongPassesEveryCheck) {
    const Outcome r = tool({QStringLiteral("--self-test"), song()});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_EQ(r.err, QString());
    const QStringList expected = {
        "PASS  a track loads and keeps its speed",
        "PASS  raising the key two semitones moves the chords, the progression and the sheet, and leaves "
        "headings and tabs",
        "PASS  going back to the original key brings them back",
        "PASS  a key written with flats spells its chords with flats",
        "PASS  and the song comes back from it as it was written",
        "PASS  with chords not following, only the track moves",
        "PASS  taking out “Vocals & lead guitar” separates the track and applies it",
        "PASS  turning it down instead needs no second separation",
        "PASS  and bringing it back restores the track",
        "PASS  found chords become the progression, bar for bar",
        "PASS  a time in the track lands on its bar, and before the first bar on none",
        "      100 bpm, 4 in a bar: C | Am | F | G / C | Am | F | G / C | Am | F | G",
        "ALL PASSED",
    };
    EXPECT_EQ(lines(r.out), expected) << r.out.toStdString();
}

// Tracks the checks can't all pass on: the run goes on to the verdict and says what it found.
TEST_F(TrackToolsTest, SelfTestOnWhatIsNoSongSaysWhatFailed) {
    const QString mono = file("mono.wav"), silence = file("silence.wav"), text = file("notes.txt");
    ASSERT_TRUE(fixtures::writeStrummedSong(mono, {.mono = true}));
    ASSERT_TRUE(fixtures::writeStrummedSong(silence, {.seconds = 10, .silent = true}));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Am | C G | %\n");
    notes.close();
    const QString monoNote = QStringLiteral(
        "      (This track is mono, so there is no centre to find. A stem model can still split it.)");
    const QString cantSeparate =
        QStringLiteral("PASS  a track that can't be separated says so and leaves the levels alone");

    // Mono: one note and one stem check in place of three; the chords are still found.
    Outcome r = tool({QStringLiteral("--self-test"), mono});
    QStringList out = lines(r.out);
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    ASSERT_EQ(out.size(), 12) << r.out.toStdString();
    EXPECT_EQ(out.mid(6, 2), (QStringList{monoNote, cantSeparate}));
    EXPECT_EQ(out[8], QStringLiteral("PASS  found chords become the progression, bar for bar"));
    EXPECT_EQ(out.last(), QStringLiteral("ALL PASSED"));

    // Silence: no beat, said in the model's own words.
    r = tool({QStringLiteral("--self-test"), silence});
    out = lines(r.out);
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    ASSERT_EQ(out.size(), 12) << r.out.toStdString();
    EXPECT_EQ(out[9], QStringLiteral("PASS  a track with no beat to find says so"));
    EXPECT_TRUE(out[10].startsWith(QStringLiteral("      (")) && out[10].size() > 9) << out[10].toStdString();

    // Not audio: the first check fails and the run still ends with the count. A key tool's flag beside
    // it changes nothing: only the self-test runs.
    r = tool({QStringLiteral("--update-key"), QStringLiteral("--self-test"), text});
    out = lines(r.out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, QString());
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(out.first(), QStringLiteral("FAIL  a track loads and keeps its speed"));
    EXPECT_TRUE(out.last().startsWith(QStringLiteral("FAILED ("))) << out.last().toStdString();
}

// A progression of more than 90 characters is cut at 90 in the note.
TEST_F(TrackToolsTest, SelfTestCutsALongProgressionInItsNote) {
    const QString longer = file("longer.wav");
    ASSERT_TRUE(fixtures::writeStrummedSong(longer, {.seconds = 60}));
    const Outcome r = tool({QStringLiteral("--self-test"), longer});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    const QString prefix = QStringLiteral("      100 bpm, 4 in a bar: ");
    const QString note = lines(r.out).value(11);
    ASSERT_TRUE(note.startsWith(prefix)) << r.out.toStdString();
    EXPECT_EQ(
        note.mid(prefix.size()),
        QStringLiteral(
            "C | Am | F | G / C | Am | F | G / C | Am | F | G / C | Am | F | G / C | Am | F | G / C | A"));
}

} // namespace

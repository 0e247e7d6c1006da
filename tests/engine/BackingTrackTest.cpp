/*
 * Drives the backing-track player without an audio device, calling both its control methods and
 * its real-time process from the test's own thread. Loads and seeks wait until the next process
 * call takes them, so many tests render a slice before they read the status. Helpers make 16-bit
 * stereo input and measure what comes out: pitch from zero crossings, level from the rms, single
 * partials from a windowed correlation. With these the tests cover stretching and pitch shifting,
 * loops, seeks and swaps of the track, the return of shared samples, and the limits on settings.
 */
#include "play/BackingTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The status is looked at between slices, so a stop is noticed up to one slice late, 256 / 48000 =
// 5.3 ms.
constexpr int32_t kSlice = 256;

using Samples = std::vector<int16_t>;

// Interleaved stereo tone: the same signal on both sides.
Samples tone(double freq, double rate, double seconds, double amp = 0.5, int harmonics = 1) {
    // The product is cut, not rounded, so a length that must be exact to the frame needs a little
    // added to `seconds`.
    const int64_t frames = static_cast<int64_t>(seconds * rate);
    Samples x(2 * frames);
    for (int64_t i = 0; i < frames; ++i) {
        double v = 0;
        for (int k = 1; k <= harmonics; ++k)
            v += std::sin(2 * kPi * k * freq * i / rate) / k;
        // Eight harmonics at 1 / k add up to a peak of about 1.67. Dividing by 1.6 brings that to
        // about 1.05, which fits 16 bits at the default amplitude of 0.5 but would overflow at 1.
        const auto s = static_cast<int16_t>(std::lround(amp * 32767 * v / (harmonics > 1 ? 1.6 : 1.0)));
        x[2 * i] = x[2 * i + 1] = s;
    }
    return x;
}

// A distinct value at every frame (left) and its negation (right), to see exactly which frame plays.
Samples ramp(int64_t frames) {
    Samples x(2 * frames);
    for (int64_t i = 0; i < frames; ++i) {
        // Runs from -15000 to 14999 and then repeats, so a value names its frame only within 30000
        // consecutive frames.
        x[2 * i] = static_cast<int16_t>(i % 30000 - 15000);
        x[2 * i + 1] = static_cast<int16_t>(-x[2 * i]);
    }
    return x;
}

int64_t framesOf(const Samples& x) {
    return static_cast<int64_t>(x.size() / 2);
}

struct Output {
    std::vector<float> left, right;
};

// Runs the player for `frames` output frames in slices, like the chain does.
Output render(vn::BackingTrack& track, int64_t frames, float gain = 1.0f) {
    Output out;
    // process adds to what the buffers hold, so they have to start at zero.
    out.left.assign(frames, 0.0f);
    out.right.assign(frames, 0.0f);
    for (int64_t at = 0; at < frames; at += kSlice) {
        // The last slice is shorter when `frames` is not a multiple of 256.
        const auto n = static_cast<int32_t>(std::min<int64_t>(kSlice, frames - at));
        track.process(out.left.data() + at, out.right.data() + at, n, gain);
    }
    return out;
}

// Renders until the transport stops (or `limit` frames) and returns everything rendered.
std::vector<float> renderUntilStopped(vn::BackingTrack& track, int64_t limit) {
    std::vector<float> left, right(kSlice);
    while (static_cast<int64_t>(left.size()) < limit) {
        const size_t at = left.size();
        // Growing may move the samples, so the pointer for process is taken after the resize. The
        // result grows by whole slices and can pass `limit` by part of one.
        left.resize(at + kSlice, 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        track.process(left.data() + at, right.data(), kSlice, 1.0f);
        // The slice in which the track stops is kept, including any silence after its last sound.
        if (!track.status().playing) break;
    }
    return left;
}

// Mean frequency from the slope of the rising zero crossings over [from, to).
double zeroCrossingFrequency(const std::vector<float>& x, double rate, size_t from, size_t to) {
    // Positions of the crossings in samples, interpolated between neighbours: -0.1 followed by 0.3
    // crosses 0.1 / 0.4 = 0.25 of a sample after the first.
    std::vector<double> t;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0 && x[i] >= 0) t.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    const double n = static_cast<double>(t.size());
    double km = (n - 1) / 2, tm = 0;
    for (double v : t)
        tm += v;
    tm /= n;
    // Least-squares line through crossing number against position. Its slope is the period in
    // samples, and using every crossing keeps an error in one from weighing much. At least two
    // crossings are needed, or `den` is zero.
    double num = 0, den = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        num += (k - km) * (t[k] - tm);
        den += (k - km) * (k - km);
    }
    return rate / (num / den);
}

// The range must not be empty, since the sum is divided by its length.
double rms(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Magnitude of the Hann-windowed spectrum of x[from, to) at f.
double magnitudeAt(const std::vector<float>& x, double rate, size_t from, size_t to, double f) {
    std::complex<double> sum = 0;
    const double n = static_cast<double>(to - from);
    // Tone and window both advance by one complex multiplication per sample, which saves a sine
    // and cosine for each. Both start at phase 0 at `from`; for the tone that does not change the
    // magnitude.
    const std::complex<double> turn = std::polar(1.0, -2 * kPi * f / rate);
    const std::complex<double> windowTurn = std::polar(1.0, 2 * kPi / n);
    std::complex<double> phasor = 1.0, windowPhasor = 1.0;
    for (size_t i = from; i < to; ++i) {
        sum += (0.5 - 0.5 * windowPhasor.real()) * x[i] * phasor;
        phasor *= turn;
        windowPhasor *= windowTurn;
    }
    // The Hann weights add up to n / 2 and a sine has half its amplitude at the positive
    // frequency, which gives n / 4.
    return std::abs(sum) / (n / 4); // a sine of amplitude A reads A
}

// Positive when the measured tone is sharp; 100 cents are a semitone.
double cents(double measured, double expected) {
    return 1200.0 * std::log2(measured / expected);
}

// Supplies a 48 kHz player that stops at the end of its track. Several tests using this fixture
// declare a local `track` that hides this one, and those start from the player's defaults instead
// of the settings made here.
class TrackFixture : public ::testing::Test {
protected:
    void SetUp() override {
        track.setEngineRate(48000);
        track.setLooping(false);
    }
    vn::BackingTrack track;
};

// ---- Tempo and pitch -----------------------------------------------------------------------------------

struct StretchCase {
    // Pitch is in semitones. The expected frequency depends on it alone, 440 * 2^(3 / 12) = 523.25
    // for a shift of 3, and not on the speed or the two rates.
    float speed, pitch;
    double trackRate, engineRate;
    double expectedHz;
};

class StretchedTone : public ::testing::TestWithParam<StretchCase> {};

// A 440 Hz tone keeps its pitch when slowed down, moves by the shift when shifted, and lasts
// 1 / speed as long (within one hop of stretch output); its level stays.
TEST_P(StretchedTone, HasThePitchLengthAndLevelAsked) {
    const StretchCase c = GetParam();
    vn::BackingTrack track;
    track.setEngineRate(c.engineRate);
    track.setLooping(false);
    track.setSpeed(c.speed);
    track.setPitch(c.pitch);
    const Samples x = tone(440, c.trackRate, 1.0);
    // The fourth argument asks to take over the place of the track before, the fifth to start
    // playing. The speed and pitch set on the empty player apply to this later load.
    track.load(x.data(), framesOf(x), c.trackRate, false, true);

    // The slowest case, at speed 0.5, lasts two seconds, so four are enough. The assertion after
    // it tells a real stop from running into the limit.
    const std::vector<float> out = renderUntilStopped(track, static_cast<int64_t>(4 * c.engineRate));
    ASSERT_FALSE(track.status().playing);

    // Duration: up to the last sound.
    size_t last = out.size();
    // Drops the silence that fills the rest of the last slice.
    while (last > 0 && out[last - 1] == 0.0f)
        --last;
    const double f = c.pitch != 0 ? std::exp2(c.pitch / 12.0) : 1.0;
    // Frames of stretch output read per engine frame. For 44.1 kHz to 48 kHz an octave down this
    // is 0.91875 * 0.5 = 0.459, so a hop of 1096 frames lasts about 2386 engine frames.
    const double m = c.trackRate / c.engineRate * f;
    const double hopOut = vn::TrackData::hopFor(c.trackRate) / m; // output frames per stretch hop
    const double expectedFrames = c.engineRate / c.speed;
    // The same thresholds as the player's own. Samples played directly are not laid out in hops,
    // so two frames of tolerance are enough for them.
    const bool stretched = c.speed < 0.999f || c.pitch != 0;
    EXPECT_NEAR(static_cast<double>(last), expectedFrames, stretched ? hopOut : 2.0);

    // Pitch and level over the steady middle.
    const size_t from = static_cast<size_t>(0.1 * c.engineRate),
                 to = last - static_cast<size_t>(0.1 * c.engineRate);
    // Two cents at 440 Hz are about 0.5 Hz.
    EXPECT_NEAR(cents(zeroCrossingFrequency(out, c.engineRate, from, to), c.expectedHz), 0.0, 2.0);
    // A sine of amplitude 0.5 has an rms of 0.5 / sqrt(2) = 0.354.
    EXPECT_NEAR(20 * std::log10(rms(out, from, to) / (0.5 / std::sqrt(2.0))), 0.0, 0.2);
}

INSTANTIATE_TEST_SUITE_P(BackingTrack, StretchedTone,
                         ::testing::Values(StretchCase{0.75f, 0.0f, 48000, 48000, 440.0},
                                           StretchCase{1.0f, 3.0f, 48000, 48000, 523.2511},
                                           StretchCase{0.5f, -12.0f, 44100, 48000, 220.0},
                                           StretchCase{1.0f, 12.0f, 44100, 48000, 880.0},
                                           StretchCase{0.8f, 5.0f, 48000, 44100, 440.0 * std::exp2(5.0 / 12)},
                                           StretchCase{1.0f, 0.0f, 44100, 48000, 440.0}),
                         [](const ::testing::TestParamInfo<StretchCase>& info) {
                             const StretchCase& c = info.param;
                             // GoogleTest allows only letters, digits and underscores here, so the
                             // speed becomes a percentage and a negative pitch is spelled out.
                             // Names must be unique, which matters for new cases because fractions
                             // of a semitone are cut off.
                             return "Speed" + std::to_string(static_cast<int>(c.speed * 100)) + "Pitch" +
                                    (c.pitch < 0 ? "Minus" : "") +
                                    std::to_string(static_cast<int>(std::fabs(c.pitch))) + "Track" +
                                    std::to_string(static_cast<int>(c.trackRate)) + "Out" +
                                    std::to_string(static_cast<int>(c.engineRate));
                         });

// Speed above 0.999 and a shift of at most 0.005 semitones play the samples directly; beyond either
// the stretch takes over.
TEST(BackingTrack, StretchesOnlyBeyondTheThresholds) {
    struct Case {
        float speed, pitch;
        bool direct;
    };
    // The cases sit close to each threshold on both sides, with the shift tried in both
    // directions.
    const Case cases[] = {{1.0f, 0.0f, true},    {0.9995f, 0.0f, true}, {0.998f, 0.0f, false},
                          {1.0f, 0.004f, true},  {1.0f, -0.004f, true}, {1.0f, 0.01f, false},
                          {1.0f, -0.01f, false}, {0.5f, 0.0f, false}};
    const Samples x = tone(440, 48000, 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " pitch " << c.pitch);
        // No engine rate is set. The direct cases compare sample for sample, so they count on the
        // default being the track's 48 kHz.
        vn::BackingTrack track;
        track.setSpeed(c.speed);
        track.setPitch(c.pitch);
        track.load(x.data(), framesOf(x), 48000, false, true);
        const Output out = render(track, 8192);
        float worst = 0;
        for (size_t i = 0; i < out.left.size(); ++i)
            worst = std::max(worst, std::fabs(out.left[i] - x[2 * i] / 32768.0f));
        if (c.direct)
            EXPECT_EQ(worst, 0.0f) << "the samples themselves, at the same rate";
        else
            EXPECT_GT(worst, 1e-3f);
    }
}

// Reading the stretch output faster folds its top down; the low-pass ahead of the read keeps what would
// fold far below what passes.
TEST(BackingTrack, PitchingUpFiltersWhatWouldFoldOver) {
    // Plays a tone an octave up and returns its level at `outFreq`, the place where it should turn
    // up after doubling and, if need be, folding.
    auto levelOut = [](double freq, double outFreq) {
        vn::BackingTrack track;
        track.setPitch(12);
        const Samples x = tone(freq, 48000, 1.0);
        track.load(x.data(), framesOf(x), 48000, false, true);
        // 0.8 s of a one-second track, so its end plays no part; the measurement also leaves out
        // the first 0.1 s.
        const Output out = render(track, 38400);
        return magnitudeAt(out.left, 48000, 4800, 33600, outFreq);
    };
    // 2 kHz doubles to 4 kHz, far below Nyquist, and serves as the reference for the folded tone.
    const double passed = levelOut(2000, 4000);
    const double folded = levelOut(15000, 48000 - 30000); // 30 kHz folds to 18 kHz
    EXPECT_NEAR(20 * std::log10(passed / 0.5), 0.0, 1.0);
    EXPECT_LT(20 * std::log10(folded / passed), -25.0);
}

// A guitar-like harmonic tone slowed and shifted up keeps its level and its fundamental moves.
TEST(BackingTrack, HarmonicToneKeepsItsLevelAndMovesWithThePitch) {
    vn::BackingTrack track;
    track.setSpeed(0.75f);
    track.setPitch(3);
    const Samples x = tone(196, 48000, 1.0, 0.5, 8);
    track.load(x.data(), framesOf(x), 48000, false, true);
    // At speed 0.75 one second of output uses 36000 of the 48000 track frames, so the tone lasts
    // throughout.
    const Output out = render(track, 48000);
    std::vector<float> in(framesOf(x));
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = x[2 * i] / 32768.0f;

    EXPECT_NEAR(20 * std::log10(rms(out.left, 4800, 43200) / rms(in, 4800, 43200)), 0.0, 1.0);
    // 196 * 2^(3 / 12) = 233.1 Hz.
    const double shifted = 196 * std::exp2(3.0 / 12);
    // Compares a partial at its output frequency with the one it came from at its input frequency.
    // Both spans have the same length, so the window affects them alike.
    auto levelDb = [&](double outF, double inF) {
        return 20 * std::log10(magnitudeAt(out.left, 48000, 4800, 43200, outF) /
                               magnitudeAt(in, 48000, 4800, 43200, inF));
    };
    EXPECT_NEAR(levelDb(shifted, 196), 0.0, 1.0) << "the fundamental moves with its level";
    EXPECT_LT(levelDb(196, 196), -30.0) << "nothing stays at the old pitch";
    EXPECT_NEAR(levelDb(2 * shifted, 2 * 196.0), 0.0, 1.0) << "the second harmonic keeps its level";
}

// ---- Transport -------------------------------------------------------------------------------------------

// A region of at least 50 ms loops exactly, restarting at its start; a shorter one is ignored.
TEST_F(TrackFixture, LoopsARegionOf60msAndIgnoresOneOf40ms) {
    struct Case {
        // With the start at 1 s, 1.06 gives 0.06 * 48000 = 2880 frames. 1.04 gives 1920, under the
        // 2400 that make 50 ms.
        double end;
        int64_t loopFrames; // 0 = plays through
    };
    const Samples x = ramp(3 * 48000);
    for (const Case& c : {Case{1.06, 2880}, Case{1.04, 0}}) {
        SCOPED_TRACE(c.end);
        // This player keeps its default, which is to loop; the fixture's own has looping switched
        // off.
        vn::BackingTrack track;
        track.setEngineRate(48000);
        track.load(x.data(), framesOf(x), 48000, false, true);
        track.setRegion(1.0, c.end);
        track.seek(1.0); // taken in the same slice as the track
        // 12000 frames go round the 2880-frame loop a little over four times, so several joins are
        // compared.
        const Output out = render(track, 12000);
        int mismatches = 0;
        for (int64_t j = 0; j < 12000; ++j) {
            // In the looping case j = 2880 maps back to frame 48000. The frames reached without a
            // loop, 48000 to 59999, fall inside one run of the ramp, so each value is distinct.
            const int64_t frame = 48000 + (c.loopFrames ? j % c.loopFrames : j);
            mismatches +=
                out.left[j] != x[2 * frame] / 32768.0f || out.right[j] != x[2 * frame + 1] / 32768.0f;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_TRUE(track.status().playing);
    }
}

// Without looping, the end of the region pauses and leaves the position at the region's start.
TEST_F(TrackFixture, StopsAtTheRegionEndWhenNotLooping) {
    // Once played directly and once stretched, since both ways of playing have to find the
    // region's end.
    for (float speed : {1.0f, 0.75f}) {
        SCOPED_TRACE(speed);
        vn::BackingTrack track;
        track.setLooping(false);
        track.setSpeed(speed);
        const Samples x = tone(440, 48000, 2.0);
        track.load(x.data(), framesOf(x), 48000, false, true);
        track.setRegion(0.5, 0.7);
        track.seek(0.5);
        const std::vector<float> out = renderUntilStopped(track, 48000);
        const vn_track_status s = track.status();
        EXPECT_FALSE(s.playing);
        EXPECT_DOUBLE_EQ(s.position, 0.5);
        // At speed 0.75 the 0.2 s region lasts 0.267 s. The tolerance is one 25 ms hop plus one
        // slice, because the output is counted in whole slices.
        EXPECT_NEAR(static_cast<double>(out.size()) / 48000, 0.2 / speed, 0.025 + kSlice / 48000.0);
    }
}

TEST_F(TrackFixture, SeeksPastTheEndToTheLastFrameAndIgnoresNegativeSeeks) {
    const Samples x = tone(440, 44100, 1.0);
    // Loaded paused, so a rendered slice takes the seek without moving on from it and the position
    // can be compared exactly.
    track.load(x.data(), framesOf(x), 44100, false, false);
    track.seek(1e9);
    render(track, kSlice);
    EXPECT_DOUBLE_EQ(track.status().position, (44100 - 1) / 44100.0);
    track.seek(0.25);
    render(track, kSlice);
    EXPECT_DOUBLE_EQ(track.status().position, 0.25);
    // Neither request may replace the 0.25 already taken.
    track.seek(-0.5);
    track.seek(std::numeric_limits<double>::quiet_NaN());
    render(track, kSlice);
    EXPECT_DOUBLE_EQ(track.status().position, 0.25);
}

// A swap keeps place and play state only for audio of the same length and rate.
TEST_F(TrackFixture, SwapKeepsItsPlaceOnlyWhenFramesAndRateMatch) {
    struct Case {
        const char* name;
        int64_t extraFrames;
        double rate;
        float speed;
        bool keeps;
    };
    const Case cases[] = {{"same audio", 0, 48000, 1.0f, true},
                          {"same audio, stretching", 0, 48000, 0.75f, true},
                          {"one frame longer", 1, 48000, 1.0f, false},
                          {"other rate", 0, 44100, 1.0f, false}};
    const Samples a = tone(440, 48000, 2.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vn::BackingTrack track;
        track.setEngineRate(48000);
        track.setSpeed(c.speed);
        track.load(a.data(), framesOf(a), 48000, false, true);
        render(track, 24000);
        const double before = track.status().position;
        // Even at speed 0.75 the 24000 frames reach 0.375 s, so a kept place cannot be mistaken
        // for a restart at 0.
        ASSERT_GT(before, 0.2);

        // The added 1e-9 s keeps the cut to whole frames from losing one: 2 s and one frame must
        // give 96001 frames.
        const Samples b = tone(330, 48000, 2.0 + c.extraFrames / 48000.0 + 1e-9);
        // Asks to keep the place but not to play. When length and rate match, the old play state
        // wins over that `false`; otherwise this acts as a fresh load, paused at the start.
        track.load(b.data(), framesOf(a) + c.extraFrames, c.rate, true, false);
        const Output out = render(track, kSlice);
        const vn_track_status s = track.status();
        if (c.keeps) {
            EXPECT_TRUE(s.playing);
            // One slice at speed 0.75 moves on by only 0.004 s; the tolerance leaves room for a
            // stretch hop of 25 ms.
            EXPECT_NEAR(s.position, before + kSlice * c.speed / 48000.0, 0.03);
            EXPECT_GT(rms(out.left, 0, kSlice), 0.1) << "keeps sounding";
        } else {
            EXPECT_FALSE(s.playing);
            EXPECT_EQ(s.position, 0.0);
            EXPECT_EQ(rms(out.left, 0, kSlice), 0.0);
        }
    }
}

TEST_F(TrackFixture, ALoadStartsAtTheBeginningPlayingOrPausedAsAsked) {
    const Samples x = tone(440, 48000, 1.0);
    track.load(x.data(), framesOf(x), 48000, false, true);
    render(track, 24000);
    // The same audio again, but without asking to keep the place, so a match in length and rate
    // must not carry the position over.
    track.load(x.data(), framesOf(x), 48000, false, false);
    render(track, kSlice);
    vn_track_status s = track.status();
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(s.position, 0.0);
    EXPECT_TRUE(s.loaded);
    EXPECT_DOUBLE_EQ(s.duration, 1.0);
}

// With audio off nothing plays, yet the loaded track is there: its length from the load, paused at the
// place the next slice would start from.
TEST_F(TrackFixture, IdleStatusTellsTheNewestLoadPaused) {
    const Samples x = tone(440, 48000, 2.0);
    const Samples y = tone(330, 48000, 3.0);
    struct Case {
        const char* name;
        // What the control side does after the last slice has run.
        std::function<void(vn::BackingTrack&)> act;
        double position, duration;
    };
    const Case cases[] = {
        {"a fresh load, never taken",
         [&](vn::BackingTrack& t) { t.load(y.data(), framesOf(y), 48000, false, true); }, 0.0, 3.0},
        {"a mix of the same audio keeps the place",
         [&](vn::BackingTrack& t) { t.load(x.data(), framesOf(x), 48000, true, false); }, 0.5, 2.0},
        {"a fresh load, then a mix of it before either is taken",
         [&](vn::BackingTrack& t) {
             // The mix has to be matched against the waiting load of `y`, not against `x`, which
             // the real-time side still holds. `y` has not played, so the place kept is 0.
             t.load(y.data(), framesOf(y), 48000, false, false);
             t.load(y.data(), framesOf(y), 48000, true, false);
         },
         0.0, 3.0},
        {"a seek waiting for the next slice", [&](vn::BackingTrack& t) { t.seek(1.25); }, 1.25, 2.0},
        {"a seek past the end", [&](vn::BackingTrack& t) { t.seek(9.0); }, (96000 - 1) / 48000.0, 2.0},
        {"an unload", [&](vn::BackingTrack& t) { t.load(nullptr, 0, 48000, false, false); }, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vn::BackingTrack track;
        track.setEngineRate(48000);
        track.load(x.data(), framesOf(x), 48000, false, true);
        render(track, 24000); // played half a second, then audio went off
        c.act(track);
        // No slice runs after `act`, so the waiting load or seek has to be worked into the answer
        // here.
        const vn_track_status s = track.idleStatus();
        EXPECT_EQ(s.loaded != 0, c.duration > 0);
        EXPECT_FALSE(s.playing) << "nothing plays without audio";
        EXPECT_DOUBLE_EQ(s.duration, c.duration);
        EXPECT_NEAR(s.position, c.position, 1e-9);
        EXPECT_TRUE(track.status().playing) << "the wish to play waits for audio";
    }
}

// A host's samples play as they are, never copied, and are given back once, on the control side, when
// the player is done with them: at the load or meter reading after the real-time side let them go, at
// once when nothing of them is held, and when the player itself goes.
TEST_F(TrackFixture, SharedSamplesPlayUncopiedAndAreGivenBackOnce) {
    // Stands in for the host: counts how often its samples are given back, through the context
    // pointer handed over with them.
    struct Given {
        int count = 0;
        static void back(void* context) { ++static_cast<Given*>(context)->count; }
    };
    const Samples x(2 * 4800, 1000), y(2 * 4800, -2000);
    // Declared outside the block, like the samples, because the player's destructor still calls
    // back into them.
    Given first, second, empty, last;
    {
        vn::BackingTrack track;
        track.setEngineRate(48000);
        track.loadShared(x.data(), framesOf(x), 48000, false, true, &Given::back, &first);
        Output out = render(track, 256);
        EXPECT_EQ(out.left[10], 1000 / 32768.0f) << "plays the host's samples";
        // Same length and rate, so the mix goes on playing in spite of the `false` for play.
        track.loadShared(y.data(), framesOf(y), 48000, true, false, &Given::back, &second);
        out = render(track, 256); // the real-time side takes the mix and hands the first back
        EXPECT_EQ(out.left[10], -2000 / 32768.0f);
        EXPECT_EQ(first.count, 0) << "given back on the control side only";
        // The callback for samples the real-time side has let go runs here, on the control side.
        track.collectGarbage();
        EXPECT_EQ(first.count, 1);
        // An unload that still passes a callback: it is called at once, before any slice runs.
        track.loadShared(nullptr, 0, 48000, false, false, &Given::back, &empty);
        EXPECT_EQ(empty.count, 1) << "nothing of them held";
        track.loadShared(x.data(), framesOf(x), std::numeric_limits<double>::quiet_NaN(), false, false,
                         &Given::back, &last);
        EXPECT_EQ(last.count, 1) << "an unusable load holds nothing";
        // No slice has run since the unload, so the real-time side still holds the second samples.
        EXPECT_EQ(second.count, 0) << "still playing";
    }
    EXPECT_EQ(second.count, 1) << "given back when the player goes";
    // Still one: the destructor must not give the first samples back again.
    EXPECT_EQ(first.count, 1);
}

// Two loads before the real-time side runs: only the second is ever heard.
TEST_F(TrackFixture, OnlyTheLastOfSeveralPendingLoadsPlays) {
    // Two constant levels, so a single sample of the first load would show in the output.
    const Samples first(2 * 4800, 1000), second(2 * 4800, -2000);
    track.load(first.data(), 4800, 48000, false, true);
    track.load(second.data(), 4800, 48000, false, true);
    const Output out = render(track, 1024);
    for (float v : out.left)
        ASSERT_EQ(v, -2000 / 32768.0f);
}

TEST_F(TrackFixture, UnusableLoadsUnloadAndTinyTracksAreSilent) {
    const Samples x = tone(440, 48000, 0.5);
    struct Case {
        const char* name;
        const int16_t* samples;
        int64_t frames;
        double rate;
    };
    const Case cases[] = {{"no samples", nullptr, 100, 48000},
                          {"no frames", x.data(), 0, 48000},
                          {"zero rate", x.data(), 100, 0},
                          {"NaN rate", x.data(), 100, std::numeric_limits<double>::quiet_NaN()},
                          {"infinite rate", x.data(), 100, std::numeric_limits<double>::infinity()},
                          {"three frames", x.data(), 3, 48000}};
    // The fixture's player is used throughout, so each case follows on from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A usable track goes in and is confirmed first; only then does `loaded` being false show
        // that the bad load removed it.
        track.load(x.data(), framesOf(x), 48000, false, true);
        render(track, kSlice);
        ASSERT_TRUE(track.status().loaded);
        track.load(c.samples, c.frames, c.rate, false, true);
        const Output out = render(track, kSlice);
        EXPECT_FALSE(track.status().loaded);
        EXPECT_EQ(rms(out.left, 0, kSlice), 0.0);
        // Lets the control side clear the tracks that the last slices let go before the next case
        // loads more.
        track.collectGarbage();
    }
}

// ---- Settings ------------------------------------------------------------------------------------------

TEST(BackingTrack, SettingsAreClampedAndNonFiniteValuesIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    vn::BackingTrack track;
    track.setSpeed(0.2f);
    // Read back without running a slice: the status shows a setting as soon as it is made.
    EXPECT_EQ(track.status().speed, 0.5f);
    track.setSpeed(0.75f);
    track.setSpeed(nan);
    // The 0.75 set before has to survive both values; infinity is ignored, not clamped to the
    // upper limit.
    track.setSpeed(inf);
    EXPECT_EQ(track.status().speed, 0.75f);
    track.setPitch(20);
    EXPECT_EQ(track.status().pitch, 12.0f);
    track.setPitch(3);
    track.setPitch(nan);
    track.setPitch(-inf);
    EXPECT_EQ(track.status().pitch, 3.0f);
    // A valid rate goes first, so the ignored NaN and 0 have something to leave in place.
    track.setEngineRate(44100);
    track.setEngineRate(std::numeric_limits<double>::quiet_NaN());
    track.setEngineRate(0);
    EXPECT_EQ(track.engineRate(), 44100.0);

    struct Region {
        double start, end, wantStart, wantEnd;
    };
    // A negative start becomes 0, and an end not after the start is stored as 0. A NaN start gives
    // 0 for both instead of leaving the region of the case before, 2 and 0.
    for (const Region& r :
         {Region{-3, 10, 0, 10}, Region{5, 5, 5, 0}, Region{2, 1, 2, 0}, Region{std::nan(""), 4, 0, 0}}) {
        track.setRegion(r.start, r.end);
        EXPECT_EQ(track.status().regionStart, r.wantStart);
        EXPECT_EQ(track.status().regionEnd, r.wantEnd);
    }
}

// A NaN speed with a pitch shift once drove the grain position to NaN; now it is ignored and the
// stretched output stays finite and sounding.
TEST_F(TrackFixture, NonFiniteSettingsNeverReachThePlayback) {
    // Half a second at speed 0.8 lasts 0.625 s, less than the 1.1 s rendered in all, so without
    // looping the output would run out.
    track.setLooping(true);
    track.setSpeed(0.8f);
    track.setPitch(3);
    const Samples x = tone(440, 48000, 0.5);
    track.load(x.data(), framesOf(x), 48000, false, true);
    render(track, 4800);
    // Set after 0.1 s of stretched playback, so the values arrive while the stretch is already
    // running.
    track.setSpeed(std::numeric_limits<float>::quiet_NaN());
    track.setEngineRate(std::numeric_limits<double>::quiet_NaN());
    const Output out = render(track, 48000);
    for (float v : out.left)
        ASSERT_TRUE(std::isfinite(v));
    // The intact tone has an rms near 0.354; above 0.2 it cannot have fallen silent for long.
    EXPECT_GT(rms(out.left, 0, out.left.size()), 0.2);
    EXPECT_TRUE(std::isfinite(track.status().position));
}

TEST_F(TrackFixture, AddsIntoTheMixAtTheGainGiven) {
    // 16384 / 32768 = 0.5, and with the gain of 0.5 each side gains 0.25: left 0.25 + 0.25 = 0.5,
    // right -0.25 + 0.25 = 0.
    const Samples x(2 * 4800, 16384);
    track.load(x.data(), 4800, 48000, false, true);
    std::vector<float> left(64, 0.25f), right(64, -0.25f);
    track.process(left.data(), right.data(), 64, 0.5f);
    for (int i = 0; i < 64; ++i) {
        EXPECT_FLOAT_EQ(left[i], 0.5f);
        EXPECT_FLOAT_EQ(right[i], 0.0f);
    }
}

TEST(TrackData, HopIs25msInWholeEightsOfFrames) {
    // 25 ms are 1102.5 frames, rounded down to a multiple of eight: 137 * 8 = 1096.
    EXPECT_EQ(vn::TrackData::hopFor(44100), 1096);
    EXPECT_EQ(vn::TrackData::hopFor(48000), 1200);
    EXPECT_EQ(vn::TrackData::hopFor(96000), 2400);
    EXPECT_EQ(vn::TrackData::hopFor(8000), 200);
    // 25 ms would be 25 frames here, but the hop does not go below 64.
    EXPECT_EQ(vn::TrackData::hopFor(1000), 64);
}

} // namespace

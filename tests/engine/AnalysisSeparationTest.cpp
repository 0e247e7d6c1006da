#include "vn_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

// Amplitude (full scale = 1) of the sine at `freq` in one channel of interleaved 16-bit stereo, over
// [from, from + n) frames through a Hann window.
double amplitude(const std::vector<int16_t>& stereo, int ch, double rate, double freq, int64_t from,
                 int64_t n) {
    std::complex<double> sum = 0;
    double weights = 0;
    for (int64_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / n);
        sum += w * (stereo[2 * (from + i) + ch] / 32768.0) *
               std::polar(1.0, -2 * M_PI * freq * (from + i) / rate);
        weights += w;
    }
    return 2 * std::abs(sum) / weights;
}

double db(double ratio) {
    return 20 * std::log10(ratio);
}

// A held harmonic tone in the centre, a tone panned hard left, and a low hum in the centre.
struct Mix {
    static constexpr double kCentre = 440, kLeft = 2500, kHum = 70;
    static constexpr double kSeconds = 4;
    double rate;
    int64_t frames;
    std::vector<int16_t> stereo;
    explicit Mix(double r) : rate(r), frames(static_cast<int64_t>(kSeconds * r)), stereo(2 * frames) {
        for (int64_t i = 0; i < frames; ++i) {
            const double t = i / rate;
            double centre = 0.1 * std::sin(2 * M_PI * kHum * t);
            for (int h = 1; h <= 4; ++h)
                centre += 0.3 / h * std::sin(2 * M_PI * h * kCentre * t + h);
            const double left = 0.2 * std::sin(2 * M_PI * kLeft * t);
            stereo[2 * i] = static_cast<int16_t>(std::lround((centre + left) * 32767));
            stereo[2 * i + 1] = static_cast<int16_t>(std::lround(centre * 32767));
        }
    }
};

class SeparationAtRate : public testing::TestWithParam<double> {};

// At each frame size the separator uses (4096 points up to 64 kHz, 8192 above).
TEST_P(SeparationAtRate, KeepsTheCentredToneAndRemovesTheRest) {
    const Mix mix(GetParam());
    std::vector<int16_t> out(mix.stereo.size(), 1);
    ASSERT_EQ(vn_separate_center(mix.stereo.data(), mix.frames, mix.rate, out.data(), nullptr, nullptr), 1);
    for (int64_t i = 0; i < mix.frames; ++i)
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << "channels differ at " << i;

    const int64_t from = static_cast<int64_t>(mix.rate), n = static_cast<int64_t>(2 * mix.rate);
    for (int h = 1; h <= 4; ++h) {
        const double f = h * Mix::kCentre;
        const double gain = db(amplitude(out, 0, mix.rate, f, from, n) / (0.3 / h));
        EXPECT_NEAR(gain, 0.0, 0.1) << f << " Hz";
    }
    const double left = amplitude(out, 0, mix.rate, Mix::kLeft, from, n);
    const double hum = amplitude(out, 0, mix.rate, Mix::kHum, from, n);
    EXPECT_LT(db(left / 0.2), -40.0);
    EXPECT_LT(db(hum / 0.1), -60.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, SeparationAtRate, testing::Values(44100.0, 48000.0, 96000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

const Mix& mix44() {
    static const Mix mix(44100);
    return mix;
}

TEST(Separation, TrackWithoutStereoDifferenceGivesSilence) {
    std::vector<int16_t> mono = mix44().stereo, nearlyMono = mix44().stereo;
    for (size_t i = 0; i < mono.size(); i += 2)
        mono[i + 1] = mono[i];
    // One step apart in every fourth frame: far below 0.01 % of the sum's energy.
    for (size_t i = 0; i < nearlyMono.size(); i += 2)
        nearlyMono[i + 1] = nearlyMono[i] + (i % 8 == 0 ? 1 : 0);
    for (const std::vector<int16_t>* track : {&mono, &nearlyMono}) {
        std::vector<int16_t> out(track->size(), 5);
        EXPECT_EQ(vn_separate_center(track->data(), mix44().frames, 44100, out.data(), nullptr, nullptr), -1);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
    }
}

TEST(Separation, UnusableInputGivesZero) {
    const Mix& mix = mix44();
    std::vector<int16_t> out(mix.stereo.size());
    for (double rate : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        0.0, -44100.0, 100.0 /* no bin inside the band */}) {
        EXPECT_EQ(vn_separate_center(mix.stereo.data(), mix.frames, rate, out.data(), nullptr, nullptr), 0)
            << rate;
    }
    EXPECT_EQ(vn_separate_center(mix.stereo.data(), 0, 44100, out.data(), nullptr, nullptr), 0);
    EXPECT_EQ(vn_separate_center(nullptr, mix.frames, 44100, out.data(), nullptr, nullptr), 0);
    EXPECT_EQ(vn_separate_center(mix.stereo.data(), mix.frames, 44100, nullptr, nullptr, nullptr), 0);
}

struct ProgressLog {
    std::vector<float> fractions;
    bool stop = false;
    static int32_t callback(void* context, float fraction) {
        auto* log = static_cast<ProgressLog*>(context);
        log->fractions.push_back(fraction);
        return log->stop ? 0 : 1;
    }
};

TEST(Separation, ProgressRisesToOneAndAZeroStopsIt) {
    const Mix& mix = mix44();
    std::vector<int16_t> out(mix.stereo.size(), 9);
    ProgressLog log;
    ASSERT_EQ(
        vn_separate_center(mix.stereo.data(), mix.frames, 44100, out.data(), ProgressLog::callback, &log), 1);
    ASSERT_GE(log.fractions.size(), 3u);
    EXPECT_EQ(log.fractions.front(), 0.0f);
    EXPECT_EQ(log.fractions.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(log.fractions.begin(), log.fractions.end()));

    ProgressLog stop;
    stop.stop = true;
    std::fill(out.begin(), out.end(), 9);
    EXPECT_EQ(
        vn_separate_center(mix.stereo.data(), mix.frames, 44100, out.data(), ProgressLog::callback, &stop),
        0);
    EXPECT_EQ(stop.fractions.size(), 1u);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
}

// A centred tone at full scale: the output is clamped to +-32767 and never wraps.
TEST(Separation, LoudCentreStaysInRange) {
    const int64_t frames = 44100;
    std::vector<int16_t> in(2 * frames), out(2 * frames);
    for (int64_t i = 0; i < frames; ++i) {
        const double c = 1.2 * std::sin(2 * M_PI * 500 * i / 44100.0);
        in[2 * i] = static_cast<int16_t>(
            std::clamp(c + 0.1 * std::sin(2 * M_PI * 3000 * i / 44100.0), -1.0, 1.0) * 32767);
        in[2 * i + 1] = static_cast<int16_t>(std::clamp(c, -1.0, 1.0) * 32767);
    }
    ASSERT_EQ(vn_separate_center(in.data(), frames, 44100, out.data(), nullptr, nullptr), 1);
    const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    EXPECT_GE(*lo, -32767);
    EXPECT_LE(*hi, 32767);
    EXPECT_GT(*hi, 30000); // and it is loud
}

// A sung line in the centre: notes that glide into each other, with vibrato, changing vowels and short
// breaths between syllables, 150 to 300 Hz. Full scale = 1.
std::vector<double> sungLine(double rate, int64_t frames) {
    const double notes[] = {196, 220, 247, 262, 220, 196, 175, 196, 247, 294, 262, 220, 150, 165, 196, 220};
    const double vowels[3][3][2] = {{{700, 130}, {1220, 70}, {2600, 160}},
                                    {{300, 70}, {2300, 100}, {3000, 120}},
                                    {{530, 80}, {1850, 90}, {2500, 120}}};
    const double formantLevel[3] = {1.0, 0.5, 0.25};
    const int64_t sung = static_cast<int64_t>(0.36 * rate), breath = static_cast<int64_t>(0.07 * rate);
    const int64_t glide = static_cast<int64_t>(0.06 * rate);
    std::vector<double> out(frames);
    double phase = 0;
    for (int64_t i = 0; i < frames; ++i) {
        const int64_t note = i / (sung + breath), within = i % (sung + breath);
        const double to = std::log2(notes[note % 16]);
        const double from = note > 0 ? std::log2(notes[(note - 1) % 16]) : to;
        const double pitch = from + (to - from) * std::min(1.0, double(within) / double(glide));
        const double f0 = std::exp2(pitch + 40.0 / 1200 * std::sin(2 * M_PI * 5.5 * i / rate));
        phase += 2 * M_PI * f0 / rate;
        const double attack = std::min(1.0, within / (0.03 * rate));
        const double release = std::clamp((sung - within) / (0.05 * rate), 0.0, 1.0);
        const auto& vowel = vowels[note % 3];
        double v = 0;
        for (int h = 1; h * f0 < 0.45 * rate && h <= 30; ++h) {
            double level = 0.02;
            for (int k = 0; k < 3; ++k)
                level += formantLevel[k] / (1 + std::pow((h * f0 - vowel[k][0]) / vowel[k][1], 2));
            v += level * std::sin(h * phase) / std::sqrt(h);
        }
        out[i] = v * attack * release;
    }
    return out;
}

// Chords strummed every half second on four strings, each ringing for a second and a half with decaying
// harmonics.
std::vector<double> strummedChords(double rate, int64_t frames) {
    const double chords[4][4] = {{130.8, 164.8, 196.0, 261.6},
                                 {110.0, 164.8, 220.0, 261.6},
                                 {87.3, 130.8, 174.6, 220.0},
                                 {98.0, 146.8, 196.0, 246.9}};
    std::vector<double> out(frames);
    const int64_t every = static_cast<int64_t>(0.5 * rate), ring = static_cast<int64_t>(1.5 * rate);
    for (int64_t strum = 0; strum * every < frames; ++strum)
        for (int s = 0; s < 4; ++s) {
            const int64_t start = strum * every + static_cast<int64_t>(s * 0.012 * rate);
            const double f = chords[strum % 4][s];
            for (int h = 1; h <= 15; ++h) {
                // One rotating, shrinking phasor per harmonic.
                const std::complex<double> step =
                    std::polar(std::exp(-(2 + 1.5 * h) / rate), 2 * M_PI * f * h / rate);
                std::complex<double> z = std::polar(1.0 / h, double(h * s));
                for (int64_t i = start; i < std::min(frames, start + ring); ++i, z *= step)
                    out[i] += z.imag();
            }
        }
    return out;
}

void scaleTo(std::vector<double>& x, double rms) {
    double sum = 0;
    for (const double v : x)
        sum += v * v;
    const double gain = rms / std::sqrt(sum / static_cast<double>(x.size()));
    for (double& v : x)
        v *= gain;
}

// How much of a moving voice the centre holds, in step with it, and so how far lowering the centre (three
// quarters of it taken out, as "Quieter" does) brings the voice down. A held centred tone comes out whole
// (above); a voice that glides, shakes and breathes loses a little to the band's low edge and to the test
// across time, and where an instrument to one side shares its frequencies, more to the pan test: what is
// not in the centre stays in the mix. The bounds are narrow on purpose: a pan weight that is not squared,
// another similarity threshold, a mask not smoothed, a test across time on past frames only or another
// keep ratio, a band without its ramp, or a centre out of step with the track each move one of them out.
TEST(Separation, HowMuchOfAMovingVoiceTheCentreHolds) {
    constexpr double rate = 44100;
    const int64_t frames = static_cast<int64_t>(8 * rate);
    std::vector<double> voice = sungLine(rate, frames);
    scaleTo(voice, 0.1);
    std::vector<double> guitar = strummedChords(rate, frames);
    scaleTo(guitar, 0.1);
    std::vector<double> hum(frames);
    for (int64_t i = 0; i < frames; ++i)
        hum[i] = 0.05 * std::sin(2 * M_PI * 60 * i / rate);

    struct Case {
        const char* name;
        const std::vector<double>* left; // the instrument on the left; the right holds the voice alone
        double shareLow, shareHigh;      // the voice's share in the centre, in step with it
        double loweredLow, loweredHigh;  // the voice left after lowering, dB
    };
    const Case cases[] = {
        {"alone (a hum on the left, under the band)", &hum, 0.95, 0.97, -11.0, -10.2},
        {"beside chords strummed on the left", &guitar, 0.77, 0.805, -7.3, -6.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> in(2 * frames), out(2 * frames);
        for (int64_t i = 0; i < frames; ++i) {
            in[2 * i] = static_cast<int16_t>(std::lround(((*c.left)[i] + voice[i]) * 32767));
            in[2 * i + 1] = static_cast<int16_t>(std::lround(voice[i] * 32767));
        }
        ASSERT_EQ(vn_separate_center(in.data(), frames, rate, out.data(), nullptr, nullptr), 1);
        // Away from the ends: the share of the voice the centre holds at the same instant, and what is
        // left of the voice on the right once three quarters of the centre are taken out.
        double along = 0, power = 0, left = 0;
        for (int64_t i = static_cast<int64_t>(rate / 2); i < frames - static_cast<int64_t>(rate / 2); ++i) {
            const double v = voice[i], centre = out[2 * i + 1] / 32767.0;
            along += centre * v;
            power += v * v;
            const double lowered = in[2 * i + 1] / 32767.0 - 0.75 * centre;
            left += lowered * lowered;
        }
        const double share = along / power, lowered = 10 * std::log10(left / power);
        EXPECT_TRUE(share >= c.shareLow && share <= c.shareHigh)
            << "the centre holds " << share << " of the voice";
        EXPECT_TRUE(lowered >= c.loweredLow && lowered <= c.loweredHigh)
            << "lowering leaves the voice at " << lowered << " dB";
    }
}

} // namespace

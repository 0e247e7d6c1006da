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

} // namespace

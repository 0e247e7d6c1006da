// Wah and octave, measured on sines and a plucked tone at the oversampled rate.
#include "ToneTools.h"
#include "dsp/Formulas.h"
#include "dsp/Octave.h"
#include "dsp/Wah.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace tone;

struct WahSettings {
    int32_t mode = vn::Wah::kPedal;
    float position = 0.0f, sens = 0.5f, reso = 0.5f;
};

// Steady-state gain in dB of the wah for a sine of `freq` at `amplitude`.
double wahGainDb(const WahSettings& s, double freq, double amplitude = 0.01) {
    vn::Wah wah;
    wah.prepare(kHighRate);
    wah.setParams(s.mode, s.position, s.sens, s.reso);
    wah.reset();
    const size_t n = static_cast<size_t>(0.08 * kHighRate);
    std::vector<float> y =
        inBlocks(sine(freq, kHighRate, n, amplitude), 512, [&](float* b, int32_t k) { wah.process(b, k); });
    return toDb(amplitudeAt(y, freq, kHighRate, n / 2, n) / amplitude);
}

struct WahPeak {
    float position;
    double centre;
    double peakDb; // band-pass at +6 dB and the make-up, plus a little of the low-pass beside it
};

class WahPedal : public ::testing::TestWithParam<WahPeak> {};

TEST_P(WahPedal, PeaksAtTheCentreWithItsMakeup) {
    const WahPeak c = GetParam();
    const WahSettings s{vn::Wah::kPedal, c.position};
    const double at = wahGainDb(s, c.centre);
    EXPECT_NEAR(at, c.peakDb, 0.5);
    for (double ratio : {0.96, 1.04})
        EXPECT_LT(wahGainDb(s, c.centre * ratio), at) << ratio;
    EXPECT_LT(wahGainDb(s, c.centre * 2), at - 12) << "a narrow peak";
    EXPECT_LT(wahGainDb(s, c.centre / 2), at - 10);
}

INSTANTIATE_TEST_SUITE_P(Heel, WahPedal,
                         ::testing::Values(WahPeak{0.0f, 380, 13.8}, WahPeak{1.0f, 2300, 9.8}));

TEST(Wah, ResonanceNarrowsThePeak) {
    auto skirtDb = [](float reso) {
        const WahSettings s{vn::Wah::kPedal, 0.5f, 0.5f, reso};
        const double centre = 380 * std::sqrt(2300.0 / 380);
        return wahGainDb(s, centre) - wahGainDb(s, centre * 1.3);
    };
    EXPECT_GT(skirtDb(1.0f) - skirtDb(0.0f), 8.0) << "Q 10 against Q 2";
}

TEST(Wah, PedalGlidesOverTensOfMilliseconds) {
    vn::Wah wah;
    wah.prepare(kHighRate);
    wah.setParams(vn::Wah::kPedal, 0.0f, 0.5f, 0.5f);
    wah.reset();
    const double amplitude = 0.01;
    std::vector<float> x = sine(2300, kHighRate, static_cast<size_t>(0.3 * kHighRate), amplitude);
    const size_t settle = static_cast<size_t>(0.1 * kHighRate);
    for (size_t at = 0; at < x.size(); at += 512) {
        if (at == settle) wah.setParams(vn::Wah::kPedal, 1.0f, 0.5f, 0.5f);
        wah.process(x.data() + at, 512);
    }
    auto levelDbAt = [&](double ms) {
        const size_t centre = settle + static_cast<size_t>(ms / 1000 * kHighRate);
        return toDb(peakOf(x, centre - 384, centre + 384) / amplitude);
    };
    const double toe = wahGainDb({vn::Wah::kPedal, 1.0f}, 2300);
    EXPECT_LT(levelDbAt(20), toe - 8) << "a third of the way after one 20 ms time constant";
    EXPECT_NEAR(levelDbAt(190), toe, 0.5) << "there after ten";
}

TEST(Wah, AutoModeFollowsThePlayingLevel) {
    // Quiet playing at the lowest sensitivity leaves the filter near the heel.
    const WahSettings quiet{vn::Wah::kAuto, 0.5f, 0.0f};
    EXPECT_NEAR(wahGainDb(quiet, 400, 0.001), wahGainDb({vn::Wah::kPedal, 0.0f}, 400, 0.001), 1.5);
    // Loud playing at full sensitivity opens it to the toe.
    const WahSettings loud{vn::Wah::kAuto, 0.5f, 1.0f};
    EXPECT_NEAR(wahGainDb(loud, 2300, 0.5), wahGainDb({vn::Wah::kPedal, 1.0f}, 2300, 0.5), 1.0);
}

// --- Octave ---

std::vector<float> octave(float sub, float up, float dry, std::vector<float> x) {
    vn::Octave unit;
    unit.prepare(kHighRate);
    unit.setParams(sub, up, dry);
    unit.reset();
    return inBlocks(std::move(x), 512, [&](float* b, int32_t n) { unit.process(b, n); });
}

TEST(Wah, TangentSeriesRoundToTheLibrarysFloat) {
    // The pedal's whole sweep at the oversampled rate and two others, a million positions each: the
    // series must give the very float std::pow and std::tan give.
    for (double rate : {kHighRate, 352800.0, kBaseRate}) {
        for (int i = 0; i <= 1000000; ++i) {
            const float p = static_cast<float>(i) * 1e-6f;
            const double fc = std::min(380.0 * std::pow(2300.0 / 380.0, static_cast<double>(p)), 0.48 * rate);
            const float library = static_cast<float>(std::tan(vn::kPi * fc / rate));
            ASSERT_EQ(vn::Wah::tangent(p, rate), library) << "p " << p << " at " << rate;
        }
    }
    // Outside the series' range the library answers.
    for (float p : {-5.0f, 7.5f}) {
        const double fc =
            std::min(380.0 * std::pow(2300.0 / 380.0, static_cast<double>(p)), 0.48 * kHighRate);
        EXPECT_EQ(vn::Wah::tangent(p, kHighRate), static_cast<float>(std::tan(vn::kPi * fc / kHighRate)));
    }
    EXPECT_TRUE(std::isnan(vn::Wah::tangent(std::nanf(""), kHighRate)));
}

TEST(Octave, SubOctaveOfASteadyNote) {
    const size_t n = static_cast<size_t>(0.5 * kHighRate);
    std::vector<float> y = octave(1.0f, 0.0f, 0.0f, sine(110, kHighRate, n, 0.3));
    const double sub = amplitudeAt(y, 55, kHighRate, n / 2, n);
    EXPECT_GT(sub, 0.3) << "a square wave at 55 Hz through two 380 Hz low-passes";
    // A square wave has only odd harmonics: nothing at the input's own frequency.
    EXPECT_LT(amplitudeAt(y, 110, kHighRate, n / 2, n), 0.02 * sub);
    EXPECT_GT(amplitudeAt(y, 165, kHighRate, n / 2, n), 0.1 * sub);
}

TEST(Octave, UpperOctaveOfASteadyNote) {
    const size_t n = static_cast<size_t>(0.5 * kHighRate);
    std::vector<float> y = octave(0.0f, 1.0f, 0.0f, sine(110, kHighRate, n, 0.3));
    const double up = amplitudeAt(y, 220, kHighRate, n / 2, n);
    // A rectified sine: 4/(3 pi) of the amplitude at twice the frequency, times the up gain of 1.6.
    EXPECT_NEAR(up, 1.6 * 0.3 * 4 / (3 * vn::kPi), 0.01);
    EXPECT_LT(amplitudeAt(y, 110, kHighRate, n / 2, n), 0.01 * up);
    EXPECT_LT(amplitudeAt(y, 440, kHighRate, n / 2, n), 0.5 * up);
    double mean = 0;
    for (size_t i = n / 2; i < n; ++i)
        mean += y[i];
    EXPECT_LT(std::fabs(mean / (n / 2)), 0.01 * up) << "no DC from the rectifier";
}

TEST(Octave, SubTracksAPluckedNote) {
    const size_t n = static_cast<size_t>(kHighRate);
    std::vector<float> y = octave(1.0f, 0.0f, 0.0f, pluck(110, kHighRate, n, 0.5, 0.8));
    // The sub follows the note as it dies away: strong at 55 Hz early and late.
    for (size_t from : {n / 8, n / 2}) {
        const size_t to = from + n / 4;
        EXPECT_GT(amplitudeAt(y, 55, kHighRate, from, to), 5 * amplitudeAt(y, 110, kHighRate, from, to))
            << from;
    }
}

TEST(Octave, DryAlonePassesUnchanged) {
    std::vector<float> x = pluck(82.4, kHighRate, 96000);
    EXPECT_EQ(octave(0.0f, 0.0f, 1.0f, x), x);
}

} // namespace

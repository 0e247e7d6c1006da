// Overdrive, distortion, fuzz and boost, measured on sines and a plucked tone at the oversampled rate.
#include "ToneTools.h"
#include "dsp/Boost.h"
#include "dsp/Distortion.h"
#include "dsp/Fuzz.h"
#include "dsp/Overdrive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tone;
using Processor = std::function<void(float*, int32_t)>;

// Each test calls make for every unit it needs, so a measurement starts from a reset unit unless
// the test deliberately keeps one. The saturates flag selects the stricter output limits in the
// boundedness test.
struct DriveUnit {
    std::string name;
    // A prepared unit at these knob settings, reset as the chain does at start.
    std::function<Processor(float drive, float tone, float levelDb)> make;
    bool saturates; // the whole output is clipped (an overdrive keeps its clean part beside the clipper)
};

// The unit sits behind a shared_ptr because std::function needs a copyable callable. Copies of the
// returned Processor therefore drive the same unit and share its state, and the last copy to go
// frees it. Unit needs only prepare, setParams, reset and process with these signatures to join
// the suite.
template <typename Unit> Processor prepared(float drive, float tone, float levelDb) {
    auto unit = std::make_shared<Unit>();
    unit->prepare(kHighRate);
    unit->setParams(drive, tone, levelDb);
    unit->reset();
    return [unit](float* b, int32_t n) { unit->process(b, n); };
}

// GoogleTest finds this operator when it prints a parameter, so a failure shows the unit's name
// instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const DriveUnit& u) {
    return os << u.name;
}

// The signal is taken by value, so a caller's input survives to be compared with the result. The
// unit's state carries on from one call to the next.
std::vector<float> run(const Processor& p, std::vector<float> x) {
    return inBlocks(std::move(x), 512, p);
}

// Harmonics 2..12 against the fundamental of a steady 220 Hz tone.
double distortionRatio(const std::vector<float>& y) {
    // The first third is left out so that the start-up transient does not count as distortion. The
    // highest harmonic read is 12 x 220 = 2640 Hz.
    const size_t from = y.size() / 3, to = y.size();
    const double fundamental = amplitudeAt(y, 220, kHighRate, from, to);
    double harmonics = 0;
    for (int k = 2; k <= 12; ++k)
        harmonics += std::pow(amplitudeAt(y, 220.0 * k, kHighRate, from, to), 2);
    return std::sqrt(harmonics) / fundamental;
}

class Drive : public ::testing::TestWithParam<DriveUnit> {};

TEST_P(Drive, HarmonicsGrowWithDrive) {
    // A ratio cannot be negative, so -1 lets the first drive setting pass and each later one must
    // beat its predecessor.
    double previous = -1;
    for (float drive : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        // A softly picked note, so that even the lowest setting is not already flat out.
        const double ratio =
            distortionRatio(run(GetParam().make(drive, 0.5f, 0.0f), sine(220, kHighRate, 96000, 0.05)));
        EXPECT_GT(ratio, previous) << "drive " << drive;
        previous = ratio;
    }
    EXPECT_GT(previous, 0.15) << "full drive is plainly distorted";
}

TEST_P(Drive, OutputStaysBoundedAsTheInputGetsHotter) {
    for (float drive : {0.0f, 0.5f, 1.0f}) {
        // One unit serves all four amplitudes, so each hotter tone arrives on the state left by
        // the quieter one.
        const Processor unit = GetParam().make(drive, 0.5f, 0.0f);
        double previousPeak = 0, previousAmplitude = 0;
        for (double amplitude : {0.25, 1.0, 4.0, 16.0}) {
            std::vector<float> y = run(unit, sine(220, kHighRate, 38400, amplitude));
            const double peak = peakOf(y, 0, y.size());
            ASSERT_TRUE(std::isfinite(peak));
            if (GetParam().saturates) {
                EXPECT_LT(peak, 0.5) << "drive " << drive << " amplitude " << amplitude;
            }
            // The first amplitude has no predecessor to compare with. Each later one is four times
            // hotter, so the peak may grow at most 1.05 x 4 = 4.2 times, and a saturating unit's
            // by less than 3 dB, or about 1.41 times.
            if (previousPeak > 0) {
                // Never more than linear; the saturating units barely move over 24 dB.
                EXPECT_LE(peak / previousPeak, 1.05 * amplitude / previousAmplitude);
                if (GetParam().saturates) {
                    EXPECT_LT(toDb(peak / previousPeak), 3.0) << "drive " << drive;
                }
            }
            previousPeak = peak;
            previousAmplitude = amplitude;
        }
    }
}

TEST_P(Drive, LoudnessStaysNearTheInputAcrossDrive) {
    const std::vector<float> x = pluck(110, kHighRate, static_cast<size_t>(kHighRate));
    for (float drive : {0.0f, 0.5f, 1.0f}) {
        std::vector<float> y = run(GetParam().make(drive, 0.5f, 0.0f), x);
        // Six decibels allows roughly half to double the input's RMS at every drive setting.
        EXPECT_NEAR(toDb(rmsOf(y, 0, y.size()) / rmsOf(x, 0, x.size())), 0.0, 6.0) << "drive " << drive;
    }
}

TEST_P(Drive, LevelKnobScalesTheOutput) {
    const std::vector<float> x = pluck(110, kHighRate, 96000);
    const std::vector<float> unity = run(GetParam().make(0.6f, 0.5f, 0.0f), x);
    const std::vector<float> louder = run(GetParam().make(0.6f, 0.5f, 6.0f), x);
    // Only the level differs between the two runs. The 0.01 dB tolerance demands a purely linear
    // gain: 6 dB added ahead of a clipper would come out as less.
    EXPECT_NEAR(toDb(rmsOf(louder, 0, x.size()) / rmsOf(unity, 0, x.size())), 6.0, 0.01);
}

TEST_P(Drive, ToneControlBrightens) {
    const std::vector<float> x = pluck(110, kHighRate, 192000);
    auto brightness = [&](float tone) {
        std::vector<float> y = run(GetParam().make(0.6f, tone, 0.0f), x);
        double low = 0, high = 0;
        // With partials 110 Hz apart, k = 13 (1430 Hz) is the last to count as low and k = 14
        // (1540 Hz) the first to count as high, up to 4400 Hz. Taking the ratio of the two sums
        // cancels any change in overall loudness.
        for (int k = 1; k <= 40; ++k) {
            const double a = amplitudeAt(y, 110.0 * k, kHighRate, 0, y.size());
            (110.0 * k < 1500 ? low : high) += a * a;
        }
        return 10 * std::log10(high / low);
    };
    EXPECT_GT(brightness(1.0f) - brightness(0.0f), 6.0);
}

INSTANTIATE_TEST_SUITE_P(Units, Drive,
                         ::testing::Values(DriveUnit{"Overdrive", prepared<vn::Overdrive>, false},
                                           DriveUnit{"Distortion", prepared<vn::Distortion>, true},
                                           DriveUnit{"Fuzz", prepared<vn::Fuzz>, true}),
                         [](const auto& info) { return info.param.name; });

// --- Boost ---

double boostGainDb(float gainDb, float tone, double freq) {
    vn::Boost boost;
    boost.prepare(kHighRate);
    boost.setParams(gainDb, tone);
    boost.reset();
    // Long enough for 20 cycles and never under 0.1 s: 40 Hz gets 0.5 s, while 1000 Hz gets 0.1 s.
    // Measuring only the second half skips the settling and still leaves at least 10 cycles.
    const size_t n = static_cast<size_t>(std::max(0.1, 20 / freq) * kHighRate);
    std::vector<float> y =
        inBlocks(sine(freq, kHighRate, n, 0.1), 512, [&](float* b, int32_t k) { boost.process(b, k); });
    return toDb(amplitudeAt(y, freq, kHighRate, n / 2, n) / 0.1);
}

TEST(Boost, ToneZeroIsFlatGain) {
    for (double freq : {40.0, 420.0, 1000.0, 2400.0, 12000.0})
        EXPECT_NEAR(boostGainDb(8.0f, 0.0f, freq), 8.0, 0.01) << freq << " Hz";
}

TEST(Boost, ToneThinsTheLowsAndLiftsTheHighs) {
    EXPECT_NEAR(boostGainDb(0.0f, 1.0f, 30.0), -14.0, 0.5);
    EXPECT_NEAR(boostGainDb(0.0f, 1.0f, 20000.0), 5.0, 0.5);
    // Half the tone setting gives half the cut in decibels, -7 against -14.
    EXPECT_NEAR(boostGainDb(0.0f, 0.5f, 30.0), -7.0, 0.3);
}

} // namespace

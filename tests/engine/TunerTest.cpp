/*
 * Pushes synthetic tones, noise and silence into vn::Tuner and checks the frequency, clarity and
 * level that analyze returns. signal makes the samples, read pushes them in one call and takes one
 * reading, and cents turns a frequency error into musical distance. A tuner keeps its ring and
 * range between calls, so the accuracy tests build a new one per pitch, while others reuse one to
 * see what a later push, setRange or prepare changes.
 */
#include "play/Tuner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The order matters: settingName uses these values as indexes into its name table.
enum class Wave { Sine, Harmonic, Plucked };

// A sine of amplitude 0.5, a steady tone with twelve partials falling as 1/k, or the same tone plucked
// (decaying with a 0.8 s time constant).
std::vector<float> signal(Wave wave, double freq, double rate, double seconds) {
    std::vector<float> x(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0;
        if (wave == Wave::Sine) {
            v = 0.5 * std::sin(2 * kPi * freq * t);
        } else {
            // Partials stop at 0.45 of the rate, short of half the rate, above which they would
            // fold back. At 44100 the limit is 19845 Hz, so a 1497.5 Hz tone still gets all
            // twelve, the top one at 17970 Hz.
            for (int k = 1; k <= 12 && k * freq < 0.45 * rate; ++k)
                v += std::sin(2 * kPi * k * freq * t + 0.3 * k) / k;
            v *= 0.3;
            if (wave == Wave::Plucked) v *= std::exp(-t / 0.8);
        }
        x[i] = static_cast<float>(v);
    }
    return x;
}

vn_tuner_reading read(vn::Tuner& tuner, const std::vector<float>& x) {
    tuner.push(x.data(), static_cast<int32_t>(x.size()));
    return tuner.analyze();
}

// 100 cents make a semitone; at 440 Hz one cent is about 0.25 Hz. A measured value of 0, meaning
// no pitch, has no finite result, so callers rule it out first.
double cents(double measured, double expected) {
    return 1200.0 * std::log2(measured / expected);
}

// ---- Pitch
// -------------------------------------------------------------------------------------------------

struct Setting {
    double rate;
    Wave wave;
};

std::string settingName(const ::testing::TestParamInfo<Setting>& info) {
    static const char* const waves[] = {"Sine", "Harmonic", "Plucked"};
    return waves[static_cast<int>(info.param.wave)] + std::to_string(static_cast<int>(info.param.rate));
}

class TunerAccuracy : public ::testing::TestWithParam<Setting> {};

// From the lowest bass string to the top of a guitar's neck, within a cent.
TEST_P(TunerAccuracy, ReadsWithinOneCentFrom41HzTo880Hz) {
    const Setting s = GetParam();
    for (double f :
         {41.2, 55.0, 73.42, 82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 442.55, 523.25, 659.26, 880.0}) {
        SCOPED_TRACE(testing::Message() << f << " Hz");
        vn::Tuner tuner(s.rate);
        // 0.3 s leaves about 3300 to 3600 kept samples after decimation by 4, above the 2048 a
        // reading needs.
        const vn_tuner_reading r = read(tuner, signal(s.wave, f, s.rate, 0.3));
        ASSERT_GT(r.frequency, 0.0f);
        EXPECT_NEAR(cents(r.frequency, f), 0.0, 1.0);
        EXPECT_GT(r.clarity, 0.9f);
    }
}

// Above the neck up to the top of the default range, where a period is only 7 to 14 kept samples and
// the first estimate can miss the refinement's whole-period lag by several lags.
TEST_P(TunerAccuracy, ReadsWithinOneCentFrom880HzTo1500Hz) {
    const Setting s = GetParam();
    // The last pitch is 880 + 95 * 6.5 = 1497.5 Hz. Both numbers are exact in binary, so the steps
    // gather no rounding error.
    for (double f = 880.0; f <= 1500.0; f += 6.5) {
        SCOPED_TRACE(testing::Message() << f << " Hz");
        vn::Tuner tuner(s.rate);
        const vn_tuner_reading r = read(tuner, signal(s.wave, f, s.rate, 0.3));
        ASSERT_GT(r.frequency, 0.0f);
        EXPECT_NEAR(cents(r.frequency, f), 0.0, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Tuner, TunerAccuracy,
                         ::testing::Values(Setting{44100, Wave::Sine}, Setting{48000, Wave::Sine},
                                           Setting{44100, Wave::Harmonic}, Setting{48000, Wave::Harmonic},
                                           Setting{44100, Wave::Plucked}, Setting{48000, Wave::Plucked}),
                         settingName);

TEST(Tuner, ReadsAFinelyDetunedAToTheHundredthOfAHertz) {
    for (double rate : {44100.0, 48000.0}) {
        vn::Tuner tuner(rate);
        EXPECT_NEAR(read(tuner, signal(Wave::Sine, 442.55, rate, 0.3)).frequency, 442.55, 0.005) << rate;
    }
}

TEST(Tuner, NoiseAndSilenceHaveNoPitch) {
    vn::Tuner tuner(48000);
    std::vector<float> noise(24000);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (float& v : noise)
        v = uniform(random);
    vn_tuner_reading r = read(tuner, noise);
    EXPECT_EQ(r.frequency, 0.0f);
    EXPECT_EQ(r.clarity, 0.0f);
    // Noise spread evenly over -0.5 to 0.5 has an RMS near 0.29, about -11 dB. A level above -30
    // shows that the missing pitch is not the gate's doing.
    EXPECT_GT(r.level, -30.0f);

    r = read(tuner, std::vector<float>(24000, 0.0f));
    EXPECT_EQ(r.frequency, 0.0f);
    EXPECT_EQ(r.clarity, 0.0f);
    // -180 is the level of true silence; -120 stands for too few samples, as tested below.
    EXPECT_EQ(r.level, -180.0f);
}

// ---- Ring and decimation
// -----------------------------------------------------------------------------------

TEST(Tuner, DecimatesToAbout11To12kHz) {
    struct Case {
        double rate;
        int32_t decimation;
        double analysisRate;
    };
    // 16000 is left whole, as halving would give just 8 kHz. The quotients are exact, so the
    // doubles can be compared for equality.
    for (const Case& c : {Case{44100, 4, 11025}, Case{48000, 4, 12000}, Case{96000, 8, 12000},
                          Case{16000, 1, 16000}, Case{22050, 2, 11025}}) {
        vn::Tuner tuner(c.rate);
        EXPECT_EQ(tuner.decimation(), c.decimation) << c.rate;
        EXPECT_EQ(tuner.analysisRate(), c.analysisRate) << c.rate;
    }
}

// A reading needs 2048 kept samples since the last prepare; before that it is (0, 0, -120).
TEST(Tuner, ReadsNothingBefore2048KeptSamples) {
    for (double rate : {44100.0, 48000.0, 16000.0}) {
        SCOPED_TRACE(rate);
        vn::Tuner tuner(rate);
        tuner.prepare(rate, rate == 16000.0);
        const std::vector<float> x = signal(Wave::Sine, 220, rate, 1.0);
        // At 48 kHz this is 2048 * 4 = 8192 samples; 8191 complete just 2047 groups of four, and
        // the single sample pushed later completes the last.
        const int32_t needed = 2048 * tuner.decimation();
        tuner.push(x.data(), needed - 1);
        vn_tuner_reading r = tuner.analyze();
        EXPECT_EQ(r.frequency, 0.0f);
        EXPECT_EQ(r.clarity, 0.0f);
        EXPECT_EQ(r.level, -120.0f);
        tuner.push(x.data() + needed - 1, 1);
        EXPECT_NEAR(tuner.analyze().frequency, 220.0f, 0.5f);

        tuner.prepare(rate, false); // empties the ring
        EXPECT_EQ(tuner.analyze().level, -120.0f);
    }
}

// A reading looks only at the newest samples: the ring keeps up with a tone that changes.
TEST(Tuner, FollowsTheNewestSamples) {
    vn::Tuner tuner(48000);
    read(tuner, signal(Wave::Sine, 110, 48000, 1.0));
    EXPECT_NEAR(read(tuner, signal(Wave::Sine, 330, 48000, 0.2)).frequency, 330.0f, 0.1f);
}

// A NaN held in a recursive filter or a running sum would never leave it, so good input must still
// read right after a bad block.
TEST(Tuner, NonFiniteInputDoesNotSilenceItForGood) {
    vn::Tuner tuner(48000);
    std::vector<float> bad(64, std::numeric_limits<float>::quiet_NaN());
    bad[3] = std::numeric_limits<float>::infinity();
    tuner.push(bad.data(), 64);
    const vn_tuner_reading r = read(tuner, signal(Wave::Sine, 196, 48000, 0.3));
    EXPECT_NEAR(r.frequency, 196.0f, 0.05f);
    EXPECT_TRUE(std::isfinite(r.level));
}

// ---- Gate and range
// ----------------------------------------------------------------------------------------

// A tone 60 dB down is read through a microphone (gate -66 dB) but not on the instrument input (-58 dB).
TEST(Tuner, GateDependsOnTheInput) {
    // A sine's RMS is its amplitude over the root of 2, so this gives 0.001, which lies between
    // the two gates.
    const double amp = std::sqrt(2.0) * 1e-3; // -60 dB RMS
    std::vector<float> x = signal(Wave::Sine, 196, 48000, 0.3);
    for (float& v : x)
        v = static_cast<float>(v * amp / 0.5);
    for (bool microphone : {false, true}) {
        vn::Tuner tuner(48000);
        tuner.prepare(48000, microphone);
        EXPECT_EQ(tuner.gateDb(), microphone ? -66.0f : -58.0f);
        const vn_tuner_reading r = read(tuner, x);
        EXPECT_NEAR(r.level, -60.0f, 0.3f);
        if (microphone)
            EXPECT_NEAR(r.frequency, 196.0f, 0.05f);
        else
            EXPECT_EQ(r.frequency, 0.0f);
    }
}

TEST(Tuner, RangeRules) {
    struct Case {
        double low, high, wantLow, wantHigh;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    vn::Tuner tuner(48000);
    EXPECT_EQ(tuner.lowHz(), 25.0);
    EXPECT_EQ(tuner.highHz(), 1500.0);
    // Low is held to 25 to 1000 and high to at most 1500, then high is raised to an octave above
    // low if it falls short: 900 and 1000 give 1800, past the ceiling. A bound that is NaN or
    // infinite, of either sign, gives 1000 and 2000.
    const Case cases[] = {{10, 5000, 25, 1500},    {900, 1000, 900, 1800},  {100, 150, 100, 200},
                          {100, 1000, 100, 1000},  {2000, 100, 1000, 2000}, {nan, 500, 1000, 2000},
                          {60, nan, 1000, 2000},   {inf, 500, 1000, 2000},  {60, inf, 1000, 2000},
                          {-inf, 300, 1000, 2000}, {70, 400, 70, 400}};
    for (const Case& c : cases) {
        tuner.setRange(c.low, c.high);
        EXPECT_EQ(tuner.lowHz(), c.wantLow) << c.low << ", " << c.high;
        EXPECT_EQ(tuner.highHz(), c.wantHigh) << c.low << ", " << c.high;
    }
    // Relies on 70 and 400 being the last case in the table.
    tuner.prepare(44100, true);
    EXPECT_EQ(tuner.lowHz(), 70.0) << "prepare keeps the range";
    EXPECT_EQ(tuner.highHz(), 400.0);
}

// Pitches below the range are not read; the range's floor and ceiling bound the lags searched.
TEST(Tuner, ReadsOnlyWithinTheRange) {
    const std::vector<float> low = signal(Wave::Sine, 110, 48000, 0.3);
    vn::Tuner tuner(48000);
    tuner.setRange(200, 1500);
    EXPECT_EQ(read(tuner, low).frequency, 0.0f);
    tuner.setRange(80, 1500);
    EXPECT_NEAR(read(tuner, low).frequency, 110.0f, 0.05f);

    tuner.setRange(25, 1000);
    const float high = read(tuner, signal(Wave::Sine, 1400, 48000, 0.3)).frequency;
    // A 1400 Hz sine also repeats after two periods, a lag that reads as 700 Hz inside the range,
    // so a wrong octave is accepted but a reading near 1400 is not. The zero test comes first
    // because cents of 0 is not finite.
    EXPECT_TRUE(high == 0.0f || std::fabs(cents(high, 1400)) > 100) << high;
}

} // namespace

// Noise gate and compressor, measured on sines.
#include "ToneTools.h"
#include "dsp/Compressor.h"
#include "dsp/NoiseGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace tone;

// Feeds a 1 kHz sine of the given peak level through the gate in 64-frame blocks and returns the gate's
// gain after every block.
std::vector<float> gateGains(vn::NoiseGate& gate, double peakDb, double seconds) {
    std::vector<float> x = sine(1000, kBaseRate, static_cast<size_t>(seconds * kBaseRate), fromDb(peakDb));
    std::vector<float> gains;
    for (size_t at = 0; at + 64 <= x.size(); at += 64) {
        gate.process(x.data() + at, 64);
        gains.push_back(gate.gain());
    }
    return gains;
}

TEST(NoiseGate, OpensAtThresholdAndHoldsWithinHysteresis) {
    vn::NoiseGate gate;
    gate.prepare(kBaseRate);
    gate.setParams(-64.0f, 90.0f);
    EXPECT_EQ(gate.gain(), 0.0f) << "a fresh gate is closed";

    std::vector<float> g = gateGains(gate, -66, 0.3);
    EXPECT_LT(g.back(), 1e-6f) << "below the threshold the closed gate stays closed";

    g = gateGains(gate, -60, 0.3);
    EXPECT_GT(g.back(), 0.999f) << "4 dB above the threshold opens it";
    EXPECT_GT(g[20], 0.999f) << "and opens within a few milliseconds";

    g = gateGains(gate, -68, 1.0);
    EXPECT_GT(*std::min_element(g.begin(), g.end()), 0.999f) << "-68 dB is above the -70 dB closing level";

    g = gateGains(gate, -72, 0.6);
    // Without the hold the gate would start closing about 20 ms in.
    EXPECT_GT(g[26], 0.999f) << "holds for 35 ms after the level falls below the closing level";
    EXPECT_LT(g.back(), 0.01f) << "then closes";
}

TEST(NoiseGate, SignalPassesUnchangedWhileOpen) {
    vn::NoiseGate gate;
    gate.prepare(kBaseRate);
    gate.setParams(-64.0f, 90.0f);
    std::vector<float> x = sine(440, kBaseRate, 24000, 0.25);
    std::vector<float> y = inBlocks(x, 64, [&](float* b, int32_t n) { gate.process(b, n); });
    for (size_t i = 4800; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 1e-6f) << i;
}

class GateRelease : public ::testing::TestWithParam<float> {};

// After a note stops, the envelope falls to the closing level, the gate holds 35 ms, then fades with the
// release time constant.
TEST_P(GateRelease, HoldsThenFadesWithTheReleaseTime) {
    const float releaseMs = GetParam();
    vn::NoiseGate gate;
    gate.prepare(kBaseRate);
    gate.setParams(-64.0f, releaseMs);
    std::vector<float> x = sine(1000, kBaseRate, 9600, fromDb(-50));
    gate.process(x.data(), static_cast<int32_t>(x.size()));
    const float open = gate.gain();
    ASSERT_GT(open, 0.999f);

    // Silence, one sample at a time, so the gain is seen at every sample.
    std::vector<float> gains;
    for (int i = 0; i < static_cast<int>(3 * releaseMs / 1000 * kBaseRate) + 9600; ++i) {
        float s = 0.0f;
        gate.process(&s, 1);
        gains.push_back(gate.gain());
    }
    const auto closing = std::find_if(gains.begin(), gains.end(), [&](float g) { return g < open; });
    const auto faded =
        std::find_if(closing, gains.end(), [&](float g) { return g <= open * std::exp(-1.0f); });
    ASSERT_NE(faded, gains.end());
    // The envelope needs about ln(10) x 25 ms to fall 20 dB to the closing level, then the hold.
    const double closeMs = (closing - gains.begin()) / kBaseRate * 1000;
    EXPECT_NEAR(closeMs, 57.6 + 35.0, 3.0);
    const double fadeMs = (faded - closing) / kBaseRate * 1000;
    EXPECT_NEAR(fadeMs, releaseMs, 0.02 * releaseMs + 0.1);
}

INSTANTIATE_TEST_SUITE_P(Times, GateRelease, ::testing::Values(10.0f, 90.0f, 500.0f));

// --- Compressor ---

struct CompressorCase {
    float sustain;
    float levelDb;
    double inputDb; // peak level of a steady 1 kHz sine
};

// The static curve: threshold, ratio, a 6 dB soft knee and the make-up gain.
double expectedOutputDb(const CompressorCase& c) {
    const double threshold = -14 - 28 * c.sustain, ratio = 3 + 9 * c.sustain;
    const double makeup = 6.5 * c.sustain - 0.55 * threshold * (1 - 1 / ratio) - 6.6 + c.levelDb;
    const double over = c.inputDb - threshold, r = 1 - 1 / ratio;
    const double reduction = over >= 3 ? over * r : over > -3 ? r * (over + 3) * (over + 3) / 12 : 0;
    return c.inputDb + makeup - reduction;
}

double compressedPeakDb(vn::Compressor& comp, double inputDb) {
    std::vector<float> x = sine(1000, kHighRate, static_cast<size_t>(0.6 * kHighRate), fromDb(inputDb));
    std::vector<float> y = inBlocks(x, 512, [&](float* b, int32_t n) { comp.process(b, n); });
    return toDb(amplitudeAt(y, 1000, kHighRate, y.size() - 38400, y.size()));
}

class CompressorCurve : public ::testing::TestWithParam<CompressorCase> {};

TEST_P(CompressorCurve, SteadyLevelFollowsThresholdRatioAndMakeup) {
    const CompressorCase c = GetParam();
    vn::Compressor comp;
    comp.prepare(kHighRate);
    comp.setParams(c.sustain, 5.0f, c.levelDb, 1.0f);
    comp.reset();
    // The envelope rides a little under the sine's peaks, hence the tolerance.
    EXPECT_NEAR(compressedPeakDb(comp, c.inputDb), expectedOutputDb(c), 0.3);
}

INSTANTIATE_TEST_SUITE_P(Levels, CompressorCurve,
                         ::testing::Values(
                             // Below the knee only the make-up applies: -1.47 dB at sustain 0, 21.08 at 1.
                             CompressorCase{0.0f, 0.0f, -40}, CompressorCase{1.0f, 0.0f, -70},
                             CompressorCase{1.0f, 6.0f, -70}, CompressorCase{0.5f, -12.0f, -50},
                             // In the knee and above it.
                             CompressorCase{0.0f, 0.0f, -14}, CompressorCase{0.0f, 0.0f, -6},
                             CompressorCase{0.0f, 0.0f, 0}, CompressorCase{0.5f, 0.0f, -20},
                             CompressorCase{1.0f, 0.0f, -30}, CompressorCase{1.0f, 0.0f, -6}));

TEST(Compressor, MakeupFiguresAtBothEndsOfSustain) {
    // Far below the threshold the gain is the make-up alone.
    for (auto [sustain, makeupDb] : {std::pair{0.0f, -1.467}, std::pair{1.0f, 21.075}}) {
        vn::Compressor comp;
        comp.prepare(kHighRate);
        comp.setParams(sustain, 5.0f, 0.0f, 1.0f);
        comp.reset();
        EXPECT_NEAR(compressedPeakDb(comp, -80) + 80, makeupDb, 0.02) << "sustain " << sustain;
    }
}

TEST(Compressor, BlendZeroPassesTheDrySignal) {
    vn::Compressor comp;
    comp.prepare(kHighRate);
    comp.setParams(1.0f, 5.0f, 12.0f, 0.0f);
    comp.reset();
    std::vector<float> x = pluck(110, kHighRate, 192000);
    std::vector<float> y = inBlocks(x, 512, [&](float* b, int32_t n) { comp.process(b, n); });
    EXPECT_EQ(x, y);
}

TEST(Compressor, ReductionAttacksWithTheAttackTime) {
    for (float attackMs : {10.0f, 40.0f}) {
        vn::Compressor comp;
        comp.prepare(kHighRate);
        comp.setParams(1.0f, attackMs, 0.0f, 1.0f);
        comp.reset();
        // Quiet, then a step to 5 dB over the -42 dB threshold: a reduction of 5 x 11/12 dB, small
        // enough that the output limiter stays out of the way.
        std::vector<float> quiet = sine(1000, kHighRate, 96000, fromDb(-60));
        inBlocks(quiet, 512, [&](float* b, int32_t n) { comp.process(b, n); });
        std::vector<float> x = sine(1000, kHighRate, static_cast<size_t>(0.3 * kHighRate), fromDb(-37));
        std::vector<float> y = inBlocks(x, 512, [&](float* b, int32_t n) { comp.process(b, n); });
        // The gain at the sine's crests (every 384 samples from sample 96).
        auto reductionAt = [&](double seconds) {
            const size_t crest = 96 + 384 * static_cast<size_t>(std::lround(seconds * 1000));
            return 21.075 - toDb(y[crest] / x[crest]);
        };
        const double full = 5 * 11 / 12.0;
        EXPECT_NEAR(reductionAt(0.29), full, 0.3) << "attack " << attackMs;
        EXPECT_NEAR(reductionAt(attackMs / 1000) / full, 1 - std::exp(-1.0), 0.08) << "attack " << attackMs;
    }
}

TEST(Compressor, LimiterHoldsTheCeilingWhileTheReductionCatchesUp) {
    vn::Compressor comp;
    comp.prepare(kHighRate);
    comp.setParams(0.5f, 50.0f, 0.0f, 1.0f);
    comp.reset();
    std::vector<float> quiet = sine(1000, kHighRate, 96000, fromDb(-60));
    inBlocks(quiet, 512, [&](float* b, int32_t n) { comp.process(b, n); });
    // A 0 dB hit with a slow attack: without the limiter the +10 dB make-up would pass through.
    std::vector<float> hit = sine(1000, kHighRate, 38400, 1.0);
    std::vector<float> y = inBlocks(hit, 512, [&](float* b, int32_t n) { comp.process(b, n); });
    const double threshold = -28, ratio = 7.5;
    const double makeup = 3.25 - 0.55 * threshold * (1 - 1 / ratio) - 6.6;
    const double ceilingDb = (-6 - threshold) / ratio + threshold + makeup + 4;
    // The limiter may creep up by its release step before it clamps again: a few hundredths of a dB.
    EXPECT_LE(toDb(peakOf(y, 0, y.size())), ceilingDb + 0.05);
    EXPECT_GT(toDb(peakOf(y, 0, 3840)), ceilingDb - 0.5) << "the first milliseconds sit at the ceiling";
}

} // namespace

// The amplifier's ten voicings, measured on sines at the oversampled rate.
#include "dsp/Amp.h"
#include "ToneTools.h"
#include "dsp/Biquad.h"
#include "dsp/Formulas.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace {

using namespace tone;

struct Knobs {
    float gain = 0.5f, bass = 0.5f, mid = 0.5f, treble = 0.5f, presence = 0.5f, master = 0.5f;
};

std::vector<float> runAmp(vn::Amp& amp, std::vector<float> x) {
    return inBlocks(std::move(x), 512, [&](float* b, int32_t n) { amp.process(b, n); });
}

vn::Amp preparedAmp(int32_t model, const Knobs& k) {
    vn::Amp amp;
    amp.prepare(kHighRate);
    amp.setParams(model, k.gain, k.bass, k.mid, k.treble, k.presence, k.master);
    amp.reset();
    return amp;
}

// Gain in dB for a sine small enough that no stage bends it.
double smallSignalDb(vn::Amp& amp, double freq) {
    const double amplitude = 1e-5;
    const size_t n = static_cast<size_t>(0.15 * kHighRate);
    std::vector<float> y = runAmp(amp, sine(freq, kHighRate, n, amplitude));
    return toDb(amplitudeAt(y, freq, kHighRate, n - n / 3, n) / amplitude);
}

// The voicings as the amplifier must have them: stage count, stage gains at amp.gain 0 and added at 1,
// stage high- and low-pass corners, and the rest of the record.
struct Voicing {
    double inputHp, brightDb;
    int stages;
    double gain0[3], gainAdded[3], hp[3], lp[3];
    double bass, middle, middleQ, middleOffset, treble, resonanceDb, sag, out0, outAdded;
};
// clang-format off
const Voicing kVoicings[10] = {
    {40, 4, 1, {-6, 0, 0}, {28, 0, 0}, {20, 0, 0}, {14000, 0, 0}, 110, 450, 0.7, -2, 2400, 2, 0.3, 3, -8},
    {70, 3, 2, {2, 6, 0}, {20, 16, 0}, {40, 80, 0}, {12000, 9000, 0}, 110, 750, 0.8, 1, 2000, 3, 0.22, -8, -4},
    {110, 0, 3, {12, 10, 6}, {16, 12, 10}, {120, 150, 100}, {9000, 7000, 6000}, 100, 650, 0.9, -2, 2200, 4, 0.12, -11, -2},
    {40, 2, 2, {0, 2, 0}, {18, 14, 0}, {25, 40, 0}, {9000, 7000, 0}, 120, 600, 0.6, 2, 2200, 4, 0.45, -6, -4},
    {60, 5, 2, {0, 0, 0}, {20, 12, 0}, {40, 60, 0}, {14000, 10000, 0}, 100, 1800, 0.8, 3, 3000, 1, 0.35, -4, -5},
    {140, 0, 3, {14, 12, 8}, {18, 14, 10}, {150, 180, 120}, {8000, 6500, 5500}, 90, 500, 0.7, -5, 2500, 5, 0.08, -12, -2},
    {30, 0, 1, {-10, 0, 0}, {20, 0, 0}, {15, 0, 0}, {9000, 0, 0}, 100, 500, 0.7, 1, 2000, 1, 0.05, 6, -6},
    {60, 4, 2, {4, 4, 0}, {22, 16, 0}, {30, 70, 0}, {13000, 10000, 0}, 100, 800, 0.7, 2, 2600, 3, 0.28, -9, -4},
    {80, 1, 3, {6, 4, 2}, {14, 12, 8}, {60, 90, 80}, {7000, 6000, 5000}, 110, 700, 0.6, 3, 1800, 3, 0.25, -9, -3},
    {25, 0, 1, {-4, 0, 0}, {24, 0, 0}, {12, 0, 0}, {8000, 0, 0}, 80, 400, 0.7, -1, 1800, 3, 0.15, 2, -7},
};
// clang-format on

// |H| of a one-pole low-pass at f0 (y += (x - y) c) and of its high-pass twin, at f.
double onePoleDb(double f0, double f, bool highpass) {
    const double c = vn::onePoleCoeff(f0, kHighRate);
    const std::complex<double> z1 = std::polar(1.0, -2 * vn::kPi * f / kHighRate);
    const std::complex<double> low = c / (1.0 - (1.0 - c) * z1);
    return toDb(std::abs(highpass ? 1.0 - low : low));
}

// What the voicing's linear path gives at f: filters, stage gains, tone stack, master and output level.
double expectedSmallSignalDb(const Voicing& v, const Knobs& k, double f) {
    auto sectionDb = [&](auto design) {
        vn::Biquad b;
        design(b);
        return toDb(b.magnitude(kHighRate, f));
    };
    const double fs = kHighRate;
    double db = sectionDb([&](vn::Biquad& b) { b.highpass(fs, v.inputHp, 0.6); });
    db += sectionDb([&](vn::Biquad& b) { b.highShelf(fs, 3000, 0.7, (1 - k.gain) * v.brightDb); });
    for (int j = 0; j < v.stages; ++j) {
        db += v.gain0[j] + k.gain * v.gainAdded[j];
        db += onePoleDb(v.hp[j] > 0 ? v.hp[j] : 20, f, true) +
              onePoleDb(v.lp[j] > 0 ? v.lp[j] : 20000, f, false);
    }
    db += sectionDb([&](vn::Biquad& b) { b.lowShelf(fs, v.bass, 0.7, (k.bass - 0.5) * 20); });
    db += sectionDb(
        [&](vn::Biquad& b) { b.peak(fs, v.middle, v.middleQ, (k.mid - 0.5) * 16 + v.middleOffset); });
    db += sectionDb([&](vn::Biquad& b) { b.highShelf(fs, v.treble, 0.7, (k.treble - 0.5) * 20); });
    db += 20 * k.master - 8;
    db += sectionDb([&](vn::Biquad& b) { b.highShelf(fs, 3500, 0.7, 12 * k.presence - 3.6); });
    db += sectionDb([&](vn::Biquad& b) { b.peak(fs, 90, 0.9, v.resonanceDb); });
    return db + v.out0 + k.gain * v.outAdded;
}

class AmpVoicing : public ::testing::TestWithParam<int> {};

TEST_P(AmpVoicing, SmallSignalGainMatchesTheVoicing) {
    const int model = GetParam();
    for (const Knobs& k :
         {Knobs{0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.4f}, Knobs{1.0f, 0.3f, 0.7f, 0.6f, 0.2f, 0.4f}}) {
        for (double f : {150.0, 1000.0, 4000.0}) {
            vn::Amp amp = preparedAmp(model, k);
            EXPECT_NEAR(smallSignalDb(amp, f), expectedSmallSignalDb(kVoicings[model], k, f), 0.05)
                << "gain " << k.gain << " at " << f << " Hz";
        }
    }
}

TEST_P(AmpVoicing, StageGainsAddedByTheGainKnob) {
    // Between amp.gain 0 and 1 the stages gain their added decibels and the output level gives back
    // its share; only the bright shelf (fading out as the gain rises) colours the difference.
    const int model = GetParam();
    const Voicing& v = kVoicings[model];
    Knobs low{0.0f}, high{1.0f};
    vn::Amp a0 = preparedAmp(model, low), a1 = preparedAmp(model, high);
    const double f = 700;
    vn::Biquad bright;
    bright.highShelf(kHighRate, 3000, 0.7, v.brightDb);
    double added = v.outAdded - toDb(bright.magnitude(kHighRate, f));
    for (int j = 0; j < v.stages; ++j)
        added += v.gainAdded[j];
    EXPECT_NEAR(smallSignalDb(a1, f) - smallSignalDb(a0, f), added, 0.05);
}

TEST_P(AmpVoicing, OutputStaysBoundedWhenDrivenHard) {
    const int model = GetParam();
    const Voicing& v = kVoicings[model];
    vn::Amp amp = preparedAmp(model, Knobs{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    std::vector<float> y = runAmp(amp, pluck(82.4, kHighRate, static_cast<size_t>(0.5 * kHighRate), 8.0));
    const double peak = peakOf(y, 0, y.size());
    ASSERT_TRUE(std::isfinite(peak));
    // The power stage holds ±1; after it, presence at full lift (+8.4 dB) sharpens the clipped edges.
    EXPECT_LT(peak, 5.0 * fromDb(v.out0 + v.outAdded));
}

INSTANTIATE_TEST_SUITE_P(Models, AmpVoicing, ::testing::Range(0, 10));

TEST(Amp, MasterRangeIsMinus8To12Db) {
    auto gainAt = [](float master) {
        vn::Amp amp = preparedAmp(2, Knobs{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, master});
        return smallSignalDb(amp, 1000);
    };
    const double unity = gainAt(0.4f);
    EXPECT_NEAR(gainAt(0.0f) - unity, -8.0, 0.02);
    EXPECT_NEAR(gainAt(1.0f) - unity, 12.0, 0.02);
}

TEST(Amp, StageClipsAtPlusOneAndMinusOnePointSix) {
    EXPECT_FLOAT_EQ(vn::Amp::stage(50.0f), 1.0f);
    EXPECT_FLOAT_EQ(vn::Amp::stage(-50.0f), -1.6f);
    EXPECT_FLOAT_EQ(vn::Amp::stage(3.0f), 1.0f);
    EXPECT_FLOAT_EQ(vn::Amp::stage(-4.8f), -1.6f);
    EXPECT_NEAR(vn::Amp::stage(1e-3f) / 1e-3f, vn::Amp::stage(-1e-3f) / -1e-3f, 1e-5) << "same slope at zero";
    EXPECT_LT(vn::Amp::stage(1.0f), -vn::Amp::stage(-1.0f)) << "the negative half bends later";
}

TEST(Amp, AsymmetricStagesMakeEvenHarmonics) {
    // A symmetric clipper would give odd harmonics only.
    vn::Amp amp = preparedAmp(0, Knobs{1.0f});
    const size_t n = static_cast<size_t>(0.3 * kHighRate);
    std::vector<float> y = runAmp(amp, sine(220, kHighRate, n, 0.5));
    const double fundamental = amplitudeAt(y, 220, kHighRate, n / 2, n);
    EXPECT_GT(amplitudeAt(y, 440, kHighRate, n / 2, n), 0.02 * fundamental);
}

TEST(Amp, ModelsOutsideTheTableUseTheNearestVoicing) {
    const std::vector<float> x = pluck(110, kHighRate, 48000);
    for (auto [asked, used] : {std::pair{12, 9}, std::pair{-3, 0}}) {
        vn::Amp a = preparedAmp(asked, Knobs{}), b = preparedAmp(used, Knobs{});
        EXPECT_EQ(runAmp(a, x), runAmp(b, x)) << asked;
    }
}

TEST(Amp, ChangingModelRedesignsTheVoicing) {
    // From three stages to one: the second voicing must sound as if it had been chosen from the start.
    vn::Amp amp = preparedAmp(5, Knobs{});
    runAmp(amp, pluck(110, kHighRate, 48000));
    amp.setParams(0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
    runAmp(amp, std::vector<float>(static_cast<size_t>(1.5 * kHighRate))); // let the sag recover
    vn::Amp fresh = preparedAmp(0, Knobs{});
    EXPECT_NEAR(smallSignalDb(amp, 1000), smallSignalDb(fresh, 1000), 0.01);
}

} // namespace

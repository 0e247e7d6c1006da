/*
 * Drives the cabinet with sines, chords, noise and silence, and compares the output with fixed
 * levels, with a second cabinet or with a reference computed here. Up to the last two tests,
 * cabinets come from makeCabinet and signals pass through run, with gainAt joining both to read
 * the gain at one frequency. A cabinet carries filter, convolver and level state from one process
 * call to the next, so comparisons start from a new or a reset unit. prepare comes first in every
 * test, and a user response is loaded after it. The last two tests do their own slicing, to reach
 * block lengths and setting changes that run does not produce.
 */
#include "dsp/Cabinet.h"
#include "dsp/Biquad.h"

#include "EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 64;

// Used as an aggregate: the brace lists in the tests rely on this field order. The cuts are in Hz.
struct Setting {
    int32_t model;
    float mic, lowCut, highCut;
};

// Prepared and set the way the chain starts a unit: parameters first, then a reset so the level starts on
// target.
std::unique_ptr<vn::Cabinet> makeCabinet(const Setting& s) {
    auto cab = std::make_unique<vn::Cabinet>();
    cab->prepare(kRate, kBlock);
    cab->setParams(s.model, s.mic, s.lowCut, s.highCut);
    cab->reset();
    return cab;
}

// Takes x by value and filters that copy in place, so the caller's signal stays intact for a
// second run. The last block may be short: 5000 samples make 78 blocks of 64 and one of 8. Nothing
// is reset here, so a second call on the same cabinet goes on from the state the first one left.
std::vector<float> run(vn::Cabinet& cab, std::vector<float> x) {
    for (size_t at = 0; at < x.size(); at += kBlock)
        cab.process(x.data() + at, static_cast<int32_t>(std::min<size_t>(kBlock, x.size() - at)));
    return x;
}

// Steady-state gain as a plain ratio, not in dB. The tone lasts 9600 samples (0.2 s) and only the
// second half is measured, so that the filters' start-up has died away. Dividing by the input
// amplitude of 0.25 makes 1.0 mean unchanged. Each call builds its own cabinet, so measurements do
// not affect one another.
double gainAt(const Setting& s, double f) {
    auto cab = makeCabinet(s);
    const std::vector<float> y = run(*cab, fxtest::sine(f, kRate, 9600, 0.25));
    return fxtest::toneAmplitude(y, f, kRate, 4800, 9600) / 0.25;
}

// Model 3 is left out: it is the user response slot, which has no speaker of its own to measure.
const int32_t kSpeakerModels[] = {0, 1, 2, 4, 5, 6, 7};

TEST(Cabinet, EverySpeakerHasTheSameLoudnessOverTheGuitarBand) {
    for (int32_t model : kSpeakerModels) {
        for (float mic : {0.0f, 1.0f}) {
            const Setting s{model, mic, 50, 12000};
            double sum = 0;
            // The 48 tones are spaced evenly in pitch, from 100 * 40^0 = 100 Hz to 100 * 40^1 =
            // 4000 Hz, each about 8 % above the one before, so every octave weighs the same. The
            // RMS of the gains must be 0.9 within 0.5 %, that is 0.8955 to 0.9045.
            for (int m = 0; m < 48; ++m) {
                const double g = gainAt(s, 100.0 * std::pow(40.0, m / 47.0));
                sum += g * g;
            }
            EXPECT_NEAR(std::sqrt(sum / 48), 0.9, 0.9 * 0.005) << "model " << model << " mic " << mic;
        }
    }
}

TEST(Cabinet, AStrummedChordKeepsItsLevelThroughEverySpeaker) {
    const std::vector<float> x = fxtest::chord(kRate, 48000);
    for (int32_t model : kSpeakerModels)
        for (float mic : {0.0f, 1.0f}) {
            auto cab = makeCabinet({model, mic, 50, 12000});
            // Output RMS over input RMS, so the chord's own level cancels out. Unlike the sine
            // sweep, this has all the notes sounding at once, hence the wider window of -3 to +0.5
            // dB.
            const double db = fxtest::toDb(fxtest::rms(run(*cab, x)) / fxtest::rms(x));
            EXPECT_GT(db, -3.0) << "model " << model << " mic " << mic;
            EXPECT_LT(db, 0.5) << "model " << model << " mic " << mic;
        }
}

TEST(Cabinet, SpeakersRollOffTheHighsAndDifferInTheLows) {
    for (int32_t model : kSpeakerModels) {
        const Setting s{model, 0.4f, 50, 12000};
        // Far above a speaker's top end nothing is left; the guitar band comes through.
        EXPECT_LT(fxtest::toDb(gainAt(s, 15000)), -40.0) << "model " << model;
        EXPECT_GT(fxtest::toDb(gainAt(s, 1000)), -4.0) << "model " << model;
    }
    // The 1x15 bass speaker reaches far deeper than the small 1x10.
    EXPECT_GT(fxtest::toDb(gainAt({7, 0.4f, 50, 12000}, 60) / gainAt({4, 0.4f, 50, 12000}, 60)), 10.0);
}

TEST(Cabinet, MicrophoneDarkensTheTopEnd) {
    auto brightness = [](float mic) {
        const Setting s{2, mic, 50, 12000};
        // Measured against 500 Hz, so a change of overall level with the microphone setting
        // cancels and only the tilt of the response counts.
        return gainAt(s, 5000) / gainAt(s, 500);
    };
    const double near = brightness(0.0f), mid = brightness(0.5f), far = brightness(1.0f);
    EXPECT_GT(fxtest::toDb(near / mid), 3.0);
    EXPECT_GT(fxtest::toDb(mid / far), 3.0);
}

TEST(Cabinet, LowAndHighCutAreThreeDecibelsDownAtTheirFrequencies) {
    // Model 3 without a response is the two cuts alone.
    const Setting s{vn::Cabinet::kUserIr, 0.4f, 200, 4000};
    EXPECT_NEAR(fxtest::toDb(gainAt(s, 200)), -3.0, 0.1);
    EXPECT_NEAR(fxtest::toDb(gainAt(s, 4000)), -3.0, 0.1);
    // 900 Hz lies close to the geometric middle of the cuts, sqrt(200 * 4000) = 894 Hz, where both
    // are equally far away and take off the least.
    EXPECT_NEAR(fxtest::toDb(gainAt(s, 900)), 0.0, 0.3);
}

TEST(Cabinet, UserIrWithoutResponseIsNearlyAWire) {
    auto cab = makeCabinet({vn::Cabinet::kUserIr, 0.4f, 20, 20000});
    // With no speaker and no response there is nothing to make up for, so the level must be 1.
    EXPECT_FLOAT_EQ(cab->level(), 1.0f);
    for (double f : {100.0, 1000.0, 5000.0})
        EXPECT_NEAR(fxtest::toDb(gainAt({3, 0.4f, 20, 20000}, f)), 0.0, 0.1);
}

TEST(Cabinet, UserIrConvolvesThenCuts) {
    auto cab = makeCabinet({vn::Cabinet::kUserIr, 0.4f, 80, 9000});
    std::vector<float> h = fxtest::noise(2000, 4, 1.0f);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] *= static_cast<float>(std::exp(-5.0 * i / 2000.0));
    // The response is given at 44100 Hz while the cabinet runs at 48000 Hz, so load also has to
    // deal with differing rates. The reference below therefore uses the samples the convolver
    // holds, not h.
    cab->convolver().load(h.data(), 2000, 44100);

    const std::vector<float> x = fxtest::chord(kRate, 9000);
    const std::vector<float> y = run(*cab, x);

    // Direct convolution in double, then the same two cuts in the same order. Output sample i is
    // compared with reference sample i, so any delay added by the block convolver would fail the
    // test.
    const std::vector<double> wet = fxtest::convolve(x, cab->convolver().currentResponse()->samples);
    std::vector<float> expected(wet.begin(), wet.end());
    vn::Biquad low, high;
    low.highpass(kRate, 80, 0.707);
    high.lowpass(kRate, 9000, 0.707);
    low.processBlock(expected.data(), static_cast<int32_t>(expected.size()));
    high.processBlock(expected.data(), static_cast<int32_t>(expected.size()));
    // The tolerance scales with the reference's peak, as the gain of the noise response is not
    // fixed. expected must be at least as long as y.
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], expected[i], 2e-6 * fxtest::peak(expected)) << "sample " << i;
}

// A loaded response of zeros is not the same as no response: without one, the chord would pass
// through the two cuts. The output must be exactly zero, not just small.
TEST(Cabinet, AllZeroResponseSilencesTheUserIr) {
    auto cab = makeCabinet({vn::Cabinet::kUserIr, 0.4f, 50, 12000});
    const std::vector<float> zeros(300, 0.0f);
    cab->convolver().load(zeros.data(), 300, kRate);
    EXPECT_EQ(fxtest::peak(run(*cab, fxtest::chord(kRate, 4000))), 0.0);
}

TEST(Cabinet, SilenceStaysSilentInEveryModel) {
    for (int32_t model = 0; model < vn::Cabinet::kModelCount; ++model) {
        auto cab = makeCabinet({model, 0.4f, 50, 12000});
        EXPECT_EQ(fxtest::peak(run(*cab, std::vector<float>(4096, 0.0f))), 0.0) << "model " << model;
    }
}

TEST(Cabinet, ModelOutsideTheRangeUsesTheNearestDesign) {
    const std::vector<float> x = fxtest::noise(2048, 2);
    // Compared sample for sample with no tolerance, so 12 must end up as the very design of model
    // 7, and -3 as that of model 0.
    EXPECT_EQ(run(*makeCabinet({12, 0.4f, 50, 12000}), x), run(*makeCabinet({7, 0.4f, 50, 12000}), x));
    EXPECT_EQ(run(*makeCabinet({-3, 0.4f, 50, 12000}), x), run(*makeCabinet({0, 0.4f, 50, 12000}), x));
}

// Whatever the previous settings were, the design in use is the one of the settings given last.
TEST(Cabinet, RedesignsWheneverASettingChanges) {
    // Floats near 12000 are about 0.001 apart, so 12000.01f is a different value some ten steps
    // up. The last two cases leave and enter the user response slot.
    const struct {
        Setting from, to;
    } cases[] = {
        {{2, 0.4f, 50, 12000}, {2, 0.5f, 50, 12000}},
        {{2, 0.4f, 50, 12000}, {2, 0.4f, 50, 12000.01f}},      // a tiny change still counts
        {{1, 0.0f, 20, 12000}, {0, 1.0f, 250.764893f, 12000}}, // weighted sums of these two coincide
        {{3, 0.4f, 50, 12000}, {2, 0.4f, 50, 12000}},
        {{2, 0.4f, 50, 12000}, {3, 0.4f, 300, 5000}},
    };
    const std::vector<float> x = fxtest::noise(4096, 8);
    for (const auto& c : cases) {
        auto changed = makeCabinet(c.from);
        changed->setParams(c.to.model, c.to.mic, c.to.lowCut, c.to.highCut);
        // Puts the level on its new target and clears the state; otherwise the changed cabinet
        // could differ from the fresh one in its start alone.
        changed->reset();
        auto fresh = makeCabinet(c.to);
        EXPECT_EQ(changed->level(), fresh->level());
        EXPECT_EQ(run(*changed, x), run(*fresh, x)) << "to model " << c.to.model << " mic " << c.to.mic
                                                    << " low " << c.to.lowCut << " high " << c.to.highCut;
    }
}

TEST(Cabinet, ResetSoundsLikeAFreshCabinet) {
    std::vector<float> h = fxtest::noise(3000, 5, 1.0f);
    for (const int32_t model : {2, vn::Cabinet::kUserIr}) {
        const Setting s{model, 0.3f, 90, 7000};
        auto used = makeCabinet({model, 0.8f, 40, 15000});
        auto fresh = makeCabinet(s);
        // The used cabinet gets its response before its reset and the fresh one after, so the
        // outputs match for the user model only if reset keeps the loaded response.
        used->convolver().load(h.data(), 3000, kRate);
        fresh->convolver().load(h.data(), 3000, kRate);
        run(*used, fxtest::chord(kRate, 5000));
        used->setParams(s.model, s.mic, s.lowCut, s.highCut);
        used->reset();
        const std::vector<float> x = fxtest::pluck(110, kRate, 6000);
        EXPECT_EQ(run(*used, x), run(*fresh, x)) << "model " << model;
    }
}

// The AVX2 code runs the sections side by side, one per vector lane; the plain code runs them one after
// another. Both must give the same bits in every model, for any slicing (slices shorter than the chain
// included) and across redesigns between slices.
TEST(Cabinet, Avx2AndPlainCodeGiveTheSameBits) {
    const std::vector<int32_t> slices = {64, 1, 2, 3, 10, 11, 12, 21, 256, 64, 5, 200};
    std::vector<float> h = fxtest::noise(2500, 6, 1.0f);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] *= static_cast<float>(std::exp(-4.0 * i / 2500.0));
    std::vector<float> x = fxtest::chord(kRate, 12000);
    // From sample 6000 on the input is far over full scale, so both code paths are also compared
    // on large values.
    const std::vector<float> hot = fxtest::noise(x.size(), 9, 3.0f);
    for (size_t i = 6000; i < x.size(); ++i)
        x[i] = 4.0f * x[i] + hot[i];
    for (int32_t model = 0; model < vn::Cabinet::kModelCount; ++model) {
        std::vector<float> out[2];
        for (int k = 0; k < 2; ++k) {
            vn::Cabinet cab;
            cab.useAvx2(k == 0);
            cab.prepare(kRate, 256);
            cab.convolver().load(h.data(), 2500, kRate);
            out[k] = x;
            size_t at = 0, s = 0;
            float mic = 0.1f;
            while (at < x.size()) {
                const auto n =
                    static_cast<int32_t>(std::min<size_t>(slices[s++ % slices.size()], x.size() - at));
                // Every 40th slice moves the microphone, and both cuts with it: mic 0.1 gives 50
                // and 11600 Hz, mic 0.3 gives 70 and 10800 Hz. There is no reset, so the new
                // design takes over with the filters still ringing. In between, setParams repeats
                // unchanged values.
                if (s % 40 == 0) mic += 0.2f;
                cab.setParams(model, mic, 40 + mic * 100, 12000 - mic * 4000);
                cab.process(out[k].data() + at, n);
                at += static_cast<size_t>(n);
            }
        }
        // Compares bytes, not values, so 0.0 against -0.0 counts as a difference. Counting first
        // gives one failure per model instead of thousands.
        size_t differing = 0;
        for (size_t i = 0; i < x.size(); ++i)
            differing += std::memcmp(&out[0][i], &out[1][i], sizeof(float)) != 0;
        EXPECT_EQ(differing, 0u) << "model " << model;
    }
}

// The user response's two cuts run in the sections' look-ahead form. Against the per-sample form it
// replaced (kept here: one section after the other, float between them) and a long double reference of
// the same two sections, it is no less exact (largest and RMS error) and within twice the per-sample
// form's own largest error of it (or 1e-6 of the peak): at the rates the cabinet runs, the cuts' ends and
// defaults, on a chord and on a hot, clipped signal, in slices of 64 frames and of odd lengths.
TEST(Cabinet, UserIrCutsStayWithinRoundingOfThePerSampleSections) {
    struct Cuts {
        float low, high;
    };
    const Cuts cuts[] = {{50, 12000}, {20, 20000}, {400, 2000}, {20, 2000}, {400, 20000}};
    const std::vector<std::vector<int32_t>> slicings = {{64}, {64, 1, 13, 50, 3, 200}};
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (const Cuts& c : cuts)
            for (bool hot : {false, true})
                for (const auto& slices : slicings) {
                    std::vector<float> x = fxtest::chord(rate, 12000);
                    if (hot) {
                        const std::vector<float> n = fxtest::noise(x.size(), 5, 0.5f);
                        for (size_t i = 0; i < x.size(); ++i)
                            x[i] = std::clamp(6.0f * x[i] + n[i], -1.0f, 1.0f);
                    }
                    vn::Cabinet cab;
                    cab.prepare(rate, 256);
                    cab.setParams(vn::Cabinet::kUserIr, 0.4f, c.low, c.high);
                    cab.reset();
                    std::vector<float> now = x;
                    for (size_t at = 0, k = 0; at < x.size(); ++k) {
                        const auto n = static_cast<int32_t>(
                            std::min<size_t>(static_cast<size_t>(slices[k % slices.size()]), x.size() - at));
                        cab.process(now.data() + at, n);
                        at += static_cast<size_t>(n);
                    }

                    vn::Biquad low, high;
                    low.highpass(rate, c.low, 0.707);
                    high.lowpass(rate, c.high, 0.707);
                    std::vector<float> before = x;
                    low.processSamples(before.data(), static_cast<int32_t>(before.size()));
                    high.processSamples(before.data(), static_cast<int32_t>(before.size()));

                    // The two sections in long double, nothing rounded between them.
                    std::vector<long double> exact(x.size());
                    // One pair of delay values per section: index 0 for the low cut, 1 for the
                    // high cut.
                    long double s[2][2] = {};
                    for (size_t i = 0; i < x.size(); ++i) {
                        long double v = x[i];
                        int k = 0;
                        // Uses the coefficients of the very Biquads that ran above, so the errors
                        // measured are those of the running arithmetic, not of the filter design.
                        for (const vn::Biquad* b : {&low, &high}) {
                            const long double y = b->b0 * v + s[k][0];
                            // Must come before the next line, as it needs s[k][1] from the
                            // previous sample. An input of 1 from rest gives y = b0 and leaves b1
                            // - a1 * b0 here, which is added to the next output.
                            s[k][0] = b->b1 * v - b->a1 * y + s[k][1];
                            s[k][1] = b->b2 * v - b->a2 * y;
                            v = y;
                            ++k;
                        }
                        exact[i] = v;
                    }

                    double nowMax = 0, beforeMax = 0, nowSquares = 0, beforeSquares = 0, apart = 0, top = 0;
                    for (size_t i = 0; i < x.size(); ++i) {
                        // The subtraction happens in long double and is narrowed afterwards, so
                        // the small difference is not rounded away.
                        const double e1 = std::fabs(static_cast<double>(now[i] - exact[i]));
                        const double e0 = std::fabs(static_cast<double>(before[i] - exact[i]));
                        nowMax = std::max(nowMax, e1);
                        beforeMax = std::max(beforeMax, e0);
                        nowSquares += e1 * e1;
                        beforeSquares += e0 * e0;
                        apart = std::max(apart, static_cast<double>(std::fabs(now[i] - before[i])));
                        top = std::max(top, static_cast<double>(std::fabs(exact[i])));
                    }
                    // The last number is how many lengths the slicing has, not a length: 1 is the
                    // steady 64, 6 the mixed one.
                    const std::string where = std::to_string(rate) + " Hz, cuts " + std::to_string(c.low) +
                                              " and " + std::to_string(c.high) + (hot ? ", hot" : "") +
                                              ", slices of " + std::to_string(slices.size());
                    EXPECT_LE(nowMax, beforeMax) << where;
                    // Both sums cover the same number of samples, so comparing them is comparing
                    // the RMS errors.
                    EXPECT_LE(nowSquares, beforeSquares) << where;
                    // The factor 2 is the triangle inequality: if both forms are within 3e-7 of
                    // the reference, they are at most 6e-7 apart.
                    EXPECT_LE(apart, std::max(1e-6 * top, 2.0 * beforeMax)) << where;
                }
}

} // namespace

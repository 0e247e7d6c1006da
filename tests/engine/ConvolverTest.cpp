#include "dsp/Convolver.h"

#include "EffectSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using fxtest::kPi;
constexpr double kRate = 48000.0;

// A speaker-like response: a decaying, band-limited ring.
std::vector<float> cabinetResponse(size_t n, uint32_t seed = 7) {
    std::vector<float> h = fxtest::noise(n, seed, 1.0f);
    float lp = 0;
    for (size_t i = 0; i < n; ++i) {
        lp += (h[i] - lp) * 0.3f;
        h[i] = lp * static_cast<float>(std::exp(-6.0 * i / double(n)));
    }
    return h;
}

// Runs x through the convolver in slices taken in turn from `slices`.
std::vector<float> run(vn::Convolver& c, const std::vector<float>& x, const std::vector<int32_t>& slices) {
    std::vector<float> y = x;
    size_t at = 0, s = 0;
    while (at < y.size()) {
        const auto n = static_cast<int32_t>(std::min<size_t>(slices[s++ % slices.size()], y.size() - at));
        c.process(y.data() + at, n);
        at += static_cast<size_t>(n);
    }
    return y;
}

void expectMatches(const std::vector<float>& y, const std::vector<double>& ref, size_t from = 0) {
    double worst = 0, scale = 0;
    for (size_t i = from; i < y.size(); ++i) {
        worst = std::max(worst, std::fabs(y[i] - ref[i]));
        scale = std::max(scale, std::fabs(ref[i]));
    }
    EXPECT_LE(worst, 2e-6 * std::max(scale, 1e-3)) << "largest difference " << worst << " at level " << scale;
}

struct ConvolutionCase {
    int32_t irLength;
    int32_t maxBlock;
    std::vector<int32_t> slices;
};

class ConvolverMatchesDirect : public ::testing::TestWithParam<ConvolutionCase> {};

TEST_P(ConvolverMatchesDirect, OutputEqualsDirectConvolutionOfThePreparedResponse) {
    const ConvolutionCase& c = GetParam();
    vn::Convolver conv;
    conv.prepare(kRate, c.maxBlock);
    const std::vector<float> h = cabinetResponse(static_cast<size_t>(c.irLength));
    conv.load(h.data(), c.irLength, kRate);

    std::vector<float> x = fxtest::chord(kRate, 12000);
    const std::vector<float> n = fxtest::noise(x.size(), 3, 0.05f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += n[i];
    const std::vector<float> y = run(conv, x, c.slices);

    ASSERT_NE(conv.currentResponse(), nullptr);
    const std::vector<float>& prepared = conv.currentResponse()->samples;
    ASSERT_EQ(prepared.size(), static_cast<size_t>(c.irLength));
    expectMatches(y, fxtest::convolve(x, prepared));
}

// The AVX2 kernels and the plain ones do the same float operations in the same order: the output is the
// same bits, whatever the response, the slicing, or a load arriving mid-stream.
TEST_P(ConvolverMatchesDirect, Avx2AndPlainKernelsGiveTheSameBits) {
    const ConvolutionCase& c = GetParam();
    vn::Convolver wide, plain;
    plain.useAvx2(false);
    const std::vector<float> h = cabinetResponse(static_cast<size_t>(c.irLength));
    const std::vector<float> later = cabinetResponse(static_cast<size_t>(c.irLength / 2 + 1), 5);
    std::vector<float> x = fxtest::chord(kRate, 9000);
    const std::vector<float> n = fxtest::noise(x.size(), 4, 0.3f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += n[i];
    std::vector<float> out[2];
    vn::Convolver* convs[2] = {&wide, &plain};
    for (int k = 0; k < 2; ++k) {
        convs[k]->prepare(kRate, c.maxBlock);
        convs[k]->load(h.data(), c.irLength, kRate);
        out[k] = run(*convs[k], std::vector<float>(x.begin(), x.begin() + 5000), c.slices);
        convs[k]->load(later.data(), static_cast<int32_t>(later.size()), kRate);
        const std::vector<float> rest =
            run(*convs[k], std::vector<float>(x.begin() + 5000, x.end()), c.slices);
        out[k].insert(out[k].end(), rest.begin(), rest.end());
    }
    ASSERT_EQ(out[0].size(), out[1].size());
    size_t differing = 0;
    for (size_t i = 0; i < out[0].size(); ++i)
        differing += std::memcmp(&out[0][i], &out[1][i], sizeof(float)) != 0;
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(LengthsAndSlices, ConvolverMatchesDirect,
                         ::testing::Values(ConvolutionCase{1, 64, {64}}, ConvolutionCase{5, 64, {64}},
                                           ConvolutionCase{64, 64, {64}}, ConvolutionCase{65, 64, {64}},
                                           ConvolutionCase{200, 256, {1, 17, 64, 3, 256, 100}},
                                           ConvolutionCase{4080, 64, {64}},
                                           ConvolutionCase{4080, 1024, {1024, 441, 7, 64, 1000}},
                                           ConvolutionCase{4000, 32, {32, 31, 1}}));

// Against a double-precision direct convolution of the longest response, the convolver's largest error
// stays under -120 dB of the output's peak, and neither its largest nor its mean square error exceeds
// what the uniformly partitioned form (64-sample partitions, 128-point transforms) measured on the same
// signals: a guitar-like chord and the same chord driven hot into clipping.
struct AccuracyCase {
    const char* name;
    float drive;         // 1: as played; above 1: driven and clipped at full scale
    double uniformWorst; // largest error of the uniformly partitioned form, relative to the peak
    double uniformRms;   // its root mean square error, relative to the output's
};

class ConvolverAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(ConvolverAccuracy, NoLessAccurateThanUniformPartitions) {
    const AccuracyCase& c = GetParam();
    vn::Convolver conv;
    conv.prepare(kRate, 64);
    const std::vector<float> h = cabinetResponse(static_cast<size_t>(conv.maxLength()));
    conv.load(h.data(), conv.maxLength(), kRate);

    std::vector<float> x = fxtest::chord(kRate, 24000);
    const std::vector<float> n = fxtest::noise(x.size(), 11, 0.01f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::clamp((x[i] + n[i]) * c.drive, -1.0f, 1.0f);
    const std::vector<float> y = run(conv, x, {64});
    const std::vector<double> ref = fxtest::convolve(x, conv.currentResponse()->samples);

    double worst = 0, peak = 0, errorSquares = 0, refSquares = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double e = y[i] - ref[i];
        worst = std::max(worst, std::fabs(e));
        peak = std::max(peak, std::fabs(ref[i]));
        errorSquares += e * e;
        refSquares += ref[i] * ref[i];
    }
    const double relWorst = worst / peak, relRms = std::sqrt(errorSquares / refSquares);
    EXPECT_LE(relWorst, 1e-6);
    EXPECT_LE(relWorst, c.uniformWorst) << c.name;
    EXPECT_LE(relRms, c.uniformRms) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Signals, ConvolverAccuracy,
                         ::testing::Values(AccuracyCase{"guitar", 1.0f, 3.65e-7, 2.37e-7},
                                           AccuracyCase{"clipping", 8.0f, 3.23e-7, 2.44e-7}));

TEST(Convolver, WithoutAResponseTheSignalPassesAndSilenceStaysSilent) {
    vn::Convolver conv;
    conv.prepare(kRate, 64);
    const std::vector<float> x = fxtest::pluck(110, kRate, 2000);
    EXPECT_EQ(run(conv, x, {64}), x);

    const std::vector<float> h = cabinetResponse(4080);
    conv.load(h.data(), 4080, kRate);
    const std::vector<float> silence(5000, 0.0f);
    conv.reset();
    EXPECT_EQ(run(conv, silence, {64}), silence);

    // Unusable input loads an empty response, which passes the signal again.
    conv.load(nullptr, 100, kRate);
    EXPECT_EQ(run(conv, x, {64}), x);
}

TEST(Convolver, AllZeroResponseSilences) {
    vn::Convolver conv;
    conv.prepare(kRate, 64);
    const std::vector<float> zeros(500, 0.0f);
    conv.load(zeros.data(), 500, kRate);
    const std::vector<float> y = run(conv, fxtest::pluck(110, kRate, 3000), {64});
    EXPECT_EQ(fxtest::peak(y), 0.0);
}

// A response arriving mid-stream convolves the whole past input at once, as direct convolution would.
TEST(Convolver, NewResponseAppliesToTheFullHistory) {
    vn::Convolver conv;
    conv.prepare(kRate, 128);
    const std::vector<float> a = cabinetResponse(3000, 1), b = cabinetResponse(2500, 2);
    const std::vector<float> x = fxtest::chord(kRate, 16000);

    conv.load(a.data(), 3000, kRate);
    std::vector<float> y = x;
    for (size_t at = 0; at < 8000; at += 100)
        conv.process(y.data() + at, 100);
    conv.load(b.data(), 2500, kRate);
    for (size_t at = 8000; at < y.size(); at += 128)
        conv.process(y.data() + at, static_cast<int32_t>(std::min<size_t>(128, y.size() - at)));

    expectMatches(y, fxtest::convolve(x, conv.currentResponse()->samples), 8000);
}

// Wherever a response arrives within the 256-sample cycle the longer partitions' work is spread over, it
// applies in full from the next sample on.
TEST(Convolver, NewResponseAppliesWhereverItArrives) {
    const std::vector<float> a = cabinetResponse(4080, 1), b = cabinetResponse(4000, 2);
    const std::vector<float> x = fxtest::chord(kRate, 9000);
    for (size_t at : {6400u, 6464u, 6528u, 6592u, 6630u}) {
        vn::Convolver conv;
        conv.prepare(kRate, 64);
        conv.load(a.data(), 4080, kRate);
        std::vector<float> y = x;
        for (size_t i = 0; i < at;) {
            const auto n = static_cast<int32_t>(std::min<size_t>(64, at - i));
            conv.process(y.data() + i, n);
            i += static_cast<size_t>(n);
        }
        conv.load(b.data(), 4000, kRate);
        for (size_t i = at; i < y.size(); i += 64)
            conv.process(y.data() + i, static_cast<int32_t>(std::min<size_t>(64, y.size() - i)));
        SCOPED_TRACE(at);
        expectMatches(y, fxtest::convolve(x, conv.currentResponse()->samples), at);
    }
}

TEST(Convolver, ResetClearsTheHistoryOnly) {
    const std::vector<float> h = cabinetResponse(4080);
    vn::Convolver used, fresh;
    used.prepare(kRate, 64);
    fresh.prepare(kRate, 64);
    used.load(h.data(), 4080, kRate);
    fresh.load(h.data(), 4080, kRate);

    run(used, fxtest::noise(3001, 9), {64, 13});
    used.reset();
    const std::vector<float> x = fxtest::pluck(196, kRate, 6000);
    EXPECT_EQ(run(used, x, {64}), run(fresh, x, {64}));
}

TEST(Convolver, OfTwoLoadsInARowOnlyTheSecondIsTaken) {
    vn::Convolver conv;
    conv.prepare(kRate, 64);
    const std::vector<float> first = cabinetResponse(1000, 1), second = cabinetResponse(300, 2);
    conv.load(first.data(), 1000, kRate);
    conv.load(second.data(), 300, kRate);
    EXPECT_TRUE(conv.hasPending());

    std::vector<float> y(64, 0.0f);
    conv.process(y.data(), 64);
    EXPECT_FALSE(conv.hasPending());
    ASSERT_NE(conv.currentResponse(), nullptr);
    EXPECT_EQ(conv.currentResponse()->samples,
              vn::buildImpulseResponse(second.data(), 300, kRate, kRate, conv.maxLength()));
}

// The control thread loads while the real-time thread runs; replaced responses travel back and are freed
// on the control thread. Run under a sanitizer this catches any use after free.
TEST(Convolver, LoadsWhilePlayingHandOverSafely) {
    vn::Convolver conv;
    conv.prepare(kRate, 64);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> block = fxtest::noise(64, 5);
        while (!stop.load()) {
            conv.process(block.data(), 64);
            for (float& v : block)
                v = std::clamp(v * 0.5f, -1.0f, 1.0f);
        }
    });
    for (int i = 0; i < 200; ++i) {
        const std::vector<float> h =
            cabinetResponse(static_cast<size_t>(100 + 37 * (i % 50)), static_cast<uint32_t>(i));
        conv.load(h.data(), static_cast<int32_t>(h.size()), kRate);
        conv.collectGarbage();
    }
    stop = true;
    audio.join();

    // Let the last load through: at most one retired response stands in its way.
    std::vector<float> block(64, 0.0f);
    for (int i = 0; i < 3 && conv.hasPending(); ++i) {
        conv.collectGarbage();
        conv.process(block.data(), 64);
    }
    EXPECT_FALSE(conv.hasPending());
    EXPECT_EQ(conv.currentResponse()->samples.size(), size_t(100 + 37 * 49));
}

TEST(ImpulseResponse, LongResponseIsCutToTheLimitAndFaded) {
    vn::Convolver conv;
    conv.prepare(kRate, 64);
    ASSERT_EQ(conv.maxLength(), 4080);
    const std::vector<float> h = cabinetResponse(10000);
    const std::vector<float> r = vn::buildImpulseResponse(h.data(), 10000, kRate, kRate, conv.maxLength());
    ASSERT_EQ(r.size(), 4080u);

    const double gain = r[100] / h[100];
    for (size_t i = 0; i < 4080 - 256; ++i)
        ASSERT_NEAR(r[i], h[i] * gain, 1e-6 * std::fabs(h[i] * gain) + 1e-12);
    for (size_t i = 0; i < 256; ++i) {
        const size_t k = 4079 - i;
        const double fade = 0.5 - 0.5 * std::cos(kPi * i / 256.0);
        ASSERT_NEAR(r[k], h[k] * gain * fade, 1e-6 * std::fabs(h[k] * gain) + 1e-12) << "sample " << k;
    }
    EXPECT_EQ(r[4079], 0.0f);
}

TEST(ImpulseResponse, FadeLengthFollowsTheResponseLength) {
    const std::vector<float> ones(16, 1.0f);
    const std::vector<float> five = vn::buildImpulseResponse(ones.data(), 5, kRate, kRate, 4080);
    ASSERT_EQ(five.size(), 5u);
    for (float v : five)
        EXPECT_FLOAT_EQ(v, five[0]); // too short to fade

    const std::vector<float> sixteen = vn::buildImpulseResponse(ones.data(), 16, kRate, kRate, 4080);
    ASSERT_EQ(sixteen.size(), 16u);
    for (size_t i = 0; i < 14; ++i)
        EXPECT_FLOAT_EQ(sixteen[i], sixteen[0]);
    EXPECT_FLOAT_EQ(sixteen[14], 0.5f * sixteen[0]);
    EXPECT_EQ(sixteen[15], 0.0f);
}

TEST(ImpulseResponse, OtherRateIsResampledToTheDeviceRate) {
    // A band-limited ring at 44.1 kHz must come out as the same ring at 48 kHz.
    const double inRate = 44100;
    std::vector<float> h(1000);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] =
            static_cast<float>(std::sin(2 * kPi * 1000.0 * i / inRate) * std::exp(-3.0 * i / inRate * 100));
    const std::vector<float> r = vn::buildImpulseResponse(h.data(), 1000, inRate, kRate, 4080);
    ASSERT_EQ(r.size(), 1089u);

    // Compare the shape away from the edges (the fade and the filter's start) against the ideal ring.
    double dot = 0, rr = 0, ee = 0;
    for (size_t j = 40; j < 900; ++j) {
        const double e = std::sin(2 * kPi * 1000.0 * j / kRate) * std::exp(-3.0 * j / kRate * 100);
        dot += r[j] * e;
        rr += double(r[j]) * r[j];
        ee += e * e;
    }
    EXPECT_GT(dot / std::sqrt(rr * ee), 0.99999);

    // A higher input rate is cut below the lower Nyquist frequency: of a loud 30 kHz tone over a quiet
    // 1 kHz one at 96 kHz, only the 1 kHz tone may come through (nothing folds back to 18 kHz).
    std::vector<float> high(2000);
    for (size_t i = 0; i < high.size(); ++i)
        high[i] = static_cast<float>(std::sin(2 * kPi * 30000.0 * i / 96000.0) +
                                     0.01 * std::sin(2 * kPi * 1000.0 * i / 96000.0));
    const std::vector<float> down = vn::buildImpulseResponse(high.data(), 2000, 96000, kRate, 4080);
    ASSERT_EQ(down.size(), 1000u);
    dot = rr = ee = 0;
    for (size_t j = 40; j < 800; ++j) {
        const double e = std::sin(2 * kPi * 1000.0 * j / kRate);
        dot += down[j] * e;
        rr += double(down[j]) * down[j];
        ee += e * e;
    }
    EXPECT_GT(dot / std::sqrt(rr * ee), 0.999);
}

TEST(ImpulseResponse, LoudnessMatchesTheCabinetsOverTheGuitarBand) {
    // Played through the convolver, sines over 100 Hz .. 4 kHz keep a mean square gain of 0.81.
    const std::vector<float> h = cabinetResponse(3000);
    vn::Convolver conv;
    conv.prepare(kRate, 256);
    conv.load(h.data(), 3000, kRate);
    double sum = 0;
    for (int m = 0; m < 48; ++m) {
        const double f = 100.0 * std::pow(40.0, m / 47.0);
        conv.reset();
        const std::vector<float> y = run(conv, fxtest::sine(f, kRate, 12000, 1.0), {256});
        const double g = fxtest::amplitudeAt(y, f, kRate, 4000, 12000);
        sum += g * g;
    }
    EXPECT_NEAR(sum / 48, 0.81, 0.81 * 0.01);
}

TEST(ImpulseResponse, UnusableInputGivesNoResponse) {
    const std::vector<float> h(100, 0.5f);
    EXPECT_TRUE(vn::buildImpulseResponse(nullptr, 100, kRate, kRate, 4080).empty());
    EXPECT_TRUE(vn::buildImpulseResponse(h.data(), 0, kRate, kRate, 4080).empty());
    EXPECT_TRUE(vn::buildImpulseResponse(h.data(), 100, 0, kRate, 4080).empty());
    EXPECT_TRUE(vn::buildImpulseResponse(h.data(), 100, std::nan(""), kRate, 4080).empty());

    std::vector<float> bad = h;
    bad[3] = std::nanf("");
    const std::vector<float> r = vn::buildImpulseResponse(bad.data(), 100, kRate, kRate, 4080);
    ASSERT_EQ(r.size(), 100u);
    for (float v : r)
        ASSERT_EQ(v, 0.0f);
}

} // namespace

/*
 * Checks the real FFT and the small analysis helpers against results that can be worked out by
 * hand. The transform tests build a signal with a known spectrum, run it forward into separate
 * real and imaginary arrays of half its length and compare single bins. A round trip through the
 * inverse covers the scaling, and a threaded test demands identical results from separate
 * instances. The helper tests cover the window, the median and the chroma normalisation.
 */
#include "analysis/Helpers.h"
#include "analysis/RealFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

// A whole `bin` fits complete cycles into the n samples, so the spectrum has one line; a
// fractional one spreads over many bins.
std::vector<float> cosineAtBin(int n, double bin, double phase = 0.0) {
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(std::cos(2.0 * M_PI * bin * i / n + phase));
    return x;
}

TEST(RealFFT, UnitCosineReadsHalfTheLengthAtItsBin) {
    const int n = 4096;
    vn::RealFFT fft(n);
    std::vector<float> re(n / 2), im(n / 2);
    fft.forward(cosineAtBin(n, 5).data(), re.data(), im.data());
    // The forward sum is unscaled: half of the unit cosine goes to bin 5 and half to its mirror,
    // so 4096 / 2 = 2048.
    EXPECT_NEAR(re[5], 2048.0f, 0.01f);
    EXPECT_NEAR(im[5], 0.0f, 0.01f);
    float leak = 0;
    // Starts at 1 because element 0 packs two real values and is not one complex bin.
    for (int k = 1; k < n / 2; ++k)
        if (k != 5) leak = std::max(leak, std::hypot(re[k], im[k]));
    EXPECT_LT(leak, 0.01f);
}

TEST(RealFFT, PacksZeroAndNyquistIntoElementZeroWithTheTextbookSign) {
    const int n = 1024;
    vn::RealFFT fft(n);
    std::vector<float> x(n), re(n / 2), im(n / 2);
    // 0.25 of 0 Hz, 0.5 of Nyquist, and a sine at bin 3 (X[3] = -i n / 2 with e^(-i...) in the forward).
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.25 + 0.5 * (i % 2 ? -1 : 1) + std::sin(2.0 * M_PI * 3 * i / n));
    fft.forward(x.data(), re.data(), im.data());
    // 0 Hz and Nyquist have no mirror bin and read the full amplitude times n, 256 and 512 here.
    EXPECT_NEAR(re[0], 0.25f * n, 0.01f);
    EXPECT_NEAR(im[0], 0.5f * n, 0.01f);
    EXPECT_NEAR(re[3], 0.0f, 0.01f);
    EXPECT_NEAR(im[3], -0.5f * n, 0.01f);
}

TEST(RealFFT, InverseUndoesForward) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int n : {1024, 4096, 8192}) {
        SCOPED_TRACE(n);
        vn::RealFFT fft(n);
        std::vector<float> x(n), y(n), re(n / 2), im(n / 2);
        for (float& v : x)
            v = u(rng);
        fft.forward(x.data(), re.data(), im.data());
        fft.inverse(re.data(), im.data(), y.data());
        float worst = 0;
        for (int i = 0; i < n; ++i)
            worst = std::max(worst, std::abs(y[i] - x[i]));
        EXPECT_LT(worst, 2e-6f);
    }
}

// Instances built and run on several threads at once agree with one built alone.
TEST(RealFFT, InstancesOnManyThreadsAgree) {
    const int n = 8192;
    const std::vector<float> x = cosineAtBin(n, 17.3, 0.4);
    std::vector<float> wantRe(n / 2), wantIm(n / 2);
    vn::RealFFT(n).forward(x.data(), wantRe.data(), wantIm.data());

    // One counter per thread, each written by its own thread and read after the joins, so no lock
    // is needed.
    std::vector<int> mismatches(6, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t] {
            // The smaller sizes are only built, so that construction can overlap with transforms
            // on other threads.
            for (int size : {1024, 2048, 8192}) {
                vn::RealFFT fft(size);
                if (size != n) continue;
                std::vector<float> re(n / 2), im(n / 2);
                for (int rep = 0; rep < 20; ++rep) {
                    fft.forward(x.data(), re.data(), im.data());
                    if (re != wantRe || im != wantIm) ++mismatches[t];
                }
            }
        });
    for (auto& th : threads)
        th.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
}

TEST(AnalysisHelpers, HannIsPeriodic) {
    // The periodic form divides by n, giving 0, 0.5, 1, 0.5; the symmetric form would give 0,
    // 0.75, 0.75, 0.
    const std::vector<float> w = vn::hann(4);
    ASSERT_EQ(w.size(), 4u);
    EXPECT_NEAR(w[0], 0.0f, 1e-7f);
    EXPECT_NEAR(w[1], 0.5f, 1e-7f);
    EXPECT_NEAR(w[2], 1.0f, 1e-7f);
    EXPECT_NEAR(w[3], 0.5f, 1e-7f);
    EXPECT_EQ(vn::hann(1), std::vector<float>{0.0f});
}

TEST(AnalysisHelpers, MedianTakesTheUpperMiddle) {
    struct Case {
        std::vector<float> values;
        float want;
    } cases[] = {{{3, 1, 2}, 2}, {{4, 1, 3, 2}, 3}, {{}, 0}, {{5}, 5}, {{2, 2, 1, 9, 9}, 2}};
    for (auto& c : cases)
        EXPECT_EQ(vn::median(c.values), c.want);
}

TEST(AnalysisHelpers, NormalizedShiftsToZeroAndScalesToUnitLength) {
    const vn::Chroma e0{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    vn::Chroma equal, lifted;
    equal.fill(0.7f);
    lifted.fill(1.0f);
    lifted[0] = 2.0f;
    EXPECT_EQ(vn::normalized(equal), vn::Chroma{});
    EXPECT_EQ(vn::normalized(e0), e0);
    EXPECT_EQ(vn::normalized(lifted), e0);

    // Less the minimum of 1 this is 2, 0, 0, 1, 0 ... 4, so the last element stays 4 / 2 = 2 times
    // the first after scaling.
    const vn::Chroma mixed{3, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 5};
    const vn::Chroma n = vn::normalized(mixed);
    double norm = 0;
    for (float v : n)
        norm += v * v;
    EXPECT_NEAR(norm, 1.0, 1e-6);
    EXPECT_NEAR(n[11] / n[0], 2.0, 1e-6);
    EXPECT_EQ(n[1], 0.0f);
}

} // namespace

// The block sine gives std::sin's floats bit for bit: on a spread of every float's magnitude below the
// polynomial's range and beyond it, and on every phase the delay's wobble and flutter pass through.
#include "dsp/LibrarySine.h"
#include "dsp/Formulas.h"

#include "LanePaths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The first value whose float differs from std::sin's, or -1.
int64_t firstDifference(const std::vector<float>& x, bool wide) {
    std::vector<float> y(x.size());
    const lanepaths::Use path(wide);
    vn::sineBlock(x.data(), y.data(), static_cast<int32_t>(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        if (std::bit_cast<uint32_t>(y[i]) != std::bit_cast<uint32_t>(std::sin(x[i])))
            return static_cast<int64_t>(i);
    return -1;
}

// The four-lane form (AVX2 code) is in use here: it found the library's floats on its own check.
TEST(LibrarySine, FormMatchesTheLibraryHere) {
    if (!vn::lanes::processorHasAvx2()) GTEST_SKIP() << "no AVX2: every value takes std::sin";
    EXPECT_TRUE(vn::sine::matches());
}

// Every 1,021st float from 0 to 200 (the reduction's whole range, its edges at 2^-12, 0.75 and 120 and
// beyond), both signs, with infinities, NaN and the largest float.
TEST(LibrarySine, GivesTheLibrarysFloatsAcrossItsRange) {
    std::vector<float> x;
    for (uint32_t u = 0; u < std::bit_cast<uint32_t>(200.0f); u += 1021) {
        x.push_back(std::bit_cast<float>(u));
        x.push_back(-std::bit_cast<float>(u));
    }
    for (float edge : {0x1p-12f, 0.75f, 120.0f, std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        for (float v : {edge, std::nextafter(edge, 0.0f), -edge})
            x.push_back(v);
    for (bool wide : lanepaths::available()) {
        const int64_t at = firstDifference(x, wide);
        EXPECT_EQ(at, -1) << lanepaths::name(wide) << " at " << (at < 0 ? 0.0f : x[static_cast<size_t>(at)]);
    }
}

// The phases the delay's LFO steps through (two turns, at the usual rates) and eleven times them.
TEST(LibrarySine, GivesTheLibrarysFloatsOnTheDelaysPhases) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        const auto step = static_cast<float>(2.0 * vn::kPi * 0.55 / rate);
        const auto twoPi = static_cast<float>(2.0 * vn::kPi);
        std::vector<float> x;
        float phase = 0;
        for (int i = 0; i < static_cast<int>(2 * rate / 0.55); ++i) {
            phase += step;
            if (phase > twoPi) phase -= twoPi;
            x.push_back(phase);
            x.push_back(11.0f * phase);
        }
        for (bool wide : lanepaths::available()) {
            const int64_t at = firstDifference(x, wide);
            EXPECT_EQ(at, -1) << rate << " Hz, " << lanepaths::name(wide) << " at "
                              << (at < 0 ? 0.0f : x[static_cast<size_t>(at)]);
        }
    }
}

// In place, and for every count up to a few fours (the rest after the last whole four).
TEST(LibrarySine, WorksInPlaceForAnyCount) {
    for (bool wide : lanepaths::available())
        for (int32_t n = 0; n <= 13; ++n) {
            std::vector<float> x(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i)
                x[static_cast<size_t>(i)] = 0.37f * static_cast<float>(i * i) - 3.0f;
            std::vector<float> y = x;
            const lanepaths::Use path(wide);
            vn::sineBlock(y.data(), y.data(), n);
            for (int32_t i = 0; i < n; ++i)
                EXPECT_EQ(std::bit_cast<uint32_t>(y[static_cast<size_t>(i)]),
                          std::bit_cast<uint32_t>(std::sin(x[static_cast<size_t>(i)])))
                    << lanepaths::name(wide) << ", " << n << " values, at " << i;
        }
}

} // namespace

// The five-band stereo equaliser, measured on sines at the device rate.
#include "dsp/Equalizer.h"
#include "LanePaths.h"
#include "ToneTools.h"
#include "dsp/Biquad.h"
#include "dsp/GainRamp.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace tone;
using Bands = std::array<float, vn::Equalizer::kBands>;

// Gain in dB of both channels for a sine of `freq`; the two must agree.
double eqGainDb(const Bands& bands, float levelDb, double freq) {
    // A fresh equaliser for each measurement, so that no filter history carries over from one
    // frequency to the next.
    vn::Equalizer eq;
    eq.prepare(kBaseRate);
    eq.setParams(bands.data(), levelDb);
    eq.reset();
    // At least 0.2 s and at least 40 periods: a 20 Hz sine runs for 2 s, while at 200 Hz and above
    // the 0.2 s applies.
    const size_t n = static_cast<size_t>(std::max(0.2, 40 / freq) * kBaseRate);
    std::vector<float> left = sine(freq, kBaseRate, n, 0.1), right = left;
    for (size_t at = 0; at < n; at += 64) {
        const int32_t k = static_cast<int32_t>(std::min<size_t>(64, n - at));
        eq.process(left.data() + at, right.data() + at, k);
    }
    // Both channels get the same samples and settings, so they must come out exactly equal; that
    // is why measuring the left alone is enough.
    EXPECT_EQ(left, right);
    // Only the second half is measured, when the filters' start-up transient has died down.
    // Dividing by the input amplitude of 0.1 leaves the gain.
    return toDb(amplitudeAt(left, freq, kBaseRate, n / 2, n) / 0.1);
}

struct BandCase {
    int band;
    float gainDb;
};

class EqualizerBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(EqualizerBand, ChangesTheLevelAtItsOwnFrequency) {
    const auto [band, gainDb] = GetParam();
    // The braces zero every band, so just the one under test departs from 0 dB.
    Bands bands{};
    bands[band] = gainDb;
    double change[vn::Equalizer::kBands];
    for (int b = 0; b < vn::Equalizer::kBands; ++b)
        change[b] = eqGainDb(bands, 0.0f, vn::Equalizer::kFreqs[b]);
    // The first and last bands are shelves: with 12 dB set, 6 dB is expected at the corner,
    // against the full 12 dB at the centre of a peak.
    const bool shelf = band == 0 || band == 4;
    // A peak gives its whole gain at its centre; a shelf gives half at its corner.
    EXPECT_NEAR(change[band], shelf ? gainDb / 2 : gainDb, 0.25);
    // Magnitudes are compared, so the same check serves boosts and cuts.
    for (int b = 0; b < vn::Equalizer::kBands; ++b) {
        if (b != band) {
            EXPECT_LT(std::fabs(change[b]), std::fabs(change[band])) << "at " << vn::Equalizer::kFreqs[b];
        }
    }
    if (shelf) {
        // Well inside the shelf the whole gain applies.
        EXPECT_NEAR(eqGainDb(bands, 0.0f, band == 0 ? 20.0 : 20000.0), gainDb, 0.6);
    }
}

// Each band gets one boost and one cut.
INSTANTIATE_TEST_SUITE_P(Bands, EqualizerBand,
                         ::testing::Values(BandCase{0, 12}, BandCase{0, -12}, BandCase{1, 12},
                                           BandCase{1, -6}, BandCase{2, 12}, BandCase{2, -12}, BandCase{3, 6},
                                           BandCase{3, -12}, BandCase{4, 12}, BandCase{4, -12}));

TEST(Equalizer, FlatPassesBothChannelsUnchanged) {
    vn::Equalizer eq;
    eq.prepare(kBaseRate);
    const Bands flat{};
    eq.setParams(flat.data(), 0.0f);
    eq.reset();
    // Different notes on the two sides, so swapped or mixed channels would show. The length is 375
    // whole blocks of 64, so the loop needs no short last block.
    const std::vector<float> x = pluck(110, kBaseRate, 24000), z = pluck(196, kBaseRate, 24000, 0.8);
    std::vector<float> left = x, right = z;
    for (size_t at = 0; at < x.size(); at += 64)
        eq.process(left.data() + at, right.data() + at, 64);
    EXPECT_EQ(left, x);
    EXPECT_EQ(right, z);
}

TEST(Equalizer, LevelScalesBothChannels) {
    const Bands flat{};
    EXPECT_NEAR(eqGainDb(flat, 6.0f, 1000), 6.0, 0.01);
    EXPECT_NEAR(eqGainDb(flat, -12.0f, 1000), -12.0, 0.01);
}

TEST(Equalizer, ChannelsKeepTheirOwnState) {
    // Each side must equal what it would be alone: the left's history never reaches the right.
    const Bands bands{6, -3, 4, -6, 3};
    // Takes its inputs by value and builds its own equaliser, so the runs share neither samples
    // nor state.
    auto run = [&](std::vector<float> left, std::vector<float> right) {
        vn::Equalizer eq;
        eq.prepare(kBaseRate);
        eq.setParams(bands.data(), 0.0f);
        eq.reset();
        for (size_t at = 0; at < left.size(); at += 64)
            eq.process(left.data() + at, right.data() + at, 64);
        return std::pair{left, right};
    };
    const std::vector<float> x = pluck(110, kBaseRate, 9600), z = pluck(330, kBaseRate, 9600);
    const std::vector<float> silence(x.size());
    // Exact equality: even a rounding difference caused by the other side's signal fails.
    EXPECT_EQ(run(x, z).first, run(x, silence).first);
    EXPECT_EQ(run(x, z).second, run(silence, z).second);
}

// The equaliser as one section after the other, a sample at a time, on each channel: what the block
// form must reproduce bit for bit.
struct ReferenceEqualizer {
    vn::Biquad left[vn::Equalizer::kBands], right[vn::Equalizer::kBands];
    vn::GainRamp leftRamp, rightRamp;
    float level = 1.0f;

    void setParams(const Bands& bands, float levelDb) {
        for (vn::Biquad* side : {left, right}) {
            // The 0.7 for the shelves and 1.1 for the peaks must be those the equaliser uses, or
            // the bits differ.
            side[0].lowShelf(kBaseRate, vn::Equalizer::kFreqs[0], 0.7, bands[0]);
            for (int b = 1; b < 4; ++b)
                side[b].peak(kBaseRate, vn::Equalizer::kFreqs[b], 1.1, bands[b]);
            side[4].highShelf(kBaseRate, vn::Equalizer::kFreqs[4], 0.7, bands[4]);
        }
        level = std::pow(10.0f, levelDb / 20.0f);
    }
    void process(float* l, float* r, int32_t n) {
        // Each section takes the previous one's output. The order from low band to high matters,
        // since float rounding depends on it.
        for (int32_t i = 0; i < n; ++i)
            for (int b = 0; b < vn::Equalizer::kBands; ++b) {
                l[i] = left[b].process(l[i]);
                r[i] = right[b].process(r[i]);
            }
        // The level comes after all the bands and is applied per block, so the reference must be
        // driven with the same block lengths as the equaliser.
        leftRamp.apply(l, n, level);
        rightRamp.apply(r, n, level);
    }
};

TEST(Equalizer, BlocksOfAnyLengthMatchTheSampleBySampleCascade) {
    const std::vector<float> x = pluck(110, kBaseRate, 6000, 0.9), z = pluck(247, kBaseRate, 6000, 0.4);
    // The short and odd lengths leave tails that don't fill a vector, and 6000 samples in blocks
    // of 512 end with one of 368.
    for (const bool wide : lanepaths::available())
        for (int32_t block : {1, 2, 3, 4, 5, 7, 9, 16, 17, 64, 512}) {
            // Chosen before the equaliser is built and held until the iteration ends, so the whole
            // run takes one path.
            const lanepaths::Use path(wide);
            vn::Equalizer eq;
            eq.prepare(kBaseRate);
            ReferenceEqualizer ref;
            ref.setParams(Bands{}, 0.0f);
            std::vector<float> l = x, r = z, refL = x, refR = z;
            int calls = 0;
            for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block), ++calls) {
                // The bands and the level move now and then, between blocks.
                if (calls % 5 == 0) {
                    // Call 0 gives -3, call 5 gives 2, call 10 gives 0: all seven whole values
                    // from -3 to 3 come round in 35 calls. With v = 2 the bands are 4, -2, 6, 2
                    // and -4 dB and the level is 1 dB.
                    const float v = static_cast<float>(calls % 7) - 3.0f;
                    const Bands bands{2 * v, -v, 6.0f, v, -2 * v};
                    eq.setParams(bands.data(), 0.5f * v);
                    ref.setParams(bands, 0.5f * v);
                }
                const int32_t n =
                    static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), x.size() - at));
                eq.process(l.data() + at, r.data() + at, n);
                ref.process(refL.data() + at, refR.data() + at, n);
            }
            // Comparing bytes is stricter than comparing floats, as it also tells 0 from -0.
            EXPECT_EQ(0, std::memcmp(l.data(), refL.data(), l.size() * sizeof(float)))
                << lanepaths::name(wide) << " block " << block;
            EXPECT_EQ(0, std::memcmp(r.data(), refR.data(), r.size() * sizeof(float)))
                << lanepaths::name(wide) << " block " << block;
        }
}

} // namespace

// The rig's block forms against their frame-by-frame forms, and a rig that has stood still hearing a
// change at once.
#include "Chain.h"
#include "Params.h"
#include "dsp/Formulas.h"
#include "dsp/Limiter.h"
#include "dsp/Peak.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr float kInf = std::numeric_limits<float>::infinity();

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A decaying pluck once a second, `level` at its loudest.
std::vector<float> pluck(size_t frames, float level) {
    std::vector<float> x(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = std::fmod(static_cast<double>(i) / kRate, 1.0);
        double v = 0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2 * vn::kPi * 110.0 * h * t) * std::exp(-t * (2.0 + h)) / h;
        x[i] = static_cast<float>(level * v);
    }
    return x;
}

TEST(ChainSteady, PeakOfMatchesTheFrameLoop) {
    struct Case {
        const char* name;
        std::vector<float> x;
    };
    std::vector<float> ramp(67);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (i % 2 ? -1.0f : 1.0f) * static_cast<float>(i) / 50.0f;
    std::vector<float> nans = ramp;
    nans[0] = NAN;
    nans[33] = -NAN;
    nans[66] = NAN;
    const Case cases[] = {
        {"empty", {}},
        {"shorter than a lane", {-0.5f, 0.25f, NAN}},
        {"odd length", ramp},
        {"NaN never wins", nans},
        {"all NaN", std::vector<float>(9, NAN)},
        {"infinity", {0.1f, -kInf, 0.2f, 0.3f, 0.4f}},
        {"negative zeros", std::vector<float>(8, -0.0f)},
    };
    for (const Case& c : cases) {
        float expected = 0;
        for (float v : c.x)
            expected = std::max(expected, std::fabs(v));
        const float got = vn::peakOf(c.x.data(), static_cast<int32_t>(c.x.size()));
        EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(expected)) << c.name;
    }
}

// The block form runs the same signals as process() frame by frame, block after block, through quiet
// stretches (the gain held, or still recovering), overloads and non-finite frames, at lengths that do
// and do not fill the four lanes.
TEST(ChainSteady, LimiterBlocksMatchFrameByFrame) {
    struct Case {
        const char* name;
        std::vector<float> left, right;
    };
    const std::vector<float> quiet = pluck(48000 * 3, 0.3f);
    std::vector<float> burst = quiet;
    for (size_t i = 1000; i < 1400; ++i)
        burst[i] *= 8.0f; // over the ceiling, then seconds of recovery into a held gain
    std::vector<float> loud = pluck(20000, 4.0f);
    std::vector<float> broken = pluck(20000, 2.0f);
    broken[300] = NAN;
    broken[5001] = kInf;
    broken[9000] = -kInf;
    std::vector<float> negated(quiet.size());
    for (size_t i = 0; i < quiet.size(); ++i)
        negated[i] = -0.5f * burst[i];
    const Case cases[] = {
        {"quiet", quiet, quiet},
        {"burst on the left only", burst, negated},
        {"loud", loud, loud},
        {"non-finite", broken, loud},
    };
    for (const Case& c : cases) {
        for (int32_t block : {1, 3, 4, 64, 67, 1024}) {
            SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << block);
            vn::Limiter frames, blocks;
            frames.prepare(0.89f, vn::smoothingCoeff(0.12, kRate));
            blocks.prepare(0.89f, vn::smoothingCoeff(0.12, kRate));
            std::vector<float> l1 = c.left, r1 = c.right, l2 = c.left, r2 = c.right;
            for (size_t i = 0; i < l1.size(); ++i)
                frames.process(l1[i], r1[i]);
            for (size_t at = 0; at < l2.size(); at += static_cast<size_t>(block)) {
                const auto n =
                    static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), l2.size() - at));
                blocks.processBlock(l2.data() + at, r2.data() + at, n);
            }
            EXPECT_TRUE(sameBits(l1, l2));
            EXPECT_TRUE(sameBits(r1, r2));
            EXPECT_EQ(std::bit_cast<uint32_t>(frames.gain()), std::bit_cast<uint32_t>(blocks.gain()));
        }
    }
}

// With the loudest side found beforehand, the block form still runs the frames bit for bit, and the
// peaks it finds on the way are the limited blocks' own, as peakOf finds them, with false exactly when a
// limited sample is not finite.
TEST(ChainSteady, LimiterBlocksFindTheirPeaksOnTheWay) {
    // Seconds of recovery after each overload, into a held gain.
    std::vector<float> burst = pluck(48000 * 4, 0.3f);
    for (size_t i = 1000; i < 1400; ++i)
        burst[i] *= 8.0f;
    std::vector<float> negated(burst.size()), broken = pluck(48000 * 4, 2.0f);
    for (size_t i = 0; i < burst.size(); ++i)
        negated[i] = -0.5f * burst[i];
    broken[300] = NAN;
    broken[5001] = kInf;
    broken[180003] = NAN; // in a stretch where the gain holds: NaN never lowers it
    for (size_t i = 30000; i < broken.size(); ++i)
        broken[i] *= 0.05f;
    const struct {
        const char* name;
        const std::vector<float>&left, &right;
    } cases[] = {{"burst on the left only", burst, negated}, {"non-finite", broken, burst}};
    for (const auto& c : cases) {
        for (int32_t block : {1, 3, 4, 64, 67}) {
            SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << block);
            vn::Limiter frames, blocks;
            frames.prepare(0.89f, vn::smoothingCoeff(0.12, kRate));
            blocks.prepare(0.89f, vn::smoothingCoeff(0.12, kRate));
            std::vector<float> l1 = c.left, r1 = c.right, l2 = c.left, r2 = c.right;
            for (size_t i = 0; i < l1.size(); ++i)
                frames.process(l1[i], r1[i]);
            int heldBlocks = 0, heldNonFinite = 0;
            for (size_t at = 0; at < l2.size(); at += static_cast<size_t>(block)) {
                const auto n =
                    static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), l2.size() - at));
                float* l = l2.data() + at;
                float* r = r2.data() + at;
                const float before = blocks.gain();
                float peakLeft = -1, peakRight = -1;
                const bool finite =
                    blocks.processBlock(l, r, n, vn::Limiter::loudestOf(l, r, n), peakLeft, peakRight);
                heldBlocks += blocks.gain() == before;
                bool allFinite = true;
                for (int32_t i = 0; i < n; ++i)
                    allFinite = allFinite && std::isfinite(l[i]) && std::isfinite(r[i]);
                ASSERT_EQ(finite, allFinite) << at;
                heldNonFinite += !finite && blocks.gain() == before;
                if (!finite) continue;
                ASSERT_EQ(std::bit_cast<uint32_t>(peakLeft), std::bit_cast<uint32_t>(vn::peakOf(l, n))) << at;
                ASSERT_EQ(std::bit_cast<uint32_t>(peakRight), std::bit_cast<uint32_t>(vn::peakOf(r, n)))
                    << at;
            }
            EXPECT_GT(heldBlocks, 0);
            EXPECT_EQ(heldNonFinite, c.left.data() == broken.data() ? 1 : 0);
            EXPECT_TRUE(sameBits(l1, l2));
            EXPECT_TRUE(sameBits(r1, r2));
            EXPECT_EQ(std::bit_cast<uint32_t>(frames.gain()), std::bit_cast<uint32_t>(blocks.gain()));
        }
    }
}

// The send holds the rig before the master level, so the output must be the master level ramped over
// each slice, then the limiter frame by frame, exactly.
TEST(ChainSteady, OutputIsTheSendThroughTheLevelRampAndTheLimiter) {
    struct Case {
        const char* name;
        float inputGain;
        std::vector<int32_t> blocks; // slice lengths, repeated
        std::vector<float> levels;   // the master level set at each second, in dB
    };
    const Case cases[] = {
        {"still level, quiet", 0, {64}, {0, 0, 0}},
        {"level moves, quiet", 0, {64, 37, 128}, {0, -12, 6}},
        {"level moves, limited", 12, {64, 5, 256}, {6, -3, 12}},
        {"still level, limited", 12, {64}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vn::Chain chain(kRate, 256); // the default rig: gate, amp and cabinet
        chain.setParam(VN_PARAM_INPUT_GAIN, c.inputGain);
        chain.setParam(VN_PARAM_OUTPUT_LEVEL, c.levels[0]);
        const std::vector<float> input = pluck(48000 * c.levels.size(), 0.3f);
        std::vector<float> l(256), r(256), sendL(256), sendR(256);
        vn::Limiter limiter;
        limiter.prepare(0.89f, vn::smoothingCoeff(0.12, kRate));
        float g0 = vn::dbToGain(c.levels[0]);
        size_t at = 0;
        for (size_t slice = 0; at < input.size(); ++slice) {
            const size_t second = at / 48000;
            if (at % 48000 < 256) chain.setParam(VN_PARAM_OUTPUT_LEVEL, c.levels[second]);
            const int32_t n = static_cast<int32_t>(
                std::min<size_t>(static_cast<size_t>(c.blocks[slice % c.blocks.size()]), input.size() - at));
            chain.process(input.data() + at, l.data(), r.data(), n,
                          {.sendLeft = sendL.data(), .sendRight = sendR.data()});
            const float g1 = vn::dbToGain(chain.smoothed(VN_PARAM_OUTPUT_LEVEL));
            for (int32_t i = 0; i < n; ++i) {
                const float g = (g0 + (g1 - g0) * static_cast<float>(i + 1) / static_cast<float>(n)) * 1.0f;
                float el = sendL[i] * g, er = sendR[i] * g;
                limiter.process(el, er);
                ASSERT_EQ(std::bit_cast<uint32_t>(l[i]), std::bit_cast<uint32_t>(el)) << "frame " << at + i;
                ASSERT_EQ(std::bit_cast<uint32_t>(r[i]), std::bit_cast<uint32_t>(er)) << "frame " << at + i;
            }
            g0 = g1;
            at += static_cast<size_t>(n);
        }
    }
}

// A glide's value after each slice, as the one-pole step over the slice's length gives it; the first
// slice jumps.
TEST(ChainSteady, GlidesFollowTheirStepWhateverTheSliceLengths) {
    struct Case {
        const char* name;
        std::vector<int32_t> blocks; // 200 slices of these lengths in turn
        int32_t setAt;               // the slice after which the level is set to -20 dB
    };
    const Case cases[] = {
        {"steady slices", {64}, 150},
        {"longer slices once settled", {64, 64, 64, 64, 64, 64, 64, 64, 64, 1024}, 190},
        {"changing slices", {64, 17, 256}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vn::Chain chain(kRate, 1024);
        chain.setParam(VN_PARAM_OUTPUT_LEVEL, 3);
        std::vector<float> in(1024), l(1024), r(1024);
        float expected = vn::paramInfo(VN_PARAM_OUTPUT_LEVEL).defaultValue, target = 3;
        for (int32_t slice = 0; slice < 200; ++slice) {
            if (slice == 1) chain.setParam(VN_PARAM_OUTPUT_LEVEL, target = 6);
            if (slice == c.setAt) chain.setParam(VN_PARAM_OUTPUT_LEVEL, target = -20);
            const int32_t n = c.blocks[static_cast<size_t>(slice) % c.blocks.size()];
            chain.process(in.data(), l.data(), r.data(), n);
            const float step = slice == 0 ? 1.0f : static_cast<float>(1.0 - std::exp(-n / (0.015 * kRate)));
            expected += (target - expected) * step;
            ASSERT_EQ(std::bit_cast<uint32_t>(chain.smoothed(VN_PARAM_OUTPUT_LEVEL)),
                      std::bit_cast<uint32_t>(expected))
                << "slice " << slice;
        }
    }
}

// Two rigs play the same; after both have stood still for seconds one is changed, and its output must
// part from the other's within the given time.
TEST(ChainSteady, ARigThatStoodStillHearsAChangeAtOnce) {
    using Settings = std::vector<std::pair<int32_t, float>>;
    struct Case {
        const char* name;
        Settings start, afterASecond; // on both rigs
        int32_t id;
        float value;
        int32_t within; // frames
    };
    const int32_t stomps[] = {0, 2, 1, 3, 4, 5, 6}, effects[] = {1, 0, 2, 3};
    const float odBeforeComp = vn::orderEncode(stomps, 7), modBeforeEq = vn::orderEncode(effects, 4);
    const Case cases[] = {
        {"master level", {}, {}, VN_PARAM_OUTPUT_LEVEL, -12, 64},
        {"input level", {}, {}, VN_PARAM_INPUT_GAIN, 6, 64},
        {"amp voicing", {}, {}, VN_PARAM_AMP_MODEL, 4, 64},
        {"a stomp switched on", {}, {}, VN_PARAM_OD_ON, 1, 64},
        {"a stomp's knob", {{VN_PARAM_OD_ON, 1}}, {}, VN_PARAM_OD_DRIVE, 0.9f, 64},
        {"stomp order",
         {{VN_PARAM_OD_ON, 1}, {VN_PARAM_COMP_ON, 1}},
         {},
         VN_PARAM_ORDER_STOMPS,
         odBeforeComp,
         64},
        {"effect order",
         {{VN_PARAM_EQ_ON, 1}, {VN_PARAM_MOD_ON, 1}, {VN_PARAM_EQ_BAND3, 12}},
         {},
         VN_PARAM_ORDER_FX,
         modBeforeEq,
         64},
        {"tuner mute", {}, {}, VN_PARAM_TUNER_MUTE, 1, 64},
        {"tuner mute lifted", {{VN_PARAM_TUNER_MUTE, 1}}, {}, VN_PARAM_TUNER_MUTE, 0, 64},
        {"delay switched on", {}, {}, VN_PARAM_DELAY_ON, 1, 48000},
        // Quick tails, so both units have cleared well before the change.
        {"delay that cleared, on again",
         {{VN_PARAM_DELAY_ON, 1}, {VN_PARAM_DELAY_FEEDBACK, 0}},
         {{VN_PARAM_DELAY_ON, 0}},
         VN_PARAM_DELAY_ON,
         1,
         48000},
        {"reverb that cleared, on again",
         {{VN_PARAM_REVERB_ON, 1}, {VN_PARAM_REVERB_DECAY, 0.2f}},
         {{VN_PARAM_REVERB_ON, 0}},
         VN_PARAM_REVERB_ON,
         1,
         4800},
        {"reverb's mix while it plays", {{VN_PARAM_REVERB_ON, 1}}, {}, VN_PARAM_REVERB_MIX, 0.9f, 4800},
    };
    const std::vector<float> input = pluck(48000 * 5, 0.3f);
    constexpr int32_t kBlock = 64;
    constexpr size_t kChange = 48000 * 3; // long after every glide has settled and every tail died
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vn::Chain changed(kRate, kBlock), kept(kRate, kBlock);
        const auto both = [&](const Settings& settings) {
            for (const auto& [id, value] : settings) {
                changed.setParam(id, value);
                kept.setParam(id, value);
            }
        };
        both(c.start);
        std::vector<float> l1(kBlock), r1(kBlock), l2(kBlock), r2(kBlock);
        size_t parted = SIZE_MAX;
        for (size_t at = 0; at + kBlock <= input.size() && parted == SIZE_MAX; at += kBlock) {
            if (at == 48000) both(c.afterASecond);
            if (at == kChange) changed.setParam(c.id, c.value);
            changed.process(input.data() + at, l1.data(), r1.data(), kBlock);
            kept.process(input.data() + at, l2.data(), r2.data(), kBlock);
            for (int32_t i = 0; i < kBlock && parted == SIZE_MAX; ++i)
                if (std::bit_cast<uint32_t>(l1[i]) != std::bit_cast<uint32_t>(l2[i]) ||
                    std::bit_cast<uint32_t>(r1[i]) != std::bit_cast<uint32_t>(r2[i]))
                    parted = at + static_cast<size_t>(i);
        }
        ASSERT_GE(parted, kChange);
        EXPECT_LT(parted, kChange + static_cast<size_t>(c.within));
    }
}

} // namespace

// Silence between notes: the amplifier rests once it has rung out, and the rig sounds as one whose
// units ran all along, through knobs turned and units switched during the silence.
TEST(ChainSteady, AnAmpThatRestsOnSilenceSoundsAsIfItHadRun) {
    using Settings = std::vector<std::pair<int32_t, float>>;
    struct Case {
        const char* name;
        Settings start, inTheSilence;
        bool rests;
    };
    const Case cases[] = {
        {"the plain rig", {}, {}, true},
        {"a stomp on", {{VN_PARAM_COMP_ON, 1}}, {}, false},
        {"the amp's gain and voicing changed",
         {},
         {{VN_PARAM_AMP_GAIN, 0.95f}, {VN_PARAM_AMP_MODEL, 7}},
         true},
        {"a stomp switched on", {}, {{VN_PARAM_OD_ON, 1}}, true},
        {"the amp switched off", {}, {{VN_PARAM_AMP_ON, 0}}, true},
        {"the amp off", {{VN_PARAM_AMP_ON, 0}}, {}, true},
        {"delay and reverb ringing", {{VN_PARAM_DELAY_ON, 1}, {VN_PARAM_REVERB_ON, 1}}, {}, true},
    };
    // A note, four seconds of digital silence (the sag's envelope takes some two and a half to settle),
    // a note.
    constexpr size_t kQuietFrom = 24000, kQuietTo = 48000 * 9 / 2, kChange = 48000 * 7 / 2;
    std::vector<float> input = pluck(48000 * 6, 0.4f);
    std::fill(input.begin() + kQuietFrom, input.begin() + kQuietTo, 0.0f);
    constexpr int32_t kBlock = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vn::Chain resting(kRate, kBlock), running(kRate, kBlock);
        running.setRestsOnSilence(false);
        for (const auto& [id, value] : c.start) {
            resting.setParam(id, value);
            running.setParam(id, value);
        }
        std::vector<float> l1(kBlock), r1(kBlock), l2(kBlock), r2(kBlock);
        size_t rested = 0;
        float worst = 0;
        for (size_t at = 0; at + kBlock <= input.size(); at += kBlock) {
            if (at == kChange)
                for (const auto& [id, value] : c.inTheSilence) {
                    resting.setParam(id, value);
                    running.setParam(id, value);
                }
            resting.process(input.data() + at, l1.data(), r1.data(), kBlock);
            running.process(input.data() + at, l2.data(), r2.data(), kBlock);
            if (resting.resting()) {
                ASSERT_TRUE(at >= kQuietFrom && at + kBlock <= kQuietTo) << "at " << at;
                ++rested;
            }
            ASSERT_FALSE(running.resting());
            for (int32_t i = 0; i < kBlock; ++i)
                worst = std::max({worst, std::fabs(l1[i] - l2[i]), std::fabs(r1[i] - r2[i])});
        }
        if (c.rests)
            EXPECT_GT(rested * kBlock, 48000u / 2);
        else
            EXPECT_EQ(rested, 0u);
        EXPECT_LT(worst, 1e-6f);
    }
}

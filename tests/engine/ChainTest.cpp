/*
 * Renders synthetic signals through vn::Chain in small blocks and checks the output, the send and
 * the chain's own state against calculated values. Most cases start from bareChain, switch on what
 * they study and call process repeatedly, because a parameter change takes effect while blocks are
 * processed. Timing is measured in frames at 48 kHz, so block sizes are chosen to make fades and
 * glides fall on countable block boundaries. Later cases attach a looper, a track and a metronome,
 * play the factory presets and count heap allocations.
 */
#include "Chain.h"
#include "AllocationGuard.h"
#include "Params.h"
#include "dsp/Formulas.h"
#include "play/BackingTrack.h"
#include "play/Looper.h"
#include "play/Metronome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The frame counts written out in the tests (576 for 12 ms, 720 for 15 ms, 24000 for half a
// second) follow from this rate and have to change with it.
constexpr double kRate = 48000.0;

// A plucked low E with its harmonics, decaying like a string, repeated every second.
std::vector<float> pluckedString(size_t frames, double rate = kRate, float level = 0.3f) {
    std::vector<float> x(frames);
    const double f0 = 82.41;
    for (size_t i = 0; i < frames; ++i) {
        // Time wraps to 0 every second, so the sines and their decays restart together and each
        // pluck begins at zero.
        const double t = std::fmod(static_cast<double>(i) / rate, 1.0);
        double v = 0;
        // Harmonic h starts at 1/h of the fundamental and dies faster the higher it is: the first
        // decays at 2.1 per second, the twelfth at 8.7, so the note darkens as it rings.
        for (int h = 1; h <= 12; ++h)
            v += std::sin(2 * vn::kPi * f0 * h * t) * std::exp(-t * (1.5 + 0.6 * h)) / h;
        // The level is a scale, not the peak: early in the pluck the harmonics add up to well over
        // 1.
        x[i] = static_cast<float>(level * v);
    }
    return x;
}

// A chain with every switchable unit off: what is left is the level, the oversampler and the output.
std::unique_ptr<vn::Chain> bareChain(int32_t maxBlock = 1024) {
    auto chain = std::make_unique<vn::Chain>(kRate, maxBlock);
    // Just these three are switched off by hand; the other units are relied on to be off by
    // default. Everything is set before the first process call, whose slice jumps to the targets,
    // so no glide or fade from these settings shows up in a test.
    for (int id : {VN_PARAM_GATE_ON, VN_PARAM_AMP_ON, VN_PARAM_CAB_ON})
        chain->setParam(id, 0);
    chain->setParam(VN_PARAM_OUTPUT_LEVEL, 0);
    return chain;
}

struct Rendered {
    std::vector<float> left, right;
};

// Feeds one chain block by block, so its state carries on from block to block and also from an
// earlier render of the same chain. A test that needs a fresh start must build a new chain.
Rendered render(vn::Chain& chain, const std::vector<float>& input, int32_t block) {
    Rendered out{std::vector<float>(input.size()), std::vector<float>(input.size())};
    for (size_t at = 0; at < input.size(); at += static_cast<size_t>(block)) {
        // The last block may be shorter: 48000 frames in blocks of 256 give 187 full blocks and
        // one of 128.
        const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), input.size() - at));
        chain.process(input.data() + at, out.left.data() + at, out.right.data() + at, n);
    }
    return out;
}

float peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
    // The range is half-open and cut to the vector's length, and an empty range gives 0. A NaN
    // sample is passed over, because std::max keeps p when the comparison is false, so tests that
    // care about NaN check isfinite separately.
    float p = 0;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

TEST(Chain, SetParamClampsAndIgnoresWhatItCannotUse) {
    vn::Chain chain(kRate, 64);
    // 100 lies above the range and must be stored as its upper end, 24. The NaN and the infinity
    // that follow must leave that 24 in place.
    chain.setParam(VN_PARAM_INPUT_GAIN, 100);
    EXPECT_EQ(chain.target(VN_PARAM_INPUT_GAIN), 24.0f);
    chain.setParam(VN_PARAM_INPUT_GAIN, NAN);
    chain.setParam(VN_PARAM_INPUT_GAIN, INFINITY);
    EXPECT_EQ(chain.target(VN_PARAM_INPUT_GAIN), 24.0f);
    // Neither id names a parameter. The loop then compares the others with their defaults, which
    // would reveal a write that landed in the wrong slot.
    chain.setParam(77, 1);
    chain.setParam(-1, 1);
    for (int id = 0; id < vn::kParamCount; ++id) {
        if (id == VN_PARAM_INPUT_GAIN) continue;
        EXPECT_EQ(chain.target(id), vn::paramInfo(id).defaultValue);
    }
}

TEST(Chain, OrdersDecodeOncePerSlice) {
    struct Case {
        float stomps, fx;
        std::vector<int32_t> stompOrder, effectOrder;
    };
    // An order packs one unit per octal digit, first unit in the highest: 1672 is octal 3210 and
    // gives {3, 2, 1, 0}, and 460005 is octal 1602345. A shorter order is completed with the units
    // it lacks: 8 is octal 10, giving {1, 0} and then 2, 3. Repeated or out-of-range digits, as in
    // 27 (octal 33), 228 (344) and 4095 (7777), give the natural order. All these values fit a
    // float exactly.
    const Case cases[] = {
        {460005, 83, {1, 6, 0, 2, 3, 4, 5}, {0, 1, 2, 3}},
        {0, 1672, {0, 1, 2, 3, 4, 5, 6}, {3, 2, 1, 0}},
        {5349, 8, {0, 1, 2, 3, 4, 5, 6}, {1, 0, 2, 3}},
        {460005, 228, {1, 6, 0, 2, 3, 4, 5}, {0, 1, 2, 3}},
        {460005, 27, {1, 6, 0, 2, 3, 4, 5}, {0, 1, 2, 3}},
        {460005, 4095, {1, 6, 0, 2, 3, 4, 5}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        vn::Chain chain(kRate, 64);
        chain.setParam(VN_PARAM_ORDER_STOMPS, c.stomps);
        chain.setParam(VN_PARAM_ORDER_FX, c.fx);
        std::vector<float> in(64), l(64), r(64);
        chain.process(in.data(), l.data(), r.data(), 64);
        EXPECT_EQ(std::vector<int32_t>(chain.stompOrder(), chain.stompOrder() + 7), c.stompOrder) << c.stomps;
        EXPECT_EQ(std::vector<int32_t>(chain.effectOrder(), chain.effectOrder() + 4), c.effectOrder) << c.fx;
    }
}

TEST(Chain, LongBlocksRunInSlicesAndFillTheSendAtEachOffset) {
    auto chain = bareChain(1024);
    const std::vector<float> input = pluckedString(2500);
    // The sends start at 9, far from any real sample, so a frame that a slice failed to write
    // would stand out.
    std::vector<float> l(2500), r(2500), sendL(2500, 9.0f), sendR(2500, 9.0f);
    // 2500 frames exceed the maximum block of 1024, so they run as slices of 1024, 1024 and 452,
    // and each slice must write its send at its own offset.
    chain->process(input.data(), l.data(), r.data(), 2500,
                   {.sendLeft = sendL.data(), .sendRight = sendR.data()});
    // Master at 0 dB and no limiting: the send carries exactly what the output does.
    for (size_t i = 0; i < 2500; ++i) {
        ASSERT_NEAR(sendL[i], l[i], 1e-6) << i;
        ASSERT_NEAR(sendR[i], r[i], 1e-6) << i;
    }
    EXPECT_GT(peak(l, 2048), 0.01f); // the last slice of 452 frames sounds too
    // With every unit off the chain passes the input, delayed by the oversampler's 23 samples.
    for (size_t i = 100; i < 2500; ++i)
        ASSERT_NEAR(l[i], input[i - 23], 2e-3) << i;
}

TEST(Chain, SwitchingAUnitCrossFadesOver12msAndResetsItOnceBypassed) {
    auto chain = bareChain(64);
    std::vector<float> in(64, 0.1f), l(64), r(64);
    chain->process(in.data(), l.data(), r.data(), 64);
    // This refers to the chain's live fade state, so later checks see what the process calls in
    // between have changed.
    const auto& fade = chain->fade(vn::Chain::kFadeBoost);
    EXPECT_EQ(fade.position, 0.0f);
    chain->setParam(VN_PARAM_BOOST_ON, 1);
    int slices = 0;
    // The cap of 100 slices ends the test with a failure instead of a hang if the fade never
    // completes.
    while (chain->fade(vn::Chain::kFadeBoost).position < 1.0f && slices < 100) {
        chain->process(in.data(), l.data(), r.data(), 64);
        ++slices;
    }
    // 12 ms at 48 kHz is 576 frames: nine slices of 64.
    EXPECT_EQ(slices, 9);
    EXPECT_TRUE(fade.active);
    chain->setParam(VN_PARAM_BOOST_ON, 0);
    for (int i = 0; i < 9; ++i)
        chain->process(in.data(), l.data(), r.data(), 64);
    EXPECT_EQ(fade.position, 0.0f);
    EXPECT_TRUE(fade.active); // the slice that reached 0 still ran the unit
    chain->process(in.data(), l.data(), r.data(), 64);
    EXPECT_FALSE(fade.active); // reset once, then left alone
}

TEST(Chain, FadeIsLinearFromDryToWet) {
    auto chain = bareChain(1024);
    // 12 dB is a gain of about 4, which lifts the steady 0.05 to about 0.2, well below the
    // limiter. With a constant input the output level shows the fade position directly.
    chain->setParam(VN_PARAM_BOOST_GAIN, 12); // boost: a level change when its tone is at 0
    std::vector<float> in(4800, 0.05f), l(4800), r(4800);
    chain->process(in.data(), l.data(), r.data(), 2400);
    chain->setParam(VN_PARAM_BOOST_ON, 1);
    chain->process(in.data() + 2400, l.data() + 2400, r.data() + 2400, 2400);
    // The dry sample is the last before the switch. The wet one comes 2400 frames later, long
    // after the 576-frame fade and the 23-sample delay.
    const float dry = l[2399];
    const float wet = l[4799];
    EXPECT_GT(wet, 2.0f * dry);
    // Halfway through the 12 ms fade (plus the oversampler's delay) the level is halfway.
    const float half = l[2400 + 288 + 23];
    // The tolerance of 0.08 corresponds to about 46 frames of the 576-frame fade.
    EXPECT_NEAR((half - dry) / (wet - dry), 0.5f, 0.08f);
}

TEST(Chain, ContinuousParametersGlideWithA15msTimeConstant) {
    auto chain = bareChain(64);
    std::vector<float> in(64), l(64), r(64);
    chain->process(in.data(), l.data(), r.data(), 64); // first slice jumps to the targets
    EXPECT_EQ(chain->smoothed(VN_PARAM_OUTPUT_LEVEL), 0.0f);
    chain->setParam(VN_PARAM_OUTPUT_LEVEL, -30);
    chain->setParam(VN_PARAM_AMP_MODEL, 5); // a choice jumps
    chain->process(in.data(), l.data(), r.data(), 64);
    // 15 ms is 720 frames, so one slice of 64 covers 1 - exp(-64/720), about 8.5 % of the way: the
    // level stands near -2.55 dB.
    EXPECT_NEAR(chain->smoothed(VN_PARAM_OUTPUT_LEVEL), -30 * (1 - std::exp(-64 / 720.0)), 1e-4);
    EXPECT_EQ(chain->smoothed(VN_PARAM_AMP_MODEL), 5.0f);
}

TEST(Chain, TunerMuteFadesOutputAndSendWithA15msTimeConstant) {
    // A block of 48 frames lasts 1 ms, so the number of blocks is the time in milliseconds.
    auto chain = bareChain(48);
    std::vector<float> in(48, 0.2f), l(48), r(48), sendL(48), sendR(48);
    const vn::ChainBuses send{.sendLeft = sendL.data(), .sendRight = sendR.data()};
    for (int i = 0; i < 20; ++i)
        chain->process(in.data(), l.data(), r.data(), 48, send);
    const float before = l[47];
    chain->setParam(VN_PARAM_TUNER_MUTE, 1);
    for (int i = 0; i < 15; ++i)
        chain->process(in.data(), l.data(), r.data(), 48, send); // 15 ms
    // After one time constant the gain is 1/e, about 0.37. The send is divided by the same earlier
    // output sample, which works because both carry the same level with the master at 0 dB.
    EXPECT_NEAR(l[47] / before, std::exp(-1.0f), 0.02f);
    EXPECT_NEAR(sendL[47] / before, std::exp(-1.0f), 0.02f);
    for (int i = 0; i < 200; ++i)
        chain->process(in.data(), l.data(), r.data(), 48, send);
    EXPECT_LT(std::fabs(l[47]), 1e-5f);
    EXPECT_LT(std::fabs(sendL[47]), 1e-5f);
}

TEST(Chain, LimiterHoldsAConstantOverloadAt089) {
    auto chain = bareChain(256);
    // One second of constant overload gives the limiter time to settle, so the last sample shows
    // its holding level while the peak bound also covers the onset.
    const std::vector<float> input(48000, 3.0f);
    const Rendered out = render(*chain, input, 256);
    EXPECT_LE(peak(out.left), 1.0f);
    EXPECT_NEAR(out.left.back(), 0.89f, 1e-3); // within one release step
    EXPECT_NEAR(out.right.back(), 0.89f, 1e-3);
}

TEST(Chain, ComputerAudioJoinsAtTheTrackLevelAndIsNotSent) {
    auto chain = bareChain(64);
    chain->setParam(VN_PARAM_TRACK_LEVEL, -6);
    // The input is silent, so the output holds the computer audio alone. Opposite signs on the two
    // sides would expose swapped channels.
    std::vector<float> in(64), l(64), r(64), sysL(64, 0.25f), sysR(64, -0.25f), sendL(64), sendR(64);
    chain->process(in.data(), l.data(), r.data(), 64);
    chain->process(in.data(), l.data(), r.data(), 64,
                   {.systemLeft = sysL.data(),
                    .systemRight = sysR.data(),
                    .sendLeft = sendL.data(),
                    .sendRight = sendR.data()});
    // -6 dB is a gain of about 0.501, so 0.25 comes out near 0.125.
    EXPECT_NEAR(l[10], 0.25f * vn::dbToGain(-6), 1e-5);
    EXPECT_NEAR(r[10], -0.25f * vn::dbToGain(-6), 1e-5);
    EXPECT_EQ(peak(sendL), 0.0f);
}

TEST(Chain, NonFiniteSliceIsSilencedAndTheNextSounds) {
    vn::Chain chain(kRate, 256); // every default unit on
    chain.setParam(VN_PARAM_REVERB_ON, 1);
    chain.setParam(VN_PARAM_DELAY_ON, 1);
    std::vector<float> input = pluckedString(256 * 40);
    // With blocks of 256 this lands in slice 20 at frame 7. The whole slice must be silent,
    // including the frames before the bad one, and on both sides.
    input[256 * 20 + 7] = NAN;
    const Rendered out = render(chain, input, 256);
    EXPECT_EQ(peak(out.left, 256 * 20, 256 * 21), 0.0f);
    EXPECT_EQ(peak(out.right, 256 * 20, 256 * 21), 0.0f);
    // A NaN never equals itself, so comparing the meter with itself fails if one got in.
    EXPECT_EQ(chain.outputPeakLeft(), chain.outputPeakLeft()); // finite
    EXPECT_GT(peak(out.left, 256 * 22, 256 * 40), 1e-3f);
    for (float v : out.left)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(Chain, EveryFactoryPresetPlaysAGuitarWithinBounds) {
    const std::vector<float> input = pluckedString(48000);
    for (int p = 0; p < vn_factory_preset_count(); ++p) {
        SCOPED_TRACE(vn_factory_preset_name(p));
        vn::Chain chain(kRate, 1024);
        float values[77];
        vn_factory_preset_values(p, values);
        for (int id = 0; id < 77; ++id)
            chain.setParam(id, values[id]);
        const Rendered out = render(chain, input, 128);
        const float pk = std::max(peak(out.left), peak(out.right));
        double energy = 0;
        for (float v : out.left)
            energy += double(v) * v;
        // The tiny addend keeps the logarithm finite for pure silence, which then reads -200 dB
        // and fails the bound clearly.
        const double rmsDb = 10 * std::log10(energy / out.left.size() + 1e-20);
        EXPECT_LE(pk, 0.89f + 1e-3f);
        EXPECT_GT(rmsDb, -45.0) << "a preset should be heard";
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]));
    }
}

// Energy of one frequency in x (Goertzel), for harmonic measurements.
double toneEnergy(const std::vector<float>& x, double freq, size_t from) {
    // Correlating with both a sine and a cosine makes the result independent of phase. It isn't
    // scaled by length, so only ratios over the same stretch mean anything. Over 24000 samples 220
    // Hz and 660 Hz complete 110 and 330 whole cycles, so neither leaks into the other's sum.
    const double w = 2 * vn::kPi * freq / kRate;
    double s = 0, c = 0;
    for (size_t i = from; i < x.size(); ++i) {
        s += x[i] * std::sin(w * i);
        c += x[i] * std::cos(w * i);
    }
    return s * s + c * c;
}

TEST(Chain, CompressorBeforeDistortionDrivesAQuietNoteHarder) {
    // A quiet note: with the compressor first its make-up gain pushes the distortion harder, so the
    // third harmonic stands higher against the fundamental than with the distortion first.
    std::vector<float> quiet(48000);
    for (size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = 0.003f * std::sin(2 * vn::kPi * 220.0 * i / kRate);
    // Each order gets a new chain, so no compressor state carries over, and the first half second
    // is left out of the measurement to let it settle.
    auto harmonicRatio = [&](float order) {
        auto chain = bareChain(256);
        chain->setParam(VN_PARAM_COMP_ON, 1);
        chain->setParam(VN_PARAM_COMP_SUSTAIN, 0.9f);
        chain->setParam(VN_PARAM_DIST_ON, 1);
        chain->setParam(VN_PARAM_DIST_GAIN, 0.3f);
        chain->setParam(VN_PARAM_ORDER_STOMPS, order);
        const Rendered out = render(*chain, quiet, 256);
        return toneEnergy(out.left, 660, 24000) / toneEnergy(out.left, 220, 24000);
    };
    // The two orders differ just in swapping units 1 and 3, so the change in harmonics can come
    // from nothing else.
    const int32_t compFirst[] = {1, 3, 0, 2, 4, 5, 6};
    const int32_t distFirst[] = {3, 1, 0, 2, 4, 5, 6};
    const double a = harmonicRatio(vn_order_encode(compFirst, 7));
    const double b = harmonicRatio(vn_order_encode(distFirst, 7));
    // These are energies, so a factor of 10 is 10 dB.
    EXPECT_GT(a, 10 * b) << "compressor first " << a << ", distortion first " << b;
}

TEST(Chain, SwitchingIsClickFreeAndBypassIsBitExact) {
    const std::vector<float> input = pluckedString(48000, kRate, 0.2f);
    auto reference = bareChain(64);
    const Rendered dry = render(*reference, input, 64);

    auto chain = bareChain(64);
    Rendered out{std::vector<float>(input.size()), std::vector<float>(input.size())};
    // Both switch points are multiples of 64 (150 and 300 blocks). With a block size that doesn't
    // divide them the comparisons would never match and the overdrive would stay off.
    for (size_t at = 0; at < input.size(); at += 64) {
        if (at == 9600) chain->setParam(VN_PARAM_OD_ON, 1);
        if (at == 19200) chain->setParam(VN_PARAM_OD_ON, 0);
        chain->process(input.data() + at, out.left.data() + at, out.right.data() + at, 64);
    }
    // No step between neighbouring samples larger than the signal itself makes (no click).
    float largestStep = 0, largestDryStep = 0;
    for (size_t i = 1; i < input.size(); ++i) {
        largestStep = std::max(largestStep, std::fabs(out.left[i] - out.left[i - 1]));
        largestDryStep = std::max(largestDryStep, std::fabs(dry.left[i] - dry.left[i - 1]));
    }
    EXPECT_LT(largestStep, 3 * largestDryStep + 0.02f);
    // 12 ms after the switch back plus the oversampler's delay the overdrive is gone to the bit.
    for (size_t i = 19200 + 576 + 64; i < input.size(); ++i)
        ASSERT_EQ(out.left[i], dry.left[i]) << i;
}

TEST(Chain, SendIsTakenBeforeTheMasterLevelAndTheLimiter) {
    auto chain = bareChain(128);
    // -20 dB is a gain of 0.1, which keeps the output below the limiter even though the input gain
    // of about 4 drives the send past 0.89. The ratio of output to send is then the master gain
    // alone.
    chain->setParam(VN_PARAM_OUTPUT_LEVEL, -20);
    chain->setParam(VN_PARAM_INPUT_GAIN, 12);
    const std::vector<float> input = pluckedString(128 * 40);
    std::vector<float> l(128), r(128), sendL(128), sendR(128);
    float sendPeak = 0;
    for (size_t at = 0; at < input.size(); at += 128) {
        chain->process(input.data() + at, l.data(), r.data(), 128,
                       {.sendLeft = sendL.data(), .sendRight = sendR.data()});
        sendPeak = std::max(sendPeak, peak(sendL));
        if (at < 128 * 2) continue; // let the master glide settle
        for (int i = 0; i < 128; ++i) {
            // Near zero crossings the quotient would magnify small errors, so quiet samples are
            // skipped.
            if (std::fabs(sendL[i]) < 0.05f) continue;
            ASSERT_NEAR(l[i] / sendL[i], vn::dbToGain(-20), 1e-3) << i;
        }
    }
    EXPECT_GT(sendPeak, 0.89f); // above what the limiter would have let through
}

TEST(Chain, LooperTrackAndClickJoinAtTheirLevels) {
    auto chain = bareChain(480);
    vn::Looper looper;
    looper.allocate(kRate, 60);
    vn::BackingTrack track;
    track.setEngineRate(kRate);
    vn::Metronome click;
    click.setSampleRate(kRate);
    // The chain works on these local objects through their addresses, so they must stay alive for
    // as long as it processes.
    chain->track = &track;
    chain->metronome = &click;
    chain->looper = &looper;

    // A track of a steady 0.25 full-scale DC on both sides, played at -12 dB.
    std::vector<int16_t> samples(2 * 48000, static_cast<int16_t>(8192));
    track.load(samples.data(), 48000, kRate, false, true);
    chain->setParam(VN_PARAM_TRACK_LEVEL, -12);
    std::vector<float> silence(480), l(480), r(480);
    for (int i = 0; i < 4; ++i)
        chain->process(silence.data(), l.data(), r.data(), 480);
    EXPECT_NEAR(l[479], 0.25f * vn::dbToGain(-12), 2e-3);

    // The click adds its beat on top.
    track.setPlaying(false);
    chain->process(silence.data(), l.data(), r.data(), 480);
    click.configure(4, true, 120, 1.0f);
    click.start();
    float clickPeak = 0;
    for (int i = 0; i < 10; ++i) {
        chain->process(silence.data(), l.data(), r.data(), 480);
        clickPeak = std::max(clickPeak, peak(l));
    }
    EXPECT_GT(clickPeak, 0.05f);
    click.stop();

    // A loop recorded from the rig plays back at looper.level.
    const std::vector<float> tone = pluckedString(48000);
    // The first command starts the take and the same command later closes it, after 50 blocks or
    // 24000 frames.
    looper.command(1);
    for (size_t at = 0; at < 24000; at += 480)
        chain->process(tone.data() + at, l.data(), r.data(), 480);
    looper.command(1); // close the take: playing
    std::vector<float> loud, soft;
    chain->setParam(VN_PARAM_LOOPER_LEVEL, 0);
    for (int i = 0; i < 60; ++i) {
        chain->process(silence.data(), l.data(), r.data(), 480);
        // The first 10 blocks, 100 ms, let the level glide settle. The 50 kept are 24000 frames,
        // one full pass of the loop, so the loud and soft peaks come from the same material.
        if (i >= 10) loud.insert(loud.end(), l.begin(), l.end());
    }
    chain->setParam(VN_PARAM_LOOPER_LEVEL, -12);
    for (int i = 0; i < 60; ++i) {
        chain->process(silence.data(), l.data(), r.data(), 480);
        if (i >= 10) soft.insert(soft.end(), l.begin(), l.end());
    }
    EXPECT_GT(peak(loud), 0.05f);
    EXPECT_NEAR(20 * std::log10(peak(soft) / peak(loud)), -12.0, 1.0);
}

TEST(Chain, ProcessNeverAllocates) {
    FV_REQUIRE_ALLOCATION_HOOKS();
    vn::Chain chain(kRate, 1024);
    for (int id : {VN_PARAM_WAH_ON, VN_PARAM_COMP_ON, VN_PARAM_OD_ON, VN_PARAM_DIST_ON, VN_PARAM_FUZZ_ON,
                   VN_PARAM_BOOST_ON, VN_PARAM_OCTAVE_ON, VN_PARAM_EQ_ON, VN_PARAM_MOD_ON, VN_PARAM_DELAY_ON,
                   VN_PARAM_REVERB_ON})
        chain.setParam(id, 1);
    const std::vector<float> input = pluckedString(9600);
    std::vector<float> l(9600), r(9600);
    // The chain and the buffers allocate while being built, so counting starts after them.
    vn::test::AllocationGuard guard;
    for (size_t at = 0; at < 9600; at += 960) {
        chain.process(input.data() + at, l.data() + at, r.data() + at, 960);
        // The remainder alternates between 0 and 960, so every block reverses the effect order and
        // toggles the wah, which puts reordering and fades under the guard too.
        chain.setParam(VN_PARAM_ORDER_FX, at % 1920 ? 1672.0f : 83.0f);
        chain.setParam(VN_PARAM_WAH_ON, at % 1920 ? 0.0f : 1.0f);
    }
    EXPECT_EQ(guard.count(), 0u);
}

TEST(Chain, PresetChangesNeverAllocate) {
    FV_REQUIRE_ALLOCATION_HOOKS();
    vn::Chain chain(kRate, 1024);
    const std::vector<float> input = pluckedString(4800);
    std::vector<float> l(480), r(480);
    vn::factoryPreset(0); // the preset list is built on first use, before audio runs
    vn::test::AllocationGuard guard;
    for (int p = 0; p < vn_factory_preset_count(); ++p) {
        for (int id = 0; id < vn::kParamCount; ++id)
            chain.setParam(id, vn::factoryPreset(p).values[id]);
        // Each preset plays for 100 ms on the same chain, so the next one arrives while the units
        // are still running.
        for (size_t at = 0; at < input.size(); at += 480)
            chain.process(input.data() + at, l.data(), r.data(), 480);
    }
    EXPECT_EQ(guard.count(), 0u);
}

} // namespace

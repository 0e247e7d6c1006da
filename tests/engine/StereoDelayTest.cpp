#include "dsp/StereoDelay.h"

#include "EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 64;

struct Settings {
    int32_t mode;
    float timeMs, feedback, mix, tone;
};

struct Stereo {
    std::vector<float> left, right;
};

// Runs a mono input through the delay, with its parameters handed over once per block as the chain does.
Stereo run(vn::StereoDelay& d, const std::vector<float>& x, const Settings& s, bool on = true) {
    Stereo out{x, x};
    for (size_t at = 0; at < x.size(); at += kBlock) {
        d.setParams(on, s.mode, s.timeMs, s.feedback, s.mix, s.tone);
        d.process(out.left.data() + at, out.right.data() + at,
                  static_cast<int32_t>(std::min<size_t>(kBlock, x.size() - at)));
    }
    return out;
}

// An impulse after the input fade has opened.
std::vector<float> impulse(size_t n, size_t at) {
    std::vector<float> x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}

double energy(const std::vector<float>& x, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        e += double(x[i]) * x[i];
    return e;
}

TEST(StereoDelay, FirstRepeatLandsOnTheRightSample) {
    for (int32_t mode : {vn::StereoDelay::kDigital, vn::StereoDelay::kPingPong, vn::StereoDelay::kDual}) {
        vn::StereoDelay d;
        d.prepare(kRate);
        const size_t at = 4800;
        const Stereo y = run(d, impulse(at + 20000, at), {mode, 380, 0.0f, 1.0f, 1.0f});
        // 380 ms at 48 kHz: 18240 samples; nothing comes back before.
        for (size_t i = at + 1; i < at + 18240; ++i)
            ASSERT_EQ(y.left[i], 0.0f) << "mode " << mode << " sample " << i;
        EXPECT_GT(y.left[at + 18240], 0.3f) << "mode " << mode;
    }
}

TEST(StereoDelay, DualRepeatsOnTheRightAtThreeQuartersOfTheTime) {
    vn::StereoDelay d;
    d.prepare(kRate);
    const Stereo y = run(d, impulse(24000, 1000), {vn::StereoDelay::kDual, 400, 0.0f, 1.0f, 1.0f});
    for (size_t i = 1001; i < 1000 + 14400; ++i)
        ASSERT_EQ(y.right[i], 0.0f) << i;
    EXPECT_GT(y.right[1000 + 14400], 0.3f);
    EXPECT_GT(y.left[1000 + 19200], 0.3f);
}

TEST(StereoDelay, TimeChangesGlideAndJumpWhenCleared) {
    vn::StereoDelay d;
    d.prepare(kRate);
    d.setParams(false, vn::StereoDelay::kDigital, 500, 0.3f, 0.3f, 0.5f);
    EXPECT_EQ(d.delaySamples(), 24000.0f); // cleared: the new time applies at once

    run(d, fxtest::pluck(110, kRate, 4800), {vn::StereoDelay::kDigital, 380, 0.3f, 0.3f, 0.5f});
    EXPECT_NEAR(d.delaySamples(), 18240.0f, 1.0f);
    run(d, std::vector<float>(5760, 0.0f), {vn::StereoDelay::kDigital, 500, 0.3f, 0.3f, 0.5f});
    // One time constant (120 ms) later: 63 % of the way.
    EXPECT_NEAR(d.delaySamples(), 18240 + 5760 * (1 - std::exp(-1.0)), 10.0);

    // A time beyond the lines is held to what they can hold.
    vn::StereoDelay other;
    other.prepare(kRate);
    other.setParams(false, vn::StereoDelay::kTape, 1e9f, 0.3f, 0.3f, 0.5f);
    EXPECT_GT(other.delaySamples(), 2.0f * kRate);
    EXPECT_LT(other.delaySamples(), 2.8f * kRate);
}

TEST(StereoDelay, FeedbackDecaysAndIsCapped) {
    // A 1 kHz burst, well inside the band the returns keep, loses the feedback's share per repeat.
    auto repeatRatios = [](float feedback) {
        vn::StereoDelay d;
        d.prepare(kRate);
        const size_t at = 4800, period = 4800; // 100 ms
        std::vector<float> x(at + 8 * period, 0.0f);
        for (size_t i = 0; i < 960; ++i)
            x[at + i] = static_cast<float>(0.5 * std::sin(2 * fxtest::kPi * 1000 * i / kRate) *
                                           std::sin(fxtest::kPi * i / 960.0));
        const Stereo y = run(d, x, {vn::StereoDelay::kDigital, 100, feedback, 1.0f, 1.0f});
        std::vector<double> ratios;
        double last = energy(y.left, at + period, at + 2 * period);
        for (size_t k = 2; k < 8; ++k) {
            const double e = energy(y.left, at + k * period, at + (k + 1) * period);
            ratios.push_back(std::sqrt(e / last));
            last = e;
        }
        return ratios;
    };
    for (double r : repeatRatios(0.5f))
        EXPECT_NEAR(r, 0.5, 0.01);
    for (double r : repeatRatios(3.0f))
        EXPECT_NEAR(r, 0.95, 0.01);
}

TEST(StereoDelay, PingPongAlternatesSides) {
    vn::StereoDelay d;
    d.prepare(kRate);
    const size_t at = 4800, period = 9600; // 200 ms
    const Stereo y =
        run(d, impulse(at + 6 * period, at), {vn::StereoDelay::kPingPong, 200, 0.7f, 1.0f, 1.0f});
    for (size_t k = 1; k < 6; ++k) {
        const double l = energy(y.left, at + k * period, at + (k + 1) * period);
        const double r = energy(y.right, at + k * period, at + (k + 1) * period);
        const bool leftTurn = k % 2 == 1; // first, third, fifth repeats on the left
        EXPECT_GT(leftTurn ? l : r, 1e-3) << "repeat " << k;
        EXPECT_LT(leftTurn ? r : l, 1e-6 * (l + r)) << "repeat " << k;
    }
}

TEST(StereoDelay, SwitchedOffRepeatsRingOutThenTheUnitClears) {
    vn::StereoDelay d;
    d.prepare(kRate);
    const Settings s{vn::StereoDelay::kDigital, 150, 0.6f, 0.5f, 0.7f};
    run(d, fxtest::pluck(196, kRate, 4800), s);
    EXPECT_FALSE(d.isCleared());

    // Off: new input is not fed, but what is in the line keeps repeating for a while.
    const std::vector<float> later = fxtest::pluck(330, kRate, 48000);
    const Stereo y = run(d, later, s, false);
    double added = 0;
    for (size_t i = 0; i < 4800; ++i)
        added += std::fabs(y.left[i] - later[i]);
    EXPECT_GT(added, 1.0);
    // The input fades out within a few of its 8 ms time constants, so fresh notes never repeat.
    run(d, std::vector<float>(48000 * 3, 0.0f), s, false);
    EXPECT_TRUE(d.isCleared());

    // Once cleared, the pair passes untouched and the unit does no work.
    const std::vector<float> x = fxtest::chord(kRate, 4800);
    const Stereo passed = run(d, x, s, false);
    EXPECT_EQ(passed.left, x);
    EXPECT_EQ(passed.right, x);
}

TEST(StereoDelay, ClearsAboutHalfASecondAfterTheRepeatsDie) {
    vn::StereoDelay d;
    d.prepare(kRate);
    const Settings s{vn::StereoDelay::kDigital, 100, 0.0f, 1.0f, 1.0f};
    std::vector<float> x(48000, 0.0f);
    x[0] = 1.0f;
    run(d, std::vector<float>(4800, 0.0f), s); // open the input
    // One repeat 100 ms after the impulse, then silence; off from the start.
    size_t clearedAt = 0;
    std::vector<float> l(kBlock), r(kBlock);
    for (size_t at = 0; at < x.size(); at += kBlock) {
        std::copy(x.begin() + at, x.begin() + at + kBlock, l.begin());
        std::copy(x.begin() + at, x.begin() + at + kBlock, r.begin());
        d.setParams(at == 0, s.mode, s.timeMs, s.feedback, s.mix, s.tone);
        d.process(l.data(), r.data(), kBlock);
        if (d.isCleared()) {
            clearedAt = at + kBlock;
            break;
        }
    }
    // The repeat and its filter ring are gone by about 0.15 s; the unit clears 0.5 s after that.
    EXPECT_GT(clearedAt, size_t(0.6 * kRate));
    EXPECT_LT(clearedAt, size_t(0.75 * kRate));
}

TEST(StereoDelay, SilenceStaysSilentInEveryMode) {
    for (int32_t mode = 0; mode < 5; ++mode) {
        vn::StereoDelay d;
        d.prepare(kRate);
        const Stereo y = run(d, std::vector<float>(24000, 0.0f), {mode, 120, 0.95f, 1.0f, 0.5f});
        EXPECT_EQ(fxtest::peak(y.left) + fxtest::peak(y.right), 0.0) << "mode " << mode;
    }
}

TEST(StereoDelay, SaturatingModesStayBounded) {
    for (int32_t mode : {vn::StereoDelay::kAnalog, vn::StereoDelay::kTape}) {
        vn::StereoDelay d;
        d.prepare(kRate);
        std::vector<float> x = fxtest::chord(kRate, 96000);
        for (float& v : x)
            v *= 6.0f;
        const Stereo y = run(d, x, {mode, 60, 0.95f, 1.0f, 1.0f});
        // The line holds at most 1 (the soft clip), the return adds at most that to the dry signal.
        EXPECT_LT(fxtest::peak(y.left), fxtest::peak(x) + 1.01) << "mode " << mode;
    }
}

TEST(StereoDelay, ResetSoundsLikeAFreshUnit) {
    for (int32_t mode = 0; mode < 5; ++mode) {
        const Settings s{mode, 90, 0.6f, 0.5f, 0.4f};
        vn::StereoDelay used, fresh;
        used.prepare(kRate);
        fresh.prepare(kRate);
        run(used, fxtest::chord(kRate, 9000), {mode, 300, 0.9f, 0.8f, 0.9f});
        used.reset();
        const std::vector<float> x = fxtest::pluck(147, kRate, 12000);
        const Stereo a = run(used, x, s), b = run(fresh, x, s);
        EXPECT_EQ(a.left, b.left) << "mode " << mode;
        EXPECT_EQ(a.right, b.right) << "mode " << mode;
    }
}

} // namespace

#include "dsp/Modulation.h"

#include "EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using fxtest::kPi;
constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 64;

struct Stereo {
    std::vector<float> left, right;
};

struct Settings {
    int32_t mode;
    float rate, depth, mix, feedback;
};

vn::Modulation make(const Settings& s) {
    vn::Modulation m;
    m.prepare(kRate);
    m.setParams(s.mode, s.rate, s.depth, s.mix, s.feedback);
    return m;
}

Stereo run(vn::Modulation& m, const std::vector<float>& x) {
    Stereo out{x, x};
    for (size_t at = 0; at < x.size(); at += kBlock)
        m.process(out.left.data() + at, out.right.data() + at,
                  static_cast<int32_t>(std::min<size_t>(kBlock, x.size() - at)));
    return out;
}

// Frequency of each cycle of x from its rising zero crossings (interpolated).
std::vector<double> cycleFrequencies(const std::vector<float>& x, size_t from) {
    std::vector<double> f;
    double last = -1;
    for (size_t i = from + 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = (i - 1) + x[i - 1] / (double(x[i - 1]) - x[i]);
            if (last >= 0) f.push_back(kRate / (t - last));
            last = t;
        }
    }
    return f;
}

// Lag (in envelope steps) in [lo, hi] at which b best matches a shifted: b[t] ~ a[t + lag].
size_t bestLag(const std::vector<double>& a, const std::vector<double>& b, size_t lo, size_t hi) {
    double best = -1e300;
    size_t at = lo;
    for (size_t lag = lo; lag <= hi; ++lag) {
        double s = 0;
        const size_t count = std::min(a.size() - lag, b.size());
        double ma = 0, mb = 0;
        for (size_t t = 0; t < count; ++t) {
            ma += a[t + lag];
            mb += b[t];
        }
        ma /= count;
        mb /= count;
        double na = 0, nb = 0;
        for (size_t t = 0; t < count; ++t) {
            s += (a[t + lag] - ma) * (b[t] - mb);
            na += (a[t + lag] - ma) * (a[t + lag] - ma);
            nb += (b[t] - mb) * (b[t] - mb);
        }
        const double c = s / std::sqrt(na * nb + 1e-300);
        if (c > best) {
            best = c;
            at = lag;
        }
    }
    return at;
}

double swing(const std::vector<double>& e) {
    const auto [lo, hi] = std::minmax_element(e.begin(), e.end());
    return (*hi - *lo) / (*hi + *lo);
}

TEST(Modulation, TremoloSwingsBetweenItsDepthAndFullGainAtItsRate) {
    const float depth = 0.6f;
    vn::Modulation m = make({vn::Modulation::kTremolo, 4.0f, depth, 0.0f, 0.0f});
    const Stereo y = run(m, fxtest::sine(1000, kRate, 48000, 0.5));
    const std::vector<double> env = fxtest::envelope(y.left, 48); // one cycle of the tone per step
    const double makeup = 1.0 / (1.0 - 0.2 * depth);
    const auto [lo, hi] = std::minmax_element(env.begin(), env.end());
    EXPECT_NEAR(*hi, 0.5 * makeup, 0.005);
    EXPECT_NEAR(*lo, 0.5 * makeup * (1.0 - depth), 0.005);
    EXPECT_NEAR(double(bestLag(env, env, 150, 350)), 250.0, 2.0); // 4 Hz: a period of 250 ms
    EXPECT_EQ(y.left, y.right);                                   // both sides in phase
}

TEST(Modulation, TremoloMixTurnsTheSineTowardsASquare) {
    // Share of the time the gain sits near one of its two extremes.
    auto nearExtremes = [](float mix) {
        vn::Modulation m = make({vn::Modulation::kTremolo, 2.0f, 1.0f, mix, 0.0f});
        const std::vector<double> env =
            fxtest::envelope(run(m, fxtest::sine(1000, kRate, 48000, 0.5)).left, 48);
        const auto [lo, hi] = std::minmax_element(env.begin(), env.end());
        size_t count = 0;
        for (double v : env)
            count += (v - *lo < 0.1 * (*hi - *lo) || *hi - v < 0.1 * (*hi - *lo));
        return double(count) / env.size();
    };
    EXPECT_LT(nearExtremes(0.0f), 0.55); // a pure sine spends 0.41 of its time there
    EXPECT_GT(nearExtremes(1.0f), 0.8);
}

// The delay-based modes shift the pitch of the wet signal by the rate of change of their delay.
TEST(Modulation, PitchSwingFollowsRateAndDepth) {
    const struct {
        int32_t mode;
        float depth;
        double expectedHz; // peak frequency deviation of a 1 kHz tone at 2 Hz, mix 1
    } cases[] = {
        {vn::Modulation::kVibrato, 1.0f, 1000 * 0.0025 * 2 * kPi * 2},
        {vn::Modulation::kVibrato, 0.5f, 1000 * 0.0025 * 0.5 * 2 * kPi * 2},
        {vn::Modulation::kChorus, 1.0f, 1000 * 0.003 * 2 * kPi * 2},
        {vn::Modulation::kFlanger, 1.0f, 1000 * 0.0045 * 2 * 2}, // a triangle: a constant shift each way
    };
    for (const auto& c : cases) {
        vn::Modulation m = make({c.mode, 2.0f, c.depth, 1.0f, 0.0f});
        const Stereo y = run(m, fxtest::sine(1000, kRate, 72000, 0.5));
        const std::vector<double> f = cycleFrequencies(y.left, 4800);
        const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
        EXPECT_NEAR(*hi - 1000, c.expectedHz, 0.05 * c.expectedHz)
            << "mode " << c.mode << " depth " << c.depth;
        EXPECT_NEAR(1000 - *lo, c.expectedHz, 0.05 * c.expectedHz)
            << "mode " << c.mode << " depth " << c.depth;
        if (c.mode == vn::Modulation::kVibrato) {
            // Pitch only: the level stays put.
            const std::vector<double> env = fxtest::envelope(y.left, 480, 4800);
            EXPECT_LT(swing(env), 0.01);
        }
    }
}

// On a steady tone every mode that colours the level does so at the LFO rate and only with depth; the
// right channel runs a quarter cycle ahead (the rotary half a cycle).
TEST(Modulation, LevelModesMoveAtTheRateWithDepthAndStereoOffset) {
    const struct {
        int32_t mode;
        double tone;
        double offset; // of the right channel, in cycles
    } cases[] = {
        {vn::Modulation::kChorus, 1000, 0.25}, {vn::Modulation::kFlanger, 500, 0.25},
        {vn::Modulation::kPhaser, 1000, 0.25}, {vn::Modulation::kRotary, 3000, 0.5},
        {vn::Modulation::kVibe, 500, 0.25},    {vn::Modulation::kTremolo, 1000, 0.0},
    };
    // Envelope steps of 2 ms hold whole cycles of every tone; 2.5 Hz is a period of 200 steps.
    const float rate = 2.5f;
    const size_t step = 96;
    for (const auto& c : cases) {
        vn::Modulation m = make({c.mode, rate, 1.0f, 0.5f, 0.0f});
        const Stereo y = run(m, fxtest::sine(c.tone, kRate, 96000, 0.5));
        const std::vector<double> left = fxtest::envelope(y.left, step, 9600),
                                  right = fxtest::envelope(y.right, step, 9600);
        EXPECT_GT(swing(left), 0.05) << "mode " << c.mode;
        EXPECT_NEAR(double(bestLag(left, left, 150, 250)), 200.0, 2.0) << "mode " << c.mode;
        const double lag = double(bestLag(left, right, 0, 199));
        EXPECT_NEAR(lag, c.offset * 200.0, 2.0) << "mode " << c.mode;

        vn::Modulation still = make({c.mode, rate, 0.0f, 0.5f, 0.0f});
        EXPECT_LT(
            swing(fxtest::envelope(run(still, fxtest::sine(c.tone, kRate, 48000, 0.5)).left, step, 9600)),
            0.01)
            << "mode " << c.mode << " at depth 0";
    }
}

TEST(Modulation, SilenceStaysSilentInEveryMode) {
    for (int32_t mode = 0; mode < 7; ++mode) {
        vn::Modulation m = make({mode, 5.0f, 1.0f, 1.0f, 0.95f});
        const Stereo y = run(m, std::vector<float>(4800, 0.0f));
        EXPECT_EQ(fxtest::peak(y.left) + fxtest::peak(y.right), 0.0) << "mode " << mode;
    }
}

TEST(Modulation, StaysBoundedWithFullRegeneration) {
    for (int32_t mode = 0; mode < 7; ++mode) {
        vn::Modulation m = make({mode, 0.3f, 1.0f, 1.0f, 0.95f});
        const Stereo y = run(m, fxtest::chord(kRate, 48000));
        EXPECT_LT(fxtest::peak(y.left), 4.0) << "mode " << mode;
        EXPECT_LT(fxtest::peak(y.right), 4.0) << "mode " << mode;
    }
}

// After a reset the unit sounds exactly like a fresh one whose LFO has run for the same time.
TEST(Modulation, ResetSoundsLikeAFreshUnit) {
    for (int32_t mode = 0; mode < 7; ++mode) {
        const Settings s{mode, 1.3f, 0.8f, 0.6f, 0.7f};
        vn::Modulation used = make(s), fresh = make(s);
        run(used, fxtest::chord(kRate, 5000));
        used.reset();
        run(fresh, std::vector<float>(5000, 0.0f));
        ASSERT_EQ(used.lfoPhase(), fresh.lfoPhase());
        const std::vector<float> x = fxtest::pluck(220, kRate, 4800);
        const Stereo a = run(used, x), b = run(fresh, x);
        EXPECT_EQ(a.left, b.left) << "mode " << mode;
        EXPECT_EQ(a.right, b.right) << "mode " << mode;
    }
}

} // namespace

/*
 * Checks the filter building blocks: the biquad section, the 8x oversampler, the gain ramp and the
 * shared formulas. The biquad tests compare designs through their computed magnitude, then run
 * real sines through a section and fit amplitude to tie that magnitude to the processed signal.
 * The oversampler tests share a fixture that designs the filter afresh for each test. They first
 * check the taps themselves and then the audio path, where a plain, slow model reads the same tap
 * tables and serves as the reference for accuracy and for bit-exact results.
 */
#include "LanePaths.h"
#include "dsp/Biquad.h"
#include "dsp/Formulas.h"
#include "dsp/GainRamp.h"
#include "dsp/Oversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

// Takes an amplitude ratio, not a power: 2 gives 6.02 dB, and 0 gives minus infinity, which the
// comparisons below can still order.
double toDb(double g) {
    return 20.0 * std::log10(g);
}

// Amplitude and delay (in samples) of a sine of angular frequency w in y, fitted over [from, to).
struct SineFit {
    double amplitude, delay;
};
// Correlates y with a sine and a cosine. Since A sin(wn - phase) = A cos(phase) sin(wn) - A
// sin(phase) cos(wn), s tends to half * A cos(phase) and c to -half * A sin(phase). The cross
// terms cancel only over whole periods, so callers pick ranges such as 4800 to 48000, which holds
// 270 periods of 300 Hz.
SineFit fitSine(const std::vector<float>& y, double w, size_t from, size_t to) {
    double s = 0, c = 0;
    for (size_t n = from; n < to; ++n) {
        s += y[n] * std::sin(w * n);
        c += y[n] * std::cos(w * n);
    }
    const double half = (to - from) / 2.0;
    const double phase = std::atan2(-c, s); // y = A sin(w n - phase)
    // atan2 stays within half a turn, so a delay is unambiguous only up to half a period. At 1000
    // Hz and 48 kHz that is 24 samples, just enough for the 23 measured below; a higher test tone
    // would wrap.
    return {std::hypot(s, c) / half, phase / w};
}

std::vector<float> sine(double freq, double rate, size_t n, double amp = 0.5) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amp * std::sin(2 * vn::kPi * freq * i / rate));
    return x;
}

// The comparison of x and y is exact, so an undesigned section has to hand samples through without
// any rounding.
TEST(Biquad, FreshSectionPassesEverything) {
    vn::Biquad b;
    for (double f : {0.0, 100.0, 1000.0, 20000.0})
        EXPECT_DOUBLE_EQ(b.magnitude(kRate, f), 1.0);
    std::vector<float> x = sine(440, kRate, 256);
    std::vector<float> y = x;
    b.processBlock(y.data(), static_cast<int32_t>(y.size()));
    EXPECT_EQ(x, y);
}

TEST(Biquad, DesignsHaveTheCookbookResponses) {
    struct Case {
        const char* name;
        // A plain function pointer, which the lambdas below convert to only because they capture
        // nothing.
        void (*design)(vn::Biquad&);
        double freq;
        double expectedDb;
    };
    // The lambdas cannot capture this value, so they repeat 2.0; change both together or the
    // corner rows expect the wrong level.
    const double q = 2.0;
    // The shelf corners sit at half the shelf's gain in dB: -3 of -6 and 6 of 12. The rows for a
    // peak far away and a shelf's far end expect 0 dB only to within the tolerance.
    const Case cases[] = {
        // A low- or high-pass of quality q has |H| = q at its corner.
        {"lowpass dc", [](vn::Biquad& b) { b.lowpass(kRate, 1000, 2.0); }, 0.0, 0.0},
        {"lowpass corner", [](vn::Biquad& b) { b.lowpass(kRate, 1000, 2.0); }, 1000.0, toDb(q)},
        {"highpass nyquist", [](vn::Biquad& b) { b.highpass(kRate, 1000, 2.0); }, 24000.0, 0.0},
        {"highpass corner", [](vn::Biquad& b) { b.highpass(kRate, 1000, 2.0); }, 1000.0, toDb(q)},
        {"peak centre", [](vn::Biquad& b) { b.peak(kRate, 2400, 1.0, 9.0); }, 2400.0, 9.0},
        {"peak far away", [](vn::Biquad& b) { b.peak(kRate, 2400, 4.0, 9.0); }, 50.0, 0.0},
        {"low shelf dc", [](vn::Biquad& b) { b.lowShelf(kRate, 200, 0.7071, -6.0); }, 0.0, -6.0},
        {"low shelf corner", [](vn::Biquad& b) { b.lowShelf(kRate, 200, 0.7071, -6.0); }, 200.0, -3.0},
        {"low shelf top", [](vn::Biquad& b) { b.lowShelf(kRate, 200, 0.7071, -6.0); }, 20000.0, 0.0},
        {"high shelf nyquist", [](vn::Biquad& b) { b.highShelf(kRate, 3000, 0.7071, 12.0); }, 24000.0, 12.0},
        {"high shelf corner", [](vn::Biquad& b) { b.highShelf(kRate, 3000, 0.7071, 12.0); }, 3000.0, 6.0},
        {"high shelf dc", [](vn::Biquad& b) { b.highShelf(kRate, 3000, 0.7071, 12.0); }, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        vn::Biquad b;
        c.design(b);
        EXPECT_NEAR(toDb(b.magnitude(kRate, c.freq)), c.expectedDb, 0.01) << c.name;
    }
}

// Away from the corner the bilinear low-pass follows its analog prototype on the warped axis.
TEST(Biquad, LowpassFollowsItsWarpedPrototype) {
    const double f0 = 1000, q = 0.7071;
    vn::Biquad b;
    b.lowpass(kRate, f0, q);
    for (double f : {100.0, 2000.0, 8000.0, 16000.0, 22000.0}) {
        // The bilinear transform maps frequency through a tangent, so the ratio of tangents is the
        // analog frequency relative to the corner. At f = f0 it is 1 and the expected gain below
        // becomes q.
        const double w = std::tan(vn::kPi * f / kRate) / std::tan(vn::kPi * f0 / kRate);
        // The magnitude of 1 / (s² + s/q + 1) at s = jw.
        const double expected = 1.0 / std::sqrt((1 - w * w) * (1 - w * w) + (w / q) * (w / q));
        // Compared as a ratio because the gain at 22 kHz is only about 7e-5, where an absolute
        // tolerance would hardly test anything.
        EXPECT_NEAR(b.magnitude(kRate, f) / expected, 1.0, 1e-9) << f;
    }
}

// At 0 dB the numerator and denominator must cancel whatever the corner and quality, so the
// response is swept from 0 to Nyquist in steps of 250 Hz instead of being probed at the corner.
TEST(Biquad, ZeroGainShapesAreFlat) {
    vn::Biquad shapes[3];
    shapes[0].peak(kRate, 900, 1.2, 0.0);
    shapes[1].lowShelf(kRate, 100, 0.7, 0.0);
    shapes[2].highShelf(kRate, 6000, 0.7, 0.0);
    for (const vn::Biquad& b : shapes)
        for (double f = 0; f <= 24000; f += 250)
            EXPECT_NEAR(b.magnitude(kRate, f), 1.0, 1e-12) << f;
}

TEST(Biquad, SignalThroughTheSectionMatchesItsMagnitude) {
    vn::Biquad b;
    b.peak(kRate, 3000, 1.5, -8.0);
    for (double f : {300.0, 3000.0, 9000.0}) {
        // One section serves all three tones. Without the reset, the tail of the last tone would
        // ring into the next; the design made above has to survive it.
        b.reset();
        std::vector<float> y = sine(f, kRate, 48000);
        b.processBlock(y.data(), static_cast<int32_t>(y.size()));
        // The first 4800 samples are left out so that the section's transient does not disturb the
        // fit.
        const SineFit fit = fitSine(y, 2 * vn::kPi * f / kRate, 4800, 48000);
        EXPECT_NEAR(toDb(fit.amplitude / 0.5), toDb(b.magnitude(kRate, f)), 0.01) << f;
    }
}

// Each out-of-range request must give exactly the coefficients of the limit itself, so the
// comparison uses == on all five.
TEST(Biquad, DesignerClampsFrequencyAndQuality) {
    auto same = [](const vn::Biquad& a, const vn::Biquad& b) {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
    };
    vn::Biquad low, five, high, top, q0, q005;
    low.lowpass(kRate, 2, 0.7);
    five.lowpass(kRate, 5, 0.7);
    high.lowpass(kRate, 30000, 0.7);
    // 23040 is 0.48 * 48000, the highest corner the designer accepts at this rate.
    top.lowpass(kRate, 23040, 0.7);
    q0.lowpass(kRate, 1000, 0);
    q005.lowpass(kRate, 1000, 0.05);
    EXPECT_TRUE(same(low, five));
    EXPECT_TRUE(same(high, top));
    EXPECT_TRUE(same(q0, q005));
}

TEST(Biquad, NonFiniteRequestKeepsThePreviousDesign) {
    vn::Biquad b;
    b.peak(kRate, 1000, 1.0, 6.0);
    // A copy of the whole section, taken before the bad requests, so that a partly written design
    // would show up in any coefficient.
    const vn::Biquad before = b;
    b.peak(kRate, NAN, 1.0, 6.0);
    b.peak(kRate, 1000, 1.0, INFINITY);
    b.lowpass(kRate, 1000, NAN);
    b.highShelf(NAN, 1000, 1.0, 3.0);
    // Zero is finite but no usable sample rate, so it must be refused like the NaN and infinite
    // arguments.
    b.lowpass(0.0, 1000, 0.7);
    EXPECT_EQ(b.b0, before.b0);
    EXPECT_EQ(b.b1, before.b1);
    EXPECT_EQ(b.b2, before.b2);
    EXPECT_EQ(b.a1, before.a1);
    EXPECT_EQ(b.a2, before.a2);
}

TEST(Biquad, DesignLeavesStateAlone) {
    vn::Biquad b;
    b.lowpass(kRate, 500, 0.7);
    std::vector<float> x = sine(100, kRate, 100);
    // Running a signal first gives the state something to lose; on a fresh section a redesign that
    // cleared it would go unnoticed.
    b.processBlock(x.data(), 100);
    const double s1 = b.s1, s2 = b.s2;
    b.lowpass(kRate, 800, 0.7);
    EXPECT_EQ(b.s1, s1);
    EXPECT_EQ(b.s2, s2);
}

class OversamplerTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so the histories start clean as well.
    void SetUp() override { os.design(); }

    // Response of the prototype filter at `freq` for a base rate of 48 kHz.
    double responseDb(double freq) const {
        std::complex<double> h = 0;
        // The taps run at the high rate of 8 * 48000 = 384 kHz, so 192 kHz corresponds to w = pi.
        const double w = 2 * vn::kPi * freq / (8 * kRate);
        for (int i = 0; i < 192; ++i)
            h += static_cast<double>(os.taps[i]) * std::polar(1.0, -w * i);
        return toDb(std::abs(h));
    }

    vn::Oversampler<8> os;
};

// The 192 taps sum to 1, while each of the eight phases of 24 taps sums to 1 by itself. The phases
// therefore carry a gain of 8 against the prototype, which makes up for spreading one input over
// eight outputs. Unequal phase sums would turn a constant input into a ripple at the base rate.
TEST_F(OversamplerTest, TapsAndPhasesHaveUnitGain) {
    double sum = 0;
    for (float t : os.taps)
        sum += t;
    EXPECT_NEAR(sum, 1.0, 1e-6);
    for (int p = 0; p < 8; ++p) {
        double ps = 0;
        for (int j = 0; j < 24; ++j)
            ps += os.phases[p][j];
        EXPECT_NEAR(ps, 1.0, 2e-5) << "phase " << p;
    }
    float largest = 0;
    for (const auto& phase : os.phases)
        for (float t : phase)
            largest = std::max(largest, t);
    // With 192 taps the centre lies between taps 95 and 96. Tap 96 is 8 * 12 + 0, thus phase 0,
    // entry 12; tap 95 is 8 * 11 + 7, thus phase 7, entry 11. Both must equal the maximum exactly.
    EXPECT_EQ(os.phases[0][12], largest);
    EXPECT_EQ(os.phases[7][11], largest);
}

TEST_F(OversamplerTest, FilterMeetsItsBandFigures) {
    for (double f = 0; f <= 10000; f += 100)
        EXPECT_NEAR(responseDb(f), 0.0, 0.001) << f;
    EXPECT_NEAR(responseDb(20000), -0.57, 0.05);
    EXPECT_NEAR(responseDb(22800), -6.0, 0.3);
    // Starts below any level of interest, so the first finite response replaces it.
    double worst = -1000;
    // Runs to the high rate's Nyquist frequency. A component at 30 kHz folds to 48 - 30 = 18 kHz
    // after decimation, so this bound keeps whatever folds below 18 kHz at least 90 dB down.
    for (double f = 30000; f <= 4 * kRate; f += 50)
        worst = std::max(worst, responseDb(f));
    EXPECT_LT(worst, -90.0);
}

TEST_F(OversamplerTest, UpThenDownReturnsAToneWithTheKnownDelay) {
    const size_t n = 9600;
    std::vector<float> x = sine(1000, kRate, n), high(8 * n), y(n);
    // Several blocks of odd sizes: the histories run across calls.
    size_t done = 0;
    for (int32_t block : {1, 63, 64, 1000, 777}) {
        while (done + block <= n && done < n / 2) {
            os.up(x.data() + done, high.data() + 8 * done, block);
            os.down(high.data() + 8 * done, y.data() + done, block);
            done += block;
        }
    }
    os.up(x.data() + done, high.data() + 8 * done, static_cast<int32_t>(n - done));
    os.down(high.data() + 8 * done, y.data() + done, static_cast<int32_t>(n - done));
    // The range skips the filters' warm-up and holds 9120 samples, exactly 190 periods. The
    // expected delay follows from output i being taken at high-rate sample 8i + 7: (191 - 7) / 8 =
    // 23.
    const SineFit fit = fitSine(y, 2 * vn::kPi * 1000 / kRate, 480, n);
    EXPECT_NEAR(toDb(fit.amplitude / 0.5), 0.0, 0.01);
    // 191 high-rate samples through both filters; the decimator keeps the last of every eight, so the
    // base-rate delay is a whole 23 samples.
    EXPECT_NEAR(fit.delay, 23.0, 0.001);
}

TEST_F(OversamplerTest, ConstantComesBackUnchangedAndResetClears) {
    std::vector<float> x(200, 0.25f), high(1600), y(200);
    os.up(x.data(), high.data(), 200);
    os.down(high.data(), y.data(), 200);
    // Each filter remembers 24 base-rate samples, so the pair has settled after about 48; starting
    // at 60 leaves a margin.
    for (size_t i = 60; i < 200; ++i)
        EXPECT_NEAR(y[i], 0.25f, 1e-5);
    // Any 0.25 left in either history would leak into the output, so the zeros that follow must
    // come back as exact zeros.
    os.reset();
    std::vector<float> zeros(8, 0.0f), out(8);
    os.up(zeros.data(), high.data(), 8);
    os.down(high.data(), out.data(), 8);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}

TEST_F(OversamplerTest, NothingHappensForEmptyBlocks) {
    // The 7 is a marker that any write to the output would overwrite. A negative count has to be
    // treated like zero, and the history positions must not move either.
    float in = 1, out = 7;
    os.up(&in, &out, 0);
    os.down(&in, &out, -3);
    EXPECT_EQ(out, 7);
    EXPECT_EQ(os.upIndex, 0);
    EXPECT_EQ(os.downIndex, 0);
}

// The oversampler's sums one sample at a time over a plain newest-first history. `up` sums each phase's
// taps in order, as the up-sampler once did; `upPaired` is the up-sampler now: for each pair of mirrored
// phases, the half sums of their taps meet sums of inputs and the half differences differences, in order
// j = 0 .. 11, then u + v and u - v. The down-sampler keeps eight partial sums and adds them in a fixed
// tree.
class PlainOversampler {
public:
    // Keeps a reference, so the oversampler must outlive this object. The three up-sampling
    // methods share one history: use a separate instance for each form, or the second would start
    // from the first one's tail.
    explicit PlainOversampler(const vn::Oversampler<8>& os) : os_(os) {}

    void up(const float* in, float* out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            push(in[i]);
            for (int p = 0; p < 8; ++p) {
                float acc = 0;
                for (int j = 0; j < 24; ++j)
                    acc += os_.phases[p][j] * upHistory_[j];
                // Each input yields eight consecutive outputs, one per phase, all computed from
                // the same history.
                out[8 * i + p] = acc;
            }
        }
    }

    void upPaired(const float* in, float* out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            push(in[i]);
            for (int p = 0; p < 4; ++p) {
                float u = 0, v = 0;
                for (int j = 0; j < 12; ++j) {
                    // For mirrored taps a and b meeting inputs x and y, u + v gives ax + by and u
                    // - v gives bx + ay. With a = 3, b = 1, x = 2, y = 5: u = 2 * 7 = 14 and v = 1
                    // * -3 = -3, so the sums are 11 and 17, as the direct products give.
                    u += os_.halfSum[p][j] * (upHistory_[j] + upHistory_[23 - j]);
                    v += os_.halfDifference[p][j] * (upHistory_[j] - upHistory_[23 - j]);
                }
                out[8 * i + p] = u + v;
                // The pass for p also yields phase 7 - p, so p = 0 fills slots 0 and 7 and p = 3
                // fills slots 3 and 4.
                out[8 * i + 7 - p] = u - v;
            }
        }
    }

    // The tap-by-tap sums in long double: what both up-sampler forms round.
    void upExact(const float* in, long double* out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            push(in[i]);
            for (int p = 0; p < 8; ++p) {
                long double acc = 0;
                // The tap is widened before the multiplication. A product of two floats needs up
                // to 48 bits, which would be rounded at once if it were formed in float.
                for (int j = 0; j < 24; ++j)
                    acc += static_cast<long double>(os_.phases[p][j]) * upHistory_[j];
                out[8 * i + p] = acc;
            }
        }
    }

    void down(const float* in, float* out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            // All eight new samples go in before the sum is taken, so in[8 * i + 7] ends up at
            // index 0 and meets the first tap.
            for (int k = 0; k < 8; ++k) {
                downHistory_.insert(downHistory_.begin(), in[8 * i + k]);
                downHistory_.pop_back();
            }
            float lanes[8] = {};
            for (int j = 0; j < 192; j += 8)
                for (int l = 0; l < 8; ++l)
                    lanes[l] += os_.taps[j + l] * downHistory_[j + l];
            // The brackets are part of the result: float addition is not associative, and the
            // bit-for-bit test below would fail under another order.
            out[i] = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
                     ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
        }
    }

private:
    // Inserting at the front and dropping the last keeps the length fixed. It moves the whole
    // history for each sample, which is slow but leaves no index arithmetic to get wrong.
    void push(float x) {
        upHistory_.insert(upHistory_.begin(), x);
        upHistory_.pop_back();
    }

    const vn::Oversampler<8>& os_;
    // Both start as zeros: 24 base-rate inputs for the up-sampler and 192 high-rate ones for the
    // down-sampler.
    std::vector<float> upHistory_ = std::vector<float>(24), downHistory_ = std::vector<float>(192);
};

// A pluck (with both zeros and a tiny value mixed in), then a hot tone clipped at +-3.
std::vector<float> pluckThenHot(size_t n) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i);
        x[i] = i < n / 2 ? 0.6f * std::sin(0.07f * t) * std::exp(-0.004f * t) + 0.2f * std::sin(0.9f * t)
                         : std::clamp(8.0f * std::sin(0.013f * t), -3.0f, 3.0f);
        // Every 97th sample is replaced: even positions such as 0 and 194 get 1e-30, odd ones such
        // as 97 get negative zero.
        if (i % 97 == 0) x[i] = i % 2 ? -0.0f : 1e-30f;
    }
    return x;
}

TEST_F(OversamplerTest, PairedPhasesStayWithinRoundingOfTheTapByTapSums) {
    // The taps are symmetric, which the paired form rests on.
    for (int p = 0; p < 8; ++p)
        for (int j = 0; j < 24; ++j)
            ASSERT_EQ(os.phases[p][j], os.phases[7 - p][23 - j]) << p << ", " << j;
    const size_t n = 6000;
    const std::vector<float> x = pluckThenHot(n);
    std::vector<float> paired(8 * n), tapByTap(8 * n);
    std::vector<long double> exact(8 * n);
    // Each form runs in a temporary of its own, so all three start from zero histories.
    PlainOversampler(os).upPaired(x.data(), paired.data(), n);
    PlainOversampler(os).up(x.data(), tapByTap.data(), n);
    PlainOversampler(os).upExact(x.data(), exact.data(), n);
    // The pluck and the hot tone each on its own.
    for (const auto& [from, to] : {std::pair<size_t, size_t>{0, 8 * n / 2}, {8 * n / 2, 8 * n}}) {
        // Gathered anew for each half; one shared peak from the hot tone would loosen the bound
        // for the quieter pluck.
        double peak = 0, pairedMax = 0, tapMax = 0, pairedSquares = 0, tapSquares = 0, apart = 0;
        for (size_t i = from; i < to; ++i) {
            peak = std::max(peak, std::fabs(static_cast<double>(exact[i])));
            // The subtraction happens in long double and only the small difference is narrowed, so
            // the reference is not rounded before the comparison.
            const double e1 = static_cast<double>(paired[i] - exact[i]);
            const double e2 = static_cast<double>(tapByTap[i] - exact[i]);
            pairedMax = std::max(pairedMax, std::fabs(e1));
            tapMax = std::max(tapMax, std::fabs(e2));
            pairedSquares += e1 * e1;
            tapSquares += e2 * e2;
            apart = std::max(apart, std::fabs(static_cast<double>(paired[i]) - tapByTap[i]));
        }
        const std::string what = from == 0 ? "pluck" : "hot tone";
        EXPECT_LE(pairedMax, tapMax) << what;
        EXPECT_LE(pairedSquares, tapSquares) << what;
        EXPECT_LE(apart, 1e-6 * peak) << what;
        // Makes sure that the half really carried a signal, since the error bounds above would
        // also hold for silence.
        EXPECT_GT(peak, from == 0 ? 0.5 : 2.5) << what;
    }
}

TEST_F(OversamplerTest, BlockFormsGiveThePlainSumsBitForBit) {
    // A pluck, a hot clipped tone with small values and both zeros mixed in; the down-sampler gets a
    // high-rate signal of its own, as the stomps hand it one.
    const size_t n = 1500;
    const std::vector<float> x = pluckThenHot(n);
    std::vector<float> high(8 * n);
    for (size_t i = 0; i < 8 * n; ++i) {
        const float t = static_cast<float>(i);
        high[i] = std::tanh(5.0f * std::sin(0.002f * t)) + 0.05f * std::sin(1.3f * t);
    }
    PlainOversampler plain(os);
    std::vector<float> upWanted(8 * n), downWanted(n);
    // One model can produce both references because up and down keep separate histories.
    plain.upPaired(x.data(), upWanted.data(), n);
    plain.down(high.data(), downWanted.data(), n);

    // Whole groups of lanes, groups starting mid-run and a few left over.
    const std::vector<std::vector<int32_t>> patterns = {
        {1}, {3}, {64}, {129}, {1, 3, 64, 129, 63, 65, 2}, {5, 13, 8, 7, 16, 9}};
    for (bool wide : lanepaths::available()) {
        // Has to be a named object: a temporary would be destroyed at the end of this statement,
        // before the loops below run.
        const lanepaths::Use path(wide);
        for (const auto& pattern : patterns) {
            // A new instance per pattern starts from zero histories, as the reference did.
            vn::Oversampler<8> fresh;
            fresh.design();
            std::vector<float> upGot(8 * n), downGot(n);
            size_t done = 0;
            for (size_t k = 0; done < n; ++k) {
                // The pattern repeats until the signal is used up, and the last block is cut to
                // fit. The seven mixed sizes add up to 327, so after four rounds and 1, 3 and 64
                // more, the next 129 becomes 124.
                const int32_t block =
                    std::min<int32_t>(pattern[k % pattern.size()], static_cast<int32_t>(n - done));
                fresh.up(x.data() + done, upGot.data() + 8 * done, block);
                fresh.down(high.data() + 8 * done, downGot.data() + done, block);
                done += block;
            }
            const std::string what = std::string(lanepaths::name(wide)) + ", blocks of " +
                                     std::to_string(pattern.front()) +
                                     (pattern.size() > 1 ? " and others" : "");
            for (size_t i = 0; i < 8 * n; ++i)
                ASSERT_EQ(std::memcmp(&upGot[i], &upWanted[i], sizeof(float)), 0)
                    << what << ": up sample " << i << " is " << upGot[i] << ", not " << upWanted[i];
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(std::memcmp(&downGot[i], &downWanted[i], sizeof(float)), 0)
                    << what << ": down sample " << i << " is " << downGot[i] << ", not " << downWanted[i];
        }
    }
}

TEST(GainRamp, MovesLinearlyAndEndsExactlyOnTarget) {
    vn::GainRamp ramp;
    ramp.jump(0.0f);
    std::vector<float> ones(4, 1.0f);
    // Four samples from 0 to 1 make steps of 0.25. The first sample already takes one step, so the
    // last one lands on the target.
    ramp.apply(ones.data(), 4, 1.0f);
    EXPECT_FLOAT_EQ(ones[0], 0.25f);
    EXPECT_FLOAT_EQ(ones[1], 0.5f);
    EXPECT_FLOAT_EQ(ones[2], 0.75f);
    EXPECT_FLOAT_EQ(ones[3], 1.0f);
    // Exact equality matters here: a rounding remainder would make the next block ramp again
    // instead of holding a steady gain.
    EXPECT_EQ(ramp.gain, 1.0f);
    std::vector<float> steady(3, 2.0f);
    ramp.apply(steady.data(), 3, 1.0f);
    EXPECT_EQ(steady, std::vector<float>(3, 2.0f));
    // An empty block leaves no samples to ramp over, so the gain stays where it was and the new
    // target is not taken on.
    ramp.apply(steady.data(), 0, 0.5f);
    EXPECT_EQ(ramp.gain, 1.0f);
}

TEST(Formulas, SharedShapes) {
    EXPECT_EQ(vn::softClip(0.0f), 0.0f);
    // The curve meets its limit here: 3 * (27 + 9) / (27 + 81) = 1, so there is no jump where
    // clipping sets in.
    EXPECT_FLOAT_EQ(vn::softClip(3.0f), 1.0f);
    EXPECT_EQ(vn::softClip(10.0f), 1.0f);
    EXPECT_EQ(vn::softClip(-10.0f), -1.0f);
    EXPECT_NEAR(vn::softClip(0.01f), 0.01f, 1e-5); // unity slope near 0
    // Checks that the curve never falls as x rises; the 1e-6 allows for float rounding near the
    // flat ends.
    for (float x = -3; x < 3; x += 0.01f)
        EXPECT_LE(vn::softClip(x), vn::softClip(x + 0.01f) + 1e-6f);
    EXPECT_TRUE(std::isnan(vn::softClip(NAN)));
    EXPECT_NEAR(vn::dbToGain(-6.0f), 0.501187f, 1e-6);
    // 0.015 s at 48 kHz is 720 samples, hence the 720 in the exponent.
    EXPECT_NEAR(vn::smoothingCoeff(0.015, kRate), 1 - std::exp(-1 / 720.0), 1e-7);
    // Cutoffs above 0.49 of the rate are held there, at 23520 Hz for this rate.
    EXPECT_EQ(vn::onePoleCoeff(40000, kRate), vn::onePoleCoeff(0.49 * kRate, kRate));
}

} // namespace

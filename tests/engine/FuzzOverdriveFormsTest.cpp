// The fuzz and the overdrive run their one-poles in double over stretches of the block side by side. Against
// the float sample-by-sample forms they replaced (kept here) and a long double one, over a plucked note and a
// hot, clipping one, at the knobs' ends: no less accurate than the float form, and within its rounding.
#include "LanePaths.h"
#include "ToneTools.h"
#include "dsp/Biquad.h"
#include "dsp/Formulas.h"
#include "dsp/Fuzz.h"
#include "dsp/OnePole.h"
#include "dsp/Overdrive.h"
#include "dsp/PoleScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tone;
using Real = long double;

// The rational curve reaches 1 at x = 3 with zero slope, so the constant branches join it without
// a kink. NaN fails both comparisons and passes through the formula.
Real softClipReal(Real x) {
    if (x > 3) return 1;
    if (x < -3) return -1;
    return x * (27 + x * x) / (27 + 9 * x * x);
}

// A one-pole with the float coefficient the unit uses, in long double.
struct RealPole {
    Real c = 1, state = 0;
    explicit RealPole(double f) : c(vn::onePoleCoeff(f, kHighRate)) {}
    // Advances the state, so it must be called exactly once per sample. The callers form the
    // high-pass as x - lowpass(x) from the same call.
    Real lowpass(Real x) {
        state += (x - state) * c;
        return state;
    }
};

// The fuzz as it ran before, a sample at a time in float, and the same in long double.
struct OldFuzz {
    vn::OnePole input, couple1, couple2, bright, interstage, top, dark;
    float drive = 1, level = 1, tone = 0.5f;
    OldFuzz() {
        // The same seven cutoffs appear in RealFuzz; if the two lists differed, the measured error
        // would be a filter difference rather than rounding.
        const std::pair<vn::OnePole*, double> poles[] = {
            {&input, 80},        {&couple1, 100}, {&couple2, 100}, {&bright, 1100},
            {&interstage, 5000}, {&top, 3500},    {&dark, 450}};
        for (auto [p, f] : poles)
            p->setFrequency(f, kHighRate);
    }
    void set(float fuzz, float t, float levelDb) {
        // The knob spans 14 to 48 dB of gain ahead of the first clipper; 0.7 gives 37.8 dB.
        drive = vn::dbToGain(34.0f * fuzz + 14.0f);
        tone = t;
        level = 0.8f * vn::dbToGain(levelDb - 12.0f);
    }
    void process(float* x, int32_t n) {
        // The 0.3 bias shifts the clipper off centre, and subtracting its resting output, about
        // 0.292, keeps silence at zero. The clipped signal then ranges from about -1.292 to 0.708,
        // which makes it asymmetric.
        const float rest = vn::softClip(0.3f);
        const float darkGain = (1.0f - tone) * 1.7f, brightGain = tone * 1.4f;
        for (int32_t i = 0; i < n; ++i) {
            const float h = input.highpass(x[i]);
            const float c = vn::softClip(h * drive + 0.3f) - rest;
            const float e = interstage.lowpass(couple1.highpass(c));
            const float k = couple2.highpass(vn::softClip(6.0f * e));
            const float hi = top.lowpass(k);
            // Both tone filters run on each sample even when one has zero gain: at tone 0 only the
            // dark path is heard, at tone 1 only the bright one. Their states stay current, so a
            // later tone change does not start from an old one.
            x[i] = (darkGain * dark.lowpass(hi) + brightGain * bright.highpass(hi)) * level;
        }
    }
};

struct RealFuzz {
    RealPole input{80}, couple1{100}, couple2{100}, bright{1100}, interstage{5000}, top{3500}, dark{450};
    Real drive = 1, level = 1, tone = 0.5;
    void set(float fuzz, float t, float levelDb) {
        // The gains are worked out in float and only then widened, so the reference uses the very
        // numbers of the float form and differs in the signal arithmetic alone.
        drive = vn::dbToGain(34.0f * fuzz + 14.0f);
        tone = t;
        level = 0.8f * vn::dbToGain(levelDb - 12.0f);
    }
    void process(const float* x, Real* y, int32_t n) {
        const Real rest = softClipReal(Real(0.3f));
        // tone holds a widened float, so narrowing it returns the same value, and the mix gains
        // round exactly as they do in OldFuzz.
        const Real darkGain = Real((1.0f - float(tone)) * 1.7f), brightGain = Real(float(tone) * 1.4f);
        for (int32_t i = 0; i < n; ++i) {
            const Real h = x[i] - input.lowpass(x[i]);
            const Real c = softClipReal(h * drive + Real(0.3f)) - rest;
            const Real c1 = c - couple1.lowpass(c);
            const Real e = interstage.lowpass(c1);
            const Real d = softClipReal(6 * e);
            const Real k = d - couple2.lowpass(d);
            const Real hi = top.lowpass(k);
            y[i] = (darkGain * dark.lowpass(hi) + brightGain * (hi - bright.lowpass(hi))) * level;
        }
    }
};

// The overdrive as it ran before: float one-poles a sample at a time, the top low-pass over each run of
// whole groups of four in the biquad's block form.
struct OldOverdrive {
    vn::OnePole low, mid, tone;
    vn::Biquad top;
    float drive = 1, level = 1;
    OldOverdrive() {
        low.setFrequency(30, kHighRate);
        mid.setFrequency(720, kHighRate);
        top.lowpass(kHighRate, 7500.0, 0.707);
    }
    void set(float d, float t, float levelDb) {
        // The knob spans 6 to 44 dB ahead of the clipper.
        drive = vn::dbToGain(38.0f * d + 6.0f);
        // The tone cutoff rises exponentially from 650 Hz at 0 to 650 * 11 = 7150 Hz at 1.
        tone.setFrequency(650.0 * std::pow(11.0, static_cast<double>(t)), kHighRate);
        // The level falls as drive rises, to offset the added gain: with levelDb 0 it is +1.4 dB
        // at d = 0, -7.6 dB at 0.5 and -11 dB at 1, before the factor 0.9.
        level = 0.9f * vn::dbToGain(11.2f * d * d - 23.6f * d + levelDb + 1.4f);
    }
    float poles(float x) {
        const float h = low.highpass(x);
        const float m = mid.highpass(h);
        // Only the clipped path passes the 720 Hz high-pass; h is added back unclipped, so the
        // lows stay undistorted.
        return tone.lowpass(h + 0.55f * vn::softClip(m * drive));
    }
    void process(float* x, int32_t n) {
        for (int32_t at = 0; at < n; at += 512) {
            // Clearing the two low bits rounds down to a multiple of four. A call of 515 becomes a
            // run of 512 and one of 3, and for the latter whole is 0, so all three samples take
            // the single-sample path.
            const int32_t m = std::min(512, n - at), whole = m & ~3;
            for (int32_t i = at; i < at + m; ++i)
                x[i] = poles(x[i]);
            top.processBlock(x + at, whole);
            // Must follow the block call, because these samples continue from the state it leaves
            // in the biquad.
            for (int32_t i = at + whole; i < at + m; ++i)
                x[i] = top.process(x[i]);
        }
        for (int32_t i = 0; i < n; ++i)
            x[i] *= level;
    }
};

struct RealOverdrive {
    RealPole low{30}, mid{720}, tone{650};
    Real b0, b1, b2, a1, a2, s1 = 0, s2 = 0;
    Real drive = 1, level = 1;
    RealOverdrive() {
        // Borrows the coefficients from the same design call as OldOverdrive, so the reference
        // keeps the same filter and only its arithmetic is finer.
        vn::Biquad top;
        top.lowpass(kHighRate, 7500.0, 0.707);
        b0 = top.b0, b1 = top.b1, b2 = top.b2, a1 = top.a1, a2 = top.a2;
    }
    void set(float d, float t, float levelDb) {
        drive = vn::dbToGain(38.0f * d + 6.0f);
        // Replaces only the coefficient. The running state stays, as a knob moved in mid-signal
        // requires.
        tone.c = vn::onePoleCoeff(650.0 * std::pow(11.0, static_cast<double>(t)), kHighRate);
        level = 0.9f * vn::dbToGain(11.2f * d * d - 23.6f * d + levelDb + 1.4f);
    }
    void process(const float* x, Real* y, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            const Real h = x[i] - low.lowpass(x[i]);
            const Real m = h - mid.lowpass(h);
            const Real v = tone.lowpass(h + Real(0.55f) * softClipReal(m * drive));
            // The order of these three lines matters: the output uses the old s1, and the new s1
            // uses the old s2, so s2 must be updated last.
            const Real out = b0 * v + s1;
            s1 = b1 * v - a1 * out + s2;
            s2 = b2 * v - a2 * out;
            y[i] = out * level;
        }
    }
};

// A plucked low note, or the same eight times hotter.
std::vector<float> signal(bool hot) {
    std::vector<float> x = pluck(82.41, kHighRate, 24000, 0.8, 0.3);
    if (hot)
        for (float& v : x)
            v *= 8.0f;
    return x;
}

struct Knobs {
    float drive, tone, levelDb;
};

struct Case {
    std::string name;
    bool fuzz;
    Knobs first, second; // the second from sample 12288 on: a knob moved between calls
};

// Lets the test framework print a case by its name in failure messages instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

// In each case only the tone differs between the two settings; drive and level stay put. The names
// become test name suffixes, so they must be unique and made of letters, digits or underscores.
const Case kCases[] = {
    {"FuzzLeast", true, {0, 0, 0}, {0, 1, 0}},
    {"FuzzMost", true, {1, 1, 0}, {1, 0, 0}},
    {"FuzzMiddle", true, {0.7f, 0.5f, -6}, {0.7f, 0.2f, -6}},
    {"OverdriveLeast", false, {0, 0, 0}, {0, 1, 0}},
    {"OverdriveMost", false, {1, 1, 0}, {1, 0, 0}},
    {"OverdriveMiddle", false, {0.5f, 0.5f, 3}, {0.5f, 0.8f, 3}},
};

// 24 * 512, so calls of 512 reach the move evenly, while the other sizes arrive with a short call:
// 515 leaves 443 samples after 23 calls, and 1500 leaves 288 after eight.
constexpr int32_t kMoveAt = 12288;

// Runs a form in calls of `block` samples, the second knobs set from kMoveAt on.
template <typename Set, typename Run>
void inCalls(const std::vector<float>& x, int32_t block, Set set, Run run) {
    // The signal must hold at least kMoveAt samples, because the first part runs to that point
    // without looking at n.
    const int32_t n = static_cast<int32_t>(x.size());
    for (int32_t at = 0; at < n;) {
        // The equality can be relied on because the calls are cut at kMoveAt; an uncut block would
        // step over it and the second knobs would never be set.
        if (at == kMoveAt) set(true);
        const int32_t end = at < kMoveAt ? kMoveAt : n;
        const int32_t k = std::min(block, end - at);
        run(at, k);
        at += k;
    }
}

struct Outputs {
    std::vector<float> unit, old;
    std::vector<Real> reference;
};

Outputs render(const Case& c, const std::vector<float>& x, int32_t block) {
    // The unit and the float form work in place, so both outputs start as copies of the input. The
    // reference reads x and writes to a buffer of its own.
    Outputs out{x, x, std::vector<Real>(x.size())};
    const auto knobs = [&](bool second) { return second ? c.second : c.first; };
    if (c.fuzz) {
        vn::Fuzz unit;
        unit.prepare(kHighRate);
        unit.setParams(c.first.drive, c.first.tone, c.first.levelDb);
        unit.reset();
        OldFuzz old;
        RealFuzz real;
        old.set(c.first.drive, c.first.tone, c.first.levelDb);
        real.set(c.first.drive, c.first.tone, c.first.levelDb);
        // All three forms get the same spans and the same knob change between the same two
        // samples, so their outputs can be compared index by index.
        inCalls(
            x, block,
            [&](bool second) {
                const Knobs k = knobs(second);
                unit.setParams(k.drive, k.tone, k.levelDb);
                old.set(k.drive, k.tone, k.levelDb);
                real.set(k.drive, k.tone, k.levelDb);
            },
            [&](int32_t at, int32_t n) {
                unit.process(out.unit.data() + at, n);
                old.process(out.old.data() + at, n);
                real.process(x.data() + at, out.reference.data() + at, n);
            });
    } else {
        // Follows the same sequence as the fuzz branch: prepare with the rate, set the first
        // knobs, reset, then run all three forms side by side.
        vn::Overdrive unit;
        unit.prepare(kHighRate);
        unit.setParams(c.first.drive, c.first.tone, c.first.levelDb);
        unit.reset();
        OldOverdrive old;
        RealOverdrive real;
        old.set(c.first.drive, c.first.tone, c.first.levelDb);
        real.set(c.first.drive, c.first.tone, c.first.levelDb);
        inCalls(
            x, block,
            [&](bool second) {
                const Knobs k = knobs(second);
                unit.setParams(k.drive, k.tone, k.levelDb);
                old.set(k.drive, k.tone, k.levelDb);
                real.set(k.drive, k.tone, k.levelDb);
            },
            [&](int32_t at, int32_t n) {
                unit.process(out.unit.data() + at, n);
                old.process(out.old.data() + at, n);
                real.process(x.data() + at, out.reference.data() + at, n);
            });
    }
    return out;
}

struct Error {
    double max = 0, rms = 0;
};

Error errorOf(const std::vector<float>& y, const std::vector<Real>& reference) {
    Error e;
    double sum = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        // The float sample is widened for the subtraction, so the reference keeps its precision
        // until only the difference is left.
        const double d = std::fabs(static_cast<double>(y[i] - reference[i]));
        e.max = std::max(e.max, d);
        sum += d * d;
    }
    // Needs at least one sample, as the mean divides by the count.
    e.rms = std::sqrt(sum / static_cast<double>(y.size()));
    return e;
}

class FuzzOverdriveForms : public ::testing::TestWithParam<Case> {};

TEST_P(FuzzOverdriveForms, NoLessAccurateThanTheFloatFormAndWithinItsRounding) {
    for (bool hot : {false, true})
        for (int32_t block : {512, 515, 1500})
            for (bool wide : lanepaths::available()) {
                // Stays in scope while render runs, which is where the chosen path takes effect.
                lanepaths::Use path(wide);
                const Outputs out = render(GetParam(), signal(hot), block);
                // Both errors are taken against the same reference, so the two checks below rank
                // the forms by rounding alone.
                const Error unit = errorOf(out.unit, out.reference), old = errorOf(out.old, out.reference);
                double peak = 0, apart = 0;
                for (size_t i = 0; i < out.unit.size(); ++i) {
                    peak = std::max(peak, static_cast<double>(std::fabs(out.old[i])));
                    apart = std::max(apart, std::fabs(static_cast<double>(out.unit[i]) - out.old[i]));
                }
                SCOPED_TRACE(std::string(hot ? "hot" : "plucked") + ", block " + std::to_string(block) +
                             ", " + lanepaths::name(wide));
                // Guards against a silent output, for which the error bounds would hold without
                // showing anything.
                ASSERT_GT(peak, 0.01);
                EXPECT_LE(unit.max, old.max);
                EXPECT_LE(unit.rms, old.rms);
                // If neither form strays from the reference by more than old.max, the two can be
                // at most 2 * old.max apart. The peak term keeps the bound usable where the float
                // form happens to be nearly exact.
                EXPECT_LE(apart, std::max(1e-6 * peak, 2 * old.max))
                    << "old form's own error " << old.max << ", peak " << peak;
            }
}

// The last argument names each instance after its case, so a single one can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Units, FuzzOverdriveForms, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// The stretches' one-pole against a long double one, from a running state, at the lowest and highest
// cutoffs the units use at the oversampled rate, over blocks of every length the units hand it.
TEST(PoleScan, StretchesGiveTheSampleBySampleFilter) {
    const std::vector<float> x = signal(true);
    // 30 Hz is the overdrive's lowest cutoff, and 7150 Hz is its tone knob at full.
    for (double f : {30.0, 450.0, 7150.0})
        for (int32_t length : {8, 16, 32}) {
            // Pole and reference are created once per length and carry their state from block to
            // block, so each block after the first starts from a running state.
            vn::scan::Pole pole;
            pole.design(vn::onePoleCoeff(f, kHighRate));
            RealPole real(f);
            const int32_t m = vn::scan::kStretches * length;
            std::vector<double> rows(m);
            std::vector<float> block(m);
            double worst = 0, peak = 0;
            // Only whole blocks of m samples are run; a shorter remainder at the end of the signal
            // is left out.
            for (int32_t at = 0; at + m <= static_cast<int32_t>(x.size()); at += m) {
                std::copy(x.begin() + at, x.begin() + at + m, block.begin());
                // Lays the block out so that row t holds sample t of each stretch side by side.
                // One vector step then advances several stretches at once.
                vn::scan::toRows<false>(block.data(), rows.data(), length);
                vn::scan::Scan scan(pole);
                for (int32_t t = 0; t < length; ++t)
                    for (int k = 0; k < 4; ++k) {
                        // Each row is handled as four vectors of four doubles, so k selects a
                        // group of four neighbouring stretches.
                        double* row = rows.data() + vn::scan::kStretches * t + 4 * k;
                        vn::scan::store(row, scan.next(k, vn::scan::load(row)));
                    }
                vn::scan::Double4 start[4];
                // A stretch's true starting state depends on the stretches before it, which the
                // first pass runs at the same time. Those starts are only known once all rows are
                // done, so they come out here, and the pole's state moves on to the end of the
                // block.
                scan.end(pole, length, start);
                for (int32_t t = 0; t < length; ++t)
                    for (int k = 0; k < 4; ++k) {
                        double* row = rows.data() + vn::scan::kStretches * t + 4 * k;
                        // A one-pole is linear, so the effect of the starting state can be added
                        // afterwards. It fades with t, which is why the row number is passed
                        // along.
                        vn::scan::store(row, pole.finished(vn::scan::load(row), t, start[k]));
                    }
                // In time order: stretch j's sample t is x[at + j * length + t].
                for (int32_t j = 0; j < vn::scan::kStretches; ++j)
                    for (int32_t t = 0; t < length; ++t) {
                        // The reference is recursive and must see the samples in time order, so
                        // the stretches form the outer loop here, unlike in the row loops above.
                        const Real want = real.lowpass(x[at + j * length + t]);
                        const double got = rows[vn::scan::kStretches * t + j];
                        worst = std::max(worst, static_cast<double>(std::fabs(got - want)));
                        peak = std::max(peak, static_cast<double>(std::fabs(want)));
                    }
                // Checked after each block, since an error in the carried state would spoil all
                // later blocks. The tolerance scales with the largest reference output so far.
                ASSERT_NEAR(pole.state, static_cast<double>(real.state), 1e-12 * peak);
            }
            EXPECT_LE(worst, 1e-12 * peak) << f << " Hz, rows of " << length;
        }
}

} // namespace

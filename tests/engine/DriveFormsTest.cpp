// The distortion and the boost run their filters as linear systems eight samples a step in float64. Each
// is held against the per-sample form it replaced (kept here) and against an extended-precision per-sample
// reference: it must be no less accurate than the old form, and differ from it by no more than 1e-6 of
// the peak or twice the old form's own error, through knob turns and clipping.
#include "ToneTools.h"
#include "dsp/Biquad.h"
#include "dsp/Boost.h"
#include "dsp/Distortion.h"
#include "dsp/Formulas.h"
#include "dsp/OnePole.h"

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
using Wide = long double;

// The unit is processed in slices of this length, and the reference gains ramp over the same
// length. The test signal is 16 slices, 8192 samples, so its halfway point at 4096 falls on a
// slice boundary.
constexpr int32_t kSlice = 512;

// The gains GainRamp gives each sample of a slice, ramping from `from` to `to`.
std::vector<float> rampGains(float from, float to, int32_t n) {
    std::vector<float> g(n, to);
    if (from == to) return g;
    // The first sample already moves: from 1 to 2 over 512 samples it gets 1 + 1/512, and the last
    // one arrives at 2. The steps are added up in float, so for other values the end may miss `to`
    // by rounding; the next ramp still starts from the exact level.
    const float step = (to - from) / static_cast<float>(n);
    float v = from;
    for (int32_t i = 0; i < n; ++i) {
        v += step;
        g[i] = v;
    }
    return g;
}

// A biquad in transposed direct form II on long doubles, output unrounded.
struct WideSection {
    // The defaults pass the input through unchanged. s1 and s2 are the filter's memory, which
    // design() leaves alone.
    Wide b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
    void design(const vn::Biquad& b) {
        b0 = b.b0;
        b1 = b.b1;
        b2 = b.b2;
        a1 = b.a1;
        a2 = b.a2;
    }
    Wide process(Wide x) {
        const Wide y = b0 * x + s1;
        // The order matters: y needs the old s1, and the new s1 needs s2 from the previous sample,
        // before the next line replaces it.
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// The state moves toward the input by the fraction coeff. highpass() advances the same state
// through lowpass(), so a pole must be called once per sample, in one of the two roles.
struct WidePole {
    Wide coeff = 1, state = 0;
    Wide lowpass(Wide x) { return state += (x - state) * coeff; }
    Wide highpass(Wide x) { return x - lowpass(x); }
};

// --- The distortion ---

struct DistortionDesign {
    float drive = 1, level = 1;
    vn::OnePole input, low, mid, dc, preClip;
    vn::Biquad filter;

    // Turns the knobs into coefficients once, for both per-sample forms, so that those two differ
    // only in their arithmetic. The formulas have to agree with those of vn::Distortion, or the
    // comparison would measure a different sound instead of rounding.
    DistortionDesign(double rate, float gain, float tone, float levelDb) {
        input.setFrequency(40.0, rate);
        low.setFrequency(60.0, rate);
        mid.setFrequency(1500.0, rate);
        dc.setFrequency(25.0, rate);
        drive = vn::dbToGain(42.0f * gain + 8.0f);
        // More drive lowers the cutoff ahead of the clipper. The clamp holds it at 20000 Hz for a
        // drive of 30 or less and at 1800 Hz from about 333 up; a drive of 100 gives 6000 Hz.
        preClip.setFrequency(std::clamp(600000.0 / drive, 1800.0, 20000.0), rate);
        // Tone sweeps the cutoff exponentially: 700 Hz at 0, about 3130 Hz at 0.5 and 14000 Hz at
        // 1.
        filter.lowpass(rate, 700.0 * std::pow(20.0, static_cast<double>(tone)), 0.6);
        // Offsets the loudness that the gain knob adds. With gain 0.5 and levelDb -3 the sum is
        // 3.65 - 10.45 - 3 - 8.8 = -18.6 dB.
        level = 0.75f * vn::dbToGain(14.6f * gain * gain - 20.9f * gain + levelDb - 8.8f);
    }
};

// The per-sample form the distortion ran before: float one-poles, the section in float64.
struct OldDistortion {
    vn::OnePole input, low, mid, dc, preClip;
    vn::Biquad filter;
    float drive = 1;

    void design(const DistortionDesign& d) {
        // Copies the coefficient alone. design() runs again in mid-signal when the knobs turn, and
        // the filter states have to carry on from where they were.
        auto coeff = [](vn::OnePole& p, const vn::OnePole& from) { p.coeff = from.coeff; };
        coeff(input, d.input);
        coeff(low, d.low);
        coeff(mid, d.mid);
        coeff(dc, d.dc);
        coeff(preClip, d.preClip);
        filter.b0 = d.filter.b0;
        filter.b1 = d.filter.b1;
        filter.b2 = d.filter.b2;
        filter.a1 = d.filter.a1;
        filter.a2 = d.filter.a2;
        drive = d.drive;
    }
    // The input high-pass feeds two further high-passes side by side. Their weighted sum is
    // driven, low-passed and clipped, then goes through the tone filter and the DC blocker. The
    // level is not applied here; render() multiplies it in.
    float process(float x) {
        const float h = input.highpass(x);
        const float a = low.highpass(h);
        const float b = mid.highpass(h);
        const float g = preClip.lowpass((2.5f * b + a) * drive);
        // The cubic meets the limits smoothly: at g = 1 it gives 1.5 - 0.5 = 1 with a slope of 0.
        // In between, g = 0.5 gives 0.75 - 0.0625 = 0.6875.
        const float c = g >= 1.0f ? 1.0f : g <= -1.0f ? -1.0f : 1.5f * g - 0.5f * g * g * g;
        return dc.highpass(filter.process(c));
    }
};

// Takes the same steps as OldDistortion with every intermediate value and state in long double. It
// starts from the same coefficients, already rounded to their stored types, so the errors measured
// against it come from the processing alone.
struct WideDistortion {
    WidePole input, low, mid, dc, preClip;
    WideSection filter;
    Wide drive = 1;

    void design(const DistortionDesign& d) {
        input.coeff = d.input.coeff;
        low.coeff = d.low.coeff;
        mid.coeff = d.mid.coeff;
        dc.coeff = d.dc.coeff;
        preClip.coeff = d.preClip.coeff;
        filter.design(d.filter);
        drive = d.drive;
    }
    Wide process(float x) {
        const Wide h = input.highpass(x);
        const Wide a = low.highpass(h);
        const Wide b = mid.highpass(h);
        const Wide g = preClip.lowpass((2.5L * b + a) * drive);
        const Wide c = g >= 1 ? Wide(1) : g <= -1 ? Wide(-1) : 1.5L * g - 0.5L * g * g * g;
        return dc.highpass(filter.process(c));
    }
};

// --- The boost ---

struct BoostDesign {
    vn::Biquad lowShelf, highShelf;
    float level = 1;
    // Tone tilts the sound through both shelves at once: 0.5 passes them -7 and 2.5, and 0 passes
    // zero to both, leaving only the gain.
    BoostDesign(double rate, float gainDb, float tone) {
        lowShelf.lowShelf(rate, 420.0, 0.7, -14.0 * tone);
        highShelf.highShelf(rate, 2400.0, 0.7, 5.0 * tone);
        level = vn::dbToGain(gainDb);
    }
};

// Before: each shelf on its own, its output rounded to float.
struct OldBoost {
    vn::Biquad lowShelf, highShelf;
    void design(const BoostDesign& d) {
        // Only the coefficients are copied, so a turn of the knobs keeps both shelves' states.
        for (auto [to, from] : {std::pair{&lowShelf, &d.lowShelf}, std::pair{&highShelf, &d.highShelf}}) {
            to->b0 = from->b0;
            to->b1 = from->b1;
            to->b2 = from->b2;
            to->a1 = from->a1;
            to->a2 = from->a2;
        }
    }
    float process(float x) { return highShelf.process(lowShelf.process(x)); }
};

struct WideBoost {
    WideSection lowShelf, highShelf;
    void design(const BoostDesign& d) {
        lowShelf.design(d.lowShelf);
        highShelf.design(d.highShelf);
    }
    // The value between the shelves stays in long double, so the rounding that OldBoost does there
    // shows up as its error.
    Wide process(float x) { return highShelf.process(lowShelf.process(x)); }
};

// --- The comparison ---

struct Knobs {
    float a, b; // gain and tone (distortion), gain in dB and tone (boost)
};

struct Case {
    std::string name;
    double rate;
    Knobs first, second; // the knobs move to `second` halfway, at a slice boundary
    double hot;          // the second half of the signal this many times hotter
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

// The three outputs have the same length and are aligned sample by sample: the unit under test,
// the old form and the reference.
struct Outputs {
    std::vector<float> now, old;
    std::vector<Wide> exact;
};

// A plucked low string, then a chord's worth of harmonics `hot` times louder.
std::vector<float> signal(double rate, double hot) {
    const size_t n = 16 * kSlice;
    std::vector<float> x = pluck(82.41, rate, n, 0.8);
    const std::vector<float> second = pluck(196.0, rate, n, 0.8);
    // The second pluck is read from its own beginning, so its attack lands on the very sample
    // where render() turns the knobs. Only this half is scaled by `hot`.
    for (size_t i = n / 2; i < n; ++i)
        x[i] = static_cast<float>((x[i] + second[i - n / 2]) * hot);
    return x;
}

// Runs one signal through the unit and both per-sample forms. `make` builds the reference design
// from a rate and knobs, and `set` gives the same knobs to the unit; the two must describe the
// same setting.
template <class Unit, class Design, class Old, class Exact, class Make, class Set>
Outputs render(const Case& c, Make make, Set set) {
    const std::vector<float> x = signal(c.rate, c.hot);
    Unit unit;
    unit.prepare(c.rate);
    set(unit, c.first);
    // The reference gain below starts at the first level with no ramp, so the unit takes its first
    // setting before the reset and should start there as well.
    unit.reset();
    Old old;
    Exact exact;
    Design d = make(c.rate, c.first);
    old.design(d);
    exact.design(d);
    float gain = d.level;
    // `now` begins as a copy of the input because the unit works in place.
    Outputs out{x, std::vector<float>(x.size()), std::vector<Wide>(x.size())};
    const int32_t n = static_cast<int32_t>(x.size());
    for (int32_t at = 0; at < n; at += kSlice) {
        if (at == n / 2) {
            set(unit, c.second);
            // `gain` still holds the level of the first setting here, so this slice ramps from it
            // to the new level. The filters, in contrast, switch at once.
            d = make(c.rate, c.second);
            old.design(d);
            exact.design(d);
        }
        unit.process(out.now.data() + at, kSlice);
        const std::vector<float> gains = rampGains(gain, d.level, kSlice);
        gain = d.level;
        for (int32_t i = 0; i < kSlice; ++i) {
            // The gain comes after the clipper, so a level change scales the result without
            // altering its distortion. Both forms use the same float gains.
            out.old[at + i] = old.process(x[at + i]) * gains[i];
            out.exact[at + i] = exact.process(x[at + i]) * gains[i];
        }
    }
    return out;
}

struct Errors {
    double max = 0, rms = 0;
};

Errors errors(const std::vector<float>& y, const std::vector<Wide>& exact) {
    Errors e;
    for (size_t i = 0; i < y.size(); ++i) {
        // The subtraction is done in long double, and only the small difference is narrowed to
        // double.
        const double d = static_cast<double>(std::fabs(y[i] - exact[i]));
        e.max = std::max(e.max, d);
        // rms collects the sum of squares here and becomes the root mean square only after the
        // loop.
        e.rms += d * d;
    }
    e.rms = std::sqrt(e.rms / y.size());
    return e;
}

void expectWithinRounding(const Outputs& out) {
    double peak = 0, apart = 0;
    for (size_t i = 0; i < out.now.size(); ++i) {
        peak = std::max(peak, static_cast<double>(std::fabs(out.exact[i])));
        apart = std::max(apart, std::fabs(static_cast<double>(out.now[i]) - out.old[i]));
    }
    // Near silence would let the comparisons pass without showing anything.
    ASSERT_GT(peak, 0.01);
    const Errors now = errors(out.now, out.exact), old = errors(out.old, out.exact);
    EXPECT_LE(now.max, old.max) << "rms now " << now.rms << ", old " << old.rms;
    EXPECT_LE(now.rms, old.rms) << "max now " << now.max << ", old " << old.max;
    // The larger bound applies: with a peak of 0.5 and an old error of 4e-7, the limits are 5e-7
    // and 8e-7, so the two may lie 8e-7 apart.
    EXPECT_LE(apart, std::max(1e-6 * peak, 2 * old.max)) << "peak " << peak << ", old max error " << old.max;
}

class DistortionForm : public ::testing::TestWithParam<Case> {};

TEST_P(DistortionForm, IsThePerSampleFormWithinRounding) {
    // The level of -3 dB has to be the same in both lambdas, or the outputs would differ by a
    // plain gain.
    const Outputs out = render<vn::Distortion, DistortionDesign, OldDistortion, WideDistortion>(
        GetParam(), [](double rate, Knobs k) { return DistortionDesign(rate, k.a, k.b, -3.0f); },
        [](vn::Distortion& u, Knobs k) { u.setParams(k.a, k.b, -3.0f); });
    expectWithinRounding(out);
}

// Equal knob pairs hold one setting throughout; the others also test the ramp and the change of
// coefficients in mid-signal. The names become part of the test names, so they must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Settings, DistortionForm,
    ::testing::Values(Case{"Middle", kHighRate, {0.5f, 0.5f}, {0.5f, 0.5f}, 1.0},
                      Case{"LeastGainDarkest", kHighRate, {0.0f, 0.0f}, {0.0f, 0.0f}, 1.0},
                      Case{"MostGainBrightestHot", kHighRate, {1.0f, 1.0f}, {1.0f, 1.0f}, 6.0},
                      Case{"KnobsTurnedHot", kHighRate, {0.2f, 0.9f}, {0.9f, 0.1f}, 6.0},
                      Case{"DoubleRate", 2 * kHighRate, {0.7f, 0.0f}, {0.0f, 1.0f}, 3.0},
                      Case{"CdRate", 8 * 44100.0, {1.0f, 0.3f}, {0.6f, 0.6f}, 1.0}),
    [](const auto& info) { return info.param.name; });

class BoostForm : public ::testing::TestWithParam<Case> {};

TEST_P(BoostForm, IsThePerSampleFormWithinRounding) {
    const Outputs out = render<vn::Boost, BoostDesign, OldBoost, WideBoost>(
        GetParam(), [](double rate, Knobs k) { return BoostDesign(rate, k.a, k.b); },
        [](vn::Boost& u, Knobs k) { u.setParams(k.a, k.b); });
    expectWithinRounding(out);
}

// "Flat" has tone 0, which leaves the shelves without boost or cut, while "ToneAndGainTurned"
// moves both shelves and ramps the gain from 0 to 12 dB in the slice where the signal gets hotter.
INSTANTIATE_TEST_SUITE_P(
    Settings, BoostForm,
    ::testing::Values(Case{"Flat", kHighRate, {8.0f, 0.0f}, {8.0f, 0.0f}, 1.0},
                      Case{"Middle", kHighRate, {8.0f, 0.5f}, {8.0f, 0.5f}, 1.0},
                      Case{"FullToneHot", kHighRate, {20.0f, 1.0f}, {20.0f, 1.0f}, 6.0},
                      Case{"ToneAndGainTurned", kHighRate, {0.0f, 0.2f}, {12.0f, 1.0f}, 3.0},
                      Case{"DoubleRate", 2 * kHighRate, {8.0f, 1.0f}, {8.0f, 0.0f}, 1.0}),
    [](const auto& info) { return info.param.name; });

} // namespace

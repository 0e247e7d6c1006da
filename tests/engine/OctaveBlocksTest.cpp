// The octave runs a block as a pipeline of its filters and divider with the mix in a pass after it, its
// sections in direct form I on float64. Every lane path must give the same bits, for blocks of any length
// with the mix knobs moving between calls; and the output must stay within rounding of the plain form, one
// sample at a time in transposed direct form II with float between the sections, and be no less accurate
// than it against the same filters in long double.
#include "LanePaths.h"
#include "ToneTools.h"
#include "dsp/Biquad.h"
#include "dsp/Formulas.h"
#include "dsp/Octave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tone;

// A transposed direct form II section in T, its coefficients the unit's designs.
template <class T> struct Section {
    T b0, b1, b2, a1, a2, s1 = 0, s2 = 0;
    explicit Section(const vn::Biquad& q) : b0(q.b0), b1(q.b1), b2(q.b2), a1(q.a1), a2(q.a2) {}
    T process(T x) {
        const T y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

vn::Biquad lowpass(double rate, double f) {
    vn::Biquad q;
    q.lowpass(rate, f, 0.707);
    return q;
}

vn::Biquad highpass(double rate, double f) {
    vn::Biquad q;
    q.highpass(rate, f, 0.707);
    return q;
}

// The unit one sample at a time. Link: what passes from one section to the next (float for the per-sample
// form the unit had, long double for the reference); T: the sections' arithmetic. The divider always sees
// the fundamental rounded to float, as the unit's does.
template <class Link, class T> class PlainOctave {
public:
    explicit PlainOctave(double rate)
        : release_(vn::smoothingCoeff(0.05, rate)), fundamental1_(lowpass(rate, 500.0)),
          fundamental2_(lowpass(rate, 500.0)), sub1_(lowpass(rate, 380.0)), sub2_(lowpass(rate, 380.0)),
          upHighpass_(highpass(rate, 90.0)), upLowpass_(lowpass(rate, 5000.0)) {}

    void setParams(float sub, float up, float dry, bool jump) {
        subTarget_ = 2.0f * sub;
        upTarget_ = 1.6f * up;
        dryTarget_ = dry;
        if (jump) {
            sub_ = subTarget_;
            up_ = upTarget_;
            dry_ = dryTarget_;
        }
    }

    void process(float* buffer, int32_t n) {
        const float inv = 1.0f / static_cast<float>(n);
        const float dryStep = (dryTarget_ - dry_) * inv, subStep = (subTarget_ - sub_) * inv;
        const float upStep = (upTarget_ - up_) * inv;
        for (int32_t i = 0; i < n; ++i) {
            const float x = buffer[i];
            const Link fundamental = link(fundamental2_, link(fundamental1_, x));
            const float f = static_cast<float>(fundamental);
            const float level = std::fabs(f);
            envelope_ = level > envelope_ ? level : envelope_ - envelope_ * release_;
            const float t = std::max(1e-5f, 0.2f * envelope_);
            if (armed_ && f > t) {
                sign_ = -sign_;
                armed_ = false;
            } else if (!armed_ && f < -t) {
                armed_ = true;
            }
            const Link sub = link(sub2_, link(sub1_, f * sign_));
            const Link up = link(upLowpass_, link(upHighpass_, std::fabs(x)));
            dry_ += dryStep;
            sub_ += subStep;
            up_ += upStep;
            buffer[i] = static_cast<float>(up_ * up + dry_ * static_cast<Link>(x) + sub_ * sub);
        }
        dry_ = dryTarget_;
        sub_ = subTarget_;
        up_ = upTarget_;
    }

private:
    static Link link(Section<T>& section, Link x) { return static_cast<Link>(section.process(x)); }

    float release_;
    Section<T> fundamental1_, fundamental2_, sub1_, sub2_, upHighpass_, upLowpass_;
    float envelope_ = 0.0f, sign_ = 1.0f;
    bool armed_ = true;
    float dry_ = 0, sub_ = 0, up_ = 0, dryTarget_ = 0, subTarget_ = 0, upTarget_ = 0;
};

using PerSample = PlainOctave<float, double>;
using Reference = PlainOctave<long double, long double>;

// A plucked note, the same note six times hotter, then almost silence: the divider tracks, the envelope
// falls to its floor, the sub octave dies away.
std::vector<float> input() {
    std::vector<float> x = pluck(98, kHighRate, 24000, 0.8);
    for (size_t i = 9000; i < 17000; ++i)
        x[i] *= 6.0f;
    for (size_t i = 17000; i < x.size(); ++i)
        x[i] *= 1e-4f;
    return x;
}

struct Knobs {
    float sub, up, dry;
};

template <class Plain> std::vector<float> plainBlocks(double rate, const Knobs& knobs, std::vector<float> x) {
    Plain plain(rate);
    plain.setParams(knobs.sub, knobs.up, knobs.dry, true);
    for (size_t at = 0; at < x.size(); at += 512)
        plain.process(x.data() + at, static_cast<int32_t>(std::min<size_t>(512, x.size() - at)));
    return x;
}

std::vector<float> unitBlocks(double rate, const Knobs& knobs, std::vector<float> x) {
    vn::Octave unit;
    unit.prepare(rate);
    unit.setParams(knobs.sub, knobs.up, knobs.dry);
    unit.reset();
    for (size_t at = 0; at < x.size(); at += 512)
        unit.process(x.data() + at, static_cast<int32_t>(std::min<size_t>(512, x.size() - at)));
    return x;
}

struct Errors {
    double max = 0, rms = 0;
};

Errors errorsOf(const std::vector<float>& y, const std::vector<float>& reference) {
    Errors e;
    for (size_t i = 0; i < y.size(); ++i) {
        const double d = std::fabs(static_cast<double>(y[i]) - reference[i]);
        e.max = std::max(e.max, d);
        e.rms += d * d;
    }
    e.rms = std::sqrt(e.rms / static_cast<double>(y.size()));
    return e;
}

TEST(OctaveBlocks, EveryPathGivesTheSameBitsWithinRoundingOfThePlainFormWithTheMixMoving) {
    // Steady knobs, then moves of each gain, up and down, some on consecutive calls.
    const Knobs knobs[] = {{0.6f, 0.3f, 0.8f}, {0.6f, 0.3f, 0.8f},  {0.1f, 0.9f, 0.4f}, {1.0f, 0.0f, 0.0f},
                           {1.0f, 0.0f, 0.0f}, {0.75f, 0.5f, 1.0f}, {0.0f, 1.0f, 0.2f}};
    const int32_t blocks[] = {512, 515, 7, 64, 1500, 16, 15, 1, 512, 33, 1024};
    const std::vector<float> x = input();
    const int32_t n = static_cast<int32_t>(x.size());
    std::vector<float> first;
    for (bool wide : lanepaths::available()) {
        lanepaths::Use path(wide);
        std::vector<float> y = x, reference = x;
        vn::Octave unit;
        unit.prepare(kHighRate);
        unit.setParams(knobs[0].sub, knobs[0].up, knobs[0].dry);
        unit.reset();
        PerSample plain(kHighRate);
        plain.setParams(knobs[0].sub, knobs[0].up, knobs[0].dry, true);
        int32_t at = 0;
        for (int32_t call = 0; at < n; ++call) {
            const Knobs& k = knobs[call % std::size(knobs)];
            const int32_t m = std::min(blocks[call % std::size(blocks)], n - at);
            unit.setParams(k.sub, k.up, k.dry);
            plain.setParams(k.sub, k.up, k.dry, false);
            unit.process(y.data() + at, m);
            plain.process(reference.data() + at, m);
            at += m;
        }
        const double peak = peakOf(reference, 0, reference.size());
        for (int32_t i = 0; i < n; ++i)
            ASSERT_LE(std::fabs(y[i] - reference[i]), 1e-6 * peak)
                << lanepaths::name(wide) << ", sample " << i << ": " << y[i] << " vs " << reference[i];
        if (first.empty()) first = y;
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(std::memcmp(&y[i], &first[i], sizeof(float)), 0)
                << lanepaths::name(wide) << ", sample " << i << ": " << y[i] << " vs " << first[i];
    }
}

// The divider's envelope on each lane path: falls alone, rising runs, levels exactly at the envelope (a
// settled step), a note hovering at the threshold's floor and a burst that swells and dies, in blocks that
// start anywhere in a group of eight. Every path gives the same bits, so the square wave's edges are where
// the one-sample form puts them.
TEST(OctaveBlocks, TheDividersEdgesAreTheSameOnEveryPath) {
    struct Case {
        const char* name;
        std::vector<float> x;
    };
    std::vector<Case> cases;
    cases.push_back({"note", pluck(110, kHighRate, 20000, 0.8)});
    {
        std::vector<float> x = pluck(82.41, kHighRate, 20000, 0.8);
        for (float& v : x)
            v = std::clamp(12.0f * v, -1.0f, 1.0f);
        cases.push_back({"hot", x});
    }
    {
        // Steps that the low-passes settle on, so that the level sits exactly at the envelope.
        std::vector<float> x(20000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (i / 4000) % 2 == 0 ? 0.5f : -0.25f;
        cases.push_back({"steps", x});
    }
    cases.push_back({"floor", sine(196, kHighRate, 20000, 2e-5)});
    {
        // Noise whose level rises and falls again, so that attacks come among falls within a group.
        std::vector<float> x(20000);
        uint32_t seed = 12345;
        for (size_t i = 0; i < x.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double swell = std::sin(vn::kPi * static_cast<double>(i) / x.size());
            x[i] = static_cast<float>(swell * ((seed >> 8) / 8388608.0 - 1.0));
        }
        cases.push_back({"swell", x});
    }
    const int32_t blocks[] = {515, 7, 64, 1500, 13, 512};
    for (const Case& c : cases) {
        std::vector<float> first;
        for (bool wide : lanepaths::available()) {
            lanepaths::Use path(wide);
            vn::Octave unit;
            unit.prepare(kHighRate);
            unit.setParams(1.0f, 0.0f, 0.0f);
            unit.reset();
            std::vector<float> y = c.x;
            const int32_t n = static_cast<int32_t>(y.size());
            for (int32_t at = 0, call = 0; at < n; ++call) {
                const int32_t m = std::min(blocks[call % std::size(blocks)], n - at);
                unit.process(y.data() + at, m);
                at += m;
            }
            if (first.empty()) {
                first = y;
                continue;
            }
            for (int32_t i = 0; i < n; ++i)
                ASSERT_EQ(std::memcmp(&y[i], &first[i], sizeof(float)), 0)
                    << c.name << ", " << lanepaths::name(wide) << ", sample " << i << ": " << y[i] << " vs "
                    << first[i];
        }
    }
}

// A guitar-like note and a hot, clipped one, through the sub path alone, the up path alone (each at a gain
// of one) and the whole mix, at the rates the unit runs at: on each path alone the unit is no less accurate
// than the per-sample form against the long double reference (largest and RMS error; in the whole mix the
// float mix's own rounding, the same in both, outweighs the paths'), and everywhere it differs from the
// per-sample form by at most a millionth of the peak, or twice that form's own largest error.
TEST(OctaveBlocks, WithinRoundingOfThePerSampleFormAndNoLessAccurate) {
    struct Case {
        const char* name;
        bool hot;
    };
    const Case signals[] = {{"guitar", false}, {"hot", true}};
    struct Mixing {
        Knobs knobs;
        bool alone;
    };
    const Mixing mixes[] = {
        {{0.5f, 0.0f, 0.0f}, true}, {{0.0f, 0.625f, 0.0f}, true}, {{0.6f, 0.3f, 0.8f}, false}};
    for (double rate : {352800.0, kHighRate, 768000.0}) {
        for (const Case& signal : signals) {
            std::vector<float> x = pluck(98, rate, static_cast<size_t>(0.25 * rate), 0.8);
            if (signal.hot)
                for (float& v : x)
                    v = std::clamp(12.0f * v, -1.0f, 1.0f);
            for (const auto& [mix, alone] : mixes) {
                const std::vector<float> unit = unitBlocks(rate, mix, x);
                const std::vector<float> perSample = plainBlocks<PerSample>(rate, mix, x);
                const std::vector<float> reference = plainBlocks<Reference>(rate, mix, x);
                const Errors now = errorsOf(unit, reference), before = errorsOf(perSample, reference);
                const Errors apart = errorsOf(unit, perSample);
                const double peak = peakOf(reference, 0, reference.size());
                const std::string where = std::string(signal.name) + " at " + std::to_string(rate) +
                                          ", mix " + std::to_string(mix.sub) + "/" + std::to_string(mix.up) +
                                          "/" + std::to_string(mix.dry);
                if (alone) {
                    EXPECT_LE(now.max, before.max) << where;
                    EXPECT_LE(now.rms, before.rms) << where;
                }
                EXPECT_LE(apart.max, std::max(1e-6 * peak, 2 * before.max)) << where;
                EXPECT_GT(peak, 0.1) << where;
            }
        }
    }
}

} // namespace

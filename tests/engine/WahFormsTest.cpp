// The wah's block form against the sample-by-sample form it replaced: within rounding of it, and no less
// accurate than it against a long double reference, in blocks of any length, with the pedal moving, in
// auto mode (its sweep moving every group too), at the lowest centre and the highest resonance; the same
// bits on both lane paths.
#include "LanePaths.h"
#include "ToneTools.h"
#include "dsp/Formulas.h"
#include "dsp/Wah.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace tone;

// The wah as it ran a sample at a time: envelope, pedal, a design every 8 samples, then the filter.
struct ReferenceWah {
    double rate = kHighRate;
    int32_t mode = vn::Wah::kPedal, countdown = 0;
    float position = 0.5f, target = 0.5f, positionCoeff = 0, envelope = 0, envAttack = 0, envRelease = 0;
    float sensitivity = 0, damping = 1.0f / 6.0f, s1 = 0, s2 = 0;
    float c1 = 0, c2 = 0, c3 = 0, outputGain = 1;

    void prepare() {
        positionCoeff = vn::smoothingCoeff(0.020, rate);
        envAttack = vn::smoothingCoeff(0.004, rate);
        envRelease = vn::smoothingCoeff(0.140, rate);
        position = target;
    }
    void setParams(int32_t m, float p, float sens, float reso) {
        mode = m;
        target = p;
        sensitivity = vn::dbToGain(34.0f * sens + 8.0f);
        damping = 1.0f / (8.0f * reso + 2.0f);
    }
    void design(float p) {
        const float g = vn::Wah::tangent(p, rate);
        c1 = 1.0f / (1.0f + g * (g + damping));
        c2 = g * c1;
        c3 = g * c2;
        outputGain = vn::dbToGain(7.0f - 4.0f * p);
    }
    void process(float* buffer, int32_t n) {
        const float k2 = 2.0f * damping;
        for (int32_t i = 0; i < n; ++i) {
            const float x = buffer[i];
            const float level = std::fabs(x);
            envelope += (level - envelope) * (level > envelope ? envAttack : envRelease);
            position += (target - position) * positionCoeff;
            if (countdown == 0) {
                design(mode == vn::Wah::kAuto ? std::min(envelope * sensitivity, 1.0f) : position);
                countdown = 7;
            } else {
                --countdown;
            }
            const float d = x - s2;
            const float band = c1 * s1 + c2 * d;
            const float low = s2 + c2 * s1 + c3 * d;
            s1 = 2.0f * band - s1;
            s2 = 2.0f * low - s2;
            buffer[i] = (k2 * band + 0.15f * low) * outputGain;
        }
    }
};

// The same wah worked out in long double from the same float designs: the reference both forms are
// measured against.
struct PreciseWah {
    using T = long double;
    double rate = kHighRate;
    int32_t mode = vn::Wah::kPedal, countdown = 0;
    T position = 0.5L, envelope = 0, s1 = 0, s2 = 0;
    float target = 0.5f, positionCoeff = 0, envAttack = 0, envRelease = 0;
    float sensitivity = 0, damping = 1.0f / 6.0f;
    float c1 = 0, c2 = 0, c3 = 0, outputGain = 1;
    std::vector<long double> out;

    void prepare() {
        positionCoeff = vn::smoothingCoeff(0.020, rate);
        envAttack = vn::smoothingCoeff(0.004, rate);
        envRelease = vn::smoothingCoeff(0.140, rate);
        position = target;
    }
    void setParams(int32_t m, float p, float sens, float reso) {
        mode = m;
        target = p;
        sensitivity = vn::dbToGain(34.0f * sens + 8.0f);
        damping = 1.0f / (8.0f * reso + 2.0f);
    }
    void design(float p) {
        const float g = vn::Wah::tangent(p, rate);
        c1 = 1.0f / (1.0f + g * (g + damping));
        c2 = g * c1;
        c3 = g * c2;
        outputGain = vn::dbToGain(7.0f - 4.0f * p);
    }
    void process(float* buffer, int32_t n) {
        const T k2 = 2.0f * damping;
        for (int32_t i = 0; i < n; ++i) {
            const T x = buffer[i];
            const T level = std::fabs(x);
            envelope += (level - envelope) * (level > envelope ? envAttack : envRelease);
            position += (target - position) * positionCoeff;
            if (countdown == 0) {
                design(mode == vn::Wah::kAuto ? std::min(static_cast<float>(envelope) * sensitivity, 1.0f)
                                              : static_cast<float>(position));
                countdown = 7;
            } else {
                --countdown;
            }
            const T d = x - s2;
            const T band = c1 * s1 + c2 * d;
            const T low = s2 + c2 * s1 + c3 * d;
            s1 = 2.0L * band - s1;
            s2 = 2.0L * low - s2;
            out.push_back((k2 * band + 0.15f * low) * outputGain);
            buffer[i] = static_cast<float>(out.back());
        }
    }
};

struct Settings {
    int32_t mode;
    float position, sens, reso;
};

// Runs `unit` over x in calls of `block` samples, the settings changing every so often: the pedal
// rocked heel to toe, auto mode at two sensitivities, the resonance moved.
template <class Unit> std::vector<float> run(Unit& unit, std::vector<float> x, int32_t block) {
    const Settings settings[] = {{vn::Wah::kPedal, 0.2f, 0.5f, 0.5f}, {vn::Wah::kAuto, 0.2f, 0.5f, 0.5f},
                                 {vn::Wah::kPedal, 1.0f, 0.5f, 0.9f}, {vn::Wah::kAuto, 1.0f, 0.1f, 0.2f},
                                 {vn::Wah::kPedal, 0.0f, 0.5f, 1.0f}, {vn::Wah::kAuto, 0.0f, 1.0f, 1.0f}};
    int calls = 0;
    size_t changed = 0;
    for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block), ++calls) {
        if (at >= changed) {
            const Settings& s = settings[(changed / 20000) % 6];
            unit.setParams(s.mode, s.position, s.sens, s.reso);
            changed += 20000;
        }
        unit.process(x.data() + at,
                     static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), x.size() - at)));
    }
    return x;
}

// A plucked note, a pause, a quieter one; `peak` hot enough for the auto mode to hit the toe.
std::vector<float> signal(double peak) {
    std::vector<float> x = pluck(110, kHighRate, 50000, peak, 0.05);
    x.resize(70000, 0.0f);
    const std::vector<float> second = pluck(196, kHighRate, 40000, 0.3 * peak, 0.2);
    x.insert(x.end(), second.begin(), second.end());
    return x;
}

// Max and root-mean-square error against the reference.
struct Errors {
    double max = 0, rms = 0;
};

Errors errors(const std::vector<float>& got, const std::vector<long double>& exact) {
    Errors e;
    for (size_t i = 0; i < got.size(); ++i) {
        const double d = static_cast<double>(std::fabs(got[i] - exact[i]));
        e.max = std::max(e.max, d);
        e.rms += d * d;
    }
    e.rms = std::sqrt(e.rms / static_cast<double>(got.size()));
    return e;
}

TEST(WahForms, BlocksOfAnyLengthStayWithinRoundingOfTheSampleBySampleForm) {
    for (double peak : {0.5, 6.0}) {
        const std::vector<float> x = signal(peak);
        for (int32_t block : {1, 7, 64, 100, 512}) {
            PreciseWah precise;
            precise.prepare();
            run(precise, x, block);
            ReferenceWah ref;
            ref.prepare();
            const std::vector<float> want = run(ref, x, block);
            const Errors old = errors(want, precise.out);
            double top = 0;
            for (float v : want)
                top = std::max(top, static_cast<double>(std::fabs(v)));
            std::vector<float> first;
            for (const bool wide : lanepaths::available()) {
                const lanepaths::Use path(wide);
                vn::Wah unit;
                unit.prepare(kHighRate);
                unit.setParams(vn::Wah::kPedal, 0.5f, 0.5f, 0.5f);
                unit.reset();
                const std::vector<float> got = run(unit, x, block);
                // Every path gives the same bits.
                if (first.empty()) first = got;
                ASSERT_EQ(0, std::memcmp(got.data(), first.data(), got.size() * sizeof(float)))
                    << lanepaths::name(wide) << " peak " << peak << " block " << block;
                const Errors now = errors(got, precise.out);
                double apart = 0;
                for (size_t i = 0; i < got.size(); ++i)
                    apart = std::max(apart, static_cast<double>(std::fabs(got[i] - want[i])));
                EXPECT_LE(now.max, old.max) << "peak " << peak << " block " << block;
                EXPECT_LE(now.rms, old.rms) << "peak " << peak << " block " << block;
                EXPECT_TRUE(apart <= 1e-6 * top || apart <= 2 * old.max)
                    << "peak " << peak << " block " << block << ": " << apart << " apart, old error "
                    << old.max << ", top " << top;
            }
        }
    }
}

// The auto mode with its sweep moving every group (the lowest sensitivity keeps it off the toe), at both
// rates the stomps run at, the extreme resonances, a guitar-like and a hot input: the designs made four
// groups at a time and the filter run from each group's first state stay within rounding of the old form.
TEST(WahForms, AMovingAutoSweepStaysWithinRoundingOfTheSampleBySampleForm) {
    struct Case {
        double rate;
        float sens, reso;
        double peak;
        int32_t block;
    };
    const Case cases[] = {{8 * 48000.0, 0.0f, 1.0f, 0.5, 512},
                          {8 * 48000.0, 0.0f, 1.0f, 6.0, 512},
                          {8 * 44100.0, 0.0f, 1.0f, 6.0, 100},
                          {8 * 44100.0, 0.1f, 0.0f, 0.5, 512},
                          {8 * 48000.0, 0.05f, 0.0f, 6.0, 37}};
    for (const Case& c : cases) {
        const std::vector<float> x = signal(c.peak);
        const auto steady = [&](auto& unit) {
            std::vector<float> y = x;
            unit.setParams(vn::Wah::kAuto, 0.5f, c.sens, c.reso);
            for (size_t at = 0; at < y.size(); at += static_cast<size_t>(c.block))
                unit.process(y.data() + at, static_cast<int32_t>(std::min<size_t>(
                                                static_cast<size_t>(c.block), y.size() - at)));
            return y;
        };
        PreciseWah precise;
        precise.rate = c.rate;
        precise.prepare();
        steady(precise);
        ReferenceWah ref;
        ref.rate = c.rate;
        ref.prepare();
        const std::vector<float> want = steady(ref);
        const Errors old = errors(want, precise.out);
        double top = 0;
        for (float v : want)
            top = std::max(top, static_cast<double>(std::fabs(v)));
        std::vector<float> first;
        for (const bool wide : lanepaths::available()) {
            const lanepaths::Use path(wide);
            vn::Wah unit;
            unit.prepare(c.rate);
            const std::vector<float> got = steady(unit);
            if (first.empty()) first = got;
            ASSERT_EQ(0, std::memcmp(got.data(), first.data(), got.size() * sizeof(float)))
                << lanepaths::name(wide) << " rate " << c.rate << " peak " << c.peak;
            const Errors now = errors(got, precise.out);
            double apart = 0;
            for (size_t i = 0; i < got.size(); ++i)
                apart = std::max(apart, static_cast<double>(std::fabs(got[i] - want[i])));
            EXPECT_LE(now.max, old.max) << "rate " << c.rate << " peak " << c.peak << " reso " << c.reso;
            EXPECT_LE(now.rms, old.rms) << "rate " << c.rate << " peak " << c.peak << " reso " << c.reso;
            EXPECT_TRUE(apart <= 1e-6 * top || apart <= 2 * old.max)
                << "rate " << c.rate << " peak " << c.peak << ": " << apart << " apart, old error " << old.max
                << ", top " << top;
        }
    }
}

} // namespace

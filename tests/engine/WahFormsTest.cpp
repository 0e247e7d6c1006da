// The wah's block form against the sample-by-sample form it replaced: the same bits on both lane paths,
// in blocks of any length, with the pedal moving and in auto mode.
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

struct Settings {
    int32_t mode;
    float position, sens, reso;
};

// Runs `unit` over x in calls of `block` samples, the settings changing every so often: the pedal
// rocked heel to toe, auto mode at two sensitivities, the resonance moved.
template <class Unit> std::vector<float> run(Unit& unit, std::vector<float> x, int32_t block) {
    const Settings settings[] = {{vn::Wah::kPedal, 0.2f, 0.5f, 0.5f},
                                 {vn::Wah::kAuto, 0.2f, 0.5f, 0.5f},
                                 {vn::Wah::kPedal, 1.0f, 0.5f, 0.9f},
                                 {vn::Wah::kAuto, 1.0f, 0.1f, 0.2f},
                                 {vn::Wah::kPedal, 0.0f, 0.5f, 0.2f}};
    int calls = 0;
    size_t changed = 0;
    for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block), ++calls) {
        if (at >= changed) {
            const Settings& s = settings[(changed / 20000) % 5];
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

TEST(WahForms, BlocksOfAnyLengthMatchTheSampleBySampleForm) {
    for (const bool wide : lanepaths::available()) {
        const lanepaths::Use path(wide);
        for (double peak : {0.5, 6.0}) {
            const std::vector<float> x = signal(peak);
            for (int32_t block : {1, 7, 64, 100, 512}) {
                vn::Wah unit;
                unit.prepare(kHighRate);
                unit.setParams(vn::Wah::kPedal, 0.5f, 0.5f, 0.5f);
                unit.reset();
                ReferenceWah ref;
                ref.prepare();
                const std::vector<float> got = run(unit, x, block), want = run(ref, x, block);
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = 0; i < got.size(); ++i)
                    ASSERT_EQ(0, std::memcmp(&got[i], &want[i], sizeof(float)))
                        << lanepaths::name(wide) << " peak " << peak << " block " << block << " sample " << i
                        << ": " << got[i] << " vs " << want[i];
            }
        }
    }
}

} // namespace

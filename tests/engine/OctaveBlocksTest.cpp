// The octave runs a block as a pipeline of its filters and divider with the mix in a pass after it; a
// plain form, one sample at a time as the unit is described, must give the same bits on every lane path,
// for blocks of any length, with the mix knobs moving between calls.
#include "LanePaths.h"
#include "ToneTools.h"
#include "dsp/Biquad.h"
#include "dsp/Formulas.h"
#include "dsp/Octave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace tone;

class PlainOctave {
public:
    explicit PlainOctave(double rate) : release_(vn::smoothingCoeff(0.05, rate)) {
        fundamental1_.lowpass(rate, 500.0, 0.707);
        fundamental2_.lowpass(rate, 500.0, 0.707);
        sub1_.lowpass(rate, 380.0, 0.707);
        sub2_.lowpass(rate, 380.0, 0.707);
        upHighpass_.highpass(rate, 90.0, 0.707);
        upLowpass_.lowpass(rate, 5000.0, 0.707);
    }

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
            const float f = fundamental2_.process(fundamental1_.process(x));
            const float level = std::fabs(f);
            envelope_ = level > envelope_ ? level : envelope_ - envelope_ * release_;
            const float t = std::max(1e-5f, 0.2f * envelope_);
            if (armed_ && f > t) {
                sign_ = -sign_;
                armed_ = false;
            } else if (!armed_ && f < -t) {
                armed_ = true;
            }
            const float sub = sub2_.process(sub1_.process(f * sign_));
            const float up = upLowpass_.process(upHighpass_.process(std::fabs(x)));
            dry_ += dryStep;
            sub_ += subStep;
            up_ += upStep;
            buffer[i] = up_ * up + dry_ * x + sub_ * sub;
        }
        dry_ = dryTarget_;
        sub_ = subTarget_;
        up_ = upTarget_;
    }

private:
    vn::Biquad fundamental1_, fundamental2_, sub1_, sub2_, upHighpass_, upLowpass_;
    float release_, envelope_ = 0.0f, sign_ = 1.0f;
    bool armed_ = true;
    float dry_ = 0, sub_ = 0, up_ = 0, dryTarget_ = 0, subTarget_ = 0, upTarget_ = 0;
};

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

TEST(OctaveBlocks, EveryPathGivesThePlainFormsBitsWithTheMixMoving) {
    // Steady knobs, then moves of each gain, up and down, some on consecutive calls.
    const Knobs knobs[] = {{0.6f, 0.3f, 0.8f}, {0.6f, 0.3f, 0.8f},  {0.1f, 0.9f, 0.4f}, {1.0f, 0.0f, 0.0f},
                           {1.0f, 0.0f, 0.0f}, {0.75f, 0.5f, 1.0f}, {0.0f, 1.0f, 0.2f}};
    const int32_t blocks[] = {512, 515, 7, 64, 1500, 16, 15, 1, 512, 33, 1024};
    const std::vector<float> x = input();
    const int32_t n = static_cast<int32_t>(x.size());
    for (bool wide : lanepaths::available()) {
        lanepaths::Use path(wide);
        std::vector<float> y = x, reference = x;
        vn::Octave unit;
        unit.prepare(kHighRate);
        unit.setParams(knobs[0].sub, knobs[0].up, knobs[0].dry);
        unit.reset();
        PlainOctave plain(kHighRate);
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
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(std::memcmp(&y[i], &reference[i], sizeof(float)), 0)
                << lanepaths::name(wide) << ", sample " << i << ": " << y[i] << " vs " << reference[i];
    }
}

} // namespace

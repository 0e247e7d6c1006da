#include "dsp/Octave.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>

namespace vn {

void Octave::prepare(double rate) {
    sampleRate_ = rate;
    fundamental1_.lowpass(rate, 500.0, 0.707);
    fundamental2_.lowpass(rate, 500.0, 0.707);
    sub1_.lowpass(rate, 380.0, 0.707);
    sub2_.lowpass(rate, 380.0, 0.707);
    upHighpass_.highpass(rate, 90.0, 0.707);
    upLowpass_.lowpass(rate, 5000.0, 0.707);
    envRelease_ = smoothingCoeff(0.05, rate);
    reset();
}

void Octave::setParams(float sub, float up, float dry) {
    subTarget_ = 2.0f * sub;
    upTarget_ = 1.6f * up;
    dryTarget_ = dry;
}

void Octave::reset() {
    fundamental1_.reset();
    fundamental2_.reset();
    sub1_.reset();
    sub2_.reset();
    upHighpass_.reset();
    upLowpass_.reset();
    envelope_ = 0.0f;
    sign_ = 1;
    armed_ = true;
    dryGain_ = dryTarget_;
    subGain_ = subTarget_;
    upGain_ = upTarget_;
}

// Two passes per run of up to 256 samples: the fundamental's and the octave-up path's filters first, side by
// side in vector lanes, then the divider, the sub-octave filters and the mix. Every value is worked out by
// the same operations as one sample at a time would, so the result is the same bit for bit.
void Octave::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    using Float2 = BiquadLanes::Float2;
    BiquadLanes first(fundamental1_, upHighpass_), second(fundamental2_, upLowpass_);
    Biquad s1 = sub1_, s2 = sub2_;
    const float inv = 1.0f / static_cast<float>(n);
    const float dryStep = (dryTarget_ - dryGain_) * inv;
    const float subStep = (subTarget_ - subGain_) * inv;
    const float upStep = (upTarget_ - upGain_) * inv;
    float dryGain = dryGain_, subGain = subGain_, upGain = upGain_;
    float env = envelope_;
    const float release = envRelease_;
    float sign = static_cast<float>(sign_);
    bool armed = armed_;
    constexpr int32_t kRun = 256;
    Float2 paths[kRun]; // the fundamental and the octave up
    for (int32_t at = 0; at < n; at += kRun) {
        const int32_t m = std::min(kRun, n - at);
        float* x = buffer + at;
        for (int32_t i = 0; i < m; ++i)
            paths[i] = second.process(first.process(Float2{x[i], std::fabs(x[i])}));
        for (int32_t i = 0; i < m; ++i) {
            const float f = paths[i][0];
            const float level = std::fabs(f);
            if (level > env)
                env = level;
            else
                env -= env * release;
            // Flip on a rise through the threshold, re-arm on the fall below its negative: once per period.
            const float t = std::max(1e-5f, 0.2f * env);
            if (armed && f > t) {
                sign = -sign;
                armed = false;
            } else if (!armed && f < -t) {
                armed = true;
            }
            const float sub = s2.process(s1.process(f * sign));
            dryGain += dryStep;
            subGain += subStep;
            upGain += upStep;
            x[i] = upGain * paths[i][1] + dryGain * x[i] + subGain * sub;
        }
    }
    first.storeTo(fundamental1_, upHighpass_);
    second.storeTo(fundamental2_, upLowpass_);
    sub1_ = s1;
    sub2_ = s2;
    envelope_ = env;
    sign_ = sign > 0.0f ? 1 : -1;
    armed_ = armed;
    dryGain_ = dryTarget_;
    subGain_ = subTarget_;
    upGain_ = upTarget_;
}

} // namespace vn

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

void Octave::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    Biquad f1 = fundamental1_, f2 = fundamental2_, s1 = sub1_, s2 = sub2_;
    Biquad uh = upHighpass_, ul = upLowpass_;
    const float inv = 1.0f / static_cast<float>(n);
    const float dryStep = (dryTarget_ - dryGain_) * inv;
    const float subStep = (subTarget_ - subGain_) * inv;
    const float upStep = (upTarget_ - upGain_) * inv;
    float dryGain = dryGain_, subGain = subGain_, upGain = upGain_;
    float env = envelope_;
    const float release = envRelease_;
    float sign = static_cast<float>(sign_);
    bool armed = armed_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = buffer[i];
        const float f = f2.process(f1.process(x));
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
        const float up = ul.process(uh.process(std::fabs(x)));
        dryGain += dryStep;
        subGain += subStep;
        upGain += upStep;
        buffer[i] = upGain * up + dryGain * x + subGain * sub;
    }
    fundamental1_ = f1;
    fundamental2_ = f2;
    sub1_ = s1;
    sub2_ = s2;
    upHighpass_ = uh;
    upLowpass_ = ul;
    envelope_ = env;
    sign_ = sign > 0.0f ? 1 : -1;
    armed_ = armed;
    dryGain_ = dryTarget_;
    subGain_ = subTarget_;
    upGain_ = upTarget_;
}

} // namespace vn

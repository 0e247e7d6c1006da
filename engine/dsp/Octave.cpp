#include "dsp/Octave.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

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

inline float Octave::Divider::operator()(float f) {
    const float level = std::fabs(f);
    envelope = level > envelope ? level : envelope - envelope * release;
    const float t = std::max(1e-5f, 0.2f * envelope);
    const bool flip = armed && f > t;
    const bool rearm = !armed && f < -t;
    sign = flip ? -sign : sign;
    armed = flip ? false : rearm ? true : armed;
    return f * sign;
}

// One sample at a time, the fundamental's and the octave-up path's filters side by side in vector lanes.
void Octave::perSample(float* buffer, int32_t n, Mix& mix, Divider& divider) {
    using Float2 = BiquadLanes::Float2;
    BiquadLanes first(fundamental1_, upHighpass_), second(fundamental2_, upLowpass_);
    Biquad s1 = sub1_, s2 = sub2_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = buffer[i];
        const Float2 p = second.process(first.process(Float2{x, std::fabs(x)}));
        const float sub = s2.process(s1.process(divider(p[0])));
        buffer[i] = mix(x, p[1], sub);
    }
    first.storeTo(fundamental1_, upHighpass_);
    second.storeTo(fundamental2_, upLowpass_);
    sub1_ = s1;
    sub2_ = s2;
}

// The same as a pipeline: each filter pair works kLag samples behind the one feeding it, so their
// recursions overlap; the sub-octave pair runs its two sections kLag samples apart in the lanes of one
// vector. Every value is what perSample makes of it, bit for bit. m is at least 2 kLag, at most kRun.
void Octave::pipelined(float* buffer, int32_t m, Mix& mixing, Divider& dividing) {
    using Float2 = BiquadLanes::Float2;
    Mix mix = mixing;
    Divider divider = dividing;
    BiquadLanes first(fundamental1_, upHighpass_), second(fundamental2_, upLowpass_), subs(sub1_, sub2_);
    Float2 ahead[kRun];                // the first pair's outputs, waiting for the second
    float upper[kRun];                 // the octave up
    float lower[kLag + kRun + kLag]{}; // the first sub filter's outputs from -kLag on, waiting for the second
    float* x = buffer;
    auto front = [&](int32_t t) { ahead[t] = first.process(Float2{x[t], std::fabs(x[t])}); };
    // The fundamental at u into the divider and the first sub filter; the second sub filter at u - kLag.
    auto middle = [&](int32_t u, float square) {
        const Float2 s = subs.process(Float2{square, lower[u]});
        lower[kLag + u] = s[0];
        return s[1];
    };
    auto fundamental = [&](int32_t u) {
        const Float2 p = second.process(ahead[u]);
        upper[u] = p[1];
        return divider(p[0]);
    };
    auto out = [&](int32_t w, float sub) { x[w] = mix(x[w], upper[w], sub); };
    int32_t t = 0;
    for (; t < kLag; ++t)
        front(t);
    for (; t < 2 * kLag; ++t) {
        front(t);
        middle(t - kLag, fundamental(t - kLag));
    }
    // The second sub filter ran ahead of the block on zeros: back to where it stood.
    subs.s1[1] = sub2_.s1;
    subs.s2[1] = sub2_.s2;
    for (; t < m; ++t) {
        front(t);
        out(t - 2 * kLag, middle(t - kLag, fundamental(t - kLag)));
    }
    for (; t < m + kLag; ++t)
        out(t - 2 * kLag, middle(t - kLag, fundamental(t - kLag)));
    // The first sub filter is done; it runs on over zeros while the second catches up.
    const double firstState1 = subs.s1[0], firstState2 = subs.s2[0];
    for (; t < m + 2 * kLag; ++t)
        out(t - 2 * kLag, middle(t - kLag, 0.0f));
    subs.s1[0] = firstState1;
    subs.s2[0] = firstState2;
    first.storeTo(fundamental1_, upHighpass_);
    second.storeTo(fundamental2_, upLowpass_);
    subs.storeTo(sub1_, sub2_);
    mixing = mix;
    dividing = divider;
}

#pragma GCC push_options
#pragma GCC target("avx2")
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi" // the four-lane vectors never cross a call

// pipelined with the two input pairs in the four lanes of one AVX2 vector: the fundamental's first
// low-pass and the octave-up high-pass at t, their second sections at t - kLag. Each lane does what
// Biquad::process does, so the output is the same bits.
void Octave::pipelinedAvx2(float* buffer, int32_t m, Mix& mixing, Divider& dividing) {
    using Double4 = double __attribute__((vector_size(32)));
    using Float4 = float __attribute__((vector_size(16)));
    using Float2 = BiquadLanes::Float2;
    Mix mix = mixing;
    Divider divider = dividing;
    const Biquad* q[4] = {&fundamental1_, &upHighpass_, &fundamental2_, &upLowpass_};
    Double4 b0, b1, b2, a1, a2, s1, s2;
    for (int32_t k = 0; k < 4; ++k) {
        b0[k] = q[k]->b0;
        b1[k] = q[k]->b1;
        b2[k] = q[k]->b2;
        a1[k] = q[k]->a1;
        a2[k] = q[k]->a2;
        s1[k] = q[k]->s1;
        s2[k] = q[k]->s2;
    }
    BiquadLanes subs(sub1_, sub2_);
    Float2 ahead[kLag + kRun + kLag]{}; // the first sections' outputs from -kLag on, waiting for the second
    float upper[kRun];                  // the octave up
    float lower[kLag + kRun + kLag]{}; // the first sub filter's outputs from -kLag on, waiting for the second
    float* x = buffer;
    // The first sections at t on `in`, the second at t - kLag; gives the fundamental there.
    auto front = [&](int32_t t, float in) {
        const Float2 back = ahead[t];
        const Float4 input{in, std::fabs(in), back[0], back[1]};
        const Double4 v = __builtin_convertvector(input, Double4);
        const Double4 y = b0 * v + s1;
        s1 = b1 * v - a1 * y + s2;
        s2 = b2 * v - a2 * y;
        const Float4 out = __builtin_convertvector(y, Float4);
        ahead[kLag + t] = Float2{out[0], out[1]};
        if (t >= kLag) upper[t - kLag] = out[3];
        return out[2];
    };
    auto middle = [&](int32_t u, float square) {
        const Float2 s = subs.process(Float2{square, lower[u]});
        lower[kLag + u] = s[0];
        return s[1];
    };
    auto out = [&](int32_t w, float sub) { x[w] = mix(x[w], upper[w], sub); };
    int32_t t = 0;
    for (; t < kLag; ++t)
        front(t, x[t]);
    // The second sections ran ahead of the block on zeros: back to where they stood.
    for (int32_t k = 2; k < 4; ++k) {
        s1[k] = q[k]->s1;
        s2[k] = q[k]->s2;
    }
    for (; t < 2 * kLag; ++t)
        middle(t - kLag, divider(front(t, x[t])));
    subs.s1[1] = sub2_.s1;
    subs.s2[1] = sub2_.s2;
    for (; t < m; ++t)
        out(t - 2 * kLag, middle(t - kLag, divider(front(t, x[t]))));
    // The first sections are done; they run on over zeros while the second ones catch up.
    const double first1[2] = {s1[0], s1[1]}, first2[2] = {s2[0], s2[1]};
    for (; t < m + kLag; ++t)
        out(t - 2 * kLag, middle(t - kLag, divider(front(t, 0.0f))));
    const double firstState1 = subs.s1[0], firstState2 = subs.s2[0];
    for (; t < m + 2 * kLag; ++t)
        out(t - 2 * kLag, middle(t - kLag, 0.0f));
    subs.s1[0] = firstState1;
    subs.s2[0] = firstState2;
    subs.storeTo(sub1_, sub2_);
    fundamental1_.s1 = first1[0];
    upHighpass_.s1 = first1[1];
    fundamental1_.s2 = first2[0];
    upHighpass_.s2 = first2[1];
    fundamental2_.s1 = s1[2];
    upLowpass_.s1 = s1[3];
    fundamental2_.s2 = s2[2];
    upLowpass_.s2 = s2[3];
    mixing = mix;
    dividing = divider;
}

#pragma GCC diagnostic pop
#pragma GCC pop_options

void Octave::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    const float inv = 1.0f / static_cast<float>(n);
    Mix mix{dryGain_,
            subGain_,
            upGain_,
            (dryTarget_ - dryGain_) * inv,
            (subTarget_ - subGain_) * inv,
            (upTarget_ - upGain_) * inv};
    Divider divider{envelope_, envRelease_, static_cast<float>(sign_), armed_};
    for (int32_t at = 0; at < n; at += kRun) {
        const int32_t m = std::min(kRun, n - at);
        if (m >= 2 * kLag && lanes::processorHasAvx2())
            pipelinedAvx2(buffer + at, m, mix, divider);
        else if (m >= 2 * kLag)
            pipelined(buffer + at, m, mix, divider);
        else
            perSample(buffer + at, m, mix, divider);
    }
    envelope_ = divider.envelope;
    sign_ = divider.sign > 0.0f ? 1 : -1;
    armed_ = divider.armed;
    dryGain_ = dryTarget_;
    subGain_ = subTarget_;
    upGain_ = upTarget_;
}

} // namespace vn

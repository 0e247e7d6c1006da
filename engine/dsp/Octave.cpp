#include "dsp/Octave.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <immintrin.h>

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

// pipelined with the two input pairs in the four lanes of one AVX2 vector: the fundamental's first
// low-pass and the octave-up high-pass at t, their second sections at t - kLag. The loop keeps only the
// recursions (the input filters, the divider, the sub-octave pair); the three gains are stepped there
// only while they move, and the mix runs after it as a pass eight samples at a time. Each lane does what
// Biquad::process does and the divider and the mix do the scalar forms' operations, so the output is the
// same bits.
template <bool Ramp> void Octave::pipelinedAvx2(float* x, int32_t m, Mix& mixing, Divider& dividing) {
    Biquad* const q[4] = {&fundamental1_, &upHighpass_, &fundamental2_, &upLowpass_};
    auto lanes4 = [&](double Biquad::*c) { return _mm256_setr_pd(q[0]->*c, q[1]->*c, q[2]->*c, q[3]->*c); };
    const __m256d b0 = lanes4(&Biquad::b0), b1 = lanes4(&Biquad::b1), b2 = lanes4(&Biquad::b2);
    const __m256d a1 = lanes4(&Biquad::a1), a2 = lanes4(&Biquad::a2);
    __m256d s1 = lanes4(&Biquad::s1), s2 = lanes4(&Biquad::s2);
    auto lanes2 = [&](double Biquad::*c) { return _mm_setr_pd(sub1_.*c, sub2_.*c); };
    const __m128d c0 = lanes2(&Biquad::b0), c1 = lanes2(&Biquad::b1), c2 = lanes2(&Biquad::b2);
    const __m128d d1 = lanes2(&Biquad::a1), d2 = lanes2(&Biquad::a2);
    __m128d r1 = lanes2(&Biquad::s1), r2 = lanes2(&Biquad::s2);

    // Step t's four outputs at kLag + t; the second sections start on zeros.
    alignas(32) __m128 ahead[kLag + kRun + kLag];
    // The sub pair's step u: the first filter at u and the second at u - kLag, at 2 (kLag + u).
    alignas(32) float pairs[2 * (kLag + kRun + kLag)];
    for (int32_t k = 0; k < kLag; ++k) {
        ahead[k] = _mm_setzero_ps();
        pairs[2 * k] = pairs[2 * k + 1] = 0.0f;
    }
    // The gains of each sample, while they move.
    constexpr int32_t kGains = Ramp ? kRun : 1;
    float dryGains[kGains], subGains[kGains], upGains[kGains];
    Mix mix = mixing;

    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 inputs = _mm_castsi128_ps(_mm_setr_epi32(-1, 0x7fffffff, -1, -1)); // x, |x|
    const __m128 release = _mm_set_ss(dividing.release), fifth = _mm_set_ss(0.2f), floor = _mm_set_ss(1e-5f);
    __m128 envelope = _mm_set_ss(dividing.envelope), polarity = _mm_set_ss(dividing.sign);
    __m128 armed = dividing.armed ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps();

    // The input filters at t on `in`; gives the fundamental at t - kLag in the lowest lane.
    auto front = [&](int32_t t, __m128 in) __attribute__((always_inline)) {
        __m128 v = _mm_and_ps(in, inputs);
        v = _mm_loadh_pi(v, reinterpret_cast<const __m64*>(&ahead[t]));
        const __m256d u = _mm256_cvtps_pd(v);
        const __m256d y = _mm256_add_pd(_mm256_mul_pd(b0, u), s1);
        s1 = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(b1, u), _mm256_mul_pd(a1, y)), s2);
        s2 = _mm256_sub_pd(_mm256_mul_pd(b2, u), _mm256_mul_pd(a2, y));
        const __m128 out = _mm256_cvtpd_ps(y);
        ahead[kLag + t] = out;
        return _mm_movehl_ps(out, out);
    };
    // Divider::operator(), on the lowest lane: the flags are lane masks. The threshold is never below
    // 1e-5, so a rise and a fall never come together and the re-arming needs no test of `armed`.
    auto divide = [&](__m128 f) __attribute__((always_inline)) {
        const __m128 level = _mm_andnot_ps(sign, f);
        const __m128 decay = _mm_sub_ss(envelope, _mm_mul_ss(envelope, release));
        envelope = _mm_blendv_ps(decay, level, _mm_cmp_ss(level, envelope, _CMP_GT_OQ));
        const __m128 t = _mm_max_ss(_mm_mul_ss(fifth, envelope), floor);
        const __m128 rise = _mm_cmp_ss(f, t, _CMP_GT_OQ),
                     fall = _mm_cmp_ss(f, _mm_xor_ps(t, sign), _CMP_LT_OQ);
        const __m128 flip = _mm_and_ps(armed, rise);
        armed = _mm_or_ps(fall, _mm_andnot_ps(rise, armed));
        polarity = _mm_xor_ps(polarity, _mm_and_ps(flip, sign));
        return _mm_mul_ss(f, polarity);
    };
    // The sub pair at u on the square wave.
    auto middle = [&](int32_t u, __m128 square) __attribute__((always_inline)) {
        const __m128d v = _mm_cvtps_pd(_mm_insert_ps(square, _mm_load_ss(&pairs[2 * u]), 0x10));
        const __m128d y = _mm_add_pd(_mm_mul_pd(c0, v), r1);
        r1 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(c1, v), _mm_mul_pd(d1, y)), r2);
        r2 = _mm_sub_pd(_mm_mul_pd(c2, v), _mm_mul_pd(d2, y));
        _mm_storel_pi(reinterpret_cast<__m64*>(&pairs[2 * (kLag + u)]), _mm_cvtpd_ps(y));
    };
    auto gains = [&](int32_t t) __attribute__((always_inline)) {
        if constexpr (Ramp) {
            mix.dry += mix.dryStep;
            mix.sub += mix.subStep;
            mix.up += mix.upStep;
            dryGains[t] = mix.dry;
            subGains[t] = mix.sub;
            upGains[t] = mix.up;
        }
    };

    int32_t t = 0;
    for (; t < kLag; ++t) {
        front(t, _mm_broadcast_ss(&x[t]));
        gains(t);
    }
    // The second sections ran ahead of the block on zeros: back to where they stood.
    s1 = _mm256_blend_pd(s1, lanes4(&Biquad::s1), 0b1100);
    s2 = _mm256_blend_pd(s2, lanes4(&Biquad::s2), 0b1100);
    for (; t < 2 * kLag; ++t) {
        middle(t - kLag, divide(front(t, _mm_broadcast_ss(&x[t]))));
        gains(t);
    }
    r1 = _mm_blend_pd(r1, lanes2(&Biquad::s1), 0b10);
    r2 = _mm_blend_pd(r2, lanes2(&Biquad::s2), 0b10);
    for (; t < m; ++t) {
        middle(t - kLag, divide(front(t, _mm_broadcast_ss(&x[t]))));
        gains(t);
    }
    // The first sections are done; they run on over zeros while the second ones catch up.
    const __m256d first1 = s1, first2 = s2;
    for (; t < m + kLag; ++t)
        middle(t - kLag, divide(front(t, _mm_setzero_ps())));
    const __m128d subFirst1 = r1, subFirst2 = r2;
    for (; t < m + 2 * kLag; ++t)
        middle(t - kLag, _mm_setzero_ps());
    s1 = _mm256_blend_pd(s1, first1, 0b0011);
    s2 = _mm256_blend_pd(s2, first2, 0b0011);
    r1 = _mm_blend_pd(r1, subFirst1, 0b01);
    r2 = _mm_blend_pd(r2, subFirst2, 0b01);
    alignas(32) double state[4];
    _mm256_store_pd(state, s1);
    for (int32_t k = 0; k < 4; ++k)
        q[k]->s1 = state[k];
    _mm256_store_pd(state, s2);
    for (int32_t k = 0; k < 4; ++k)
        q[k]->s2 = state[k];
    sub1_.s1 = r1[0];
    sub2_.s1 = r1[1];
    sub1_.s2 = r2[0];
    sub2_.s2 = r2[1];
    dividing.envelope = _mm_cvtss_f32(envelope);
    dividing.sign = _mm_cvtss_f32(polarity);
    dividing.armed = _mm_movemask_ps(armed) & 1;

    // The mix: up * upper + dry * x + sub * lower, the octave up in lane 3 of ahead[2 kLag + w] and the
    // sub octave in the second of pairs[2 (2 kLag + w)]. Steady gains are the first step's throughout.
    if constexpr (!Ramp) {
        mix.dry += mix.dryStep;
        mix.sub += mix.subStep;
        mix.up += mix.upStep;
    }
    const __m256 dry8 = _mm256_set1_ps(mix.dry), sub8 = _mm256_set1_ps(mix.sub), up8 = _mm256_set1_ps(mix.up);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int32_t w = 0;
    for (; w + 8 <= m; w += 8) {
        const float* o = reinterpret_cast<const float*>(&ahead[2 * kLag + w]);
        const __m256 p = _mm256_unpackhi_ps(_mm256_load_ps(o), _mm256_load_ps(o + 8));
        const __m256 r = _mm256_unpackhi_ps(_mm256_load_ps(o + 16), _mm256_load_ps(o + 24));
        const __m256 upper = _mm256_permutevar8x32_ps(
            _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(p), _mm256_castps_pd(r))), order);
        const float* s = &pairs[2 * (2 * kLag + w)];
        const __m256 lower = _mm256_castpd_ps(_mm256_permute4x64_pd(
            _mm256_castps_pd(_mm256_shuffle_ps(_mm256_load_ps(s), _mm256_load_ps(s + 8), 0xdd)), 0xd8));
        __m256 dry = dry8, sub = sub8, up = up8;
        if constexpr (Ramp) {
            dry = _mm256_loadu_ps(&dryGains[w]);
            sub = _mm256_loadu_ps(&subGains[w]);
            up = _mm256_loadu_ps(&upGains[w]);
        }
        const __m256 sum =
            _mm256_add_ps(_mm256_mul_ps(up, upper), _mm256_mul_ps(dry, _mm256_loadu_ps(&x[w])));
        _mm256_storeu_ps(&x[w], _mm256_add_ps(sum, _mm256_mul_ps(sub, lower)));
    }
    for (; w < m; ++w) {
        const float dry = Ramp ? dryGains[w] : mix.dry, sub = Ramp ? subGains[w] : mix.sub;
        const float up = Ramp ? upGains[w] : mix.up;
        x[w] = up * ahead[2 * kLag + w][3] + dry * x[w] + sub * pairs[2 * (2 * kLag + w) + 1];
    }
    mixing = mix;
}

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
        if (m >= 2 * kLag && lanes::wide) {
            if (mix.dryStep == 0.0f && mix.subStep == 0.0f && mix.upStep == 0.0f)
                pipelinedAvx2<false>(buffer + at, m, mix, divider);
            else
                pipelinedAvx2<true>(buffer + at, m, mix, divider);
        } else if (m >= 2 * kLag)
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

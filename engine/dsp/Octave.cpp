#include "dsp/Octave.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <utility>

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

// The divider for samples [from, to) of the fundamental, at most 64, in passes: the thresholds and both
// comparisons eight samples at a time, then the flips of the whole run as bits. The threshold is never
// below 1e-5, so a rise and a fall never come together: `armed` after a sample is set by a fall, cleared by
// a rise, and otherwise what it was; the sign flips on a rise while armed. Writes the square wave.
template <class Divider>
[[gnu::always_inline]] inline void divideRun(const float* fundamental, const float* envelope, float* square,
                                             int32_t from, int32_t to, Divider& divider) {
    const __m256 sign = _mm256_set1_ps(-0.0f), fifth = _mm256_set1_ps(0.2f), floor = _mm256_set1_ps(1e-5f);
    uint64_t rises = 0, falls = 0;
    for (int32_t u = from, k = 0; u < to; u += 8, k += 8) {
        const __m256 f = _mm256_loadu_ps(&fundamental[u]);
        const __m256 t = _mm256_max_ps(_mm256_mul_ps(fifth, _mm256_loadu_ps(&envelope[u])), floor);
        rises |= static_cast<uint64_t>(_mm256_movemask_ps(_mm256_cmp_ps(f, t, _CMP_GT_OQ))) << k;
        falls |=
            static_cast<uint64_t>(_mm256_movemask_ps(_mm256_cmp_ps(f, _mm256_xor_ps(t, sign), _CMP_LT_OQ)))
            << k;
    }
    const int32_t n = to - from;
    const uint64_t armedBefore = divider.armed ? uint64_t{1} : uint64_t{0};
    // Quiet samples keep the state: a carry entering a run of them from a fall (or from an armed start)
    // marks the whole run armed.
    const uint64_t quiet = ~(rises | falls);
    const uint64_t carry = (falls << 1) | armedBefore;
    const uint64_t armed = falls | (quiet & ~(quiet + carry));
    uint64_t negative = ((armed << 1) | armedBefore) & rises; // the flips, then the sign's running parity
    negative ^= negative << 1;
    negative ^= negative << 2;
    negative ^= negative << 4;
    negative ^= negative << 8;
    negative ^= negative << 16;
    negative ^= negative << 32;
    if (divider.sign < 0.0f) negative = ~negative;
    const __m256i bit = _mm256_setr_epi32(31, 30, 29, 28, 27, 26, 25, 24);
    const __m256 one = _mm256_set1_ps(1.0f);
    for (int32_t u = from, k = 0; u < to; u += 8, k += 8) {
        const __m256i bits = _mm256_sllv_epi32(_mm256_set1_epi32(static_cast<int32_t>(negative >> k)), bit);
        const __m256 polarity = _mm256_or_ps(one, _mm256_and_ps(_mm256_castsi256_ps(bits), sign));
        _mm256_storeu_ps(&square[u], _mm256_mul_ps(_mm256_loadu_ps(&fundamental[u]), polarity));
    }
    divider.armed = (armed >> (n - 1)) & 1;
    divider.sign = (negative >> (n - 1)) & 1 ? -1.0f : 1.0f;
}

// pipelined with the two input pairs in the four lanes of one AVX2 vector: the fundamental's first
// low-pass and the octave-up high-pass at t, their second sections at t - kLag. The loop keeps only the
// recursions: the input filters, the envelope and the sub-octave pair, which runs kDivide samples further
// behind so that the divider can work the runs in between as passes (divideRun). The three gains are
// stepped there only while they move, and the mix runs after it as a pass eight samples at a time. Each
// lane does what Biquad::process does and the divider and the mix do the scalar forms' operations, so the
// output is the same bits. m is a multiple of 8, at least 2 kLag, at most kRun.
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
    alignas(32) float fundamentals[kRun], envelopes[kRun], squares[kRun];
    // The gains of each sample, while they move.
    constexpr int32_t kGains = Ramp ? kRun : 1;
    float dryGains[kGains], subGains[kGains], upGains[kGains];
    Mix mix = mixing;

    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 inputs = _mm_castsi128_ps(_mm_setr_epi32(-1, 0x7fffffff, -1, -1)); // x, |x|
    const __m128 release = _mm_set_ss(dividing.release);
    __m128 envelope = _mm_set_ss(dividing.envelope);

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
    // The envelope of the fundamental at u, kept with it for the divider.
    auto follow = [&](int32_t u, __m128 f) __attribute__((always_inline)) {
        const __m128 level = _mm_andnot_ps(sign, f);
        const __m128 decay = _mm_sub_ss(envelope, _mm_mul_ss(envelope, release));
        envelope = _mm_blendv_ps(decay, level, _mm_cmp_ss(level, envelope, _CMP_GT_OQ));
        _mm_store_ss(&fundamentals[u], f);
        _mm_store_ss(&envelopes[u], envelope);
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
    // Steps [from, to). Front: 1 the input filters on x, 2 and the envelope, 3 on zeros with the envelope.
    // Subs: 1 the sub pair on the square wave at t - kLag - kDivide, 2 on zeros.
    auto steps = [&]<int Front, int Subs>(int32_t from, int32_t to) __attribute__((always_inline)) {
#pragma GCC unroll 2
        for (int32_t t = from; t < to; ++t) {
            if constexpr (Front != 0) {
                const __m128 f = front(t, Front == 3 ? _mm_setzero_ps() : _mm_broadcast_ss(&x[t]));
                if constexpr (Front != 1) follow(t - kLag, f);
                if constexpr (Front != 3) gains(t);
            }
            if constexpr (Subs != 0) {
                const int32_t u = t - kLag - kDivide;
                middle(u, Subs == 1 ? _mm_load_ss(&squares[u]) : _mm_setzero_ps());
            }
        }
    };
    auto run = [&](int32_t from, int32_t to) {
        const int front = from < kLag ? 1 : from < m ? 2 : from < m + kLag ? 3 : 0;
        const int subs = from < kLag + kDivide           ? 0
                         : from < m + kLag + kDivide     ? 1
                         : from < m + 2 * kLag + kDivide ? 2
                                                         : 0;
        [&]<int... K>(std::integer_sequence<int, K...>) {
            ((front * 3 + subs == K ? (steps.template operator()<K / 3, K % 3>(from, to), 0) : 0), ...);
        }
        (std::make_integer_sequence<int, 12>{});
    };

    // Where a step range ends (all multiples of 8): a pass of the divider, a state put back, or a change of
    // what runs.
    const int32_t end = m + 2 * kLag + kDivide;
    uint64_t marks[(kRun + 2 * kLag + kDivide) / 512 + 1] = {};
    auto mark = [&](int32_t t) { marks[t / 512] |= uint64_t{1} << (t / 8 % 64); };
    for (int32_t t : {kLag, m, m + kLag, 2 * kLag + kDivide, m + kLag + kDivide, end})
        mark(t);
    for (int32_t t = kLag + kDivide; t - kLag - kDivide < m; t += kDivide)
        mark(t);
    __m256d first1 = s1, first2 = s2;
    __m128d subFirst1 = r1, subFirst2 = r2;
    for (int32_t t = 0; t < end;) {
        int32_t k = t / 8 + 1;
        uint64_t later = marks[k / 64] >> (k % 64);
        if (later == 0) {
            k = (k / 64 + 1) * 64;
            later = marks[k / 64];
        }
        const int32_t next = 8 * (k + __builtin_ctzll(later));
        run(t, next);
        t = next;
        if (t == kLag) {
            // The second sections ran ahead of the block on zeros: back to where they stood.
            s1 = _mm256_blend_pd(s1, lanes4(&Biquad::s1), 0b1100);
            s2 = _mm256_blend_pd(s2, lanes4(&Biquad::s2), 0b1100);
        }
        if (t == m) {
            // The first sections are done; they run on over zeros while the second ones catch up.
            first1 = s1;
            first2 = s2;
        }
        if (t == 2 * kLag + kDivide) {
            r1 = _mm_blend_pd(r1, lanes2(&Biquad::s1), 0b10);
            r2 = _mm_blend_pd(r2, lanes2(&Biquad::s2), 0b10);
        }
        if (t == m + kLag + kDivide) {
            subFirst1 = r1;
            subFirst2 = r2;
        }
        const int32_t u = t - kLag;
        if (u > 0 && u % kDivide == 0 && u - kDivide < m)
            divideRun(fundamentals, envelopes, squares, u - kDivide, std::min(u, m), dividing);
    }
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

    // The mix: up * upper + dry * x + sub * lower, the octave up in lane 3 of ahead[2 kLag + w] and the
    // sub octave in the second of pairs[2 (2 kLag + w)]. Steady gains are the first step's throughout.
    if constexpr (!Ramp) {
        mix.dry += mix.dryStep;
        mix.sub += mix.subStep;
        mix.up += mix.upStep;
    }
    const __m256 dry8 = _mm256_set1_ps(mix.dry), sub8 = _mm256_set1_ps(mix.sub), up8 = _mm256_set1_ps(mix.up);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int32_t w = 0; w < m; w += 8) {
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
        const int32_t length = std::min(kRun, n - at);
        if (length >= 2 * kLag && lanes::wide) {
            // Whole groups of eight here, the rest one at a time.
            const int32_t rest = length % 8, m = length - rest;
            if (mix.dryStep == 0.0f && mix.subStep == 0.0f && mix.upStep == 0.0f)
                pipelinedAvx2<false>(buffer + at, m, mix, divider);
            else
                pipelinedAvx2<true>(buffer + at, m, mix, divider);
            if (rest > 0) perSample(buffer + at + m, rest, mix, divider);
        } else if (length >= 2 * kLag)
            pipelined(buffer + at, length, mix, divider);
        else
            perSample(buffer + at, length, mix, divider);
    }
    envelope_ = divider.envelope;
    sign_ = divider.sign > 0.0f ? 1 : -1;
    armed_ = divider.armed;
    dryGain_ = dryTarget_;
    subGain_ = subTarget_;
    upGain_ = upTarget_;
}

} // namespace vn

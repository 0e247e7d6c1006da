#include "dsp/Octave.h"

#include "dsp/Biquad.h"
#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace vn {

double Octave::Poles::lowpass(double rate, double f, double q) {
    Biquad design;
    design.lowpass(rate, f, q);
    a1 = design.a1;
    a2 = design.a2;
    return design.b0;
}

double Octave::Poles::highpass(double rate, double f, double q) {
    Biquad design;
    design.highpass(rate, f, q);
    a1 = design.a1;
    a2 = design.a2;
    return design.b0;
}

void Octave::prepare(double rate) {
    sampleRate_ = rate;
    const double fundamental = fundamental1_.lowpass(rate, 500.0, 0.707);
    fundamental2_.lowpass(rate, 500.0, 0.707);
    const double sub = sub1_.lowpass(rate, 380.0, 0.707);
    sub2_.lowpass(rate, 380.0, 0.707);
    const double high = upHighpass_.highpass(rate, 90.0, 0.707);
    const double low = upLowpass_.lowpass(rate, 5000.0, 0.707);
    fundamentalZeros_ = fundamental * fundamental;
    subZeros_ = sub * sub;
    upZeros_ = high * low;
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
    std::fill(std::begin(inputs_), std::end(inputs_), 0.0);
    std::fill(std::begin(squares_), std::end(squares_), 0.0);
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

namespace {

// Two recursions side by side in the lanes of one vector.
struct PolesPair {
    using Double2 = double __attribute__((vector_size(16)));
    Double2 a1, a2, y1, y2;

    PolesPair(const Octave::Poles& p, const Octave::Poles& q)
        : a1{p.a1, q.a1}, a2{p.a2, q.a2}, y1{p.y1, q.y1}, y2{p.y2, q.y2} {}

    Double2 step(Double2 u) { return Octave::Poles::step(u, y1, y2, a1, a2); }

    void storeTo(Octave::Poles& p, Octave::Poles& q) const {
        p.y1 = y1[0];
        p.y2 = y2[0];
        q.y1 = y1[1];
        q.y2 = y2[1];
    }
};

// Slides a history of four, the newest last, on by one.
inline void slide(double (&history)[4], double newest) {
    history[0] = history[1];
    history[1] = history[2];
    history[2] = history[3];
    history[3] = newest;
}

} // namespace

// One sample at a time, the fundamental's and the octave-up path's recursions side by side in vector
// lanes.
void Octave::perSample(float* buffer, int32_t n, Mix& mix, Divider& divider) {
    using Double2 = PolesPair::Double2;
    PolesPair first(fundamental1_, upHighpass_), second(fundamental2_, upLowpass_);
    Poles s1 = sub1_, s2 = sub2_;
    const double* in = inputs_;
    const double* sq = squares_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = buffer[i];
        const double x0 = x;
        const double fundamental =
            Zeros::lowpasses(x0, in[3], in[2], in[1], in[0], fundamentalZeros_, 4.0, 6.0);
        const double up = Zeros::bandpass(std::fabs(x0), std::fabs(in[2]), std::fabs(in[0]), upZeros_);
        slide(inputs_, x0);
        const Double2 p = second.step(first.step(Double2{fundamental, up}));
        const double square = divider(static_cast<float>(p[0]));
        const double sub = Zeros::lowpasses(square, sq[3], sq[2], sq[1], sq[0], subZeros_, 4.0, 6.0);
        slide(squares_, square);
        const float lower = static_cast<float>(s2.process(s1.process(sub)));
        buffer[i] = mix(x, static_cast<float>(p[1]), lower);
    }
    first.storeTo(fundamental1_, upHighpass_);
    second.storeTo(fundamental2_, upLowpass_);
    sub1_ = s1;
    sub2_ = s2;
}

#pragma GCC push_options
#pragma GCC target("avx2")

// The even and the odd lanes of sixteen floats.
[[gnu::always_inline]] inline __m256 evenLanes(const float* p) {
    const __m256 v = _mm256_shuffle_ps(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8), 0x88);
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0xd8));
}

[[gnu::always_inline]] inline __m256 oddLanes(const float* p) {
    const __m256 v = _mm256_shuffle_ps(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8), 0xdd);
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0xd8));
}

// The divider for samples [from, to) of the fundamental, at most 64, in passes: the thresholds and both
// comparisons eight samples at a time, then the flips of the whole run as bits. The threshold is never
// below 1e-5, so a rise and a fall never come together: `armed` after a sample is set by a fall, cleared by
// a rise, and otherwise what it was; the sign flips on a rise while armed. Writes the square wave, the
// fundamental with its sign bit flipped where the wave is negative, widened to float64 for the filters
// after it. The fundamental is in the even lanes of `tracked`.
template <class Divider>
[[gnu::always_inline]] inline void divideRun(const float* tracked, const float* envelope, double* square,
                                             int32_t from, int32_t to, Divider& divider) {
    const __m256 sign = _mm256_set1_ps(-0.0f), fifth = _mm256_set1_ps(0.2f), floor = _mm256_set1_ps(1e-5f);
    uint64_t rises = 0, falls = 0;
    __m256 fundamental[8];
    for (int32_t u = from, k = 0; u < to; u += 8, k += 8) {
        const __m256 f = fundamental[k / 8] = evenLanes(&tracked[2 * u]);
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
    for (int32_t u = from, k = 0; u < to; u += 8, k += 8) {
        const __m256i bits = _mm256_sllv_epi32(_mm256_set1_epi32(static_cast<int32_t>(negative >> k)), bit);
        const __m256 wave = _mm256_xor_ps(fundamental[k / 8], _mm256_and_ps(_mm256_castsi256_ps(bits), sign));
        _mm256_storeu_pd(&square[u], _mm256_cvtps_pd(_mm256_castps256_ps128(wave)));
        _mm256_storeu_pd(&square[u + 4], _mm256_cvtps_pd(_mm256_extractf128_ps(wave, 1)));
    }
    divider.armed = (armed >> (n - 1)) & 1;
    divider.sign = (negative >> (n - 1)) & 1 ? -1.0f : 1.0f;
}

// perSample as a pipeline. The zeros are passes: the input's before the loop, the square wave's after each
// pass of the divider. The loop keeps only the recursions: the fundamental's first and the octave-up
// path's first at t and their second ones at t - kLag in the four lanes of one AVX2 vector, the envelope,
// and the sub-octave pair, which runs its two kLag apart in the lanes of one vector and kDivide samples
// further behind, so that the divider can work the runs in between as passes (divideRun). The three gains
// are stepped there only while they move, and the mix runs after it as a pass eight samples at a time.
// Each lane does perSample's operations in its order, so the output is perSample's, bit for bit. m is a
// multiple of 8, at least 2 kLag, at most kRun.
template <bool Ramp> void Octave::pipelinedAvx2(float* x, int32_t m, Mix& mixing, Divider& dividing) {
    Poles* const q[4] = {&fundamental1_, &upHighpass_, &fundamental2_, &upLowpass_};
    auto lanes4 = [&](double Poles::*c) { return _mm256_setr_pd(q[0]->*c, q[1]->*c, q[2]->*c, q[3]->*c); };
    const __m256d a1 = lanes4(&Poles::a1), a2 = lanes4(&Poles::a2);
    __m256d y1 = lanes4(&Poles::y1), y2 = lanes4(&Poles::y2);
    auto lanes2 = [&](double Poles::*c) { return _mm_setr_pd(sub1_.*c, sub2_.*c); };
    const __m128d c1 = lanes2(&Poles::a1), c2 = lanes2(&Poles::a2);
    __m128d v1 = lanes2(&Poles::y1), v2 = lanes2(&Poles::y2);
    const __m256d four = _mm256_set1_pd(4.0), six = _mm256_set1_pd(6.0);

    // The input widened to float64 at 8 + t, after the last four of the block before; then the input
    // pair's zeros, the fundamental's and the octave up's of t side by side at 2 t.
    alignas(32) double wide[8 + kRun];
    alignas(32) double zeros[2 * kRun];
    _mm256_store_pd(&wide[4], _mm256_loadu_pd(inputs_));
    for (int32_t t = 0; t < m; t += 4)
        _mm256_store_pd(&wide[8 + t], _mm256_cvtps_pd(_mm_loadu_ps(&x[t])));
    {
        const __m256d gain = _mm256_set1_pd(fundamentalZeros_), upGain = _mm256_set1_pd(upZeros_);
        const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
        for (int32_t t = 0; t < m; t += 4) {
            const double* w = &wide[8 + t];
            const __m256d x0 = _mm256_load_pd(w), x2 = _mm256_loadu_pd(w - 2), x4 = _mm256_load_pd(w - 4);
            const __m256d f =
                Zeros::lowpasses(x0, _mm256_loadu_pd(w - 1), x2, _mm256_loadu_pd(w - 3), x4, gain, four, six);
            const __m256d up = Zeros::bandpass(_mm256_and_pd(x0, magnitude), _mm256_and_pd(x2, magnitude),
                                               _mm256_and_pd(x4, magnitude), upGain);
            const __m256d lo = _mm256_unpacklo_pd(f, up), hi = _mm256_unpackhi_pd(f, up);
            _mm256_store_pd(&zeros[2 * t], _mm256_permute2f128_pd(lo, hi, 0x20));
            _mm256_store_pd(&zeros[2 * t + 4], _mm256_permute2f128_pd(lo, hi, 0x31));
        }
    }
    _mm256_storeu_pd(inputs_, _mm256_load_pd(&wide[4 + m]));
    // The first recursions' outputs of the last kLag steps, waiting for the second ones, which start on
    // zeros: the front's at 2 k for the step k in a group, the sub pair's at 2 (kLag + k). Reached through a
    // pointer the compiler does not follow, so that a slot is one store and one load a step rather than a
    // copy in registers spilled beside the array.
    static_assert(kLag == 8); // a group of steps is the envelope's group of eight
    alignas(16) double ringSlots[4 * kLag] = {};
    double* rings = ringSlots;
    asm("" : "+r"(rings));
    // The fundamental and the octave up of u at 2 u, and the envelope; the sub octave of u at kLag + u.
    alignas(32) float tracked[2 * kRun], envelopes[kRun];
    alignas(32) double lowers[kLag + kRun];
    // The square wave at 8 + u after the last four of the block before, and its zeros at u.
    alignas(32) double squares[8 + kRun], subs[kRun];
    _mm256_store_pd(&squares[4], _mm256_loadu_pd(squares_));
    // The gains of each sample, while they move.
    constexpr int32_t kGains = Ramp ? kRun : 1;
    float dryGains[kGains], subGains[kGains], upGains[kGains];
    Mix mix = mixing;

    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 release = _mm_set_ss(dividing.release);
    __m128 envelope = _mm_set_ss(dividing.envelope);

    // The first recursions at a step on `in` (the input pair's zeros), ring its place in the rings; gives
    // the fundamental of kLag steps before in the lowest lane.
    auto front = [&](int32_t ring, __m128d in) __attribute__((always_inline)) {
        double* const slot = &rings[2 * ring];
        const __m256d u = _mm256_insertf128_pd(_mm256_castpd128_pd256(in), _mm_load_pd(slot), 1);
        const __m256d y = Poles::step(u, y1, y2, a1, a2);
        _mm_store_pd(slot, _mm256_castpd256_pd128(y));
        const __m128 out = _mm256_cvtpd_ps(y);
        return _mm_movehl_ps(out, out);
    };
    // The envelope of the fundamental at u, kept with it for the divider. Each step takes it as falling by
    // its release, so that a step waits on the one before for one product and one subtraction, not for the
    // choice as well; `reached` marks a level above it, and `settle` then works the group of eight again one
    // sample at a time from where it started. Either way the envelope has the per-sample form's bits.
    __m128 start = envelope, reached = _mm_setzero_ps();
    auto follow = [&](int32_t u, __m128 f) __attribute__((always_inline)) {
        const __m128 level = _mm_andnot_ps(sign, f);
        reached = _mm_or_ps(reached, _mm_cmp_ss(level, envelope, _CMP_GT_OQ));
        envelope = _mm_sub_ss(envelope, _mm_mul_ss(envelope, release));
        _mm_storel_pi(reinterpret_cast<__m64*>(&tracked[2 * u]), f);
        _mm_store_ss(&envelopes[u], envelope);
    };
    // After the group of eight from u.
    auto settle = [&](int32_t u) __attribute__((always_inline)) {
        if (__builtin_expect(_mm_cvtsi128_si32(_mm_castps_si128(reached)) != 0, 0)) {
            envelope = start;
            for (int32_t j = 0; j < 8; ++j) {
                const __m128 level = _mm_andnot_ps(sign, _mm_load_ss(&tracked[2 * (u + j)]));
                const __m128 decay = _mm_sub_ss(envelope, _mm_mul_ss(envelope, release));
                envelope = _mm_blendv_ps(decay, level, _mm_cmp_ss(level, envelope, _CMP_GT_OQ));
                _mm_store_ss(&envelopes[u + j], envelope);
            }
            reached = _mm_setzero_ps();
        }
        start = envelope;
    };
    // The sub pair at u on the square wave's zeros (in the lowest lane).
    auto middle = [&](int32_t u, int32_t ring, __m128d in) __attribute__((always_inline)) {
        double* const slot = &rings[2 * (kLag + ring)];
        const __m128d v = _mm_loadh_pd(in, slot);
        const __m128d y = Poles::step(v, v1, v2, c1, c2);
        _mm_store_pd(slot, y);
        _mm_storeh_pd(&lowers[u], y);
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
    // Steps [from, to). Front: 1 the input sections on x, 2 and the envelope, 3 on zeros with the envelope.
    // Subs: 1 the sub pair on the square wave at t - kLag - kDivide, 2 on zeros.
    // Whole groups of kLag steps, so that each step's place in the rings is its place in the group; the
    // steady part of the block, the front with the envelope and the sub pair, is unrolled by the group.
    auto steps = [&]<int Front, int Subs>(int32_t from, int32_t to) __attribute__((always_inline)) {
        auto step = [&](int32_t t, int32_t k) __attribute__((always_inline)) {
            if constexpr (Front != 0) {
                const __m128 f = front(k, Front == 3 ? _mm_setzero_pd() : _mm_load_pd(&zeros[2 * t]));
                if constexpr (Front != 1) follow(t - kLag, f);
                if constexpr (Front != 3) gains(t);
            }
            if constexpr (Subs != 0) {
                const int32_t u = t - kLag - kDivide;
                middle(u, k, Subs == 1 ? _mm_load_sd(&subs[u]) : _mm_setzero_pd());
            }
        };
        for (int32_t group = from; group < to; group += kLag) {
            if constexpr (Front == 2 && Subs == 1) {
#pragma GCC unroll 8
                for (int32_t k = 0; k < kLag; ++k)
                    step(group + k, k);
            } else {
#pragma GCC unroll 1
                for (int32_t k = 0; k < kLag; ++k)
                    step(group + k, k);
            }
            if constexpr (Front >= 2) settle(group - kLag);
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
    __m256d first[2] = {y1, y2};
    __m128d subFirst[2] = {v1, v2};
    const __m256d subGain = _mm256_set1_pd(subZeros_);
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
            y1 = _mm256_blend_pd(y1, lanes4(&Poles::y1), 0b1100);
            y2 = _mm256_blend_pd(y2, lanes4(&Poles::y2), 0b1100);
        }
        if (t == m) {
            // The first sections are done; they run on over zeros while the second ones catch up.
            first[0] = y1;
            first[1] = y2;
        }
        if (t == 2 * kLag + kDivide) {
            v1 = _mm_blend_pd(v1, lanes2(&Poles::y1), 0b10);
            v2 = _mm_blend_pd(v2, lanes2(&Poles::y2), 0b10);
        }
        if (t == m + kLag + kDivide) {
            subFirst[0] = v1;
            subFirst[1] = v2;
        }
        const int32_t u = t - kLag;
        if (u > 0 && u % kDivide == 0 && u - kDivide < m) {
            const int32_t from = u - kDivide, to = std::min(u, m);
            divideRun(tracked, envelopes, &squares[8], from, to, dividing);
            for (int32_t k = from; k < to; k += 4) {
                const double* w = &squares[8 + k];
                _mm256_store_pd(&subs[k], Zeros::lowpasses(_mm256_load_pd(w), _mm256_loadu_pd(w - 1),
                                                           _mm256_loadu_pd(w - 2), _mm256_loadu_pd(w - 3),
                                                           _mm256_load_pd(w - 4), subGain, four, six));
            }
        }
    }
    const __m256d state[2] = {_mm256_blend_pd(y1, first[0], 0b0011), _mm256_blend_pd(y2, first[1], 0b0011)};
    double Poles::*const members[2] = {&Poles::y1, &Poles::y2};
    const __m128d subState[2] = {_mm_blend_pd(v1, subFirst[0], 0b01), _mm_blend_pd(v2, subFirst[1], 0b01)};
    for (int32_t j = 0; j < 2; ++j) {
        alignas(32) double lane[4];
        _mm256_store_pd(lane, state[j]);
        for (int32_t k = 0; k < 4; ++k)
            q[k]->*members[j] = lane[k];
        sub1_.*members[j] = subState[j][0];
        sub2_.*members[j] = subState[j][1];
    }
    _mm256_storeu_pd(squares_, _mm256_load_pd(&squares[4 + m]));
    dividing.envelope = _mm_cvtss_f32(envelope);

    // The mix: up * upper + dry * x + sub * lower, the octave up in the odd lanes of tracked and the sub
    // octave in lowers from kLag on, rounded to float. Steady gains are the first step's throughout.
    if constexpr (!Ramp) {
        mix.dry += mix.dryStep;
        mix.sub += mix.subStep;
        mix.up += mix.upStep;
    }
    const __m256 dry8 = _mm256_set1_ps(mix.dry), sub8 = _mm256_set1_ps(mix.sub), up8 = _mm256_set1_ps(mix.up);
    for (int32_t w = 0; w < m; w += 8) {
        const __m256 upper = oddLanes(&tracked[2 * w]);
        const __m256 lower = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_load_pd(&lowers[kLag + w + 4])),
                                             _mm256_cvtpd_ps(_mm256_load_pd(&lowers[kLag + w])));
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
        } else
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

// A linear system of up to four states (a cascade of one-poles and sections as one system), float in and
// out, float64 inside, run eight samples a step: with its per-sample step s' = A s + B x, y = C s + D x,
// eight outputs and the state eight samples on come straight from the state and the eight inputs, so only
// the state's own step recurs from step to step. The same filter as running it one sample at a time,
// differing by rounding only.
#pragma once

#include "dsp/Lanes.h"

#include <cstdint>

#if VN_HAVE_WIDE
#include <immintrin.h>
#endif

namespace vn {

template <int N> struct LinearSteps {
    static_assert(N >= 1 && N <= 4);
    using Double4 = double __attribute__((vector_size(32)));

    // The per-sample form, for what is left after the whole steps.
    double a[N][N] = {}, b[N] = {}, c[N] = {}, d = 0;
    // The eight-sample form, each vector for four consecutive samples (or the four states).
    Double4 fromState[N][2] = {}; // y[0..3] and y[4..7]'s share of state i: C A^k e_i
    Double4 lowResponse[4] = {};  // y[0..3]'s share of x[j]: h[k - j], zero where k < j
    Double4 highResponse[8] = {}; // y[4..7]'s share of x[j]
    Double4 toState[8] = {};      // the new state's share of x[j]: A^(7 - j) B
    Double4 ownStep[N] = {};      // the new state's share of state i: A^8 e_i

    // Works the tables out from `step(s, x)`, the system's per-sample step on doubles: it moves the states
    // s[0..N-1] one sample on and returns the output. It must be linear. (Cheap enough for every slice
    // a knob moves in: a few hundred multiply-adds.)
    template <class Step> void design(Step&& step) {
        double A[N][N], B[N], C[N], D = 0;
        for (int i = 0; i <= N; ++i) {
            double s[N] = {};
            if (i < N) s[i] = 1;
            const double y = step(s, i < N ? 0.0 : 1.0);
            for (int r = 0; r < N; ++r)
                (i < N ? A[r][i] : B[r]) = s[r];
            (i < N ? C[i] : D) = y;
        }
        for (int r = 0; r < N; ++r) {
            for (int k = 0; k < N; ++k)
                a[r][k] = A[r][k];
            b[r] = B[r];
            c[r] = C[r];
        }
        d = D;
        // Rows C A^k (k = 0..7), by r' = r A.
        double row[N];
        for (int k = 0; k < N; ++k)
            row[k] = C[k];
        for (int k = 0; k < 8; ++k) {
            double next[N] = {};
            for (int i = 0; i < N; ++i) {
                fromState[i][k / 4][k % 4] = row[i];
                for (int r = 0; r < N; ++r)
                    next[i] += row[r] * A[r][i];
            }
            for (int i = 0; i < N; ++i)
                row[i] = next[i];
        }
        // Columns A^m B (m = 0..7): h[m + 1] = C A^m B and the state's share of x[7 - m].
        double h[8] = {D};
        double col[N];
        for (int r = 0; r < N; ++r)
            col[r] = B[r];
        for (int m = 0; m < 8; ++m) {
            double out = 0;
            for (int r = 0; r < N; ++r)
                out += C[r] * col[r];
            if (m < 7) h[m + 1] = out;
            for (int r = 0; r < 4; ++r)
                toState[7 - m][r] = r < N ? col[r] : 0.0;
            double next[N] = {};
            for (int r = 0; r < N; ++r)
                for (int k = 0; k < N; ++k)
                    next[r] += A[r][k] * col[k];
            for (int r = 0; r < N; ++r)
                col[r] = next[r];
        }
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 4; ++k) {
                if (j < 4) lowResponse[j][k] = k >= j ? h[k - j] : 0.0;
                highResponse[j][k] = k + 4 >= j ? h[k + 4 - j] : 0.0;
            }
        // A^8 by squaring three times, then by columns.
        double power[N][N];
        for (int r = 0; r < N; ++r)
            for (int k = 0; k < N; ++k)
                power[r][k] = A[r][k];
        for (int round = 0; round < 3; ++round) {
            double square[N][N] = {};
            for (int r = 0; r < N; ++r)
                for (int k = 0; k < N; ++k)
                    for (int m = 0; m < N; ++m)
                        square[r][k] += power[r][m] * power[m][k];
            for (int r = 0; r < N; ++r)
                for (int k = 0; k < N; ++k)
                    power[r][k] = square[r][k];
        }
        for (int i = 0; i < N; ++i)
            for (int r = 0; r < 4; ++r)
                ownStep[i][r] = r < N ? power[r][i] : 0.0;
    }

    // One sample by the per-sample form; `state` holds the N states.
    double sample(double* state, double x) const {
        double y = d * x;
        for (int k = 0; k < N; ++k)
            y += c[k] * state[k];
        double next[N];
        for (int r = 0; r < N; ++r) {
            double sum = b[r] * x;
            for (int k = 0; k < N; ++k)
                sum += a[r][k] * state[k];
            next[r] = sum;
        }
        for (int r = 0; r < N; ++r)
            state[r] = next[r];
        return y;
    }
};

namespace linearSteps {

using Double4 = double __attribute__((vector_size(32)));
using Double2 = double __attribute__((vector_size(16)));
using Float4 = float __attribute__((vector_size(16)));

// Four floats widened to float64 (exactly), by the AVX conversion when kWide, else two at a time.
template <bool kWide> [[gnu::always_inline]] inline Double4 widen(const float* p) {
#if VN_HAVE_WIDE
    if constexpr (kWide) {
        // The builtin rather than its intrinsic: it is checked where it lands, inside the AVX2 caller.
        return static_cast<Double4>(__builtin_ia32_cvtps2pd256(_mm_loadu_ps(p)));
    } else {
        const __m128 f = _mm_loadu_ps(p);
        const Double2 lo = static_cast<Double2>(_mm_cvtps_pd(f));
        const Double2 hi = static_cast<Double2>(_mm_cvtps_pd(_mm_movehl_ps(f, f)));
        return __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
    }
#else
    Float4 f;
    __builtin_memcpy(&f, p, sizeof f);
    return __builtin_convertvector(f, Double4);
#endif
}

template <int k> [[gnu::always_inline]] inline Double4 lane(Double4 v) {
    return __builtin_shufflevector(v, v, k, k, k, k);
}

// Sum over the states of table[i] * z[i], in pairs.
template <int N, class Table>
[[gnu::always_inline]] inline Double4 stateShare(const Table& table, const Double4* z) {
    if constexpr (N == 1)
        return table(0) * z[0];
    else if constexpr (N == 2)
        return table(0) * z[0] + table(1) * z[1];
    else if constexpr (N == 3)
        return (table(0) * z[0] + table(1) * z[1]) + table(2) * z[2];
    else
        return (table(0) * z[0] + table(1) * z[1]) + (table(2) * z[2] + table(3) * z[3]);
}

// Runs the whole steps of `in[0..n)` (n a multiple of eight); `state` holds the N states (the other lanes
// zero). Each step hands its outputs to `out(i, y[0..3], y[4..7])`, still in float64; `in` may be where
// `out` writes. Inline it into a plain and an AVX2 function: both do the same operations in the same
// order, so they give the same bits (kWide says which one it is).
template <bool kWide, int N, class Out>
[[gnu::always_inline]] inline void run(const LinearSteps<N>& t, Double4& state, const float* in, int32_t n,
                                       Out&& out) {
    const LinearSteps<N>* tp = &t;
    asm("" : "+r"(tp)); // the tables stay memory operands instead of being copied to the stack
    const LinearSteps<N>& s = *tp;
    Double4 z0 = state;
    for (int32_t i = 0; i < n; i += 8) {
        const Double4 x0 = widen<kWide>(in + i), x1 = widen<kWide>(in + i + 4);
        const Double4 e[8] = {lane<0>(x0), lane<1>(x0), lane<2>(x0), lane<3>(x0),
                              lane<0>(x1), lane<1>(x1), lane<2>(x1), lane<3>(x1)};
        const Double4 z[4] = {lane<0>(z0), lane<1>(z0), lane<2>(z0), lane<3>(z0)};
        const Double4 own = stateShare<N>([&](int k) { return s.ownStep[k]; }, z);
        const Double4 inputs =
            ((s.toState[0] * e[0] + s.toState[1] * e[1]) + (s.toState[2] * e[2] + s.toState[3] * e[3])) +
            ((s.toState[4] * e[4] + s.toState[5] * e[5]) + (s.toState[6] * e[6] + s.toState[7] * e[7]));
        z0 = inputs + own;
        const Double4 lo = ((s.lowResponse[0] * e[0] + s.lowResponse[1] * e[1]) +
                            (s.lowResponse[2] * e[2] + s.lowResponse[3] * e[3])) +
                           stateShare<N>([&](int k) { return s.fromState[k][0]; }, z);
        const Double4 hi = (((s.highResponse[0] * e[0] + s.highResponse[1] * e[1]) +
                             (s.highResponse[2] * e[2] + s.highResponse[3] * e[3])) +
                            ((s.highResponse[4] * e[4] + s.highResponse[5] * e[5]) +
                             (s.highResponse[6] * e[6] + s.highResponse[7] * e[7]))) +
                           stateShare<N>([&](int k) { return s.fromState[k][1]; }, z);
        out(i, lo, hi);
    }
    state = z0;
}

// y rounded to float into out[0..7].
[[gnu::always_inline]] inline void store(float* out, Double4 lo, Double4 hi) {
    const Float4 a = __builtin_convertvector(lo, Float4), b = __builtin_convertvector(hi, Float4);
    __builtin_memcpy(out, &a, sizeof a);
    __builtin_memcpy(out + 4, &b, sizeof b);
}

// y rounded to float, then scaled, into out[0..7].
[[gnu::always_inline]] inline void store(float* out, Double4 lo, Double4 hi, Float4 gain) {
    const Float4 a = __builtin_convertvector(lo, Float4) * gain,
                 b = __builtin_convertvector(hi, Float4) * gain;
    __builtin_memcpy(out, &a, sizeof a);
    __builtin_memcpy(out + 4, &b, sizeof b);
}

} // namespace linearSteps
} // namespace vn

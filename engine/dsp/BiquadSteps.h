// The look-ahead form's eight-sample step on AVX2 registers (no fused multiply-add), for code that runs
// several sections, or a section and other work, through one loop. A step makes the same products and
// sums in the same order as Biquad::processBlock, so a block run step by step gives the same bits.
// Include only from code built for AVX2 or from functions marked target("avx2").
#pragma once

#include "dsp/Biquad.h"

#include <immintrin.h>

#define VN_STEP [[gnu::always_inline]] __attribute__((target("avx2"))) inline

namespace vn::biquadSteps {

VN_STEP __m256d mul(const double* c, __m256d v) {
    return _mm256_mul_pd(_mm256_loadu_pd(c), v);
}

VN_STEP __m256d add(__m256d a, __m256d b) {
    return _mm256_add_pd(a, b);
}

// Four floats widened to float64.
VN_STEP __m256d widen(__m128 f) {
    return _mm256_cvtps_pd(f);
}

VN_STEP __m256d widen(const float* p) {
    return _mm256_cvtps_pd(_mm_loadu_ps(p));
}

// Rounded to float, as the section's output is.
VN_STEP __m128 narrow(__m256d v) {
    return _mm256_cvtpd_ps(v);
}

// y[0..3] in lo and y[4..7] in hi (float64, not yet rounded) from x[0..3] in x0 and x[4..7] in x1; the
// state (s1, s2) moves eight samples on. The tables are read where they are used: they outnumber the
// registers, and as memory operands of the multiplications they cost no instructions of their own.
VN_STEP void step(const Biquad::LookAhead* table, __m128d& state, __m256d x0, __m256d x1, __m256d& lo,
                  __m256d& hi) {
    const Biquad::LookAhead* t = table;
    asm("" : "+r"(t)); // keeps the compiler from copying the tables to the stack
    const double* h = t->response;
    const double* u = t->toState;
    const __m256d e0 = _mm256_broadcastsd_pd(_mm256_castpd256_pd128(x0));
    const __m256d e1 = _mm256_permute4x64_pd(x0, 0x55);
    const __m256d e2 = _mm256_permute4x64_pd(x0, 0xaa);
    const __m256d e3 = _mm256_permute4x64_pd(x0, 0xff);
    const __m256d e4 = _mm256_broadcastsd_pd(_mm256_castpd256_pd128(x1));
    const __m256d e5 = _mm256_permute4x64_pd(x1, 0x55);
    const __m256d e6 = _mm256_permute4x64_pd(x1, 0xaa);
    const __m256d e7 = _mm256_permute4x64_pd(x1, 0xff);
    const __m256d z1 = _mm256_broadcastsd_pd(state);
    const __m256d z2 = _mm256_permute4x64_pd(_mm256_castpd128_pd256(state), 0x55);
    // The state's own step (A^8 and its remainder, on two-lane registers, which shuffle faster) and the
    // inputs' share of the new state, two inputs a vector, first: the next step waits on them.
    const __m128d y1 = _mm_movedup_pd(state), y2 = _mm_unpackhi_pd(state, state);
    const __m128d own =
        _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(t->step), y1), _mm_mul_pd(_mm_loadu_pd(t->step + 4), y2));
    const __m128d rest =
        _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(t->step + 2), y1), _mm_mul_pd(_mm_loadu_pd(t->step + 6), y2));
    const __m256d inputs =
        add(add(mul(u, _mm256_permute4x64_pd(x0, 0x50)), mul(u + 4, _mm256_permute4x64_pd(x0, 0xfa))),
            add(mul(u + 8, _mm256_permute4x64_pd(x1, 0x50)), mul(u + 12, _mm256_permute4x64_pd(x1, 0xfa))));
    const __m128d in = _mm_add_pd(_mm256_castpd256_pd128(inputs), _mm256_extractf128_pd(inputs, 1));
    state = _mm_add_pd(_mm_add_pd(in, rest), own);
    lo = add(add(add(mul(h + 7, e0), mul(h + 6, e1)), add(mul(h + 5, e2), mul(h + 4, e3))),
             add(mul(t->fromS1, z1), mul(t->fromS2, z2)));
    hi = add(add(add(add(mul(h + 11, e0), mul(h + 10, e1)), add(mul(h + 9, e2), mul(h + 8, e3))),
                 add(add(mul(h + 7, e4), mul(h + 6, e5)), add(mul(h + 5, e6), mul(h + 4, e7)))),
             add(mul(t->fromS1 + 4, z1), mul(t->fromS2 + 4, z2)));
}

// A section's tables and state held for a run of steps; `finish` puts the state back.
struct Stepper {
    Biquad& section;
    const Biquad::LookAhead* table;
    __m128d state;

    VN_STEP explicit Stepper(Biquad& s)
        : section(s), table(&s.lookAheadTables()), state(_mm_set_pd(s.s2, s.s1)) {}

    // Eight samples (floats, four in each half) through the section, widened on the way in and rounded to
    // float on the way out as processBlock loads and stores them.
    VN_STEP void run(__m128& first, __m128& second) {
        __m256d lo, hi;
        step(table, state, widen(first), widen(second), lo, hi);
        first = narrow(lo);
        second = narrow(hi);
    }

    VN_STEP void finish() {
        section.s1 = _mm_cvtsd_f64(state);
        section.s2 = _mm_cvtsd_f64(_mm_unpackhi_pd(state, state));
    }
};

} // namespace vn::biquadSteps

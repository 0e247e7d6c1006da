/*
 * Turns filter specifications into normalised second-order coefficients and runs the filter over a
 * block in place, eight samples at a time. The designs that take a frequency share one route:
 * prewarp bounds the inputs, the shape's formula builds six raw terms, and store divides and
 * commits them. Running a block first compares the coefficients with those the look-ahead tables
 * were made for, redesigns the tables if they differ, then picks the AVX2 or the portable kernel.
 * A new design leaves the state s1, s2 as it stands, so the signal carries on across it.
 */
#include "dsp/Biquad.h"

#include "dsp/BiquadSteps.h"
#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace vn {
namespace {

struct Prewarp {
    double cosw = 0, alpha = 0;
    bool ok = false;
};

// On non-finite input or a rate of zero or less, ok stays false and the caller keeps its old
// coefficients. The upper clamp holds w0 below pi, so its sine and alpha stay positive: at 48000
// Hz a request for 30000 Hz becomes 23040 Hz.
Prewarp prewarp(double fs, double f, double q) {
    Prewarp p;
    if (!std::isfinite(fs) || !std::isfinite(f) || !std::isfinite(q) || fs <= 0) return p;
    f = std::clamp(f, 5.0, 0.48 * fs);
    q = std::max(q, 0.05);
    const double w0 = 2.0 * kPi * f / fs;
    p.cosw = std::cos(w0);
    p.alpha = std::sin(w0) / (2.0 * q);
    p.ok = true;
    return p;
}

} // namespace

// Checks all five quotients before writing any, so a design that overflows or divides by zero
// leaves the previous filter whole rather than half replaced.
void Biquad::store(double nb0, double nb1, double nb2, double a0, double na1, double na2) {
    const double c[5] = {nb0 / a0, nb1 / a0, nb2 / a0, na1 / a0, na2 / a0};
    for (double v : c)
        if (!std::isfinite(v)) return;
    b0 = c[0];
    b1 = c[1];
    b2 = c[2];
    a1 = c[3];
    a2 = c[4];
}

// Numerator and denominator both sum to 2 - 2 cosw, giving unity gain at DC; with alternating
// signs the numerator cancels to zero at half the sample rate.
void Biquad::lowpass(double fs, double f, double q) {
    const Prewarp p = prewarp(fs, f, q);
    if (!p.ok) return;
    const double b = 1.0 - p.cosw;
    store(b / 2, b, b / 2, 1 + p.alpha, -2 * p.cosw, 1 - p.alpha);
}

void Biquad::highpass(double fs, double f, double q) {
    const Prewarp p = prewarp(fs, f, q);
    if (!p.ok) return;
    const double b = 1.0 + p.cosw;
    store(b / 2, -b, b / 2, 1 + p.alpha, -2 * p.cosw, 1 - p.alpha);
}

// A is the square root of the shelf's linear gain, because the formula reaches A * A at DC and 1
// at half the rate. For 12 dB, A is about 1.995 and the low end is raised about 3.98 times. At 0
// dB numerator and denominator match, so the signal passes unchanged.
void Biquad::lowShelf(double fs, double f, double q, double gainDb) {
    const Prewarp p = prewarp(fs, f, q);
    if (!p.ok || !std::isfinite(gainDb)) return;
    const double A = std::pow(10.0, gainDb / 40.0);
    const double k = 2.0 * std::sqrt(A) * p.alpha;
    const double c = p.cosw;
    store(A * ((A + 1) - (A - 1) * c + k), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - k),
          (A + 1) + (A - 1) * c + k, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - k);
}

// The low shelf mirrored: 1 at DC and A * A at half the rate.
void Biquad::highShelf(double fs, double f, double q, double gainDb) {
    const Prewarp p = prewarp(fs, f, q);
    if (!p.ok || !std::isfinite(gainDb)) return;
    const double A = std::pow(10.0, gainDb / 40.0);
    const double k = 2.0 * std::sqrt(A) * p.alpha;
    const double c = p.cosw;
    store(A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - k),
          (A + 1) - (A - 1) * c + k, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - k);
}

// Negating gainDb turns A into 1 / A, which swaps numerator and denominator, so a cut exactly
// mirrors the boost of the same size.
void Biquad::peak(double fs, double f, double q, double gainDb) {
    const Prewarp p = prewarp(fs, f, q);
    if (!p.ok || !std::isfinite(gainDb)) return;
    const double A = std::pow(10.0, gainDb / 40.0);
    store(1 + p.alpha * A, -2 * p.cosw, 1 - p.alpha * A, 1 + p.alpha / A, -2 * p.cosw, 1 - p.alpha / A);
}

// Multiplies p1 (1 - 1/z) / (1 - p1/z) by c2 / (1 - p2/z). With c1 = 0.25 and c2 = 0.5 the poles
// are 0.75 and 0.5, giving b0 = 0.375, b1 = -0.375, a1 = -1.25 and a2 = 0.375.
void Biquad::onePoles(float c1, float c2) {
    const double p1 = 1.0 - static_cast<double>(c1), p2 = 1.0 - static_cast<double>(c2);
    store(p1 * c2, -(p1 * c2), 0.0, 1.0, -(p1 + p2), p1 * p2);
}

// Evaluates the transfer function on the unit circle from the coefficients alone; the result is a
// linear gain, not decibels.
double Biquad::magnitude(double fs, double f) const {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    const std::complex<double> z2 = z1 * z1;
    return std::abs(b0 + b1 * z1 + b2 * z2) / std::abs(1.0 + a1 * z1 + a2 * z2);
}

namespace {

// The vector helpers below are inlined into the two kernels; no vector crosses a call. (The note comes at
// the end of the file, so it stays off to there.)
#pragma GCC diagnostic ignored "-Wpsabi"

using Double4 = double __attribute__((vector_size(32)));
using Double2 = double __attribute__((vector_size(16)));
using Float4 = float __attribute__((vector_size(16)));
using Index4 = int64_t __attribute__((vector_size(32)));

// memcpy allows any alignment, which the kernel needs as it loads at consecutive offsets of one
// table.
inline Double4 load4(const double* p) {
    Double4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Double2 load2(const double* p) {
    Double2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Double4 splat(double v) {
    return Double4{v, v, v, v};
}

inline Double2 splat2(double v) {
    return Double2{v, v};
}

// Eight samples a step: y[0..7] from the state and x[0..7] by the tables, and the state eight samples on.
// Only the state's own step recurs from step to step; it runs with A^8 and its remainder. The samples past
// the last whole step go through the per-sample form.
inline void lookAheadKernel(const Biquad::LookAhead& t, double& s1, double& s2, float* buffer, int32_t n) {
    const Double4 fromS1lo = load4(t.fromS1), fromS1hi = load4(t.fromS1 + 4);
    const Double4 fromS2lo = load4(t.fromS2), fromS2hi = load4(t.fromS2 + 4);
    const double* h = t.response;
    // Loading at 7 - j gives input j's effect on y[0..3], and at 11 - j its effect on y[4..7]. The
    // leading zeros keep an input out of earlier outputs: h4 is {0, 0, 0, b0}, so x[3] reaches
    // only y[3] of the low four.
    const Double4 h4 = load4(h + 4), h5 = load4(h + 5), h6 = load4(h + 6), h7 = load4(h + 7),
                  h8 = load4(h + 8), h9 = load4(h + 9), h10 = load4(h + 10), h11 = load4(h + 11);
    const Double4 step1 = load4(t.step), step2 = load4(t.step + 4);
    const double* u = t.toState;
    Double2 state{s1, s2};
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Float4 f0, f1;
        std::memcpy(&f0, buffer + i, sizeof f0);
        std::memcpy(&f1, buffer + i + 4, sizeof f1);
        const Double4 x0 = __builtin_convertvector(f0, Double4), x1 = __builtin_convertvector(f1, Double4);
        double x[8];
        std::memcpy(x, &x0, sizeof x0);
        std::memcpy(x + 4, &x1, sizeof x1);
        const Double4 z1 = splat(state[0]), z2 = splat(state[1]);
        // The brackets fix the order of rounding; regrouping them would break bit equality with
        // the AVX2 path.
        const Double4 lo = ((h7 * splat(x[0]) + h6 * splat(x[1])) + (h5 * splat(x[2]) + h4 * splat(x[3]))) +
                           (fromS1lo * z1 + fromS2lo * z2);
        const Double4 hi =
            (((h11 * splat(x[0]) + h10 * splat(x[1])) + (h9 * splat(x[2]) + h8 * splat(x[3]))) +
             ((h7 * splat(x[4]) + h6 * splat(x[5])) + (h5 * splat(x[6]) + h4 * splat(x[7])))) +
            (fromS1hi * z1 + fromS2hi * z2);
        // The inputs' share of the new state, two inputs a vector, and the state's own step with its rest.
        const Double4 inputs = (load4(u) * __builtin_shuffle(x0, Index4{0, 0, 1, 1}) +
                                load4(u + 4) * __builtin_shuffle(x0, Index4{2, 2, 3, 3})) +
                               (load4(u + 8) * __builtin_shuffle(x1, Index4{0, 0, 1, 1}) +
                                load4(u + 12) * __builtin_shuffle(x1, Index4{2, 2, 3, 3}));
        const Double4 own = step1 * z1 + step2 * z2;
        // Folds the even inputs' share (lanes 0 and 1) onto the odd inputs' share (lanes 2 and 3).
        const Double2 in = Double2{inputs[0], inputs[1]} + Double2{inputs[2], inputs[3]};
        // The tiny remainder joins the inputs before the main product is added.
        state = (in + Double2{own[2], own[3]}) + Double2{own[0], own[1]};
        const Float4 ylo = __builtin_convertvector(lo, Float4), yhi = __builtin_convertvector(hi, Float4);
        std::memcpy(buffer + i, &ylo, sizeof ylo);
        std::memcpy(buffer + i + 4, &yhi, sizeof yhi);
    }
    // With n = 19, two steps cover 16 samples and this loop the last three; below eight it does
    // all the work.
    double z1 = state[0], z2 = state[1];
    const double b0 = t.b0, b1 = t.b1, b2 = t.b2, a1 = t.a1, a2 = t.a2;
    for (; i < n; ++i) {
        const double x = buffer[i];
        // The recursion uses y in double; only the stored sample is rounded to float.
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        buffer[i] = static_cast<float>(y);
    }
    s1 = z1;
    s2 = z2;
}

__attribute__((flatten)) void lookAheadPortable(const Biquad::LookAhead& t, double& s1, double& s2,
                                                float* buffer, int32_t n) {
    lookAheadKernel(t, s1, s2, buffer, n);
}

// The same steps on AVX2 registers (dsp/BiquadSteps.h): the same products and sums in the same order, so
// the same bits.
__attribute__((target("avx2"))) void lookAheadAvx2(const Biquad::LookAhead& table, double& s1, double& s2,
                                                   float* buffer, int32_t n) {
    // _mm_set_pd takes the high lane first, so s1 sits in the low lane, where the extraction after
    // the loop expects it.
    __m128d state = _mm_set_pd(s2, s1);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256d lo, hi;
        biquadSteps::step(&table, state, biquadSteps::widen(buffer + i), biquadSteps::widen(buffer + i + 4),
                          lo, hi);
        _mm_storeu_ps(buffer + i, biquadSteps::narrow(lo));
        _mm_storeu_ps(buffer + i + 4, biquadSteps::narrow(hi));
    }
    double z1 = _mm_cvtsd_f64(state), z2 = _mm_cvtsd_f64(_mm_unpackhi_pd(state, state));
    const double b0 = table.b0, b1 = table.b1, b2 = table.b2, a1 = table.a1, a2 = table.a2;
    for (; i < n; ++i) {
        const double x = buffer[i];
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        buffer[i] = static_cast<float>(y);
    }
    s1 = z1;
    s2 = z2;
}

// The tables, worked out in extended precision from the coefficients as doubles.
void design(Biquad::LookAhead& t) {
    using Wide = long double;
    const Wide a1 = t.a1, a2 = t.a2, b0 = t.b0;
    // Substituting y = b0 x + s1 into the state updates gives A = {{-a1, 1}, {-a2, 0}} and this
    // input column B.
    const Wide b[2] = {t.b1 - a1 * b0, t.b2 - a2 * b0};
    auto apply = [&](const Wide v[2], Wide out[2]) {
        const Wide first = -a1 * v[0] + v[1];
        const Wide second = -a2 * v[0];
        out[0] = first;
        out[1] = second;
    };
    // Rows: the first row of A^k (k = 0..8), by r' = r A.
    Wide row[2] = {1, 0};
    // Row k weighs the starting state in y[k]. It begins at {1, 0} because y[0] sees s1 directly;
    // with a1 = -1.25 and a2 = 0.375 the next rows are {1.25, 1} and {1.1875, 1.25}.
    for (int k = 0; k < 8; ++k) {
        t.fromS1[k] = static_cast<double>(row[0]);
        t.fromS2[k] = static_cast<double>(row[1]);
        const Wide next[2] = {-a1 * row[0] - a2 * row[1], row[0]};
        row[0] = next[0];
        row[1] = next[1];
    }
    // Columns: A^m B for m = 0..7 give h[m + 1] (its first entry) and the state's share of x[7 - m].
    Wide col[2] = {b[0], b[1]};
    for (int k = 0; k < 7; ++k)
        t.response[k] = 0;
    t.response[7] = t.b0;
    // x[7] enters the new state as plain B, while x[0] has been stepped seven times. The last
    // column feeds only toState, since its output would fall in the next block.
    for (int m = 0; m < 8; ++m) {
        if (m < 7) t.response[8 + m] = static_cast<double>(col[0]);
        t.toState[2 * (7 - m)] = static_cast<double>(col[0]);
        t.toState[2 * (7 - m) + 1] = static_cast<double>(col[1]);
        Wide next[2];
        apply(col, next);
        col[0] = next[0];
        col[1] = next[1];
    }
    t.response[15] = 0;
    // A^8 by columns: A^8 e1 and A^8 e2.
    for (int c = 0; c < 2; ++c) {
        Wide v[2] = {c == 0 ? Wide(1) : Wide(0), c == 0 ? Wide(0) : Wide(1)};
        for (int k = 0; k < 8; ++k) {
            Wide next[2];
            apply(v, next);
            v[0] = next[0];
            v[1] = next[1];
        }
        double* column = t.step + 4 * c;
        for (int r = 0; r < 2; ++r) {
            // Each column holds two rounded entries, then what rounding dropped from them; where
            // long double is no wider than double, those remainders are zero.
            column[r] = static_cast<double>(v[r]);
            column[2 + r] = static_cast<double>(v[r] - column[r]);
        }
    }
}

// Both kernels do the same operations in the same order, so they give the same bits.
const bool kAvx2 = lanes::processorHasAvx2();

} // namespace

const Biquad::LookAhead& Biquad::lookAheadTables() {
    LookAhead& t = lookAhead_;
    // Written as a negated equality so that a NaN in the stored coefficients also forces a
    // redesign. The copies must come before design, which reads them from the table.
    if (!(t.b0 == b0 && t.b1 == b1 && t.b2 == b2 && t.a1 == a1 && t.a2 == a2)) {
        t.b0 = b0;
        t.b1 = b1;
        t.b2 = b2;
        t.a1 = a1;
        t.a2 = a2;
        design(t);
    }
    return t;
}

// Tables are fetched once per call, so coefficients apply to a whole block, and changing them
// costs one redesign at the next call.
void Biquad::processLookAhead(float* buffer, int32_t n) {
    const LookAhead& t = lookAheadTables();
    if (kAvx2)
        lookAheadAvx2(t, s1, s2, buffer, n);
    else
        lookAheadPortable(t, s1, s2, buffer, n);
}

} // namespace vn

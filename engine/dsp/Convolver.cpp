#include "dsp/Convolver.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vn {
namespace {

// Windowed-sinc resampling (Kaiser, beta 8, 64 taps) with its cut-off at 0.97 of the lower Nyquist.
std::vector<double> resample(const float* x, int32_t frames, double ratio, int32_t length) {
    constexpr int kHalf = 32;
    const double cutoff = 0.97 * std::min(ratio, 1.0);
    const double windowNorm = 1.0 / besselI0(8.0);
    std::vector<double> y(static_cast<size_t>(length));
    for (int32_t j = 0; j < length; ++j) {
        const double t = j / ratio;
        const int64_t base = static_cast<int64_t>(std::floor(t));
        double sum = 0;
        for (int64_t k = std::max<int64_t>(base - (kHalf - 1), 0); k <= base + kHalf && k < frames; ++k) {
            const double d = t - static_cast<double>(k);
            if (std::fabs(d) >= kHalf) continue;
            const double r = d / kHalf;
            const double window = besselI0(8.0 * std::sqrt(std::max(0.0, 1.0 - r * r))) * windowNorm;
            sum += x[k] * cutoff * sinc(cutoff * d) * window;
        }
        y[static_cast<size_t>(j)] = sum;
    }
    return y;
}

} // namespace

std::vector<float> buildImpulseResponse(const float* samples, int32_t frames, double inputRate,
                                        double outputRate, int32_t maxLength) {
    // A non-finite rate is as unusable as a non-positive one.
    if (!samples || frames <= 0 || !(inputRate > 0) || !std::isfinite(inputRate) || !(outputRate > 0) ||
        !std::isfinite(outputRate) || maxLength <= 0)
        return {};

    std::vector<double> y;
    if (std::fabs(inputRate - outputRate) < 0.5) {
        y.assign(samples, samples + std::min(frames, maxLength));
    } else {
        const double ratio = outputRate / inputRate;
        const double wanted = std::ceil(ratio * static_cast<double>(frames));
        const auto length = static_cast<int32_t>(std::min(static_cast<double>(maxLength), wanted));
        y = resample(samples, frames, ratio, length);
    }
    const auto length = static_cast<int32_t>(y.size());
    if (length == 0) return {};

    // Fade the end so a cut response does not stop on a step.
    if (length >= 8) {
        const int32_t fade = std::min(length / 8, 256);
        for (int32_t i = 0; i < fade; ++i)
            y[static_cast<size_t>(length - 1 - i)] *= 0.5 - 0.5 * std::cos(kPi * i / fade);
    }

    // Same mean-square loudness over 100 Hz .. 4 kHz as the built-in cabinets.
    double power = 0;
    for (int m = 0; m < 48; ++m) {
        const double w = 2.0 * kPi * 100.0 * std::pow(40.0, m / 47.0) / outputRate;
        double re = 0, im = 0;
        for (int32_t k = 0; k < length; ++k) {
            re += y[static_cast<size_t>(k)] * std::cos(w * k);
            im -= y[static_cast<size_t>(k)] * std::sin(w * k);
        }
        power += re * re + im * im;
    }
    const double gain = power > 1e-20 ? 0.9 / std::sqrt(power / 48.0) : 0.0;

    std::vector<float> out(static_cast<size_t>(length), 0.0f);
    // A silent or non-finite response becomes silence (a non-finite sample times 0 would stay NaN).
    if (gain > 0 && std::isfinite(gain))
        for (int32_t k = 0; k < length; ++k)
            out[static_cast<size_t>(k)] = static_cast<float>(y[static_cast<size_t>(k)] * gain);
    return out;
}

// ---- the transforms' tables ----

template <int32_t N> void Convolver::Transform<N>::design() {
    constexpr int32_t n = N;
    for (int32_t half = n / 2; half >= 8; half /= 2)
        for (int32_t k = 0; k < half; ++k) {
            stageCos[n - 2 * half + k] = static_cast<float>(std::cos(kPi * k / half));
            stageSin[n - 2 * half + k] = static_cast<float>(std::sin(kPi * k / half));
        }
    for (int32_t k = n - 8; k < n; ++k)
        stageCos[k] = stageSin[k] = 0.0f;
    int32_t bits = 0;
    while ((1 << bits) < n)
        ++bits;
    // Stored at q = 64 b + 8 c + r, place p = 64 b + 8 r + c holds bin k = rev(p).
    for (int32_t q = 0; q < n; ++q) {
        const int32_t p = q / 64 * 64 + q % 8 * 8 + q % 64 / 8;
        int32_t k = 0;
        for (int32_t b = 0; b < bits; ++b)
            k |= ((p >> b) & 1) << (bits - 1 - b);
        splitCos[q] = static_cast<float>(std::cos(kPi * k / n));
        splitSin[q] = static_cast<float>(std::sin(kPi * k / n));
    }
    for (int32_t c = 0; c < 4; ++c) {
        eighthCos[c] = static_cast<float>(std::cos(kPi * c / 4));
        eighthSin[c] = static_cast<float>(std::sin(kPi * c / 4));
    }
}

namespace {

// Eight-lane vectors; the helpers taking and returning them are always inlined, so the ABI note about
// passing them without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
using F8 = float __attribute__((vector_size(32)));
using I8 = int32_t __attribute__((vector_size(32)));

#define VN_INLINE inline __attribute__((always_inline))

VN_INLINE F8 load8(const float* p) {
    F8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
VN_INLINE void store8(float* p, const F8& v) {
    std::memcpy(p, &v, sizeof v);
}
VN_INLINE F8 reversed(const F8& v) {
    return __builtin_shuffle(v, I8{7, 6, 5, 4, 3, 2, 1, 0});
}

VN_INLINE void transpose8(float* p) {
    const F8 r0 = load8(p), r1 = load8(p + 8), r2 = load8(p + 16), r3 = load8(p + 24);
    const F8 r4 = load8(p + 32), r5 = load8(p + 40), r6 = load8(p + 48), r7 = load8(p + 56);
    constexpr I8 lo = {0, 8, 1, 9, 4, 12, 5, 13}, hi = {2, 10, 3, 11, 6, 14, 7, 15};
    const F8 t0 = __builtin_shuffle(r0, r1, lo), t1 = __builtin_shuffle(r0, r1, hi);
    const F8 t2 = __builtin_shuffle(r2, r3, lo), t3 = __builtin_shuffle(r2, r3, hi);
    const F8 t4 = __builtin_shuffle(r4, r5, lo), t5 = __builtin_shuffle(r4, r5, hi);
    const F8 t6 = __builtin_shuffle(r6, r7, lo), t7 = __builtin_shuffle(r6, r7, hi);
    constexpr I8 lo2 = {0, 1, 8, 9, 4, 5, 12, 13}, hi2 = {2, 3, 10, 11, 6, 7, 14, 15};
    const F8 u0 = __builtin_shuffle(t0, t2, lo2), u1 = __builtin_shuffle(t0, t2, hi2);
    const F8 u2 = __builtin_shuffle(t1, t3, lo2), u3 = __builtin_shuffle(t1, t3, hi2);
    const F8 u4 = __builtin_shuffle(t4, t6, lo2), u5 = __builtin_shuffle(t4, t6, hi2);
    const F8 u6 = __builtin_shuffle(t5, t7, lo2), u7 = __builtin_shuffle(t5, t7, hi2);
    constexpr I8 lo4 = {0, 1, 2, 3, 8, 9, 10, 11}, hi4 = {4, 5, 6, 7, 12, 13, 14, 15};
    store8(p, __builtin_shuffle(u0, u4, lo4));
    store8(p + 8, __builtin_shuffle(u1, u5, lo4));
    store8(p + 16, __builtin_shuffle(u2, u6, lo4));
    store8(p + 24, __builtin_shuffle(u3, u7, lo4));
    store8(p + 32, __builtin_shuffle(u0, u4, hi4));
    store8(p + 40, __builtin_shuffle(u1, u5, hi4));
    store8(p + 48, __builtin_shuffle(u2, u6, hi4));
    store8(p + 56, __builtin_shuffle(u3, u7, hi4));
}

// ---- the transforms ----

// Complex product (r + i m)(c + i s), s already carrying the direction's sign.
VN_INLINE void rotate(F8& r, F8& m, const F8& c, const F8& s) {
    const F8 nr = r * c - m * s;
    const F8 nm = r * s + m * c;
    r = nr;
    m = nm;
}

// The last three stages of decimation in frequency on 64 points. Rows are groups of eight, transposed so
// that each vector holds one place of eight groups; they are left transposed.
template <class Tables> VN_INLINE void difEighths(const Tables& f, float* re, float* im) {
    transpose8(re);
    transpose8(im);
    F8 r[8], m[8];
    for (int32_t c = 0; c < 8; ++c) {
        r[c] = load8(re + 8 * c);
        m[c] = load8(im + 8 * c);
    }
    for (int32_t c = 0; c < 4; ++c) {
        F8 dr = r[c] - r[c + 4], dm = m[c] - m[c + 4];
        r[c] = r[c] + r[c + 4];
        m[c] = m[c] + m[c + 4];
        if (c == 2) {
            r[6] = dm; // times -i
            m[6] = -dr;
        } else {
            if (c != 0) rotate(dr, dm, F8{} + f.eighthCos[c], F8{} - f.eighthSin[c]);
            r[c + 4] = dr;
            m[c + 4] = dm;
        }
    }
    for (int32_t g = 0; g < 8; g += 4) {
        const F8 dr0 = r[g] - r[g + 2], dm0 = m[g] - m[g + 2];
        const F8 dr1 = r[g + 1] - r[g + 3], dm1 = m[g + 1] - m[g + 3];
        r[g] = r[g] + r[g + 2];
        m[g] = m[g] + m[g + 2];
        r[g + 1] = r[g + 1] + r[g + 3];
        m[g + 1] = m[g + 1] + m[g + 3];
        r[g + 2] = dr0;
        m[g + 2] = dm0;
        r[g + 3] = dm1; // times -i
        m[g + 3] = -dr1;
    }
    for (int32_t g = 0; g < 8; g += 2) {
        const F8 ar = r[g], am = m[g];
        r[g] = ar + r[g + 1];
        m[g] = am + m[g + 1];
        r[g + 1] = ar - r[g + 1];
        m[g + 1] = am - m[g + 1];
    }
    for (int32_t c = 0; c < 8; ++c) {
        store8(re + 8 * c, r[c]);
        store8(im + 8 * c, m[c]);
    }
}

// The first three stages of decimation in time (the inverse direction) on 64 points taken as
// difEighths leaves them; transposed back at the end.
template <class Tables> VN_INLINE void ditEighths(const Tables& f, float* re, float* im) {
    F8 r[8], m[8];
    for (int32_t c = 0; c < 8; ++c) {
        r[c] = load8(re + 8 * c);
        m[c] = load8(im + 8 * c);
    }
    for (int32_t g = 0; g < 8; g += 2) {
        const F8 ar = r[g], am = m[g];
        r[g] = ar + r[g + 1];
        m[g] = am + m[g + 1];
        r[g + 1] = ar - r[g + 1];
        m[g + 1] = am - m[g + 1];
    }
    for (int32_t g = 0; g < 8; g += 4) {
        const F8 tr1 = -m[g + 3], tm1 = r[g + 3]; // times i
        const F8 ar0 = r[g], am0 = m[g], ar1 = r[g + 1], am1 = m[g + 1];
        r[g] = ar0 + r[g + 2];
        m[g] = am0 + m[g + 2];
        r[g + 2] = ar0 - r[g + 2];
        m[g + 2] = am0 - m[g + 2];
        r[g + 1] = ar1 + tr1;
        m[g + 1] = am1 + tm1;
        r[g + 3] = ar1 - tr1;
        m[g + 3] = am1 - tm1;
    }
    for (int32_t c = 0; c < 4; ++c) {
        F8 tr = r[c + 4], tm = m[c + 4];
        if (c == 2) {
            tr = -m[6]; // times i
            tm = r[6];
        } else if (c != 0) {
            rotate(tr, tm, F8{} + f.eighthCos[c], F8{} + f.eighthSin[c]);
        }
        const F8 ar = r[c], am = m[c];
        r[c] = ar + tr;
        m[c] = am + tm;
        r[c + 4] = ar - tr;
        m[c + 4] = am - tm;
    }
    for (int32_t c = 0; c < 8; ++c) {
        store8(re + 8 * c, r[c]);
        store8(im + 8 * c, m[c]);
    }
    transpose8(re);
    transpose8(im);
}

// Bin k sits at place p = rev(k) of the bit-reversed order; place p = 64 b + 8 r + c is stored at
// 64 b + 8 c + r (each 64 transposed). The partner of bin k (bin n - k) sits reversed within k's octave
// of places (o <= p < 2o: 3o - 1 - p): for b >= 1 that is lane 7 - r of vector 7 - c in block
// mirrorBlock(b); in block 0 lanes r >= 1 pair as kLowPartners within vector 7 - c, and lane 0 (places
// 0..7) pairs with lane 0 of vector kLowPartners[c].
constexpr I8 kLowPartners = {0, 1, 3, 2, 7, 6, 5, 4};
constexpr int32_t kLowPartner[8] = {0, 1, 3, 2, 7, 6, 5, 4};
VN_INLINE int32_t mirrorBlock(int32_t b) {
    return b < 2 ? b : b < 4 ? 5 - b : b < 8 ? 11 - b : b < 16 ? 23 - b : 47 - b;
}

// The first half of the real forward transform: 2n samples, even ones as real parts, odd ones as
// imaginary parts, through the n-point complex transform to the order above.
template <int32_t n, class Tables>
VN_INLINE void transformBody(const Tables& f, const float* input, float* work) {
    static_assert(n <= 2048);
    float* re = work;
    float* im = work + n;
    // Times e^{-i angle}, as the stages below all turn.
    const auto turn = [](F8 & r, F8 & m, const F8& c, const F8& s) __attribute__((always_inline)) {
        const F8 nr = r * c + m * s;
        const F8 nm = m * c - r * s;
        r = nr;
        m = nm;
    };
    constexpr I8 even = {0, 2, 4, 6, 8, 10, 12, 14}, odd = {1, 3, 5, 7, 9, 11, 13, 15};
    // The first stage (half size n / 2) straight from the interleaved samples.
    for (int32_t k = 0; k < n / 2; k += 8) {
        const F8 a0 = load8(input + 2 * k), a1 = load8(input + 2 * k + 8);
        const F8 b0 = load8(input + n + 2 * k), b1 = load8(input + n + 2 * k + 8);
        const F8 ar = __builtin_shuffle(a0, a1, even), ai = __builtin_shuffle(a0, a1, odd);
        const F8 br = __builtin_shuffle(b0, b1, even), bi = __builtin_shuffle(b0, b1, odd);
        store8(re + k, ar + br);
        store8(im + k, ai + bi);
        F8 dr = ar - br, di = ai - bi;
        turn(dr, di, load8(f.stageCos + k), load8(f.stageSin + k));
        store8(re + n / 2 + k, dr);
        store8(im + n / 2 + k, di);
    }
    // Then two stages at a time (half sizes h and h / 2) on four points h / 2 apart.
    static_assert((n == 64 || n == 256 || n == 1024), "one stage, then pairs of stages down to 8");
    for (int32_t h = n / 4; h >= 16; h /= 4) {
        const float *cosH = f.stageCos + n - 2 * h, *sinH = f.stageSin + n - 2 * h;
        const float *cosQ = f.stageCos + n - h, *sinQ = f.stageSin + n - h;
        for (int32_t g = 0; g < n; g += 2 * h)
            for (int32_t j = 0; j < h / 2; j += 8) {
                float *r0 = re + g + j, *m0 = im + g + j;
                float *r1 = r0 + h / 2, *m1 = m0 + h / 2, *r2 = r0 + h, *m2 = m0 + h;
                float *r3 = r2 + h / 2, *m3 = m2 + h / 2;
                const F8 x0r = load8(r0), x0i = load8(m0), x1r = load8(r1), x1i = load8(m1);
                const F8 x2r = load8(r2), x2i = load8(m2), x3r = load8(r3), x3i = load8(m3);
                const F8 a0r = x0r + x2r, a0i = x0i + x2i, a1r = x1r + x3r, a1i = x1i + x3i;
                F8 a2r = x0r - x2r, a2i = x0i - x2i, a3r = x1r - x3r, a3i = x1i - x3i;
                turn(a2r, a2i, load8(cosH + j), load8(sinH + j));
                turn(a3r, a3i, load8(cosH + j + h / 2), load8(sinH + j + h / 2));
                const F8 cq = load8(cosQ + j), sq = load8(sinQ + j);
                store8(r0, a0r + a1r);
                store8(m0, a0i + a1i);
                F8 b1r = a0r - a1r, b1i = a0i - a1i;
                turn(b1r, b1i, cq, sq);
                store8(r1, b1r);
                store8(m1, b1i);
                store8(r2, a2r + a3r);
                store8(m2, a2i + a3i);
                F8 b3r = a2r - a3r, b3i = a2i - a3i;
                turn(b3r, b3i, cq, sq);
                store8(r3, b3r);
                store8(m3, b3i);
            }
    }
    for (int32_t b = 0; b < n; b += 64)
        difEighths(f, re + b, im + b);
}

// The second half: E = (Z[k] + conj Z[n-k]) / 2, O = (Z[k] - conj Z[n-k]) / 2i, X[k] = E + W^k O, into
// 2B floats (B bins padded), the Nyquist bin after the n places.
template <int32_t n, int32_t B, class Tables>
VN_INLINE void splitBody(const Tables& f, const float* work, float* spectrum) {
    const float* re = work;
    const float* im = work + n;
    float* outRe = spectrum;
    float* outIm = spectrum + B;
    const auto place = [&](int32_t q, const F8& rb, const F8& ib) __attribute__((always_inline)) {
        const F8 ra = load8(re + q), ia = load8(im + q);
        const F8 er = 0.5f * (ra + rb);
        const F8 ei = 0.5f * (ia - ib);
        const F8 orr = 0.5f * (ia + ib);
        const F8 oi = -0.5f * (ra - rb);
        const F8 cw = load8(f.splitCos + q), sw = load8(f.splitSin + q);
        store8(outRe + q, er + cw * orr + sw * oi);
        store8(outIm + q, ei + cw * oi - sw * orr);
    };
#pragma GCC unroll 8
    for (int32_t c = 0; c < 8; ++c) {
        F8 rb = __builtin_shuffle(load8(re + 8 * (7 - c)), kLowPartners);
        F8 ib = __builtin_shuffle(load8(im + 8 * (7 - c)), kLowPartners);
        rb[0] = re[8 * kLowPartner[c]];
        ib[0] = im[8 * kLowPartner[c]];
        place(8 * c, rb, ib);
    }
    for (int32_t b = 1; b < n / 64; ++b) {
        const int32_t mirror = 64 * mirrorBlock(b) + 56; // vector 7 - c of the mirror block at mirror - 8c
#pragma GCC unroll 8
        for (int32_t c = 0; c < 8; ++c)
            place(64 * b + 8 * c, reversed(load8(re + mirror - 8 * c)), reversed(load8(im + mirror - 8 * c)));
    }
    for (int32_t k = n; k < B; ++k)
        outRe[k] = outIm[k] = 0.0f;
    outRe[n] = re[0] - im[0];
}

// The inverse's first half: E = (X[k] + conj X[n-k]) / 2, O = (X[k] - conj X[n-k]) W^-k / 2,
// Z = E + i O; for k = 0 the partner is the Nyquist bin.
template <int32_t n, int32_t B, class Tables>
VN_INLINE void unsplitBody(const Tables& f, const float* spectrum, float* work) {
    const float* inRe = spectrum;
    const float* inIm = spectrum + B;
    float* re = work;
    float* im = work + n;
    const auto place = [&](int32_t q, const F8& yr, const F8& yi) __attribute__((always_inline)) {
        const F8 xr = load8(inRe + q), xi = load8(inIm + q);
        const F8 er = 0.5f * (xr + yr);
        const F8 ei = 0.5f * (xi - yi);
        const F8 dr = 0.5f * (xr - yr);
        const F8 di = 0.5f * (xi + yi);
        const F8 cw = load8(f.splitCos + q), sw = load8(f.splitSin + q);
        const F8 orr = dr * cw - di * sw;
        const F8 oi = dr * sw + di * cw;
        store8(re + q, er - oi);
        store8(im + q, ei + orr);
    };
#pragma GCC unroll 8
    for (int32_t c = 0; c < 8; ++c) {
        F8 yr = __builtin_shuffle(load8(inRe + 8 * (7 - c)), kLowPartners);
        F8 yi = __builtin_shuffle(load8(inIm + 8 * (7 - c)), kLowPartners);
        yr[0] = inRe[c == 0 ? n : 8 * kLowPartner[c]];
        yi[0] = inIm[c == 0 ? n : 8 * kLowPartner[c]];
        place(8 * c, yr, yi);
    }
    for (int32_t b = 1; b < n / 64; ++b) {
        const int32_t mirror = 64 * mirrorBlock(b) + 56;
#pragma GCC unroll 8
        for (int32_t c = 0; c < 8; ++c)
            place(64 * b + 8 * c, reversed(load8(inRe + mirror - 8 * c)),
                  reversed(load8(inIm + mirror - 8 * c)));
    }
}

// The inverse's second half: the complex transform back, scaled by n, of which only the second half of
// the real output (n samples, the part the overlap-save keeps) is made.
template <int32_t n, class Tables>
VN_INLINE void inverseRestBody(const Tables& f, float* work, float* output) {
    float* re = work;
    float* im = work + n;
    for (int32_t b = 0; b < n; b += 64)
        ditEighths(f, re + b, im + b);
    // Two stages at a time (half sizes q and 2q) on four points q apart.
    static_assert((n == 64 || n == 256 || n == 1024), "pairs of stages from 8, then the last one");
    for (int32_t q = 8; 4 * q <= n / 2; q *= 4) {
        const float *cosQ = f.stageCos + n - 2 * q, *sinQ = f.stageSin + n - 2 * q;
        const float *cosH = f.stageCos + n - 4 * q, *sinH = f.stageSin + n - 4 * q;
        for (int32_t g = 0; g < n; g += 4 * q)
            for (int32_t j = 0; j < q; j += 8) {
                float *r0 = re + g + j, *m0 = im + g + j, *r1 = r0 + q, *m1 = m0 + q;
                float *r2 = r1 + q, *m2 = m1 + q, *r3 = r2 + q, *m3 = m2 + q;
                const F8 cq = load8(cosQ + j), sq = load8(sinQ + j);
                F8 tr = load8(r1), ti = load8(m1);
                rotate(tr, ti, cq, sq);
                const F8 x0r = load8(r0), x0i = load8(m0);
                const F8 a0r = x0r + tr, a0i = x0i + ti, a1r = x0r - tr, a1i = x0i - ti;
                tr = load8(r3), ti = load8(m3);
                rotate(tr, ti, cq, sq);
                const F8 x2r = load8(r2), x2i = load8(m2);
                F8 a2r = x2r + tr, a2i = x2i + ti, a3r = x2r - tr, a3i = x2i - ti;
                rotate(a2r, a2i, load8(cosH + j), load8(sinH + j));
                rotate(a3r, a3i, load8(cosH + j + q), load8(sinH + j + q));
                store8(r0, a0r + a2r);
                store8(m0, a0i + a2i);
                store8(r2, a0r - a2r);
                store8(m2, a0i - a2i);
                store8(r1, a1r + a3r);
                store8(m1, a1i + a3i);
                store8(r3, a1r - a3r);
                store8(m3, a1i - a3i);
            }
    }
    // The last stage gives only the upper half, interleaved back into real samples.
    constexpr int32_t half = n / 2;
    for (int32_t k = 0; k < half; k += 8) {
        F8 tr = load8(re + half + k), ti = load8(im + half + k);
        rotate(tr, ti, load8(f.stageCos + k), load8(f.stageSin + k));
        const F8 r = load8(re + k) - tr, m = load8(im + k) - ti;
        store8(output + 2 * k, __builtin_shuffle(r, m, I8{0, 8, 1, 9, 2, 10, 3, 11}));
        store8(output + 2 * k + 8, __builtin_shuffle(r, m, I8{4, 12, 5, 13, 6, 14, 7, 15}));
    }
}

// The first partition directly: out[i] = sum over k of head[k] x[i + k], k ascending, 64, 32 or 16
// outputs at a time. Writes up to `n` rounded up to 16.
VN_INLINE void headBody(const float* __restrict head, const float* __restrict x, float* __restrict out,
                        int32_t n) {
    for (int32_t i0 = 0; i0 < n;) {
        if (n - i0 > 48) {
            F8 a0 = {}, a1 = {}, a2 = {}, a3 = {}, a4 = {}, a5 = {}, a6 = {}, a7 = {};
            for (int32_t k = 0; k < Convolver::kPartition; ++k) {
                const float c = head[k];
                const float* xs = x + i0 + k;
                a0 = a0 + c * load8(xs);
                a1 = a1 + c * load8(xs + 8);
                a2 = a2 + c * load8(xs + 16);
                a3 = a3 + c * load8(xs + 24);
                a4 = a4 + c * load8(xs + 32);
                a5 = a5 + c * load8(xs + 40);
                a6 = a6 + c * load8(xs + 48);
                a7 = a7 + c * load8(xs + 56);
            }
            store8(out + i0, a0);
            store8(out + i0 + 8, a1);
            store8(out + i0 + 16, a2);
            store8(out + i0 + 24, a3);
            store8(out + i0 + 32, a4);
            store8(out + i0 + 40, a5);
            store8(out + i0 + 48, a6);
            store8(out + i0 + 56, a7);
            i0 += 64;
        } else if (n - i0 > 16) {
            F8 a0 = {}, a1 = {}, a2 = {}, a3 = {};
            for (int32_t k = 0; k < Convolver::kPartition; ++k) {
                const float c = head[k];
                const float* xs = x + i0 + k;
                a0 = a0 + c * load8(xs);
                a1 = a1 + c * load8(xs + 8);
                a2 = a2 + c * load8(xs + 16);
                a3 = a3 + c * load8(xs + 24);
            }
            store8(out + i0, a0);
            store8(out + i0 + 8, a1);
            store8(out + i0 + 16, a2);
            store8(out + i0 + 24, a3);
            i0 += 32;
        } else {
            F8 a0 = {}, a1 = {};
            for (int32_t k = 0; k < Convolver::kPartition; ++k) {
                const float c = head[k];
                const float* xs = x + i0 + k;
                a0 = a0 + c * load8(xs);
                a1 = a1 + c * load8(xs + 8);
            }
            store8(out + i0, a0);
            store8(out + i0 + 8, a1);
            i0 += 16;
        }
    }
}

// acc = sum over p < count of x(newest - p) h(p), p ascending for every bin from `from` to `to`; x is a
// ring of `slots` spectra of B bins. Twenty-four bins at a time stay in registers over all partitions.
template <int32_t B>
VN_INLINE void accumulateBody(float* __restrict acc, const float* __restrict ring, int32_t slots,
                              int32_t newest, const float* __restrict h, int32_t count, int32_t from,
                              int32_t to) {
    constexpr int32_t S = 2 * B;
    static_assert(B % 24 == 0);
    // The ring read newest first: down to slot 0, then on from the last slot.
    const int32_t firstRun = std::min(count, newest + 1);
    for (int32_t k = from; k < to; k += 24) {
        F8 re0 = {}, re1 = {}, re2 = {}, im0 = {}, im1 = {}, im2 = {};
        const float* y = h + k;
        const float* x = ring + static_cast<size_t>(newest) * S + k;
        for (int32_t p = 0, run = firstRun; p < count; run = count) {
#pragma GCC unroll 2
            for (; p < run; ++p, x -= S, y += S) {
                F8 xr = load8(x), xi = load8(x + B), hr = load8(y), hi = load8(y + B);
                re0 = re0 + (xr * hr - xi * hi);
                im0 = im0 + (xr * hi + xi * hr);
                xr = load8(x + 8), xi = load8(x + B + 8), hr = load8(y + 8), hi = load8(y + B + 8);
                re1 = re1 + (xr * hr - xi * hi);
                im1 = im1 + (xr * hi + xi * hr);
                xr = load8(x + 16), xi = load8(x + B + 16), hr = load8(y + 16), hi = load8(y + B + 16);
                re2 = re2 + (xr * hr - xi * hi);
                im2 = im2 + (xr * hi + xi * hr);
            }
            x = ring + static_cast<size_t>(slots - 1) * S + k;
        }
        store8(acc + k, re0);
        store8(acc + k + 8, re1);
        store8(acc + k + 16, re2);
        store8(acc + B + k, im0);
        store8(acc + B + k + 8, im1);
        store8(acc + B + k + 16, im2);
    }
}

} // namespace

struct Convolver::Kernels {
    void (*forward)(const Fft&, const float*, float*, float*);
    void (*inverseTail)(const Fft&, const float*, float*, float*);
    void (*head)(const float*, const float*, float*, int32_t);
    void (*accumulate)(float*, const float*, int32_t, int32_t, const float*, int32_t);
    void (*bigTransform)(const BigFft&, const float*, float*);
    void (*bigSplit)(const BigFft&, const float*, float*);
    void (*bigUnsplit)(const BigFft&, const float*, float*);
    void (*bigInverseRest)(const BigFft&, float*, float*);
    void (*bigAccumulate)(float*, const float*, int32_t, int32_t, const float*, int32_t, int32_t, int32_t);

    static const Kernels plain, avx2;

#define VN_KERNELS(suffix, attributes)                                                                       \
    attributes static void forward##suffix(const Fft& f, const float* in, float* out, float* work) {         \
        transformBody<kPartition>(f, in, work);                                                              \
        splitBody<kPartition, kBinStride>(f, work, out);                                                     \
    }                                                                                                        \
    attributes static void inverseTail##suffix(const Fft& f, const float* in, float* out, float* work) {     \
        unsplitBody<kPartition, kBinStride>(f, in, work);                                                    \
        inverseRestBody<kPartition>(f, work, out);                                                           \
    }                                                                                                        \
    attributes static void head##suffix(const float* h, const float* x, float* out, int32_t n) {             \
        headBody(h, x, out, n);                                                                              \
    }                                                                                                        \
    attributes static void accumulate##suffix(float* acc, const float* ring, int32_t slots, int32_t newest,  \
                                              const float* h, int32_t count) {                               \
        accumulateBody<kBinStride>(acc, ring, slots, newest, h, count, 0, kBinStride);                       \
    }                                                                                                        \
    attributes static void bigTransform##suffix(const BigFft& f, const float* in, float* work) {             \
        transformBody<kBigPoints>(f, in, work);                                                              \
    }                                                                                                        \
    attributes static void bigSplit##suffix(const BigFft& f, const float* work, float* out) {                \
        splitBody<kBigPoints, kBigBinStride>(f, work, out);                                                  \
    }                                                                                                        \
    attributes static void bigUnsplit##suffix(const BigFft& f, const float* in, float* work) {               \
        unsplitBody<kBigPoints, kBigBinStride>(f, in, work);                                                 \
    }                                                                                                        \
    attributes static void bigInverseRest##suffix(const BigFft& f, float* work, float* out) {                \
        inverseRestBody<kBigPoints>(f, work, out);                                                           \
    }                                                                                                        \
    attributes static void bigAccumulate##suffix(float* acc, const float* ring, int32_t slots,               \
                                                 int32_t newest, const float* h, int32_t count,              \
                                                 int32_t from, int32_t to) {                                 \
        accumulateBody<kBigBinStride>(acc, ring, slots, newest, h, count, from, to);                         \
    }
    VN_KERNELS(Plain, )
    VN_KERNELS(Avx2, __attribute__((target("avx2"))))
#undef VN_KERNELS
};

const Convolver::Kernels Convolver::Kernels::plain{
    &forwardPlain,  &inverseTailPlain, &headPlain,           &accumulatePlain,   &bigTransformPlain,
    &bigSplitPlain, &bigUnsplitPlain,  &bigInverseRestPlain, &bigAccumulatePlain};
const Convolver::Kernels Convolver::Kernels::avx2{&forwardAvx2,    &inverseTailAvx2,    &headAvx2,
                                                  &accumulateAvx2, &bigTransformAvx2,   &bigSplitAvx2,
                                                  &bigUnsplitAvx2, &bigInverseRestAvx2, &bigAccumulateAvx2};

namespace {

// out[i] += a[i], then += b[i]: the same sums as one loop after the other, eight samples at a time.
void addInto(float* __restrict out, const float* __restrict a, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        store8(out + i, load8(out + i) + load8(a + i));
    for (; i < n; ++i)
        out[i] += a[i];
}
void addInto(float* __restrict out, const float* __restrict a, const float* __restrict b, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        store8(out + i, (load8(out + i) + load8(a + i)) + load8(b + i));
    for (; i < n; ++i)
        out[i] = (out[i] + a[i]) + b[i];
}

} // namespace

// ---- the convolver ----

Convolver::Convolver() {
    fft.design();
    bigFft.design();
    useAvx2(true);
    accumulator.assign(kSpectrum, 0.0f);
    scratch.assign(kScratch, 0.0f);
    blocks.assign(kFftSize, 0.0f);
    tailOut.assign(kPartition, 0.0f);
}

Convolver::~Convolver() {
    delete current;
    delete pending.exchange(nullptr);
    delete retired.exchange(nullptr);
}

void Convolver::useAvx2(bool on) {
    kernels = on && lanes::processorHasAvx2() ? &Kernels::avx2 : &Kernels::plain;
}

void Convolver::prepare(double sampleRate, int32_t maxBlock) {
    rate = sampleRate;
    maxLen = static_cast<int32_t>(0.085 * sampleRate);
    if (maxLen <= 64) maxLen = 64;
    maxBlockSize = std::max(maxBlock, 1);
    const int32_t partitions = (maxLen + kPartition - 1) / kPartition;
    slots = std::min(partitions - 1, kShortParts);
    // One more than the longest response has long partitions: the output of the long block playing is
    // remade from the one before the newest when a response arrives.
    bigSlots = maxLen > kBigStart ? (maxLen - kBigStart + kBig - 1) / kBig + 1 : 0;
    bigInput.assign(2 * kBig, 0.0f);
    bigInputSpectra.assign(static_cast<size_t>(bigSlots) * kBigSpectrum, 0.0f);
    bigAccumulator.assign(kBigSpectrum, 0.0f);
    bigForwardWork.assign(2 * kBigPoints, 0.0f);
    bigInverseWork.assign(2 * kBigPoints, 0.0f);
    bigOut[0].assign(kBig, 0.0f);
    bigOut[1].assign(kBig, 0.0f);
    // Room for the head's vector loop to run a little past the slice.
    const int32_t padded = (maxBlockSize + 15) / 16 * 16;
    history.assign(static_cast<size_t>(kPartition - 1 + padded + 16), 0.0f);
    headOut.assign(static_cast<size_t>(padded), 0.0f);
    inputSpectra.assign(static_cast<size_t>(slots) * kSpectrum, 0.0f);
    reset();
}

void Convolver::reset() {
    std::fill(history.begin(), history.end(), 0.0f);
    std::fill(blocks.begin(), blocks.end(), 0.0f);
    std::fill(inputSpectra.begin(), inputSpectra.end(), 0.0f);
    std::fill(tailOut.begin(), tailOut.end(), 0.0f);
    newestSlot = 0;
    position = 0;
    std::fill(bigInput.begin(), bigInput.end(), 0.0f);
    std::fill(bigInputSpectra.begin(), bigInputSpectra.end(), 0.0f);
    std::fill(bigForwardWork.begin(), bigForwardWork.end(), 0.0f);
    for (auto& out : bigOut)
        std::fill(out.begin(), out.end(), 0.0f);
    bigNewest = 0;
    bigPhase = 0;
}

void Convolver::load(const float* samples, int32_t frames, double inputRate) {
    auto* response = new Response;
    response->samples = buildImpulseResponse(samples, frames, inputRate, rate, maxLen);
    const auto length = static_cast<int32_t>(response->samples.size());
    response->partitions = std::min((length + kPartition - 1) / kPartition, kShortParts + 1);
    response->bigPartitions = length > kBigStart ? (length - kBigStart + kBig - 1) / kBig : 0;
    // The first partition reversed, for the direct head: out[i] = sum_k head[k] x[i + k - 63].
    response->head.assign(kPartition, 0.0f);
    for (int32_t j = 0; j < std::min(length, kPartition); ++j)
        response->head[static_cast<size_t>(kPartition - 1 - j)] = response->samples[static_cast<size_t>(j)];
    // The later partitions as spectra, with the inverse transform's scale folded in.
    if (response->partitions > 1) {
        response->spectra.assign(static_cast<size_t>(response->partitions - 1) * kSpectrum, 0.0f);
        std::vector<float> block(kFftSize), work(kScratch);
        const float scale = 2.0f / kFftSize;
        for (int32_t p = 1; p < response->partitions; ++p) {
            std::fill(block.begin(), block.end(), 0.0f);
            const int32_t from = p * kPartition, to = std::min(length, from + kPartition);
            for (int32_t k = from; k < to; ++k)
                block[static_cast<size_t>(k - from)] = response->samples[static_cast<size_t>(k)];
            float* spectrum = response->spectra.data() + static_cast<size_t>(p - 1) * kSpectrum;
            kernels->forward(fft, block.data(), spectrum, work.data());
            for (int32_t k = 0; k < kSpectrum; ++k)
                spectrum[k] *= scale;
        }
    }
    if (response->bigPartitions > 0) {
        response->bigSpectra.assign(static_cast<size_t>(response->bigPartitions) * kBigSpectrum, 0.0f);
        std::vector<float> block(2 * kBig), work(2 * kBigPoints);
        const float scale = 1.0f / kBigPoints;
        for (int32_t p = 0; p < response->bigPartitions; ++p) {
            std::fill(block.begin(), block.end(), 0.0f);
            const int32_t from = kBigStart + p * kBig, to = std::min(length, from + kBig);
            for (int32_t k = from; k < to; ++k)
                block[static_cast<size_t>(k - from)] = response->samples[static_cast<size_t>(k)];
            float* spectrum = response->bigSpectra.data() + static_cast<size_t>(p) * kBigSpectrum;
            kernels->bigTransform(bigFft, block.data(), work.data());
            kernels->bigSplit(bigFft, work.data(), spectrum);
            for (int32_t k = 0; k < kBigSpectrum; ++k)
                spectrum[k] *= scale;
        }
    }
    collectGarbage();
    delete pending.exchange(response);
}

void Convolver::collectGarbage() {
    delete retired.exchange(nullptr);
}

void Convolver::takePending() {
    if (retiredWaiting) {
        // The control thread has not freed the last retired response yet: take nothing new.
        if (retired.load() != nullptr) return;
        retiredWaiting = false;
    }
    Response* next = pending.exchange(nullptr);
    if (!next) return;
    if (current) {
        retired.store(current);
        retiredWaiting = true;
    }
    current = next;
    // The history is the input's, so the new response applies in full from the next sample on.
    if (current->partitions > 1) computeTail();
    if (current->bigPartitions > 0 && bigSlots > 0) {
        // The long block playing comes from the long input block before the newest; the steps already
        // taken towards the next one are taken again.
        const int32_t previous = bigNewest == 0 ? bigSlots - 1 : bigNewest - 1;
        const int32_t count = std::min(current->bigPartitions, bigSlots - 1);
        kernels->bigAccumulate(bigAccumulator.data(), bigInputSpectra.data(), bigSlots, previous,
                               current->bigSpectra.data(), count, 0, kBigBinStride);
        kernels->bigUnsplit(bigFft, bigAccumulator.data(), bigInverseWork.data());
        kernels->bigInverseRest(bigFft, bigInverseWork.data(), bigOut[bigPlaying].data());
        for (int32_t step = 1; step <= bigPhase; ++step)
            bigStep(step);
    }
}

// Spectrum of the last two input blocks into the ring; the current block becomes the previous one.
void Convolver::pushBlock() {
    if (slots > 0) {
        newestSlot = newestSlot + 1 == slots ? 0 : newestSlot + 1;
        kernels->forward(fft, blocks.data(),
                         inputSpectra.data() + static_cast<size_t>(newestSlot) * kSpectrum, scratch.data());
    }
    std::memcpy(blocks.data(), blocks.data() + kPartition, kPartition * sizeof(float));
}

// At the end of every short block: the long block fills, and one step of the long partitions' work is
// taken. Step 0 (the long block complete) runs the complex transform; step 1 splits it into the ring and
// multiplies the first bins; step 2 the rest; step 3 transforms back the output due once the next long
// block starts. The steps cost about the same.
void Convolver::advanceBig(bool hasBig) {
    if (bigSlots == 0) return;
    std::memcpy(bigInput.data() + kBig + bigPhase * kPartition, blocks.data(), kPartition * sizeof(float));
    if (++bigPhase < kBigSteps) {
        // The input's spectra are kept even without a response.
        if (bigPhase == 1)
            kernels->bigSplit(bigFft, bigForwardWork.data(),
                              bigInputSpectra.data() + static_cast<size_t>(bigNewest) * kBigSpectrum);
        if (hasBig) bigStep(bigPhase);
        return;
    }
    bigPhase = 0;
    bigPlaying ^= 1;
    bigNewest = bigNewest + 1 == bigSlots ? 0 : bigNewest + 1;
    kernels->bigTransform(bigFft, bigInput.data(), bigForwardWork.data());
    std::memcpy(bigInput.data(), bigInput.data() + kBig, kBig * sizeof(float));
}

void Convolver::bigStep(int32_t step) {
    constexpr int32_t kSplit = 5 * 24;
    static_assert(kSplit < kBigBinStride); // bins multiplied in step 1, whole register groups
    const int32_t count = std::min(current->bigPartitions, bigSlots - 1);
    if (step == 1) {
        kernels->bigAccumulate(bigAccumulator.data(), bigInputSpectra.data(), bigSlots, bigNewest,
                               current->bigSpectra.data(), count, 0, kSplit);
    } else if (step == 2) {
        kernels->bigAccumulate(bigAccumulator.data(), bigInputSpectra.data(), bigSlots, bigNewest,
                               current->bigSpectra.data(), count, kSplit, kBigBinStride);
    } else {
        kernels->bigUnsplit(bigFft, bigAccumulator.data(), bigInverseWork.data());
        kernels->bigInverseRest(bigFft, bigInverseWork.data(), bigOut[bigPlaying ^ 1].data());
    }
}

// What partitions 1.. contribute to the block now starting: every input they need is in the past.
void Convolver::computeTail() {
    const int32_t count = std::min(current->partitions - 1, slots);
    kernels->accumulate(accumulator.data(), inputSpectra.data(), slots, newestSlot, current->spectra.data(),
                        count);
    kernels->inverseTail(fft, accumulator.data(), tailOut.data(), scratch.data());
}

void Convolver::process(float* buffer, int32_t n) {
    if (n <= 0 || maxBlockSize == 0) return;
    takePending();
    while (n > 0) {
        const int32_t m = std::min(n, maxBlockSize);
        processSlice(buffer, m);
        buffer += m;
        n -= m;
    }
}

void Convolver::processSlice(float* buffer, int32_t n) {
    constexpr int32_t kHistory = kPartition - 1;
    float* x = history.data(); // x[kHistory + i] is input i
    std::memcpy(x + kHistory, buffer, static_cast<size_t>(n) * sizeof(float));

    const Response* response = current;
    const bool convolving = response && !response->samples.empty();
    const bool hasTail = convolving && response->partitions > 1;
    const bool hasBig = convolving && response->bigPartitions > 0 && bigSlots > 0;
    if (convolving) {
        kernels->head(response->head.data(), x, headOut.data(), n);
        std::memcpy(buffer, headOut.data(), static_cast<size_t>(n) * sizeof(float));
    }

    // Tail and block bookkeeping; the input's spectra are kept even without a response, so one that
    // arrives later applies to the full history.
    for (int32_t i = 0; i < n;) {
        const int32_t chunk = std::min(n - i, kPartition - position);
        const float* big = bigOut[bigPlaying].data() + bigPhase * kPartition + position;
        if (hasTail && hasBig)
            addInto(buffer + i, tailOut.data() + position, big, chunk);
        else if (hasTail)
            addInto(buffer + i, tailOut.data() + position, chunk);
        else if (hasBig)
            addInto(buffer + i, big, chunk);
        std::memcpy(blocks.data() + kPartition + position, x + kHistory + i,
                    static_cast<size_t>(chunk) * sizeof(float));
        position += chunk;
        i += chunk;
        if (position == kPartition) {
            pushBlock();
            if (hasTail) computeTail();
            advanceBig(hasBig);
            position = 0;
        }
    }

    std::memmove(x, x + n, kHistory * sizeof(float));
}

} // namespace vn

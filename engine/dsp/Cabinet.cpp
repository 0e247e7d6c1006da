#include "dsp/Cabinet.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace vn {
namespace {

struct SectionDesign {
    char kind; // 'H' high-pass, 'L' low-pass, 'P' peak
    float freq, q, gainDb;
};

// One row per speaker design (models 0, 1, 2, 4, 5, 6, 7).
// clang-format off
constexpr SectionDesign kDesigns[7][8] = {
    {{'H', 70, 0.7f, 0}, {'P', 115, 1.6f, 2.5f}, {'P', 400, 1, -1.5f}, {'P', 1500, 1.2f, 2},
     {'P', 2800, 2, 4}, {'P', 4300, 3, -6}, {'L', 5600, 0.9f, 0}, {'L', 7500, 0.6f, 0}},
    {{'H', 80, 0.9f, 0}, {'P', 105, 1.4f, 3}, {'P', 600, 1, -1}, {'P', 1200, 1.2f, 2},
     {'P', 2400, 1.8f, 3.5f}, {'P', 3600, 3, -5}, {'L', 6000, 0.8f, 0}, {'L', 7000, 0.6f, 0}},
    {{'H', 72, 1.3f, 0}, {'P', 120, 1.2f, 4}, {'P', 450, 1, -3}, {'P', 1800, 1.4f, 3},
     {'P', 2900, 2, 4}, {'P', 4100, 2.5f, -8}, {'L', 5000, 0.9f, 0}, {'L', 6200, 0.6f, 0}},
    {{'H', 110, 0.8f, 0}, {'P', 180, 1.4f, 3}, {'P', 550, 1, -1}, {'P', 1300, 1.2f, 2.5f},
     {'P', 3000, 2, 5}, {'P', 4500, 3, -6}, {'L', 5200, 0.9f, 0}, {'L', 6800, 0.6f, 0}},
    {{'H', 85, 0.8f, 0}, {'P', 130, 1.3f, 3}, {'P', 500, 1, -2}, {'P', 1400, 1.1f, 1.5f},
     {'P', 3200, 1.8f, 4.5f}, {'P', 4800, 3, -5}, {'L', 6200, 0.8f, 0}, {'L', 8000, 0.6f, 0}},
    {{'H', 78, 1.1f, 0}, {'P', 125, 1.3f, 3.5f}, {'P', 420, 1, -2}, {'P', 1600, 1.3f, 2.5f},
     {'P', 2600, 1.8f, 4}, {'P', 3900, 2.5f, -7}, {'L', 5200, 0.9f, 0}, {'L', 6500, 0.6f, 0}},
    {{'H', 38, 0.9f, 0}, {'P', 75, 1.2f, 4}, {'P', 250, 0.9f, -2.5f}, {'P', 800, 1, 1},
     {'P', 2200, 1.5f, 3}, {'P', 3300, 2.5f, -6}, {'L', 3800, 0.8f, 0}, {'L', 5000, 0.6f, 0}},
};
// clang-format on

// ---- sections in series, one per vector lane (AVX2) ----
//
// Section j runs on sample t - Dj at step t, taking what section j - 1 gave D steps before, so the
// sections' recursions run side by side. Consecutive sections sit in the same lane of consecutive vectors:
// only the step from the last vector back to the first moves lanes. Unused lanes stay silent. Every lane does
// what Biquad::processSamples does (float in, float64 arithmetic, float out) and each section's input is the
// previous one's output rounded to float: the output is the same bits as running the sections one after
// another. With D = 2 two steps are in flight, which hides the rounding and the lane shift between sections
// when they are few.

#pragma GCC push_options
#pragma GCC target("avx2")
#pragma GCC diagnostic ignored "-Wpsabi" // the vector helpers are always inlined

using D4 = double __attribute__((vector_size(32)));
using L4 = int64_t __attribute__((vector_size(32)));

#define VN_INLINE inline __attribute__((always_inline))

template <int S, int D> struct Cascade {
    static constexpr int V = (S + 3) / 4;    // section j in lane j / V of vector j % V
    static constexpr int kLag = D * (S - 1); // steps from a sample's entry to its output
    D4 b0[V], b1[V], b2[V], a1[V], a2[V], s1[V], s2[V];

    VN_INLINE static D4 roundToFloat(const D4& v) {
        return reinterpret_cast<D4>(_mm256_cvtps_pd(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(v))));
    }

    // One step: `y` holds each lane's output of D steps before and receives this step's.
    template <bool Masked> VN_INLINE void step(D4* y, double in, int32_t t, int32_t n) {
        D4 x[V];
        x[0] = __builtin_shuffle(D4{in, in, in, in}, y[V - 1], L4{0, 4, 5, 6});
#pragma GCC unroll 4
        for (int v = 1; v < V; ++v)
            x[v] = y[v - 1];
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v) {
            const D4 out = b0[v] * x[v] + s1[v];
            const D4 n1 = b1[v] * x[v] - a1[v] * out + s2[v];
            const D4 n2 = b2[v] * x[v] - a2[v] * out;
            if constexpr (Masked) {
                // A lane keeps its state while its sample is outside 0..n-1.
                const D4 sample = static_cast<double>(t) - D * (V * D4{0, 1, 2, 3} + v);
                const L4 busy = (sample >= 0.0) & (sample < static_cast<double>(n));
                s1[v] = busy ? n1 : s1[v];
                s2[v] = busy ? n2 : s2[v];
            } else {
                s1[v] = n1;
                s2[v] = n2;
            }
            y[v] = roundToFloat(out);
        }
    }

    VN_INLINE static float last(const D4* y) {
        return static_cast<float>(y[(S - 1) % V][(S - 1) / V]);
    }

    VN_INLINE void run(float* buffer, int32_t n) {
        D4 y[D][V] = {};
        const int32_t steps = n + kLag;
        for (int32_t t = 0; t < steps; t += D) {
            if (t >= kLag && t + D - 1 < n) {
                // Every lane busy.
#pragma GCC unroll 4
                for (int d = 0; d < D; ++d) {
                    step<false>(y[d], static_cast<double>(buffer[t + d]), t + d, n);
                    buffer[t + d - kLag] = last(y[d]);
                }
            } else {
                // Filling or draining.
#pragma GCC unroll 4
                for (int d = 0; d < D; ++d) {
                    const int32_t u = t + d;
                    step<true>(y[d], u < n ? static_cast<double>(buffer[u]) : 0.0, u, n);
                    if (u >= kLag && u < steps) buffer[u - kLag] = last(y[d]);
                }
            }
        }
    }
};

template <int S, int D> void cascadeAvx2(Biquad* const* chain, float* buffer, int32_t n) {
    Cascade<S, D> c;
    std::memset(&c, 0, sizeof c);
    for (int j = 0; j < S; ++j) {
        const Biquad& b = *chain[j];
        const int v = j % c.V, k = j / c.V;
        c.b0[v][k] = b.b0;
        c.b1[v][k] = b.b1;
        c.b2[v][k] = b.b2;
        c.a1[v][k] = b.a1;
        c.a2[v][k] = b.a2;
        c.s1[v][k] = b.s1;
        c.s2[v][k] = b.s2;
    }
    c.run(buffer, n);
    for (int j = 0; j < S; ++j) {
        chain[j]->s1 = c.s1[j % c.V][j / c.V];
        chain[j]->s2 = c.s2[j % c.V][j / c.V];
    }
}

#pragma GCC pop_options

// The sections in `chain` in series over `buffer`; D as above.
template <int S, int D> void runInSeries(Biquad* const* chain, float* buffer, int32_t n, bool avx2) {
    if (avx2) {
        cascadeAvx2<S, D>(chain, buffer, n);
    } else {
        for (int j = 0; j < S; ++j)
            chain[j]->processSamples(buffer, n);
    }
}

// ---- the two cuts as one system, eight samples at a time ----

using Double4 = double __attribute__((vector_size(32)));

// One sample of the two sections in series, in double throughout: the state is s[0], s[1] (the low cut's)
// and s[2], s[3] (the high cut's).
template <class Real> Real cutsSample(const Biquad& a, const Biquad& b, Real* s, Real x) {
    const Real ya = a.b0 * x + s[0];
    s[0] = a.b1 * x - a.a1 * ya + s[1];
    s[1] = a.b2 * x - a.a2 * ya;
    const Real y = b.b0 * ya + s[2];
    s[2] = b.b1 * ya - b.a1 * y + s[3];
    s[3] = b.b2 * ya - b.a2 * y;
    return y;
}

VN_INLINE Double4 load4(const double* p) {
    Double4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whole eights of `buffer` through the system; returns how many samples it took. The next state sums the
// inputs' share first, then the state's share as a tree, so that one eight waits on the one before only
// through a product and three sums.
VN_INLINE int32_t cutsEights(const double (&fromState)[4][8], const double (&response)[8][8],
                             const double (&step)[4][4], const double (&toState)[8][4], double* state,
                             float* buffer, int32_t n) {
    Double4 s = load4(state);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        double x[8];
        for (int j = 0; j < 8; ++j)
            x[j] = buffer[i + j];
        Double4 fromInputs = load4(toState[0]) * x[0];
#pragma GCC unroll 8
        for (int j = 1; j < 8; ++j)
            fromInputs += load4(toState[j]) * x[j];
        Double4 low = load4(fromState[0]) * s[0], high = load4(fromState[0] + 4) * s[0];
#pragma GCC unroll 4
        for (int k = 1; k < 4; ++k) {
            low += load4(fromState[k]) * s[k];
            high += load4(fromState[k] + 4) * s[k];
        }
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            if (j < 4) low += load4(response[j]) * x[j];
            high += load4(response[j] + 4) * x[j];
        }
        s = fromInputs + ((load4(step[0]) * s[0] + load4(step[1]) * s[1]) +
                          (load4(step[2]) * s[2] + load4(step[3]) * s[3]));
        lanes::store(buffer + i, __builtin_convertvector(low, lanes::Float4));
        lanes::store(buffer + i + 4, __builtin_convertvector(high, lanes::Float4));
    }
    std::memcpy(state, &s, sizeof s);
    return i;
}

VN_WIDE int32_t cutsEightsAvx2(const double (&fromState)[4][8], const double (&response)[8][8],
                               const double (&step)[4][4], const double (&toState)[8][4], double* state,
                               float* buffer, int32_t n) {
    return cutsEights(fromState, response, step, toState, state, buffer, n);
}

int32_t cutsEightsPlain(const double (&fromState)[4][8], const double (&response)[8][8],
                        const double (&step)[4][4], const double (&toState)[8][4], double* state,
                        float* buffer, int32_t n) {
    return cutsEights(fromState, response, step, toState, state, buffer, n);
}

} // namespace

// The tables from the per-sample form run in long double: the state's share from each state alone, the
// inputs' from a single one.
void Cabinet::designCuts() {
    const Biquad &a = sections[9], &b = sections[10];
    for (int i = 0; i < 4; ++i) {
        long double s[4] = {};
        s[i] = 1;
        for (int k = 0; k < 8; ++k)
            cuts.fromState[i][k] = static_cast<double>(cutsSample<long double>(a, b, s, 0));
        for (int r = 0; r < 4; ++r)
            cuts.step[i][r] = static_cast<double>(s[r]);
    }
    for (int j = 0; j < 8; ++j) {
        long double s[4] = {};
        for (int k = 0; k < 8; ++k)
            cuts.response[j][k] =
                k < j ? 0.0 : static_cast<double>(cutsSample<long double>(a, b, s, k == j ? 1.0L : 0.0L));
        for (int r = 0; r < 4; ++r)
            cuts.toState[j][r] = static_cast<double>(s[r]);
    }
}

void Cabinet::runCuts(float* buffer, int32_t n) {
    Biquad &a = sections[9], &b = sections[10];
    double s[4] = {a.s1, a.s2, b.s1, b.s2};
    const int32_t done =
        wide ? cutsEightsAvx2(cuts.fromState, cuts.response, cuts.step, cuts.toState, s, buffer, n)
             : cutsEightsPlain(cuts.fromState, cuts.response, cuts.step, cuts.toState, s, buffer, n);
    for (int32_t i = done; i < n; ++i)
        buffer[i] = static_cast<float>(cutsSample<double>(a, b, s, static_cast<double>(buffer[i])));
    a.s1 = s[0];
    a.s2 = s[1];
    b.s1 = s[2];
    b.s2 = s[3];
}

Cabinet::Cabinet() : wide(lanes::processorHasAvx2()) {}

void Cabinet::prepare(double fs, int32_t maxBlock) {
    sampleRate = fs;
    conv.prepare(fs, maxBlock);
    for (auto& s : sections)
        s.reset();
    designed = false;
    ramp.jump(outputLevel);
    // 48 log-spaced points from 100 Hz to 4 kHz.
    for (int m = 0; m < 48; ++m) {
        const double w = 2.0 * kPi * 100.0 * std::pow(40.0, m / 47.0) / fs;
        cos1[m] = std::cos(w);
        sin1[m] = std::sin(w);
        cos2[m] = std::cos(2 * w);
        sin2[m] = std::sin(2 * w);
    }
}

void Cabinet::setParams(int32_t model, float mic, float lowCut, float highCut) {
    const Settings wanted{std::clamp(model, 0, kModelCount - 1), mic, lowCut, highCut};
    if (designed && wanted == current) return;
    current = wanted;
    designed = true;
    design(wanted);
}

void Cabinet::design(const Settings& s) {
    const double fs = sampleRate;
    sections[9].highpass(fs, s.lowCut, 0.707);
    sections[10].lowpass(fs, s.highCut, 0.707);
    if (s.model == kUserIr) {
        designCuts();
        outputLevel = 1.0f; // the response is already loudness-matched
        return;
    }
    const SectionDesign* row = kDesigns[s.model < kUserIr ? s.model : s.model - 1];
    for (int i = 0; i < 8; ++i) {
        const SectionDesign& d = row[i];
        switch (d.kind) {
        // The microphone moves the speaker's top end from 1.2 to 0.8 times the design frequency.
        case 'L':
            sections[i].lowpass(fs, d.freq * (1.2 - 0.4 * s.mic), d.q);
            break;
        case 'H':
            sections[i].highpass(fs, d.freq, d.q);
            break;
        default:
            sections[i].peak(fs, d.freq, d.q, d.gainDb);
            break;
        }
    }
    sections[8].highShelf(fs, 2500, 0.7, 2.5 - 7.0 * s.mic);

    // Loudness match: every design has the mean square gain 0.9² over 100 Hz .. 4 kHz.
    double sum = 0;
    for (int m = 0; m < 48; ++m) {
        double r2 = 1;
        for (const Biquad& b : sections) {
            const double nr = b.b0 + b.b1 * cos1[m] + b.b2 * cos2[m];
            const double ni = -(b.b1 * sin1[m] + b.b2 * sin2[m]);
            const double dr = 1 + b.a1 * cos1[m] + b.a2 * cos2[m];
            const double di = -(b.a1 * sin1[m] + b.a2 * sin2[m]);
            r2 *= (nr * nr + ni * ni) / (dr * dr + di * di);
        }
        sum += r2;
    }
    outputLevel = static_cast<float>(0.9 / std::sqrt(sum / 48.0));
}

void Cabinet::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    if (current.model == kUserIr) {
        conv.process(buffer, n);
        runCuts(buffer, n);
    } else {
        Biquad* all[kSections];
        for (int32_t i = 0; i < kSections; ++i)
            all[i] = &sections[static_cast<size_t>(i)];
        runInSeries<kSections, 1>(all, buffer, n, wide);
    }
    ramp.apply(buffer, n, outputLevel);
}

void Cabinet::useAvx2(bool on) {
    wide = on && lanes::processorHasAvx2();
    conv.useAvx2(on);
}

void Cabinet::reset() {
    for (auto& s : sections)
        s.reset();
    conv.reset();
    ramp.jump(outputLevel);
}

} // namespace vn

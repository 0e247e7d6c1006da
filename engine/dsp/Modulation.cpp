#include "dsp/Modulation.h"

#include "dsp/Approx.h"
#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vn {
namespace {

constexpr float kTwoPi = static_cast<float>(2.0 * kPi);

int32_t powerOfTwoAtLeast(int64_t n) {
    int32_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// One first-order all-pass stage with coefficient `a` and its state, on a sample or on lanes.
template <class T> inline T allpassStage(T u, T a, T& state) {
    const T y = a * u + state;
    state = u - a * y;
    return y;
}

} // namespace

void Modulation::prepare(double fs) {
    sampleRate = fs;
    const int32_t length = powerOfTwoAtLeast(static_cast<int64_t>(0.04 * fs) + 8);
    lineLeft.assign(static_cast<size_t>(length), 0.0f);
    lineRight.assign(static_cast<size_t>(length), 0.0f);
    mask = length - 1;
    reset();
}

void Modulation::setParams(int32_t newMode, float newRate, float newDepth, float newMix, float newFeedback) {
    mode = std::clamp(newMode, 0, 6);
    rate = newRate;
    depth = newDepth;
    mix = newMix;
    feedback = std::min(newFeedback, 0.95f);
    const float e = std::sin(static_cast<float>(kPi) * mix);
    switch (mode) {
    case kChorus:
    case kFlanger:
        makeup = 1.0f + 0.45f * e;
        break;
    case kPhaser:
    case kVibe:
        makeup = 1.0f + 0.55f * e;
        break;
    case kTremolo:
        makeup = 1.0f / (1.0f - 0.2f * depth);
        break;
    case kVibrato:
        makeup = 1.0f;
        break;
    default: // rotary
        makeup = 1.0f + 0.2f * depth * mix;
        break;
    }
    drumCoeff = static_cast<float>(1.0 - std::exp(-2.0 * kPi * 800.0 / sampleRate));
}

void Modulation::reset() {
    std::fill(lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill(lineRight.begin(), lineRight.end(), 0.0f);
    writeIndex = 0;
    for (auto& channel : allpass)
        for (float& s : channel)
            s = 0.0f;
    feedbackState[0] = feedbackState[1] = 0.0f;
    drum[0] = drum[1] = 0.0f;
}

namespace {

using lanes::Float4;
using lanes::load;
using lanes::store;

// Left and right of one frame in the first two lanes, zeros in the others.
inline Float4 pair(float left, float right) {
    return Float4{left, right, 0.0f, 0.0f};
}
constexpr int32_t kChunk = 64;
// Per-frame coefficients, left and right in turn, with room for a four-lane read at the last frame's pair.
constexpr int32_t kRow = 2 * kChunk + 4;

// f(k, lanes) over `count` values (a whole number of fours) from k = 0: L lanes at a time, four at the end.
template <int L, class F> [[gnu::always_inline]] inline void inGroups(int32_t count, const F& f) {
    int32_t k = 0;
    if constexpr (L == 8)
        for (; k + 8 <= count; k += 8)
            f(k, lanes::Float8{});
    for (; k < count; k += 4)
        f(k, Float4{});
}

// Sweep coefficients for `count` LFO values, each as the scalar form works it out. Long runs of
// independent lanes, so the divisions overlap; built for AVX2 too, eight lanes at a time, where the
// double lanes come four to a register. Both builds do the same operations and give the same bits.
template <int L>
[[gnu::always_inline]] inline void phaserCoeffsIn(const float* lfo, float* out, int32_t count, float depth,
                                                  float fs) {
    // Six stages swept together from 200 Hz up to 3200 Hz.
    alignas(32) float f[2 * kChunk];
    inGroups<L>(
        count, [&](int32_t k, auto lanes) __attribute__((always_inline)) {
            using V = decltype(lanes);
            store(f + k, 200.0f * exp2Of(4.0f * depth * (0.5f * load<V>(lfo + k) + 0.5f)));
        });
    inGroups<L>(
        count, [&](int32_t k, auto lanes) __attribute__((always_inline)) {
            using V = decltype(lanes);
            const V t = tanOf(static_cast<float>(kPi) * load<V>(f + k) / fs);
            store(out + k, (t - 1.0f) / (t + 1.0f));
        });
}

// The vibe's four stages at spread centres, an uneven sweep.
constexpr float kVibeCentres[4] = {75.0f, 180.0f, 560.0f, 1500.0f};

// The vibe's per-frame values in double, left and right in turn: the stages' coefficients a_1 .. a_4,
// the products of the first two, three and four, a_4 a_3 a_2 and a_4 a_3 (the weights of the first two
// states in the last stage), and the product of all four with the feedback gain.
enum VibeRow { kA1, kA2, kA3, kA4, kP2, kP3, kP4, kW1, kW2, kLoop, kVibeRows };
using VibeRows = double[kVibeRows][2 * kChunk];

constexpr double kLog2Six = 2.58496250072115618146;

// One vibe coefficient worked out in float throughout: the spread, the stage's frequency, its tangent and
// (t - 1) / (t + 1), each rounded to float. For values outside the double form's range.
inline float vibeCoeffFloat(float l, float centre, float depth, float fs) {
    const float spread = powOf(6.0f, depth * (l * 0.5f * (1.0f - 0.25f * l) + 0.5f));
    const float t = tanOf(static_cast<float>(kPi) * (centre * spread) / fs);
    return (t - 1.0f) / (t + 1.0f);
}

// The vibe's coefficients worked out and kept in double: the spread 6^(depth q) of every LFO
// value first, then each stage's w = pi f / fs and (tan w - 1) / (tan w + 1) as the one tangent
// tan(w - pi / 4), the four stages' tangents sharing one division (the reciprocal of their denominators'
// product). Short chains in each piece, so the pieces of different groups overlap. A value outside the
// double form's range (w above pi / 2) takes the float form.
constexpr double kQuarterPi = 0.25 * kPi;

// Spreads for `count` LFO values (a whole number of fours), and for each four whether all are in range.
template <bool kWide>
[[gnu::always_inline]] inline void vibeSpreads(const float* lfo, approx::Double4* spread, bool* inside,
                                               int32_t count, float depth, const double (&scale)[4]) {
    for (int32_t g = 0; g < count / 4; ++g) {
        const Float4 l = load(lfo + 4 * g);
        const Float4 x = depth * (l * 0.5f * (1.0f - 0.25f * l) + 0.5f);
        const approx::Double4 y = __builtin_convertvector(x, approx::Double4) * kLog2Six;
        approx::exp2Lanes(y, spread[g]);
        // The exponent suits exp2, and the highest stage (the largest w; the spread is positive) has w
        // within pi / 2.
        const auto ok = (y < 120.0) & (y > -120.0) & (spread[g] * scale[3] <= 0.5 * kPi);
#if VN_HAVE_WIDE
        // One sign mask where the register is whole (the builtin is checked inside the AVX2 caller).
        if constexpr (kWide) {
            inside[g] = __builtin_ia32_movmskpd256(__builtin_bit_cast(approx::Double4, ok)) == 15;
            continue;
        }
#endif
        inside[g] = (ok[0] & ok[1] & ok[2] & ok[3]) != 0;
    }
}

// The four stages' coefficients for `N` fours of spreads at once, from value k on.
template <int N>
[[gnu::always_inline]] inline void vibeTangents(const approx::Double4* spread, VibeRows& out, int32_t k,
                                                const double (&scale)[4]) {
    using approx::Double4;
    Double4 e[N][4], z[N][4], p[N][4], q[N][4], r01[N], r23[N];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
#pragma GCC unroll 2
        for (int h = 0; h < N; ++h) {
            e[h][j] = spread[h] * scale[j] - kQuarterPi;
            approx::tanParts(e[h][j], z[h][j], p[h][j], q[h][j]);
        }
#pragma GCC unroll 2
    for (int h = 0; h < N; ++h) {
        const Double4 q01 = q[h][0] * q[h][1], q23 = q[h][2] * q[h][3];
        const Double4 r = 1.0 / (q01 * q23);
        r01[h] = r * q23, r23[h] = r * q01;
    }
#pragma GCC unroll 2
    for (int h = 0; h < N; ++h) {
        const Double4 inverse[4] = {r01[h] * q[h][1], r01[h] * q[h][0], r23[h] * q[h][3], r23[h] * q[h][2]};
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            const Double4 a = e[h][j] + e[h][j] * (z[h][j] * p[h][j] * inverse[j]);
            std::memcpy(out[j] + k + 4 * h, &a, sizeof a);
        }
    }
}

// The vibe's per-frame values for the four LFO values from v on, from their spreads.
[[gnu::always_inline]] inline void vibeCoeffsFour(const float* lfo, const approx::Double4* spread,
                                                  bool inside, VibeRows& out, int32_t v, float depth,
                                                  float fs, const double (&scale)[4], double gain) {
    vibeTangents<1>(spread, out, v, scale);
    if (!inside)
        for (int32_t k = v; k < v + 4; ++k) {
            const float l = lfo[k];
            const double y = static_cast<double>(depth * (l * 0.5f * (1.0f - 0.25f * l) + 0.5f)) * kLog2Six;
            if (!(y < 120.0 && y > -120.0 && exp2Of(y) * scale[3] <= 0.5 * kPi))
                for (int j = 0; j < 4; ++j)
                    out[j][k] = vibeCoeffFloat(l, kVibeCentres[j], depth, fs);
        }
    auto at = [&](int32_t row) -> approx::Double4& {
        return *reinterpret_cast<approx::Double4*>(out[row] + v);
    };
    const approx::Double4 p2 = at(kA1) * at(kA2), p3 = p2 * at(kA3), p4 = p3 * at(kA4);
    const approx::Double4 w2 = at(kA4) * at(kA3);
    at(kP2) = p2, at(kP3) = p3, at(kP4) = p4;
    at(kW2) = w2, at(kW1) = w2 * at(kA2), at(kLoop) = p4 * gain;
}

// sin(2 pi phase) for `count` phases.
template <int L> [[gnu::always_inline]] inline void lfoSinesIn(const float* ph, float* out, int32_t count) {
    inGroups<L>(
        count, [&](int32_t k, auto lanes) __attribute__((always_inline)) {
            using V = decltype(lanes);
            store(out + k, sinOf(kTwoPi * load<V>(ph + k)));
        });
}

// The float nearest the sine and the cosine of four turns, each lane bit for bit what sinOf and cosOf give:
// the same reduction, the series summed in a shorter tree (pairs, then by z^2 and z^4) whose rounding stays
// as far inside the margin the check allows. The short tree lets the groups of a block overlap.
[[gnu::always_inline]] inline void nearestSinCos(Float4 x, Float4& sine, Float4& cosine) {
    using approx::Double4;
    if (!approx::all(lanes::absolute(x) <= lanes::splat(64.0f))) {
        sinCosOf(x, sine, cosine);
        return;
    }
    const Double4 d = __builtin_convertvector(x, Double4);
    const Double4 shifted = d * 0.63661977236758134308 + 6755399441055744.0;
    const Double4 n = shifted - 6755399441055744.0;
    const Double4 r = ((d - n * approx::kHalfPi1) - n * approx::kHalfPi2) - n * approx::kHalfPi3;
    const Double4 z = r * r, z2 = z * z, z4 = z2 * z2;
    const Double4 p = ((-1.0 / 6 + z * (1.0 / 120)) + z2 * (-1.0 / 5040 + z * (1.0 / 362880))) +
                      z4 * ((-1.0 / 39916800 + z * (1.0 / 6227020800.0)) +
                            z2 * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0)));
    const Double4 q = ((-0.5 + z * (1.0 / 24)) + z2 * (-1.0 / 720 + z * (1.0 / 40320))) +
                      z4 * ((-1.0 / 3628800 + z * (1.0 / 479001600)) +
                            z2 * (-1.0 / 87178291200.0 + z * (1.0 / 20922789888000.0)));
    const Double4 sr = r + (r * z) * p, cr = 1.0 + z * q;
    using approx::Uint64x4;
    const Uint64x4 bits = __builtin_bit_cast(Uint64x4, shifted);
    const Uint64x4 odd = -(bits & 1);
    const Uint64x4 sBits = __builtin_bit_cast(Uint64x4, sr), cBits = __builtin_bit_cast(Uint64x4, cr);
    const Double4 sd = __builtin_bit_cast(Double4, ((sBits & ~odd) | (cBits & odd)) ^ ((bits & 2) << 62));
    const Double4 cd =
        __builtin_bit_cast(Double4, ((cBits & ~odd) | (sBits & odd)) ^ (((bits + 1) & 2) << 62));
    nearestSinCosOf(x, sd, cd, sine, cosine);
}

// The vibe's LFO for `count` values (a whole number of eights): the left side's sine of each frame's turn
// and, a quarter cycle ahead, the right side's as the cosine of the same turn, both from one reduction.
[[gnu::always_inline]] inline void vibeSinesIn(const float* ph, float* out, int32_t count) {
    for (int32_t k = 0; k < count; k += 8) {
        const Float4 a = load(ph + k), b = load(ph + k + 4);
        Float4 sine, cosine;
        nearestSinCos(kTwoPi * __builtin_shufflevector(a, b, 0, 2, 4, 6), sine, cosine);
        store(out + k, __builtin_shufflevector(sine, cosine, 0, 4, 1, 5));
        store(out + k + 4, __builtin_shufflevector(sine, cosine, 2, 6, 3, 7));
    }
}

void phaserCoeffsPlain(const float* lfo, float* out, int32_t count, float depth, float fs) {
    phaserCoeffsIn<4>(lfo, out, count, depth, fs);
}
VN_WIDE void phaserCoeffsAvx2(const float* lfo, float* out, int32_t count, float depth, float fs) {
    phaserCoeffsIn<8>(lfo, out, count, depth, fs);
}
void lfoSinesPlain(const float* ph, float* out, int32_t count) {
    lfoSinesIn<4>(ph, out, count);
}
VN_WIDE void lfoSinesAvx2(const float* ph, float* out, int32_t count) {
    lfoSinesIn<8>(ph, out, count);
}

// lanes::wide starts as the processor's answer; tests clear it to check the plain build on the same machine.
void phaserCoeffs(const float* lfo, float* out, int32_t count, float depth, float fs) {
    if (VN_HAVE_WIDE && lanes::wide)
        phaserCoeffsAvx2(lfo, out, count, depth, fs);
    else
        phaserCoeffsPlain(lfo, out, count, depth, fs);
}
void lfoSines(const float* ph, float* out, int32_t count) {
    if (VN_HAVE_WIDE && lanes::wide)
        lfoSinesAvx2(ph, out, count);
    else
        lfoSinesPlain(ph, out, count);
}
// The all-pass chain with its soft-clipped feedback on both sides at once, then the wet/dry mix.
// `coeff(i, j)` holds the pair of coefficients for frame i, stage j in its first two lanes (the other two
// act on the zeros of the idle lanes); the states stay in registers.
template <int Stages, class Coeff>
void sweepChain(float* left, float* right, int32_t n, Coeff coeff, float feedbackGain, float mix,
                float makeup, float (&allpass)[2][6], float (&feedbackState)[2]) {
    Float4 state[Stages];
    for (int j = 0; j < Stages; ++j)
        state[j] = pair(allpass[0][j], allpass[1][j]);
    Float4 fed = pair(feedbackState[0], feedbackState[1]);
    for (int32_t i = 0; i < n; ++i) {
        const Float4 x = pair(left[i], right[i]);
        Float4 u = x + feedbackGain * fed;
#pragma GCC unroll 8
        for (int j = 0; j < Stages; ++j)
            u = allpassStage(u, coeff(i, j), state[j]);
        fed = lanes::softClip(u);
        const Float4 y = (x + mix * (u - x)) * makeup;
        left[i] = y[0];
        right[i] = y[1];
    }
    for (int j = 0; j < Stages; ++j)
        allpass[0][j] = state[j][0], allpass[1][j] = state[j][1];
    feedbackState[0] = fed[0], feedbackState[1] = fed[1];
}

// The vibe's four all-pass stages with the soft-clipped feedback on both sides at once, then the wet/dry
// mix, in double. Each stage's output is y_j = a_j y_(j-1) + s_j; written out from the chain's input
// u = x + g fed it is y_j = (a_1 .. a_j) u + c_j, where c_j = a_j c_(j-1) + s_j comes from the states
// alone, and the last one (a_1 .. a_4) (x + g fed) + c_4. So the clipped feedback reaches the clipper
// again through one multiply and add, while the states' part is worked out beside it. The states carry
// over between chunks in float, as the float form kept them.
using Double2 = double __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Double2 rowPair(const VibeRows& rows, VibeRow r, int32_t i) {
    Double2 v;
    std::memcpy(&v, rows[r] + 2 * i, sizeof v);
    return v;
}

// One frame of the chain; `s` holds the four states and the clipped feedback.
[[gnu::always_inline]] inline void vibeFrame(float* left, float* right, int32_t i, const VibeRows& rows,
                                             double g, double wet, double gain, Double2 (&s)[5]) {
    const Double2 a1 = rowPair(rows, kA1, i), a2 = rowPair(rows, kA2, i), a3 = rowPair(rows, kA3, i),
                  a4 = rowPair(rows, kA4, i), p2 = rowPair(rows, kP2, i), p3 = rowPair(rows, kP3, i),
                  p4 = rowPair(rows, kP4, i), w1 = rowPair(rows, kW1, i), w2 = rowPair(rows, kW2, i),
                  loop = rowPair(rows, kLoop, i);
    const Double2 s1 = s[0], s2 = s[1], s3 = s[2], s4 = s[3], fed = s[4];
    const Double2 x = {left[i], right[i]};
    const Double2 c2 = a2 * s1 + s2, c3 = a3 * c2 + s3, c4 = (w1 * s1 + w2 * s2) + (a4 * s3 + s4);
    const Double2 y4 = (p4 * x + c4) + loop * fed;
    const Double2 u = x + g * fed;
    const Double2 y1 = a1 * u + s1, y2 = p2 * u + c2, y3 = p3 * u + c3;
    s[0] = u - a1 * y1, s[1] = y1 - a2 * y2, s[2] = y2 - a3 * y3, s[3] = y3 - a4 * y4;
    // The soft clip, its limits chosen before the division is done: ±1 with y4's sign where |y4| > 3, by
    // the bits (a zero or NaN is never beyond, so its sign is never asked).
    using Bits2 = uint64_t __attribute__((vector_size(16)));
    const Bits2 bits = __builtin_bit_cast(Bits2, y4), sign = Bits2{1, 1} << 63;
    const Double2 limit =
        __builtin_bit_cast(Double2, (bits & sign) | __builtin_bit_cast(Bits2, Double2{1.0, 1.0}));
    const auto beyond = __builtin_bit_cast(Double2, bits & ~sign) > 3.0;
    const Double2 square = y4 * y4;
    const Double2 curve = y4 * (27.0 + square) / (27.0 + 9.0 * square);
    s[4] = beyond ? limit : curve;
    using Float2 = float __attribute__((vector_size(8)));
    const Float2 out = __builtin_convertvector((x + wet * (y4 - x)) * gain, Float2);
    left[i] = out[0];
    right[i] = out[1];
}

// The whole vibe for n frames from the LFO's turns `ph` (left, right in turn, zeros to a whole number of
// eights). The chain waits on its feedback most of each frame; the sines, spreads and coefficients of the
// frames ahead are worked out in its gaps, a piece after each frame, each piece for a different group of
// four frames (sines three groups ahead, spreads two, coefficients one) so no piece waits on another.
template <bool kWide>
[[gnu::always_inline]] inline void
vibeRunIn(const float* ph, float* left, float* right, int32_t n, float depth, float fs, float feedbackGain,
          float mix, float makeup, float (&allpass)[2][6], float (&feedbackState)[2]) {
    alignas(32) float lfo[2 * kChunk];
    alignas(32) VibeRows rows;
    approx::Double4 spread[2 * kChunk / 4];
    bool inside[2 * kChunk / 4];
    double scale[4];
    for (int j = 0; j < 4; ++j)
        scale[j] = kPi * kVibeCentres[j] / fs;
    const double g = feedbackGain, wet = mix, gain = makeup;
    Double2 s[5] = {{allpass[0][0], allpass[1][0]},
                    {allpass[0][1], allpass[1][1]},
                    {allpass[0][2], allpass[1][2]},
                    {allpass[0][3], allpass[1][3]},
                    {feedbackState[0], feedbackState[1]}};
    const int32_t groups = (2 * n + 7) / 8; // of four frames, eight values
    auto sines = [&](int32_t e) __attribute__((always_inline)) {
        if (e < groups) vibeSinesIn(ph + 8 * e, lfo + 8 * e, 8);
    };
    auto spreads = [&](int32_t e) __attribute__((always_inline)) {
        if (e < groups) vibeSpreads<kWide>(lfo + 8 * e, spread + 2 * e, inside + 2 * e, 8, depth, scale);
    };
    auto coeffs = [&](int32_t e, int h) __attribute__((always_inline)) {
        const int32_t f = 2 * e + h;
        if (e < groups) vibeCoeffsFour(lfo, spread + f, inside[f], rows, 4 * f, depth, fs, scale, g);
    };
    sines(0), sines(1), sines(2);
    spreads(0), spreads(1);
    coeffs(0, 0), coeffs(0, 1);
    int32_t e = 0;
    for (; 4 * e + 4 <= n; ++e) {
        const int32_t i = 4 * e;
        vibeFrame(left, right, i, rows, g, wet, gain, s);
        sines(e + 3);
        vibeFrame(left, right, i + 1, rows, g, wet, gain, s);
        spreads(e + 2);
        vibeFrame(left, right, i + 2, rows, g, wet, gain, s);
        coeffs(e + 1, 0);
        vibeFrame(left, right, i + 3, rows, g, wet, gain, s);
        coeffs(e + 1, 1);
    }
    for (int32_t i = 4 * e; i < n; ++i)
        vibeFrame(left, right, i, rows, g, wet, gain, s);
    for (int j = 0; j < 4; ++j)
        allpass[0][j] = static_cast<float>(s[j][0]), allpass[1][j] = static_cast<float>(s[j][1]);
    feedbackState[0] = static_cast<float>(s[4][0]), feedbackState[1] = static_cast<float>(s[4][1]);
}

// Built for AVX2 too, where the three-operand forms spare the copies and four doubles fill a register: the
// same operations, the same bits.
void vibeRunPlain(const float* ph, float* left, float* right, int32_t n, float depth, float fs,
                  float feedbackGain, float mix, float makeup, float (&allpass)[2][6],
                  float (&feedbackState)[2]) {
    vibeRunIn<false>(ph, left, right, n, depth, fs, feedbackGain, mix, makeup, allpass, feedbackState);
}
VN_WIDE void vibeRunAvx2(const float* ph, float* left, float* right, int32_t n, float depth, float fs,
                         float feedbackGain, float mix, float makeup, float (&allpass)[2][6],
                         float (&feedbackState)[2]) {
    vibeRunIn<true>(ph, left, right, n, depth, fs, feedbackGain, mix, makeup, allpass, feedbackState);
}
void vibeRun(const float* ph, float* left, float* right, int32_t n, float depth, float fs, float feedbackGain,
             float mix, float makeup, float (&allpass)[2][6], float (&feedbackState)[2]) {
    if (VN_HAVE_WIDE && lanes::wide)
        vibeRunAvx2(ph, left, right, n, depth, fs, feedbackGain, mix, makeup, allpass, feedbackState);
    else
        vibeRunPlain(ph, left, right, n, depth, fs, feedbackGain, mix, makeup, allpass, feedbackState);
}

} // namespace

void Modulation::processChunk(float* left, float* right, int32_t n) {
    // Per-frame values go left, right, left, right ... so four lanes hold two frames; the values past the
    // chunk's end are zero.
    const int32_t values = 2 * n, padded = (values + 3) & ~3;
    alignas(16) float ph[2 * kChunk], lfo[2 * kChunk], at[kRow];

    // The LFO: the right channel runs a quarter cycle ahead, the rotary's horns half a cycle, the tremolo
    // in phase.
    const auto step = static_cast<float>(rate / sampleRate);
    const float offset = mode == kRotary ? 0.5f : mode == kTremolo ? 0.0f : 0.25f;
    for (int32_t i = 0; i < n; ++i) {
        phase += step;
        if (phase >= 1.0f) phase -= std::floor(phase);
        ph[2 * i] = phase;
        float other = phase + offset;
        if (other >= 1.0f) other -= 1.0f;
        ph[2 * i + 1] = other;
    }
    for (int32_t k = values; k < padded; ++k)
        ph[k] = lfo[k] = 0.0f;
    // The sweeps and the tremolo take the nearest float's sine (the vibe's right side the nearest cosine of
    // the left side's turn, a quarter cycle on). The delay-line modes keep the library's:
    // its misses of the last bit carry through the read positions' rounding to about -85 dB, and the
    // flanger sweeps along a triangle.
    if (mode == kPhaser || mode == kTremolo) {
        lfoSines(ph, lfo, padded);
    } else if (mode == kVibe) {
        // The vibe works its sines out as it goes.
        const int32_t eights = (values + 7) & ~7;
        std::fill(ph + padded, ph + eights, 0.0f);
    } else if (mode != kFlanger)
        for (int32_t k = 0; k < values; ++k)
            lfo[k] = std::sin(kTwoPi * ph[k]);

    const auto fs = static_cast<float>(sampleRate);
    const auto m = static_cast<uint32_t>(mask);
    const auto w0 = static_cast<uint32_t>(writeIndex);
    writeIndex = static_cast<int32_t>((w0 + static_cast<uint32_t>(n)) & m);
    float* lines[2] = {lineLeft.data(), lineRight.data()};
    float* io[2] = {left, right};
    const float wet = mix, gain = makeup;
    auto wetDry = [wet, gain](float x, float y) { return (x + wet * (y - x)) * gain; };

    switch (mode) {
    case kChorus:
    case kFlanger:
    case kVibrato: {
        // Chorus 7 ms to 13 ms; flanger 0.3 ms to 4.8 ms along a triangle; vibrato 5 ms ± 2.5 ms, wet only
        // through mix.
        for (int32_t k = 0; k < padded; k += 4) {
            const Float4 l = load(lfo + k);
            Float4 d;
            if (mode == kChorus) {
                d = ((l * 0.5f + 0.5f) * 0.006f * depth + 0.007f) * fs;
            } else if (mode == kFlanger) {
                const Float4 tri = 1.0f - lanes::absolute(2.0f * load(ph + k) - 1.0f);
                d = (tri * 0.0045f * depth + 0.0003f) * fs;
            } else {
                d = (l * 0.0025f * depth + 0.005f) * fs;
            }
            store(at + k, d);
        }
        for (int32_t c = 0; c < 2; ++c) {
            float* line = lines[c];
            float* x = io[c];
            uint32_t w = w0;
            for (int32_t i = 0; i < n; ++i, w = (w + 1) & m) {
                const float y = readDelayLine(line, m, w, at[2 * i + c]);
                if (mode == kChorus)
                    line[w] = x[i] + 0.4f * feedback * y;
                else if (mode == kFlanger)
                    line[w] = softClip(feedback * y + x[i]);
                else
                    line[w] = x[i];
                x[i] = wetDry(x[i], y);
            }
        }
        break;
    }
    case kPhaser: {
        phaserCoeffs(lfo, at, padded, depth, fs);
        std::fill_n(at + padded, 4, 0.0f);
        sweepChain<6>(
            left, right, n, [&](int32_t i, int) { return load(at + 2 * i); }, feedback, mix, makeup, allpass,
            feedbackState);
        break;
    }
    case kTremolo: {
        // Mix shapes the wave from a sine towards a square; there is no dry path.
        const float g = 10.0f * mix + 1.0f;
        const float top = softClip(g);
        for (int32_t k = 0; k < padded; k += 4)
            store(at + k, 1.0f - (lanes::softClip(g * load(lfo + k)) / top * 0.5f + 0.5f) * depth);
        for (int32_t i = 0; i < n; ++i) {
            left[i] = left[i] * at[2 * i] * makeup;
            right[i] = right[i] * at[2 * i + 1] * makeup;
        }
        break;
    }
    case kRotary: {
        // The drum below 800 Hz swells; the horn above it moves (a short Doppler delay) and swells.
        alignas(16) float drumGain[2 * kChunk], hornGain[2 * kChunk];
        for (int32_t k = 0; k < padded; k += 4) {
            const Float4 l = load(lfo + k);
            store(at + k, (0.0006f * depth * l + 0.0009f) * fs);
            store(drumGain + k, 1.0f - 0.25f * depth * (0.5f - 0.5f * l));
            store(hornGain + k, 1.0f - 0.4f * depth * (0.5f + 0.5f * l));
        }
        for (int32_t c = 0; c < 2; ++c) {
            float* line = lines[c];
            float* x = io[c];
            float low = drum[c];
            uint32_t w = w0;
            for (int32_t i = 0; i < n; ++i, w = (w + 1) & m) {
                low += (x[i] - low) * drumCoeff;
                line[w] = x[i] - low;
                const float horn = readDelayLine(line, m, w, at[2 * i + c]);
                x[i] = wetDry(x[i], low * drumGain[2 * i + c] + horn * hornGain[2 * i + c]);
            }
            drum[c] = low;
        }
        break;
    }
    default: {
        vibeRun(ph, left, right, n, depth, fs, 0.5f * feedback, mix, makeup, allpass, feedbackState);
        break;
    }
    }
}

void Modulation::process(float* left, float* right, int32_t n) {
    for (int32_t i = 0; i < n; i += 64)
        processChunk(left + i, right + i, std::min(64, n - i));
}

} // namespace vn

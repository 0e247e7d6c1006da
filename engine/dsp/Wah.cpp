#include "dsp/Wah.h"

#include "dsp/Approx.h"
#include "dsp/Decibels.h"
#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vn {

void Wah::prepare(double rate) {
    sampleRate_ = rate;
    positionCoeff_ = smoothingCoeff(0.020, rate);
    envAttack_ = smoothingCoeff(0.004, rate);
    envRelease_ = smoothingCoeff(0.140, rate);
    follower_.setCoeffs(envAttack_, envRelease_);
    positionKeep_ = 1.0 - static_cast<double>(positionCoeff_);
    positionKeep8_ = 1.0;
    for (int32_t k = 0; k < 8; ++k)
        positionKeep8_ *= positionKeep_;
    designedK_ = -1.0f; // the kept design belongs to the old rate
    reset();
}

void Wah::setParams(int32_t mode, float position, float sens, float reso) {
    mode_ = mode;
    target_ = position;
    sensitivity_ = dbToGain(34.0f * sens + 8.0f);
    damping_ = 1.0f / (8.0f * reso + 2.0f);
}

void Wah::reset() {
    state1_ = state2_ = 0.0;
    envelope_ = 0.0;
    countdown_ = 0;
    position_ = target_;
}

namespace {

// tan(d) for 0 <= d <= 0.025 by its Taylor series to d^9 (the rest below 1e-18 of it): no division.
constexpr double kSmallAngle = 0.025;
template <class T> [[gnu::always_inline]] inline void tanSmall(const T& d, T& out) {
    const T z = d * d;
    const T p = (1.0 / 3 + z * (2.0 / 15)) + (z * z) * (17.0 / 315 + z * (62.0 / 2835));
    out = d + (d * z) * p;
}

// A 2 x 2 matrix to its eighth power by squaring, on doubles or on lanes of them.
template <class T> [[gnu::always_inline]] inline void eighthPower(T& m11, T& m12, T& m21, T& m22) {
    for (int32_t j = 0; j < 3; ++j) {
        const T n11 = m11 * m11 + m12 * m21, n12 = m11 * m12 + m12 * m22;
        const T n21 = m21 * m11 + m22 * m21, n22 = m21 * m12 + m22 * m22;
        m11 = n11;
        m12 = n12;
        m21 = n21;
        m22 = n22;
    }
}

} // namespace

// The power and the tangent by short series in double instead of the library's calls: each within a
// unit or so in the last place of a double, so the float the tangent rounds to is the library's.
// Positions beyond -4 .. 4 (or NaN) and centres above a quarter of the rate go to the library.
float Wah::tangent(float p, double rate) {
    const auto library = [&] {
        const double fc = std::min(380.0 * std::pow(2300.0 / 380.0, static_cast<double>(p)), 0.48 * rate);
        return static_cast<float>(std::tan(kPi * fc / rate));
    };
    if (!(std::fabs(p) <= 4.0f)) return library();
    // (2300 / 380)^p = 2^(p log2(2300 / 380)), the logarithm in two parts (the first exact times p),
    // the whole power of two split off by the 1.5 * 2^52 trick, the rest by its Taylor series.
    const double q = p;
    const double high = q * 2.597562551498413;
    const double n = (high + 6755399441055744.0) - 6755399441055744.0;
    const double t = ((high - n) + q * -1.399762342642067e-08) * 0.6931471805599453;
    double e;
    approx::expSeries13(t, e);
    const uint64_t bits = static_cast<uint64_t>(static_cast<int64_t>(n) + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    const double fc = std::min(380.0 * (e * scale), 0.48 * rate);
    const double d = kPi * fc / rate;
    if (!(d <= 0.785398163397448)) return library();
    double tn;
    if (d <= kSmallAngle)
        tanSmall(d, tn);
    else
        approx::tanRational(d, tn);
    return static_cast<float>(tn);
}

// The filter as a state-space system in double, from a design's doubled coefficients: the trapezoidal
// state-variable filter, d = x - low: twice the band 2c1 band + 2c2 d and twice the low-pass
// 2 low + 2c2 band + 2c3 d, each state their doubled value less itself; out the band-pass at +6 dB with a
// little of the low-pass under it, k band2 + 0.075 low2, times the make-up gain.
[[gnu::always_inline]] inline void Wah::fill(Block& b, double t1, double t2, double t3, double gain,
                                             float k) {
    const double band = k, low = 0.15f * 0.5f;
    b.twoC1 = t1;
    b.twoC2 = t2;
    b.twoC3 = t3;
    b.outputGain = gain;
    b.a11 = t1 - 1.0;
    b.a12 = -t2;
    b.a21 = t2;
    b.a22 = 1.0 - t3;
    b.b1 = t2;
    b.b2 = t3;
    b.c1 = gain * (band * t1 + low * t2);
    b.c2 = gain * (low * (2.0 - t3) - band * t2);
    b.d = gain * (band * t2 + low * t3);
    b.ready = false;
}

// The eight-sample form of a design.
void Wah::complete(Block& b) {
    double r1 = b.c1, r2 = b.c2, v1 = b.b1, v2 = b.b2;
    for (int32_t k8 = 0; k8 < 7; ++k8)
        b.taps[k8] = 0.0;
    b.taps[7] = b.d;
    for (int32_t j = 0; j < 8; ++j) {
        b.rows1[j] = r1;
        b.rows2[j] = r2;
        b.toState1[7 - j] = v1;
        b.toState2[7 - j] = v2;
        if (j < 7) b.taps[8 + j] = b.c1 * v1 + b.c2 * v2;
        const double n1 = r1 * b.a11 + r2 * b.a21, n2 = r1 * b.a12 + r2 * b.a22;
        r1 = n1;
        r2 = n2;
        const double w1 = b.a11 * v1 + b.a12 * v2, w2 = b.a21 * v1 + b.a22 * v2;
        v1 = w1;
        v2 = w2;
    }
    double m11 = b.a11, m12 = b.a12, m21 = b.a21, m22 = b.a22;
    eighthPower(m11, m12, m21, m22);
    b.jump11 = m11;
    b.jump12 = m12;
    b.jump21 = m21;
    b.jump22 = m22;
    b.ready = true;
}

namespace {

using blocks::Double4;
using blocks::Int64x4;
using lanes::Float4;
using lanes::transpose;

[[gnu::always_inline]] inline bool all(Int64x4 m) {
    return ((m[0] & m[1]) & (m[2] & m[3])) != 0;
}

// Wah::tangent on four lanes, bit for bit as the scalar form (a lane outside the series' range sends all
// four there).
[[gnu::always_inline]] inline Float4 tangents(Float4 p, double rate) {
    const auto library = [&] {
        return Float4{Wah::tangent(p[0], rate), Wah::tangent(p[1], rate), Wah::tangent(p[2], rate),
                      Wah::tangent(p[3], rate)};
    };
    const lanes::Mask4 inside = lanes::absolute(p) <= lanes::splat(4.0f);
    if (!(inside[0] && inside[1] && inside[2] && inside[3])) return library();
    const Double4 q = __builtin_convertvector(p, Double4);
    const Double4 high = q * 2.597562551498413;
    const Double4 shifted = high + 6755399441055744.0;
    const Double4 n = shifted - 6755399441055744.0;
    const Double4 t = ((high - n) + q * -1.399762342642067e-08) * 0.6931471805599453;
    Double4 e;
    approx::expSeries13(t, e);
    // The whole n sits in the low bits of `shifted`; 2^n is n + 1023 in the exponent field.
    const Double4 scale = std::bit_cast<Double4>((std::bit_cast<Int64x4>(shifted) + 1023) << 52);
    const Double4 power = 380.0 * (e * scale), top = blocks::splat(0.48 * rate);
    const Double4 fc = top < power ? top : power;
    const Double4 d = kPi * fc / rate;
    Double4 tn;
    if (all(d <= kSmallAngle))
        tanSmall(d, tn);
    else if (all(d <= 0.785398163397448))
        approx::tanRational(d, tn);
    else
        return library();
    return __builtin_convertvector(tn, Float4);
}

} // namespace

// The positions one chunk's groups ask for.
struct Wah::Groups {
    static constexpr int32_t kMax = kChunk / 8;
    float positions[kMax];
    int32_t count = 0;
    int32_t at = 0, length = 0; // the chunk's samples
};

// The work goes in chunks of kChunk samples from the group points (the call's first `phase` samples
// finish the group the last call started): the envelope and the pedal over a chunk and, beside them
// group by group, the filter over the chunk before. The filter runs in double and waits on itself once
// per eight samples. With the position at rest it runs the kept design's eight-sample form. Otherwise
// the chunk's designs are made four groups at a time on lanes, each with its eight-sample step (A^8)
// and what the group's inputs alone leave in the state; the state then goes from group to group by
// those alone, and each group's outputs follow sample by sample from the state it starts with, again
// four groups on lanes.
[[gnu::always_inline]] inline void Wah::run(float* buffer, int32_t n) {
    using namespace blocks;
    constexpr int32_t kMax = Groups::kMax, kQuads = kMax / 4;
    const bool autoMode = mode_ == kAuto;
    const float sensitivity = sensitivity_, k = damping_;
    const double target = target_, keep = positionKeep_, keep8 = positionKeep8_, rate = sampleRate_;
    double env = envelope_, away = position_ - target; // the pedal's way still to go
    double s1 = state1_, s2 = state2_;

    // A sample at a time: the filter as designed, its output mixed with the damping of now (the first
    // samples of a call finish a group designed before the resonance moved).
    const double lowGain = 0.15f * 0.5f;
    const auto one = [&](float* x, int32_t i) __attribute__((always_inline)) {
        const Block& b = block_;
        const double d = x[i] - s2;
        const double band2 = b.twoC1 * s1 + b.twoC2 * d;
        const double low2 = (s2 + s2) + b.twoC2 * s1 + b.twoC3 * d;
        s1 = band2 - s1;
        s2 = low2 - s2;
        x[i] = static_cast<float>((k * band2 + lowGain * low2) * b.outputGain);
    };
    const auto eight = [&](float* x) __attribute__((always_inline)) {
        const Block& b = block_;
        double in[8];
        for (int32_t i = 0; i < 8; ++i)
            in[i] = x[i];
        const Double4 inLow = load(in), inHigh = load(in + 4);
        Double4 low = splat(0.0), high = splat(0.0);
#pragma GCC unroll 8
        for (int32_t i = 0; i < 8; ++i) {
            if (i < 4) low += load(b.taps + 7 - i) * in[i];
            high += load(b.taps + 11 - i) * in[i];
        }
        const Double4 drive1 = inLow * load(b.toState1) + inHigh * load(b.toState1 + 4);
        const Double4 drive2 = inLow * load(b.toState2) + inHigh * load(b.toState2 + 4);
        low += load(b.rows1) * s1 + load(b.rows2) * s2;
        high += load(b.rows1 + 4) * s1 + load(b.rows2 + 4) * s2;
        const double n1 =
            (b.jump11 * s1 + b.jump12 * s2) + ((drive1[0] + drive1[1]) + (drive1[2] + drive1[3]));
        s2 = (b.jump21 * s1 + b.jump22 * s2) + ((drive2[0] + drive2[1]) + (drive2[2] + drive2[3]));
        s1 = n1;
        for (int32_t i = 0; i < 4; ++i) {
            x[i] = static_cast<float>(low[i]);
            x[4 + i] = static_cast<float>(high[i]);
        }
    };
    // One step of the filter on four groups' lanes, as `one` takes it; the doubled band and low-pass.
    const auto step = [](Double4 x, Double4 & v1, Double4 & v2, Double4 t1, Double4 t2, Double4 t3,
                         Double4 & band2, Double4 & low2) __attribute__((always_inline)) {
        const Double4 d = x - v2;
        band2 = t1 * v1 + t2 * d;
        low2 = (v2 + v2) + t2 * v1 + t3 * d;
        v1 = band2 - v1;
        v2 = low2 - v2;
    };
    // The position a group's design is made for, from the envelope or the pedal after its first sample.
    const auto positionAt = [&](double envelope, double pedal) __attribute__((always_inline)) {
        return autoMode ? std::min(static_cast<float>(envelope) * sensitivity, 1.0f)
                        : static_cast<float>(pedal);
    };
    // The envelope and the pedal over group j of a chunk.
    const auto follow = [&](Groups & g, int32_t j) __attribute__((always_inline)) {
        const int32_t length = std::min(8, g.length - 8 * j);
        const double first = follower_.run(buffer + g.at + 8 * j, length, env);
        g.positions[j] = positionAt(first, target + away * keep);
        if (length == 8) {
            away *= keep8;
        } else {
            for (int32_t i = 0; i < length; ++i)
                away *= keep;
        }
    };

    const int32_t phase = countdown_;
    // The group the last call started runs on.
    const int32_t lead = std::min(phase, n);
    for (int32_t i = 0; i < lead; ++i) {
        follower_.step(buffer[i], env);
        away *= keep;
        one(buffer, i);
    }
    Groups stages[2];
    const int32_t chunks = (n - lead + kChunk - 1) / kChunk;
    for (int32_t c = 0; c < chunks + 1; ++c) {
        Groups& fresh = stages[c % 2];
        Groups& filter = stages[(c + 1) % 2];
        fresh.count = 0;
        if (c < chunks) {
            fresh.at = lead + c * kChunk;
            fresh.length = std::min(kChunk, n - fresh.at);
            fresh.count = (fresh.length + 7) / 8;
        }
        const int32_t filterCount = c >= 1 ? filter.count : 0;
        // The first chunk has no chunk before it to filter yet: it only follows.
        bool still = filterCount == 0 || k == designedK_;
        for (int32_t j = 0; j < filterCount; ++j)
            still &= filter.positions[j] == designedP_;
        if (still) {
            if (filterCount > 0 && !block_.ready) complete(block_);
            for (int32_t j = 0; j < std::max(fresh.count, filterCount); ++j) {
                if (j < fresh.count) follow(fresh, j);
                if (j < filterCount) {
                    const int32_t from = filter.at + 8 * j, to = filter.at + filter.length;
                    if (from + 8 <= to) {
                        eight(buffer + from);
                    } else {
                        for (int32_t i = from; i < to; ++i)
                            one(buffer, i);
                    }
                }
            }
            continue;
        }

        // The designs, the eight-sample steps and what each group's inputs leave in the state. Centre
        // 380 Hz at p = 0 to 2300 Hz at p = 1; make-up 7 dB at the heel falling to 3 dB at the toe.
        const int32_t full = filter.length / 8, quads = (filterCount + 3) / 4;
        alignas(32) double t1[kMax], t2[kMax], t3[kMax], gains[kMax];
        alignas(32) double j11[kMax], j12[kMax], j21[kMax], j22[kMax], z1[kMax], z2[kMax];
        alignas(32) double start1[kMax] = {}, start2[kMax] = {};
        Double4 in[kQuads][8];
        for (int32_t j = filterCount; j < 4 * quads; ++j)
            filter.positions[j] = filter.positions[filterCount - 1];
        for (int32_t q = 0; q < quads; ++q) {
            const Float4 p = lanes::load(filter.positions + 4 * q);
            const Float4 g = tangents(p, rate);
            const Float4 c1 = lanes::splat(1.0f) / (lanes::splat(1.0f) + g * (g + lanes::splat(k)));
            const Float4 c2 = g * c1;
            const Float4 c3 = g * c2;
            const Float4 two = lanes::splat(2.0f);
            const Double4 a1 = __builtin_convertvector(two * c1, Double4);
            const Double4 a2 = __builtin_convertvector(two * c2, Double4);
            const Double4 a3 = __builtin_convertvector(two * c3, Double4);
            store(t1 + 4 * q, a1);
            store(t2 + 4 * q, a2);
            store(t3 + 4 * q, a3);
            store(gains + 4 * q,
                  __builtin_convertvector(lanes::dbToGainInline(lanes::splat(7.0f) - lanes::splat(4.0f) * p),
                                          Double4));
            Double4 m11 = a1 - 1.0, m12 = -a2, m21 = a2, m22 = 1.0 - a3;
            eighthPower(m11, m12, m21, m22);
            store(j11 + 4 * q, m11);
            store(j12 + 4 * q, m12);
            store(j21 + 4 * q, m21);
            store(j22 + 4 * q, m22);
            // The groups' inputs, sample i of each in in[q][i].
            Float4 rows[8];
            for (int32_t l = 0; l < 4; ++l) {
                const float* x = buffer + filter.at + 8 * (4 * q + l);
                const bool whole = 4 * q + 3 < full || 4 * q + l < full;
                rows[l] = whole ? lanes::load(x) : lanes::splat(0.0f);
                rows[4 + l] = whole ? lanes::load(x + 4) : lanes::splat(0.0f);
            }
            transpose(rows[0], rows[1], rows[2], rows[3]);
            transpose(rows[4], rows[5], rows[6], rows[7]);
            Double4 v1 = splat(0.0), v2 = splat(0.0), band2, low2;
#pragma GCC unroll 8
            for (int32_t i = 0; i < 8; ++i) {
                in[q][i] = __builtin_convertvector(rows[i], Double4);
                step(in[q][i], v1, v2, a1, a2, a3, band2, low2);
            }
            store(z1 + 4 * q, v1);
            store(z2 + 4 * q, v2);
        }

        // The state from group to group, beside the envelope over the next chunk.
        for (int32_t j = 0; j < std::max(fresh.count, filterCount); ++j) {
            if (j < fresh.count) follow(fresh, j);
            if (j < full) {
                start1[j] = s1;
                start2[j] = s2;
                const double n1 = (j11[j] * s1 + j12[j] * s2) + z1[j];
                s2 = (j21[j] * s1 + j22[j] * s2) + z2[j];
                s1 = n1;
            }
        }

        // The outputs, sample by sample from each group's first state.
        for (int32_t q = 0; q * 4 < full; ++q) {
            const Double4 a1 = load(t1 + 4 * q), a2 = load(t2 + 4 * q), a3 = load(t3 + 4 * q);
            const Double4 gain = load(gains + 4 * q);
            Double4 v1 = load(start1 + 4 * q), v2 = load(start2 + 4 * q), band2, low2;
            Float4 rows[8];
#pragma GCC unroll 8
            for (int32_t i = 0; i < 8; ++i) {
                step(in[q][i], v1, v2, a1, a2, a3, band2, low2);
                rows[i] =
                    __builtin_convertvector((static_cast<double>(k) * band2 + lowGain * low2) * gain, Float4);
            }
            transpose(rows[0], rows[1], rows[2], rows[3]);
            transpose(rows[4], rows[5], rows[6], rows[7]);
            for (int32_t l = 0; l < 4 && 4 * q + l < full; ++l) {
                lanes::store(buffer + filter.at + 8 * (4 * q + l), rows[l]);
                lanes::store(buffer + filter.at + 8 * (4 * q + l) + 4, rows[4 + l]);
            }
        }

        // The last design stays for the next chunk and call; a group short of eight (the call's last) runs
        // a sample at a time.
        const int32_t last = filterCount - 1;
        fill(block_, t1[last], t2[last], t3[last], gains[last], k);
        designedP_ = filter.positions[last];
        designedK_ = k;
        for (int32_t i = filter.at + 8 * full; i < filter.at + filter.length; ++i)
            one(buffer, i);
    }
    envelope_ = env;
    position_ = target + away;
    state1_ = s1;
    state2_ = s2;
    countdown_ = (phase - n % 8 + 8) % 8;
}

#pragma GCC push_options
#pragma GCC target("avx2")

void Wah::runAvx2(float* buffer, int32_t n) {
    run(buffer, n);
}

#pragma GCC pop_options

void Wah::process(float* buffer, int32_t n) {
#if VN_HAVE_WIDE
    if (lanes::wide) {
        runAvx2(buffer, n);
        return;
    }
#endif
    run(buffer, n);
}

} // namespace vn

#include "dsp/Wah.h"

#include "dsp/Approx.h"
#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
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
    approx::tanRational(d, tn);
    return static_cast<float>(tn);
}

// Centre 380 Hz at p = 0 to 2300 Hz at p = 1; make-up 7 dB at the heel falling to 3 dB at the toe.
void Wah::redesign(float p, Block& b) {
    const float g = tangent(p, sampleRate_);
    const float k = damping_;
    const float c1 = 1.0f / (1.0f + g * (g + k));
    const float c2 = g * c1;
    const float c3 = g * c2;
    coeffs_.twoC1 = 2.0f * c1;
    coeffs_.twoC2 = 2.0f * c2;
    coeffs_.twoC3 = 2.0f * c3;
    coeffs_.outputGain = dbToGain(7.0f - 4.0f * p);
    designedP_ = p;
    designedK_ = k;

    // The trapezoidal state-variable filter, d = x - low: twice the band 2c1 band + 2c2 d and twice the
    // low-pass 2 low + 2c2 band + 2c3 d, each state their doubled value less itself; out the band-pass at
    // +6 dB with a little of the low-pass under it, k band2 + 0.075 low2, times the make-up gain.
    const double t1 = coeffs_.twoC1, t2 = coeffs_.twoC2, t3 = coeffs_.twoC3;
    const double gain = coeffs_.outputGain, band = k, low = 0.15f * 0.5f;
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
    // A^8 by squaring.
    double m11 = b.a11, m12 = b.a12, m21 = b.a21, m22 = b.a22;
    for (int32_t j = 0; j < 3; ++j) {
        const double n11 = m11 * m11 + m12 * m21, n12 = m11 * m12 + m12 * m22;
        const double n21 = m21 * m11 + m22 * m21, n22 = m21 * m12 + m22 * m22;
        m11 = n11;
        m12 = n12;
        m21 = n21;
        m22 = n22;
    }
    b.jump11 = m11;
    b.jump12 = m12;
    b.jump21 = m21;
    b.jump22 = m22;
    b.ready = true;
}

// The positions one chunk's groups ask for, then their designs (equal neighbours share one).
struct Wah::Groups {
    static constexpr int32_t kMax = kChunk / 8;
    float positions[kMax];
    Block store[kMax];
    const Block* designs[kMax];
    int32_t count = 0;
    int32_t at = 0, length = 0; // the chunk's samples
};

// The work goes in chunks of kChunk samples from the group points (the call's first `phase` samples
// finish the group the last call started): the envelope and the pedal over a chunk and, beside them
// group by group, the filter over the chunk before, with the chunk's designs made between the passes.
// The filter runs in double, eight samples at a time from the state and the inputs, so it waits on
// itself once per eight samples.
[[gnu::always_inline]] inline void Wah::run(float* buffer, int32_t n) {
    using namespace blocks;
    const bool autoMode = mode_ == kAuto;
    const float sensitivity = sensitivity_, k = damping_;
    const double target = target_, keep = positionKeep_, keep8 = positionKeep8_;
    double env = envelope_, away = position_ - target; // the pedal's way still to go
    double s1 = state1_, s2 = state2_;
    const Block* design = &block_;
    const Block* current = &block_; // the last design made

    // A sample at a time: the filter as designed, its output mixed with the damping of now (the first
    // samples of a call finish a group designed before the resonance moved).
    const double lowGain = 0.15f * 0.5f;
    const auto one = [&](float* x, int32_t i) __attribute__((always_inline)) {
        const double d = x[i] - s2;
        const double band2 = design->twoC1 * s1 + design->twoC2 * d;
        const double low2 = (s2 + s2) + design->twoC2 * s1 + design->twoC3 * d;
        s1 = band2 - s1;
        s2 = low2 - s2;
        x[i] = static_cast<float>((k * band2 + lowGain * low2) * design->outputGain);
    };
    const auto eight = [&](float* x) __attribute__((always_inline)) {
        const Block& b = *design;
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
    // The position a group's design is made for, from the envelope or the pedal after its first sample.
    const auto positionAt = [&](double envelope, double pedal) __attribute__((always_inline)) {
        return autoMode ? std::min(static_cast<float>(envelope) * sensitivity, 1.0f)
                        : static_cast<float>(pedal);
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
        // Each chunk keeps its designs: a new one where the position moved, else the one before, in its
        // eight-sample form once a second group takes it (a design that moves every group runs a sample
        // at a time). They are made beside the filter's pass over the chunk before.
        Block* last = nullptr;
        int32_t made = 0;
        for (int32_t j = 0; j < std::max(fresh.count, filterCount); ++j) {
            if (j < fresh.count) {
                const int32_t length = std::min(8, fresh.length - 8 * j);
                const double first = follower_.run(buffer + fresh.at + 8 * j, length, env);
                fresh.positions[j] = positionAt(first, target + away * keep);
                if (length == 8) {
                    away *= keep8;
                } else {
                    for (int32_t i = 0; i < length; ++i)
                        away *= keep;
                }
                const float p = fresh.positions[j];
                if (!(p == designedP_ && k == designedK_)) {
                    redesign(p, fresh.store[made]);
                    last = &fresh.store[made++];
                } else {
                    if (!last) {
                        fresh.store[made] = *current;
                        last = &fresh.store[made++];
                    }
                    if (!last->ready) complete(*last);
                }
                fresh.designs[j] = last;
            }
            if (j < filterCount) {
                design = filter.designs[j];
                const int32_t from = filter.at + 8 * j, to = filter.at + filter.length;
                if (from + 8 <= to && design->ready) {
                    eight(buffer + from);
                } else {
                    for (int32_t i = from; i < std::min(from + 8, to); ++i)
                        one(buffer, i);
                }
            }
        }
        if (last) current = last;
    }
    if (current != &block_) block_ = *current;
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

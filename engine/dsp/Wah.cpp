#include "dsp/Wah.h"

#include "dsp/Approx.h"
#include "dsp/ChunkAhead.h"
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
    state1_ = state2_ = 0.0f;
    envelope_ = 0.0f;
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
void Wah::redesign(float p) {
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
}

// The designs one chunk asks for: the position of each, then its coefficients.
struct Wah::Groups {
    static constexpr int32_t kMax = kChunk / 8 + 1;
    float positions[kMax];
    Coeffs coeffs[kMax];
    int32_t count = 0;
};

// The work goes in chunks of kChunk samples: one loop runs the envelope and the pedal over a chunk and,
// beside them, the filter over the chunk before, so the three recursions' latencies overlap. Between the
// loops the chunk's designs are made, one every 8 samples. Chunks are whole groups of 8, so every chunk
// of a call starts its designs at the same offset. Glide: the pedal is still moving (a step that leaves
// the position as it is does so every sample, and is left out).
template <bool Glide> [[gnu::always_inline]] inline void Wah::run(float* buffer, int32_t n) {
    const bool autoMode = mode_ == kAuto;
    const float k = damping_, lowGain = 0.15f * 0.5f, target = target_, sensitivity = sensitivity_;
    const float positionCoeff = positionCoeff_, attack = envAttack_, release = envRelease_;
    float env = envelope_, pos = position_;
    float s1 = state1_, s2 = state2_;
    Coeffs c = coeffs_;
    const int32_t phase = countdown_;

    const auto control = [&](const float* x, int32_t i) __attribute__((always_inline)) {
        const float level = std::fabs(x[i]);
        // A branch rather than a select: the attack is rare, and the select would lengthen the chain.
        if (__builtin_expect(level > env, 0)) {
            asm volatile("");
            env += (level - env) * attack;
        } else {
            env += (level - env) * release;
        }
        if constexpr (Glide) pos += (target - pos) * positionCoeff;
    };
    // Twice the band and twice the low-pass, from the doubled coefficients: the same bits as doubling
    // them after. The band-pass at +6 dB with a little of the low-pass under it.
    const auto filter = [&](float* x, int32_t i) __attribute__((always_inline)) {
        const float d = x[i] - s2;
        const float band2 = c.twoC1 * s1 + c.twoC2 * d;
        const float low2 = (s2 + s2) + c.twoC2 * s1 + c.twoC3 * d;
        s1 = band2 - s1;
        s2 = low2 - s2;
        x[i] = (k * band2 + lowGain * low2) * c.outputGain;
    };

    // At each design point the filter takes the design made for it a chunk before (before the first one
    // the filter keeps the design it has).
    runChunkAhead<kChunk, Groups>(
        buffer, n, phase, control,
        [&](Groups& current) {
            current.positions[current.count++] = autoMode ? std::min(env * sensitivity, 1.0f) : pos;
        },
        filter, [&](const Groups& previous, int32_t group) { c = previous.coeffs[group]; },
        [&](Groups& current) {
            for (int32_t j = 0; j < current.count; ++j) {
                const float p = current.positions[j];
                if (!(p == designedP_ && k == designedK_)) redesign(p);
                current.coeffs[j] = coeffs_;
            }
        });
    envelope_ = env;
    position_ = pos;
    state1_ = s1;
    state2_ = s2;
    countdown_ = (phase - n % 8 + 8) % 8;
}

#pragma GCC push_options
#pragma GCC target("avx2")

template <bool Glide> void Wah::runAvx2(float* buffer, int32_t n) {
    run<Glide>(buffer, n);
}

#pragma GCC pop_options

void Wah::process(float* buffer, int32_t n) {
    const float pos = position_, next = pos + (target_ - pos) * positionCoeff_;
    const bool glide = std::bit_cast<uint32_t>(next) != std::bit_cast<uint32_t>(pos);
#if VN_HAVE_WIDE
    if (lanes::wide) {
        glide ? runAvx2<true>(buffer, n) : runAvx2<false>(buffer, n);
        return;
    }
#endif
    glide ? run<true>(buffer, n) : run<false>(buffer, n);
}

} // namespace vn

#include "dsp/Fuzz.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>

namespace vn {

namespace {
constexpr float kBias = 0.3f;

using lanes::Float8;
using scan::Double4;
using scan::kStretches;
using scan::load;
using scan::store;

} // namespace

void Fuzz::prepare(double rate) {
    sampleRate_ = rate;
    input_.design(onePoleCoeff(80.0, rate));
    couple1_.design(onePoleCoeff(100.0, rate));
    couple2_.design(onePoleCoeff(100.0, rate));
    brightCut_.design(onePoleCoeff(1100.0, rate));
    interstage_.design(onePoleCoeff(5000.0, rate));
    top_.design(onePoleCoeff(3500.0, rate));
    dark_.design(onePoleCoeff(450.0, rate));
    first_.design([this](double* s, double x) { return firstStep(s, x); });
    second_.design([this](double* s, double x) { return secondStep(s, x); });
    third_.design([this](double* s, double x) { return thirdStep(s, x, 0.0, 0.0); });
    tables();
    reset();
}

void Fuzz::setParams(float fuzz, float tone, float levelDb) {
    const float drive = dbToGain(34.0f * fuzz + 14.0f);
    const bool moved = !(drive == drive_ && tone == tone_);
    drive_ = drive;
    tone_ = tone;
    level_ = 0.8f * dbToGain(levelDb - 12.0f);
    if (moved) tables();
}

// The finishing tables: the first holds the drive, the last the tone's blend of the two bands.
void Fuzz::tables() {
    first_.table({-static_cast<double>(drive_)}, firstTable_);
    second_.table({0.0, 6.0}, secondTable_);
    const double darkGain = (1.0f - tone_) * 1.7f, brightGain = tone_ * 1.4f;
    third_.table({0.0, brightGain, darkGain, -brightGain}, thirdTable_);
}

void Fuzz::reset() {
    for (double& s : first_.state)
        s = 0.0;
    for (double& s : second_.state)
        s = 0.0;
    for (double& s : third_.state)
        s = 0.0;
    ramp_.jump(level_);
}

// The input high-pass.
template <class V> [[gnu::always_inline]] inline V Fuzz::firstStep(V* s, V x) const {
    return x - input_.lowpass(s[0], x);
}

// Between the stages: the coupling high-pass into the interstage low-pass.
template <class V> [[gnu::always_inline]] inline V Fuzz::secondStep(V* s, V c) const {
    return interstage_.lowpass(s[1], c - couple1_.lowpass(s[0], c));
}

// After the second stage: the coupling high-pass, the top low-pass, then the dark band and the bright band
// (what lies above the bright cut) blended.
template <class V>
[[gnu::always_inline]] inline V Fuzz::thirdStep(V* s, V d, double darkGain, double brightGain) const {
    const V hi = top_.lowpass(s[1], d - couple2_.lowpass(s[0], d));
    return darkGain * dark_.lowpass(s[2], hi) + brightGain * (hi - brightCut_.lowpass(s[3], hi));
}

// One sample at a time, for what is left after the whole blocks of 128: the same filters as the passes,
// differing from them by rounding only. The clippers take their input rounded to float.
void Fuzz::perSample(float* buffer, int32_t n, float scale) {
    const float rest = softClip(kBias);
    const double darkGain = (1.0f - tone_) * 1.7f, brightGain = tone_ * 1.4f;
    const double drive = drive_, bias = kBias;
    for (int32_t i = 0; i < n; ++i) {
        const double h = firstStep<double>(first_.state, buffer[i]);
        const double c = softClip(static_cast<float>(h * drive + bias)) - rest;
        const double d = softClip(static_cast<float>(6.0 * secondStep<double>(second_.state, c)));
        buffer[i] = static_cast<float>(thirdStep<double>(third_.state, d, darkGain, brightGain)) * scale;
    }
}

// Passes over the block in double, its sixteen stretches side by side (four groups of four lanes): each
// linear part runs from zero states in one pass, then a pass finishes its outputs and clips them.
// m is a multiple of 128, at most kRun.
template <bool Wide> [[gnu::always_inline]] inline void Fuzz::passes(float* buffer, int32_t m, float scale) {
    scan::Blocks<1> blocks;
    double* const a = blocks[0];
    alignas(32) float shaped[kRun];
    const int32_t length = m / kStretches;
    const Float8 rest = lanes::splatOf<Float8>(softClip(kBias));
    const Double4 drive = scan::splat(drive_), bias = scan::splat(kBias), six = scan::splat(6.0);
    const double darkGain = (1.0f - tone_) * 1.7f, brightGain = tone_ * 1.4f;

    // The input high-pass on the way in, driven; finished, into the first stage.
    Double4 ends1[4][1], start1[4][1];
    for (int g = 0; g < 4; ++g)
        first_.begin(g, ends1[g]);
    scan::toRows<Wide>(
        buffer, a, length, [&](int32_t, int g, Double4 x) __attribute__((always_inline)) {
            return firstStep(ends1[g], x) * drive + bias;
        });
    first_.end(length, ends1, start1);
    for (int32_t t = 0; t < length; ++t)
#pragma GCC unroll 2
        for (int g = 0; g < 4; g += 2) {
            const int32_t at = kStretches * t + 4 * g;
            const Double4 lo = load(a + at) + first_.added(firstTable_, t, start1[g]);
            const Double4 hi = load(a + at + 4) + first_.added(firstTable_, t, start1[g + 1]);
            lanes::store(shaped + at, lanes::softClip(scan::narrow<Wide>(lo, hi)) - rest);
        }
    // Between the stages; finished, into the second stage.
    Double4 ends2[4][2], start2[4][2];
    for (int g = 0; g < 4; ++g)
        second_.begin(g, ends2[g]);
    for (int32_t t = 0; t < length; ++t)
#pragma GCC unroll 2
        for (int g = 0; g < 4; g += 2) {
            const int32_t at = kStretches * t + 4 * g;
            Double4 lo, hi;
            scan::splitEight<Wide>(lanes::load<Float8>(shaped + at), lo, hi);
            store(a + at, six * secondStep(ends2[g], lo));
            store(a + at + 4, six * secondStep(ends2[g + 1], hi));
        }
    second_.end(length, ends2, start2);
    for (int32_t t = 0; t < length; ++t)
#pragma GCC unroll 2
        for (int g = 0; g < 4; g += 2) {
            const int32_t at = kStretches * t + 4 * g;
            const Double4 lo = load(a + at) + second_.added(secondTable_, t, start2[g]);
            const Double4 hi = load(a + at + 4) + second_.added(secondTable_, t, start2[g + 1]);
            lanes::store(shaped + at, lanes::softClip(scan::narrow<Wide>(lo, hi)));
        }
    // After the second stage, two groups at a time; finished on the way out.
    Double4 ends3[4][4], start3[4][4];
    const auto third = [&](int g, Double4(&s)[4], Double4(&u)[4]) __attribute__((always_inline)) {
        third_.begin(g, s);
        third_.begin(g + 1, u);
        for (int32_t t = 0; t < length; ++t) {
            const int32_t at = kStretches * t + 4 * g;
            Double4 lo, hi;
            scan::splitEight<Wide>(lanes::load<Float8>(shaped + at), lo, hi);
            store(a + at, thirdStep(s, lo, darkGain, brightGain));
            store(a + at + 4, thirdStep(u, hi, darkGain, brightGain));
        }
    };
    third(0, ends3[0], ends3[1]);
    third(2, ends3[2], ends3[3]);
    third_.end(length, ends3, start3);
    const Float8 gain = lanes::splatOf<Float8>(scale);
    scan::fromRows<Wide>(
        a, buffer, length,
        [&](int32_t t, int g, Double4 v)
            __attribute__((always_inline)) { return v + third_.added(thirdTable_, t, start3[g]); },
        [&](Float8 v) __attribute__((always_inline)) { return v * gain; });
}

void Fuzz::block(float* buffer, int32_t m, float scale) {
    passes<false>(buffer, m, scale);
}

#if VN_HAVE_WIDE
VN_WIDE void Fuzz::blockWide(float* buffer, int32_t m, float scale) {
    passes<true>(buffer, m, scale);
}
#else
void Fuzz::blockWide(float* buffer, int32_t m, float scale) {
    passes<false>(buffer, m, scale);
}
#endif

// A steady level is applied as the block leaves the passes; a moving one ramps over the whole buffer.
void Fuzz::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    const bool steady = ramp_.gain == level_;
    const float scale = steady ? level_ : 1.0f;
    for (int32_t at = 0; at < n; at += kRun) {
        const int32_t m = std::min(kRun, n - at);
        const int32_t whole = m & ~(8 * kStretches - 1);
        if (whole > 0) lanes::wide ? blockWide(buffer + at, whole, scale) : block(buffer + at, whole, scale);
        if (whole < m) perSample(buffer + at + whole, m - whole, scale);
    }
    if (!steady) ramp_.apply(buffer, n, level_);
}

} // namespace vn

#include "dsp/Overdrive.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>

namespace vn {

namespace {
using lanes::Float8;
using scan::Double4;
using scan::kStretches;
using scan::load;
using scan::store;
} // namespace

void Overdrive::prepare(double rate) {
    sampleRate_ = rate;
    low_.design(onePoleCoeff(30.0, rate));
    mid_.design(onePoleCoeff(720.0, rate));
    top_.lowpass(rate, 7500.0, 0.707);
    front_.design([this](double* s, double x) {
        double high;
        return frontStep(s, x, high);
    });
    derive(true);
    reset();
}

void Overdrive::setParams(float drive, float tone, float levelDb) {
    if (drive == driveKnob_ && tone == toneKnob_ && levelDb == levelDb_) return;
    const bool toneMoved = !(tone == toneKnob_);
    driveKnob_ = drive;
    toneKnob_ = tone;
    levelDb_ = levelDb;
    derive(toneMoved);
}

// The tone filter is designed again only when asked: it depends on nothing else.
void Overdrive::derive(bool tone) {
    const float d = driveKnob_;
    drive_ = dbToGain(38.0f * d + 6.0f);
    if (tone) {
        tone_.design(onePoleCoeff(650.0 * std::pow(11.0, static_cast<double>(toneKnob_)), sampleRate_));
        back_.design([this](double* s, double v) { return backStep(s, v); });
        back_.table(outTable_);
    }
    front_.table({-1.0, 0.0}, cleanTable_);
    front_.table({-static_cast<double>(drive_), -static_cast<double>(drive_)}, clipTable_);
    // Keeps the loudness roughly even across the drive range.
    level_ = 0.9f * dbToGain(11.2f * d * d - 23.6f * d + levelDb_ + 1.4f);
}

void Overdrive::reset() {
    for (double& s : front_.state)
        s = 0.0;
    for (double& s : back_.state)
        s = 0.0;
    ramp_.jump(level_);
}

// The input high-pass, and what the clipper sees: the 720 Hz high-pass of it.
template <class V> [[gnu::always_inline]] inline V Overdrive::frontStep(V* s, V x, V& high) const {
    high = x - low_.lowpass(s[0], x);
    return high - mid_.lowpass(s[1], high);
}

// The tone low-pass into the top low-pass (transposed direct form II).
template <class V> [[gnu::always_inline]] inline V Overdrive::backStep(V* s, V v) const {
    const V u = tone_.lowpass(s[0], v);
    const V y = top_.b0 * u + s[1];
    s[1] = top_.b1 * u - top_.a1 * y + s[2];
    s[2] = top_.b2 * u - top_.a2 * y;
    return y;
}

// One sample at a time, for what is left after the whole blocks of 128: the same filters as the passes,
// differing from them by rounding only. The clipper takes its input rounded to float.
void Overdrive::perSample(float* buffer, int32_t n, float scale) {
    const double drive = drive_, mix = 0.55f;
    for (int32_t i = 0; i < n; ++i) {
        double h;
        const double m = frontStep<double>(front_.state, buffer[i], h);
        const double v = h + mix * softClip(static_cast<float>(m * drive));
        buffer[i] = static_cast<float>(backStep<double>(back_.state, v)) * scale;
    }
}

// Passes over the block in double, its sixteen stretches side by side (four groups of four lanes): each
// system runs from zero states in one pass, then a pass finishes its outputs. m is a multiple of 128, at
// most kRun.
template <bool Wide>
[[gnu::always_inline]] inline void Overdrive::passes(float* buffer, int32_t m, float scale) {
    scan::Blocks<2> blocks;
    double* const a = blocks[0];
    double* const b = blocks[1];
    const int32_t length = m / kStretches;
    const Double4 drive = scan::splat(drive_), mix = scan::splat(0.55f);

    // The high-passes on the way in: the clean signal into b, the clipper's input into a.
    Double4 ends1[4][2], start1[4][2];
    for (int g = 0; g < 4; ++g)
        front_.begin(g, ends1[g]);
    scan::toRows<Wide>(
        buffer, a, length, [&](int32_t t, int g, Double4 x) __attribute__((always_inline)) {
            Double4 high;
            const Double4 mids = frontStep(ends1[g], x, high);
            store(b + kStretches * t + 4 * g, high);
            return mids * drive;
        });
    front_.end(length, ends1, start1);
    // Finished: the clipped mids beside the clean signal.
    for (int32_t t = 0; t < length; ++t)
#pragma GCC unroll 2
        for (int g = 0; g < 4; g += 2) {
            const int32_t at = kStretches * t + 4 * g;
            Double4 lo, hi;
            scan::splitEight<Wide>(lanes::softClip(scan::narrow<Wide>(
                                       load(a + at) + front_.added(clipTable_, t, start1[g]),
                                       load(a + at + 4) + front_.added(clipTable_, t, start1[g + 1]))),
                                   lo, hi);
            store(a + at, (load(b + at) + front_.added(cleanTable_, t, start1[g])) + mix * lo);
            store(a + at + 4, (load(b + at + 4) + front_.added(cleanTable_, t, start1[g + 1])) + mix * hi);
        }
    // The tone and top low-passes; finished on the way out.
    Double4 ends2[4][3], start2[4][3];
    for (int g = 0; g < 4; ++g)
        back_.begin(g, ends2[g]);
    for (int32_t t = 0; t < length; ++t)
#pragma GCC unroll 4
        for (int g = 0; g < 4; ++g) {
            double* at = a + kStretches * t + 4 * g;
            store(at, backStep(ends2[g], load(at)));
        }
    back_.end(length, ends2, start2);
    const Float8 gain = lanes::splatOf<Float8>(scale);
    scan::fromRows<Wide>(
        a, buffer, length,
        [&](int32_t t, int g, Double4 v)
            __attribute__((always_inline)) { return v + back_.added(outTable_, t, start2[g]); },
        [&](Float8 v) __attribute__((always_inline)) { return v * gain; });
}

void Overdrive::block(float* buffer, int32_t m, float scale) {
    passes<false>(buffer, m, scale);
}

#if VN_HAVE_WIDE
VN_WIDE void Overdrive::blockWide(float* buffer, int32_t m, float scale) {
    passes<true>(buffer, m, scale);
}
#else
void Overdrive::blockWide(float* buffer, int32_t m, float scale) {
    passes<false>(buffer, m, scale);
}
#endif

// The passes over blocks of 128 and the rest one by one. A steady level is applied as the block leaves
// them; a moving one ramps over the whole buffer.
void Overdrive::process(float* buffer, int32_t n) {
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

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
    reset();
}

void Fuzz::setParams(float fuzz, float tone, float levelDb) {
    drive_ = dbToGain(34.0f * fuzz + 14.0f);
    tone_ = tone;
    level_ = 0.8f * dbToGain(levelDb - 12.0f);
}

void Fuzz::reset() {
    for (scan::Pole* p : {&input_, &couple1_, &couple2_, &brightCut_, &interstage_, &top_, &dark_})
        p->state = 0.0;
    ramp_.jump(level_);
}

// One sample at a time, for what is left after the whole blocks of 128: the same filters as the passes,
// differing from them by rounding only. The clippers take their input rounded to float.
void Fuzz::perSample(float* buffer, int32_t n) {
    const float rest = softClip(kBias);
    const double darkGain = (1.0f - tone_) * 1.7f, brightGain = tone_ * 1.4f;
    const double drive = drive_, bias = kBias;
    for (int32_t i = 0; i < n; ++i) {
        const double x = buffer[i];
        const double h = x - input_.lowpass(x);
        const double c = softClip(static_cast<float>(h * drive + bias)) - rest;
        const double e = interstage_.lowpass(c - couple1_.lowpass(c));
        const double d = softClip(static_cast<float>(6.0 * e));
        const double k = d - couple2_.lowpass(d);
        const double hi = top_.lowpass(k);
        buffer[i] =
            static_cast<float>(darkGain * dark_.lowpass(hi) + brightGain * (hi - brightCut_.lowpass(hi)));
    }
}

// Passes over the block in double, its sixteen stretches side by side: a pass finishes one pole's output
// and shapes it, or runs the next pole's recursion on it, or both where the shape is short. m is a
// multiple of 128, at most kRun.
template <bool Wide> [[gnu::always_inline]] inline void Fuzz::passes(float* buffer, int32_t m) {
    scan::Blocks<3> blocks;
    double* const a = blocks[0];
    double* const b = blocks[1];
    double* const c = blocks[2];
    const int32_t length = m / kStretches;
    const Float8 rest = lanes::splatOf<Float8>(softClip(kBias));
    const Double4 drive = scan::splat(drive_), bias = scan::splat(kBias), six = scan::splat(6.0);
    const Double4 darkGain = scan::splat((1.0f - tone_) * 1.7f), brightGain = scan::splat(tone_ * 1.4f);
    Double4 start[4], brightStart[4];

    scan::toRows<Wide>(buffer, a, length);
    // The input high-pass.
    scan::Scan input(input_);
    scan::eachRow(
        length, [&](int32_t, int32_t at, int k) __attribute__((always_inline)) {
            store(b + at, input.next(k, load(a + at)));
            store(b + at + 4, input.next(k + 1, load(a + at + 4)));
        });
    input.end(input_, length, start);
    // Driven into the first stage (the clipper's input rounded to float in one pass, the clipper in the next:
    // in one loop each row's chain of work would be too long for the rows to overlap); the coupling
    // high-pass after it.
    alignas(32) float shaped[kRun];
    scan::eachRow(
        length, [&](int32_t t, int32_t at, int k) __attribute__((always_inline)) {
            const Double4 lo = (load(a + at) - input_.finished(load(b + at), t, start[k])) * drive + bias;
            const Double4 hi =
                (load(a + at + 4) - input_.finished(load(b + at + 4), t, start[k + 1])) * drive + bias;
            lanes::store(shaped + at, scan::narrow(lo, hi));
        });
    for (int32_t at = 0; at < m; at += 8)
        scan::widenEight<Wide>(lanes::softClip(lanes::load<Float8>(shaped + at)) - rest, a + at);
    scan::Scan couple1(couple1_);
    scan::eachRow(
        length, [&](int32_t, int32_t at, int k) __attribute__((always_inline)) {
            store(b + at, couple1.next(k, load(a + at)));
            store(b + at + 4, couple1.next(k + 1, load(a + at + 4)));
        });
    couple1.end(couple1_, length, start);
    // The interstage low-pass.
    scan::Scan interstage(interstage_);
    scan::eachRow(
        length, [&](int32_t t, int32_t at, int k) __attribute__((always_inline)) {
            store(b + at, interstage.next(k, load(a + at) - couple1_.finished(load(b + at), t, start[k])));
            store(b + at + 4, interstage.next(k + 1, load(a + at + 4) - couple1_.finished(load(b + at + 4), t,
                                                                                          start[k + 1])));
        });
    interstage.end(interstage_, length, start);
    // The second stage; the coupling high-pass after it.
    scan::eachRow(
        length, [&](int32_t t, int32_t at, int k) __attribute__((always_inline)) {
            lanes::store(shaped + at,
                         scan::narrow(six * interstage_.finished(load(b + at), t, start[k]),
                                      six * interstage_.finished(load(b + at + 4), t, start[k + 1])));
        });
    for (int32_t at = 0; at < m; at += 8)
        scan::widenEight<Wide>(lanes::softClip(lanes::load<Float8>(shaped + at)), a + at);
    scan::Scan couple2(couple2_);
    scan::eachRow(
        length, [&](int32_t, int32_t at, int k) __attribute__((always_inline)) {
            store(b + at, couple2.next(k, load(a + at)));
            store(b + at + 4, couple2.next(k + 1, load(a + at + 4)));
        });
    couple2.end(couple2_, length, start);
    // The top low-pass.
    scan::Scan top(top_);
    scan::eachRow(
        length, [&](int32_t t, int32_t at, int k) __attribute__((always_inline)) {
            store(b + at, top.next(k, load(a + at) - couple2_.finished(load(b + at), t, start[k])));
            store(b + at + 4,
                  top.next(k + 1, load(a + at + 4) - couple2_.finished(load(b + at + 4), t, start[k + 1])));
        });
    top.end(top_, length, start);
    // The dark low-pass and the bright band's cut, both on the top's output.
    scan::Scan dark(dark_), bright(brightCut_);
    scan::eachRow(
        length, [&](int32_t t, int32_t at, int k) __attribute__((always_inline)) {
            const Double4 lo = top_.finished(load(b + at), t, start[k]);
            const Double4 hi = top_.finished(load(b + at + 4), t, start[k + 1]);
            store(a + at, lo);
            store(a + at + 4, hi);
            store(b + at, dark.next(k, lo));
            store(b + at + 4, dark.next(k + 1, hi));
            store(c + at, bright.next(k, lo));
            store(c + at + 4, bright.next(k + 1, hi));
        });
    dark.end(dark_, length, start);
    bright.end(brightCut_, length, brightStart);
    // The two bands blended.
    scan::eachRow(
        length, [&](int32_t t, int32_t at, int k) __attribute__((always_inline)) {
            for (int h = 0; h < 2; ++h) {
                const Double4 low = dark_.finished(load(b + at + 4 * h), t, start[k + h]);
                const Double4 cut = brightCut_.finished(load(c + at + 4 * h), t, brightStart[k + h]);
                store(c + at + 4 * h, darkGain * low + brightGain * (load(a + at + 4 * h) - cut));
            }
        });
    scan::fromRows(c, buffer, length);
}

void Fuzz::block(float* buffer, int32_t m) {
    passes<false>(buffer, m);
}

#if VN_HAVE_WIDE
VN_WIDE void Fuzz::blockWide(float* buffer, int32_t m) {
    passes<true>(buffer, m);
}
#else
void Fuzz::blockWide(float* buffer, int32_t m) {
    passes<false>(buffer, m);
}
#endif

void Fuzz::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    for (int32_t at = 0; at < n; at += kRun) {
        const int32_t m = std::min(kRun, n - at);
        const int32_t whole = m & ~(8 * kStretches - 1);
        if (whole > 0) lanes::wide ? blockWide(buffer + at, whole) : block(buffer + at, whole);
        if (whole < m) perSample(buffer + at + whole, m - whole);
    }
    ramp_.apply(buffer, n, level_);
}

} // namespace vn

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
    if (tone) tone_.design(onePoleCoeff(650.0 * std::pow(11.0, static_cast<double>(toneKnob_)), sampleRate_));
    // Keeps the loudness roughly even across the drive range.
    level_ = 0.9f * dbToGain(11.2f * d * d - 23.6f * d + levelDb_ + 1.4f);
}

void Overdrive::reset() {
    low_.state = mid_.state = tone_.state = 0.0;
    top_.reset();
    ramp_.jump(level_);
}

// One sample at a time, for what is left after the whole blocks of 128: the same filters as the passes,
// differing from them by rounding only. The clipper takes its input rounded to float.
void Overdrive::perSample(float* buffer, int32_t n) {
    const double drive = drive_, mix = 0.55f;
    for (int32_t i = 0; i < n; ++i) {
        const double x = buffer[i];
        const double h = x - low_.lowpass(x);
        const double m = h - mid_.lowpass(h);
        buffer[i] = static_cast<float>(tone_.lowpass(h + mix * softClip(static_cast<float>(m * drive))));
    }
}

// Passes over the block in double, its sixteen stretches side by side: a pass finishes one pole's output
// and shapes it, or runs the next pole's recursion on it, or both where the shape is short. m is a
// multiple of 128, at most kRun.
template <bool Wide> [[gnu::always_inline]] inline void Overdrive::passes(float* buffer, int32_t m) {
    scan::Blocks<2> blocks;
    double* const a = blocks[0];
    double* const b = blocks[1];
    const int32_t length = m / kStretches;
    const Double4 drive = scan::splat(drive_), mix = scan::splat(0.55f);
    Double4 start[4];

    scan::toRows<Wide>(buffer, a, length);
    // The input high-pass.
    scan::Scan low(low_);
    scan::eachRow(
        length, [&](int32_t, int32_t at, int k) __attribute__((always_inline)) {
            store(b + at, low.next(k, load(a + at)));
            store(b + at + 4, low.next(k + 1, load(a + at + 4)));
        });
    low.end(low_, length, start);
    // The high-pass into the clipper, fed by the input high-pass.
    scan::Scan mid(mid_);
    scan::eachRow(
        length, [&](int32_t t, int32_t at, int k) __attribute__((always_inline)) {
            for (int h = 0; h < 2; ++h) {
                const Double4 high =
                    load(a + at + 4 * h) - low_.finished(load(b + at + 4 * h), t, start[k + h]);
                store(a + at + 4 * h, high);
                store(b + at + 4 * h, mid.next(k + h, high));
            }
        });
    mid.end(mid_, length, start);
    // The clipped mids beside the clean signal, into the tone low-pass: the clipper's input rounded to float
    // in one pass, the clipper in the next, the recursion in a third (in one loop each row's chain of work
    // would be too long for the rows to overlap).
    alignas(32) float shaped[kRun];
    scan::eachRow(
        length, [&](int32_t t, int32_t at, int k) __attribute__((always_inline)) {
            lanes::store(shaped + at,
                         scan::narrow<Wide>(
                             (load(a + at) - mid_.finished(load(b + at), t, start[k])) * drive,
                             (load(a + at + 4) - mid_.finished(load(b + at + 4), t, start[k + 1])) * drive));
        });
    for (int32_t at = 0; at < m; at += 8) {
        Double4 lo, hi;
        scan::splitEight<Wide>(lanes::softClip(lanes::load<Float8>(shaped + at)), lo, hi);
        store(a + at, load(a + at) + mix * lo);
        store(a + at + 4, load(a + at + 4) + mix * hi);
    }
    scan::Scan tone(tone_);
    scan::eachRow(
        length, [&](int32_t, int32_t at, int k) __attribute__((always_inline)) {
            store(b + at, tone.next(k, load(a + at)));
            store(b + at + 4, tone.next(k + 1, load(a + at + 4)));
        });
    tone.end(tone_, length, start);
    scan::eachRow(
        length, [&](int32_t t, int32_t at, int k) __attribute__((always_inline)) {
            store(a + at, tone_.finished(load(b + at), t, start[k]));
            store(a + at + 4, tone_.finished(load(b + at + 4), t, start[k + 1]));
        });
    scan::fromRows<Wide>(a, buffer, length);
}

void Overdrive::block(float* buffer, int32_t m) {
    passes<false>(buffer, m);
}

#if VN_HAVE_WIDE
VN_WIDE void Overdrive::blockWide(float* buffer, int32_t m) {
    passes<true>(buffer, m);
}
#else
void Overdrive::blockWide(float* buffer, int32_t m) {
    passes<false>(buffer, m);
}
#endif

// The poles in blocks of 128 and the rest one by one; then the top low-pass in the biquad's look-ahead
// form over each run's whole groups of four.
void Overdrive::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    for (int32_t at = 0; at < n; at += kRun) {
        const int32_t m = std::min(kRun, n - at);
        const int32_t whole = m & ~(8 * kStretches - 1), groups = m & ~3;
        if (whole > 0) lanes::wide ? blockWide(buffer + at, whole) : block(buffer + at, whole);
        if (whole < m) perSample(buffer + at + whole, m - whole);
        top_.processBlock(buffer + at, groups);
        top_.processSamples(buffer + at + groups, m - groups);
    }
    ramp_.apply(buffer, n, level_);
}

} // namespace vn

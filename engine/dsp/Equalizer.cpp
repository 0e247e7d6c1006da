#include "dsp/Equalizer.h"

#include "dsp/Formulas.h"

#include <emmintrin.h>

namespace vn {

void Equalizer::prepare(double rate) {
    sampleRate_ = rate;
    derive();
    reset();
}

void Equalizer::setParams(const float* bandsDb, float levelDb) {
    if (bandsDb)
        for (int b = 0; b < kBands; ++b)
            bandsDb_[b] = bandsDb[b];
    level_ = dbToGain(levelDb);
    derive();
}

void Equalizer::derive() {
    left_[0].lowShelf(sampleRate_, kFreqs[0], 0.7, bandsDb_[0]);
    for (int b = 1; b < 4; ++b)
        left_[b].peak(sampleRate_, kFreqs[b], 1.1, bandsDb_[b]);
    left_[4].highShelf(sampleRate_, kFreqs[4], 0.7, bandsDb_[4]);
    // The right channel takes the same coefficients and keeps its own state.
    for (int b = 0; b < kBands; ++b) {
        const double s1 = right_[b].s1, s2 = right_[b].s2;
        right_[b] = left_[b];
        right_[b].s1 = s1;
        right_[b].s2 = s2;
    }
}

void Equalizer::reset() {
    for (int b = 0; b < kBands; ++b) {
        left_[b].reset();
        right_[b].reset();
    }
    leftRamp_.jump(level_);
    rightRamp_.jump(level_);
}

namespace {

using Double2 = double __attribute__((vector_size(16)));

// One section on both channels in the two lanes, as BiquadLanes does it, but fed and read in double:
// the value between two sections is a float widened again, as Biquad::process hands it on.
struct Section {
    Double2 b0, b1, b2, a1, a2, s1, s2;

    Section(const Biquad& l, const Biquad& r)
        : b0{l.b0, r.b0}, b1{l.b1, r.b1}, b2{l.b2, r.b2}, a1{l.a1, r.a1}, a2{l.a2, r.a2}, s1{l.s1, r.s1},
          s2{l.s2, r.s2} {}

    // The section's output for input x, rounded to float and widened.
    Double2 step(Double2 x) {
        const Double2 y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return _mm_cvtps_pd(_mm_cvtpd_ps(y));
    }

    void storeTo(Biquad& l, Biquad& r) const {
        l.s1 = s1[0];
        l.s2 = s2[0];
        r.s1 = s1[1];
        r.s2 = s2[1];
    }
};

Double2 widen(float l, float r) {
    return Double2{static_cast<double>(l), static_cast<double>(r)};
}

} // namespace

void Equalizer::process(float* left, float* right, int32_t n) {
    if (n <= 0) return;
    // The sections run as a wavefront: at step i section k works on sample i - k, so the five updates of
    // a step are independent and overlap instead of waiting on each other down the cascade.
    Section s0(left_[0], right_[0]), s1(left_[1], right_[1]), s2(left_[2], right_[2]);
    Section s3(left_[3], right_[3]), s4(left_[4], right_[4]);
    Double2 y0{}, y1{}, y2{}, y3{}; // each section's output of the last step
    const auto put = [&](int32_t i, Double2 y) {
        left[i] = static_cast<float>(y[0]);
        right[i] = static_cast<float>(y[1]);
    };
    // A step at the ends of the block, where only some sections have a sample; the last section goes
    // first so each one reads its neighbour's output of the step before.
    const auto edge = [&](int32_t i) {
        if (i >= 4 && i - 4 < n) put(i - 4, s4.step(y3));
        if (i >= 3 && i - 3 < n) y3 = s3.step(y2);
        if (i >= 2 && i - 2 < n) y2 = s2.step(y1);
        if (i >= 1 && i - 1 < n) y1 = s1.step(y0);
        if (i < n) y0 = s0.step(widen(left[i], right[i]));
    };
    const int32_t head = n < 4 ? n : 4;
    for (int32_t i = 0; i < head; ++i)
        edge(i);
    for (int32_t i = 4; i < n; ++i) {
        const Double2 y = s4.step(y3);
        y3 = s3.step(y2);
        y2 = s2.step(y1);
        y1 = s1.step(y0);
        y0 = s0.step(widen(left[i], right[i]));
        put(i - 4, y);
    }
    for (int32_t i = n; i < n + 4; ++i)
        edge(i);
    s0.storeTo(left_[0], right_[0]);
    s1.storeTo(left_[1], right_[1]);
    s2.storeTo(left_[2], right_[2]);
    s3.storeTo(left_[3], right_[3]);
    s4.storeTo(left_[4], right_[4]);
    leftRamp_.apply(left, n, level_);
    rightRamp_.apply(right, n, level_);
}

} // namespace vn

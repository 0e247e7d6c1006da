#include "dsp/Equalizer.h"

#include "dsp/Formulas.h"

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

void Equalizer::process(float* left, float* right, int32_t n) {
    if (n <= 0) return;
    // The two channels side by side in vector lanes, each lane doing what one section a sample does.
    using Float2 = BiquadLanes::Float2;
    BiquadLanes s0(left_[0], right_[0]), s1(left_[1], right_[1]), s2(left_[2], right_[2]);
    BiquadLanes s3(left_[3], right_[3]), s4(left_[4], right_[4]);
    for (int32_t i = 0; i < n; ++i) {
        const Float2 y =
            s4.process(s3.process(s2.process(s1.process(s0.process(Float2{left[i], right[i]})))));
        left[i] = y[0];
        right[i] = y[1];
    }
    s0.storeTo(left_[0], right_[0]);
    s1.storeTo(left_[1], right_[1]);
    s2.storeTo(left_[2], right_[2]);
    s3.storeTo(left_[3], right_[3]);
    s4.storeTo(left_[4], right_[4]);
    leftRamp_.apply(left, n, level_);
    rightRamp_.apply(right, n, level_);
}

} // namespace vn

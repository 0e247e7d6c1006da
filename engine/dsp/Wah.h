// Wah: a resonant band-pass (trapezoidal state-variable filter) swept from 380 Hz at the heel to 2300 Hz
// at the toe, by the pedal or, in auto mode, by the playing level.
#pragma once

#include "dsp/LevelEnvelope.h"

#include <cstdint>

namespace vn {

class Wah {
public:
    static constexpr int32_t kPedal = 0;
    static constexpr int32_t kAuto = 1;

    void prepare(double rate);
    // Once per slice: mode (kAuto follows the level, anything else the pedal), pedal 0..1, auto
    // sensitivity 0..1, resonance 0..1 (Q 2..10).
    void setParams(int32_t mode, float position, float sens, float reso);
    void process(float* buffer, int32_t n);
    // Clears the filter and envelope, redesigns on the next sample, puts the pedal at its target.
    void reset();

    // The filter's tangent at pedal position p: tan(pi fc / rate), fc = 380 Hz * (2300 / 380)^p kept
    // below 0.48 of the rate, worked out in double and rounded to float.
    static float tangent(float p, double rate);

    // The samples one chunk of the passes covers.
    static constexpr int32_t kChunk = 64;

private:
    // One design as a state-space system in double: state (band, low) and one input, and the same
    // system eight samples at a time: each output from the state and the inputs so far, and the state
    // eight samples on.
    struct Block {
        double twoC1 = 0, twoC2 = 0, twoC3 = 0, outputGain = 1;    // the design, sample by sample
        double a11 = 1, a12 = 0, a21 = 0, a22 = 1, b1 = 0, b2 = 0; // state update
        double c1 = 0, c2 = 0, d = 0;                              // output
        bool ready = false;                  // whether the eight-sample form below is made
        double rows1[8] = {}, rows2[8] = {}; // output k from the state: C A^k
        double taps[16] = {};                // seven zeros, then output k from input k - m: D, C B, C A B ..
        double jump11 = 1, jump12 = 0, jump21 = 0, jump22 = 1; // A^8
        double toState1[8] = {}, toState2[8] = {};             // state eight on from input i: A^(7-i) B
    };
    struct Groups;
    // Puts a design (its coefficients doubled, as worked out in float) into b, sample by sample.
    static void fill(Block& b, double twoC1, double twoC2, double twoC3, double outputGain, float k);
    static void complete(Block& b);
    void run(float* buffer, int32_t n);
    void runAvx2(float* buffer, int32_t n);

    double sampleRate_ = 384000.0;
    int32_t mode_ = kPedal;
    int32_t countdown_ = 0;
    double position_ = 0.5;
    float target_ = 0.5f;
    float positionCoeff_ = 0.0f;
    double positionKeep_ = 1.0;
    double positionKeep8_ = 1.0;
    LevelEnvelope follower_;
    double envelope_ = 0.0;
    float envAttack_ = 0.0f;
    float envRelease_ = 0.0f;
    float sensitivity_ = 0.0f;
    float damping_ = 1.0f / 6.0f;
    double state1_ = 0.0, state2_ = 0.0;
    Block block_; // the last design, for the next chunk and the next call's first samples
    // What block_ was designed for, so a pedal at rest costs nothing.
    float designedP_ = -1.0f, designedK_ = -1.0f;
};

} // namespace vn

// Wah: a resonant band-pass (trapezoidal state-variable filter) swept from 380 Hz at the heel to 2300 Hz
// at the toe, by the pedal or, in auto mode, by the playing level.
#pragma once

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

    // The samples one pass of the envelope and the pedal covers, ahead of the filter.
    static constexpr int32_t kChunk = 64;

private:
    // The filter's coefficients doubled (exactly), so the state update takes twice the band and the
    // low-pass straight from them.
    struct Coeffs {
        float twoC1 = 0.0f, twoC2 = 0.0f, twoC3 = 0.0f, outputGain = 1.0f;
    };
    struct Groups;
    // Designs the filter for pedal position p into coeffs_. The last design is kept, so a pedal at rest
    // costs nothing.
    void redesign(float p);
    template <bool Glide> void run(float* buffer, int32_t n);
    template <bool Glide> void runAvx2(float* buffer, int32_t n);

    double sampleRate_ = 384000.0;
    int32_t mode_ = kPedal;
    int32_t countdown_ = 0;
    float position_ = 0.5f;
    float target_ = 0.5f;
    float positionCoeff_ = 0.0f;
    float envelope_ = 0.0f;
    float envAttack_ = 0.0f;
    float envRelease_ = 0.0f;
    float sensitivity_ = 0.0f;
    float damping_ = 1.0f / 6.0f;
    float state1_ = 0.0f, state2_ = 0.0f;
    Coeffs coeffs_;
    float designedP_ = -1.0f, designedK_ = -1.0f; // what coeffs_ was designed for
};

} // namespace vn

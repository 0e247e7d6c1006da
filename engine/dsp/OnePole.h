// One-pole low-pass stage, float32 coefficient and state: y += (x - y) * coeff. The matching high-pass
// is x minus the low-pass output.
#pragma once

#include "dsp/Formulas.h"

namespace vn {

struct OnePole {
    float coeff = 1.0f;
    float state = 0.0f;

    void setFrequency(double f, double rate) { coeff = onePoleCoeff(f, rate); }
    float lowpass(float x) {
        state += (x - state) * coeff;
        return state;
    }
    float highpass(float x) { return x - lowpass(x); }
    void reset() { state = 0.0f; }
};

// A gain or a time gliding towards its target by the same one-pole step, once per sample.
struct Glide {
    float value = 0.0f;
    float target = 0.0f;
    float coeff = 0.0f;

    float step() {
        value += (target - value) * coeff;
        return value;
    }
    void jump() { value = target; }
};

} // namespace vn

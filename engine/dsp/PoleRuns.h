// One-pole low-passes s = a s + c x (a = 1 - c, from the float coefficient) run in double four frames at
// a time from the state before them, so that the frames wait on one another only once per four instead of
// once per frame. Only the rounding differs from the frame-by-frame recursion, and it is double's. The
// helpers are always inlined: each caller compiles them for its own instruction set, and the same
// operations in the same order give the same bits either way.
#pragma once

#include "dsp/Lanes.h"

#include <cstdint>
#include <cstring>

namespace vn {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi" // the vector helpers are always inlined

namespace poles {

using Double4 = double __attribute__((vector_size(32)));

struct Pole {
    double a = 0, c = 1;
    double powers[4] = {}; // a, a², a³, a⁴

    void set(float coeff) {
        c = coeff;
        a = 1.0 - c;
        powers[0] = a;
        for (int k = 1; k < 4; ++k)
            powers[k] = powers[k - 1] * a;
    }
    double step(double& s, double x) const {
        s = a * s + c * x;
        return s;
    }
};

// Four frames in a row, one to a lane, u holding c x: a prefix scan across the lanes, then the state's
// share; s becomes the last frame's.
[[gnu::always_inline]] inline Double4 scan4(const Pole& p, Double4 u, double& s) {
    const Double4 zero = {};
    Double4 powers;
    std::memcpy(&powers, p.powers, sizeof powers);
    u += p.a * __builtin_shufflevector(zero, u, 0, 4, 5, 6);
    u += p.powers[1] * __builtin_shufflevector(zero, u, 0, 1, 4, 5);
    u += powers * s;
    s = u[3];
    return u;
}

// Four frames of x (float) through the low-pass: the outputs in double.
[[gnu::always_inline]] inline Double4 lowpass4(const Pole& p, const float* x, double& s) {
    return scan4(p, p.c * __builtin_convertvector(lanes::load(x), Double4), s);
}

} // namespace poles

#pragma GCC diagnostic pop

} // namespace vn

// One-pole low-passes over a block in double, with the block cut into sixteen stretches run side by side
// in vector lanes. It is OnePole's filter (y += (x - y) c, that is y = p y + c x with p = 1 - c, p taken
// exactly in double) with a double state. Every stretch but the first runs from a zero state; then each
// gets what its true start adds, p^(t + 1) times the output just before it, once the stretches' ends are
// known. Sixteen independent recursions keep the processor busy where one would wait on itself.
//
// Layout: a block of m = 16 L samples is held as L rows of sixteen, z[16 t + j] = x[j L + t]; the shapes
// between the filters work on it as on any block.
#pragma once

#include "dsp/Lanes.h"

#include <cstdint>

namespace vn::scan {

using Double4 = double __attribute__((vector_size(32)));
using lanes::Float4;
using lanes::Float8;

inline constexpr int32_t kStretches = 16;
inline constexpr int32_t kMaxLength = 32; // rows of the longest block, 512 samples

[[gnu::always_inline]] inline Double4 splat(double v) {
    return Double4{v, v, v, v};
}
[[gnu::always_inline]] inline Double4 load(const double* p) {
    Double4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void store(double* p, Double4 v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// Four floats as doubles. GCC splits the plain conversion in two even where AVX2 is on, so the AVX2 code
// names the one instruction itself.
template <bool Wide> [[gnu::always_inline]] inline Double4 widen(Float4 x) {
    if constexpr (Wide) {
        Double4 y;
        asm("vcvtps2pd %1, %0" : "=x"(y) : "x"(x));
        return y;
    } else {
        return __builtin_convertvector(x, Double4);
    }
}
[[gnu::always_inline]] inline Float8 narrow(Double4 lo, Double4 hi) {
    return __builtin_shufflevector(__builtin_convertvector(lo, Float4), __builtin_convertvector(hi, Float4),
                                   0, 1, 2, 3, 4, 5, 6, 7);
}

using Mask8 = int32_t __attribute__((vector_size(32)));

// Eight rows to eight columns.
[[gnu::always_inline]] inline void transpose(Float8 (&r)[8]) {
    Float8 t[8], u[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; k += 2) {
        t[k] = __builtin_shuffle(r[k], r[k + 1], Mask8{0, 8, 1, 9, 4, 12, 5, 13});
        t[k + 1] = __builtin_shuffle(r[k], r[k + 1], Mask8{2, 10, 3, 11, 6, 14, 7, 15});
    }
#pragma GCC unroll 8
    for (int k = 0; k < 8; k += 4) {
        u[k] = __builtin_shuffle(t[k], t[k + 2], Mask8{0, 1, 8, 9, 4, 5, 12, 13});
        u[k + 1] = __builtin_shuffle(t[k], t[k + 2], Mask8{2, 3, 10, 11, 6, 7, 14, 15});
        u[k + 2] = __builtin_shuffle(t[k + 1], t[k + 3], Mask8{0, 1, 8, 9, 4, 5, 12, 13});
        u[k + 3] = __builtin_shuffle(t[k + 1], t[k + 3], Mask8{2, 3, 10, 11, 6, 7, 14, 15});
    }
#pragma GCC unroll 8
    for (int k = 0; k < 4; ++k) {
        r[k] = __builtin_shuffle(u[k], u[k + 4], Mask8{0, 1, 2, 3, 8, 9, 10, 11});
        r[k + 4] = __builtin_shuffle(u[k], u[k + 4], Mask8{4, 5, 6, 7, 12, 13, 14, 15});
    }
}

// A block of 16 L floats (L a multiple of eight) into rows of doubles, and back.
template <bool Wide> [[gnu::always_inline]] inline void toRows(const float* x, double* z, int32_t length) {
    for (int32_t t = 0; t < length; t += 8)
        for (int32_t g = 0; g < kStretches; g += 8) {
            Float8 r[8];
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
                r[k] = lanes::load<Float8>(x + (g + k) * length + t);
            transpose(r);
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) {
                double* row = z + kStretches * (t + k) + g;
                store(row, widen<Wide>(__builtin_shufflevector(r[k], r[k], 0, 1, 2, 3)));
                store(row + 4, widen<Wide>(__builtin_shufflevector(r[k], r[k], 4, 5, 6, 7)));
            }
        }
}
[[gnu::always_inline]] inline void fromRows(const double* z, float* x, int32_t length) {
    for (int32_t t = 0; t < length; t += 8)
        for (int32_t g = 0; g < kStretches; g += 8) {
            Float8 r[8];
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) {
                const double* row = z + kStretches * (t + k) + g;
                r[k] = narrow(load(row), load(row + 4));
            }
            transpose(r);
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
                lanes::store(x + (g + k) * length + t, r[k]);
        }
}

// Eight doubles through a float shape and back.
template <bool Wide, class Shape>
[[gnu::always_inline]] inline void shapeEight(Double4& lo, Double4& hi, Shape&& shape) {
    const Float8 y = shape(scan::narrow(lo, hi));
    lo = scan::widen<Wide>(__builtin_shufflevector(y, y, 0, 1, 2, 3));
    hi = scan::widen<Wide>(__builtin_shufflevector(y, y, 4, 5, 6, 7));
}

// Eight floats as doubles.
template <bool Wide> [[gnu::always_inline]] inline void splitEight(Float8 x, Double4& lo, Double4& hi) {
    lo = widen<Wide>(__builtin_shufflevector(x, x, 0, 1, 2, 3));
    hi = widen<Wide>(__builtin_shufflevector(x, x, 4, 5, 6, 7));
}

// Eight floats stored as doubles.
template <bool Wide> [[gnu::always_inline]] inline void widenEight(Float8 x, double* to) {
    store(to, widen<Wide>(__builtin_shufflevector(x, x, 0, 1, 2, 3)));
    store(to + 4, widen<Wide>(__builtin_shufflevector(x, x, 4, 5, 6, 7)));
}

// Calls row(t, at, k) for each four lanes of the block's rows, at = 16 t + 4 k.
template <class Row> [[gnu::always_inline]] inline void eachRow(int32_t length, Row&& row) {
    for (int32_t t = 0; t < length; ++t)
#pragma GCC unroll 8
        for (int k = 0; k < 4; k += 2)
            row(t, kStretches * t + 4 * k, k);
}

// Work blocks of up to kStretches * kMaxLength doubles in one array, each starting 256 bytes further on
// modulo 4096 than the one before: blocks exactly 4 KiB apart would make the processor hold a load from
// one behind a store to the same place in another.
template <int N> struct Blocks {
    static constexpr int32_t kStride = kStretches * kMaxLength + 32;
    alignas(32) double data[N * kStride];
    double* operator[](int k) { return data + k * kStride; }
};

struct Pole {
    double c = 1.0, p = 0.0;
    double state = 0.0;
    double powers[kMaxLength] = {}; // p^(t + 1)

    // The float coefficient OnePole would use, taken exactly.
    void design(float coeff) {
        c = coeff;
        p = 1.0 - c;
        double pk = 1.0;
        for (double& w : powers)
            w = pk *= p;
    }

    double lowpass(double x) {
        state = p * state + c * x;
        return state;
    }

    // A stretch's true output at row t, lanes 4k..4k+3, from its zero-state one y and its start.
    [[gnu::always_inline]] Double4 finished(Double4 y, int32_t t, Double4 start) const {
        return y + splat(powers[t]) * start;
    }
};

// A pole's recursion over the rows, each stretch but the first from a zero state.
struct Scan {
    Double4 pv, cv;
    Double4 s[4];

    explicit Scan(const Pole& pole)
        : pv(splat(pole.p)),
          cv(splat(pole.c)), s{Double4{pole.state, 0.0, 0.0, 0.0}, Double4{}, Double4{}, Double4{}} {}

    // The next row's lanes 4k..4k+3.
    [[gnu::always_inline]] Double4 next(int k, Double4 x) {
        s[k] = pv * s[k] + cv * x;
        return s[k];
    }

    // After `length` rows: each stretch's true start, the output just before it (zero for the first, which
    // ran from the state); the pole's state moves to the block's end. Two stretches a step, so the chain
    // of ends is half as long.
    [[gnu::always_inline]] void end(Pole& pole, int32_t length, Double4 (&start)[4]) const {
        double e[kStretches], from[kStretches];
#pragma GCC unroll 8
        for (int k = 0; k < 4; ++k)
            store(e + 4 * k, s[k]);
        const double across = pole.powers[length - 1], twice = across * across;
        from[0] = 0.0;
        from[1] = e[0];
        double last = e[1] + across * e[0]; // the true end of stretch 1
#pragma GCC unroll 8
        for (int j = 2; j < kStretches; j += 2) {
            from[j] = last;
            from[j + 1] = e[j] + across * last;
            last = (e[j + 1] + across * e[j]) + twice * last;
        }
        pole.state = last;
#pragma GCC unroll 8
        for (int k = 0; k < 4; ++k)
            start[k] = load(from + 4 * k);
    }
};

} // namespace vn::scan

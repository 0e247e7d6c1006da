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
// Eight doubles as floats; the AVX2 code names its three instructions, else GCC adds moves between them.
template <bool Wide = false> [[gnu::always_inline]] inline Float8 narrow(Double4 lo, Double4 hi) {
    if constexpr (Wide) {
        Float4 a, b;
        Float8 y;
        asm("vcvtpd2ps %1, %0" : "=x"(a) : "x"(lo));
        asm("vcvtpd2ps %1, %0" : "=x"(b) : "x"(hi));
        asm("vinsertf128 $1, %2, %t1, %0" : "=x"(y) : "x"(a), "x"(b));
        return y;
    } else {
        return __builtin_shufflevector(__builtin_convertvector(lo, Float4),
                                       __builtin_convertvector(hi, Float4), 0, 1, 2, 3, 4, 5, 6, 7);
    }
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
// Each four lanes pass through step(t, group, v) on the way in (group = lanes / 4), a group's rows in order.
template <bool Wide, class Step>
[[gnu::always_inline]] inline void toRows(const float* x, double* z, int32_t length, Step&& step) {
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
                store(row, step(t + k, g / 4, widen<Wide>(__builtin_shufflevector(r[k], r[k], 0, 1, 2, 3))));
                store(row + 4,
                      step(t + k, g / 4 + 1, widen<Wide>(__builtin_shufflevector(r[k], r[k], 4, 5, 6, 7))));
            }
        }
}
template <bool Wide> [[gnu::always_inline]] inline void toRows(const float* x, double* z, int32_t length) {
    toRows<Wide>(
        x, z, length, [](int32_t, int, Double4 v) __attribute__((always_inline)) { return v; });
}

// Each four lanes pass through finish(t, group, v) on the way out (group = lanes / 4), and each eight
// floats through last(v).
template <bool Wide, class Finish, class Last>
[[gnu::always_inline]] inline void fromRows(const double* z, float* x, int32_t length, Finish&& finish,
                                            Last&& last) {
    for (int32_t t = 0; t < length; t += 8)
        for (int32_t g = 0; g < kStretches; g += 8) {
            Float8 r[8];
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) {
                const double* row = z + kStretches * (t + k) + g;
                r[k] = narrow<Wide>(finish(t + k, g / 4, load(row)), finish(t + k, g / 4 + 1, load(row + 4)));
            }
            transpose(r);
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
                lanes::store(x + (g + k) * length + t, last(r[k]));
        }
}

template <bool Wide = false>
[[gnu::always_inline]] inline void fromRows(const double* z, float* x, int32_t length) {
    fromRows<Wide>(
        z, x, length, [](int32_t, int, Double4 v) __attribute__((always_inline)) { return v; },
        [](Float8 v) __attribute__((always_inline)) { return v; });
}

// Eight doubles through a float shape and back.
template <bool Wide, class Shape>
[[gnu::always_inline]] inline void shapeEight(Double4& lo, Double4& hi, Shape&& shape) {
    const Float8 y = shape(scan::narrow<Wide>(lo, hi));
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

// A one-pole's coefficients alone, for the systems below: y = p y + c x on a double or on lanes.
struct Coeffs {
    double c = 1.0, p = 0.0;

    void design(float coeff) {
        c = coeff;
        p = 1.0 - c;
    }
    template <class V> [[gnu::always_inline]] V lowpass(V& state, V x) const {
        state = p * state + c * x;
        return state;
    }
};

template <int k> [[gnu::always_inline]] inline Double4 lane(Double4 v) {
    return __builtin_shufflevector(v, v, k, k, k, k);
}

// Four vectors of four as their columns.
[[gnu::always_inline]] inline void transpose(Double4& a, Double4& b, Double4& c, Double4& d) {
    const Double4 t0 = __builtin_shufflevector(a, b, 0, 4, 2, 6),
                  t1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
    const Double4 t2 = __builtin_shufflevector(c, d, 0, 4, 2, 6),
                  t3 = __builtin_shufflevector(c, d, 1, 5, 3, 7);
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    c = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// A linear system of up to four one-pole states (a cascade, or poles side by side) run over the stretches
// like Scan: every stretch but the first from zero states, then each output finished with what the
// stretch's true start states add, from tables of the system's response to a start state alone. The ends
// carry from stretch to stretch through the system's own step taken a whole stretch at once. Keeping a
// cascade in one pass lets its poles' recursions overlap where one pole a pass would wait on itself.
template <int N> struct System {
    static_assert(N >= 1 && N <= 4);
    double state[N] = {};
    // response[t][r][k]: state r at row t from a unit state k and no input; output[t][k]: the step's output.
    double response[kMaxLength][N][N] = {};
    double output[kMaxLength][N] = {};
    // across[m / 8 - 1][k]: column k of the step taken m = 8 .. 64 times.
    Double4 across[8][4] = {};

    // Works the tables out from `step(s, x)`, the system's per-sample step: it moves the states s[0..N-1]
    // on and returns an output. It must be linear.
    template <class Step> void design(Step&& step) {
        for (int k = 0; k < N; ++k) {
            double s[N] = {};
            s[k] = 1.0;
            for (int t = 0; t < 8 * 8; ++t) {
                const double y = step(s, 0.0);
                if (t < kMaxLength) {
                    output[t][k] = y;
                    for (int r = 0; r < N; ++r)
                        response[t][r][k] = s[r];
                }
                if ((t + 1) % 8 == 0)
                    for (int r = 0; r < 4; ++r)
                        across[(t + 1) / 8 - 1][k][r] = r < N ? s[r] : 0.0;
            }
        }
    }

    // The table that finishes an output w[0] s[0] + .. + w[N-1] s[N-1] of the states after the step (plus
    // anything of the input), each entry in all four lanes.
    void table(const double (&w)[N], Double4 (&to)[kMaxLength][N]) const {
        for (int t = 0; t < kMaxLength; ++t)
            for (int k = 0; k < N; ++k) {
                double sum = 0.0;
                for (int r = 0; r < N; ++r)
                    sum += w[r] * response[t][r][k];
                to[t][k] = splat(sum);
            }
    }

    // The table that finishes the step's own output.
    void table(Double4 (&to)[kMaxLength][N]) const {
        for (int t = 0; t < kMaxLength; ++t)
            for (int k = 0; k < N; ++k)
                to[t][k] = splat(output[t][k]);
    }

    // Group g's first states (four stretches in lanes): the system's own for the first stretch, else zero.
    [[gnu::always_inline]] void begin(int g, Double4 (&s)[N]) const {
        for (int k = 0; k < N; ++k)
            s[k] = g == 0 ? Double4{state[k], 0.0, 0.0, 0.0} : Double4{};
    }

    // A stretch's states (in lanes) moved on by the step taken m times.
    [[gnu::always_inline]] Double4 carry(int m, Double4 v) const {
        const Double4* a = across[m / 8 - 1];
        if constexpr (N == 1)
            return a[0] * lane<0>(v);
        else if constexpr (N == 2)
            return a[0] * lane<0>(v) + a[1] * lane<1>(v);
        else if constexpr (N == 3)
            return (a[0] * lane<0>(v) + a[1] * lane<1>(v)) + a[2] * lane<2>(v);
        else
            return (a[0] * lane<0>(v) + a[1] * lane<1>(v)) + (a[2] * lane<2>(v) + a[3] * lane<3>(v));
    }

    // After `length` rows, from each group's zero-state ends (ends[g][k]): each stretch's true start into
    // start[g][k] (zero for the first, which ran from the state); the state moves to the block's end. Two
    // stretches a step, so the chain of ends is half as long.
    [[gnu::always_inline]] void end(int32_t length, const Double4 (&ends)[4][N], Double4 (&start)[4][N]) {
        Double4 e[kStretches], from[kStretches];
        for (int g = 0; g < 4; ++g) {
            Double4 v[4] = {};
            for (int k = 0; k < N; ++k)
                v[k] = ends[g][k];
            transpose(v[0], v[1], v[2], v[3]);
            for (int i = 0; i < 4; ++i)
                e[4 * g + i] = v[i];
        }
        from[0] = Double4{};
        from[1] = e[0];
        Double4 last = e[1] + carry(length, e[0]); // the true end of stretch 1
        for (int j = 2; j < kStretches; j += 2) {
            from[j] = last;
            from[j + 1] = e[j] + carry(length, last);
            last = (e[j + 1] + carry(length, e[j])) + carry(2 * length, last);
        }
        for (int k = 0; k < N; ++k)
            state[k] = last[k];
        for (int g = 0; g < 4; ++g) {
            Double4 v[4] = {from[4 * g], from[4 * g + 1], from[4 * g + 2], from[4 * g + 3]};
            transpose(v[0], v[1], v[2], v[3]);
            for (int k = 0; k < N; ++k)
                start[g][k] = v[k];
        }
    }

    // What the true start adds to an output at row t, by its table.
    [[gnu::always_inline]] static Double4 added(const Double4 (&table)[kMaxLength][N], int32_t t,
                                                const Double4 (&start)[N]) {
        const Double4* w = table[t];
        if constexpr (N == 1)
            return w[0] * start[0];
        else if constexpr (N == 2)
            return w[0] * start[0] + w[1] * start[1];
        else if constexpr (N == 3)
            return (w[0] * start[0] + w[1] * start[1]) + w[2] * start[2];
        else
            return (w[0] * start[0] + w[1] * start[1]) + (w[2] * start[2] + w[3] * start[3]);
    }
};

} // namespace vn::scan

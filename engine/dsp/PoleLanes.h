// One-pole low-passes four to a vector, run as a pipeline: each lane works a fixed number of samples
// behind the lane that feeds it, so the lanes' recursions overlap instead of each waiting on the last.
// Every lane does the same float operations as OnePole::lowpass, so the output is the same bit for bit.
#pragma once

#include "dsp/Lanes.h"
#include "dsp/OnePole.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace vn::lanes {

struct PoleLanes {
    Float4 coeff{1.0f, 1.0f, 1.0f, 1.0f};
    Float4 state{};

    PoleLanes(const OnePole& a, const OnePole& b, const OnePole& c, const OnePole& d)
        : coeff{a.coeff, b.coeff, c.coeff, d.coeff}, state{a.state, b.state, c.state, d.state} {}

    Float4 step(Float4 x) {
        state += (x - state) * coeff;
        return state;
    }

    // r0..r3 hold four consecutive inputs of lanes 0..3; on return, the lanes' four low-pass outputs.
    void run(Float4& r0, Float4& r1, Float4& r2, Float4& r3) {
        transpose(r0, r1, r2, r3);
        r0 = step(r0);
        r1 = step(r1);
        r2 = step(r2);
        r3 = step(r3);
        transpose(r0, r1, r2, r3);
    }

    void storeTo(OnePole& a, OnePole& b, OnePole& c, OnePole& d) const {
        a.state = state[0];
        b.state = state[1];
        c.state = state[2];
        d.state = state[3];
    }
};

using Mask8 = int32_t __attribute__((vector_size(32)));

// Eight one-pole low-passes in one AVX2 vector, for code built for AVX2 only: lanes 0..3 in the low half,
// 4..7 in the high half. A row holds four consecutive samples of lane k in its low half and of lane k + 4
// in its high half, so each half is transposed as the four-lane pipeline's rows are.
struct PoleLanes8 {
    Float8 coeff{};
    Float8 state{};

    explicit PoleLanes8(const OnePole* const (&poles)[8]) {
        for (int k = 0; k < 8; ++k) {
            coeff[k] = poles[k]->coeff;
            state[k] = poles[k]->state;
        }
    }

    [[gnu::always_inline]] Float8 step(Float8 x) {
        state += (x - state) * coeff;
        return state;
    }

    [[gnu::always_inline]] static void transpose(Float8& a, Float8& b, Float8& c, Float8& d) {
        const Float8 t0 = __builtin_shuffle(a, b, Mask8{0, 8, 1, 9, 4, 12, 5, 13});
        const Float8 t1 = __builtin_shuffle(a, b, Mask8{2, 10, 3, 11, 6, 14, 7, 15});
        const Float8 t2 = __builtin_shuffle(c, d, Mask8{0, 8, 1, 9, 4, 12, 5, 13});
        const Float8 t3 = __builtin_shuffle(c, d, Mask8{2, 10, 3, 11, 6, 14, 7, 15});
        a = __builtin_shuffle(t0, t2, Mask8{0, 1, 8, 9, 4, 5, 12, 13});
        b = __builtin_shuffle(t0, t2, Mask8{2, 3, 10, 11, 6, 7, 14, 15});
        c = __builtin_shuffle(t1, t3, Mask8{0, 1, 8, 9, 4, 5, 12, 13});
        d = __builtin_shuffle(t1, t3, Mask8{2, 3, 10, 11, 6, 7, 14, 15});
    }

    // r0..r3 are rows as above; on return, the lanes' low-pass outputs in the same places.
    [[gnu::always_inline]] void run(Float8& r0, Float8& r1, Float8& r2, Float8& r3) {
        transpose(r0, r1, r2, r3);
        r0 = step(r0);
        r1 = step(r1);
        r2 = step(r2);
        r3 = step(r3);
        transpose(r0, r1, r2, r3);
    }

    void storeTo(OnePole* const (&poles)[8]) const {
        for (int k = 0; k < 8; ++k)
            poles[k]->state = state[k];
    }
};

// Two halves as one eight-lane vector, and back.
[[gnu::always_inline]] inline Float8 join(Float4 low, Float4 high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}
[[gnu::always_inline]] inline Float4 lowHalf(Float8 v) {
    return __builtin_shufflevector(v, v, 0, 1, 2, 3);
}
[[gnu::always_inline]] inline Float4 highHalf(Float8 v) {
    return __builtin_shufflevector(v, v, 4, 5, 6, 7);
}

// Lanes whose four samples from t - lag lie inside the block of m (lags and m multiples of four).
template <class M> [[gnu::always_inline]] inline M inBlock(int32_t t, M lag, int32_t m) {
    const M at = t - lag;
    return (at >= 0) & (at < m);
}

// Calls group(t, edge) for t = 0, 4, .. below m + span: a pipeline whose deepest lane lags `span` samples
// over a block of m (both multiples of four). `edge` is std::true_type where some lane lies outside the
// block (it must then keep that lane's state), std::false_type where every lane is inside.
template <class Group> void pipeline(int32_t m, int32_t span, Group&& group) {
    int32_t t = 0;
    if (m >= span) {
        for (; t < span; t += 4)
            group(t, std::true_type{});
        for (; t < m; t += 4)
            group(t, std::false_type{});
    }
    for (; t < m + span; t += 4)
        group(t, std::true_type{});
}

// A stage's input samples with `pad` zeros either side, for the lanes that run ahead of or behind the block.
template <int32_t kRun, int32_t kPad> struct Staging {
    alignas(16) float data[kPad + kRun + kPad];

    float* at(int32_t i) { return data + kPad + i; }
    void clearPads(int32_t m) {
        std::fill(data, data + kPad, 0.0f);
        std::fill(data + kPad + m, data + kPad + m + kPad, 0.0f);
    }
};

} // namespace vn::lanes

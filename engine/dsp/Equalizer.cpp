#include "dsp/Equalizer.h"

#include "dsp/Formulas.h"

#include "dsp/Lanes.h"

#include <type_traits>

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

using Double4 = double __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));
using Mask4 = int64_t __attribute__((vector_size(32)));

// Two sections on both channels in the four lanes (left and right of the first, then of the second), each
// lane doing what Biquad::process does, but fed and read in double: the value between two sections is a
// float widened again, as Biquad::process hands it on.
struct SectionPair {
    Double4 b0, b1, b2, a1, a2, s1, s2;

    // `second` may be null: its lanes then pass nothing and keep no state.
    SectionPair(const Biquad* l, const Biquad* r, const Biquad* l2, const Biquad* r2) {
        Biquad none;
        none.b0 = 0;
        const Biquad* q[4] = {l, r, l2 ? l2 : &none, r2 ? r2 : &none};
        for (int k = 0; k < 4; ++k) {
            b0[k] = q[k]->b0, b1[k] = q[k]->b1, b2[k] = q[k]->b2, a1[k] = q[k]->a1, a2[k] = q[k]->a2;
            s1[k] = q[k]->s1, s2[k] = q[k]->s2;
        }
    }

    // The sections' outputs for input x, rounded to float. Lanes where `keep` is set leave their state as it
    // was (a section with no sample at this step).
    template <bool kMasked> [[gnu::always_inline]] Float4 rounded(Double4 x, Mask4 keep) {
        const Double4 y = b0 * x + s1;
        const Double4 n1 = b1 * x - a1 * y + s2;
        const Double4 n2 = b2 * x - a2 * y;
        if constexpr (kMasked) {
            s1 = keep ? s1 : n1;
            s2 = keep ? s2 : n2;
        } else {
            s1 = n1, s2 = n2;
        }
        return __builtin_convertvector(y, Float4);
    }

    // The same, widened again for the next sections.
    template <bool kWide, bool kMasked> [[gnu::always_inline]] Double4 step(Double4 x, Mask4 keep) {
        const Float4 y = rounded<kMasked>(x, keep);
#if VN_HAVE_WIDE
        // The builtin rather than its intrinsic: it is checked where it lands, inside the AVX2 caller.
        if constexpr (kWide) return static_cast<Double4>(__builtin_ia32_cvtps2pd256(y));
#endif
        return __builtin_convertvector(y, Double4);
    }

    void storeTo(Biquad* l, Biquad* r, Biquad* l2, Biquad* r2) const {
        Biquad* q[4] = {l, r, l2, r2};
        for (int k = 0; k < 4; ++k)
            if (q[k]) q[k]->s1 = s1[k], q[k]->s2 = s2[k];
    }
};

// The five sections as a wavefront: at step i section k works on sample i - 2k, so a step's updates are
// independent and overlap instead of waiting on each other down the cascade. Sections 0 and 1 share the
// lanes of one register, 2 and 3 of another, 4 the first half of a third; each section takes what the
// one before it made two steps earlier, so passing values between the lanes of a register has two steps'
// time.
template <bool kWide>
[[gnu::always_inline]] inline void cascadeIn(Biquad (&left)[Equalizer::kBands],
                                             Biquad (&right)[Equalizer::kBands], float* l, float* r,
                                             int32_t n) {
    SectionPair a(&left[0], &right[0], &left[1], &right[1]);
    SectionPair b(&left[2], &right[2], &left[3], &right[3]);
    SectionPair c(&left[4], &right[4], nullptr, nullptr);
    // The first two registers' outputs of the last two steps, by the step's parity.
    Double4 ya[2] = {}, yb[2] = {};
    auto run = [&](int32_t i, Double4 & lastA, Double4 & lastB, auto masked) __attribute__((always_inline)) {
        constexpr bool kMasked = decltype(masked)::value;
        Mask4 keepA{}, keepB{}, keepC{};
        if constexpr (kMasked) {
            // Lane pair k (section k) has a sample at step i when 0 <= i - 2k < n.
            const Mask4 at = Mask4{i, i, i - 2, i - 2};
            keepA = (at < 0) | (at >= n);
            keepB = (at - 4 < 0) | (at - 4 >= n);
            keepC = (at - 8 < 0) | (at - 8 >= n);
        }
        const Double4 x = !kMasked || i < n ? Double4{l[i], r[i], 0.0, 0.0} : Double4{};
        const Double4 inA = __builtin_shufflevector(x, lastA, 0, 1, 4, 5);
        const Double4 inB = __builtin_shufflevector(lastA, lastB, 2, 3, 4, 5);
        const Double4 inC = __builtin_shufflevector(lastB, Double4{}, 2, 3, 4, 5);
        const Float4 yc = c.rounded<kMasked>(inC, keepC);
        lastB = b.step<kWide, kMasked>(inB, keepB);
        lastA = a.step<kWide, kMasked>(inA, keepA);
        if (!kMasked || (i >= 8 && i - 8 < n)) {
            l[i - 8] = yc[0];
            r[i - 8] = yc[1];
        }
    };
    auto edge = [&](int32_t i) __attribute__((always_inline)) {
        run(i, ya[i & 1], yb[i & 1], std::true_type{});
    };
    int32_t i = 0;
    for (; i < 8 || (i < n + 8 && i >= n); ++i)
        edge(i);
    for (; i + 1 < n; i += 2) {
        run(i, ya[0], yb[0], std::false_type{});
        run(i + 1, ya[1], yb[1], std::false_type{});
    }
    for (; i < n + 8; ++i)
        edge(i);
    a.storeTo(&left[0], &right[0], &left[1], &right[1]);
    b.storeTo(&left[2], &right[2], &left[3], &right[3]);
    c.storeTo(&left[4], &right[4], nullptr, nullptr);
}

// Built for AVX2 too, where four doubles fill a register: the same operations, the same bits.
void cascadePlain(Biquad (&left)[Equalizer::kBands], Biquad (&right)[Equalizer::kBands], float* l, float* r,
                  int32_t n) {
    cascadeIn<false>(left, right, l, r, n);
}
VN_WIDE void cascadeAvx2(Biquad (&left)[Equalizer::kBands], Biquad (&right)[Equalizer::kBands], float* l,
                         float* r, int32_t n) {
    cascadeIn<true>(left, right, l, r, n);
}

} // namespace

void Equalizer::process(float* left, float* right, int32_t n) {
    if (n <= 0) return;
    if (VN_HAVE_WIDE && lanes::wide)
        cascadeAvx2(left_, right_, left, right, n);
    else
        cascadePlain(left_, right_, left, right, n);
    leftRamp_.apply(left, n, level_);
    rightRamp_.apply(right, n, level_);
}

} // namespace vn

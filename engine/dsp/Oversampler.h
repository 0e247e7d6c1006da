// Polyphase up- and down-sampling by Factor with one linear-phase windowed-sinc low-pass. Used as
// Oversampler<8> around the stomps and the amplifier so their clipping does not fold back into the audible
// band. The pair delays the signal by (taps - 1) = 191 high-rate samples at 8x; where the down-sampler
// picks its samples, the base-rate output follows the input by 23 samples.
// Every output is one fixed sequence of float operations; the work runs several outputs at a time, four
// or (with AVX2) eight lanes wide, and gives the same bits either way.
#pragma once

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vn {

template <int Factor> class Oversampler {
public:
    static constexpr int kPhaseTaps = 24;
    static constexpr int kTaps = Factor * kPhaseTaps;
    static_assert(Factor == 8, "the phases fill one eight-lane vector");
    static constexpr int kRun = 64;                  // base-rate samples per pass through the lines
    static constexpr int kUpKept = kPhaseTaps - 1;   // earlier inputs an output still reads
    static constexpr int kUpStart = kUpKept + 1;     // one spare place puts each run on a vector boundary
    static constexpr int kDownKept = kTaps - Factor; // earlier high-rate samples an output still reads

    float taps[kTaps] = {};                // prototype low-pass at the high rate
    float phases[Factor][kPhaseTaps] = {}; // the same split into Factor phases, scaled by Factor
    // The taps are symmetric, so phase Factor - 1 - p is phase p backwards. With a = phase p and
    // b = phase Factor - 1 - p: y_a = u + v and y_b = u - v, where u sums halfSum[p][j] * (x[i - j] +
    // x[i - 23 + j]) and v sums halfDifference[p][j] * (x[i - j] - x[i - 23 + j]) over j < 12, each half
    // sum and difference of a tap pair rounded once.
    static constexpr int kHalfTaps = kPhaseTaps / 2;
    float halfSum[Factor / 2][kHalfTaps] = {};
    float halfDifference[Factor / 2][kHalfTaps] = {};
    float sumByTap[kHalfTaps][Factor / 2] = {}; // the same transposed: one vector of phase pairs per tap
    float differenceByTap[kHalfTaps][Factor / 2] = {};
    float reversed[kTaps] = {}; // `taps` last first, to meet the signal oldest first
    // The signal oldest first: the samples the next outputs still need, then the run being written. When
    // a line is full its last samples move back to its start.
    alignas(32) float upLine[kUpStart + kRun] = {};
    alignas(32) float downLine[kDownKept + Factor * kRun] = {};
    int32_t upIndex = 0; // samples written after the kept ones since they last moved
    int32_t downIndex = 0;

    // Cut-off at 95 % of the base Nyquist frequency, Kaiser window with beta 8.6, unit gain at 0 Hz.
    void design() {
        constexpr double cutoff = 0.95 / Factor; // of the high rate, times 2
        constexpr double centre = (kTaps - 1) / 2.0;
        constexpr double beta = 8.6;
        double h[kTaps];
        double sum = 0;
        for (int i = 0; i < kTaps; ++i) {
            const double t = i - centre;
            const double r = t / centre;
            const double w = besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(beta);
            h[i] = cutoff * sinc(cutoff * t) * w;
            sum += h[i];
        }
        for (int i = 0; i < kTaps; ++i)
            taps[i] = static_cast<float>(h[i] / sum);
        for (int p = 0; p < Factor; ++p)
            for (int j = 0; j < kPhaseTaps; ++j)
                phases[p][j] = Factor * taps[p + Factor * j];
        for (int p = 0; p < Factor / 2; ++p)
            for (int j = 0; j < kHalfTaps; ++j) {
                const double a = phases[p][j], b = phases[p][kPhaseTaps - 1 - j];
                sumByTap[j][p] = halfSum[p][j] = static_cast<float>((a + b) / 2);
                differenceByTap[j][p] = halfDifference[p][j] = static_cast<float>((a - b) / 2);
            }
        for (int i = 0; i < kTaps; ++i)
            reversed[i] = taps[kTaps - 1 - i];
    }

    // Writes Factor * n samples.
    void up(const float* input, float* output, int32_t n) {
        while (n > 0) {
            if (upIndex == kRun) {
                std::memcpy(upLine + kUpStart - kUpKept, upLine + kUpStart + kRun - kUpKept,
                            sizeof(float) * kUpKept);
                upIndex = 0;
            }
            const int32_t m = std::min(n, kRun - upIndex);
            float* run = upLine + kUpStart + upIndex;
            std::memcpy(run, input, sizeof(float) * m);
#if VN_HAVE_WIDE
            if (lanes::wide)
                upWide(run, output, m);
            else
#endif
                upRun<lanes::Float4>(run, output, m);
            upIndex += m;
            input += m;
            output += Factor * m;
            n -= m;
        }
    }

    // Reads Factor * n samples, writes n.
    void down(const float* input, float* output, int32_t n) {
        while (n > 0) {
            if (downIndex == Factor * kRun) {
                std::memcpy(downLine, downLine + Factor * kRun, sizeof(float) * kDownKept);
                downIndex = 0;
            }
            const int32_t m = std::min(n, kRun - downIndex / Factor);
            float* run = downLine + kDownKept + downIndex;
            std::memcpy(run, input, sizeof(float) * Factor * m);
#if VN_HAVE_WIDE
            if (lanes::wide)
                downWide(run, output, m);
            else
#endif
                downRun<lanes::Float4>(run, output, m);
            downIndex += Factor * m;
            input += Factor * m;
            output += m;
            n -= m;
        }
    }

    void reset() {
        std::memset(upLine, 0, sizeof upLine);
        std::memset(downLine, 0, sizeof downLine);
        upIndex = downIndex = 0;
    }

private:
    using Float4 = lanes::Float4;
    using Float8 = lanes::Float8;

    // Rows in[r] (lane c each) become columns: out[c] lane r = in[r] lane c.
    [[gnu::always_inline]] static void transpose(const Float8 (&in)[8], Float8 (&out)[8]) {
        Float8 t[8], s[8];
#pragma GCC unroll 8
        for (int r = 0; r < 8; r += 2) {
            t[r] = __builtin_shufflevector(in[r], in[r + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[r + 1] = __builtin_shufflevector(in[r], in[r + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
#pragma GCC unroll 8
        for (int r = 0; r < 8; r += 4)
#pragma GCC unroll 8
            for (int h = 0; h < 2; ++h) {
                s[r + 2 * h] = __builtin_shufflevector(t[r + h], t[r + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
                s[r + 2 * h + 1] =
                    __builtin_shufflevector(t[r + h], t[r + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            }
#pragma GCC unroll 8
        for (int c = 0; c < 4; ++c) {
            out[c] = __builtin_shufflevector(s[c], s[c + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            out[c + 4] = __builtin_shufflevector(s[c], s[c + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }

    [[gnu::always_inline]] static void transpose(const Float4 (&in)[4], Float4 (&out)[4]) {
        const Float4 t0 = __builtin_shufflevector(in[0], in[1], 0, 4, 1, 5);
        const Float4 t1 = __builtin_shufflevector(in[0], in[1], 2, 6, 3, 7);
        const Float4 t2 = __builtin_shufflevector(in[2], in[3], 0, 4, 1, 5);
        const Float4 t3 = __builtin_shufflevector(in[2], in[3], 2, 6, 3, 7);
        out[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        out[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        out[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        out[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    }

    // Output i of a run has its input at run[i], the one before at run[i - 1] and so on. A group of
    // base-rate samples fills the lanes; each pair of phases sums its u and v in order j = 0, 1, ..., and
    // a transpose interleaves the phases. A last few samples take the pairs of phases as lanes.
    template <class V> [[gnu::always_inline]] void upRun(const float* run, float* output, int32_t m) const {
        constexpr int kLanes = lanes::kCount<V>, kPairs = Factor / 2;
        int32_t i = 0;
        for (; i + kLanes <= m; i += kLanes) {
            V u[kPairs] = {}, v[kPairs] = {};
            for (int j = 0; j < kHalfTaps; ++j) {
                const V newer = lanes::load<V>(run + i - j), older = lanes::load<V>(run + i - kUpKept + j);
                const V sum = newer + older, difference = newer - older;
#pragma GCC unroll 4
                for (int p = 0; p < kPairs; ++p) {
                    u[p] += lanes::splatOf<V>(halfSum[p][j]) * sum;
                    v[p] += lanes::splatOf<V>(halfDifference[p][j]) * difference;
                }
            }
            V acc[Factor];
#pragma GCC unroll 4
            for (int p = 0; p < kPairs; ++p) {
                acc[p] = u[p] + v[p];
                acc[Factor - 1 - p] = u[p] - v[p];
            }
            float* out = output + Factor * i;
            if constexpr (kLanes == 8) {
                Float8 column[8];
                transpose(acc, column);
#pragma GCC unroll 8
                for (int o = 0; o < 8; ++o)
                    lanes::store(out + Factor * o, column[o]);
            } else {
#pragma GCC unroll 2
                for (int half = 0; half < 2; ++half) {
                    Float4 column[4];
                    transpose({acc[4 * half], acc[4 * half + 1], acc[4 * half + 2], acc[4 * half + 3]},
                              column);
#pragma GCC unroll 4
                    for (int o = 0; o < 4; ++o)
                        lanes::store(out + Factor * o + 4 * half, column[o]);
                }
            }
        }
        for (; i < m; ++i) {
            Float4 u = {}, v = {};
            for (int j = 0; j < kHalfTaps; ++j) {
                const float newer = run[i - j], older = run[i - kUpKept + j];
                u += lanes::load<Float4>(sumByTap[j]) * lanes::splatOf<Float4>(newer + older);
                v += lanes::load<Float4>(differenceByTap[j]) * lanes::splatOf<Float4>(newer - older);
            }
            const Float4 low = u + v, high = u - v;
            lanes::store(output + Factor * i, low);
            lanes::store(output + Factor * i + 4, __builtin_shufflevector(high, high, 3, 2, 1, 0));
        }
    }

    // Output i of a run has its newest input at run[Factor * i + Factor - 1]. Tap t meets the input t
    // before it; the taps go in eight partial sums (t = 8k + l makes partial sum l), added at the end in a
    // fixed tree. Read oldest first, eight inputs meet the taps last first, so vector lane q holds
    // partial sum 7 - q. A group of outputs shares each pass over the taps; a transpose then puts each
    // partial sum of the group in one vector, so the tree adds whole vectors.
    template <class V> [[gnu::always_inline]] void downRun(const float* run, float* output, int32_t m) const {
        constexpr int kLanes = lanes::kCount<V>;
        int32_t i = 0;
        for (; i + kLanes <= m; i += kLanes) {
            V acc[kLanes][8 / kLanes] = {};
            downSums<V, kLanes>(run + Factor * i + Factor - 8, acc);
            V q[8];
            if constexpr (kLanes == 8) {
                transpose(
                    {acc[0][0], acc[1][0], acc[2][0], acc[3][0], acc[4][0], acc[5][0], acc[6][0], acc[7][0]},
                    q);
            } else {
                Float4 low[4], high[4];
                transpose({acc[0][0], acc[1][0], acc[2][0], acc[3][0]}, low);
                transpose({acc[0][1], acc[1][1], acc[2][1], acc[3][1]}, high);
                for (int k = 0; k < 4; ++k) {
                    q[k] = low[k];
                    q[k + 4] = high[k];
                }
            }
            lanes::store(output + i, ((q[7] + q[6]) + (q[5] + q[4])) + ((q[3] + q[2]) + (q[1] + q[0])));
        }
        for (; i < m; ++i) {
            Float4 acc[1][2] = {};
            downSums<Float4, 1>(run + Factor * i + Factor - 8, acc);
            float q[8];
            lanes::store(q, acc[0][0]);
            lanes::store(q + 4, acc[0][1]);
            output[i] = ((q[7] + q[6]) + (q[5] + q[4])) + ((q[3] + q[2]) + (q[1] + q[0]));
        }
    }

    template <class V, int Outputs>
    [[gnu::always_inline]] void downSums(const float* x, V (&acc)[Outputs][8 / lanes::kCount<V>]) const {
        constexpr int kLanes = lanes::kCount<V>, kVectors = 8 / kLanes;
        for (int j = 0; j < kTaps; j += 8) {
            V t[kVectors];
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v)
                t[v] = lanes::load<V>(reversed + kTaps - 8 - j + kLanes * v);
#pragma GCC unroll 8
            for (int o = 0; o < Outputs; ++o)
#pragma GCC unroll 8
                for (int v = 0; v < kVectors; ++v)
                    acc[o][v] += t[v] * lanes::load<V>(x + Factor * o - j + kLanes * v);
        }
    }

#if VN_HAVE_WIDE
    VN_WIDE void upWide(const float* run, float* output, int32_t m) const {
        upRun<lanes::Float8>(run, output, m);
    }
    VN_WIDE void downWide(const float* run, float* output, int32_t m) const {
        downRun<lanes::Float8>(run, output, m);
    }
#endif
};

} // namespace vn

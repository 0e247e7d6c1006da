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
    static_assert(Factor % 8 == 0, "the phases fill whole eight-lane vectors");
    static constexpr int kRun = 64;                  // base-rate samples per pass through the lines
    static constexpr int kUpKept = kPhaseTaps - 1;   // earlier inputs an output still reads
    static constexpr int kDownKept = kTaps - Factor; // earlier high-rate samples an output still reads

    float taps[kTaps] = {};                // prototype low-pass at the high rate
    float phases[Factor][kPhaseTaps] = {}; // the same split into Factor phases, scaled by Factor
    float byTap[kPhaseTaps][Factor] = {};  // `phases` transposed: one vector of all phases per tap
    float reversed[kTaps] = {};            // `taps` last first, to meet the signal oldest first
    // The signal oldest first: the samples the next outputs still need, then the run being written. When
    // a line is full its last samples move back to its start.
    float upLine[kUpKept + kRun] = {};
    float downLine[kDownKept + Factor * kRun] = {};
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
                byTap[j][p] = phases[p][j] = Factor * taps[p + Factor * j];
        for (int i = 0; i < kTaps; ++i)
            reversed[i] = taps[kTaps - 1 - i];
    }

    // Writes Factor * n samples.
    void up(const float* input, float* output, int32_t n) {
        while (n > 0) {
            if (upIndex == kRun) {
                std::memcpy(upLine, upLine + kRun, sizeof(float) * kUpKept);
                upIndex = 0;
            }
            const int32_t m = std::min(n, kRun - upIndex);
            float* run = upLine + kUpKept + upIndex;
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
    // Output i of a run has its input at run[i], the one before at run[i - 1] and so on. Each phase sums
    // its taps in order j = 0, 1, ...; the phases are the vector lanes. A group of outputs (eight with
    // eight lanes, four with four) shares each pass over the taps, so independent sums overlap.
    template <class V> [[gnu::always_inline]] void upRun(const float* run, float* output, int32_t m) const {
        constexpr int kGroup = lanes::kCount<V> == 8 ? 8 : 4;
        int32_t i = 0;
        for (; i + kGroup <= m; i += kGroup)
            upGroup<V, kGroup>(run + i, output + Factor * i);
        if constexpr (kGroup > 4) {
            if (i + 4 <= m) {
                upGroup<V, 4>(run + i, output + Factor * i);
                i += 4;
            }
        }
        for (; i < m; ++i)
            upGroup<V, 1>(run + i, output + Factor * i);
    }

    template <class V, int Outputs> [[gnu::always_inline]] void upGroup(const float* x, float* output) const {
        constexpr int kLanes = lanes::kCount<V>, kVectors = Factor / kLanes;
        V acc[Outputs][kVectors] = {};
        for (int j = 0; j < kPhaseTaps; ++j) {
            V t[kVectors];
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v)
                t[v] = lanes::load<V>(byTap[j] + kLanes * v);
#pragma GCC unroll 8
            for (int o = 0; o < Outputs; ++o) {
                const V h = lanes::splatOf<V>(x[o - j]);
#pragma GCC unroll 8
                for (int v = 0; v < kVectors; ++v)
                    acc[o][v] += t[v] * h;
            }
        }
#pragma GCC unroll 8
        for (int o = 0; o < Outputs; ++o)
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v)
                lanes::store(output + Factor * o + kLanes * v, acc[o][v]);
    }

    // Output i of a run has its newest input at run[Factor * i + Factor - 1]. Tap t meets the input t
    // before it; the taps go in eight partial sums (t = 8k + l makes partial sum l), added at the end in a
    // fixed tree. Read oldest first, eight inputs meet the taps last first, so vector lane q holds
    // partial sum 7 - q. Outputs go in groups as in `upRun`.
    template <class V> [[gnu::always_inline]] void downRun(const float* run, float* output, int32_t m) const {
        constexpr int kGroup = lanes::kCount<V> == 8 ? 8 : 4;
        int32_t i = 0;
        for (; i + kGroup <= m; i += kGroup)
            downGroup<V, kGroup>(run + Factor * i + Factor - 8, output + i);
        if constexpr (kGroup > 4) {
            if (i + 4 <= m) {
                downGroup<V, 4>(run + Factor * i + Factor - 8, output + i);
                i += 4;
            }
        }
        for (; i < m; ++i)
            downGroup<V, 1>(run + Factor * i + Factor - 8, output + i);
    }

    template <class V, int Outputs>
    [[gnu::always_inline]] void downGroup(const float* x, float* output) const {
        constexpr int kLanes = lanes::kCount<V>, kVectors = 8 / kLanes;
        V acc[Outputs][kVectors] = {};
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
#pragma GCC unroll 8
        for (int o = 0; o < Outputs; ++o) {
            float q[8];
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v)
                lanes::store(q + kLanes * v, acc[o][v]);
            output[o] = ((q[7] + q[6]) + (q[5] + q[4])) + ((q[3] + q[2]) + (q[1] + q[0]));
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

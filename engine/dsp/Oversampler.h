// Polyphase up- and down-sampling by Factor with one linear-phase windowed-sinc low-pass. Used as
// Oversampler<8> around the stomps and the amplifier so their clipping does not fold back into the audible
// band. The pair delays the signal by (taps - 1) = 191 high-rate samples at 8x; where the down-sampler
// picks its samples, the base-rate output follows the input by 23 samples.
#pragma once

#include "dsp/Formulas.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vn {

template <int Factor> class Oversampler {
public:
    static constexpr int kPhaseTaps = 24;
    static constexpr int kTaps = Factor * kPhaseTaps;
    static_assert(kTaps % 8 == 0);

    float taps[kTaps] = {};                // prototype low-pass at the high rate
    float phases[Factor][kPhaseTaps] = {}; // the same split into Factor phases, scaled by Factor
    float upHistory[2 * kPhaseTaps] = {};  // last kPhaseTaps inputs, stored twice for straight reads
    float downHistory[2 * kTaps] = {};     // last kTaps high-rate samples, stored twice
    int32_t upIndex = 0;
    int32_t downIndex = 0;
    float byTap[kPhaseTaps][Factor] = {}; // `phases` transposed, for the vector loop in `up`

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
    }

    // Writes Factor * n samples.
    void up(const float* input, float* output, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            upIndex = upIndex == 0 ? kPhaseTaps - 1 : upIndex - 1;
            upHistory[upIndex] = upHistory[upIndex + kPhaseTaps] = input[i];
            const float* h = upHistory + upIndex;
            // All phases at once: each phase still sums its taps in order, and the inner loop runs
            // across phases, which the compiler turns into vector lanes.
            float acc[Factor] = {};
            for (int j = 0; j < kPhaseTaps; ++j)
                for (int p = 0; p < Factor; ++p)
                    acc[p] += byTap[j][p] * h[j];
            for (int p = 0; p < Factor; ++p)
                output[Factor * i + p] = acc[p];
        }
    }

    // Reads Factor * n samples, writes n.
    void down(const float* input, float* output, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            for (int k = 0; k < Factor; ++k) {
                downIndex = downIndex == 0 ? kTaps - 1 : downIndex - 1;
                downHistory[downIndex] = downHistory[downIndex + kTaps] = input[Factor * i + k];
            }
            const float* h = downHistory + downIndex;
            // Eight partial sums, added at the end, so the loop vectorises without reassociation.
            float lanes[8] = {};
            for (int j = 0; j < kTaps; j += 8)
                for (int l = 0; l < 8; ++l)
                    lanes[l] += taps[j + l] * h[j + l];
            output[i] = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
                        ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
        }
    }

    void reset() {
        std::memset(upHistory, 0, sizeof upHistory);
        std::memset(downHistory, 0, sizeof downHistory);
        upIndex = downIndex = 0;
    }
};

} // namespace vn

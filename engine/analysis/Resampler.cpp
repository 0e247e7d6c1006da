/*
 * Converts a whole buffer by summing, for each output frame, the input frames around its position
 * in the input, weighted by a windowed sinc. The kernel is tabulated on first use and read with
 * linear interpolation. Input beyond either end counts as silence.
 */
#include "analysis/Resampler.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vn {
namespace {

constexpr int kZeroCrossings = 24;
constexpr int kSteps = 512; // table entries per zero crossing
// The two extra entries are the one at the last zero crossing, index 12288, and one more for
// interpolation to read after it.
constexpr int kTableSize = kZeroCrossings * kSteps + 2;
constexpr double kBeta = 9.0;
constexpr int kMaxChannels = 8;

double besselI0(double z) {
    double sum = 1.0, term = 1.0;
    for (int j = 1; j <= 39; ++j) {
        term *= (z / 2.0) / j; // (z/2)^j / j!
        sum += term * term;
    }
    return sum;
}

// sinc(x) under a Kaiser window reaching 0 at 24 zero crossings, sampled every 1/512.
const std::array<float, kTableSize>& kernel() {
    static const std::array<float, kTableSize> table = [] {
        std::array<float, kTableSize> t{};
        const double norm = besselI0(kBeta);
        for (int i = 0; i < kTableSize; ++i) {
            const double x = double(i) / kSteps;
            const double sinc = x < 1e-9 ? 1.0 : std::sin(kPi * x) / (kPi * x);
            // The last table entry lies just past 24 crossings; without the limit the root below
            // would be of a negative number.
            const double r = std::min(1.0, x / kZeroCrossings);
            t[i] = static_cast<float>(sinc * besselI0(kBeta * std::sqrt(1.0 - r * r)) / norm);
        }
        return t;
    }();
    return table;
}

} // namespace

void resample(const float* input, int64_t inputFrames, double inputRate, float* output, int64_t outputFrames,
              double outputRate, int32_t channels) {
    if (channels <= 0 || outputFrames <= 0 || inputFrames <= 0 || !input || !output) return;
    if (!std::isfinite(inputRate) || !std::isfinite(outputRate) || !(inputRate > 0) || !(outputRate > 0))
        return;
    const std::array<float, kTableSize>& table = kernel();

    // When the rate falls, the kernel is stretched to cut at the lower rate's band: 48000 to 44100
    // gives e = 0.891 and a reach of 26.9 input frames instead of 24.
    const double e = std::min(outputRate / inputRate, 1.0) * 0.97;
    const double reach = kZeroCrossings / e;
    const double step = inputRate / outputRate;
    if (!std::isfinite(reach) || !std::isfinite(step)) return;
    const double toTable = e * kSteps;
    const double lastInput = double(inputFrames - 1);
    const int written = std::min(channels, kMaxChannels);

    for (int64_t i = 0; i < outputFrames; ++i) {
        // Computed afresh from i, so rounding errors do not build up over a long buffer.
        const double c = double(i) * step;
        // Clamped in floating point first, so that a far-off centre cannot overflow the conversion.
        const auto first = static_cast<int64_t>(std::clamp(std::ceil(c - reach), 0.0, lastInput + 1.0));
        // If the kernel lies wholly past the end of the input, first exceeds last, the loop is
        // skipped and the frame is written as zeros.
        const auto last = static_cast<int64_t>(std::clamp(std::floor(c + reach), -1.0, lastInput));
        std::array<double, kMaxChannels> sum{};
        for (int64_t j = first; j <= last; ++j) {
            const double position = std::abs(c - double(j)) * toTable;
            const int index = std::min(static_cast<int>(position), kTableSize - 2);
            const double frac = position - index;
            // Stretching the kernel by 1 / e makes its weights add up to about 1 / e, so the
            // factor e brings the gain back to about 1.
            const double weight = e * (table[index] + frac * (table[index + 1] - table[index]));
            const float* frame = input + j * channels;
            for (int ch = 0; ch < written; ++ch)
                sum[ch] += frame[ch] * weight;
        }
        float* out = output + i * channels;
        for (int ch = 0; ch < written; ++ch)
            out[ch] = static_cast<float>(sum[ch]);
    }
}

} // namespace vn

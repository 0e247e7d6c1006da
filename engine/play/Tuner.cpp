#include "play/Tuner.h"

#include <algorithm>
#include <cmath>

namespace vn {
namespace {

// Sum of squared differences of a[k] and b[k] for k < n: differences in float, squares summed in double
// over four independent lanes.
// Periods shorter than this many kept samples are refined in two steps.
constexpr double kShortPeriod = 12.0;

double squaredDifference(const float* a, const float* b, int32_t n) {
    double lane[4] = {};
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        for (int j = 0; j < 4; ++j) {
            const double d = a[k + j] - b[k + j];
            lane[j] += d * d;
        }
    }
    for (; k < n; ++k) {
        const double d = a[k] - b[k];
        lane[0] += d * d;
    }
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

constexpr vn_tuner_reading kNothing{0.0f, 0.0f, -120.0f};

} // namespace

Tuner::Tuner(double rate) {
    for (auto& slot : ring_)
        slot.store(0.0f, std::memory_order_relaxed);
    frame_.fill(0.0f);
    difference_.fill(0.0f);
    prepare(rate, false);
}

// ---- Control thread ---------------------------------------------------------------------------------

void Tuner::prepare(double rate, bool microphone) {
    if (std::isfinite(rate) && rate > 0) inputRate_ = rate;
    rate = inputRate_;
    decimation_ = std::max(1, static_cast<int32_t>(std::min(rate / 11000.0, 1e6)));
    analysisRate_ = rate / decimation_;

    // Two second-order low-pass sections (q 0.707) keep what folds over in the decimation out.
    for (Biquad& section : lowpass_) {
        section.lowpass(rate, std::min(0.48 * rate, 1500.0), 0.707);
        section.reset();
    }
    // A fourth-order Butterworth high-pass at 60 Hz for a microphone.
    highpass_[0].highpass(rate, std::min(0.48 * rate, 60.0), 0.541);
    highpass_[1].highpass(rate, std::min(0.48 * rate, 60.0), 1.307);
    highpass_[0].reset();
    highpass_[1].reset();

    microphone_ = microphone;
    gateDb_ = microphone ? -66.0f : -58.0f;
    phase_ = 0;
    for (auto& slot : ring_)
        slot.store(0.0f, std::memory_order_relaxed);
    written_.store(0, std::memory_order_release);
}

void Tuner::setRange(double lowHz, double highHz) {
    if (!std::isfinite(lowHz) || !std::isfinite(highHz)) return;
    lowHz_ = std::clamp(lowHz, 25.0, 1000.0);
    highHz_ = highHz < 2 * lowHz_ ? 2 * lowHz_ : std::min(highHz, 1500.0);
}

// The period over `periods` whole periods near `period`: the lag of least squared difference among the
// seven around period x periods, found between lags by a parabola. `inside` tells whether the least one
// lay within them; when it did not, the falling side is followed (by less than half a period, so never
// to the next whole period) and the estimate comes from there.
double Tuner::refine(double period, int32_t periods, bool& inside) const {
    const int32_t span = static_cast<int32_t>(std::round(period * periods));
    const float* reference = frame_.data() + 1020 - span;
    const auto at = [&](int32_t lag) { return squaredDifference(reference, reference + lag, 1024); };
    double e[7];
    for (int32_t j = 0; j < 7; ++j)
        e[j] = at(span - 3 + j);
    int32_t b = 0;
    for (int32_t j = 1; j < 7; ++j)
        if (e[j] < e[b]) b = j;
    inside = b >= 1 && b <= 5;
    if (inside) {
        const double den = e[b - 1] - 2.0 * e[b] + e[b + 1];
        return den > 1e-12 ? (span - 3 + b + (e[b - 1] - e[b + 1]) / 2.0 / den) / periods : period;
    }
    // The walk compares from earlier in the frame so that every lag it may reach fits.
    const int32_t reach = static_cast<int32_t>(period / 2) + 2;
    const float* early = reference - reach;
    const auto far = [&](int32_t lag) { return squaredDifference(early, early + lag, 1024); };
    const int32_t step = b == 0 ? -1 : 1;
    int32_t best = span - 3 + b;
    double here = far(best), previous = far(best - step), next = far(best + step);
    for (int32_t moved = 0; next < here && moved < period / 2 && best + step > 1; ++moved) {
        best += step;
        previous = here;
        here = next;
        next = far(best + step);
    }
    const double below = step < 0 ? next : previous, above = step < 0 ? previous : next;
    const double den = below - 2.0 * here + above;
    if (next < here || !(den > 1e-12)) return period;
    return (best + (below - above) / 2.0 / den) / periods;
}

vn_tuner_reading Tuner::analyze() {
    const uint32_t count = written_.load(std::memory_order_acquire);
    if (count < static_cast<uint32_t>(kFrameSize)) return kNothing;
    for (int32_t i = 0; i < kFrameSize; ++i)
        frame_[i] = ring_[(count - kFrameSize + i) % kRingSize].load(std::memory_order_relaxed);

    double energy = 0;
    for (float x : frame_)
        energy += static_cast<double>(x) * x;
    const float level = static_cast<float>(20.0 * std::log10(std::max(1e-9, std::sqrt(energy / kFrameSize))));
    const vn_tuner_reading noPitch{0.0f, 0.0f, level};
    if (level < gateDb_) return noPitch;

    const int32_t maxLag = std::min(static_cast<int32_t>(analysisRate_ / lowHz_), kMaxLag);
    const int32_t minLag = std::max(2, static_cast<int32_t>(analysisRate_ / highHz_));
    if (minLag > maxLag) return noPitch;

    // Normalised squared difference: each lag's difference over the mean of those up to it, so that
    // short lags are not favoured just for being short.
    const float* window = frame_.data() + (kMaxLag - maxLag);
    float* nsd = difference_.data();
    nsd[0] = 1.0f;
    double cumulative = 0;
    for (int32_t t = 1; t <= maxLag; ++t) {
        const double d = squaredDifference(window, window + t, 1024);
        cumulative += d;
        nsd[t] = cumulative > 0 ? static_cast<float>(d * t / cumulative) : 1.0f;
    }

    float smallest = 1.0f;
    for (int32_t t = minLag; t <= maxLag; ++t)
        smallest = std::min(smallest, nsd[t]);
    if (smallest > 0.35f) return noPitch;
    const float threshold = smallest < 0.15f ? 0.15f : smallest + 0.04f;

    int32_t t = minLag;
    while (t <= maxLag && !(nsd[t] < threshold))
        ++t;
    if (t > maxLag) return noPitch;
    while (t < maxLag && nsd[t + 1] < nsd[t])
        ++t;
    const int32_t lag = t;

    double period = t;
    if (t < maxLag) {
        const double den = static_cast<double>(nsd[t - 1]) - 2.0 * nsd[t] + nsd[t + 1];
        if (std::fabs(den) > 1e-12) {
            // At the bottom of the range the curve may still be falling and the parabola nearly flat;
            // a vertex outside the lags searched is no estimate, and must not reach the period count.
            const double vertex = t + (static_cast<double>(nsd[t - 1]) - nsd[t + 1]) / 2.0 / den;
            if (vertex >= 1.0 && vertex <= maxLag) period = vertex;
        }
    }

    // Refine over as many whole periods as fit in 600 samples: the error of one lag is shared by all.
    const int32_t periods = static_cast<int32_t>(600.0 / period);
    if (periods >= 2) {
        bool inside = false;
        // Short periods (above about 900 Hz): the first estimate's error, times the many periods, can
        // reach the next whole period or leave the seven lags looked at. Correct it over a few periods
        // first, then refine around the corrected candidate.
        const bool shortPeriod = period < kShortPeriod;
        double refined = shortPeriod ? period : refine(period, periods, inside);
        if (!inside) refined = refine(refine(period, std::max(2, periods / 8), inside), periods, inside);
        period = refined;
    }

    vn_tuner_reading reading;
    reading.frequency = static_cast<float>(analysisRate_ / period);
    reading.clarity = std::clamp(1.0f - nsd[lag], 0.0f, 1.0f);
    reading.level = level;
    return reading;
}

// ---- Real-time thread -------------------------------------------------------------------------------

void Tuner::push(const float* samples, int32_t n) {
    if (n <= 0) return;
    uint32_t w = written_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i) {
        // A non-finite sample would poison the filter state for good.
        float y = std::isfinite(samples[i]) ? samples[i] : 0.0f;
        y = lowpass_[1].process(lowpass_[0].process(y));
        if (microphone_) y = highpass_[1].process(highpass_[0].process(y));
        if (++phase_ >= decimation_) {
            phase_ = 0;
            ring_[w % kRingSize].store(y, std::memory_order_relaxed);
            ++w;
        }
    }
    written_.store(w, std::memory_order_release);
}

} // namespace vn

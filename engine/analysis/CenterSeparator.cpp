#include "analysis/CenterSeparator.h"

#include "analysis/Helpers.h"
#include "analysis/RealFFT.h"
#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vn {
namespace {

constexpr int kHistory = 9;   // frames compared across time: four either side of the one resynthesised
constexpr int kLookAhead = 4; // frames analysed ahead of the one resynthesised
constexpr int kSpread = 8;    // bins either side compared across frequency

// Band weight: fades in from 110 to 220 Hz, out from 7 kHz to about 14.1 kHz.
double bandWeight(double f) {
    if (f < 220.0) return std::clamp((f - 110.0) / 110.0, 0.0, 1.0);
    if (f > 7000.0) return f < 15000.0 ? std::clamp(1.0 - 0.7 * (f - 7000.0) / 5000.0, 0.0, 1.0) : 0.0;
    return 1.0;
}

// The band's bins of one analysed frame.
struct Slot {
    std::vector<float> midRe, midIm, midMag, pan;
};

} // namespace

int32_t separateCenter(const int16_t* samples, int64_t frames, double rate, int16_t* out,
                       vn_progress_fn progress, void* context) {
    if (!std::isfinite(rate) || !(rate > 0) || frames < 1 || !samples || !out) return 0;
    std::memset(out, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));

    // Is there any stereo at all? Sampled sparsely on very long tracks.
    const int64_t stride = std::max<int64_t>(1, frames / 2000000);
    double sumEnergy = 0, differenceEnergy = 0;
    for (int64_t i = 0; i < frames; i += stride) {
        const double l = samples[2 * i], r = samples[2 * i + 1];
        sumEnergy += (l + r) * (l + r);
        differenceEnergy += (l - r) * (l - r);
    }
    if (differenceEnergy < 0.0001 * sumEnergy) return -1;

    const int32_t N = rate >= 64000.0 ? 8192 : 4096;
    const int32_t H = N / 4;
    const int32_t half = N / 2;
    std::vector<float> window(N);
    for (int32_t i = 0; i < N; ++i)
        window[i] = static_cast<float>(std::sin(kPi * i / N));

    std::vector<float> band(half, 0.0f);
    int32_t kMin = -1, kMax = -1;
    for (int32_t k = 1; k < half; ++k) {
        band[k] = static_cast<float>(bandWeight(k * rate / N));
        if (band[k] > 0) {
            if (kMin < 0) kMin = k;
            kMax = k;
        }
    }
    if (kMin < 0) return 0;
    const int32_t width = kMax - kMin + 1;

    RealFFT fft(N);
    std::vector<float> leftIn(N), rightIn(N), lRe(half), lIm(half), rRe(half), rIm(half);
    std::vector<float> outRe(half), outIm(half), synth(N), accumulator(N, 0.0f);
    std::vector<float> mask(width), smoothed(width), values;
    values.reserve(2 * kSpread + 1);
    std::vector<Slot> history(kHistory);
    for (Slot& s : history) {
        s.midRe.assign(width, 0.0f);
        s.midIm.assign(width, 0.0f);
        s.midMag.assign(width, 0.0f);
        s.pan.assign(width, 0.0f);
    }

    const int64_t C = (frames + N - 1) / H;
    for (int64_t F = 0; F <= C + kLookAhead; ++F) {
        // Analyse frame F into its history slot.
        const int64_t origin = F * H - (N - H);
        for (int32_t j = 0; j < N; ++j) {
            const int64_t t = origin + j;
            const bool inside = t >= 0 && t < frames;
            leftIn[j] = inside ? samples[2 * t] / 32768.0f * window[j] : 0.0f;
            rightIn[j] = inside ? samples[2 * t + 1] / 32768.0f * window[j] : 0.0f;
        }
        fft.forward(leftIn.data(), lRe.data(), lIm.data());
        fft.forward(rightIn.data(), rRe.data(), rIm.data());
        Slot& slot = history[F % kHistory];
        for (int32_t i = 0; i < width; ++i) {
            const int32_t k = kMin + i;
            const float lr = lRe[k], li = lIm[k], rr = rRe[k], ri = rIm[k];
            // 1 where the bin is the same in both channels, falling as pan or phase part.
            const float similarity =
                2.0f * (lr * rr + li * ri) / (lr * lr + li * li + rr * rr + ri * ri + 1e-12f);
            const float m = std::clamp((similarity - 0.8f) / 0.2f, 0.0f, 1.0f);
            slot.midRe[i] = 0.5f * (lr + rr);
            slot.midIm[i] = 0.5f * (li + ri);
            slot.midMag[i] = std::hypot(slot.midRe[i], slot.midIm[i]);
            slot.pan[i] = m * m * band[k];
        }
        if (F < kLookAhead) continue;

        // Resynthesise frame P, four frames back, now that its neighbours in time are known.
        const int64_t P = F - kLookAhead;
        const Slot& frame = history[P % kHistory];
        const int64_t newest = std::min(F, C);
        const int64_t oldest = std::max<int64_t>(0, F - (kHistory - 1));
        for (int32_t i = 0; i < width; ++i) {
            if (!(frame.pan[i] > 0.0f)) {
                mask[i] = 0.0f;
                continue;
            }
            values.clear();
            for (int64_t h = oldest; h <= newest; ++h)
                values.push_back(history[h % kHistory].midMag[i]);
            const float acrossTime = median(values);
            values.clear();
            for (int32_t b = std::max(0, i - kSpread); b <= std::min(width - 1, i + kSpread); ++b)
                values.push_back(frame.midMag[b]);
            const float acrossFrequency = median(values);
            // Energy spread across frequency rather than held in time (a hit, a noise burst) goes.
            const float ratio = acrossFrequency / (acrossTime + acrossFrequency + 1e-12f);
            const float keep = ratio <= 0.6f ? 1.0f : 1.0f - std::min(1.0f, (ratio - 0.6f) * 4.0f);
            mask[i] = keep * frame.pan[i];
        }
        for (int32_t i = 0; i < width; ++i) {
            const float below = i > 0 ? mask[i - 1] : mask[i];
            const float above = i + 1 < width ? mask[i + 1] : mask[i];
            smoothed[i] = 0.25f * below + 0.5f * mask[i] + 0.25f * above;
        }
        std::fill(outRe.begin(), outRe.end(), 0.0f);
        std::fill(outIm.begin(), outIm.end(), 0.0f);
        for (int32_t i = 0; i < width; ++i) {
            outRe[kMin + i] = smoothed[i] * frame.midRe[i];
            outIm[kMin + i] = smoothed[i] * frame.midIm[i];
        }
        fft.inverse(outRe.data(), outIm.data(), synth.data());
        // Sine window on both sides at a hop of N / 4 sums to 2: the 0.5 restores unit gain.
        for (int32_t j = 0; j < N; ++j)
            accumulator[j] += synth[j] * window[j] * 0.5f;

        // The first hop of the accumulator has all its contributions.
        const int64_t done = P * H - (N - H);
        for (int32_t m = 0; m < H; ++m) {
            const int64_t position = done + m;
            if (position < 0 || position >= frames) continue;
            const float v = std::round(std::clamp(accumulator[m], -1.0f, 1.0f) * 32767.0f);
            out[2 * position] = out[2 * position + 1] = static_cast<int16_t>(v);
        }
        std::memmove(accumulator.data(), accumulator.data() + H, sizeof(float) * static_cast<size_t>(N - H));
        std::fill(accumulator.begin() + (N - H), accumulator.end(), 0.0f);

        if (progress && P % 64 == 0) {
            const float fraction = std::clamp(static_cast<float>(double(P) / double(C + 1)), 0.0f, 1.0f);
            if (progress(context, fraction) == 0) return 0;
        }
    }
    if (progress) progress(context, 1.0f);
    return 1;
}

} // namespace vn

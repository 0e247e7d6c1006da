#include "dsp/Convolver.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vn {
namespace {

// Windowed-sinc resampling (Kaiser, beta 8, 64 taps) with its cut-off at 0.97 of the lower Nyquist.
std::vector<double> resample(const float* x, int32_t frames, double ratio, int32_t length) {
    constexpr int kHalf = 32;
    const double cutoff = 0.97 * std::min(ratio, 1.0);
    const double windowNorm = 1.0 / besselI0(8.0);
    std::vector<double> y(static_cast<size_t>(length));
    for (int32_t j = 0; j < length; ++j) {
        const double t = j / ratio;
        const int64_t base = static_cast<int64_t>(std::floor(t));
        double sum = 0;
        for (int64_t k = std::max<int64_t>(base - (kHalf - 1), 0); k <= base + kHalf && k < frames; ++k) {
            const double d = t - static_cast<double>(k);
            if (std::fabs(d) >= kHalf) continue;
            const double r = d / kHalf;
            const double window = besselI0(8.0 * std::sqrt(std::max(0.0, 1.0 - r * r))) * windowNorm;
            sum += x[k] * cutoff * sinc(cutoff * d) * window;
        }
        y[static_cast<size_t>(j)] = sum;
    }
    return y;
}

// acc += x * h over one padded spectrum (split complex); parameters, so the vectoriser may trust restrict.
void multiplyAccumulate(float* __restrict accRe, float* __restrict accIm, const float* __restrict xRe,
                        const float* __restrict xIm, const float* __restrict h) {
    const float* __restrict hRe = h;
    const float* __restrict hIm = h + Convolver::kBinStride;
    for (int32_t k = 0; k < Convolver::kBinStride; ++k) {
        accRe[k] += xRe[k] * hRe[k] - xIm[k] * hIm[k];
        accIm[k] += xRe[k] * hIm[k] + xIm[k] * hRe[k];
    }
}

} // namespace

std::vector<float> buildImpulseResponse(const float* samples, int32_t frames, double inputRate,
                                        double outputRate, int32_t maxLength) {
    // A non-finite rate is as unusable as a non-positive one.
    if (!samples || frames <= 0 || !(inputRate > 0) || !std::isfinite(inputRate) || !(outputRate > 0) ||
        !std::isfinite(outputRate) || maxLength <= 0)
        return {};

    std::vector<double> y;
    if (std::fabs(inputRate - outputRate) < 0.5) {
        y.assign(samples, samples + std::min(frames, maxLength));
    } else {
        const double ratio = outputRate / inputRate;
        const double wanted = std::ceil(ratio * static_cast<double>(frames));
        const auto length = static_cast<int32_t>(std::min(static_cast<double>(maxLength), wanted));
        y = resample(samples, frames, ratio, length);
    }
    const auto length = static_cast<int32_t>(y.size());
    if (length == 0) return {};

    // Fade the end so a cut response does not stop on a step.
    if (length >= 8) {
        const int32_t fade = std::min(length / 8, 256);
        for (int32_t i = 0; i < fade; ++i)
            y[static_cast<size_t>(length - 1 - i)] *= 0.5 - 0.5 * std::cos(kPi * i / fade);
    }

    // Same mean-square loudness over 100 Hz .. 4 kHz as the built-in cabinets.
    double power = 0;
    for (int m = 0; m < 48; ++m) {
        const double w = 2.0 * kPi * 100.0 * std::pow(40.0, m / 47.0) / outputRate;
        double re = 0, im = 0;
        for (int32_t k = 0; k < length; ++k) {
            re += y[static_cast<size_t>(k)] * std::cos(w * k);
            im -= y[static_cast<size_t>(k)] * std::sin(w * k);
        }
        power += re * re + im * im;
    }
    const double gain = power > 1e-20 ? 0.9 / std::sqrt(power / 48.0) : 0.0;

    std::vector<float> out(static_cast<size_t>(length), 0.0f);
    // A silent or non-finite response becomes silence (a non-finite sample times 0 would stay NaN).
    if (gain > 0 && std::isfinite(gain))
        for (int32_t k = 0; k < length; ++k)
            out[static_cast<size_t>(k)] = static_cast<float>(y[static_cast<size_t>(k)] * gain);
    return out;
}

// ---- the half-length complex transform behind the real one ----

void Convolver::Fft::design() {
    constexpr int32_t half = kFftSize / 2; // complex points
    cosines.resize(half / 2);
    sines.resize(half / 2);
    for (int32_t k = 0; k < half / 2; ++k) {
        cosines[static_cast<size_t>(k)] = static_cast<float>(std::cos(2.0 * kPi * k / half));
        sines[static_cast<size_t>(k)] = static_cast<float>(std::sin(2.0 * kPi * k / half));
    }
    splitCos.resize(kBins);
    splitSin.resize(kBins);
    for (int32_t k = 0; k < kBins; ++k) {
        splitCos[static_cast<size_t>(k)] = static_cast<float>(std::cos(2.0 * kPi * k / kFftSize));
        splitSin[static_cast<size_t>(k)] = static_cast<float>(std::sin(2.0 * kPi * k / kFftSize));
    }
    bitReverse.resize(half);
    int32_t bits = 0;
    while ((1 << bits) < half)
        ++bits;
    for (int32_t i = 0; i < half; ++i) {
        int32_t r = 0;
        for (int32_t b = 0; b < bits; ++b)
            if (i & (1 << b)) r |= 1 << (bits - 1 - b);
        bitReverse[static_cast<size_t>(i)] = r;
    }
}

// Radix-2 butterflies on data already in bit-reversed order.
void Convolver::Fft::complexInPlace(float* re, float* im, bool inverse) const {
    constexpr int32_t n = kFftSize / 2;
    const float sign = inverse ? 1.0f : -1.0f;
    for (int32_t size = 2; size <= n; size *= 2) {
        const int32_t halfSize = size / 2;
        const int32_t step = n / size;
        for (int32_t start = 0; start < n; start += size) {
            for (int32_t k = 0; k < halfSize; ++k) {
                const float wr = cosines[static_cast<size_t>(k * step)];
                const float wi = sign * sines[static_cast<size_t>(k * step)];
                const int32_t a = start + k, b = a + halfSize;
                const float br = re[b] * wr - im[b] * wi;
                const float bi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - br;
                im[b] = im[a] - bi;
                re[a] += br;
                im[a] += bi;
            }
        }
    }
}

// Even samples as the real part, odd samples as the imaginary part of a half-length transform, then
// the split that separates the two.
void Convolver::Fft::forward(const float* input, float* spectrum, float* work) const {
    constexpr int32_t n = kFftSize / 2;
    float* re = work;
    float* im = work + n;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t r = bitReverse[static_cast<size_t>(i)];
        re[r] = input[2 * i];
        im[r] = input[2 * i + 1];
    }
    complexInPlace(re, im, false);
    float* outRe = spectrum;
    float* outIm = spectrum + kBinStride;
    for (int32_t k = 0; k <= n; ++k) {
        const int32_t a = k % n, b = (n - k) % n;
        // E = (Z[k] + conj Z[n-k]) / 2, O = (Z[k] - conj Z[n-k]) / 2i, X = E + W^k O.
        const float er = 0.5f * (re[a] + re[b]);
        const float ei = 0.5f * (im[a] - im[b]);
        const float orr = 0.5f * (im[a] + im[b]);
        const float oi = -0.5f * (re[a] - re[b]);
        const float c = splitCos[static_cast<size_t>(k)], s = splitSin[static_cast<size_t>(k)];
        outRe[k] = er + c * orr + s * oi;
        outIm[k] = ei + c * oi - s * orr;
    }
    for (int32_t k = kBins; k < kBinStride; ++k)
        outRe[k] = outIm[k] = 0.0f;
}

void Convolver::Fft::inverse(const float* spectrum, float* output, float* work) const {
    constexpr int32_t n = kFftSize / 2;
    const float* inRe = spectrum;
    const float* inIm = spectrum + kBinStride;
    float* re = work;
    float* im = work + n;
    for (int32_t k = 0; k < n; ++k) {
        // E = (X[k] + conj X[n-k]) / 2, O = (X[k] - conj X[n-k]) W^-k / 2, Z = E + i O.
        const float er = 0.5f * (inRe[k] + inRe[n - k]);
        const float ei = 0.5f * (inIm[k] - inIm[n - k]);
        const float dr = 0.5f * (inRe[k] - inRe[n - k]);
        const float di = 0.5f * (inIm[k] + inIm[n - k]);
        const float c = splitCos[static_cast<size_t>(k)], s = splitSin[static_cast<size_t>(k)];
        const float orr = dr * c - di * s;
        const float oi = dr * s + di * c;
        const int32_t r = bitReverse[static_cast<size_t>(k)];
        re[r] = er - oi;
        im[r] = ei + orr;
    }
    complexInPlace(re, im, true);
    for (int32_t i = 0; i < n; ++i) {
        output[2 * i] = re[i];
        output[2 * i + 1] = im[i];
    }
}

// ---- the convolver ----

Convolver::Convolver() {
    fft.design();
    accumulator.assign(kSpectrum, 0.0f);
    scratch.assign(kFftSize, 0.0f);
    blockOut.assign(kFftSize, 0.0f);
    blocks.assign(kFftSize, 0.0f);
    tailOut.assign(kPartition, 0.0f);
}

Convolver::~Convolver() {
    delete current;
    delete pending.exchange(nullptr);
    delete retired.exchange(nullptr);
}

void Convolver::prepare(double sampleRate, int32_t maxBlock) {
    rate = sampleRate;
    maxLen = static_cast<int32_t>(0.085 * sampleRate);
    if (maxLen <= 64) maxLen = 64;
    maxBlockSize = std::max(maxBlock, 1);
    const int32_t partitions = (maxLen + kPartition - 1) / kPartition;
    slots = partitions - 1;
    // Room for the head's vector loop to run a little past the slice.
    const int32_t padded = (maxBlockSize + 15) / 16 * 16;
    history.assign(static_cast<size_t>(kPartition - 1 + padded + 16), 0.0f);
    headOut.assign(static_cast<size_t>(padded), 0.0f);
    inputSpectra.assign(static_cast<size_t>(slots) * kSpectrum, 0.0f);
    reset();
}

void Convolver::reset() {
    std::fill(history.begin(), history.end(), 0.0f);
    std::fill(blocks.begin(), blocks.end(), 0.0f);
    std::fill(inputSpectra.begin(), inputSpectra.end(), 0.0f);
    std::fill(tailOut.begin(), tailOut.end(), 0.0f);
    newestSlot = 0;
    position = 0;
}

void Convolver::load(const float* samples, int32_t frames, double inputRate) {
    auto* response = new Response;
    response->samples = buildImpulseResponse(samples, frames, inputRate, rate, maxLen);
    const auto length = static_cast<int32_t>(response->samples.size());
    response->partitions = (length + kPartition - 1) / kPartition;
    // The first partition reversed, for the direct head: out[i] = sum_k head[k] x[i + k - 63].
    response->head.assign(kPartition, 0.0f);
    for (int32_t j = 0; j < std::min(length, kPartition); ++j)
        response->head[static_cast<size_t>(kPartition - 1 - j)] = response->samples[static_cast<size_t>(j)];
    // The later partitions as spectra, with the inverse transform's scale folded in.
    if (response->partitions > 1) {
        response->spectra.assign(static_cast<size_t>(response->partitions - 1) * kSpectrum, 0.0f);
        std::vector<float> block(kFftSize), work(kFftSize);
        const float scale = 2.0f / kFftSize;
        for (int32_t p = 1; p < response->partitions; ++p) {
            std::fill(block.begin(), block.end(), 0.0f);
            const int32_t from = p * kPartition, to = std::min(length, from + kPartition);
            for (int32_t k = from; k < to; ++k)
                block[static_cast<size_t>(k - from)] = response->samples[static_cast<size_t>(k)];
            float* spectrum = response->spectra.data() + static_cast<size_t>(p - 1) * kSpectrum;
            fft.forward(block.data(), spectrum, work.data());
            for (int32_t k = 0; k < kSpectrum; ++k)
                spectrum[k] *= scale;
        }
    }
    collectGarbage();
    delete pending.exchange(response);
}

void Convolver::collectGarbage() {
    delete retired.exchange(nullptr);
}

void Convolver::takePending() {
    if (retiredWaiting) {
        // The control thread has not freed the last retired response yet: take nothing new.
        if (retired.load() != nullptr) return;
        retiredWaiting = false;
    }
    Response* next = pending.exchange(nullptr);
    if (!next) return;
    if (current) {
        retired.store(current);
        retiredWaiting = true;
    }
    current = next;
    // The history is the input's, so the new response applies in full from the next sample on.
    if (current->partitions > 1) computeTail();
}

// Spectrum of the last two input blocks into the ring; the current block becomes the previous one.
void Convolver::pushBlock() {
    if (slots > 0) {
        newestSlot = newestSlot + 1 == slots ? 0 : newestSlot + 1;
        fft.forward(blocks.data(), inputSpectra.data() + static_cast<size_t>(newestSlot) * kSpectrum,
                    scratch.data());
    }
    std::memcpy(blocks.data(), blocks.data() + kPartition, kPartition * sizeof(float));
}

// What partitions 1.. contribute to the block now starting: every input they need is in the past.
void Convolver::computeTail() {
    const int32_t count = std::min(current->partitions - 1, slots);
    std::fill(accumulator.begin(), accumulator.end(), 0.0f);
    float* acc = accumulator.data();
    int32_t slot = newestSlot;
    for (int32_t p = 0; p < count; ++p) {
        const float* x = inputSpectra.data() + static_cast<size_t>(slot) * kSpectrum;
        multiplyAccumulate(acc, acc + kBinStride, x, x + kBinStride,
                           current->spectra.data() + static_cast<size_t>(p) * kSpectrum);
        slot = slot == 0 ? slots - 1 : slot - 1;
    }
    fft.inverse(accumulator.data(), blockOut.data(), scratch.data());
    std::memcpy(tailOut.data(), blockOut.data() + kPartition, kPartition * sizeof(float));
}

void Convolver::process(float* buffer, int32_t n) {
    if (n <= 0 || maxBlockSize == 0) return;
    takePending();
    while (n > 0) {
        const int32_t m = std::min(n, maxBlockSize);
        processSlice(buffer, m);
        buffer += m;
        n -= m;
    }
}

void Convolver::processSlice(float* buffer, int32_t n) {
    constexpr int32_t kHistory = kPartition - 1;
    float* x = history.data(); // x[kHistory + i] is input i
    std::memcpy(x + kHistory, buffer, static_cast<size_t>(n) * sizeof(float));

    const Response* response = current;
    const bool convolving = response && !response->samples.empty();
    const bool hasTail = convolving && response->partitions > 1;
    if (convolving) {
        // Head: the first partition directly, sixteen outputs at a time.
        const float* __restrict head = response->head.data();
        for (int32_t i0 = 0; i0 < n; i0 += 16) {
            float acc[16] = {};
            for (int32_t k = 0; k < kPartition; ++k) {
                const float c = head[k];
                const float* __restrict xs = x + i0 + k;
                for (int32_t j = 0; j < 16; ++j)
                    acc[j] += c * xs[j];
            }
            std::memcpy(headOut.data() + i0, acc, sizeof acc);
        }
        std::memcpy(buffer, headOut.data(), static_cast<size_t>(n) * sizeof(float));
    }

    // Tail and block bookkeeping; the input's spectra are kept even without a response, so one that
    // arrives later applies to the full history.
    for (int32_t i = 0; i < n;) {
        const int32_t chunk = std::min(n - i, kPartition - position);
        if (hasTail)
            for (int32_t k = 0; k < chunk; ++k)
                buffer[i + k] += tailOut[static_cast<size_t>(position + k)];
        std::memcpy(blocks.data() + kPartition + position, x + kHistory + i,
                    static_cast<size_t>(chunk) * sizeof(float));
        position += chunk;
        i += chunk;
        if (position == kPartition) {
            pushBlock();
            if (hasTail) computeTail();
            position = 0;
        }
    }

    std::memmove(x, x + n, kHistory * sizeof(float));
}

} // namespace vn

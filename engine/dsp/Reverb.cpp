#include "dsp/Reverb.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vn {
namespace {

uint32_t powerOfTwoAtLeast(int64_t n) {
    uint32_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

constexpr float kSizes[5] = {0.55f, 1.35f, 0.8f, 0.5f, 1.55f}; // room, hall, plate, spring, cathedral
constexpr float kDiffusion[5] = {0.62f, 0.7f, 0.78f, 0.86f, 0.72f};
constexpr float kDampingScale[5] = {1.0f, 1.0f, 1.4f, 0.6f, 0.8f};

} // namespace

void Reverb::prepare(double fs) {
    sampleRate = fs;
    const double r = fs / 48000.0;
    for (int i = 0; i < 8; ++i) {
        const uint32_t length = powerOfTwoAtLeast(static_cast<int64_t>(1.6 * kBaseLengths[i] * r) + 64);
        lines[i].assign(length, 0.0f);
        lineMasks[i] = length - 1;
    }
    for (int j = 0; j < 4; ++j) {
        const uint32_t length = powerOfTwoAtLeast(static_cast<int64_t>(1.6 * kDiffuserLengths[j] * r) + 8);
        diffusers[j].assign(length, 0.0f);
        diffuserMasks[j] = length - 1;
    }
    const uint32_t predelayLength = powerOfTwoAtLeast(static_cast<int64_t>(0.25 * fs) + 8);
    predelayLine.assign(predelayLength, 0.0f);
    predelayMask = predelayLength - 1;
    inputFade.coeff = smoothingCoeff(0.01, fs);
    wet.coeff = smoothingCoeff(0.02, fs);
    highPass[0].coeff = highPass[1].coeff = onePoleCoeff(120, fs);
    type = -1;
    tail.prepare(fs);
    reset();
}

void Reverb::setParams(bool isOn, int32_t newType, float newMix, float newDecay, float predelayMs,
                       float tone) {
    const double fs = sampleRate;
    on = isOn;
    const int32_t t = std::clamp(newType, 0, 4);
    const bool typeChanged = t != type;
    if (typeChanged) {
        type = t;
        const double r = fs / 48000.0;
        for (int i = 0; i < 8; ++i)
            lineLengths[i] = static_cast<float>(kSizes[t] * r * kBaseLengths[i]);
        const double diffuserScale = t == kPlate ? 1.2 : kSizes[t];
        for (int j = 0; j < 4; ++j) {
            const auto length = static_cast<int32_t>(kDiffuserLengths[j] * r * diffuserScale);
            diffuserLengths[j] = length < 2 ? 1 : length;
        }
        diffusion = kDiffusion[t];
        highPass[0].coeff = highPass[1].coeff = onePoleCoeff(t == kSpring ? 260 : 120, fs);
    }

    // Every pass through a line loses its share of 60 dB per `decay` seconds. Worked out again only when
    // the decay or the lengths have changed: the same inputs give the same gains.
    const float held = std::max(newDecay, 0.1f);
    if (typeChanged || held != decay) {
        decay = held;
        for (int i = 0; i < 8; ++i)
            lineGains[i] = static_cast<float>(std::pow(10.0, -3.0 * lineLengths[i] / (decay * fs)));
    }

    // Tone spans three octaves of damping (again only when it or the type has changed).
    if (typeChanged || !(tone == dampingTone)) {
        dampingTone = tone;
        const float dampingCoeff = onePoleCoeff(1500.0 * std::pow(2.0, 3.0 * tone) * kDampingScale[type], fs);
        for (OnePole& d : damping)
            d.coeff = dampingCoeff;
    }

    const double samples = predelayMs * 0.001 * fs;
    const int32_t longest = static_cast<int32_t>(predelayMask) - 1;
    predelay = std::isfinite(samples) ? static_cast<int32_t>(std::clamp(samples, 0.0, double(longest))) : 1;
    if (predelay < 2) predelay = 1;

    wet.target = newMix;
    if (cleared) wet.jump(); // a cleared unit is silent, so its glide may jump
    inputFade.target = on ? 1.0f : 0.0f;
    if (on) cleared = false;
}

void Reverb::reset() {
    for (auto& line : lines)
        std::fill(line.begin(), line.end(), 0.0f);
    for (auto& d : diffusers)
        std::fill(d.begin(), d.end(), 0.0f);
    std::fill(predelayLine.begin(), predelayLine.end(), 0.0f);
    for (OnePole& d : damping)
        d.reset();
    highPass[0].reset();
    highPass[1].reset();
    for (float& p : lfoPhases)
        p = 0;
    inputFade.value = inputFade.target = 0;
    tail.reset();
    writeIndex = 0;
    cleared = true;
}

namespace {

using lanes::Float4;
using lanes::Float8;
using lanes::load;
using lanes::readFrames;
using lanes::splat;
using lanes::splatOf;
using lanes::store;
using lanes::writeFrames;

constexpr int32_t kChunk = 64;

using lanes::absolute;

// |x| on eight lanes: the sign bit cleared, as std::fabs does.
[[gnu::always_inline]] inline Float8 absolute(Float8 x) {
    using Mask8 = int32_t __attribute__((vector_size(32)));
    return std::bit_cast<Float8>(std::bit_cast<Mask8>(x) & 0x7fffffff);
}

using lanes::transpose;

// 8 x 8 transpose: rows become columns.
[[gnu::always_inline]] inline void transpose(Float8 (&r)[8]) {
    Float8 t[8], s[8];
#pragma GCC unroll 4
    for (int k = 0; k < 8; k += 2) {
        t[k] = __builtin_shufflevector(r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[k + 1] = __builtin_shufflevector(r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
#pragma GCC unroll 2
    for (int k = 0; k < 8; k += 4) {
        s[k] = __builtin_shufflevector(t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        s[k + 1] = __builtin_shufflevector(t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        s[k + 2] = __builtin_shufflevector(t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        s[k + 3] = __builtin_shufflevector(t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        r[k] = __builtin_shufflevector(s[k], s[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[k + 4] = __builtin_shufflevector(s[k], s[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// The two outputs and the Walsh-Hadamard mix (pairs, then pairs of pairs, then the halves; energy
// preserving) of the eight lines, a run of frames to a vector; what goes back into each line loses its
// share of the decay.
template <class V>
[[gnu::always_inline]] inline void mix(V (&v)[8], float* outL, float* outR, const float* gains) {
    store(outL, 0.35f * (v[0] - v[1] + v[2] - v[3] + v[4] - v[5] + v[6] - v[7]));
    store(outR, 0.35f * (v[0] + v[1] - v[2] - v[3] + v[4] + v[5] - v[6] - v[7]));
    V pairs[8], quads[8];
    for (int h = 0; h < 8; h += 4) {
        pairs[h] = v[h] + v[h + 1], pairs[h + 1] = v[h] - v[h + 1];
        pairs[h + 2] = v[h + 2] + v[h + 3], pairs[h + 3] = v[h + 2] - v[h + 3];
        quads[h] = pairs[h] + pairs[h + 2], quads[h + 1] = pairs[h + 1] + pairs[h + 3];
        quads[h + 2] = pairs[h] - pairs[h + 2], quads[h + 3] = pairs[h + 1] - pairs[h + 3];
    }
    for (int k = 0; k < 4; ++k) {
        v[k] = (quads[k] + quads[4 + k]) * 0.35355338f * gains[k];
        v[4 + k] = (quads[k] - quads[4 + k]) * 0.35355338f * gains[4 + k];
    }
}

} // namespace

void Reverb::process(float* left, float* right, int32_t n) {
    if (cleared || n <= 0) return;
    // Each read lies at least a chunk behind its write (the lines at least their length, the diffusers
    // theirs), so within a chunk every read sees only samples written before the chunk began.
    float shortest = lineLengths[0];
    for (float length : lineLengths)
        shortest = std::min(shortest, length);
    int32_t chunk = std::min(kChunk, static_cast<int32_t>(shortest) - 1);
    for (int32_t length : diffuserLengths)
        chunk = std::min(chunk, length);
    chunk = std::max(chunk, 1);
    // Even chunks, whole fours where possible, rather than a full one and a short rest.
    const int32_t count = (n + chunk - 1) / chunk;
    const int32_t even = (n + count - 1) / count;
    chunk = std::min(chunk, even >= 4 ? (even + 3) & ~3 : even);
    float activity = 0;
    for (int32_t at = 0; at < n; at += chunk)
        activity = std::max(activity, processChunk(left + at, right + at, std::min(chunk, n - at)));
    if (tail.died(on, activity, n)) reset();
}

float Reverb::processChunk(float* left, float* right, int32_t n) {
    const uint32_t w0 = writeIndex;
    const int32_t whole = n & ~3;
    // Per frame; the frames past n up to a whole eight are zero and never stored.
    alignas(32) float in[kChunk], a[kChunk], gain[kChunk], outL[kChunk], outR[kChunk];

    // The input fades, waits out the pre-delay, then four all-passes smear its onset.
    glideRun(inputFade, gain, n);
    for (int32_t f = 0; f < whole; f += 4)
        store(in + f, (load(left + f) + load(right + f)) * 0.5f * load(gain + f));
    for (int32_t f = whole; f < n; ++f)
        in[f] = (left[f] + right[f]) * 0.5f * gain[f];
    for (int32_t f = n; f < kChunk; ++f)
        in[f] = 0.0f;
    float* pre = predelayLine.data();
    const auto delay = static_cast<uint32_t>(predelay);
    if (delay + static_cast<uint32_t>(n) <= predelayMask + 1) {
        // No write of the chunk lands where an earlier frame of it reads, so the writes may go first.
        copyIntoLine(pre, predelayMask, w0, in, n);
        copyFromLine(a, pre, predelayMask, w0 - delay, n);
    } else {
        for (int32_t f = 0; f < n; ++f) {
            const uint32_t w = w0 + static_cast<uint32_t>(f);
            pre[w & predelayMask] = in[f];
            a[f] = pre[(w - delay) & predelayMask];
        }
    }
    for (int32_t f = n; f < kChunk; ++f)
        a[f] = 0.0f;
        // Each side's high-pass runs one frame after another (in the AVX2 network, among its work); the mix
        // and the activity (the largest of |in| + |left| + |right|, a NaN never taken, as std::max keeps it)
        // four frames at a time.
#if VN_HAVE_WIDE
    if (lanes::wide) {
        networkWide(a, outL, outR, n);
    } else
#endif
    {
        network(a, outL, outR, n);
        for (int32_t f = 0; f < n; ++f) {
            outL[f] = highPass[0].highpass(outL[f]);
            outR[f] = highPass[1].highpass(outR[f]);
        }
    }
    writeIndex = w0 + static_cast<uint32_t>(n);

    glideRun(wet, gain, n);
    Float4 most = {};
    for (int32_t f = 0; f < whole; f += 4) {
        const Float4 mix = load(gain + f), wetL = load(outL + f), wetR = load(outR + f);
        store(left + f, load(left + f) + mix * wetL);
        store(right + f, load(right + f) + mix * wetR);
        const Float4 v = lanes::absolute(load(in + f)) + lanes::absolute(wetL) + lanes::absolute(wetR);
        most = most < v ? v : most;
    }
    float activity = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
    for (int32_t f = whole; f < n; ++f) {
        left[f] += gain[f] * outL[f];
        right[f] += gain[f] * outR[f];
        activity = std::max(activity, std::fabs(in[f]) + std::fabs(outL[f]) + std::fabs(outR[f]));
    }
    return activity;
}

void Reverb::network(float* a, float* outL, float* outR, int32_t n) {
    const auto fs = static_cast<float>(sampleRate);
    const float modDepth = 6.0f * fs / 48000.0f; // up to 12 extra samples at 48 kHz
    const uint32_t w0 = writeIndex;
    const int32_t padded = (n + 3) & ~3;
    alignas(16) float y[8][kChunk];

    const float g = diffusion;
    for (int j = 0; j < 4; ++j) {
        float* d = diffusers[j].data();
        const uint32_t m = diffuserMasks[j];
        const auto length = static_cast<uint32_t>(diffuserLengths[j]);
        for (int32_t f = 0; f < padded; f += 4) {
            const uint32_t w = w0 + static_cast<uint32_t>(f);
            Float4 t;
            const uint32_t first = (w - length) & m;
            if (first + 3 <= m)
                t = load(d + first);
            else
                for (uint32_t k = 0; k < 4; ++k)
                    t[k] = d[(w + k - length) & m];
            const Float4 v = load(a + f) + g * t;
            writeFrames(d, m, w, v, std::min(4, n - f));
            store(a + f, t - g * v);
        }
    }

    // Slowly moving read positions keep the tail from ringing metallic: each line's LFO steps once a
    // frame, then the line is read for the whole chunk.
    {
        alignas(16) float delay[8][kChunk];
        Float4 phase[2], step[2], length[2];
        for (int h = 0; h < 2; ++h)
            for (int k = 0; k < 4; ++k) {
                phase[h][k] = lfoPhases[4 * h + k];
                step[h][k] = kModRates[4 * h + k] / fs;
                length[h][k] = lineLengths[4 * h + k];
            }
        for (int32_t f = 0; f < padded; f += 4)
            for (int h = 0; h < 2; ++h) {
                Float4 d[4];
                for (int32_t k = 0; k < 4; ++k) {
                    if (f + k >= n) {
                        d[k] = length[h];
                        continue;
                    }
                    Float4 p = phase[h] + step[h];
                    p = p > splat(1.0f) ? p - splat(1.0f) : p;
                    phase[h] = p;
                    const Float4 x = splat(2.0f) * p - splat(1.0f);
                    const Float4 m = splat(1.0f) - splat(4.0f) * x * (splat(1.0f) - lanes::absolute(x));
                    d[k] = length[h] + m * splat(modDepth);
                }
                transpose(d[0], d[1], d[2], d[3]);
                for (int k = 0; k < 4; ++k)
                    store(delay[4 * h + k] + f, d[k]);
            }
        for (int i = 0; i < 8; ++i)
            lfoPhases[i] = phase[i / 4][i % 4];
        for (int i = 0; i < 8; ++i)
            for (int32_t f = 0; f < padded; f += 4)
                store(y[i] + f, readFrames(lines[i].data(), lineMasks[i], w0 + static_cast<uint32_t>(f),
                                           load(delay[i] + f)));
    }

    // The two outputs and the Walsh-Hadamard mix (pairs, then pairs of pairs, then the halves; energy
    // preserving), four frames to a vector; what goes back into each line loses its share of the decay.
    for (int32_t f = 0; f < padded; f += 4) {
        Float4 v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = load(y[i] + f);
        mix(v, outL + f, outR + f, lineGains);
        for (int i = 0; i < 8; ++i)
            store(y[i] + f, v[i]);
    }

    // The damping runs one frame after another, four lines to a vector (the chunk turned on its side four
    // frames at a time), then the lines take it with the diffused input.
    Float4 state[2], coeff[2];
    for (int h = 0; h < 2; ++h)
        for (int k = 0; k < 4; ++k)
            state[h][k] = damping[4 * h + k].state, coeff[h][k] = damping[4 * h + k].coeff;
    for (int32_t f = 0; f < padded; f += 4) {
        const int32_t frames = std::min(4, n - f);
        for (int h = 0; h < 2; ++h) {
            Float4 v[4] = {load(y[4 * h] + f), load(y[4 * h + 1] + f), load(y[4 * h + 2] + f),
                           load(y[4 * h + 3] + f)};
            transpose(v[0], v[1], v[2], v[3]);
            for (int32_t k = 0; k < frames; ++k) {
                state[h] += (v[k] - state[h]) * coeff[h];
                v[k] = state[h];
            }
            transpose(v[0], v[1], v[2], v[3]);
            for (int k = 0; k < 4; ++k)
                store(y[4 * h + k] + f, v[k]);
        }
    }
    for (int i = 0; i < 8; ++i) {
        damping[i].state = state[i / 4][i % 4];
        const float sign = kInputSigns[i] * 0.35f;
        for (int32_t f = 0; f < padded; f += 4)
            writeFrames(lines[i].data(), lineMasks[i], w0 + static_cast<uint32_t>(f),
                        load(y[i] + f) + sign * load(a + f), std::min(4, n - f));
    }
}

#if VN_HAVE_WIDE
// As network, but every stage runs eight frames at a time (or all eight lines at once for the LFOs and
// the damping), one run of eight frames through all of them before the next: every read of the chunk lies
// behind its first write, so the order of the runs changes nothing.
VN_WIDE void Reverb::networkWide(float* a, float* outL, float* outR, int32_t n) {
    const auto fs = static_cast<float>(sampleRate);
    const float modDepth = 6.0f * fs / 48000.0f;
    const uint32_t w0 = writeIndex;
    const float g = diffusion;
    const Float8 one = splatOf<Float8>(1.0f);
    Float8 phase, step, length, state, coeff;
    float signs[8];
    for (int i = 0; i < 8; ++i) {
        phase[i] = lfoPhases[i];
        step[i] = kModRates[i] / fs;
        length[i] = lineLengths[i];
        state[i] = damping[i].state;
        coeff[i] = damping[i].coeff;
        signs[i] = kInputSigns[i] * 0.35f;
    }
    // The outputs' high-pass states, left and right twice over.
    Float4 highPair = {highPass[0].state, highPass[1].state, highPass[0].state, highPass[1].state};
    const Float4 highCoeff = {highPass[0].coeff, highPass[1].coeff, highPass[0].coeff, highPass[1].coeff};
    // Eight frames; the last run of a chunk may hold fewer (`Full` false).
    const auto run = [&]<bool Full>(int32_t f) __attribute__((always_inline, target("avx2"))) {
        const uint32_t w = w0 + static_cast<uint32_t>(f);
        const int32_t frames = Full ? 8 : std::min(8, n - f);

        Float8 in = load<Float8>(a + f);
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            float* d = diffusers[j].data();
            const uint32_t m = diffuserMasks[j];
            const uint32_t first = (w - static_cast<uint32_t>(diffuserLengths[j])) & m;
            Float8 t;
            if (first + 7 <= m)
                t = load<Float8>(d + first);
            else
                for (uint32_t k = 0; k < 8; ++k)
                    t[k] = d[(first + k) & m];
            const Float8 v = in + g * t;
            writeFrames(d, m, w, v, frames);
            in = t - g * v;
        }

        // Each line's LFO steps once a frame (all eight lines in a vector), then turned on its side each
        // line is read for the eight frames. A phase wraps at most once in 44,000 frames and only grows
        // between wraps: while none passes 1 in a full run, its eight steps are plain sums.
        Float8 v[8];
        Float8 sums[8];
        Float8 p = phase;
#pragma GCC unroll 8
        for (int32_t k = 0; k < 8; ++k) {
            p = p + step;
            sums[k] = p;
        }
        const bool noWrap = Full && _mm256_movemask_ps(__m256(sums[7] > one)) == 0;
        if (noWrap) phase = sums[7];
#pragma GCC unroll 8
        for (int32_t k = 0; k < 8; ++k) {
            if (k >= frames) {
                v[k] = length;
                continue;
            }
            if (!noWrap) {
                p = phase + step;
                p = p > one ? p - one : p;
                phase = p;
            } else {
                p = sums[k];
            }
            const Float8 x = splatOf<Float8>(2.0f) * p - one;
            const Float8 m = one - splatOf<Float8>(4.0f) * x * (one - absolute(x));
            v[k] = length + m * splatOf<Float8>(modDepth);
        }
        transpose(v);
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            v[i] = readFrames(lines[i].data(), lineMasks[i], w, v[i]);

        mix(v, outL + f, outR + f, lineGains);
        // The outputs' high-pass, a chain of its own beside the damping's. In a full run both sides step
        // together, each frame's pair (left, right) in one vector.
        if constexpr (Full) {
            const Float8 oL = load<Float8>(outL + f), oR = load<Float8>(outR + f);
            const Float8 lo = __builtin_shufflevector(oL, oR, 0, 8, 1, 9, 4, 12, 5, 13);   // frames 0 1 4 5
            const Float8 hi = __builtin_shufflevector(oL, oR, 2, 10, 3, 11, 6, 14, 7, 15); // frames 2 3 6 7
            const Float4 x[8] = {
                __builtin_shufflevector(lo, lo, 0, 1, 0, 1), __builtin_shufflevector(lo, lo, 2, 3, 2, 3),
                __builtin_shufflevector(hi, hi, 0, 1, 0, 1), __builtin_shufflevector(hi, hi, 2, 3, 2, 3),
                __builtin_shufflevector(lo, lo, 4, 5, 4, 5), __builtin_shufflevector(lo, lo, 6, 7, 6, 7),
                __builtin_shufflevector(hi, hi, 4, 5, 4, 5), __builtin_shufflevector(hi, hi, 6, 7, 6, 7)};
            Float4 y[8];
#pragma GCC unroll 8
            for (int32_t k = 0; k < 8; ++k) {
                highPair += (x[k] - highPair) * highCoeff;
                y[k] = x[k] - highPair;
            }
            const Float8 pairs0145 = __builtin_shufflevector(__builtin_shufflevector(y[0], y[1], 0, 1, 4, 5),
                                                             __builtin_shufflevector(y[4], y[5], 0, 1, 4, 5),
                                                             0, 1, 2, 3, 4, 5, 6, 7);
            const Float8 pairs2367 = __builtin_shufflevector(__builtin_shufflevector(y[2], y[3], 0, 1, 4, 5),
                                                             __builtin_shufflevector(y[6], y[7], 0, 1, 4, 5),
                                                             0, 1, 2, 3, 4, 5, 6, 7);
            store(outL + f, __builtin_shufflevector(pairs0145, pairs2367, 0, 2, 8, 10, 4, 6, 12, 14));
            store(outR + f, __builtin_shufflevector(pairs0145, pairs2367, 1, 3, 9, 11, 5, 7, 13, 15));
        } else {
            OnePole highLeft{highCoeff[0], highPair[0]}, highRight{highCoeff[1], highPair[1]};
            for (int32_t k = 0; k < frames; ++k) {
                outL[f + k] = highLeft.highpass(outL[f + k]);
                outR[f + k] = highRight.highpass(outR[f + k]);
            }
            highPair = Float4{highLeft.state, highRight.state, highLeft.state, highRight.state};
        }

        // The damping, frame after frame with the lines in the lanes; then the lines take it with the
        // diffused input.
        transpose(v);
#pragma GCC unroll 8
        for (int32_t k = 0; k < 8; ++k)
            if (k < frames) {
                state += (v[k] - state) * coeff;
                v[k] = state;
            }
        transpose(v);
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            writeFrames(lines[i].data(), lineMasks[i], w, v[i] + signs[i] * in, frames);
    };
    int32_t f = 0;
    for (; f + 8 <= n; f += 8)
        run.template operator()<true>(f);
    if (f < n) run.template operator()<false>(f);
    for (int i = 0; i < 8; ++i) {
        lfoPhases[i] = phase[i];
        damping[i].state = state[i];
    }
    highPass[0].state = highPair[0];
    highPass[1].state = highPair[1];
}
#endif

} // namespace vn

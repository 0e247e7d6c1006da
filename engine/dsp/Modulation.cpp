#include "dsp/Modulation.h"

#include "dsp/Approx.h"
#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>

namespace vn {
namespace {

constexpr float kTwoPi = static_cast<float>(2.0 * kPi);

int32_t powerOfTwoAtLeast(int64_t n) {
    int32_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// One first-order all-pass stage with coefficient `a` and its state, on a sample or on lanes.
template <class T> inline T allpassStage(T u, T a, T& state) {
    const T y = a * u + state;
    state = u - a * y;
    return y;
}

} // namespace

void Modulation::prepare(double fs) {
    sampleRate = fs;
    const int32_t length = powerOfTwoAtLeast(static_cast<int64_t>(0.04 * fs) + 8);
    lineLeft.assign(static_cast<size_t>(length), 0.0f);
    lineRight.assign(static_cast<size_t>(length), 0.0f);
    mask = length - 1;
    reset();
}

void Modulation::setParams(int32_t newMode, float newRate, float newDepth, float newMix, float newFeedback) {
    mode = std::clamp(newMode, 0, 6);
    rate = newRate;
    depth = newDepth;
    mix = newMix;
    feedback = std::min(newFeedback, 0.95f);
    const float e = std::sin(static_cast<float>(kPi) * mix);
    switch (mode) {
    case kChorus:
    case kFlanger:
        makeup = 1.0f + 0.45f * e;
        break;
    case kPhaser:
    case kVibe:
        makeup = 1.0f + 0.55f * e;
        break;
    case kTremolo:
        makeup = 1.0f / (1.0f - 0.2f * depth);
        break;
    case kVibrato:
        makeup = 1.0f;
        break;
    default: // rotary
        makeup = 1.0f + 0.2f * depth * mix;
        break;
    }
    drumCoeff = static_cast<float>(1.0 - std::exp(-2.0 * kPi * 800.0 / sampleRate));
}

void Modulation::reset() {
    std::fill(lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill(lineRight.begin(), lineRight.end(), 0.0f);
    writeIndex = 0;
    for (auto& channel : allpass)
        for (float& s : channel)
            s = 0.0f;
    feedbackState[0] = feedbackState[1] = 0.0f;
    drum[0] = drum[1] = 0.0f;
}

namespace {

using lanes::Float4;
using lanes::load;
using lanes::store;

// Left and right of one frame in the first two lanes, zeros in the others.
inline Float4 pair(float left, float right) {
    return Float4{left, right, 0.0f, 0.0f};
}
constexpr int32_t kChunk = 64;
// Per-frame coefficients, left and right in turn, with room for a four-lane read at the last frame's pair.
constexpr int32_t kRow = 2 * kChunk + 4;

// f(k, lanes) over `count` values (a whole number of fours) from k = 0: L lanes at a time, four at the end.
template <int L, class F> [[gnu::always_inline]] inline void inGroups(int32_t count, const F& f) {
    int32_t k = 0;
    if constexpr (L == 8)
        for (; k + 8 <= count; k += 8)
            f(k, lanes::Float8{});
    for (; k < count; k += 4)
        f(k, Float4{});
}

// Sweep coefficients for `count` LFO values, each as the scalar form works it out. Long runs of
// independent lanes, so the divisions overlap; built for AVX2 too, eight lanes at a time, where the
// double lanes come four to a register. Both builds do the same operations and give the same bits.
template <int L>
[[gnu::always_inline]] inline void phaserCoeffsIn(const float* lfo, float* out, int32_t count, float depth,
                                                  float fs) {
    // Six stages swept together from 200 Hz up to 3200 Hz.
    alignas(32) float f[2 * kChunk];
    inGroups<L>(
        count, [&](int32_t k, auto lanes) __attribute__((always_inline)) {
            using V = decltype(lanes);
            store(f + k, 200.0f * exp2Of(4.0f * depth * (0.5f * load<V>(lfo + k) + 0.5f)));
        });
    inGroups<L>(
        count, [&](int32_t k, auto lanes) __attribute__((always_inline)) {
            using V = decltype(lanes);
            const V t = tanOf(static_cast<float>(kPi) * load<V>(f + k) / fs);
            store(out + k, (t - 1.0f) / (t + 1.0f));
        });
}

template <int L>
[[gnu::always_inline]] inline void vibeCoeffsIn(const float* lfo, float (*out)[kRow], int32_t count,
                                                float depth, float fs) {
    // Four stages at spread centres, an uneven sweep.
    static constexpr float centres[4] = {75.0f, 180.0f, 560.0f, 1500.0f};
    alignas(32) float spread[2 * kChunk];
    inGroups<L>(
        count, [&](int32_t k, auto lanes) __attribute__((always_inline)) {
            using V = decltype(lanes);
            const V l = load<V>(lfo + k);
            store(spread + k, powOf(6.0f, depth * (l * 0.5f * (1.0f - 0.25f * l) + 0.5f)));
        });
    for (int j = 0; j < 4; ++j) {
        const float centre = centres[j];
        inGroups<L>(
            count, [&](int32_t k, auto lanes) __attribute__((always_inline)) {
                using V = decltype(lanes);
                const V t = tanOf(static_cast<float>(kPi) * (centre * load<V>(spread + k)) / fs);
                store(out[j] + k, (t - 1.0f) / (t + 1.0f));
            });
    }
}

// sin(2 pi phase) for `count` phases.
template <int L> [[gnu::always_inline]] inline void lfoSinesIn(const float* ph, float* out, int32_t count) {
    inGroups<L>(
        count, [&](int32_t k, auto lanes) __attribute__((always_inline)) {
            using V = decltype(lanes);
            store(out + k, sinOf(kTwoPi * load<V>(ph + k)));
        });
}

void phaserCoeffsPlain(const float* lfo, float* out, int32_t count, float depth, float fs) {
    phaserCoeffsIn<4>(lfo, out, count, depth, fs);
}
VN_WIDE void phaserCoeffsAvx2(const float* lfo, float* out, int32_t count, float depth, float fs) {
    phaserCoeffsIn<8>(lfo, out, count, depth, fs);
}
void vibeCoeffsPlain(const float* lfo, float (*out)[kRow], int32_t count, float depth, float fs) {
    vibeCoeffsIn<4>(lfo, out, count, depth, fs);
}
VN_WIDE void vibeCoeffsAvx2(const float* lfo, float (*out)[kRow], int32_t count, float depth, float fs) {
    vibeCoeffsIn<8>(lfo, out, count, depth, fs);
}
void lfoSinesPlain(const float* ph, float* out, int32_t count) {
    lfoSinesIn<4>(ph, out, count);
}
VN_WIDE void lfoSinesAvx2(const float* ph, float* out, int32_t count) {
    lfoSinesIn<8>(ph, out, count);
}

// lanes::wide starts as the processor's answer; tests clear it to check the plain build on the same machine.
void phaserCoeffs(const float* lfo, float* out, int32_t count, float depth, float fs) {
    if (VN_HAVE_WIDE && lanes::wide)
        phaserCoeffsAvx2(lfo, out, count, depth, fs);
    else
        phaserCoeffsPlain(lfo, out, count, depth, fs);
}
void lfoSines(const float* ph, float* out, int32_t count) {
    if (VN_HAVE_WIDE && lanes::wide)
        lfoSinesAvx2(ph, out, count);
    else
        lfoSinesPlain(ph, out, count);
}
void vibeCoeffs(const float* lfo, float (*out)[kRow], int32_t count, float depth, float fs) {
    if (VN_HAVE_WIDE && lanes::wide)
        vibeCoeffsAvx2(lfo, out, count, depth, fs);
    else
        vibeCoeffsPlain(lfo, out, count, depth, fs);
}

// The all-pass chain with its soft-clipped feedback on both sides at once, then the wet/dry mix.
// `coeff(i, j)` holds the pair of coefficients for frame i, stage j in its first two lanes (the other two
// act on the zeros of the idle lanes); the states stay in registers.
template <int Stages, class Coeff>
void sweepChain(float* left, float* right, int32_t n, Coeff coeff, float feedbackGain, float mix,
                float makeup, float (&allpass)[2][6], float (&feedbackState)[2]) {
    Float4 state[Stages];
    for (int j = 0; j < Stages; ++j)
        state[j] = pair(allpass[0][j], allpass[1][j]);
    Float4 fed = pair(feedbackState[0], feedbackState[1]);
    for (int32_t i = 0; i < n; ++i) {
        const Float4 x = pair(left[i], right[i]);
        Float4 u = x + feedbackGain * fed;
#pragma GCC unroll 8
        for (int j = 0; j < Stages; ++j)
            u = allpassStage(u, coeff(i, j), state[j]);
        fed = lanes::softClip(u);
        const Float4 y = (x + mix * (u - x)) * makeup;
        left[i] = y[0];
        right[i] = y[1];
    }
    for (int j = 0; j < Stages; ++j)
        allpass[0][j] = state[j][0], allpass[1][j] = state[j][1];
    feedbackState[0] = fed[0], feedbackState[1] = fed[1];
}

} // namespace

void Modulation::processChunk(float* left, float* right, int32_t n) {
    // Per-frame values go left, right, left, right ... so four lanes hold two frames; the values past the
    // chunk's end are zero.
    const int32_t values = 2 * n, padded = (values + 3) & ~3;
    alignas(16) float ph[2 * kChunk], lfo[2 * kChunk], at[kRow];

    // The LFO: the right channel runs a quarter cycle ahead, the rotary's horns half a cycle, the tremolo
    // in phase.
    const auto step = static_cast<float>(rate / sampleRate);
    const float offset = mode == kRotary ? 0.5f : mode == kTremolo ? 0.0f : 0.25f;
    for (int32_t i = 0; i < n; ++i) {
        phase += step;
        if (phase >= 1.0f) phase -= std::floor(phase);
        ph[2 * i] = phase;
        float other = phase + offset;
        if (other >= 1.0f) other -= 1.0f;
        ph[2 * i + 1] = other;
    }
    for (int32_t k = values; k < padded; ++k)
        ph[k] = lfo[k] = 0.0f;
    // The sweeps and the tremolo take the nearest float's sine. The delay-line modes keep the library's:
    // its misses of the last bit carry through the read positions' rounding to about -85 dB, and the
    // flanger sweeps along a triangle.
    if (mode == kPhaser || mode == kTremolo || mode == kVibe)
        lfoSines(ph, lfo, padded);
    else if (mode != kFlanger)
        for (int32_t k = 0; k < values; ++k)
            lfo[k] = std::sin(kTwoPi * ph[k]);

    const auto fs = static_cast<float>(sampleRate);
    const auto m = static_cast<uint32_t>(mask);
    const auto w0 = static_cast<uint32_t>(writeIndex);
    writeIndex = static_cast<int32_t>((w0 + static_cast<uint32_t>(n)) & m);
    float* lines[2] = {lineLeft.data(), lineRight.data()};
    float* io[2] = {left, right};
    const float wet = mix, gain = makeup;
    auto wetDry = [wet, gain](float x, float y) { return (x + wet * (y - x)) * gain; };

    switch (mode) {
    case kChorus:
    case kFlanger:
    case kVibrato: {
        // Chorus 7 ms to 13 ms; flanger 0.3 ms to 4.8 ms along a triangle; vibrato 5 ms ± 2.5 ms, wet only
        // through mix.
        for (int32_t k = 0; k < padded; k += 4) {
            const Float4 l = load(lfo + k);
            Float4 d;
            if (mode == kChorus) {
                d = ((l * 0.5f + 0.5f) * 0.006f * depth + 0.007f) * fs;
            } else if (mode == kFlanger) {
                const Float4 tri = 1.0f - lanes::absolute(2.0f * load(ph + k) - 1.0f);
                d = (tri * 0.0045f * depth + 0.0003f) * fs;
            } else {
                d = (l * 0.0025f * depth + 0.005f) * fs;
            }
            store(at + k, d);
        }
        for (int32_t c = 0; c < 2; ++c) {
            float* line = lines[c];
            float* x = io[c];
            uint32_t w = w0;
            for (int32_t i = 0; i < n; ++i, w = (w + 1) & m) {
                const float y = readDelayLine(line, m, w, at[2 * i + c]);
                if (mode == kChorus)
                    line[w] = x[i] + 0.4f * feedback * y;
                else if (mode == kFlanger)
                    line[w] = softClip(feedback * y + x[i]);
                else
                    line[w] = x[i];
                x[i] = wetDry(x[i], y);
            }
        }
        break;
    }
    case kPhaser: {
        phaserCoeffs(lfo, at, padded, depth, fs);
        std::fill_n(at + padded, 4, 0.0f);
        sweepChain<6>(
            left, right, n, [&](int32_t i, int) { return load(at + 2 * i); }, feedback, mix, makeup, allpass,
            feedbackState);
        break;
    }
    case kTremolo: {
        // Mix shapes the wave from a sine towards a square; there is no dry path.
        const float g = 10.0f * mix + 1.0f;
        const float top = softClip(g);
        for (int32_t k = 0; k < padded; k += 4)
            store(at + k, 1.0f - (lanes::softClip(g * load(lfo + k)) / top * 0.5f + 0.5f) * depth);
        for (int32_t i = 0; i < n; ++i) {
            left[i] = left[i] * at[2 * i] * makeup;
            right[i] = right[i] * at[2 * i + 1] * makeup;
        }
        break;
    }
    case kRotary: {
        // The drum below 800 Hz swells; the horn above it moves (a short Doppler delay) and swells.
        alignas(16) float drumGain[2 * kChunk], hornGain[2 * kChunk];
        for (int32_t k = 0; k < padded; k += 4) {
            const Float4 l = load(lfo + k);
            store(at + k, (0.0006f * depth * l + 0.0009f) * fs);
            store(drumGain + k, 1.0f - 0.25f * depth * (0.5f - 0.5f * l));
            store(hornGain + k, 1.0f - 0.4f * depth * (0.5f + 0.5f * l));
        }
        for (int32_t c = 0; c < 2; ++c) {
            float* line = lines[c];
            float* x = io[c];
            float low = drum[c];
            uint32_t w = w0;
            for (int32_t i = 0; i < n; ++i, w = (w + 1) & m) {
                low += (x[i] - low) * drumCoeff;
                line[w] = x[i] - low;
                const float horn = readDelayLine(line, m, w, at[2 * i + c]);
                x[i] = wetDry(x[i], low * drumGain[2 * i + c] + horn * hornGain[2 * i + c]);
            }
            drum[c] = low;
        }
        break;
    }
    default: {
        alignas(16) float coeff[4][kRow];
        vibeCoeffs(lfo, coeff, padded, depth, fs);
        for (auto& row : coeff)
            std::fill_n(row + padded, 4, 0.0f);
        sweepChain<4>(
            left, right, n, [&](int32_t i, int j) { return load(coeff[j] + 2 * i); }, 0.5f * feedback, mix,
            makeup, allpass, feedbackState);
        break;
    }
    }
}

void Modulation::process(float* left, float* right, int32_t n) {
    for (int32_t i = 0; i < n; i += 64)
        processChunk(left + i, right + i, std::min(64, n - i));
}

} // namespace vn

#include "dsp/Reverb.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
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
    if (t != type) {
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

    // Every pass through a line loses its share of 60 dB per `decay` seconds.
    decay = std::max(newDecay, 0.1f);
    for (int i = 0; i < 8; ++i)
        lineGains[i] = static_cast<float>(std::pow(10.0, -3.0 * lineLengths[i] / (decay * fs)));

    // Tone spans three octaves of damping.
    const float dampingCoeff = onePoleCoeff(1500.0 * std::pow(2.0, 3.0 * tone) * kDampingScale[type], fs);
    for (OnePole& d : damping)
        d.coeff = dampingCoeff;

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

void Reverb::process(float* left, float* right, int32_t n) {
    if (cleared || n <= 0) return;
    const auto fs = static_cast<float>(sampleRate);
    const float modDepth = 6.0f * fs / 48000.0f; // up to 12 extra samples at 48 kHz
    float lfoSteps[8];
    for (int i = 0; i < 8; ++i)
        lfoSteps[i] = kModRates[i] / fs;
    float* line[8];
    for (int i = 0; i < 8; ++i)
        line[i] = lines[i].data();
    float* pre = predelayLine.data();
    const float g = diffusion;
    float activity = 0;
    using namespace lanes;
    Float4 step[2], phase[2], length[2], gain[2], coeff[2], state[2], signs[2];
    for (int h = 0; h < 2; ++h)
        for (int k = 0; k < 4; ++k) {
            const int i = 4 * h + k;
            step[h][k] = lfoSteps[i];
            phase[h][k] = lfoPhases[i];
            length[h][k] = lineLengths[i];
            gain[h][k] = lineGains[i];
            coeff[h][k] = damping[i].coeff;
            state[h][k] = damping[i].state;
            signs[h][k] = kInputSigns[i] * 0.35f;
        }

    for (int32_t f = 0; f < n; ++f) {
        const uint32_t w = writeIndex;
        const float in = (left[f] + right[f]) * 0.5f * inputFade.step();

        pre[w & predelayMask] = in;
        float a = pre[(w - static_cast<uint32_t>(predelay)) & predelayMask];

        // Four all-passes smear the onset.
        for (int j = 0; j < 4; ++j) {
            float* d = diffusers[j].data();
            const uint32_t m = diffuserMasks[j];
            const float t = d[(w - static_cast<uint32_t>(diffuserLengths[j])) & m];
            const float v = a + g * t;
            d[w & m] = v;
            a = t - g * v;
        }

        // Slowly moving read positions keep the tail from ringing metallic. The eight lines go four to a
        // vector; each lane does what one line's scalar form does, so the sound is the same bit for bit.
        Float4 y[2];
        for (int h = 0; h < 2; ++h) {
            Float4 p = phase[h] + step[h];
            p = p > splat(1.0f) ? p - splat(1.0f) : p;
            phase[h] = p;
            const Float4 x = splat(2.0f) * p - splat(1.0f);
            const Float4 m = splat(1.0f) - splat(4.0f) * x * (splat(1.0f) - absolute(x));
            const Float4 delay = length[h] + m * splat(modDepth);
            for (int k = 0; k < 4; ++k)
                y[h][k] = readDelayLine(line[4 * h + k], lineMasks[4 * h + k], w, delay[k]);
        }

        const float outL =
            0.35f * (y[0][0] - y[0][1] + y[0][2] - y[0][3] + y[1][0] - y[1][1] + y[1][2] - y[1][3]);
        const float outR =
            0.35f * (y[0][0] + y[0][1] - y[0][2] - y[0][3] + y[1][0] + y[1][1] - y[1][2] - y[1][3]);

        // Walsh-Hadamard mixing, energy preserving: pairs, then pairs of pairs, then the halves.
        for (Float4& v : y) {
            const Float4 even = __builtin_shuffle(v, Mask4{0, 0, 2, 2});
            const Float4 odd = __builtin_shuffle(v, Mask4{1, 1, 3, 3});
            const Float4 sum = even + odd, difference = even - odd;
            v = __builtin_shuffle(sum, difference, Mask4{0, 5, 2, 7});
            const Float4 low = __builtin_shuffle(v, Mask4{0, 1, 0, 1});
            const Float4 high = __builtin_shuffle(v, Mask4{2, 3, 2, 3});
            const Float4 sum2 = low + high, difference2 = low - high;
            v = __builtin_shuffle(sum2, difference2, Mask4{0, 1, 6, 7});
        }
        const Float4 first = y[0] + y[1], second = y[0] - y[1];
        const Float4 input = splat(a);
        const Float4 mixed[2] = {first, second};
        for (int h = 0; h < 2; ++h) {
            state[h] += (mixed[h] * splat(0.35355338f) * gain[h] - state[h]) * coeff[h];
            const Float4 written = state[h] + signs[h] * input;
            for (int k = 0; k < 4; ++k)
                line[4 * h + k][w & lineMasks[4 * h + k]] = written[k];
        }
        writeIndex = w + 1;

        const float mix = wet.step();
        const float wetL = highPass[0].highpass(outL), wetR = highPass[1].highpass(outR);
        left[f] += mix * wetL;
        right[f] += mix * wetR;
        activity = std::max(activity, std::fabs(in) + std::fabs(wetL) + std::fabs(wetR));
    }

    for (int i = 0; i < 8; ++i) {
        lfoPhases[i] = phase[i / 4][i % 4];
        damping[i].state = state[i / 4][i % 4];
    }
    if (tail.died(on, activity, n)) reset();
}

} // namespace vn

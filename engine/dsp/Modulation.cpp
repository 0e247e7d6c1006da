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

// First-order all-pass coefficient for a break frequency `f`.
inline float allpassCoeff(float f, float fs) {
    const float k = tanOf(static_cast<float>(kPi) * f / fs);
    return (k - 1.0f) / (k + 1.0f);
}

// One first-order all-pass stage with coefficient `a` and its state.
inline float allpassStage(float u, float a, float& state) {
    const float y = a * u + state;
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

float Modulation::processSample(int32_t channel, float x, float ph) {
    float* line = channel == 0 ? lineLeft.data() : lineRight.data();
    const float fs = static_cast<float>(sampleRate);
    const float lfo = std::sin(kTwoPi * ph);
    float y;
    switch (mode) {
    case kChorus: {
        // 7 ms to 13 ms.
        y = readLine(line, ((lfo * 0.5f + 0.5f) * 0.006f * depth + 0.007f) * fs);
        line[writeIndex] = x + 0.4f * feedback * y;
        break;
    }
    case kFlanger: {
        // 0.3 ms to 4.8 ms along a triangle.
        const float tri = 1.0f - std::fabs(2.0f * ph - 1.0f);
        y = readLine(line, (tri * 0.0045f * depth + 0.0003f) * fs);
        line[writeIndex] = softClip(feedback * y + x);
        break;
    }
    case kPhaser: {
        // Six stages swept together from 200 Hz up to 3200 Hz.
        const float a = allpassCoeff(200.0f * exp2Of(4.0f * depth * (0.5f * lfo + 0.5f)), fs);
        float u = x + feedback * feedbackState[channel];
        float* state = allpass[channel];
        for (int i = 0; i < 6; ++i)
            u = allpassStage(u, a, state[i]);
        y = u;
        feedbackState[channel] = softClip(y);
        break;
    }
    case kTremolo: {
        // Mix shapes the wave from a sine towards a square; there is no dry path.
        const float g = 10.0f * mix + 1.0f;
        const float m = 1.0f - (softClip(g * lfo) / softClip(g) * 0.5f + 0.5f) * depth;
        return x * m;
    }
    case kVibrato: {
        // 5 ms ± 2.5 ms, wet only through mix.
        y = readLine(line, (lfo * 0.0025f * depth + 0.005f) * fs);
        line[writeIndex] = x;
        break;
    }
    case kRotary: {
        // The drum below 800 Hz swells; the horn above it moves (a short Doppler delay) and swells.
        float& low = drum[channel];
        low += (x - low) * drumCoeff;
        line[writeIndex] = x - low;
        const float horn = readLine(line, (0.0006f * depth * lfo + 0.0009f) * fs);
        y = low * (1.0f - 0.25f * depth * (0.5f - 0.5f * lfo)) +
            horn * (1.0f - 0.4f * depth * (0.5f + 0.5f * lfo));
        break;
    }
    default: {
        // Vibe: four stages at spread centres, an uneven sweep.
        static constexpr float centres[4] = {75.0f, 180.0f, 560.0f, 1500.0f};
        const float q = lfo * 0.5f * (1.0f - 0.25f * lfo) + 0.5f;
        const float spread = powOf(6.0f, depth * q);
        float u = x + 0.5f * feedback * feedbackState[channel];
        float* state = allpass[channel];
        // The four coefficients first, side by side in vector lanes (as allpassCoeff works each one out),
        // then the chain through them.
        using lanes::splat;
        const lanes::Float4 k = tanOf(
            splat(static_cast<float>(kPi)) *
            (lanes::Float4{centres[0], centres[1], centres[2], centres[3]} * splat(spread)) / splat(fs));
        const lanes::Float4 a = (k - splat(1.0f)) / (k + splat(1.0f));
        for (int i = 0; i < 4; ++i)
            u = allpassStage(u, a[i], state[i]);
        y = u;
        feedbackState[channel] = softClip(y);
        break;
    }
    }
    return x + mix * (y - x);
}

void Modulation::process(float* left, float* right, int32_t n) {
    const auto step = static_cast<float>(rate / sampleRate);
    // The right channel runs a quarter cycle ahead; the rotary's horns half a cycle; the tremolo in phase.
    const float offset = mode == kRotary ? 0.5f : mode == kTremolo ? 0.0f : 0.25f;
    for (int32_t i = 0; i < n; ++i) {
        phase += step;
        if (phase >= 1.0f) phase -= std::floor(phase);
        left[i] = processSample(0, left[i], phase) * makeup;
        float other = phase + offset;
        if (other >= 1.0f) other -= 1.0f;
        right[i] = processSample(1, right[i], other) * makeup;
        writeIndex = (writeIndex + 1) & mask;
    }
}

} // namespace vn

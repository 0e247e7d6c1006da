#include "dsp/StereoDelay.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>

namespace vn {

void StereoDelay::prepare(double fs) {
    sampleRate = fs;
    int32_t length = 1;
    while (length < static_cast<int64_t>(2.1 * fs))
        length *= 2;
    lineLeft.assign(static_cast<size_t>(length), 0.0f);
    lineRight.assign(static_cast<size_t>(length), 0.0f);
    mask = length - 1;
    // The longest read, tape flutter included, stays inside the line.
    maxDelay = static_cast<float>(length - 2 - std::ceil(2.12 * 0.0007 * fs));
    time.coeff = smoothingCoeff(0.12, fs);
    inputFade.coeff = smoothingCoeff(0.008, fs);
    wet.coeff = smoothingCoeff(0.02, fs);
    highLeft.coeff = highRight.coeff = onePoleCoeff(80, fs);
    tail.prepare(fs);
    reset();
}

void StereoDelay::setParams(bool isOn, int32_t newMode, float timeMs, float newFeedback, float newMix,
                            float tone) {
    const double fs = sampleRate;
    on = isOn;
    mode = std::clamp(newMode, 0, 4);
    const float samples = static_cast<float>(timeMs * 0.001 * fs);
    // Held to what the lines can hold; the shorter dual read must stay behind the write index.
    if (std::isfinite(samples)) time.target = std::clamp(samples, 2.0f, maxDelay);
    feedback = std::min(newFeedback, 0.95f);
    wet.target = newMix;
    // A cleared unit is silent, so its glides may jump.
    if (cleared) {
        time.jump();
        wet.jump();
    }

    double base = 2000, range = 6; // 2 kHz .. 12 kHz
    if (mode == kAnalog) base = 800, range = 5;
    if (mode == kTape) base = 1200, range = 5;
    lowLeft.coeff = lowRight.coeff = onePoleCoeff(std::pow(range, static_cast<double>(tone)) * base, fs);
    highLeft.coeff = highRight.coeff = onePoleCoeff(mode == kAnalog ? 120 : mode == kTape ? 150 : 60, fs);

    inputFade.target = on ? 1.0f : 0.0f;
    if (on) cleared = false;
}

void StereoDelay::reset() {
    std::fill(lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill(lineRight.begin(), lineRight.end(), 0.0f);
    for (OnePole* filter : {&lowLeft, &lowRight, &highLeft, &highRight})
        filter->reset();
    writeIndex = 0;
    lfoPhase = 0;
    tail.reset();
    inputFade.value = inputFade.target = 0;
    cleared = true;
    time.jump();
}

void StereoDelay::process(float* left, float* right, int32_t n) {
    if (cleared || n <= 0) return;
    const auto fs = static_cast<float>(sampleRate);
    const float wobbleDepth = mode == kAnalog ? 0.00035f * fs : mode == kTape ? 0.0007f * fs : 0.0f;
    const float lfoStep = static_cast<float>(2.0 * kPi * 0.55 / sampleRate);
    constexpr float kTwoPi = static_cast<float>(2.0 * kPi);
    const bool twoLines = mode == kPingPong || mode == kDual;
    float* lineL = lineLeft.data();
    float* lineR = lineRight.data();
    float activity = 0;

    for (int32_t i = 0; i < n; ++i) {
        // Time changes glide, bending the pitch of the repeats.
        float d = time.step();
        if (wobbleDepth > 0) {
            lfoPhase += lfoStep;
            if (lfoPhase > kTwoPi) lfoPhase -= kTwoPi;
            float wobble = std::sin(lfoPhase) + 1.0f;
            if (mode == kTape) wobble += 0.12f * std::sin(11.0f * lfoPhase); // flutter
            d += wobble * wobbleDepth;
        }
        const auto m = static_cast<uint32_t>(mask);
        const auto w = static_cast<uint32_t>(writeIndex);
        const float l = readDelayLine(lineL, m, w, d);
        const float r = readDelayLine(lineR, m, w, mode == kDual ? 0.75f * d : d);

        const float in = (left[i] + right[i]) * 0.5f * inputFade.step();

        // Each return is band-limited: low-pass, then the low end taken out.
        const float fl = highLeft.highpass(lowLeft.lowpass(l));
        const float fr = twoLines ? highRight.highpass(lowRight.lowpass(r)) : 0.0f;

        switch (mode) {
        case kDigital:
            lineL[writeIndex] = lineR[writeIndex] = feedback * fl + in;
            break;
        case kAnalog:
        case kTape:
            lineL[writeIndex] = lineR[writeIndex] = softClip(feedback * fl + in);
            break;
        case kPingPong:
            // The input enters on the left and every repeat crosses sides.
            lineL[writeIndex] = feedback * fr + in;
            lineR[writeIndex] = feedback * fl;
            break;
        default:
            lineL[writeIndex] = feedback * fl + in;
            lineR[writeIndex] = feedback * fr + in;
            break;
        }

        const float mix = wet.step();
        left[i] += mix * l;
        right[i] += mix * (twoLines ? r : l);
        writeIndex = (writeIndex + 1) & mask;
        activity = std::max(activity, std::fabs(in) + std::fabs(l) + std::fabs(r));
    }

    if (tail.died(on, activity, n)) reset();
}

} // namespace vn

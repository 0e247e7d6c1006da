#include "dsp/Distortion.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>

namespace vn {

void Distortion::prepare(double rate) {
    sampleRate_ = rate;
    input_.setFrequency(40.0, rate);
    low_.setFrequency(60.0, rate);
    mid_.setFrequency(1500.0, rate);
    dc_.setFrequency(25.0, rate);
    derive(true, true);
    reset();
}

void Distortion::setParams(float gain, float tone, float levelDb) {
    if (gain == gainKnob_ && tone == toneKnob_ && levelDb == levelDb_) return;
    const bool gainMoved = !(gain == gainKnob_), toneMoved = !(tone == toneKnob_);
    gainKnob_ = gain;
    toneKnob_ = tone;
    levelDb_ = levelDb;
    derive(gainMoved, toneMoved);
}

// The filters are designed again only when their knob moved.
void Distortion::derive(bool gain, bool tone) {
    const float g = gainKnob_;
    drive_ = dbToGain(42.0f * g + 8.0f);
    if (gain) preClip_.setFrequency(std::clamp(600000.0 / drive_, 1800.0, 20000.0), sampleRate_);
    if (tone) filter_.lowpass(sampleRate_, 700.0 * std::pow(20.0, static_cast<double>(toneKnob_)), 0.6);
    level_ = 0.75f * dbToGain(14.6f * g * g - 20.9f * g + levelDb_ - 8.8f);
}

void Distortion::reset() {
    input_.reset();
    low_.reset();
    mid_.reset();
    dc_.reset();
    preClip_.reset();
    filter_.reset();
    ramp_.jump(level_);
}

// Three passes: the filters into the clipper, the clipper four lanes at a time, the filters after it. Each
// pass keeps its states in registers and does what the per-sample form does, so the result is the same.
void Distortion::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    OnePole input = input_, low = low_, mid = mid_, dc = dc_, preClip = preClip_;
    Biquad filter = filter_;
    const float drive = drive_;
    for (int32_t i = 0; i < n; ++i) {
        const float h = input.highpass(buffer[i]);
        const float a = low.highpass(h);
        const float b = mid.highpass(h);
        buffer[i] = preClip.lowpass((2.5f * b + a) * drive);
    }
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        using namespace lanes;
        const Float4 g = load(buffer + i);
        const Float4 cubic = splat(1.5f) * g - splat(0.5f) * g * g * g;
        const Float4 top = g >= splat(1.0f) ? splat(1.0f) : g <= splat(-1.0f) ? splat(-1.0f) : cubic;
        store(buffer + i, top);
    }
    for (; i < n; ++i) {
        const float g = buffer[i];
        buffer[i] = g >= 1.0f ? 1.0f : g <= -1.0f ? -1.0f : 1.5f * g - 0.5f * g * g * g;
    }
    for (i = 0; i < n; ++i)
        buffer[i] = dc.highpass(filter.process(buffer[i]));
    input_ = input;
    low_ = low;
    mid_ = mid;
    dc_ = dc;
    preClip_ = preClip;
    filter_ = filter;
    ramp_.apply(buffer, n, level_);
}

} // namespace vn

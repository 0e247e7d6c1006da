#include "dsp/Fuzz.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

namespace vn {

namespace {
constexpr float kBias = 0.3f;
} // namespace

void Fuzz::prepare(double rate) {
    sampleRate_ = rate;
    input_.setFrequency(80.0, rate);
    couple1_.setFrequency(100.0, rate);
    couple2_.setFrequency(100.0, rate);
    brightCut_.setFrequency(1100.0, rate);
    interstage_.setFrequency(5000.0, rate);
    top_.setFrequency(3500.0, rate);
    dark_.setFrequency(450.0, rate);
    reset();
}

void Fuzz::setParams(float fuzz, float tone, float levelDb) {
    drive_ = dbToGain(34.0f * fuzz + 14.0f);
    tone_ = tone;
    level_ = 0.8f * dbToGain(levelDb - 12.0f);
}

void Fuzz::reset() {
    input_.reset();
    couple1_.reset();
    couple2_.reset();
    brightCut_.reset();
    interstage_.reset();
    top_.reset();
    dark_.reset();
    ramp_.jump(level_);
}

// Passes over the block: each stage's clipping four lanes at a time, the filters between the stages in
// short loops that keep their states in registers. Every value is what the per-sample form makes of it.
void Fuzz::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    using namespace lanes;
    // The stage's output at rest, taken off so that silence stays silent.
    const float rest = vn::softClip(kBias);
    OnePole input = input_, couple1 = couple1_, couple2 = couple2_, brightCut = brightCut_;
    OnePole interstage = interstage_, top = top_, dark = dark_;
    const float drive = drive_;
    const float darkGain = (1.0f - tone_) * 1.7f, brightGain = tone_ * 1.4f;
    for (int32_t i = 0; i < n; ++i)
        buffer[i] = input.highpass(buffer[i]);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        store(buffer + i, lanes::softClip(load(buffer + i) * splat(drive) + splat(kBias)) - splat(rest));
    for (; i < n; ++i)
        buffer[i] = vn::softClip(buffer[i] * drive + kBias) - rest;
    for (i = 0; i < n; ++i)
        buffer[i] = interstage.lowpass(couple1.highpass(buffer[i]));
    softClipBlock(buffer, n, 6.0f);
    for (i = 0; i < n; ++i) {
        const float hi = top.lowpass(couple2.highpass(buffer[i]));
        buffer[i] = darkGain * dark.lowpass(hi) + brightGain * brightCut.highpass(hi);
    }
    input_ = input;
    couple1_ = couple1;
    couple2_ = couple2;
    brightCut_ = brightCut;
    interstage_ = interstage;
    top_ = top;
    dark_ = dark;
    ramp_.apply(buffer, n, level_);
}

} // namespace vn

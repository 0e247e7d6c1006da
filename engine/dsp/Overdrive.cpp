#include "dsp/Overdrive.h"

#include "dsp/Formulas.h"

#include <cmath>

namespace vn {

void Overdrive::prepare(double rate) {
    sampleRate_ = rate;
    low_.setFrequency(30.0, rate);
    mid_.setFrequency(720.0, rate);
    top_.lowpass(rate, 7500.0, 0.707);
    derive();
    reset();
}

void Overdrive::setParams(float drive, float tone, float levelDb) {
    driveKnob_ = drive;
    toneKnob_ = tone;
    levelDb_ = levelDb;
    derive();
}

void Overdrive::derive() {
    const float d = driveKnob_;
    drive_ = dbToGain(38.0f * d + 6.0f);
    tone_.setFrequency(650.0 * std::pow(11.0, static_cast<double>(toneKnob_)), sampleRate_);
    // Keeps the loudness roughly even across the drive range.
    level_ = 0.9f * dbToGain(11.2f * d * d - 23.6f * d + levelDb_ + 1.4f);
}

void Overdrive::reset() {
    low_.reset();
    mid_.reset();
    tone_.reset();
    top_.reset();
    ramp_.jump(level_);
}

void Overdrive::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    OnePole low = low_, mid = mid_, tone = tone_;
    Biquad top = top_;
    const float drive = drive_;
    for (int32_t i = 0; i < n; ++i) {
        const float h = low.highpass(buffer[i]);
        const float m = mid.highpass(h);
        const float c = 0.55f * softClip(m * drive);
        buffer[i] = top.process(tone.lowpass(h + c));
    }
    low_ = low;
    mid_ = mid;
    tone_ = tone;
    top_ = top;
    ramp_.apply(buffer, n, level_);
}

} // namespace vn

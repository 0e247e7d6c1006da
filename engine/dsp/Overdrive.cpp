#include "dsp/Overdrive.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>

namespace vn {

void Overdrive::prepare(double rate) {
    sampleRate_ = rate;
    low_.setFrequency(30.0, rate);
    mid_.setFrequency(720.0, rate);
    top_.lowpass(rate, 7500.0, 0.707);
    derive(true);
    reset();
}

void Overdrive::setParams(float drive, float tone, float levelDb) {
    if (drive == driveKnob_ && tone == toneKnob_ && levelDb == levelDb_) return;
    const bool toneMoved = !(tone == toneKnob_);
    driveKnob_ = drive;
    toneKnob_ = tone;
    levelDb_ = levelDb;
    derive(toneMoved);
}

// The tone filter is designed again only when asked: it depends on nothing else.
void Overdrive::derive(bool tone) {
    const float d = driveKnob_;
    drive_ = dbToGain(38.0f * d + 6.0f);
    if (tone) tone_.setFrequency(650.0 * std::pow(11.0, static_cast<double>(toneKnob_)), sampleRate_);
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

// In runs of up to 256 samples: the input filters, then the clipper four lanes at a time, then the tone
// filters; each pass keeps its states in registers and does what the per-sample form does, bit for bit.
void Overdrive::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    OnePole low = low_, mid = mid_, tone = tone_;
    Biquad top = top_;
    const float drive = drive_;
    constexpr int32_t kRun = 256;
    float clean[kRun];
    for (int32_t at = 0; at < n; at += kRun) {
        const int32_t m = std::min(kRun, n - at);
        float* x = buffer + at;
        for (int32_t i = 0; i < m; ++i) {
            const float h = low.highpass(x[i]);
            clean[i] = h;
            x[i] = mid.highpass(h);
        }
        int32_t i = 0;
        for (; i + 4 <= m; i += 4) {
            const lanes::Float4 c =
                lanes::splat(0.55f) * lanes::softClip(lanes::load(x + i) * lanes::splat(drive));
            lanes::store(x + i, lanes::load(clean + i) + c);
        }
        for (; i < m; ++i)
            x[i] = clean[i] + 0.55f * softClip(x[i] * drive);
        for (i = 0; i < m; ++i)
            x[i] = top.process(tone.lowpass(x[i]));
    }
    low_ = low;
    mid_ = mid;
    tone_ = tone;
    top_ = top;
    ramp_.apply(buffer, n, level_);
}

} // namespace vn

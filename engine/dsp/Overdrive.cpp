#include "dsp/Overdrive.h"

#include "dsp/Formulas.h"
#include "dsp/PoleLanes.h"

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

// The per-sample form, for what is left after the whole groups of four.
void Overdrive::perSample(float* buffer, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const float h = low_.highpass(buffer[i]);
        const float m = mid_.highpass(h);
        const float c = h + 0.55f * softClip(m * drive_);
        buffer[i] = top_.process(tone_.lowpass(c));
    }
}

// The three one-poles as a pipeline in one four-lane vector, each lane kLag samples behind the one feeding
// it, the clipper working on rows of four between the lanes: what perSample does with them, bit for bit.
// The top low-pass then runs over the block in the biquad's look-ahead form (the same filter within
// rounding). m is a multiple of four, at most kRun.
void Overdrive::pipelined(float* buffer, int32_t m) {
    using namespace lanes;
    constexpr int32_t kLag = 8, kSpan = 2 * kLag;
    const Float4 drive = splat(drive_);
    // Lanes: the input high-pass, the high-pass into the clipper, the tone low-pass; the last is idle.
    PoleLanes poles(low_, mid_, tone_, OnePole{});
    const Mask4 lag{0, kLag, 2 * kLag, 2 * kLag};
    Staging<kRun, kSpan> in, high, mixed;
    for (auto* s : {&in, &high, &mixed})
        s->clearPads(m);
    std::copy(buffer, buffer + m, in.at(0));
    pipeline(m, kSpan, [&](int32_t t, auto edge) {
        const Float4 before = poles.state;
        const Float4 x = load(in.at(t)), h = load(high.at(t - kLag));
        Float4 y0 = x, y1 = h, y2 = load(mixed.at(t - 2 * kLag)), y3{};
        poles.run(y0, y1, y2, y3);
        if constexpr (decltype(edge)::value) poles.state = inBlock(t, lag, m) ? poles.state : before;
        store(high.at(t), x - y0);
        store(mixed.at(t - kLag), h + splat(0.55f) * lanes::softClip((h - y1) * drive));
        const int32_t out = t - kSpan;
        if (out < 0 || out >= m) return;
        store(buffer + out, y2);
    });
    top_.processBlock(buffer, m);
    OnePole spare;
    poles.storeTo(low_, mid_, tone_, spare);
}

void Overdrive::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    for (int32_t at = 0; at < n; at += kRun) {
        const int32_t m = std::min(kRun, n - at);
        const int32_t whole = m & ~3;
        if (whole > 0) pipelined(buffer + at, whole);
        if (whole < m) perSample(buffer + at + whole, m - whole);
    }
    ramp_.apply(buffer, n, level_);
}

} // namespace vn

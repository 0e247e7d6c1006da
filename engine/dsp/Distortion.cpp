#include "dsp/Distortion.h"

#include "dsp/Formulas.h"
#include "dsp/PoleLanes.h"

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

// The per-sample form, for what is left after the whole groups of four.
void Distortion::perSample(float* buffer, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const float h = input_.highpass(buffer[i]);
        const float a = low_.highpass(h);
        const float b = mid_.highpass(h);
        const float g = preClip_.lowpass((2.5f * b + a) * drive_);
        const float c = g >= 1.0f ? 1.0f : g <= -1.0f ? -1.0f : 1.5f * g - 0.5f * g * g * g;
        buffer[i] = dc_.highpass(filter_.process(c));
    }
}

// The four one-poles before the clipper as a pipeline in one four-lane vector, each lane kLag samples
// behind the one feeding it; the mix and the clipper work on rows of four between the lanes, and the
// filter and the DC blocker take each row as it comes out. A group of four samples does what perSample
// does with them, bit for bit. m is a multiple of four, at most kRun.
void Distortion::pipelined(float* buffer, int32_t m) {
    using namespace lanes;
    constexpr int32_t kLag = 8, kSpan = 2 * kLag;
    const Float4 drive = splat(drive_), one = splat(1.0f);
    // Lanes: the input high-pass, the 60 Hz and the 1500 Hz high-passes (both fed by the first), the
    // low-pass into the clipper.
    PoleLanes poles(input_, low_, mid_, preClip_);
    const Mask4 lag{0, kLag, kLag, 2 * kLag};
    Biquad filter = filter_;
    OnePole dc = dc_;
    Staging<kRun, kSpan> in, high, mixed;
    for (auto* s : {&in, &high, &mixed})
        s->clearPads(m);
    std::copy(buffer, buffer + m, in.at(0));
    pipeline(m, kSpan, [&](int32_t t, auto edge) {
        const Float4 before = poles.state;
        const Float4 x = load(in.at(t)), h = load(high.at(t - kLag));
        Float4 y0 = x, y1 = h, y2 = h, g = load(mixed.at(t - 2 * kLag));
        poles.run(y0, y1, y2, g);
        if constexpr (decltype(edge)::value) poles.state = inBlock(t, lag, m) ? poles.state : before;
        store(high.at(t), x - y0);
        store(mixed.at(t - kLag), (splat(2.5f) * (h - y2) + (h - y1)) * drive);
        const int32_t out = t - kSpan;
        if (out < 0 || out >= m) return;
        const Float4 cubic = splat(1.5f) * g - splat(0.5f) * g * g * g;
        const Float4 c = g >= one ? one : g <= -one ? -one : cubic;
        for (int32_t k = 0; k < 4; ++k)
            buffer[out + k] = dc.highpass(filter.process(c[k]));
    });
    poles.storeTo(input_, low_, mid_, preClip_);
    filter_ = filter;
    dc_ = dc;
}

#if VN_HAVE_WIDE
// The same pipeline in one eight-lane vector, where the DC blocker joins the one-poles (the high half's
// first lane), kLag samples behind the filter that feeds it: each lane still does what perSample does, so
// the bits are the same.
VN_WIDE __attribute__((flatten)) void Distortion::pipelinedWide(float* buffer, int32_t m) {
    using namespace lanes;
    constexpr int32_t kLag = 8, kSpan = 3 * kLag;
    const Float4 drive = splat(drive_), one = splat(1.0f);
    OnePole spare[3];
    OnePole* const poles[8] = {&input_, &low_, &mid_, &preClip_, &dc_, &spare[0], &spare[1], &spare[2]};
    PoleLanes8 lanes8(poles);
    const Mask8 lag{0, kLag, kLag, 2 * kLag, 3 * kLag, 3 * kLag, 3 * kLag, 3 * kLag};
    Biquad filter = filter_;
    Staging<kRun, kSpan> in, high, mixed, filtered;
    for (auto* s : {&in, &high, &mixed, &filtered})
        s->clearPads(m);
    std::copy(buffer, buffer + m, in.at(0));
    pipeline(
        m, kSpan, [&](int32_t t, auto edge) __attribute__((always_inline)) {
            const Float8 before = lanes8.state;
            const Float4 x = load(in.at(t)), h = load(high.at(t - kLag)), f = load(filtered.at(t - 3 * kLag));
            Float8 r0 = join(x, f), r1 = join(h, Float4{}), r2 = join(h, Float4{});
            Float8 r3 = join(load(mixed.at(t - 2 * kLag)), Float4{});
            lanes8.run(r0, r1, r2, r3);
            if constexpr (decltype(edge)::value) lanes8.state = inBlock(t, lag, m) ? lanes8.state : before;
            store(high.at(t), x - lowHalf(r0));
            store(mixed.at(t - kLag), (splat(2.5f) * (h - lowHalf(r2)) + (h - lowHalf(r1))) * drive);
            const int32_t clip = t - 2 * kLag;
            if (clip >= 0 && clip < m) {
                const Float4 g = lowHalf(r3);
                const Float4 cubic = splat(1.5f) * g - splat(0.5f) * g * g * g;
                const Float4 c = g >= one ? one : g <= -one ? -one : cubic;
                float* to = filtered.at(clip);
                for (int32_t k = 0; k < 4; ++k)
                    to[k] = filter.process(c[k]);
            }
            const int32_t out = t - kSpan;
            if (out >= 0 && out < m) store(buffer + out, f - highHalf(r0));
        });
    lanes8.storeTo(poles);
    filter_ = filter;
}
#endif

void Distortion::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    for (int32_t at = 0; at < n; at += kRun) {
        const int32_t m = std::min(kRun, n - at);
        const int32_t whole = m & ~3;
#if VN_HAVE_WIDE
        if (whole > 0 && lanes::wide)
            pipelinedWide(buffer + at, whole);
        else
#endif
            if (whole > 0)
            pipelined(buffer + at, whole);
        if (whole < m) perSample(buffer + at + whole, m - whole);
    }
    ramp_.apply(buffer, n, level_);
}

} // namespace vn

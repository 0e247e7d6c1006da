#include "dsp/Fuzz.h"

#include "dsp/Formulas.h"
#include "dsp/PoleLanes.h"

#include <algorithm>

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

// The per-sample form, for what is left after the whole groups of four.
void Fuzz::perSample(float* buffer, int32_t n) {
    const float rest = softClip(kBias);
    const float darkGain = (1.0f - tone_) * 1.7f, brightGain = tone_ * 1.4f;
    for (int32_t i = 0; i < n; ++i) {
        const float h = input_.highpass(buffer[i]);
        const float c = softClip(h * drive_ + kBias) - rest;
        const float e = interstage_.lowpass(couple1_.highpass(c));
        const float k = couple2_.highpass(softClip(6.0f * e));
        const float hi = top_.lowpass(k);
        buffer[i] = darkGain * dark_.lowpass(hi) + brightGain * brightCut_.highpass(hi);
    }
}

// The seven one-poles as a pipeline of two four-lane vectors, each lane kLag samples behind the one feeding
// it; the clippers and high-pass differences work on rows of four samples between the lanes. A group of
// four samples does what perSample does with them, bit for bit. m is a multiple of four, at most kRun.
void Fuzz::pipelined(float* buffer, int32_t m) {
    using namespace lanes;
    constexpr int32_t kLag = 8, kSpan = 5 * kLag;
    const float rest = vn::softClip(kBias);
    const Float4 darkGain = splat((1.0f - tone_) * 1.7f), brightGain = splat(tone_ * 1.4f);
    const Float4 drive = splat(drive_), bias = splat(kBias), restOut = splat(rest), six = splat(6.0f);
    // Lanes: the input high-pass, the first coupling high-pass, the interstage low-pass, the second coupling
    // high-pass; then the top low-pass, the dark low-pass and the bright high-pass (both fed by the top).
    PoleLanes first(input_, couple1_, interstage_, couple2_);
    PoleLanes second(top_, dark_, brightCut_, OnePole{});
    const Mask4 firstLag{0, kLag, 2 * kLag, 3 * kLag}, secondLag{4 * kLag, 5 * kLag, 5 * kLag, 5 * kLag};
    Staging<kRun, kSpan> in, clipped, coupled, driven, high, top;
    for (auto* s : {&in, &clipped, &coupled, &driven, &high, &top})
        s->clearPads(m);
    std::copy(buffer, buffer + m, in.at(0));
    pipeline(m, kSpan, [&](int32_t t, auto edge) {
        const Float4 before1 = first.state, before2 = second.state;
        const Float4 x0 = load(in.at(t)), x1 = load(clipped.at(t - kLag)), x3 = load(driven.at(t - 3 * kLag));
        Float4 y0 = x0, y1 = x1, y2 = load(coupled.at(t - 2 * kLag)), y3 = x3;
        first.run(y0, y1, y2, y3);
        const Float4 hi = load(top.at(t - 5 * kLag));
        Float4 z0 = load(high.at(t - 4 * kLag)), z1 = hi, z2 = hi, z3{};
        second.run(z0, z1, z2, z3);
        if constexpr (decltype(edge)::value) {
            first.state = inBlock(t, firstLag, m) ? first.state : before1;
            second.state = inBlock(t, secondLag, m) ? second.state : before2;
        }
        store(clipped.at(t), lanes::softClip((x0 - y0) * drive + bias) - restOut);
        store(coupled.at(t - kLag), x1 - y1);
        store(driven.at(t - 2 * kLag), lanes::softClip(six * y2));
        store(high.at(t - 3 * kLag), x3 - y3);
        store(top.at(t - 4 * kLag), z0);
        const int32_t out = t - kSpan;
        if (out >= 0 && out < m) store(buffer + out, darkGain * z1 + brightGain * (hi - z2));
    });
    first.storeTo(input_, couple1_, interstage_, couple2_);
    OnePole spare;
    second.storeTo(top_, dark_, brightCut_, spare);
}

#if VN_HAVE_WIDE
// The same pipeline with all seven one-poles in one eight-lane vector (the first four in the low half, the
// top, dark and bright ones in the high half) and both clippers in one: each lane still does what
// perSample does, so the bits are the same.
VN_WIDE __attribute__((flatten)) void Fuzz::pipelinedWide(float* buffer, int32_t m) {
    using namespace lanes;
    constexpr int32_t kLag = 8, kSpan = 5 * kLag;
    const float rest = vn::softClip(kBias);
    const Float4 darkGain = splat((1.0f - tone_) * 1.7f), brightGain = splat(tone_ * 1.4f);
    const Float4 drive = splat(drive_), bias = splat(kBias), restOut = splat(rest), six = splat(6.0f);
    OnePole spare;
    OnePole* const poles[8] = {&input_, &couple1_, &interstage_, &couple2_,
                               &top_,   &dark_,    &brightCut_,  &spare};
    PoleLanes8 lanes8(poles);
    const Mask8 lag{0, kLag, 2 * kLag, 3 * kLag, 4 * kLag, 5 * kLag, 5 * kLag, 5 * kLag};
    Staging<kRun, kSpan> in, clipped, coupled, driven, high, top;
    for (auto* s : {&in, &clipped, &coupled, &driven, &high, &top})
        s->clearPads(m);
    std::copy(buffer, buffer + m, in.at(0));
    pipeline(
        m, kSpan, [&](int32_t t, auto edge) __attribute__((always_inline)) {
            const Float8 before = lanes8.state;
            const Float4 x0 = load(in.at(t)), x1 = load(clipped.at(t - kLag)),
                         x3 = load(driven.at(t - 3 * kLag));
            const Float4 hi = load(top.at(t - 5 * kLag));
            Float8 r0 = join(x0, load(high.at(t - 4 * kLag))), r1 = join(x1, hi);
            Float8 r2 = join(load(coupled.at(t - 2 * kLag)), hi), r3 = join(x3, Float4{});
            lanes8.run(r0, r1, r2, r3);
            if constexpr (decltype(edge)::value) lanes8.state = inBlock(t, lag, m) ? lanes8.state : before;
            const Float4 y0 = lowHalf(r0), y1 = lowHalf(r1), y2 = lowHalf(r2), y3 = lowHalf(r3);
            const Float4 z0 = highHalf(r0), z1 = highHalf(r1), z2 = highHalf(r2);
            const Float8 shaped = lanes::softClip(join((x0 - y0) * drive + bias, six * y2));
            store(clipped.at(t), lowHalf(shaped) - restOut);
            store(coupled.at(t - kLag), x1 - y1);
            store(driven.at(t - 2 * kLag), highHalf(shaped));
            store(high.at(t - 3 * kLag), x3 - y3);
            store(top.at(t - 4 * kLag), z0);
            const int32_t out = t - kSpan;
            if (out >= 0 && out < m) store(buffer + out, darkGain * z1 + brightGain * (hi - z2));
        });
    lanes8.storeTo(poles);
}
#endif

void Fuzz::process(float* buffer, int32_t n) {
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

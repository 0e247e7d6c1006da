#include "dsp/Boost.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

namespace vn {
namespace {

using Double4 = linearSteps::Double4;

using Float4 = linearSteps::Float4;

// The outputs rounded to float, then scaled.
template <bool kWide>
[[gnu::always_inline]] inline void shelvesRun(const LinearSteps<4>& t, Double4& state, float* buffer,
                                              int32_t n, float scale) {
    const Float4 gain = Float4{scale, scale, scale, scale};
    linearSteps::run<kWide>(t, state, buffer, n, [buffer, gain](int32_t i, Double4 lo, Double4 hi) {
        linearSteps::store(buffer + i, lo, hi, gain);
    });
}

void shelvesPlain(const LinearSteps<4>& t, Double4& state, float* buffer, int32_t n, float scale) {
    shelvesRun<false>(t, state, buffer, n, scale);
}

#if VN_HAVE_WIDE
VN_WIDE void shelvesWide(const LinearSteps<4>& t, Double4& state, float* buffer, int32_t n, float scale) {
    shelvesRun<true>(t, state, buffer, n, scale);
}
#endif

} // namespace

void Boost::prepare(double rate) {
    sampleRate_ = rate;
    derive(true);
    reset();
}

void Boost::setParams(float gainDb, float tone) {
    if (gainDb == gainDb_ && tone == tone_) return;
    const bool toneMoved = !(tone == tone_);
    gainDb_ = gainDb;
    tone_ = tone;
    derive(toneMoved);
}

// The shelves are designed again only when the tone moved.
void Boost::derive(bool tone) {
    if (tone) {
        lowShelf_.lowShelf(sampleRate_, 420.0, 0.7, -14.0 * tone_);
        highShelf_.highShelf(sampleRate_, 2400.0, 0.7, 5.0 * tone_);
        const Biquad& l = lowShelf_;
        const Biquad& h = highShelf_;
        // Each shelf in transposed direct form II, the low one feeding the high one.
        shelves_.design([&](auto* s, auto x) {
            const auto y = l.b0 * x + s[0];
            s[0] = l.b1 * x - l.a1 * y + s[1];
            s[1] = l.b2 * x - l.a2 * y;
            const auto z = h.b0 * y + s[2];
            s[2] = h.b1 * y - h.a1 * z + s[3];
            s[3] = h.b2 * y - h.a2 * z;
            return z;
        });
    }
    level_ = dbToGain(gainDb_);
}

void Boost::reset() {
    lowShelf_.reset();
    highShelf_.reset();
    ramp_.jump(level_);
}

void Boost::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    // Both shelves as one system, eight samples a step; what is left one sample at a time. A steady level
    // is applied as the samples leave the shelves; a moving one ramps over the whole buffer.
    const bool steady = ramp_.gain == level_;
    const float scale = steady ? level_ : 1.0f;
    double state[4] = {lowShelf_.s1, lowShelf_.s2, highShelf_.s1, highShelf_.s2};
    const int32_t whole = n & ~7;
    if (whole > 0) {
        Double4 s{state[0], state[1], state[2], state[3]};
#if VN_HAVE_WIDE
        if (lanes::wide)
            shelvesWide(shelves_, s, buffer, whole, scale);
        else
#endif
            shelvesPlain(shelves_, s, buffer, whole, scale);
        for (int k = 0; k < 4; ++k)
            state[k] = s[k];
    }
    for (int32_t i = whole; i < n; ++i)
        buffer[i] = static_cast<float>(shelves_.sample(state, buffer[i])) * scale;
    lowShelf_.s1 = state[0];
    lowShelf_.s2 = state[1];
    highShelf_.s1 = state[2];
    highShelf_.s2 = state[3];
    if (!steady) ramp_.apply(buffer, n, level_);
}

} // namespace vn

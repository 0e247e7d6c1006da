#include "dsp/Distortion.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vn {
namespace {

using Double4 = linearSteps::Double4;
using lanes::Float4;

template <class V> [[gnu::always_inline]] inline V clip(V g, V one) {
    const V cubic = 1.5f * g - 0.5f * g * g * g;
    return g >= one ? one : g <= -one ? -one : cubic;
}

float clip(float g) {
    return g >= 1.0f ? 1.0f : g <= -1.0f ? -1.0f : 1.5f * g - 0.5f * g * g * g;
}

// The front system and the clipper over the block, then the back system, its outputs rounded to float and
// scaled: n a multiple of eight.
template <bool kWide>
[[gnu::always_inline]] inline void passes(const LinearSteps<4>& front, Double4& frontState,
                                          const LinearSteps<3>& back, Double4& backState, float* buffer,
                                          int32_t n, float scale) {
    linearSteps::run<kWide>(front, frontState, buffer, n, [buffer](int32_t i, Double4 lo, Double4 hi) {
        const Float4 a = __builtin_convertvector(lo, Float4), b = __builtin_convertvector(hi, Float4);
        lanes::store(buffer + i, clip(__builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7),
                                      lanes::splatOf<lanes::Float8>(1.0f)));
    });
    const Float4 gain = Float4{scale, scale, scale, scale};
    linearSteps::run<kWide>(back, backState, buffer, n, [buffer, gain](int32_t i, Double4 lo, Double4 hi) {
        linearSteps::store(buffer + i, lo, hi, gain);
    });
}

void passesPlain(const LinearSteps<4>& front, Double4& frontState, const LinearSteps<3>& back,
                 Double4& backState, float* buffer, int32_t n, float scale) {
    passes<false>(front, frontState, back, backState, buffer, n, scale);
}

#if VN_HAVE_WIDE
VN_WIDE void passesWide(const LinearSteps<4>& front, Double4& frontState, const LinearSteps<3>& back,
                        Double4& backState, float* buffer, int32_t n, float scale) {
    passes<true>(front, frontState, back, backState, buffer, n, scale);
}
#endif

} // namespace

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
    if (gain) {
        preClip_.setFrequency(std::clamp(600000.0 / drive_, 1800.0, 20000.0), sampleRate_);
        const float cIn = input_.coeff, cLow = low_.coeff, cMid = mid_.coeff, cPre = preClip_.coeff;
        const float drive = drive_;
        // The input high-pass feeds the 60 Hz and the 1500 Hz high-passes, their mix the low-pass.
        front_.design([=](auto* s, auto x) {
            s[0] += (x - s[0]) * cIn;
            const auto h = x - s[0];
            s[1] += (h - s[1]) * cLow;
            s[2] += (h - s[2]) * cMid;
            const auto u = (2.5f * (h - s[2]) + (h - s[1])) * drive;
            s[3] += (u - s[3]) * cPre;
            return s[3];
        });
    }
    if (tone) {
        filter_.lowpass(sampleRate_, 700.0 * std::pow(20.0, static_cast<double>(toneKnob_)), 0.6);
        const Biquad& f = filter_;
        const float cDc = dc_.coeff;
        back_.design([=](auto* s, auto x) {
            const auto y = f.b0 * x + s[0];
            s[0] = f.b1 * x - f.a1 * y + s[1];
            s[1] = f.b2 * x - f.a2 * y;
            s[2] += (y - s[2]) * cDc;
            return y - s[2];
        });
    }
    level_ = 0.75f * dbToGain(14.6f * g * g - 20.9f * g + levelDb_ - 8.8f);
}

void Distortion::reset() {
    std::fill(std::begin(frontState_), std::end(frontState_), 0.0);
    std::fill(std::begin(backState_), std::end(backState_), 0.0);
    ramp_.jump(level_);
}

// Eight samples a step through the front system, the clipper and the back system; what is left one
// sample at a time by the same systems' per-sample forms. A steady level is applied as the samples leave
// the back system; a moving one ramps over the whole buffer.
void Distortion::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    const bool steady = ramp_.gain == level_;
    const float scale = steady ? level_ : 1.0f;
    const int32_t whole = n & ~7;
    if (whole > 0) {
        Double4 front{frontState_[0], frontState_[1], frontState_[2], frontState_[3]};
        Double4 back{backState_[0], backState_[1], backState_[2], 0.0};
#if VN_HAVE_WIDE
        if (lanes::wide)
            passesWide(front_, front, back_, back, buffer, whole, scale);
        else
#endif
            passesPlain(front_, front, back_, back, buffer, whole, scale);
        for (int k = 0; k < 4; ++k)
            frontState_[k] = front[k];
        for (int k = 0; k < 3; ++k)
            backState_[k] = back[k];
    }
    for (int32_t i = whole; i < n; ++i) {
        const float c = clip(static_cast<float>(front_.sample(frontState_, buffer[i])));
        buffer[i] = static_cast<float>(back_.sample(backState_, c)) * scale;
    }
    if (!steady) ramp_.apply(buffer, n, level_);
}

} // namespace vn

#include "dsp/Wah.h"

#include "dsp/Approx.h"
#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vn {

void Wah::prepare(double rate) {
    sampleRate_ = rate;
    positionCoeff_ = smoothingCoeff(0.020, rate);
    envAttack_ = smoothingCoeff(0.004, rate);
    envRelease_ = smoothingCoeff(0.140, rate);
    designedK_ = -1.0f; // the kept design belongs to the old rate
    reset();
}

void Wah::setParams(int32_t mode, float position, float sens, float reso) {
    mode_ = mode;
    target_ = position;
    sensitivity_ = dbToGain(34.0f * sens + 8.0f);
    damping_ = 1.0f / (8.0f * reso + 2.0f);
}

void Wah::reset() {
    state1_ = state2_ = 0.0f;
    envelope_ = 0.0f;
    countdown_ = 0;
    position_ = target_;
}

// The power and the tangent by short series in double instead of the library's calls: each within a
// unit or so in the last place of a double, so the float the tangent rounds to is the library's.
// Positions beyond -4 .. 4 (or NaN) and centres above a quarter of the rate go to the library.
float Wah::tangent(float p, double rate) {
    const auto library = [&] {
        const double fc = std::min(380.0 * std::pow(2300.0 / 380.0, static_cast<double>(p)), 0.48 * rate);
        return static_cast<float>(std::tan(kPi * fc / rate));
    };
    if (!(std::fabs(p) <= 4.0f)) return library();
    // (2300 / 380)^p = 2^(p log2(2300 / 380)), the logarithm in two parts (the first exact times p),
    // the whole power of two split off by the 1.5 * 2^52 trick, the rest by its Taylor series.
    const double q = p;
    const double high = q * 2.597562551498413;
    const double n = (high + 6755399441055744.0) - 6755399441055744.0;
    const double t = ((high - n) + q * -1.399762342642067e-08) * 0.6931471805599453;
    double e;
    approx::expSeries13(t, e);
    const uint64_t bits = static_cast<uint64_t>(static_cast<int64_t>(n) + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    const double fc = std::min(380.0 * (e * scale), 0.48 * rate);
    const double d = kPi * fc / rate;
    if (!(d <= 0.785398163397448)) return library();
    double tn;
    approx::tanRational(d, tn);
    return static_cast<float>(tn);
}

// Centre 380 Hz at p = 0 to 2300 Hz at p = 1; make-up 7 dB at the heel falling to 3 dB at the toe.
const Wah::Coeffs& Wah::design(float p) {
    if (p == designedP_ && damping_ == designedK_) return coeffs_;
    const float g = tangent(p, sampleRate_);
    const float k = damping_;
    coeffs_.c1 = 1.0f / (1.0f + g * (g + k));
    coeffs_.c2 = g * coeffs_.c1;
    coeffs_.c3 = g * coeffs_.c2;
    coeffs_.outputGain = dbToGain(7.0f - 4.0f * p);
    designedP_ = p;
    designedK_ = k;
    return coeffs_;
}

void Wah::process(float* buffer, int32_t n) {
    const bool autoMode = mode_ == kAuto;
    const float k2 = 2.0f * damping_, target = target_, sensitivity = sensitivity_;
    const float positionCoeff = positionCoeff_, attack = envAttack_, release = envRelease_;
    float env = envelope_, pos = position_;
    float s1 = state1_, s2 = state2_;
    int32_t countdown = countdown_;
    Coeffs c = coeffs_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = buffer[i];
        const float level = std::fabs(x);
        env += (level - env) * (level > env ? attack : release);
        pos += (target - pos) * positionCoeff;
        if (countdown == 0) {
            c = design(autoMode ? std::min(env * sensitivity, 1.0f) : pos);
            countdown = 7;
        } else {
            --countdown;
        }
        const float d = x - s2;
        const float band = c.c1 * s1 + c.c2 * d;
        const float low = s2 + c.c2 * s1 + c.c3 * d;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        // The band-pass at +6 dB with a little of the low-pass under it.
        buffer[i] = (k2 * band + 0.15f * low) * c.outputGain;
    }
    envelope_ = env;
    position_ = pos;
    state1_ = s1;
    state2_ = s2;
    countdown_ = countdown;
}

} // namespace vn

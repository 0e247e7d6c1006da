#include "dsp/Biquad.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace vn {
namespace {

struct Prewarp {
    double cosw = 0, alpha = 0;
    bool ok = false;
};

Prewarp prewarp(double fs, double f, double q) {
    Prewarp p;
    if (!std::isfinite(fs) || !std::isfinite(f) || !std::isfinite(q) || fs <= 0) return p;
    f = std::clamp(f, 5.0, 0.48 * fs);
    q = std::max(q, 0.05);
    const double w0 = 2.0 * kPi * f / fs;
    p.cosw = std::cos(w0);
    p.alpha = std::sin(w0) / (2.0 * q);
    p.ok = true;
    return p;
}

} // namespace

void Biquad::store(double nb0, double nb1, double nb2, double a0, double na1, double na2) {
    const double c[5] = {nb0 / a0, nb1 / a0, nb2 / a0, na1 / a0, na2 / a0};
    for (double v : c)
        if (!std::isfinite(v)) return;
    b0 = c[0];
    b1 = c[1];
    b2 = c[2];
    a1 = c[3];
    a2 = c[4];
}

void Biquad::lowpass(double fs, double f, double q) {
    const Prewarp p = prewarp(fs, f, q);
    if (!p.ok) return;
    const double b = 1.0 - p.cosw;
    store(b / 2, b, b / 2, 1 + p.alpha, -2 * p.cosw, 1 - p.alpha);
}

void Biquad::highpass(double fs, double f, double q) {
    const Prewarp p = prewarp(fs, f, q);
    if (!p.ok) return;
    const double b = 1.0 + p.cosw;
    store(b / 2, -b, b / 2, 1 + p.alpha, -2 * p.cosw, 1 - p.alpha);
}

void Biquad::lowShelf(double fs, double f, double q, double gainDb) {
    const Prewarp p = prewarp(fs, f, q);
    if (!p.ok || !std::isfinite(gainDb)) return;
    const double A = std::pow(10.0, gainDb / 40.0);
    const double k = 2.0 * std::sqrt(A) * p.alpha;
    const double c = p.cosw;
    store(A * ((A + 1) - (A - 1) * c + k), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - k),
          (A + 1) + (A - 1) * c + k, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - k);
}

void Biquad::highShelf(double fs, double f, double q, double gainDb) {
    const Prewarp p = prewarp(fs, f, q);
    if (!p.ok || !std::isfinite(gainDb)) return;
    const double A = std::pow(10.0, gainDb / 40.0);
    const double k = 2.0 * std::sqrt(A) * p.alpha;
    const double c = p.cosw;
    store(A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - k),
          (A + 1) - (A - 1) * c + k, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - k);
}

void Biquad::peak(double fs, double f, double q, double gainDb) {
    const Prewarp p = prewarp(fs, f, q);
    if (!p.ok || !std::isfinite(gainDb)) return;
    const double A = std::pow(10.0, gainDb / 40.0);
    store(1 + p.alpha * A, -2 * p.cosw, 1 - p.alpha * A, 1 + p.alpha / A, -2 * p.cosw, 1 - p.alpha / A);
}

double Biquad::magnitude(double fs, double f) const {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    const std::complex<double> z2 = z1 * z1;
    return std::abs(b0 + b1 * z1 + b2 * z2) / std::abs(1.0 + a1 * z1 + a2 * z2);
}

} // namespace vn

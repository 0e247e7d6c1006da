/*
 * The chroma analysis compares vectors from normalized() by dot product. None of their elements is
 * negative and their length is 1, so the result runs from 0 for nothing shared to 1 for the same
 * shape.
 */
#include "analysis/Helpers.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>

namespace vn {

std::vector<float> hann(int32_t n) {
    std::vector<float> w(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i)
        w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * i / n));
    return w;
}

float median(std::vector<float>& values) {
    if (values.empty()) return 0.0f;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

Chroma normalized(const Chroma& a) {
    const float lowest = *std::min_element(a.begin(), a.end());
    Chroma out{};
    double norm = 0.0;
    for (size_t i = 0; i < 12; ++i) {
        out[i] = a[i] - lowest;
        norm += double(out[i]) * out[i];
    }
    norm = std::sqrt(norm);
    // Twelve equal values leave a norm of 0, and the negated test also catches NaN, so neither
    // reaches the division.
    if (!(norm > 0.0)) return Chroma{};
    for (float& v : out)
        v = static_cast<float>(v / norm);
    return out;
}

} // namespace vn

#include "stems/StemMix.h"

#include <algorithm>

namespace fv::StemMix {
namespace {

// Clamped first (the same result as clamping the rounded value), then rounded half away from zero by
// truncating and looking at the exact remainder: compares and conversions without branches, which the
// compiler turns into vector code (see this file's flags in Model/CMakeLists.txt). NaN becomes 0.
inline int16_t rounded(float v) {
    v = v == v ? v : 0.0f;
    v = std::min(std::max(v, -32768.0f), 32767.0f);
    const auto whole = static_cast<int32_t>(v);
    const float rest = v - static_cast<float>(whole);
    const int32_t up = rest >= 0.5f;
    const int32_t down = rest <= -0.5f;
    return static_cast<int16_t>(whole + up - down);
}

void cutSamples(int16_t* __restrict out, const int16_t* __restrict in, size_t count, float factor) {
    for (size_t i = 0; i < count; ++i)
        out[i] = rounded(static_cast<float>(out[i]) - static_cast<float>(in[i]) * factor);
}

void scaleSamples(int16_t* __restrict out, const float* __restrict in, size_t count, float scale) {
    for (size_t i = 0; i < count; ++i)
        out[i] = rounded(in[i] * scale);
}

} // namespace

void cut(std::span<int16_t> mix, std::span<const int16_t> stem, float factor) {
    if (!(factor > 0) || stem.size() != mix.size() || mix.empty()) return;
    cutSamples(mix.data(), stem.data(), mix.size(), factor);
}

void toSamples(std::span<const float> in, float scale, std::span<int16_t> out) {
    scaleSamples(out.data(), in.data(), std::min(in.size(), out.size()), scale);
}

} // namespace fv::StemMix

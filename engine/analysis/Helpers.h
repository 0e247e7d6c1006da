// Small helpers the offline analyses share.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vn {

using Chroma = std::array<float, 12>;

// Periodic Hann window of n points: 0.5 - 0.5 cos(2 pi i / n), w[0] = 0 and no second zero. n >= 1.
std::vector<float> hann(int32_t n);

// The element a partial sort puts at index size / 2 (the upper middle for an even size); 0 when empty.
// Reorders `values`.
float median(std::vector<float>& values);

// Shifts the smallest element to 0, then scales to unit Euclidean length; twelve zeros when nothing is
// left.
Chroma normalized(const Chroma& a);

} // namespace vn

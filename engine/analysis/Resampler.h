// Sample-rate conversion of whole buffers with a Kaiser-windowed sinc.
#pragma once

#include <cstdint>

namespace vn {

// Converts interleaved `input` at `inputRate` into `outputFrames` frames of `output` at `outputRate`.
// The band is cut at 0.97 of the lower Nyquist frequency (the kernel's -6 dB point). Only the first
// eight channels are written; invalid arguments (missing buffers, counts or rates that are not finite
// and above 0) leave the output untouched.
void resample(const float* input, int64_t inputFrames, double inputRate, float* output, int64_t outputFrames,
              double outputRate, int32_t channels);

} // namespace vn

// Extraction of the centre-panned, sustained part of a stereo track.
#pragma once

#include "vn_engine.h"

#include <cstdint>

namespace vn {

// Writes the centred, held part of interleaved stereo `samples` into `out` (room for `frames` stereo
// frames; both channels get the same signal). Returns 1 when done; 0 when the input is unusable, the
// band is empty or `progress` answered 0; -1 when left and right practically do not differ (the output
// is then silence). Frames not reached stay zero.
int32_t separateCenter(const int16_t* samples, int64_t frames, double rate, int16_t* out,
                       vn_progress_fn progress, void* context);

} // namespace vn

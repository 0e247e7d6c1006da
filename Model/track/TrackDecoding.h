// A backing track decoded into what the engine, the stem separators and the chord finder play from:
// interleaved 16-bit stereo, at most 20 minutes of the file.
#pragma once

#include "track/AudioReader.h"

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

namespace fv {

struct DecodedTrack {
    std::vector<int16_t> samples; // left, right, left, right, ...
    double rate = 0;
};

inline constexpr double kMaxTrackSeconds = 1200;
inline constexpr int kTrackBlockFrames = 65536;

// One float sample as a 16-bit one: scaled by 32,767 and truncated toward zero inside (-1, 1); -32,767 at
// or below -1; 32,767 at or above 1 and for NaN.
inline int16_t trackSample(float v) {
    if (v > -1.0f && v < 1.0f) return static_cast<int16_t>(v * 32767.0f);
    return v <= -1.0f ? int16_t(-32767) : int16_t(32767);
}

// Reads the rest of `reader` in blocks of at most 65,536 frames through one buffer: channel 0 on the
// left, channel 1 on the right (channel 0 again for a mono file), channels after the second ignored. A
// read error drops what was read; no frame at all is the corrupt-file error. `stop`, when given, is asked
// before every block; its true answer ends the reading with the unreadable error "cancelled".
std::variant<DecodedTrack, DecodeError> decodeTrack(AudioReader& reader,
                                                    const std::function<bool()>& stop = {});

} // namespace fv

// Audio files made by the tests themselves, through FFmpeg's muxers and encoders.
#pragma once

#include <QString>

#include <functional>

namespace fixtures {

struct AudioSpec {
    const char* container; // FFmpeg muxer name: "wav", "flac", "ipod", ...
    const char* codec;     // encoder name: "pcm_f32le", "flac", "aac", ...
    int rate = 48000;
    int channels = 2;
    double seconds = 1.0;
};

// Writes `spec.seconds` of `sample(frame, channel)` to `path`; false when FFmpeg refused.
bool writeAudio(const QString& path, const AudioSpec& spec, const std::function<float(long, int)>& sample);

} // namespace fixtures

// A decoded backing track.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace fv {

// The decoded audio of a backing track. The model holds it by shared pointer and replaces the pointer for
// every new decoding, so comparing pointers tells whether the track changed. Never changed once made, so
// it may be read from any thread.
struct TrackAudio {
    QString path;
    std::vector<int16_t> samples; // interleaved stereo
    double rate = 48000;
    // Seconds of the file before the decoded audio starts (a kept trim's start); positions in the decoded
    // audio plus this are times in the file.
    double offset = 0;

    int64_t frames() const { return static_cast<int64_t>(samples.size() / 2); }
};

} // namespace fv

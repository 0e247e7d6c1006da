// Writing 16-bit audio into any file FFmpeg can make: the container is picked from the file name's
// extension and the audio goes in with that container's own audio codec.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace fv {

struct AudioWriteFailure {
    // False when the container, codec or file could not be made: nothing was written.
    bool opened = false;
    QString description; // FFmpeg's words, when it had any
};

// Writes interleaved 16-bit `samples` of `channels` channels at `rate`. A name whose extension FFmpeg
// does not know, or whose container holds no audio, fails unopened.
std::optional<AudioWriteFailure> writeAudioFile(const QString& path, std::span<const int16_t> samples,
                                                int channels, int rate);

} // namespace fv

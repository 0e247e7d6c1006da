// A decoded backing track.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace fv {

// The decoded audio of a backing track. The model holds it by shared pointer and replaces the pointer for
// every new decoding, so comparing pointers tells whether the track changed. Never changed once made, so
// it may be read from any thread.
struct TrackAudio {
    QString path;
    // The whole decoded file (at most its first 20 minutes), shared with the engine, the stem mix and the
    // trim editor rather than copied.
    std::shared_ptr<const std::vector<int16_t>> file;
    // What plays: the kept stretch of `file` (all of it without a kept trim), interleaved stereo.
    std::span<const int16_t> samples;
    double rate = 48000;
    // Seconds of the file before the decoded audio starts (a kept trim's start); positions in the decoded
    // audio plus this are times in the file.
    double offset = 0;
    // The file's size and modification time (ms since 1970) as it was decoded: a later load of the file
    // unchanged (the same track after the trim editor, with another kept trim) takes `file` again rather
    // than decode it anew.
    struct Stamp {
        qint64 size = -1;
        qint64 modified = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp;

    int64_t frames() const { return static_cast<int64_t>(samples.size() / 2); }
    // Takes `whole` as the file, all of it played.
    void hold(std::vector<int16_t> whole) {
        file = std::make_shared<const std::vector<int16_t>>(std::move(whole));
        samples = *file;
    }
};

} // namespace fv

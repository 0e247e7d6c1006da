// A decoded backing track and the chords found in it.
#pragma once

#include "notation/Chord.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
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

// The chords heard in a track, bar by bar.
struct ChordSuggestion {
    struct Bar {
        double start = 0; // seconds into the decoded audio
        double end = 0;
        std::vector<Chord> chords; // at most two, in the order they sound
    };
    std::vector<Bar> bars;

    // Answers whether to go on; given fractions from 0 to 1.
    using Progress = std::function<bool(double fraction)>;

    // Runs the engine's offline chord analysis on the calling thread. None when the analysis fails or
    // `progress` answered stop.
    static std::optional<ChordSuggestion> detect(const TrackAudio& audio, const Progress& progress);
};

} // namespace fv

// Songs the developer tools are tried on, written by the tests with the program's own WAV writer.
#pragma once

#include <QString>

namespace fixtures {

struct StrummedSong {
    double seconds = 30;
    int rate = 44100;
    // Both channels alike: nothing stands apart from the centre.
    bool mono = false;
    // The same length of silence.
    bool silent = false;
};

// A 16-bit stereo song at 100 bpm in 4/4 from 0.3 s: C, Am, F and G a bar each, strummed on every beat
// by a guitar panned left and answered by one panned right, a click on every beat, and a lead line of
// chord tones in the centre. False when the file could not be written.
bool writeStrummedSong(const QString& path, const StrummedSong& song = {});

// The beat and the bar of that song, in seconds, and where its first bar starts.
inline constexpr double kSongBeat = 0.6;
inline constexpr double kSongBar = 2.4;
inline constexpr double kSongStart = 0.3;

} // namespace fixtures

// One plain value model for every Guitar Pro format: what a chord-and-tab sheet needs of a score.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fv {

// One note on one string.
struct GPNote {
    enum class Slide { toNext, outDown, outUp, inFromBelow, inFromAbove };

    int string = 0; // 1-based; 1 is the first entry of the track's `strings`
    int fret = 0;   // 0 = open string
    bool tied = false;
    bool dead = false;
    bool ghost = false;
    bool legato = false; // hammer-on or pull-off to the next note
    std::optional<Slide> slide;
    std::optional<double> bend; // semitones; 0 is a bend of no height
    bool release = false;
    bool vibrato = false;
    bool harmonic = false;
    bool tapped = false;
    bool palmMute = false;
    bool letRing = false;

    bool operator==(const GPNote&) const = default;
};

// One rhythmic event of the voice kept for a track.
struct GPBeat {
    double duration = 1;       // quarter notes, dots and tuplets applied
    std::vector<GPNote> notes; // ordered by string number; empty for a rest
    std::optional<std::string> chord;
    std::optional<std::string> text;

    bool operator==(const GPBeat&) const = default;
};

// Bar properties shared by all tracks.
struct GPBarHeader {
    int numerator = 4;
    int denominator = 4;
    bool repeatOpen = false;
    int repeatCount = 0;      // 0, or the total number of plays of the passage this bar closes (>= 2)
    std::vector<int> endings; // alternate-ending numbers, 1 = first ending
    std::optional<std::string> marker;

    bool operator==(const GPBarHeader&) const = default;
};

struct GPTrack {
    std::string name;
    std::vector<int> strings; // open-string MIDI notes; element 0 is string 1 (normally the highest)
    int capo = 0;
    bool isPercussion = false;
    std::vector<std::vector<GPBeat>> bars; // per bar of the song, the kept voice's beats

    bool operator==(const GPTrack&) const = default;

    // Some beat of some bar carries a chord name.
    bool hasChords() const;
};

struct GPSong {
    std::string title;
    std::string artist;
    std::string album;
    double tempo = 120; // quarter notes per minute
    std::vector<GPBarHeader> bars;
    std::vector<GPTrack> tracks; // every track has exactly bars.size() bars

    bool operator==(const GPSong&) const = default;

    // Indices, ascending, of the tracks that are not percussion and have 3 to 12 strings.
    std::vector<int> fretted() const;
    // The first fretted track that plays a note; else the first fretted track; none without one.
    std::optional<int> defaultTrack() const;
};

} // namespace fv

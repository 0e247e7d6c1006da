// The chords and tempo heard in a backing track, bar by bar, as offered for review: their progression
// text, and the same music read at half and double time.
#pragma once

#include "notation/Chord.h"
#include "track/TrackAudio.h"

#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fv {

struct ChordSuggestion {
    struct Bar {
        double start = 0; // seconds into the decoded audio
        double end = 0;
        std::vector<Chord> chords; // in the order they sound, spread evenly over the bar; may be empty
        bool operator==(const Bar&) const = default;
    };

    QUuid id = QUuid::createUuid(); // new for every suggestion; its half and double time keep it
    QString trackPath;
    QString trackName; // the file's name without its extension
    double bpm = 0;
    int beatsPerBar = 4;
    std::vector<Bar> bars;
    double tuningCents = 0; // the recording against concert pitch

    // Same suggestion, same bars, same tempo.
    bool operator==(const ChordSuggestion& other) const {
        return id == other.id && bars == other.bars && bpm == other.bpm;
    }

    // Answers whether to go on; given fractions from 0 to 1.
    using Progress = std::function<bool(double fraction)>;

    // Runs the engine's offline chord analysis on the calling thread. None when the analysis fails,
    // `progress` answered stop, or no bar holds a chord.
    static std::optional<ChordSuggestion> detect(const TrackAudio& audio, const Progress& progress);

    // What the analysis reports, read out of the engine.
    struct Analysis {
        struct Bar {
            double start = 0;
            double end = 0;
            int chordCount = 0;
            std::array<int, 2> roots{};     // pitch classes
            std::array<int, 2> qualities{}; // 0 major, 1 m, 2 7, 3 maj7, 4 m7; any other major
        };
        double bpm = 0;
        int beatsPerBar = 4;
        bool flats = false;
        double tuningCents = 0;
        std::vector<Bar> bars;
    };
    // The suggestion an analysis of the track at `path` gives: at most two chords a bar, spelled with the
    // analysis's flats, the empty bars at both ends dropped. None when no bar holds a chord.
    static std::optional<ChordSuggestion> from(const Analysis& analysis, const QString& path);

    // The bars as progression text: a bar's chords joined by spaces, "%" for a bar that repeats the last
    // bar with chords (and for an empty bar after one), four bars a line joined by " | ".
    std::string text() const;
    // The same music read at half time: bars merged in pairs, the tempo halved.
    ChordSuggestion halved() const;
    // The same music read at double time: every bar cut at its middle, the tempo doubled.
    ChordSuggestion doubled() const;
    // The start of every bar.
    std::vector<double> barTimes() const;
};

} // namespace fv

// Tuning, tempo, beats, metre, key spelling and bar chords of a whole decoded track.
#pragma once

#include "analysis/Helpers.h"
#include "vn_engine.h"

#include <cstdint>
#include <vector>

namespace vn {

// One analysed bar, the same record the C interface hands out.
using ChordBar = vn_chord_bar;

struct ChordAnalysis {
    double bpm = 0;            // (beats - 1) x 60 / (last beat - first beat)
    int32_t beatsPerBar = 4;   // 4 or 3
    int32_t flats = 0;         // the key is spelled with flats
    double tuning = 0;         // cents, -50 <= tuning < 50
    std::vector<double> beats; // seconds from the start of the track
    std::vector<ChordBar> bars;
};

// Per-frame features of the mono analysis signal.
struct Features {
    double rate = 0;            // analysis rate of the mono signal
    std::vector<Chroma> treble; // per chroma frame: pitch-class energy of the bins from 98 Hz up
    std::vector<Chroma> bass;   // per chroma frame: pitch-class energy of the bins below 262 Hz
    std::vector<float> rms;     // per chroma frame
    std::vector<float> onset;   // per onset frame, normalised
    double tuning = 0;          // cents
};

// Chroma frames: 4096 points at a hop of 512; onset frames: 1024 points at a hop of 128.
inline constexpr int32_t kChromaSize = 4096;
inline constexpr int32_t kChromaHop = 512;
inline constexpr int32_t kOnsetSize = 1024;
inline constexpr int32_t kOnsetHop = 128;

// Analyses interleaved stereo 16-bit `samples`. Resets `out`, fills it and returns true when at least
// one bar came out. False for an empty input, a rate that is not finite and above 0, a track too short
// to find a tempo, too few beats, no complete bar, or a progress call (other than the last, at 1.0)
// answering 0. Runs on the calling thread.
bool analyzeChords(const int16_t* samples, int64_t frames, double rate, ChordAnalysis& out,
                   vn_progress_fn progress, void* context);

// The tuning, chroma and onset passes over the mono signal at `rate`. False when `progress` stops it.
bool extractFeatures(const std::vector<float>& mono, double rate, Features& features, vn_progress_fn progress,
                     void* context);

} // namespace vn

// Chord vocabulary, key spelling, metre and the chords of each bar.
#pragma once

#include "analysis/ChordAnalysis.h"

#include <cstdint>
#include <vector>

namespace vn {

struct ChordType {
    int32_t quality;                // 0 major, 1 minor, 2 dominant seventh, 3 major seventh, 4 minor seventh
    std::vector<int32_t> intervals; // semitones above the root
    float penalty;
};

struct Template {
    int32_t root; // 0 = C .. 11 = B
    int32_t quality;
    Chroma weights; // unit Euclidean length
    float penalty;
};

// The five chord qualities, in quality order.
const std::vector<ChordType>& chordTypes();

// Sixty templates, index 12 x quality + root. Built once; safe to read from any thread.
const std::vector<Template>& templates();

// One score per template for a treble and a bass chroma.
std::vector<float> chordScores(const Chroma& treble, const Chroma& bass);

// Whether the key that best fits the chroma is written with flats.
bool prefersFlats(const Chroma& keyChroma);

// Given the features and at least eight beats with the tempo in `out`, decides the metre, the key
// spelling and the bars' chords.
void chooseChords(const Features& features, ChordAnalysis& out);

} // namespace vn

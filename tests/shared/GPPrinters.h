// Readable failure messages for the Guitar Pro records.
#pragma once

#include "gp/GPSong.h"
#include "gp/GuitarProError.h"

#include <ostream>

namespace fv {

// The test framework finds these overloads by argument-dependent lookup, so they have to stay in
// the namespace of the records they print.
inline void PrintTo(const GuitarProError& e, std::ostream* os) {
    // Indexed by the enumerator's value, so the order here must follow Case, and a new enumerator
    // needs a name added in its place.
    static const char* names[] = {"unsupported", "notGuitarPro", "damaged"};
    *os << names[int(e.kind)];
    if (e.kind == GuitarProError::Case::unsupported) *os << "(\"" << e.version << "\")";
}

inline void PrintTo(const GPNote& n, std::ostream* os) {
    *os << "string " << n.string << " fret " << n.fret;
    if (n.tied) *os << " tied";
    if (n.dead) *os << " dead";
    if (n.ghost) *os << " ghost";
    if (n.legato) *os << " legato";
    // Slides print as the enumerator's number, straight after the word.
    if (n.slide) *os << " slide" << int(*n.slide);
    if (n.bend) *os << " bend " << *n.bend;
    if (n.release) *os << " release";
    if (n.vibrato) *os << " vibrato";
    if (n.harmonic) *os << " harmonic";
    if (n.tapped) *os << " tapped";
    if (n.palmMute) *os << " PM";
    if (n.letRing) *os << " letRing";
}

inline void PrintTo(const GPBeat& b, std::ostream* os) {
    *os << "beat " << b.duration;
    if (b.chord) *os << " chord \"" << *b.chord << "\"";
    if (b.text) *os << " text \"" << *b.text << "\"";
    for (const GPNote& n : b.notes) {
        *os << " [";
        PrintTo(n, os);
        *os << "]";
    }
}

// The repeat count is printed even when the bar closes no repeat, so two differing headers can be
// compared field by field.
inline void PrintTo(const GPBarHeader& h, std::ostream* os) {
    *os << h.numerator << "/" << h.denominator << (h.repeatOpen ? " open" : "") << " close " << h.repeatCount;
    for (int e : h.endings)
        *os << " ending " << e;
    if (h.marker) *os << " marker \"" << *h.marker << "\"";
}

} // namespace fv

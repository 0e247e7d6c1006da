// What every song a reader returns must satisfy, whatever the input; a broken promise stops the fuzzer.
#pragma once

#include "gp/GPSong.h"
#include "sheet/SheetFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fvfuzz {

// A failed check prints its message and aborts, which libFuzzer reports as a crash and keeps the
// input for. checkSong walks from the bar headers down to the notes and renders a sheet last, so
// the rendering only sees a song whose structure has passed.
inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

inline void checkSong(const fv::GPSong& song) {
    require(!song.bars.empty() && !song.tracks.empty(), "a song has bars and tracks");
    require(std::isfinite(song.tempo), "finite tempo");
    for (const auto& h : song.bars) {
        require(h.numerator >= 1 && h.denominator >= 1, "time signature of at least 1/1");
        require(h.repeatCount == 0 || h.repeatCount >= 2, "repeat count 0 or at least 2");
    }
    for (const auto& t : song.tracks) {
        require(t.bars.size() == song.bars.size(), "one bar per header in every track");
        require(t.capo >= 0, "capo not negative");
        for (const auto& bar : t.bars)
            for (const auto& beat : bar) {
                require(std::isfinite(beat.duration), "finite duration");
                // Starts below the lowest valid string and anew for each beat. Equal neighbours
                // pass: strings 1, 1, 3 are in order, 3, 2 are not.
                int previous = 0;
                for (const auto& n : beat.notes) {
                    // The test against 1 catches string 0, which the size comparison alone would
                    // let through.
                    require(n.string >= 1 && size_t(n.string) <= t.strings.size(),
                            "note on one of the strings");
                    require(n.string >= previous, "notes ordered by string");
                    previous = n.string;
                    require(!n.bend || std::isfinite(*n.bend), "finite bend");
                }
                require(!beat.chord || !beat.chord->empty(), "no empty chord name");
            }
    }
    // The sheet of the track a reader would open: whatever the file's texts hold, its lines stay lines.
    if (const auto track = song.defaultTrack()) {
        const fv::ImportedSheet sheet = song.sheet(*track);
        // Where char is signed, UTF-8 bytes from 0x80 up are negative, hence the unsigned
        // comparison. Tabs and carriage returns are refused too.
        for (const char c : sheet.text)
            require(static_cast<unsigned char>(c) >= 0x20 || c == '\n', "no control character in the sheet");
        require(sheet.text == sheet.textWithoutGrid, "one text for a Guitar Pro sheet");
    }
}

} // namespace fvfuzz

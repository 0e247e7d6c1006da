// Reader of the XML score document ("score.gpif") of ".gpx" and ".gp" files. The document lists bars,
// voices, beats, notes and rhythms once each under an id and links them by id lists; the reader builds
// an element tree, indexes those lists by id and then walks the master bars and tracks.
#pragma once

#include "gp/GPSong.h"
#include "gp/GuitarProError.h"

#include <cstdint>
#include <span>

namespace fv::GPIFReader {

// Bounds on what a document may make the reader build. Ids may be referenced any number of times, so
// a small document could otherwise describe an enormous song.
struct Limits {
    uint32_t maxDepth = 256;          // element nesting
    uint32_t maxElements = 4'000'000; // elements in the document
    uint32_t maxBars = 10'000;        // master bars
    uint32_t maxTracks = 256;
    uint64_t maxReads = 4'000'000; // voices, beats and notes read, over the whole song
};

// The song of a score document; `damaged` when the XML doesn't parse, its root isn't "GPIF", it has no
// bars or no tracks, or it breaks a limit. Everything else degrades quietly to defaults.
GPResult<GPSong> read(std::span<const uint8_t> document, const Limits& limits);
inline GPResult<GPSong> read(std::span<const uint8_t> document) {
    return read(document, Limits{});
}

} // namespace fv::GPIFReader

// The one entry point for Guitar Pro files: recognises the container by content and hands the bytes to
// the right reader. ".gp" files are ZIP archives, ".gpx" files "BCFZ"/"BCFS" containers, both holding
// an XML score document; anything else is tried as a binary Guitar Pro 3 to 5 file.
#pragma once

#include "gp/GPSong.h"
#include "gp/GuitarProError.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fv::GuitarPro {

// File extensions of Guitar Pro files, lower case, without dot.
inline constexpr std::array<std::string_view, 5> extensions{"gp", "gpx", "gp5", "gp4", "gp3"};

// Whether a lower-cased extension is one of `extensions`.
bool isExtension(std::string_view lowerCaseExtension);

// The song in a file's bytes; the extension plays no part. `preferredLanguages` (the user's ordered
// language identifiers) choose the encodings tried for the text of binary files (see GPText).
GPResult<GPSong> read(std::span<const uint8_t> bytes, const std::vector<std::string>& preferredLanguages);

} // namespace fv::GuitarPro

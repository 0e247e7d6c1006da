// The Guitar Pro branch of the sheet-file reader: files with a Guitar Pro extension are read as a song
// and one of its tracks becomes the sheet.
#pragma once

#include "sheet/SheetFile.h"

#include <filesystem>
#include <string_view>

namespace fv::SheetFile::detail {

// True for "gp", "gpx", "gp5", "gp4" and "gp3" (the extension lower-cased, without the dot).
bool isGuitarProExtension(std::string_view extension);

// Reads a Guitar Pro file into the sheet of its default track.
ReadResult readGuitarPro(const std::filesystem::path& path);

} // namespace fv::SheetFile::detail

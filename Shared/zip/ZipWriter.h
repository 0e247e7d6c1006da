// A small writer of ZIP archives: every entry stored uncompressed, names marked UTF-8, a fixed time and
// date, so the same entries always give the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace fv::ZipWriter {

// The ZIP format's CRC-32 (reflected, polynomial 0xEDB88320); 0 for no bytes.
uint32_t crc32(std::span<const uint8_t> bytes);

// One file of an archive: its name ("IRs/Cab.wav") and its data.
using Entry = std::pair<std::string, std::vector<uint8_t>>;

// The bytes of an archive holding `entries` in their order; none when they don't fit the format's
// fields (a name over 65,535 bytes, more than 65,535 entries, or 4 GiB or more in all).
std::optional<std::vector<uint8_t>> archive(const std::vector<Entry>& entries);

// A file, folder ("name/") or link with its Unix mode, type and permission bits as stat gives them
// (0100755 for a program); the directory names Unix as its maker so that readers take the mode.
struct UnixEntry {
    std::string name;
    std::vector<uint8_t> data; // a link's target for a link
    uint32_t mode = 0100644;
};

// As `archive`, with each entry's mode kept.
std::optional<std::vector<uint8_t>> unixArchive(const std::vector<UnixEntry>& entries);

} // namespace fv::ZipWriter

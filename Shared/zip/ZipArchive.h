// A small read-only reader of ZIP archives held whole in memory: the central directory, and single
// entries that are stored or raw-DEFLATE compressed. No ZIP64, encryption, multi-disk archives or
// checksum verification; sizes and offsets come from the central directory only.
#pragma once

#include "gp/GuitarProError.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

class ZipArchive {
public:
    struct Entry {
        std::string name; // UTF-8, ill-formed bytes replaced by U+FFFD; folders end in "/"
        int method = 0;   // 0 stored, 8 deflate; others are listed but can't be extracted
        uint32_t compressedSize = 0;
        uint32_t size = 0;               // uncompressed
        uint32_t offset = 0;             // of the local header
        uint16_t madeBy = 0;             // "version made by": the high byte names the system (3 is Unix)
        uint32_t externalAttributes = 0; // for Unix, the file's mode in the high 16 bits

        bool operator==(const Entry&) const = default;

        // A symbolic link as Unix archivers store one (its data is the link's target); the mode is read
        // whatever system the archive names, since a link is never to be taken for a file.
        bool isSymlink() const { return ((externalAttributes >> 16) & 0170000) == 0120000; }
    };

    // The largest entry that is extracted, whatever its method.
    static constexpr uint32_t kMaxEntrySize = 512'000'000;

    // Lists the central directory. Every failure is `damaged`.
    static GPResult<ZipArchive> open(std::vector<uint8_t> bytes);
    static GPResult<ZipArchive> open(std::span<const uint8_t> bytes) {
        return open(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    const std::vector<Entry>& entries() const { return entries_; }
    std::span<const uint8_t> bytes() const { return *bytes_; }

    // The uncompressed contents of one entry.
    GPResult<std::vector<uint8_t>> contents(const Entry& entry) const;

    // The contents of the first entry, in directory order, whose name is `name` (exact and
    // case-sensitive over the full path; canonically equivalent spellings count as equal); nothing
    // when there is none.
    GPResult<std::optional<std::vector<uint8_t>>> file(std::string_view name) const;

private:
    ZipArchive() = default;

    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    std::vector<Entry> entries_;
};

} // namespace fv

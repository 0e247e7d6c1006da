// Unpacking a whole archive into a new folder, for archives that come from outside: nothing lands outside
// that folder, no link, device or other special file is made, and the counts and sizes are bounded.
// Either every entry can be taken or the archive is refused as a whole.
#pragma once

#include "zip/ZipArchive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fv::ZipExtract {

struct Limits {
    uint64_t maxBytes = uint64_t(2) << 30; // uncompressed, all entries together
    size_t maxEntries = 20'000;
};

// One entry as it will be written.
struct Item {
    size_t entry = 0;               // its index in the archive's entries
    std::vector<std::string> parts; // its path below the target folder
    bool folder = false;
    bool executable = false; // any execute bit in a Unix mode
};

// What `extract` writes, in the archive's order; none when the archive is refused: more entries or
// bytes than `limits`, a name the pack installer's filter refuses (absolute, "..", ".", hidden,
// backslashes, a drive letter, control characters), a link, or a Unix mode that is neither a file nor
// a folder.
std::optional<std::vector<Item>> plan(const ZipArchive& archive, const Limits& limits = {});

// Makes the folder `target`, which must not exist, and writes the planned entries into it: folders as
// the umask allows, files 0644, or 0755 when executable. A file named twice, a file where a folder
// stands or an entry whose contents don't come out at their declared size fails. False when the archive
// is refused or anything fails; whatever was written by then stays for the caller to remove.
bool extract(const ZipArchive& archive, const std::string& target, const Limits& limits = {});

} // namespace fv::ZipExtract

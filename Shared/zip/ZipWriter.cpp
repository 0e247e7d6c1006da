/*
 * Builds a ZIP archive in memory. `archive` and `unixArchive` wrap their entries as `Written` and
 * hand them to `write`, which adds up the final size first, then puts out a header, name and data
 * per entry while gathering the matching directory records in a second buffer, and closes with
 * that directory and the end record. The field helpers cut a value that is too wide without a
 * word, so the size checks in `write` have to come before any output.
 */
#include "zip/ZipWriter.h"

#include <array>

namespace fv::ZipWriter {
namespace {

constexpr uint16_t kVersion = 20;
constexpr uint16_t kUnix = 3 << 8; // "made by" Unix: the external attributes hold the mode
constexpr uint16_t kUtf8Name = 0x0800;
constexpr uint16_t kDate = 0x0021; // 1 January 1980, time 00:00
constexpr uint64_t kLocalHeaderSize = 30;
constexpr uint64_t kDirectoryRecordSize = 46;
constexpr uint64_t kEndRecordSize = 22;
constexpr uint64_t kMaxField16 = 0xFFFF;
constexpr uint64_t kMaxField32 = 0xFFFFFFFF;

// Filled on the first call and shared from then on; C++ makes concurrent first callers wait for
// the one that fills it.
const std::array<uint32_t, 256>& table() {
    static const std::array<uint32_t, 256> t = [] {
        std::array<uint32_t, 256> out{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // One step per bit of the index. For i = 128, seven plain shifts leave 1 and the
            // eighth folds the polynomial in, so t[128] is 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            out[i] = c;
        }
        return out;
    }();
    return t;
}

// Low byte first, as ZIP fields are laid out: 0x0800 goes out as 00 08.
void put16(std::vector<uint8_t>& out, uint64_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint64_t v) {
    put16(out, v & 0xFFFF);
    put16(out, (v >> 16) & 0xFFFF);
}

void signature(std::vector<uint8_t>& out, uint8_t a, uint8_t b) {
    out.insert(out.end(), {0x50, 0x4B, a, b});
}

} // namespace

uint32_t crc32(std::span<const uint8_t> bytes) {
    const std::array<uint32_t, 256>& t = table();
    // Starting from all ones makes leading zero bytes count; with no bytes the final inversion
    // turns this into 0.
    uint32_t r = 0xFFFFFFFFu;
    for (const uint8_t b : bytes)
        r = (r >> 8) ^ t[(r ^ b) & 0xFF];
    return ~r;
}

namespace {

// One entry on its way out; a mode marks the archive as made on Unix.
struct Written {
    // Name and data are borrowed, so the caller's entries must outlive the list; both callers
    // finish `write` before they return.
    const std::string& name;
    const std::vector<uint8_t>& data;
    std::optional<uint32_t> mode;
};

std::optional<std::vector<uint8_t>> write(const std::vector<Written>& entries) {
    if (entries.size() > kMaxField16) return std::nullopt;
    uint64_t total = kEndRecordSize;
    for (const auto& [name, data, mode] : entries) {
        if (name.size() > kMaxField16) return std::nullopt;
        // The name counts twice because it stands in the local header and again in the directory.
        // One entry "a" with 5 bytes gives 22 + 30 + 46 + 2 + 5 = 105.
        total += kLocalHeaderSize + kDirectoryRecordSize + 2 * name.size() + data.size();
    }
    // Every offset and size the records hold must fit in 32 bits.
    if (total > kMaxField32) return std::nullopt;

    std::vector<uint8_t> out;
    out.reserve(total);
    std::vector<uint8_t> central;
    for (const auto& [name, data, mode] : entries) {
        const uint32_t crc = crc32(data);
        // Taken before the local header is written, since the directory record must point at that
        // header's first byte.
        const uint64_t offset = out.size();

        signature(out, 3, 4);
        put16(out, kVersion);
        put16(out, kUtf8Name);
        put16(out, 0); // stored
        put16(out, 0); // time
        put16(out, kDate);
        put32(out, crc);
        put32(out, data.size());
        put32(out, data.size());
        put16(out, name.size());
        put16(out, 0); // extra field
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), data.begin(), data.end());

        signature(central, 1, 2);
        put16(central, mode ? kUnix | kVersion : kVersion); // made by
        put16(central, kVersion);                           // needed
        put16(central, kUtf8Name);
        put16(central, 0);
        put16(central, 0);
        put16(central, kDate);
        put32(central, crc);
        put32(central, data.size());
        put32(central, data.size());
        put16(central, name.size());
        put16(central, 0);                                // extra field
        put16(central, 0);                                // comment
        put16(central, 0);                                // disk
        put16(central, 0);                                // internal attributes
        // The mode sits in the upper 16 bits: 0100644 is 0x81A4 and is stored as 0x81A40000.
        put32(central, mode ? uint64_t(*mode) << 16 : 0); // external attributes
        put32(central, offset);
        central.insert(central.end(), name.begin(), name.end());
    }

    const uint64_t directoryOffset = out.size();
    out.insert(out.end(), central.begin(), central.end());
    signature(out, 5, 6);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same with
    // a single disk.
    put16(out, entries.size());
    put16(out, entries.size());
    put32(out, central.size());
    put32(out, directoryOffset);
    put16(out, 0); // comment
    return out;
}

} // namespace

std::optional<std::vector<uint8_t>> archive(const std::vector<Entry>& entries) {
    std::vector<Written> written;
    written.reserve(entries.size());
    for (const auto& [name, data] : entries)
        written.push_back({name, data, std::nullopt});
    return write(written);
}

std::optional<std::vector<uint8_t>> unixArchive(const std::vector<UnixEntry>& entries) {
    std::vector<Written> written;
    written.reserve(entries.size());
    for (const UnixEntry& e : entries)
        written.push_back({e.name, e.data, e.mode});
    return write(written);
}

} // namespace fv::ZipWriter

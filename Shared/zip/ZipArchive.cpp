/*
 * Reads a ZIP from its end: `open` finds the end record, follows it to the central directory,
 * lists the entries and then moves the bytes into a shared, immutable buffer. `contents` goes from
 * an entry's offset to its local header, steps over that header's variable fields and copies or
 * inflates the data. `file` is a name search on top of `contents`. Copies of an archive share the
 * one buffer.
 */
#include "zip/ZipArchive.h"

#include "gp/TextBits.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace fv {

namespace {

// Little-endian, as ZIP stores its numbers: 50 4B reads as 0x4B50. Neither reader checks bounds,
// so callers first make sure the bytes exist.
uint32_t u16(const std::vector<uint8_t>& b, uint64_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}

uint32_t u32(const std::vector<uint8_t>& b, uint64_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Sizes of the fixed portions only; names, extra fields and comments follow them. A comment's
// length is a 16-bit field, hence its maximum.
constexpr uint64_t kEndRecordSize = 22;
constexpr uint64_t kMaxComment = 65'535;
constexpr uint64_t kDirectoryRecordSize = 46;
constexpr uint64_t kLocalHeaderSize = 30;

// DEFLATE can't expand data by more than this: at best a 258-byte match costs two bits.
constexpr uint64_t kMaxDeflateRatio = 1032;

} // namespace

GPResult<ZipArchive> ZipArchive::open(std::vector<uint8_t> bytes) {
    const uint64_t n = bytes.size();
    if (n < kEndRecordSize) return GuitarProError::damaged();

    // The end record is the last signature within reach of the largest comment.
    const uint64_t lowest = n > kEndRecordSize + kMaxComment ? n - (kEndRecordSize + kMaxComment) : 0;
    std::optional<uint64_t> end;
    // Starting a full record before the end keeps the field reads below in bounds. The test
    // against `lowest` comes before the decrement, so p can't wrap below 0.
    for (uint64_t p = n - kEndRecordSize;; --p) {
        if (bytes[p] == 0x50 && bytes[p + 1] == 0x4B && bytes[p + 2] == 0x05 && bytes[p + 3] == 0x06) {
            end = p;
            break;
        }
        if (p == lowest) break;
    }
    if (!end) return GuitarProError::damaged();

    const uint32_t count = u16(bytes, *end + 10);
    uint64_t o = u32(bytes, *end + 16);

    ZipArchive archive;
    // The count is only a claim, so the reservation is capped by what could fit: a 100-byte file
    // claiming 65,535 entries reserves 2.
    archive.entries_.reserve(std::min<uint64_t>(count, n / kDirectoryRecordSize));
    for (uint32_t i = 0; i < count; ++i) {
        // Offsets are 64-bit, so adding 16-bit lengths to a 32-bit start can't wrap past this
        // check.
        if (o + kDirectoryRecordSize > n || u32(bytes, o) != 0x02014B50) return GuitarProError::damaged();
        const uint32_t nameLength = u16(bytes, o + 28);
        const uint32_t extraLength = u16(bytes, o + 30);
        const uint32_t commentLength = u16(bytes, o + 32);
        if (o + kDirectoryRecordSize + nameLength > n) return GuitarProError::damaged();
        Entry e;
        e.name = textbits::utf8Lossy(bytes.data() + o + kDirectoryRecordSize, nameLength);
        e.method = int(u16(bytes, o + 10));
        e.compressedSize = u32(bytes, o + 20);
        e.size = u32(bytes, o + 24);
        e.offset = u32(bytes, o + 42);
        e.madeBy = uint16_t(u16(bytes, o + 4));
        e.externalAttributes = u32(bytes, o + 38);
        archive.entries_.push_back(std::move(e));
        // Extra field and comment are skipped unchecked: an overrun fails the next record's checks.
        o += kDirectoryRecordSize + nameLength + extraLength + commentLength;
    }
    archive.bytes_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    return archive;
}

GPResult<std::vector<uint8_t>> ZipArchive::contents(const Entry& entry) const {
    const std::vector<uint8_t>& b = *bytes_;
    const uint64_t n = b.size();
    const uint64_t o = entry.offset;
    if (o + kLocalHeaderSize > n || b[o] != 0x50 || b[o + 1] != 0x4B) return GuitarProError::damaged();
    // The lengths come from the local header, since its extra field may differ from the
    // directory's. With offset 0, a 5-byte name and no extra field, data starts at 35.
    const uint64_t start = o + kLocalHeaderSize + u16(b, o + 26) + u16(b, o + 28);
    if (start + entry.compressedSize > n || entry.size > kMaxEntrySize) return GuitarProError::damaged();

    // A stored entry yields `compressedSize` bytes whatever `size` says; `ZipExtract::extract`
    // compares the two itself.
    if (entry.method == 0)
        return std::vector<uint8_t>(b.begin() + int64_t(start),
                                    b.begin() + int64_t(start + entry.compressedSize));
    if (entry.method != 8) return GuitarProError::damaged();
    if (entry.size == 0) return std::vector<uint8_t>();

    // A size that the compressed bytes could never inflate to is refused before the buffer exists.
    if (uint64_t(entry.size) > uint64_t(entry.compressedSize) * kMaxDeflateRatio)
        return GuitarProError::damaged();

    std::vector<uint8_t> out(entry.size);
    z_stream zs{};
    // Negative window bits tell zlib to expect raw DEFLATE, without a zlib header or trailing
    // checksum.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return GuitarProError::damaged();
    zs.next_in = const_cast<Bytef*>(b.data() + start);
    zs.avail_in = entry.compressedSize;
    zs.next_out = out.data();
    zs.avail_out = entry.size;
    // One call; a stream that would go on past the declared size is cut there.
    inflate(&zs, Z_FINISH);
    // The byte count decides instead of inflate's return code: a stream that ends or breaks early
    // falls short of the declared size.
    const uint64_t produced = zs.total_out;
    inflateEnd(&zs);
    if (produced != entry.size) return GuitarProError::damaged();
    return out;
}

// The first match settles it: if its contents are damaged, that error is returned and no later
// entry of the same name is tried. An absent name is a success holding nothing.
GPResult<std::optional<std::vector<uint8_t>>> ZipArchive::file(std::string_view name) const {
    for (const Entry& e : entries_) {
        if (!textbits::canonicallyEqual(e.name, name)) continue;
        auto data = contents(e);
        if (!data) return data.error();
        return std::optional<std::vector<uint8_t>>(std::move(data).value());
    }
    return std::optional<std::vector<uint8_t>>();
}

} // namespace fv

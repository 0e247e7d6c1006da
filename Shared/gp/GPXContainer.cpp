#include "gp/GPXContainer.h"

#include "gp/TextBits.h"

#include <algorithm>
#include <cstring>

namespace fv::GPXContainer {

namespace {

uint32_t u32(std::span<const uint8_t> b, uint64_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Reads the stream most significant bit first within each byte. Fields are at most 16 bits wide; the
// caller asks `has` first, since a field cut off by the end of the stream ends the decoding.
class BitReader {
public:
    BitReader(std::span<const uint8_t> bytes, uint64_t startBit) : bytes_(bytes), bit_(startBit) {}

    bool has(uint64_t count) const { return bit_ <= bytes_.size() * 8 && bytes_.size() * 8 - bit_ >= count; }

    // The first bit read is the most significant.
    uint32_t plain(int count) {
        const uint64_t byte = bit_ >> 3;
        uint32_t window = 0; // the 24 bits from the current byte on
        for (uint64_t i = 0; i < 3; ++i)
            window = window << 8 | (byte + i < bytes_.size() ? bytes_[byte + i] : 0u);
        const int shift = 24 - int(bit_ & 7) - count;
        bit_ += uint64_t(count);
        return window >> shift & ((1u << count) - 1);
    }
    // The first bit read is the least significant.
    uint32_t reversed(int count) {
        const uint32_t v = plain(count);
        uint32_t r = 0;
        for (int i = 0; i < count; ++i)
            r |= (v >> (count - 1 - i) & 1u) << i;
        return r;
    }

private:
    std::span<const uint8_t> bytes_;
    uint64_t bit_;
};

constexpr uint64_t kSector = 4096;
constexpr uint64_t kEntryType = 0, kEntryName = 4, kEntryNameEnd = 131, kEntrySize = 140, kEntrySectors = 148;

} // namespace

GPResult<std::vector<uint8_t>> inflate(std::span<const uint8_t> bytes) {
    if (bytes.size() < 8) return GuitarProError::damaged();
    const uint32_t length = u32(bytes, 4);
    if (length < 1 || length > kMaxInflatedLength) return GuitarProError::damaged();

    // The output grows only as it is decoded: a short stream can't claim the declared length up front.
    std::vector<uint8_t> out;
    BitReader in(bytes, 64);
    while (out.size() < length) {
        if (!in.has(1)) break;
        if (in.plain(1) == 1) {
            if (!in.has(4)) break;
            const int width = int(in.plain(4));
            if (!in.has(uint64_t(width) * 2)) break;
            const uint32_t distance = in.reversed(width);
            const uint32_t count = in.reversed(width);
            if (distance > out.size()) return GuitarProError::damaged();
            // At most `distance` bytes, so the source never overlaps what this copy writes.
            const size_t take = std::min(count, distance);
            if (take == 0) continue;
            const size_t from = out.size() - distance;
            out.resize(out.size() + take);
            std::memcpy(out.data() + out.size() - take, out.data() + from, take);
        } else {
            if (!in.has(2)) break;
            const uint32_t runLength = in.reversed(2);
            bool ended = false;
            for (uint32_t i = 0; i < runLength; ++i) {
                if (!in.has(8)) { // the byte cut short is dropped
                    ended = true;
                    break;
                }
                out.push_back(uint8_t(in.plain(8)));
            }
            if (ended) break;
        }
    }
    return out;
}

GPResult<std::map<std::string, std::vector<uint8_t>>> files(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> inflated;
    std::span<const uint8_t> data = bytes;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "BCFZ", 4) == 0) {
        auto result = inflate(bytes);
        if (!result) return result.error();
        inflated = std::move(result).value();
        data = inflated;
    }
    if (data.size() < 4 || std::memcmp(data.data(), "BCFS", 4) != 0) return GuitarProError::damaged();
    const std::span<const uint8_t> body = data.subspan(4);
    const uint64_t n = body.size();

    // First the file entries, the last of each name winning, so that replaced entries gather nothing.
    std::map<std::string, uint64_t> entries;
    for (uint64_t o = kSector; o + kEntrySectors + 4 <= n; o += kSector) {
        if (u32(body, o + kEntryType) != 2) continue;
        const uint64_t nameEnd = std::min(o + kEntryNameEnd, n);
        uint64_t end = o + kEntryName;
        while (end < nameEnd && body[end] != 0)
            ++end;
        entries[textbits::utf8Lossy(body.data() + o + kEntryName, end - o - kEntryName)] = o;
    }

    // A sector list may name sectors more than once. What a file gathers is capped at what the body
    // can really hold, and so is all that the files gather together.
    std::vector<std::pair<uint64_t, std::string>> bySector;
    for (auto& [name, o] : entries)
        bySector.emplace_back(o, name);
    std::sort(bySector.begin(), bySector.end());
    uint64_t budget = n;

    std::map<std::string, std::vector<uint8_t>> result;
    for (const auto& [o, name] : bySector) {
        const uint64_t limit = std::min<uint64_t>(u32(body, o + kEntrySize), budget);
        std::vector<uint8_t> contents;
        for (uint64_t p = o + kEntrySectors; p + 4 <= n && contents.size() < limit; p += 4) {
            const uint64_t q = u32(body, p);
            if (q == 0 || q * kSector >= n) break;
            const uint64_t from = q * kSector, to = std::min(from + kSector, n);
            contents.insert(contents.end(), body.begin() + int64_t(from), body.begin() + int64_t(to));
        }
        if (contents.size() > limit) contents.resize(limit);
        budget -= contents.size();
        result[name] = std::move(contents);
    }
    return result;
}

} // namespace fv::GPXContainer

#include "gp/GPXContainer.h"

#include "gp/TextBits.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace fv::GPXContainer {

namespace {

uint32_t u32(std::span<const uint8_t> b, uint64_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Reads the stream most significant bit first within each byte.
class BitReader {
public:
    BitReader(std::span<const uint8_t> bytes, uint64_t startBit) : bytes_(bytes), bit_(startBit) {}

    std::optional<uint32_t> bit() {
        if (bit_ >= bytes_.size() * 8) return std::nullopt;
        const uint32_t v = (bytes_[bit_ >> 3] >> (7 - (bit_ & 7))) & 1u;
        ++bit_;
        return v;
    }
    // The first bit read is the most significant.
    std::optional<uint32_t> plain(int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            const auto b = bit();
            if (!b) return std::nullopt;
            v = v << 1 | *b;
        }
        return v;
    }
    // The first bit read is the least significant.
    std::optional<uint32_t> reversed(int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            const auto b = bit();
            if (!b) return std::nullopt;
            v |= *b << i;
        }
        return v;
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
        const auto kind = in.bit();
        if (!kind) break;
        if (*kind == 1) {
            const auto width = in.plain(4);
            if (!width) break;
            const auto distance = in.reversed(int(*width));
            if (!distance) break;
            const auto count = in.reversed(int(*width));
            if (!count) break;
            if (*distance > out.size()) return GuitarProError::damaged();
            // At most `distance` bytes, so the source never overlaps what this copy writes.
            const size_t take = std::min(*count, *distance);
            const size_t from = out.size() - *distance;
            out.resize(out.size() + take);
            std::memcpy(out.data() + out.size() - take, out.data() + from, take);
        } else {
            const auto runLength = in.reversed(2);
            if (!runLength) break;
            bool ended = false;
            for (uint32_t i = 0; i < *runLength; ++i) {
                const auto byte = in.plain(8);
                if (!byte) {
                    ended = true;
                    break;
                }
                out.push_back(uint8_t(*byte));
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
        while (end < nameEnd && body[end] != 0) ++end;
        entries[textbits::utf8Lossy(body.data() + o + kEntryName, end - o - kEntryName)] = o;
    }

    // A sector list may name sectors more than once. What a file gathers is capped at what the body
    // can really hold, and so is all that the files gather together.
    std::vector<std::pair<uint64_t, std::string>> bySector;
    for (auto& [name, o] : entries) bySector.emplace_back(o, name);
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

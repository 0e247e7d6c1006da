// Helpers for the file-reader tests: byte writers for hand-made files, raw DEFLATE, reading fixtures,
// and a watch on the largest single allocation.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fvtest {

using Bytes = std::vector<uint8_t>;

// Little-endian writer.
struct ByteWriter {
    Bytes bytes;

    // Keeps the low 8 bits, so -1 writes 0xFF. The writers return the object itself so that calls
    // can be chained.
    ByteWriter& u8(int v) {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    // Low byte first: 0x1234 writes 34 12. Bits above the low 16 are dropped.
    ByteWriter& u16(uint32_t v) { return u8(int(v & 0xFF)).u8(int(v >> 8 & 0xFF)); }
    ByteWriter& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    ByteWriter& i32(int32_t v) { return u32(uint32_t(v)); }
    // Writes the characters alone, with no length or terminator.
    ByteWriter& raw(std::string_view s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    ByteWriter& raw(const Bytes& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    ByteWriter& zeros(size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    size_t size() const { return bytes.size(); }
};

inline Bytes bytesOf(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

inline Bytes rawDeflate(const Bytes& data, int level = 9) {
    z_stream zs{};
    // Negative window bits make zlib leave out its header and checksum, which gives raw DEFLATE.
    if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives the worst-case size, so a single Z_FINISH call has room for the whole
    // stream. The buffer is cut to the real length afterwards.
    Bytes out(deflateBound(&zs, uLong(data.size())));
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = uInt(data.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

inline Bytes readFixture(const std::string& relative) {
    // Binary mode keeps line-end bytes unchanged on platforms that translate them.
    std::ifstream f(std::string(FV_TEST_DATA) + "/" + relative, std::ios::binary);
    if (!f) throw std::runtime_error("missing fixture " + relative);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// While armed, records the largest single request to operator new (defined in ReaderTestSupport.cpp).
struct AllocationWatch {
    AllocationWatch();
    ~AllocationWatch();
    // Counts from the construction of the watch, and is 0 if nothing was requested since.
    size_t largest() const;
};

} // namespace fvtest

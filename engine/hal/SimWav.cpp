/*
 * Loads a whole RIFF/WAVE file into memory, walks its chunks for the format and the sample data,
 * then converts each sample to float. readWav does the walking and checking, and decode turns one
 * stored sample into a float through the little-endian helpers, which build values byte by byte so
 * the host's byte order and alignment don't matter. `out` is written only after every check has
 * passed, so a failed read leaves it as it was.
 */
#include "hal/SimWav.h"

#include <cmath>
#include <cstring>

namespace vn::hal {
namespace {

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Reads bits / 8 bytes at p and relies on readWav having checked the depth: a float that isn't 32
// bits is taken as 64, an unlisted integer depth as 32. Integers are divided by 2^(bits - 1), so
// 16-bit -32768 gives -1.0; NaN and infinity become silence.
float decode(const unsigned char* p, int bits, bool isFloat) {
    if (isFloat) {
        if (bits == 32) {
            float f;
            const uint32_t u = le32(p);
            std::memcpy(&f, &u, 4);
            return std::isfinite(f) ? f : 0.0f;
        }
        const uint64_t u = static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
        double d;
        std::memcpy(&d, &u, 8);
        return std::isfinite(d) ? static_cast<float>(d) : 0.0f;
    }
    switch (bits) {
    case 8:
        // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1.0, 255 about 0.992.
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<int16_t>(le16(p)) / 32768.0f;
    case 24: {
        const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16);
        // Moves the 24-bit sign into bit 31 and back to extend it: 0xFFFFFF becomes 0xFFFFFF00,
        // then -1.
        const int32_t v = static_cast<int32_t>(u << 8) >> 8;
        return static_cast<float>(v) / 8388608.0f;
    }
    default:
        return static_cast<float>(static_cast<int32_t>(le32(p)) / 2147483648.0);
    }
}

} // namespace

bool readWav(const std::string& path, WavData& out, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open the file";
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);

    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a WAV file";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // Needs a full 8-byte chunk header, which also keeps `avail` from wrapping below zero.
    while (pos + 8 <= bytes.size()) {
        const unsigned char* c = bytes.data() + pos;
        const size_t size = le32(c + 4);
        const size_t body = pos + 8;
        const size_t avail = bytes.size() - body;
        if (std::memcmp(c, "fmt ", 4) == 0 && size >= 16 && avail >= 16) {
            format = le16(c + 8);
            channels = le16(c + 10);
            rate = le32(c + 12);
            bits = le16(c + 22);
            if (format == 0xFFFE && size >= 40 && avail >= 40) format = le16(c + 32); // sub-format GUID
        } else if (std::memcmp(c, "data", 4) == 0) {
            data = c + 8;
            dataSize = size < avail ? size : avail; // a header written before the end still reads
        }
        // A chunk running past the end is the last one.
        if (size > avail) break;
        // Chunk bodies are padded to even length: a size of 5 advances 6 bytes.
        pos = body + size + (size & 1);
    }
    const bool isFloat = format == 3;
    const bool known = (format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                       (isFloat && (bits == 32 || bits == 64));
    if (!known || channels <= 0 || rate == 0) {
        error = "unsupported WAV format";
        return false;
    }
    if (!data) {
        error = "no audio data";
        return false;
    }
    // The checks above keep this divisor above zero. A trailing partial frame is dropped: 10 bytes
    // of 16-bit stereo make 2 frames.
    const size_t frameBytes = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
    const size_t frames = dataSize / frameBytes;
    out.channels = channels;
    out.rate = rate;
    out.samples.resize(frames * static_cast<size_t>(channels));
    const int step = bits / 8;
    for (size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = decode(data + i * static_cast<size_t>(step), bits, isFloat);
    return true;
}

} // namespace vn::hal

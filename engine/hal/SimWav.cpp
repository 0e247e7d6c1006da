#include "hal/SimWav.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vn::hal {
namespace {

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void put32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
void put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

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
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<int16_t>(le16(p)) / 32768.0f;
    case 24: {
        const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16);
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
        if (size > avail) break;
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

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const std::string& path, int32_t channels, double rate) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    channels_ = channels;
    rate_ = rate;
    dataBytes_ = 0;
    // A float file carries the extension size in its format chunk and a "fact" chunk with the frame
    // count, as readers of non-PCM WAV files expect.
    unsigned char header[kHeaderBytes] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 18);
    put16(header + 20, 3); // IEEE float
    put16(header + 22, static_cast<uint16_t>(channels));
    put32(header + 24, static_cast<uint32_t>(std::lround(rate)));
    put32(header + 28, static_cast<uint32_t>(std::lround(rate)) * 4u * static_cast<uint32_t>(channels));
    put16(header + 32, static_cast<uint16_t>(4 * channels));
    put16(header + 34, 32);
    put16(header + 36, 0); // no further format bytes
    std::memcpy(header + 38, "fact", 4);
    put32(header + 42, 4);
    std::memcpy(header + kDataSizeAt - 4, "data", 4);
    std::fwrite(header, 1, sizeof header, file_);
    finish();
    return true;
}

// Samples go out in the machine's order, which is little-endian on every platform we build for.
void WavWriter::write(const float* interleaved, int32_t frames) {
    if (!file_ || frames <= 0) return;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
    // Stop before the 4 GiB the header can describe.
    if (dataBytes_ + count * 4 > std::numeric_limits<uint32_t>::max() - kHeaderBytes) return;
    dataBytes_ += 4 * std::fwrite(interleaved, 4, count, file_);
}

void WavWriter::finish() {
    if (!file_) return;
    auto patch = [&](long at, uint32_t value) {
        unsigned char bytes[4];
        put32(bytes, value);
        std::fseek(file_, at, SEEK_SET);
        std::fwrite(bytes, 1, 4, file_);
    };
    patch(4, static_cast<uint32_t>(kHeaderBytes - 8 + dataBytes_));
    patch(kFrameCountAt, static_cast<uint32_t>(dataBytes_ / (4u * static_cast<uint64_t>(channels_))));
    patch(kDataSizeAt, static_cast<uint32_t>(dataBytes_));
    std::fseek(file_, 0, SEEK_END);
    std::fflush(file_);
}

void WavWriter::close() {
    if (!file_) return;
    finish();
    std::fclose(file_);
    file_ = nullptr;
}

} // namespace vn::hal

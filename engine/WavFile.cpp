/*
 * Streams float audio into a WAV file, as 24-bit integers or 32-bit floats. open() writes a header
 * for zero frames, write() appends blocks and counts the frames that went out, and updateHeader()
 * and close() rewrite the header from that count. A step that fails returns false and leaves an
 * errno value in failure_.
 */
#include "WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace vn {
namespace {

constexpr int32_t kFullScale = 8388607;

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

uint32_t bytesPerSample(WavFile::Encoding encoding) {
    return encoding == WavFile::Encoding::Float32 ? 4 : 3;
}

} // namespace

// The scale is symmetric: -1 gives -8388607, and 0.5 gives 4194303.5, which rounds away from zero
// to 4194304.
int32_t WavFile::encodeSample(float v) {
    if (v < -1.0f) return -kFullScale;
    if (v > 1.0f) return kFullScale;
    // NaN slips past both comparisons above, and std::lround has no defined result for it.
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::lround(static_cast<double>(v) * kFullScale));
}

bool WavFile::writeHeader(std::FILE* file, int32_t channels, double rate, int64_t frames, Encoding encoding) {
    const bool isFloat = encoding == Encoding::Float32;
    const uint32_t sampleBytes = bytesPerSample(encoding);
    const auto wholeRate = static_cast<uint32_t>(rate);
    const int64_t bytes = frames * channels * sampleBytes;
    const uint32_t headerBytes = headerSize(encoding);
    // The size fields have 32 bits, and the RIFF size is dataSize plus the header bytes after the
    // first 8. Capping dataSize by that amount keeps the sum from wrapping; a longer file keeps
    // growing while its header stays at the cap.
    const auto dataSize = static_cast<uint32_t>(std::min<int64_t>(bytes, 0xFFFFFFFFu - (headerBytes - 8)));
    // Float files carry the format chunk's extension size and a "fact" chunk with the frame count, as
    // readers of non-PCM WAV files expect.
    uint8_t h[58] = {};
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, dataSize + headerBytes - 8);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, isFloat ? 18 : 16);
    put16(h + 20, isFloat ? 3 : 1); // IEEE float or integer PCM
    put16(h + 22, static_cast<uint32_t>(channels));
    put32(h + 24, wholeRate);
    put32(h + 28, static_cast<uint32_t>(channels) * wholeRate * sampleBytes);
    put16(h + 32, static_cast<uint32_t>(channels) * sampleBytes);
    put16(h + 34, 8 * sampleBytes);
    uint8_t* data = h + 36;
    if (isFloat) {
        put16(h + 36, 0); // no further format bytes
        std::memcpy(h + 38, "fact", 4);
        put32(h + 42, 4);
        put32(h + 46, dataSize / (static_cast<uint32_t>(channels) * sampleBytes));
        data = h + 50;
    }
    std::memcpy(data, "data", 4);
    put32(data + 4, dataSize);
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, headerBytes, file) == headerBytes;
}

bool WavFile::open(const std::string& target, int32_t count, double sampleRate, Encoding encoding) {
    close();
    path_ = target;
    failure_ = 0;
    file_ = std::fopen(target.c_str(), "wb");
    if (!file_) {
        failure_ = errno;
        return false;
    }
    // Without a buffer, a full disk shows up in the write() that meets it, and frames_ does not
    // count samples still held in memory. This has to precede any other operation on the stream.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    encoding_ = encoding;
    channels_ = count;
    rate_ = sampleRate;
    frames_ = 0;
    if (!writeHeader(file_, channels_, rate_, 0, encoding_)) {
        failure_ = errno;
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

// Samples go out in the machine's order, which is little-endian on every platform we build for.
bool WavFile::write(const float* values, int64_t count, int32_t stride, int32_t offset) {
    if (!file_ || count <= 0) return true;
    const uint32_t sampleBytes = bytesPerSample(encoding_);
    const size_t frameBytes = static_cast<size_t>(channels_) * sampleBytes;
    const size_t bytes = static_cast<size_t>(count) * frameBytes;
    // The block is kept between calls, so writes of equal size allocate once.
    if (block_.size() < bytes) block_.resize(bytes);
    uint8_t* out = block_.data();
    for (int64_t i = 0; i < count; ++i) {
        const float* frame = values + offset + i * stride;
        if (encoding_ == Encoding::Float32) {
            std::memcpy(out, frame, frameBytes);
            out += frameBytes;
            continue;
        }
        for (int32_t c = 0; c < channels_; ++c) {
            // The low three bytes of the two's complement keep the sign: -8388607 is stored as 01
            // 00 80.
            const auto v = static_cast<uint32_t>(encodeSample(frame[c]));
            out[0] = static_cast<uint8_t>(v);
            out[1] = static_cast<uint8_t>(v >> 8);
            out[2] = static_cast<uint8_t>(v >> 16);
            out += sampleBytes;
        }
    }
    const size_t written = std::fwrite(block_.data(), 1, bytes, file_);
    // A short write counts whole frames: 20 bytes of 6-byte frames make 3.
    frames_ += static_cast<int64_t>(written / frameBytes);
    if (written != bytes) {
        failure_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

bool WavFile::updateHeader() {
    if (!file_) return true;
    // The seek returns to the end; without it the next write() would overwrite the first samples.
    const bool ok =
        writeHeader(file_, channels_, rate_, frames_, encoding_) && std::fseek(file_, 0, SEEK_END) == 0;
    if (!ok) failure_ = errno;
    return ok;
}

bool WavFile::close() {
    if (!file_) return true;
    bool ok = writeHeader(file_, channels_, rate_, frames_, encoding_);
    if (!ok) failure_ = errno;
    // fclose stands first in the test so that it runs even after a header failure, whose errno is
    // then kept.
    if (std::fclose(file_) != 0 && ok) {
        failure_ = errno;
        ok = false;
    }
    file_ = nullptr;
    return ok;
}

} // namespace vn

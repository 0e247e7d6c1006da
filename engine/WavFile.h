// One WAV file written as it goes: a header (44 bytes for PCM, 58 for float) written on open and brought up
// to date with the frames written by updateHeader() and close(). The recorders write 24-bit PCM; the
// simulated audio system's output file keeps the rig's float samples as they are. Writes are unbuffered, so a
// failed write is seen by the call that made it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vn {

class WavFile {
public:
    enum class Encoding { Pcm24, Float32 };

    WavFile() = default;
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;
    ~WavFile() { close(); }

    // Creates or truncates `path` and writes the header for 0 frames; false when either fails.
    bool open(const std::string& path, int32_t channels, double rate, Encoding encoding = Encoding::Pcm24);
    // Appends `frames` frames, taking the `channels` values at values[offset + i * stride] for frame i,
    // in one write. Counts only whole frames that reached the file; false on a write error. Nothing
    // happens when no file is open.
    bool write(const float* values, int64_t frames, int32_t stride, int32_t offset);
    bool write(const float* interleaved, int64_t frames) { return write(interleaved, frames, channels_, 0); }
    // Rewrites the header with the frames written so far, leaving the file open for more.
    bool updateHeader();
    // Rewrites the header with the frames written and closes; false when that fails.
    bool close();

    bool isOpen() const { return file_ != nullptr; }
    int32_t channels() const { return channels_; }
    double rate() const { return rate_; }
    int64_t frameCount() const { return frames_; }
    const std::string& filePath() const { return path_; }
    int lastErrno() const { return failure_; }

    // The header bytes at the start of `file`. The data size is capped so that the RIFF size fits
    // 32 bits; bytes past the cap stay in the file uncounted.
    static bool writeHeader(std::FILE* file, int32_t channels, double rate, int64_t frames,
                            Encoding encoding = Encoding::Pcm24);
    static constexpr uint32_t kMaxDataSize = 4294967259u; // for PCM; float files hold 14 bytes less
    static constexpr uint32_t headerSize(Encoding encoding) {
        return encoding == Encoding::Float32 ? 58 : 44;
    }
    // A sample as a 24-bit integer: clipped to -1..1 (symmetric, -8388608 never occurs), rounded with
    // halves away from zero; NaN is silence.
    static int32_t encodeSample(float v);

private:
    std::FILE* file_ = nullptr;
    Encoding encoding_ = Encoding::Pcm24;
    int32_t channels_ = 0;
    double rate_ = 48000.0;
    int64_t frames_ = 0;
    std::string path_;
    std::vector<uint8_t> block_;
    int failure_ = 0;
};

} // namespace vn

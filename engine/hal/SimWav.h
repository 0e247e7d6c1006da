// Minimal WAV reading and writing for the simulated audio system's file input and output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vn::hal {

struct WavData {
    std::vector<float> samples; // interleaved
    int32_t channels = 0;
    double rate = 0;
};

// Reads PCM (8, 16, 24 or 32 bits) and float (32 or 64 bits) files, plain or extensible. On failure
// returns false and says why in `error`.
bool readWav(const std::string& path, WavData& out, std::string& error);

// Writes 32-bit float frames as they come; the header's sizes are brought up to date by finish(),
// which may be called more than once.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, int32_t channels, double rate);
    void write(const float* interleaved, int32_t frames);
    void finish();
    void close();
    bool isOpen() const { return file_ != nullptr; }
    int32_t channels() const { return channels_; }
    double rate() const { return rate_; }

private:
    static constexpr long kHeaderBytes = 58;  // RIFF, an 18-byte "fmt ", "fact" and the "data" chunk head
    static constexpr long kFrameCountAt = 46; // the "fact" chunk's frame count
    static constexpr long kDataSizeAt = 54;   // the "data" chunk's size
    std::FILE* file_ = nullptr;
    int32_t channels_ = 0;
    double rate_ = 0;
    uint64_t dataBytes_ = 0;
};

} // namespace vn::hal

// A small streaming writer of RIFF WAVE files of integer PCM (16 or 24 bits), fed planar float blocks.
// The 44-byte header is written first with empty sizes and rewritten with the real ones on `finish`.
#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace fv {

class WavWriter {
public:
    // Creates (or truncates) the file. Any later call on a writer that did not open fails.
    WavWriter(const QString& path, int rate, int channels, int bits);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Why the file did not open; none when it did.
    const std::optional<QString>& openError() const { return openError_; }
    // Appends `frames` frames of `planes` (one per channel), rounded to the nearest step and clipped.
    std::optional<QString> write(const std::vector<std::vector<float>>& planes, int frames);
    // Rewrites the header with the sizes and closes the file.
    std::optional<QString> finish();
    int64_t frames() const { return frames_; }

private:
    std::optional<QString> header();
    std::FILE* file_ = nullptr;
    std::optional<QString> openError_;
    int rate_, channels_, bits_;
    int64_t frames_ = 0;
    std::vector<uint8_t> bytes_; // one block, reused
};

} // namespace fv

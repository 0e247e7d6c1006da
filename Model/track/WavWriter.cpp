/*
 * Writes float samples to a WAV file as 16 or 24 bit integers. The constructor opens the file and
 * writes a first header, `write` appends frames and counts them, and `finish` writes the header
 * again with the final lengths and closes. An empty result means success; a failure to open is
 * kept and returned by the later calls.
 */
#include "track/WavWriter.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace fv {
namespace {

QString systemError() {
    // Read straight after the failing call, before another one can change `errno`.
    return QString::fromLocal8Bit(std::strerror(errno));
}

void put16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* at, uint32_t v) {
    put16(at, v & 0xffff);
    put16(at + 2, v >> 16);
}

} // namespace

WavWriter::WavWriter(const QString& path, int rate, int channels, int bits)
    : rate_(rate), channels_(channels), bits_(bits) {
    // Checked before opening, so an unsupported format leaves an existing file untouched.
    if (rate <= 0 || channels <= 0 || (bits != 16 && bits != 24)) {
        openError_ = QStringLiteral("unsupported WAV format");
        return;
    }
    file_ = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file_) {
        openError_ = systemError();
        return;
    }
    if (auto failure = header()) openError_ = failure;
}

WavWriter::~WavWriter() {
    // Closes without updating the header, so the lengths are right only after `finish`.
    if (file_) std::fclose(file_);
}

std::optional<QString> WavWriter::header() {
    const int blockAlign = channels_ * bits_ / 8;
    const uint64_t data = static_cast<uint64_t>(frames_) * static_cast<uint64_t>(blockAlign);
    // Capped so that adding 36 still fits the 32-bit size field.
    const auto dataBytes = static_cast<uint32_t>(std::min<uint64_t>(data, 0xffffffffu - 36));
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1); // integer PCM
    put16(h + 22, static_cast<uint32_t>(channels_));
    put32(h + 24, static_cast<uint32_t>(rate_));
    put32(h + 28, static_cast<uint32_t>(rate_ * blockAlign));
    put16(h + 32, static_cast<uint32_t>(blockAlign));
    put16(h + 34, static_cast<uint32_t>(bits_));
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
    // Leaves the position at byte 44, where the first samples go.
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h)
        return systemError();
    return std::nullopt;
}

// Each plane used must hold at least `frames` samples; extra planes are ignored.
std::optional<QString> WavWriter::write(const std::vector<std::vector<float>>& planes, int frames) {
    if (!file_ || openError_) return openError_.value_or(QStringLiteral("the file is closed"));
    if (frames <= 0) return std::nullopt;
    if (planes.size() < static_cast<size_t>(channels_)) return QStringLiteral("too few channels");
    const int width = bits_ / 8;
    const double scale = bits_ == 24 ? 8388608.0 : 32768.0;
    bytes_.resize(static_cast<size_t>(frames) * static_cast<size_t>(channels_ * width));
    uint8_t* out = bytes_.data();
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels_; ++c) {
            const double v = planes[static_cast<size_t>(c)][static_cast<size_t>(i)];
            // NaN is written as silence.
            const double scaled = std::isnan(v) ? 0.0 : std::clamp(std::round(v * scale), -scale, scale - 1);
            const auto sample = static_cast<uint32_t>(static_cast<int32_t>(scaled));
            for (int b = 0; b < width; ++b)
                *out++ = static_cast<uint8_t>(sample >> (8 * b));
        }
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) return systemError();
    frames_ += frames;
    return std::nullopt;
}

std::optional<QString> WavWriter::finish() {
    if (!file_ || openError_) return openError_.value_or(QStringLiteral("the file is closed"));
    std::optional<QString> failure = header();
    if (!failure && std::fflush(file_) != 0) failure = systemError();
    // Closes even after an earlier failure, and the first failure is the one reported. Clearing
    // the pointer then keeps the destructor from closing twice.
    if (std::fclose(file_) != 0 && !failure) failure = systemError();
    file_ = nullptr;
    return failure;
}

} // namespace fv

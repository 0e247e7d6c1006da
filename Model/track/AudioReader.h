// The program's one reader of audio files: any format FFmpeg decodes, streamed as blocks of planar float
// samples at the stream's own rate and channel count. Only the chosen file is ever opened: its bytes come
// through our own IO, "file" is the only protocol, nested opens are refused and demuxers that read the
// files a list names are turned away.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

namespace fv {

// Why a file gave no audio, with a description for the log.
struct DecodeError {
    enum class Kind {
        missing,    // no file at the path
        unreadable, // the file did not open, or a read failed
        corrupt,    // it opened but held no audio frame
    };
    Kind kind = Kind::unreadable;
    QString description;

    bool operator==(const DecodeError&) const = default;
};

class AudioReader {
public:
    // Sample rates above this are taken as a damaged header.
    static constexpr int kMaxRate = 768000;

    // Opens the local file at `path`.
    static std::variant<std::unique_ptr<AudioReader>, DecodeError> open(const QString& path);
    // Reads `bytes` as a file; they must outlive the reader. `nameHint` only helps the format guess.
    static std::variant<std::unique_ptr<AudioReader>, DecodeError> openBytes(std::span<const uint8_t> bytes,
                                                                             const QString& nameHint = {});

    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    int rate() const;
    int channels() const;
    // Frames the header promises, 0 when it says nothing. A guess: the file may hold more or fewer.
    int64_t estimatedFrames() const;
    // The size of what is read, in bytes.
    int64_t byteSize() const;

    // Reads the next at most `maxFrames` frames into `planes`, one vector per channel, each resized to at
    // least `maxFrames` (kept between calls, so the caller's buffer is reused). The result is the number
    // of frames written, 0 at the end of the audio.
    std::variant<int, DecodeError> read(std::vector<std::vector<float>>& planes, int maxFrames);

    struct Impl;

private:
    explicit AudioReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace fv

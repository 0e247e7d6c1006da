// Records audio from the real-time thread to 24-bit PCM WAV files without ever blocking that thread:
// each slice is pushed into a four-second ring, and a writer thread of the recorder's own empties the
// ring into a stereo file (and, on request, a mono file of the dry input).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vn {

class Recorder {
public:
    // One 24-bit PCM WAV file: a 44-byte header written on open and again, with the final sizes, on
    // close. Writes are unbuffered, so a failed write is seen by the call that made it.
    class WavFile {
    public:
        WavFile() = default;
        WavFile(const WavFile&) = delete;
        WavFile& operator=(const WavFile&) = delete;
        ~WavFile() { close(); }

        // Creates or truncates `path` and writes the header for 0 frames; false when either fails.
        bool open(const std::string& path, int32_t channels, double rate);
        // Appends `frames` frames, taking the `channels` values at values[offset + i * stride] for frame
        // i, in one write. Counts only whole frames that reached the file; false on a write error.
        // Nothing happens when no file is open.
        bool write(const float* values, int64_t frames, int32_t stride, int32_t offset);
        // Rewrites the header with the frames written and closes; false when that fails.
        bool close();

        bool isOpen() const { return file != nullptr; }
        int64_t frameCount() const { return frames; }
        const std::string& filePath() const { return path; }
        int lastErrno() const { return failure; }

    private:
        std::FILE* file = nullptr;
        int32_t channels = 0;
        double rate = 48000.0;
        int64_t frames = 0;
        std::string path;
        std::vector<uint8_t> block;
        int failure = 0;
    };

    // The 44 header bytes at the start of `file`. The data size is capped so that the RIFF size fits
    // 32 bits; bytes past the cap stay in the file uncounted.
    static bool writeHeader(std::FILE* file, int32_t channels, double rate, int64_t frames);
    static constexpr uint32_t kMaxDataSize = 4294967259u;
    // A sample as a 24-bit integer: clipped to -1..1 (symmetric, -8388608 never occurs), rounded
    // with halves away from zero; NaN is silence.
    static int32_t encodeSample(float v);

    Recorder() = default;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder() { stop(); }

    // Control thread. Finishes any recording first, then opens the stereo file at `path` and, when
    // `dryPath` is not empty, the mono file of the dry input. On failure `error` says which file
    // could not be created and nothing runs.
    bool start(const std::string& path, const std::string& dryPath, double rate, std::string& error);
    // Control thread: waits for the writer to write everything pushed so far and finishes the files.
    // Does nothing when no recording was started.
    void stop();
    // Control thread. False once a recording has stopped by itself on a write error.
    bool isRunning() const { return running.load(std::memory_order_relaxed); }
    // Control thread: seconds written to the files; 0 when not recording.
    double seconds() const;
    // Control thread: why the current or last recording stopped writing ("" when nothing failed).
    // Cleared by the next start.
    std::string error() const;

    // Real-time thread: one slice of the wet pair and the dry input. A block that does not fit in the
    // ring is dropped whole.
    void push(const float* left, const float* right, const float* dry, int32_t frames);

    static constexpr double kRingSeconds = 4.0;
    static constexpr double kDrainSeconds = 0.5;
    static constexpr int kIdleMs = 15;

private:
    // Frames of three values (left, right, dry). Only the real-time thread moves `writeIndex`, only
    // the writer moves `readIndex`. A ring is replaced only on the control thread, after the last push
    // that could still see it has finished.
    struct Ring {
        explicit Ring(int64_t frames) : data(static_cast<size_t>(frames) * 3, 0.0f), capacity(frames) {}
        std::vector<float> data;
        int64_t capacity;
        std::atomic<int64_t> writeIndex{0};
        std::atomic<int64_t> readIndex{0};
    };

    // Writer thread: moves up to half a second from the ring to the files. Returns the frames moved, or
    // -1 after a write error.
    int64_t drain();
    void writerLoop();
    // Writer or control thread: keeps the first error text and stops taking pushes.
    void fail(const WavFile& file);

    double rate = 0.0;
    std::unique_ptr<Ring> ring;
    std::atomic<Ring*> live{nullptr}; // the ring pushes go to; null when not recording
    std::atomic<bool> pushing{false}; // a push is between reading `live` and its last store
    std::atomic<int64_t> framesWritten{0};
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    std::thread writer;
    WavFile wet;
    WavFile dry;
    std::vector<float> scratch;
    int64_t scratchFrames = 0;
    std::atomic<bool> failed{false};
    std::string errorText; // written once before `failed` is set
};

} // namespace vn

// Records audio from the real-time thread to 24-bit PCM WAV files without ever blocking that thread:
// each slice is pushed into a four-second ring, and a writer thread of the recorder's own empties the
// ring into a stereo file (and, on request, a mono file of the dry input).
#pragma once

#include "WavFile.h"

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

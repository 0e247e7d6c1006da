#include "play/Recorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace vn {
namespace {

constexpr int32_t kFullScale = 8388607;
constexpr int32_t kBytesPerSample = 3;

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

std::string describe(int err) {
    char buffer[256];
    return strerror_r(err, buffer, sizeof buffer); // the GNU form returns the text to use
}

} // namespace

// ---- WAV files -------------------------------------------------------------------------------------

int32_t Recorder::encodeSample(float v) {
    if (v < -1.0f) return -kFullScale;
    if (v > 1.0f) return kFullScale;
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::lround(static_cast<double>(v) * kFullScale));
}

bool Recorder::writeHeader(std::FILE* file, int32_t channels, double rate, int64_t frames) {
    const auto wholeRate = static_cast<uint32_t>(rate);
    const int64_t bytes = frames * channels * kBytesPerSample;
    const auto dataSize = static_cast<uint32_t>(std::min<int64_t>(bytes, kMaxDataSize));
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, dataSize + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1); // integer PCM
    put16(h + 22, static_cast<uint32_t>(channels));
    put32(h + 24, wholeRate);
    put32(h + 28, static_cast<uint32_t>(channels) * wholeRate * kBytesPerSample);
    put16(h + 32, static_cast<uint32_t>(channels * kBytesPerSample));
    put16(h + 34, 24);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataSize);
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file) == sizeof h;
}

bool Recorder::WavFile::open(const std::string& target, int32_t count, double sampleRate) {
    close();
    path = target;
    failure = 0;
    file = std::fopen(target.c_str(), "wb");
    if (!file) {
        failure = errno;
        return false;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    channels = count;
    rate = sampleRate;
    frames = 0;
    if (!writeHeader(file, channels, rate, 0)) {
        failure = errno;
        std::fclose(file);
        file = nullptr;
        return false;
    }
    return true;
}

bool Recorder::WavFile::write(const float* values, int64_t count, int32_t stride, int32_t offset) {
    if (!file || count <= 0) return true;
    const size_t frameBytes = static_cast<size_t>(channels) * kBytesPerSample;
    const size_t bytes = static_cast<size_t>(count) * frameBytes;
    if (block.size() < bytes) block.resize(bytes);
    uint8_t* out = block.data();
    for (int64_t i = 0; i < count; ++i) {
        const float* frame = values + offset + i * stride;
        for (int32_t c = 0; c < channels; ++c) {
            const auto v = static_cast<uint32_t>(encodeSample(frame[c]));
            out[0] = static_cast<uint8_t>(v);
            out[1] = static_cast<uint8_t>(v >> 8);
            out[2] = static_cast<uint8_t>(v >> 16);
            out += kBytesPerSample;
        }
    }
    const size_t written = std::fwrite(block.data(), 1, bytes, file);
    frames += static_cast<int64_t>(written / frameBytes);
    if (written != bytes) {
        failure = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

bool Recorder::WavFile::close() {
    if (!file) return true;
    bool ok = writeHeader(file, channels, rate, frames);
    if (!ok) failure = errno;
    if (std::fclose(file) != 0 && ok) {
        failure = errno;
        ok = false;
    }
    file = nullptr;
    return ok;
}

// ---- Recorder --------------------------------------------------------------------------------------

bool Recorder::start(const std::string& path, const std::string& dryPath, double sampleRate,
                     std::string& error) {
    stop();
    failed.store(false, std::memory_order_relaxed);
    errorText.clear();
    if (!std::isfinite(sampleRate) || sampleRate < 1.0) {
        error = "Couldn't create " + path;
        return false;
    }

    rate = sampleRate;
    ring = std::make_unique<Ring>(static_cast<int64_t>(rate * kRingSeconds));
    scratchFrames = std::max<int64_t>(static_cast<int64_t>(rate * kDrainSeconds), 1);
    scratch.assign(static_cast<size_t>(scratchFrames) * 3, 0.0f);
    framesWritten.store(0, std::memory_order_relaxed);

    if (!wet.open(path, 2, rate)) {
        error = "Couldn't create " + path;
        return false;
    }
    if (!dryPath.empty() && !dry.open(dryPath, 1, rate)) {
        wet.close(); // stays on disk as a WAV file with no samples
        error = "Couldn't create " + dryPath;
        return false;
    }

    stopRequested.store(false, std::memory_order_relaxed);
    running.store(true, std::memory_order_relaxed);
    live.store(ring.get(), std::memory_order_release);
    try {
        writer = std::thread(&Recorder::writerLoop, this);
    } catch (const std::system_error&) {
        running.store(false, std::memory_order_relaxed);
        live.store(nullptr, std::memory_order_seq_cst);
        while (pushing.load(std::memory_order_seq_cst))
            std::this_thread::yield();
        wet.close();
        dry.close();
        error = "Couldn't start recording";
        return false;
    }
    error.clear();
    return true;
}

void Recorder::stop() {
    if (!writer.joinable()) return;
    running.store(false, std::memory_order_relaxed);
    // A push that read the ring pointer before it was cleared may still be writing: wait for it, so
    // that the final drains see every block that was accepted and the ring can be replaced safely.
    live.store(nullptr, std::memory_order_seq_cst);
    while (pushing.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    stopRequested.store(true, std::memory_order_release);
    writer.join();
    const bool wetClosed = wet.close();
    const bool dryClosed = dry.close();
    if (!wetClosed) fail(wet);
    if (!dryClosed) fail(dry);
}

double Recorder::seconds() const {
    if (!running.load(std::memory_order_relaxed) || rate <= 0.0) return 0.0;
    return static_cast<double>(framesWritten.load(std::memory_order_relaxed)) / rate;
}

std::string Recorder::error() const {
    return failed.load(std::memory_order_acquire) ? errorText : std::string();
}

void Recorder::fail(const WavFile& file) {
    if (failed.load(std::memory_order_relaxed)) return;
    errorText = "Couldn't write " + file.filePath() + ": " + describe(file.lastErrno());
    failed.store(true, std::memory_order_release);
    running.store(false, std::memory_order_relaxed);
    live.store(nullptr, std::memory_order_seq_cst);
}

void Recorder::push(const float* left, const float* right, const float* dryInput, int32_t frames) {
    if (frames <= 0) return;
    pushing.store(true, std::memory_order_seq_cst);
    Ring* r = live.load(std::memory_order_seq_cst);
    if (r) {
        const int64_t w = r->writeIndex.load(std::memory_order_relaxed);
        const int64_t free = r->capacity - (w - r->readIndex.load(std::memory_order_acquire));
        if (free >= frames) {
            int64_t slot = w % r->capacity;
            float* data = r->data.data();
            for (int32_t i = 0; i < frames; ++i) {
                float* f = data + slot * 3;
                f[0] = left[i];
                f[1] = right[i];
                f[2] = dryInput[i];
                if (++slot == r->capacity) slot = 0;
            }
            r->writeIndex.store(w + frames, std::memory_order_release);
        }
    }
    pushing.store(false, std::memory_order_release);
}

int64_t Recorder::drain() {
    Ring& r = *ring;
    const int64_t from = r.readIndex.load(std::memory_order_relaxed);
    const int64_t n = std::min(scratchFrames, r.writeIndex.load(std::memory_order_acquire) - from);
    if (n < 1) return 0;
    const int64_t slot = from % r.capacity;
    const int64_t first = std::min(n, r.capacity - slot);
    std::copy_n(r.data.data() + slot * 3, first * 3, scratch.data());
    std::copy_n(r.data.data(), (n - first) * 3, scratch.data() + first * 3);
    r.readIndex.store(from + n, std::memory_order_release);

    if (!wet.write(scratch.data(), n, 3, 0)) {
        fail(wet);
        return -1;
    }
    if (!dry.write(scratch.data(), n, 3, 2)) {
        fail(dry);
        return -1;
    }
    framesWritten.fetch_add(n, std::memory_order_relaxed);
    return n;
}

void Recorder::writerLoop() {
    while (!stopRequested.load(std::memory_order_acquire)) {
        const int64_t n = drain();
        if (n < 0) {
            // Stopped on a write error: finish both files with what reached them.
            wet.close();
            dry.close();
            return;
        }
        if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
    }
    int64_t n = 0;
    do {
        n = drain();
    } while (n > 0);
    if (n < 0) {
        wet.close();
        dry.close();
    }
}

} // namespace vn

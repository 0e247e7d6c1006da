/*
 * Carries audio from the real-time thread to disk through a ring with one producer and one
 * consumer. `push` copies a slice in and advances the write index; the writer thread's `drain`
 * copies frames out, frees their space and then writes the files. `start` publishes the ring
 * through `live` once the files are open, and `stop` undoes this in order: withdraw the ring, wait
 * out a push in progress, let the writer empty the ring, join it, close the files. A write error
 * also withdraws the ring, but the thread is still joined by `stop`.
 */
#include "play/Recorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace vn {
namespace {

std::string describe(int err) {
    char buffer[256];
    return strerror_r(err, buffer, sizeof buffer); // the GNU form returns the text to use
}

} // namespace

// ---- Recorder --------------------------------------------------------------------------------------

bool Recorder::start(const std::string& path, const std::string& dryPath, double sampleRate,
                     std::string& error) {
    // Joining the previous writer first is what allows the ring, scratch buffer and error text to
    // be replaced below.
    stop();
    failed.store(false, std::memory_order_relaxed);
    errorText.clear();
    if (!std::isfinite(sampleRate) || sampleRate < 1.0) {
        error = "Couldn't create " + path;
        return false;
    }

    rate = sampleRate;
    // At 48000 Hz the ring holds 192000 frames and one drain moves up to 24000.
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

    // Must be cleared before the thread exists, or the new writer would see the previous stop and
    // skip its main loop.
    stopRequested.store(false, std::memory_order_relaxed);
    running.store(true, std::memory_order_relaxed);
    live.store(ring.get(), std::memory_order_release);
    try {
        writer = std::thread(&Recorder::writerLoop, this);
    } catch (const std::system_error&) {
        running.store(false, std::memory_order_relaxed);
        // Pushes may already have started, since `live` was set before the thread was created, so
        // they are shut out and waited for as in `stop`.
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
    // Tests the thread and not `running`, because after a write error `running` is false while the
    // thread still has to be joined.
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
    // The acquire pairs with the release in `fail`, so the text is read only once it is complete.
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
    // Announcing the push before reading `live` mirrors `stop`, which clears `live` before reading
    // `pushing`. With sequentially consistent order on both sides, either the push sees null or
    // `stop` sees the push and waits.
    pushing.store(true, std::memory_order_seq_cst);
    Ring* r = live.load(std::memory_order_seq_cst);
    if (r) {
        const int64_t w = r->writeIndex.load(std::memory_order_relaxed);
        // The indices only grow and are reduced modulo the capacity for access. With a capacity of
        // 192000, a write index of 200000 and a read index of 100000, 92000 frames are free and
        // writing starts at slot 8000.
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
            // Released after the samples are in place, so the writer never reads a frame that is
            // not filled.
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
    // A block may wrap: 24000 frames from slot 180000 of 192000 are copied as 12000 up to the end
    // and 12000 from the start.
    const int64_t first = std::min(n, r.capacity - slot);
    std::copy_n(r.data.data() + slot * 3, first * 3, scratch.data());
    std::copy_n(r.data.data(), (n - first) * 3, scratch.data() + first * 3);
    // The frames are already in `scratch`, so their space is given back before the file writes and
    // a slow disk holds up less of the ring.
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
    // No push can add frames once a stop is requested, so these drains end when the ring is empty
    // or a write fails.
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

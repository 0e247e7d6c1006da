// A ring of interleaved float frames between one producer thread and one consumer thread, without
// locks: each side owns its own index and publishes it with release ordering.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vn::hal {

class FrameRing {
public:
    // Sized on the control thread, before either side runs; the capacity becomes a power of two.
    void allocate(int32_t channels, int32_t minimumFrames) {
        channels_ = std::max(channels, 1);
        int64_t capacity = 16;
        while (capacity < minimumFrames)
            capacity *= 2;
        capacity_ = capacity;
        data_.assign(static_cast<size_t>(capacity_ * channels_), 0.0f);
        head_.store(0, std::memory_order_relaxed);
        tail_.store(0, std::memory_order_relaxed);
    }

    int32_t channels() const { return channels_; }
    int64_t capacity() const { return capacity_; }
    int64_t written() const { return head_.load(std::memory_order_acquire); }
    int64_t read() const { return tail_.load(std::memory_order_acquire); }
    int64_t readable() const { return written() - read(); }
    int64_t writable() const { return capacity_ - readable(); }

    // Producer side: the contiguous free space at the head, then publish what was put there.
    float* writeSpan(int64_t* frames) {
        const int64_t head = head_.load(std::memory_order_relaxed);
        const int64_t free = capacity_ - (head - tail_.load(std::memory_order_acquire));
        const int64_t at = head & (capacity_ - 1);
        *frames = std::min(free, capacity_ - at);
        return data_.data() + at * channels_;
    }
    void commitWrite(int64_t frames) {
        head_.store(head_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
    }

    // Consumer side: the contiguous filled space at the tail, then release what was taken.
    const float* readSpan(int64_t* frames) {
        const int64_t tail = tail_.load(std::memory_order_relaxed);
        const int64_t filled = head_.load(std::memory_order_acquire) - tail;
        const int64_t at = tail & (capacity_ - 1);
        *frames = std::min(filled, capacity_ - at);
        return data_.data() + at * channels_;
    }
    void commitRead(int64_t frames) {
        tail_.store(tail_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
    }

    // Copies up to `frames` frames in; returns how many fitted.
    int64_t write(const float* frames, int64_t count) {
        int64_t done = 0;
        while (done < count) {
            int64_t span = 0;
            float* to = writeSpan(&span);
            span = std::min(span, count - done);
            if (span <= 0) break;
            std::copy_n(frames + done * channels_, span * channels_, to);
            commitWrite(span);
            done += span;
        }
        return done;
    }

    // Copies up to `frames` frames out; returns how many there were.
    int64_t readInto(float* frames, int64_t count) {
        int64_t done = 0;
        while (done < count) {
            int64_t span = 0;
            const float* from = readSpan(&span);
            span = std::min(span, count - done);
            if (span <= 0) break;
            std::copy_n(from, span * channels_, frames + done * channels_);
            commitRead(span);
            done += span;
        }
        return done;
    }

private:
    std::vector<float> data_;
    int32_t channels_ = 1;
    int64_t capacity_ = 16;
    alignas(64) std::atomic<int64_t> head_{0}; // frames ever written
    alignas(64) std::atomic<int64_t> tail_{0}; // frames ever read
};

} // namespace vn::hal

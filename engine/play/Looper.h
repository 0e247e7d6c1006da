// One-button phrase looper: a first take becomes the loop, further presses lay overdubs on top, the
// last layer can be undone and redone. Commands arrive through one slot and are carried out at the
// start of the next slice; the state goes back to the host through values published after each slice.
#pragma once

#include "vn_engine.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vn {

class Looper {
public:
    enum State : int32_t { kEmpty = 0, kRecording = 1, kPlaying = 2, kOverdubbing = 3, kStopped = 4 };
    enum Command : int32_t { kRecordPlayOverdub = 1, kStop = 2, kPlay = 3, kUndoRedo = 4, kClear = 5 };

    static constexpr double kMinTakeSeconds = 0.1;
    static constexpr double kSeamFadeSeconds = 0.002;
    static constexpr int64_t kCopyChunk = 65536;

    Looper() = default;
    Looper(const Looper&) = delete;
    Looper& operator=(const Looper&) = delete;

    // Control thread, while the real-time thread does not run. Makes six zeroed buffers of
    // trunc(seconds x rate) frames and empties the looper; at an unchanged rate with buffers in place
    // it does nothing, so the loop survives a restart. An allocation failure leaves the looper inert.
    void allocate(double rate, double seconds);

    // Control thread: a command written before the previous one was taken replaces it.
    void command(int32_t value) { pending.store(value, std::memory_order_relaxed); }
    // Control thread: reads only what the real-time thread published.
    vn_looper_status status() const;

    // Real-time thread, once per slice: records the pair and adds the loop's playback to it in place.
    // `level` is the linear playback gain.
    void process(float* left, float* right, int32_t frames, float level);

    int64_t capacityFrames() const { return capacity; }

private:
    void apply(int32_t command);
    void closeFirstTake();
    void beginLayer();
    void endLayer();
    void swapVersions();
    void publish();

    double rate = 0.0;
    int64_t capacity = 0;
    std::unique_ptr<float[]> storage[6];
    float* loop[2] = {nullptr, nullptr};
    float* undo[2] = {nullptr, nullptr};   // the other version, swapped with `loop` by undo and redo
    float* shadow[2] = {nullptr, nullptr}; // a copy of `loop` built in the background for the next layer
    int32_t state = kEmpty;
    int64_t length = 0;
    int64_t position = 0; // the playhead; while recording, the frames recorded
    int64_t layerFrames = 0;
    int64_t shadowDone = 0;
    bool canUndo = false;
    bool canRedo = false;

    std::atomic<int32_t> pending{0};
    std::atomic<int32_t> publishedState{0};
    std::atomic<int64_t> publishedPosition{0};
    std::atomic<int64_t> publishedLength{0};
    std::atomic<int32_t> publishedCanUndo{0};
    std::atomic<int32_t> publishedCanRedo{0};
};

} // namespace vn

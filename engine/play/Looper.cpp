/*
 * Runs the looper as a state machine advanced once per slice: `process` takes the pending command,
 * lets `apply` change the state, then records, plays or overdubs in runs that end at the loop's
 * edge. Six buffers of equal size serve as three stereo pairs, and the pairs change roles by
 * pointer swaps. While the loop is not being written, `process` copies it piecemeal into `shadow`,
 * so `beginLayer` has little left to copy before that pair becomes `undo`. Code that changes the
 * loop's contents must reset `shadowDone`, or the next undo copy would mix two versions.
 */
#include "play/Looper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace vn {
namespace {

// A sample that is not finite would stay in the loop and poison every later pass; it is stored as
// silence (the slice that carried it still reaches the chain's own non-finite check).
inline float storable(float x) {
    return std::isfinite(x) ? x : 0.0f;
}

} // namespace

void Looper::allocate(double r, double seconds) {
    if (r == rate && capacity > 0) return;

    // Freeing the old buffers first keeps the old and new sets from being in memory together.
    for (auto& buffer : storage)
        buffer.reset();
    capacity = 0;
    rate = r;
    const double frames = seconds * r;
    // The product is tested before the cast because converting a NaN or infinite double to an
    // integer is undefined. For example, 60 s at 48000 Hz gives 2,880,000 frames per buffer.
    if (std::isfinite(frames) && frames >= 1.0) {
        const auto wanted = static_cast<int64_t>(frames);
        bool ok = true;
        // Value-initialised, so every page is touched here rather than on the real-time thread.
        for (auto& buffer : storage) {
            buffer.reset(new (std::nothrow) float[static_cast<size_t>(wanted)]());
            ok = ok && buffer;
        }
        if (ok) {
            capacity = wanted;
        } else {
            for (auto& buffer : storage)
                buffer.reset();
        }
    }
    // These pointers do not own anything. Later swaps exchange them within a channel, while
    // `storage` keeps each allocation; after a failure they are all null and the zero capacity
    // keeps `process` away from them.
    for (int c = 0; c < 2; ++c) {
        loop[c] = storage[c].get();
        undo[c] = storage[2 + c].get();
        shadow[c] = storage[4 + c].get();
    }

    state = kEmpty;
    length = position = layerFrames = shadowDone = 0;
    canUndo = canRedo = false;
    // Drops a command left over from before, so it cannot act on the new, empty looper.
    pending.exchange(0);
    publishedState.exchange(0);
    publishedPosition.exchange(0);
    publishedLength.exchange(0);
    publishedCanUndo.exchange(0);
    publishedCanRedo.exchange(0);
}

vn_looper_status Looper::status() const {
    // The fallback avoids a division by zero before `allocate` has set a rate.
    const double r = rate > 0.0 ? rate : 48000.0;
    vn_looper_status s{};
    s.state = publishedState.load(std::memory_order_relaxed);
    s.position = static_cast<double>(publishedPosition.load(std::memory_order_relaxed)) / r;
    s.length = static_cast<double>(publishedLength.load(std::memory_order_relaxed)) / r;
    s.maxLength = static_cast<double>(capacity) / r;
    s.canUndo = publishedCanUndo.load(std::memory_order_relaxed);
    s.canRedo = publishedCanRedo.load(std::memory_order_relaxed);
    return s;
}

void Looper::process(float* left, float* right, int32_t frames, float level) {
    // The exchange reads and clears the slot in one step, so a command is carried out once.
    // Without buffers it is taken and dropped.
    const int32_t taken = pending.exchange(0, std::memory_order_relaxed);
    if (taken != 0 && capacity > 0) apply(taken);
    if (capacity == 0) return;

    float* io[2] = {left, right};
    int32_t i = 0;
    while (i < frames) {
        const int64_t todo = frames - i;
        if (state == kRecording) {
            // Stops the run at the end of the buffer. With a capacity of 48000 and the position at
            // 47990, a slice of 64 records 10 frames, closes the take, and the next pass of the
            // loop plays the other 54 from the start.
            const auto n = static_cast<int32_t>(std::min(todo, capacity - position));
            for (int c = 0; c < 2; ++c) {
                float* dst = loop[c] + position;
                const float* src = io[c] + i;
                for (int32_t j = 0; j < n; ++j)
                    dst[j] = storable(src[j]);
            }
            position += n;
            i += n;
            if (position == capacity) { // the longest take closes itself and plays
                closeFirstTake();
                // `closeFirstTake` may have discarded the take and set `kEmpty`, which must not be
                // overwritten.
                if (state != kEmpty) state = kPlaying;
                position = 0;
            }
        } else if (state == kPlaying || state == kOverdubbing) {
            // Cutting the run at the loop's end lets one slice wrap, more than once if the loop is
            // shorter than the slice.
            const auto n = static_cast<int32_t>(std::min(todo, length - position));
            for (int c = 0; c < 2; ++c) {
                float* buf = loop[c] + position;
                float* out = io[c] + i;
                if (state == kPlaying) {
                    for (int32_t j = 0; j < n; ++j)
                        out[j] += buf[j] * level;
                } else {
                    for (int32_t j = 0; j < n; ++j) {
                        // The old sample is saved before the sum is stored, so the output gets
                        // only the earlier layers on top of the live input, not that input twice.
                        // `level` scales playback alone and never what is stored.
                        const float old = buf[j];
                        buf[j] = old + storable(out[j]);
                        out[j] += old * level;
                    }
                }
            }
            if (state == kOverdubbing) layerFrames += n;
            position += n;
            if (position == length) position = 0;
            i += n;
        } else {
            break; // empty or stopped: the input passes unchanged
        }
    }

    // Build the next layer's undo copy a chunk at a time while nothing is written to the loop.
    if ((state == kPlaying || state == kStopped) && shadowDone < length) {
        // A loop of 480000 frames needs eight slices at 65536 frames each, which bounds the
        // copying done in one slice.
        const int64_t n = std::min(length - shadowDone, kCopyChunk);
        for (int c = 0; c < 2; ++c)
            std::memcpy(shadow[c] + shadowDone, loop[c] + shadowDone, static_cast<size_t>(n) * sizeof(float));
        shadowDone += n;
    }
    publish();
}

void Looper::publish() {
    publishedState.store(state, std::memory_order_relaxed);
    publishedPosition.store(position, std::memory_order_relaxed);
    // During the first take `length` is not yet set, so the host is shown the growing take
    // instead.
    publishedLength.store(state == kRecording ? position : length, std::memory_order_relaxed);
    publishedCanUndo.store(canUndo ? 1 : 0, std::memory_order_relaxed);
    publishedCanRedo.store(canRedo ? 1 : 0, std::memory_order_relaxed);
}

// Turns the frames recorded so far into the loop. It sets the state only when it discards the
// take; otherwise the caller chooses the next state, and it also resets the position.
void Looper::closeFirstTake() {
    length = position;
    if (length < static_cast<int64_t>(kMinTakeSeconds * rate)) { // too short to be meant: discarded
        state = kEmpty;
        length = 0;
        return;
    }
    // Linear fades at both ends so the seam does not click.
    const int64_t fade = std::min(length / 4, static_cast<int64_t>(kSeamFadeSeconds * rate));
    for (int c = 0; c < 2; ++c) {
        for (int64_t i = 0; i < fade; ++i) {
            // At 48000 Hz the fade is 96 frames and the gain runs 0, 1/96, 2/96 and so on inwards,
            // so the first and last samples become 0. The limit of a quarter of the length keeps
            // the two fades apart.
            const float g = static_cast<float>(static_cast<double>(i) / static_cast<double>(fade));
            loop[c][i] *= g;
            loop[c][length - 1 - i] *= g;
        }
    }
    shadowDone = 0;
    canUndo = canRedo = false;
}

// Completes the undo copy before the first overdubbed sample is written. With 480000 frames and
// seven chunks done, 21248 frames remain to be copied here.
void Looper::beginLayer() {
    for (int c = 0; c < 2; ++c) {
        std::memcpy(shadow[c] + shadowDone, loop[c] + shadowDone,
                    static_cast<size_t>(length - shadowDone) * sizeof(float));
        std::swap(undo[c], shadow[c]); // `undo` now holds the loop as it was before this layer
    }
    layerFrames = 0;
    shadowDone = 0;
    // There is one level of history: the former undo pair is now `shadow` and will be overwritten,
    // so it can no longer be restored.
    canUndo = canRedo = false;
}

// Leaves `layerFrames` as it is, because the undo command reads it after this call. A layer with
// no frames offers no undo.
void Looper::endLayer() {
    canUndo = layerFrames > 0;
    canRedo = false;
    shadowDone = 0;
}

// The swap is its own inverse, so undo and redo share it and differ only in the flags their caller
// sets. Both versions have the same length, so the playhead stays valid.
void Looper::swapVersions() {
    std::swap(loop[0], undo[0]);
    std::swap(loop[1], undo[1]);
    shadowDone = 0;
}

void Looper::apply(int32_t command) {
    switch (command) {
    case kRecordPlayOverdub:
        switch (state) {
        case kEmpty:
            state = kRecording;
            position = 0;
            break;
        case kRecording:
            closeFirstTake();
            if (state != kEmpty) state = kPlaying;
            position = 0;
            break;
        case kPlaying:
            // The position is kept, so the layer starts wherever the playhead is.
            beginLayer();
            state = kOverdubbing;
            break;
        case kOverdubbing:
            endLayer();
            state = kPlaying;
            break;
        case kStopped:
            state = kPlaying;
            position = 0;
            break;
        }
        break;
    case kStop:
        if (state == kRecording) {
            closeFirstTake();
            if (state != kEmpty) state = kStopped;
        } else if (state == kPlaying) {
            state = kStopped;
        } else if (state == kOverdubbing) {
            endLayer();
            state = kStopped;
        }
        position = 0;
        break;
    case kPlay:
        if (state == kStopped) {
            state = kPlaying;
            position = 0;
        }
        break;
    case kUndoRedo:
        if (state == kRecording) { // the take is cancelled
            state = kEmpty;
            length = position = 0;
        } else if (state == kOverdubbing) {
            // However many passes the overdub made, they are one layer and are undone together
            // while playback goes on.
            endLayer();
            state = kPlaying;
            if (layerFrames > 0) { // the layer just played is undone at once
                swapVersions();
                canUndo = false;
                canRedo = true;
            }
        } else if (canUndo) {
            swapVersions();
            canUndo = false;
            canRedo = true;
        } else if (canRedo) {
            swapVersions();
            canUndo = true;
            canRedo = false;
        }
        break;
    case kClear: // the buffers keep their samples; a new take overwrites them
        state = kEmpty;
        length = position = layerFrames = shadowDone = 0;
        canUndo = canRedo = false;
        break;
    default:
        break;
    }
}

} // namespace vn

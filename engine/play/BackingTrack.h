// The backing-track player: one decoded stereo track mixed under the instrument, with seek, A-B loop,
// tempo change without pitch change (a waveform-similarity overlap-add stretch) and pitch shift.
#pragma once

#include "dsp/Biquad.h"
#include "vn_engine.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vn {

// One loaded track with the stretch's work buffers. Built on the control thread; nothing changes its
// size afterwards, so the real-time thread can use it without allocating.
struct TrackData {
    TrackData() = default;
    TrackData(const TrackData&) = delete;
    TrackData& operator=(const TrackData&) = delete;
    // Gives shared samples back to their owner; runs where tracks are freed, on the control thread.
    ~TrackData();

    const int16_t* samples = nullptr; // interleaved stereo, left first: `owned`, or the host's buffer
    std::vector<int16_t> owned;       // a copy, when the host keeps its buffer
    vn_release_fn release = nullptr;  // the host's buffer is given back through this, when set
    void* releaseContext = nullptr;
    int64_t frames = 0;
    double rate = 44100;
    int32_t hop = 0;               // stretch hop in frames (about 25 ms)
    std::vector<float> window;     // 2 * hop: periodic Hann spanning two hops
    std::vector<float> output;     // (hop + 3) stereo frames: three frames of history, then the current hop
    std::vector<float> reference;  // hop values, similarity-search scratch
    std::vector<float> candidates; // 2 * hop + 16 values, similarity-search scratch
    bool swap = false;             // keep position and play state when the audio matches the current track
    bool play = false;             // start playing when taken

    // The stretch hop for a track rate: 25 ms rounded down to a multiple of 8 frames, at least 64.
    static int32_t hopFor(double rate);
};

class BackingTrack {
public:
    BackingTrack();
    ~BackingTrack();
    BackingTrack(const BackingTrack&) = delete;
    BackingTrack& operator=(const BackingTrack&) = delete;

    // ---- Control thread -----------------------------------------------------------------------------
    // The output rate. Set before the real-time thread runs; a value that is not finite and positive
    // is ignored.
    void setEngineRate(double rate);
    double engineRate() const { return engineRate_.load(std::memory_order_relaxed); }

    // Copies the samples into a new track and publishes it. No samples, frames <= 0 or a rate that is
    // not finite and positive publish the empty track, which unloads.
    void load(const int16_t* samples, int64_t frames, double rate, bool swap, bool play);
    // The same without a copy: the track plays from the host's samples, which stay valid until
    // release(context) is called here, once the track is freed (at once when the empty track is
    // published). A null release leaves the samples the host's to keep valid for as long as they play.
    void loadShared(const int16_t* samples, int64_t frames, double rate, bool swap, bool play,
                    vn_release_fn release, void* context);
    // Frees the track the real-time thread has handed back.
    void collectGarbage();

    void setPlaying(bool playing) { playing_.store(playing, std::memory_order_relaxed); }
    void setLooping(bool looping) { looping_.store(looping, std::memory_order_relaxed); }
    // Clamped to 0.5..1; a value that is not finite is ignored.
    void setSpeed(float speed);
    // Clamped to -12..12 semitones; a value that is not finite is ignored.
    void setPitch(float semitones);
    // Start when above 0, else 0; end when above the given start, else 0 (no region).
    void setRegion(double start, double end);
    // Posts a seek taken at the next slice; a negative or NaN time is ignored.
    void seek(double seconds);

    // What the real-time thread last published.
    vn_track_status status() const;
    // The same while no real-time thread plays the track (audio is off): the newest load's length, at
    // the place a pending seek or a fresh load puts it, paused.
    vn_track_status idleStatus() const;

    // ---- Real-time thread ---------------------------------------------------------------------------
    // Adds n frames of the track times gain into left and right.
    void process(float* left, float* right, int32_t n, float gain);

private:
    struct Loop {
        double start, end, length;
    };

    void publish(TrackData* t);
    void handOver();
    void updateAntiAlias(double ratio);
    void renderDirect(const TrackData& t, float* left, float* right, int32_t n, float gain, double step,
                      const Loop& loop, bool looping);
    void renderStretched(const TrackData& t, float* left, float* right, int32_t n, float gain, double step,
                         double grainStep, const Loop& loop, bool looping);
    void resetStretch();
    void stretchHop(double step);
    int64_t bestStart(int64_t target);

    std::atomic<double> engineRate_{48000};
    TrackData* current_ = nullptr;             // owned by the real-time thread
    std::atomic<TrackData*> pending_{nullptr}; // loaded, not yet taken
    std::atomic<TrackData*> retired_{nullptr}; // replaced, waiting to be freed on the control thread

    // Real-time state.
    double position_ = 0; // track frames; while stretching, how far grains have been taken
    bool stretching_ = false;
    double readPosition_ = 0; // fractional frame in the stretch output
    int64_t grainStart_ = 0;  // first frame of the grain placed by the last hop
    Biquad filters_[8];       // anti-alias low-pass: four sections left, four right
    double cutoffRatio_ = 0;  // cut-off as a fraction of the track rate; 0 = bypassed

    // Settings written by the control thread, read once per slice.
    std::atomic<float> speed_{1.0f};
    std::atomic<float> pitch_{0.0f};
    std::atomic<double> regionStart_{0};
    std::atomic<double> regionEnd_{0};
    std::atomic<bool> playing_{false};
    std::atomic<bool> looping_{true};
    std::atomic<double> pendingSeek_{-1};

    // Control thread only: what the newest load holds, and whether taking it starts at its beginning
    // (everything but a swap of the same audio).
    int64_t loadedFrames_ = 0;
    double loadedRate_ = 44100;
    bool loadRestarts_ = false;

    // Published by the real-time thread at the end of each slice.
    std::atomic<double> positionSeconds_{0};
    std::atomic<double> durationSeconds_{0};

    static_assert(std::atomic<double>::is_always_lock_free);
    static_assert(std::atomic<float>::is_always_lock_free);
};

} // namespace vn

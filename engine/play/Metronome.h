// The practice click: counts beats with sample accuracy and, when audible, adds a short decaying sine
// to both output channels at every beat (a higher tone on the first beat of each bar).
#pragma once

#include "vn_engine.h"

#include <atomic>
#include <cstdint>

namespace vn {

class Metronome {
public:
    // Control thread, while the real-time thread does not run (engine start). Rates that are not
    // finite and positive are ignored.
    void setSampleRate(double rate);
    double rate() const { return sampleRate; }

    // Control thread. Beats per bar are clamped to 1..12, bpm to 30..300 and level to 0..1; a NaN bpm
    // or level is ignored (the previous value stays).
    void configure(int32_t beatsPerBar, bool audible, double bpm, float level);
    // Restarts the count: the next slice's first sample is beat 0.
    void start();
    void stop();
    vn_click_status status() const;

    // Real-time thread: adds the click to both channels in place and publishes beat and phase.
    void process(float* left, float* right, int32_t n);

    static constexpr double kMinBpm = 30.0, kMaxBpm = 300.0;
    static constexpr int32_t kMaxBeatsPerBar = 12;

private:
    // Re-anchors the beat grid at the beat that just started when the tempo or rate changed.
    void startBeat(double bpmNow);

    double sampleRate = 48000.0;

    // Settings: one writer (the control thread), read once per slice.
    std::atomic<double> bpm{90.0};
    std::atomic<int32_t> beatsPerBar{4};
    std::atomic<bool> audible{true};
    std::atomic<bool> running{false};
    std::atomic<float> level{0.3f};
    std::atomic<int32_t> generation{0};

    // Published by the real-time thread.
    std::atomic<int64_t> beat{-1};
    std::atomic<double> beatPhase{0.0};

    // Real-time state. Beat times are not accumulated sample by sample: beat m of a tempo segment
    // starts at anchor + ceil(m * 60 * rate / bpm), computed afresh each beat, so rounding never
    // builds up and a beat whose ideal time is a whole sample lands exactly on it.
    int32_t seenGeneration = 0;
    int64_t count = -1;          // beats started since the restart, minus one
    int64_t sampleIndex = 0;     // samples processed since the restart
    int64_t nextBeat = 0;        // sample index of the next beat
    int64_t anchorSample = 0;    // whole part of the segment's first beat time
    double anchorFraction = 0.0; // fractional part of it
    int64_t segmentBeats = 0;    // beats since the segment's first beat
    double segmentBpm = 0.0;     // tempo of the segment; 0 before the first beat
    double segmentRate = 0.0;    // rate of the segment
    int32_t remaining = 0;       // samples left of the click that sounds
    int32_t length = 0;          // length of that click in samples
    double step = 0.0;           // phase step of its sine, radians per sample

    static_assert(std::atomic<double>::is_always_lock_free);
    static_assert(std::atomic<int64_t>::is_always_lock_free);
};

} // namespace vn

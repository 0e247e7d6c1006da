// The Meeting Mode send: the player's voice, the rig (as the chain sends it, before the master level) and
// a one-second test tone, mixed with gains that glide towards the host's and limited at 0.89. The tone
// also sounds in the main output.
#pragma once

#include "dsp/Limiter.h"

#include <atomic>
#include <cstdint>

namespace vn {

class MeetingSend {
public:
    // ---- Control thread ----

    // Before the IO runs: the gains start at their targets, the limiter at unity, no tone.
    void prepare(double sampleRate);
    // Linear gains, 0 and up; a value that is not finite leaves its gain as it is.
    void setLevels(float voice, float rig);
    // The test tone from its beginning: one second of samples at the prepared rate.
    void startTone();
    float voiceLevel() const { return voiceTarget_.load(std::memory_order_relaxed); }
    float rigLevel() const { return rigTarget_.load(std::memory_order_relaxed); }

    // ---- Real-time thread ----

    // Before the cycle's first slice: takes the host's gains and the tone's count; the peaks start at 0.
    void beginCycle();
    // One slice. `left` and `right` hold the rig send and receive the limited mix; `voice` is the
    // microphone (null: none). The tone is added at `toneGain` to `mainLeft` and `mainRight`.
    void process(const float* voice, float* left, float* right, float* mainLeft, float* mainRight,
                 float toneGain, int32_t n);
    // After the last slice: hands the tone's countdown back, unless the host restarted the tone meanwhile.
    void endCycle();

    // The cycle's largest voice, rig and limited send magnitudes.
    float voicePeak() const { return voicePeak_; }
    float rigPeak() const { return rigPeak_; }
    float sendPeak() const { return sendPeak_; }

private:
    float nextTone();

    // Written by the host.
    std::atomic<float> voiceTarget_{1.0f};
    std::atomic<float> rigTarget_{1.0f};
    std::atomic<int32_t> toneRemaining_{0};

    // The real-time thread's own.
    double rate_ = 48000;
    float voiceNow_ = 1.0f, rigNow_ = 1.0f;
    float voiceCycle_ = 1.0f, rigCycle_ = 1.0f; // this cycle's targets
    Limiter limiter_;
    double tonePhase_ = 0;
    int32_t toneStart_ = 0, toneCount_ = 0;
    float voicePeak_ = 0, rigPeak_ = 0, sendPeak_ = 0;
};

} // namespace vn

// Stereo delay: digital, analog, ping-pong, tape and dual. It takes its own on/off switch, fades only its
// input so repeats ring out, and clears itself once they have died.
#pragma once

#include "dsp/DelayLine.h"
#include "dsp/OnePole.h"
#include "dsp/PoleRuns.h"

#include <cstdint>
#include <vector>

namespace vn {

class StereoDelay {
public:
    enum Mode : int32_t { kDigital, kAnalog, kPingPong, kTape, kDual };

    // Allocates both lines (at least 2.1 s each) and clears.
    void prepare(double fs);
    // Once per slice.
    void setParams(bool on, int32_t mode, float timeMs, float feedback, float mix, float tone);
    // Adds the repeats to the pair in place; does nothing while cleared. Never allocates.
    void process(float* left, float* right, int32_t n);
    // Back to the prepared state: silent lines, no work until switched on.
    void reset();

    bool isCleared() const { return cleared; }
    float delaySamples() const { return time.value; }

private:
    // At most 64 frames; returns the largest activity.
    float processChunk(float* left, float* right, int32_t n);

    double sampleRate = 48000;
    std::vector<float> lineLeft, lineRight;
    int32_t mask = 0;
    int32_t writeIndex = 0;
    int32_t mode = kDigital;
    bool on = false;
    bool cleared = true;
    float feedback = 0;
    float lfoPhase = 0; // radians
    Glide time;         // samples
    float maxDelay = 0;
    Glide inputFade;
    Glide wet;
    // Each return's band-limit: a low-pass, then the low end taken out (the low-pass's output less a
    // low-pass of that), both one-poles in double.
    poles::Pole bandLow, bandHigh;
    double lowState[2] = {}, highState[2] = {}; // left, right
    TailWatch tail;
};

} // namespace vn

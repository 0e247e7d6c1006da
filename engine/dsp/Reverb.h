// Stereo reverb: room, hall, plate, spring and cathedral from one eight-line feedback delay network. It
// takes its own on/off switch, fades only its input so the tail rings out, and clears itself once the tail
// has died.
#pragma once

#include "dsp/DelayLine.h"
#include "dsp/OnePole.h"

#include <cstdint>
#include <vector>

namespace vn {

class Reverb {
public:
    enum Type : int32_t { kRoom, kHall, kPlate, kSpring, kCathedral };

    static constexpr float kBaseLengths[8] = {1153, 1367, 1559, 1801, 2029, 2311, 2633, 2953}; // at 48 kHz
    static constexpr float kDiffuserLengths[4] = {142, 107, 379, 277};
    static constexpr float kModRates[8] = {0.31f, 0.47f, 0.53f, 0.67f, 0.71f, 0.83f, 0.97f, 1.09f}; // Hz
    static constexpr float kInputSigns[8] = {1, -1, 1, 1, -1, 1, -1, -1};

    // Allocates every line for the largest type and clears.
    void prepare(double fs);
    // Once per slice. Line lengths follow the type only when it changes; the rest is cheap.
    void setParams(bool on, int32_t type, float mix, float decay, float predelayMs, float tone);
    // Adds the reverb to the pair in place; does nothing while cleared. Never allocates.
    void process(float* left, float* right, int32_t n);
    // Back to the prepared state: silent lines, no work until switched on.
    void reset();

    bool isCleared() const { return cleared; }

private:
    // At most 64 frames, and never more than the shortest read distance; returns the largest activity.
    float processChunk(float* left, float* right, int32_t n);
    // The diffusers and the eight lines over one chunk: `a` is the pre-delayed input (zero past n up to a
    // whole eight), `outL` and `outR` take the two outputs. Four frames or four lines to a vector, or
    // eight with AVX2, which also runs the outputs' high-pass; the same bits either way.
    void network(float* a, float* outL, float* outR, int32_t n);
    VN_WIDE void networkWide(float* a, float* outL, float* outR, int32_t n);

    double sampleRate = 48000;
    std::vector<float> lines[8];
    std::vector<float> diffusers[4];
    std::vector<float> predelayLine;
    uint32_t lineMasks[8] = {};
    uint32_t diffuserMasks[4] = {};
    int32_t diffuserLengths[4] = {};
    uint32_t predelayMask = 0;
    float lineLengths[8] = {}; // samples, not rounded
    float lineGains[8] = {};
    float lfoPhases[8] = {};
    OnePole damping[8];
    OnePole highPass[2]; // left, right
    Glide inputFade;
    Glide wet;
    float diffusion = 0;
    float decay = 1;
    float dampingTone = 0; // the tone the damping coefficient was worked out for
    int32_t type = -1;
    int32_t predelay = 1; // samples
    TailWatch tail;
    uint32_t writeIndex = 0;
    bool on = false;
    bool cleared = true;
};

} // namespace vn

// The speaker cabinet: seven speaker-and-microphone designs of eleven filter sections, or the user's
// impulse response with a low and a high cut.
#pragma once

#include "dsp/Biquad.h"
#include "dsp/Convolver.h"
#include "dsp/GainRamp.h"

#include <array>
#include <cstdint>

namespace vn {

class Cabinet {
public:
    static constexpr int32_t kModelCount = 8;
    static constexpr int32_t kUserIr = 3; // runs the convolver
    static constexpr int32_t kSections = 11;

    Cabinet();
    // Allocates; also prepares the convolver for slices of up to `maxBlock` frames.
    void prepare(double fs, int32_t maxBlock);
    // Once per slice. Redesigns only when one of the four settings differs from the design in use.
    void setParams(int32_t model, float mic, float lowCut, float highCut);
    // In place; never allocates.
    void process(float* buffer, int32_t n);
    // Clears the filter states and the convolver's history; the output ramp lands on the level.
    void reset();
    // Control thread, before audio runs. AVX2 code runs when the processor has it; switching it off gives
    // the same output bits.
    void useAvx2(bool on);

    // The engine loads responses and collects replaced ones through this.
    Convolver& convolver() { return conv; }
    int32_t model() const { return current.model; }
    float level() const { return outputLevel; }

private:
    struct Settings {
        int32_t model = 0;
        float mic = 0, lowCut = 0, highCut = 0;
        bool operator==(const Settings&) const = default;
    };
    void design(const Settings& s);

    // The low and the high cut as one fourth-order system over eight samples at a time, in double with
    // nothing rounded between them: the eight outputs and the state eight samples on, each straight from
    // the state (the two sections' own) and the inputs.
    struct Cuts {
        alignas(32) double fromState[4][8]; // output k's share of state i
        alignas(32) double response[8][8];  // output k's share of input j (zero for j > k)
        alignas(32) double step[4][4];      // the new state's share of state i (column i)
        alignas(32) double toState[8][4];   // the new state's share of input j
    };
    void designCuts();
    void runCuts(float* buffer, int32_t n);

    double sampleRate = 48000;
    Cuts cuts{};
    Settings current;
    bool designed = false;
    bool wide = false; // AVX2 in use
    float outputLevel = 1.0f;
    std::array<Biquad, kSections> sections; // 0..7 speaker, 8 microphone shelf, 9 low cut, 10 high cut
    GainRamp ramp;
    Convolver conv;
    // e^{-jw} and e^{-2jw} at the 48 points of the loudness match.
    std::array<double, 48> cos1{}, sin1{}, cos2{}, sin2{};
};

} // namespace vn

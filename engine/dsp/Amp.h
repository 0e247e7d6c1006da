// Amplifier: ten voicings, each one to three asymmetric clipping stages, a tone stack, a master into a
// sagging power stage, presence and a low resonance. Runs on the oversampled signal.
#pragma once

#include "dsp/Biquad.h"
#include "dsp/GainRamp.h"

#include <cstdint>

namespace vn {

// What makes one amplifier channel; gains in dB, frequencies in Hz.
struct AmpVoicing {
    float inputHighpass;
    float brightDb;
    int32_t stageCount;
    float stageGainDb[3];      // at amp.gain 0
    float stageGainAddedDb[3]; // added at amp.gain 1
    float stageHighpass[3];    // 0 means 20 Hz
    float stageLowpass[3];     // 0 means 20 kHz
    float bass;
    float middle;
    float middleQ;
    float middleOffsetDb;
    float treble;
    float resonanceDb; // at 90 Hz
    float sag;
    float outputDb;      // at amp.gain 0
    float outputAddedDb; // added at amp.gain 1
};

inline constexpr int32_t kAmpVoicingCount = 10;

// The voicing of `model`, clamped to 0..9.
const AmpVoicing& ampVoicing(int32_t model);

class Amp {
public:
    void prepare(double rate);
    // Once per slice: the model (0..9, clamped) and the knobs, 0..1 each.
    void setParams(int32_t model, float gain, float bass, float mid, float treble, float presence,
                   float master);
    void process(float* buffer, int32_t n);
    // Clears every filter and stage state and the sag; the output level stands at its target.
    void reset();

    // One preamp stage's transfer: soft clip to +1 on the positive side; on the negative side the same
    // slope at zero, clipping later and softer towards -1.6.
    static float stage(float r);

private:
    template <int Stages> void run(float* buffer, int32_t n);
    // The master into the sagging power stage, before its clip.
    void sagBlock(float* buffer, int32_t n);
    // From the tone stack on: the passes one after another, or (AVX2) one pass of eight-sample steps.
    void toneAndPower(float* buffer, int32_t n);
    void toneAndPowerWide(float* buffer, int32_t n);

    double sampleRate_ = 384000.0;
    int32_t model_ = -1; // the model the fixed parts were designed for
    int32_t stageCount_ = 1;
    Biquad inputFilter_, bright_, bass_, middle_, treble_, presence_, resonance_;
    // Each stage's one-pole high-pass into its one-pole low-pass, run as the one section they make
    // together (Biquad::onePoles), in float64.
    Biquad stageFilter_[3];
    float stageGain_[3] = {1.0f, 1.0f, 1.0f};
    float master_ = 1.0f;
    float sag_ = 0.0f;
    float sagEnvelope_ = 0.0f;
    float sagAttack_ = 0.0f;
    float sagRelease_ = 0.0f;
    float level_ = 1.0f;
    GainRamp ramp_;
    // Knob values, kept so that prepare can design for a new rate.
    int32_t modelKnob_ = 1;
    float gain_ = 0.5f, bassKnob_ = 0.5f, midKnob_ = 0.5f, trebleKnob_ = 0.5f, presenceKnob_ = 0.5f,
          masterKnob_ = 0.5f;
};

} // namespace vn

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

// Sections run one after another over a block cut into stretches that go side by side (see Amp.cpp), with
// the tables that carry each stretch's start state into its outputs: the designs they were made for (NaN
// before the first), each output's share of the start state, and the state's step over a whole stretch.
template <int Sections> struct StretchTables {
    static constexpr int kStates = 2 * Sections;
    static constexpr int kStretch = 64;
    double designed[Sections][5] = {{__builtin_nan("")}};
    double fromState[kStretch][kStates] = {};
    double step[kStates][kStates] = {}; // step[m][r]: state r a stretch on from state m at one, the rest at 0
};

template <bool Wide> struct AmpPasses;

class Amp {
public:
    void prepare(double rate);
    // Once per slice: the model (0..9, clamped) and the knobs, 0..1 each.
    void setParams(int32_t model, float gain, float bass, float mid, float treble, float presence,
                   float master);
    void process(float* buffer, int32_t n);
    // Clears every filter and stage state and the sag; the output level stands at its target.
    void reset();
    // Nothing left moving that silence in would not show: the level's ramp done and the sag's envelope
    // below 1e-7, where its pull on the gain is below a float's step.
    bool rested() const { return ramp_.gain == level_ && sagEnvelope_ < 1e-7; }

    // One preamp stage's transfer: soft clip to +1 on the positive side; on the negative side the same
    // slope at zero, clipping later and softer towards -1.6.
    static float stage(float r);

private:
    template <bool Wide> friend struct AmpPasses;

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
    double sagEnvelope_ = 0.0;
    // The sag's attack and release as one-pole coefficients: what each keeps and takes; for eight steps of
    // one of them, the keeps' powers 1..8 and each level's share of the envelope after each step (rows of
    // four: level m into steps 0..3 at [m], into steps 4..7 at [4 + m]).
    double attackKeep_ = 1.0, attackTake_ = 0.0, releaseKeep_ = 1.0, releaseTake_ = 0.0;
    double attackPowers_[8] = {}, releasePowers_[8] = {};
    double attackShares_[12][4] = {}, releaseShares_[12][4] = {};
    float level_ = 1.0f;
    GainRamp ramp_;
    // The linear runs between the clipping stages: input filter and bright shelf; each stage's filter
    // before the next stage; the last stage's filter and the tone stack; presence and resonance.
    StretchTables<2> inputRun_;
    StretchTables<1> stageRun_[2];
    StretchTables<4> toneRun_;
    StretchTables<2> powerRun_;
    // The block cut into stretches side by side, eight lanes a row: the clipping stages' samples in float
    // and a run's outputs in float64.
    float rows_[64 * 8] = {};
    double wideRows_[64 * 8] = {};
    // Knob values, kept so that prepare can design for a new rate.
    int32_t modelKnob_ = 1;
    float gain_ = 0.5f, bassKnob_ = 0.5f, midKnob_ = 0.5f, trebleKnob_ = 0.5f, presenceKnob_ = 0.5f,
          masterKnob_ = 0.5f;
};

} // namespace vn

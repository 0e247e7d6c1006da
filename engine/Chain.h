// The rig: mono instrument in, stereo out. Input level, gate, seven stomps in their stored order and the
// amplifier at eight times the rate, cabinet or impulse response, four stereo effects in their stored
// order, then looper, backing track, click, the computer's own audio, the master level, a limiter at
// 0.89 and a clamp. Switches cross-fade over 12 ms; continuous parameters glide with a 15 ms time
// constant; a non-finite sample silences its slice and resets every unit.
#pragma once

#include "Params.h"
#include "dsp/Amp.h"
#include "dsp/Boost.h"
#include "dsp/Cabinet.h"
#include "dsp/Compressor.h"
#include "dsp/Distortion.h"
#include "dsp/Equalizer.h"
#include "dsp/Formulas.h"
#include "dsp/Fuzz.h"
#include "dsp/GainRamp.h"
#include "dsp/Limiter.h"
#include "dsp/Modulation.h"
#include "dsp/NoiseGate.h"
#include "dsp/Octave.h"
#include "dsp/Overdrive.h"
#include "dsp/Oversampler.h"
#include "dsp/Reverb.h"
#include "dsp/StereoDelay.h"
#include "dsp/Wah.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vn {

class Looper;
class BackingTrack;
class Metronome;

// What the chain mixes in and hands out beside its main output.
struct ChainBuses {
    // The computer's own audio, mixed into the main output at the backing track's level.
    const float* systemLeft = nullptr;
    const float* systemRight = nullptr;
    // Filled with the rig for the Meeting Mode send: instrument, looper, track and click, before the
    // master level and without the computer's audio.
    float* sendLeft = nullptr;
    float* sendRight = nullptr;
};

class Chain {
public:
    static constexpr int32_t kStompCount = 7;
    static constexpr int32_t kEffectCount = 4;
    // Switchable units in fade order.
    enum FadeIndex : int32_t {
        kFadeGate,
        kFadeWah,
        kFadeCompressor,
        kFadeOverdrive,
        kFadeDistortion,
        kFadeFuzz,
        kFadeBoost,
        kFadeOctave,
        kFadeAmp,
        kFadeCabinet,
        kFadeEqualizer,
        kFadeModulation,
        kFadeCount
    };

    struct BypassFade {
        float position = 0;  // 0 fully bypassed .. 1 fully on
        float step = 0;      // per sample: a full fade takes 12 ms
        bool active = false; // the unit has run since it was last reset
    };

    Chain(double sampleRate, int32_t maxBlock);
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // Control thread: clamps and stores a parameter target; ids outside 0..76 and non-finite values are
    // ignored.
    void setParam(int32_t id, float value);
    float target(int32_t id) const;

    // Attached by the engine before the real-time thread first runs; may stay null.
    Looper* looper = nullptr;
    BackingTrack* track = nullptr;
    Metronome* metronome = nullptr;

    // Real-time thread. `buses` cover the same n frames as the output; each pair is used only when
    // both of its sides are given.
    void process(const float* input, float* left, float* right, int32_t n, const ChainBuses& buses = {});
    void resetAll();

    double sampleRate() const { return sampleRate_; }
    int32_t maxBlock() const { return maxBlock_; }
    const float* inputCopy() const { return inputCopy_.data(); }
    float inputPeak() const { return inputPeak_; }
    float outputPeakLeft() const { return outputPeakLeft_; }
    float outputPeakRight() const { return outputPeakRight_; }
    float gateGain() const { return gate_.gain(); }
    float smoothed(int32_t id) const { return smoothed_[id]; }
    const BypassFade& fade(int32_t index) const { return fades_[index]; }
    Convolver& convolver() { return cabinet_.convolver(); }
    const int32_t* stompOrder() const { return stompOrder_; }
    const int32_t* effectOrder() const { return effectOrder_; }
    // The oversampled section (the amplifier, with every stomp off) rests, skipped with its state kept,
    // while digital silence comes in and it has rung out; off, it always runs. On by default.
    void setRestsOnSilence(bool rests) { restsOnSilence_ = rests; }
    bool resting() const { return resting_; }

private:
    void processSlice(const float* input, float* left, float* right, int32_t n, const ChainBuses& buses);
    void outputStage(float* left, float* right, int32_t n, float* sendLeft, float* sendRight);
    void updateParams(int32_t n);
    // True (and noted) when one of `ids` moved since the unit that takes them last did, or on the first
    // slice.
    bool handedOn(std::initializer_list<vn_param_id> ids);
    void processStomp(int32_t number, float* buffer, int32_t n);
    void processEffect(int32_t number, float* left, float* right, int32_t n);
    void resetUnit(int32_t fadeIndex);
    bool isOn(int32_t id) const { return switchOn(smoothed_[id]); }
    bool settled() const;

    enum class FadeStep { bypass, full, crossFade };
    FadeStep fadeStep(int32_t fadeIndex, bool on);
    template <class Process>
    void runMono(int32_t fadeIndex, bool on, float* buffer, float* dry, int32_t n, Process&& process);
    template <class Process>
    void runStereo(int32_t fadeIndex, bool on, float* left, float* right, int32_t n, Process&& process);

    // A level in dB as a gain, worked out again only when the level moved.
    struct LevelGain {
        float db = NAN;
        float gain = 1.0f;
        float operator()(float level) {
            if (!(level == db)) {
                db = level;
                gain = dbToGain(level);
            }
            return gain;
        }
    };

    double sampleRate_;
    int32_t maxBlock_;
    std::atomic<float> targets_[kParamCount];
    std::atomic<uint32_t> targetsSet_{0}; // counts setParam calls
    float smoothed_[kParamCount];
    bool glides_[kParamCount]; // continuous rows glide; switches, choices and orders jump
    bool firstUpdate_ = true;
    bool fullUpdate_ = false;        // set by resetAll: the next slice updates as if something moved
    float handed_[kParamCount] = {}; // the values each unit last took
    // What the last update saw. While no target has been set since, every glide stood still over a
    // slice of this length and the delay and the reverb are as cleared as they were, an update would
    // change nothing, so it is skipped.
    uint32_t heardSet_ = 0;
    int32_t stillFor_ = 0; // 0 when a glide moved
    bool delayCleared_ = false, reverbCleared_ = false;
    int32_t glideFor_ = 0; // the slice length glideCoeff_ is for
    float glideCoeff_ = 1.0f;
    LevelGain inputLevel_, outputLevel_, looperLevel_, trackLevel_;

    std::vector<float> work_, inputCopy_, dryLeft_, dryRight_, workOversampled_, dryOversampled_;

    NoiseGate gate_;
    Oversampler<8> oversampler_;
    Wah wah_;
    Compressor compressor_;
    Overdrive overdrive_;
    Distortion distortion_;
    Fuzz fuzz_;
    Boost boost_;
    Octave octave_;
    Amp amp_;
    Cabinet cabinet_;
    Equalizer equalizer_;
    Modulation modulation_;
    StereoDelay delay_;
    Reverb reverb_;

    BypassFade fades_[kFadeCount];
    GainRamp inputRamp_;
    float outputGain_ = 1;
    float muteGain_ = 1;
    float muteTarget_ = 1;
    float muteCoeff_ = 0;
    Limiter limiter_;

    // Samples of silence in and out of the oversampled units in a row, and whether they rest.
    bool restsOnSilence_ = true;
    bool resting_ = false;
    int64_t quietSamples_ = 0;

    int32_t stompOrder_[kStompCount] = {0, 1, 2, 3, 4, 5, 6};
    int32_t effectOrder_[kEffectCount] = {0, 1, 2, 3};
    float inputPeak_ = 0, outputPeakLeft_ = 0, outputPeakRight_ = 0;
};

} // namespace vn

/*
 * Turns a mono input into a stereo output in slices of at most maxBlock_ samples. Each slice first
 * brings the parameters up to date, then passes the gate, the stomps and amplifier at eight times
 * the rate, the cabinet and the stereo effects. The players, the send and the system audio join
 * after these, and outputStage sets the final level. Setters only store atomic targets, which
 * updateParams glides into smoothed_, and the rest of the slice reads its knobs from there. fades_
 * holds the bypass state of the switchable units, so a switch blends instead of jumping, and a
 * unit that is off costs almost nothing.
 */
#include "Chain.h"

#include "dsp/Denormals.h"
#include "dsp/Formulas.h"
#include "dsp/Lanes.h"
#include "dsp/Peak.h"
#include "play/BackingTrack.h"
#include "play/Looper.h"
#include "play/Metronome.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vn {

// All working buffers get their full size here, for a block of at least 16 samples, and process
// cuts longer calls to fit them. A maxBlock of 64 gives 64 samples at the base rate and 512 in
// each oversampled buffer.
Chain::Chain(double sampleRate, int32_t maxBlock)
    : sampleRate_(sampleRate), maxBlock_(std::max(maxBlock, 16)) {
    const auto block = static_cast<size_t>(maxBlock_);
    work_.assign(block, 0.0f);
    inputCopy_.assign(block, 0.0f);
    dryLeft_.assign(block, 0.0f);
    dryRight_.assign(block, 0.0f);
    workOversampled_.assign(8 * block, 0.0f);
    dryOversampled_.assign(8 * block, 0.0f);

    oversampler_.design();
    // Units that run between oversampler_.up and oversampler_.down are prepared at this rate, 384
    // kHz for a 48 kHz engine. Moving a unit across that boundary means changing the rate it is
    // prepared with and its fade step as well.
    const double high = 8 * sampleRate_;
    gate_.prepare(sampleRate_);
    wah_.prepare(high);
    compressor_.prepare(high);
    overdrive_.prepare(high);
    distortion_.prepare(high);
    fuzz_.prepare(high);
    boost_.prepare(high);
    octave_.prepare(high);
    amp_.prepare(high);
    cabinet_.prepare(sampleRate_, maxBlock_);
    equalizer_.prepare(sampleRate_);
    modulation_.prepare(sampleRate_);
    delay_.prepare(sampleRate_);
    reverb_.prepare(sampleRate_);

    for (int32_t i = 0; i < kFadeCount; ++i) {
        // This range test needs the fade indices from kFadeWah to kFadeAmp to be contiguous. Every
        // fade lasts 12 ms: at 48 kHz that is 576 steps for a base-rate unit and 4608 for an
        // oversampled one.
        const bool oversampled = i >= kFadeWah && i <= kFadeAmp;
        fades_[i].step = static_cast<float>(1.0 / (0.012 * (oversampled ? high : sampleRate_)));
    }
    muteCoeff_ = smoothingCoeff(0.015, sampleRate_);
    limiter_.prepare(0.89f, smoothingCoeff(0.12, sampleRate_));
    // Targets and smoothed values start equal, at the defaults. Only continuous parameters glide;
    // the others take a new target in one step.
    for (int32_t id = 0; id < kParamCount; ++id) {
        const float value = paramInfo(id).defaultValue;
        targets_[id].store(value, std::memory_order_relaxed);
        smoothed_[id] = value;
        glides_[id] = paramInfo(id).kind == kContinuous;
    }
}

// Bad ids and non-finite values are dropped, since std::clamp would let NaN through. The counter
// rises after the store, with release order, so an updateParams that sees the new count also sees
// the new value.
void Chain::setParam(int32_t id, float value) {
    if (id < 0 || id >= kParamCount || !std::isfinite(value)) return;
    const vn_param_info& row = paramInfo(id);
    targets_[id].store(std::clamp(value, row.min, row.max), std::memory_order_relaxed);
    targetsSet_.fetch_add(1, std::memory_order_release);
}

// Gives the value last set, not the gliding one, and clamps an id outside the table to the nearest
// valid id.
float Chain::target(int32_t id) const {
    return targets_[std::clamp(id, 0, kParamCount - 1)].load(std::memory_order_relaxed);
}

// With maxBlock_ at 64, a call for 150 frames runs slices of 64, 64 and 22. processSlice
// overwrites the peak members each time, so the largest are gathered here and written back at the
// end. A call with n of 0 processes nothing and leaves the peaks at 0.
void Chain::process(const float* input, float* left, float* right, int32_t n, const ChainBuses& buses) {
    DenormalGuard guard;
    const bool system = buses.systemLeft && buses.systemRight;
    const bool sending = buses.sendLeft && buses.sendRight;
    float inPeak = 0, leftPeak = 0, rightPeak = 0;
    for (int32_t offset = 0; offset < n;) {
        const int32_t k = std::min(n - offset, maxBlock_);
        ChainBuses slice;
        // A bus pair is passed on only when both of its sides are given, which lets the later
        // stages test the left pointer alone.
        if (system) {
            slice.systemLeft = buses.systemLeft + offset;
            slice.systemRight = buses.systemRight + offset;
        }
        if (sending) {
            slice.sendLeft = buses.sendLeft + offset;
            slice.sendRight = buses.sendRight + offset;
        }
        processSlice(input + offset, left + offset, right + offset, k, slice);
        inPeak = std::max(inPeak, inputPeak_);
        leftPeak = std::max(leftPeak, outputPeakLeft_);
        rightPeak = std::max(rightPeak, outputPeakRight_);
        offset += k;
    }
    inputPeak_ = inPeak;
    outputPeakLeft_ = leftPeak;
    outputPeakRight_ = rightPeak;
}

// Tells whether a value in the group differs from what the unit last received, and records the
// whole group when one does. A true result therefore has to be followed by the unit's setParams,
// or the change is lost. The first update reports every group as moved.
bool Chain::handedOn(std::initializer_list<vn_param_id> ids) {
    bool moved = firstUpdate_;
    for (vn_param_id id : ids)
        if (handed_[id] != smoothed_[id]) moved = true;
    if (moved)
        for (vn_param_id id : ids)
            handed_[id] = smoothed_[id];
    return moved;
}

// The count is read before the targets. A target set while the loop below runs leaves a count that
// differs from heardSet_, so the next slice looks again and no change is missed.
void Chain::updateParams(int32_t n) {
    const uint32_t set = targetsSet_.load(std::memory_order_acquire);
    // With no new target, no glide left at this slice length and the delay and reverb as cleared
    // or uncleared as before, an update would change nothing.
    if (!firstUpdate_ && !fullUpdate_ && set == heardSet_ && n == stillFor_ &&
        delay_.isCleared() == delayCleared_ && reverb_.isCleared() == reverbCleared_)
        return;
    heardSet_ = set;
    fullUpdate_ = false;
    // The glide has a 15 ms time constant whatever the slice length. At 48 kHz a slice of 64 gives
    // 1 - exp(-64 / 720), about 0.085 of the remaining distance. The exponential is computed again
    // only when n changes.
    if (n != glideFor_) {
        glideFor_ = n;
        glideCoeff_ = static_cast<float>(1.0 - std::exp(-n / (0.015 * sampleRate_)));
    }
    // A coefficient of 1 puts the first update straight on its targets, so playing starts with the
    // set values and not with a glide from the defaults.
    const float c = firstUpdate_ ? 1.0f : glideCoeff_;
    bool still = true;
    for (int32_t id = 0; id < kParamCount; ++id) {
        const float t = targets_[id].load(std::memory_order_relaxed);
        const float s = glides_[id] ? smoothed_[id] + (t - smoothed_[id]) * c : t;
        // Settled glides stop a few ulps short of their targets, where a step rounds to nothing.
        still = still && std::bit_cast<uint32_t>(s) == std::bit_cast<uint32_t>(smoothed_[id]);
        smoothed_[id] = s;
    }
    // Stillness holds only for the slice length it was found at: a longer slice has a larger
    // coefficient, whose step may still move a value. Zero means something is gliding.
    stillFor_ = still ? n : 0;
    const float* p = smoothed_;
    // A unit designs its filters from its knobs, so it hears again only when one of them moved (the
    // glides settle, so a still knob costs nothing). The delay and the reverb hear every update: their
    // hand-over also wakes a cleared unit, and with unchanged values it changes nothing else.
    if (handedOn({VN_PARAM_GATE_THRESHOLD, VN_PARAM_GATE_RELEASE}))
        gate_.setParams(p[VN_PARAM_GATE_THRESHOLD], p[VN_PARAM_GATE_RELEASE]);
    if (handedOn({VN_PARAM_WAH_MODE, VN_PARAM_WAH_POSITION, VN_PARAM_WAH_SENS, VN_PARAM_WAH_RESO}))
        wah_.setParams(choiceIndex(p[VN_PARAM_WAH_MODE]), p[VN_PARAM_WAH_POSITION], p[VN_PARAM_WAH_SENS],
                       p[VN_PARAM_WAH_RESO]);
    if (handedOn({VN_PARAM_COMP_SUSTAIN, VN_PARAM_COMP_ATTACK, VN_PARAM_COMP_LEVEL, VN_PARAM_COMP_BLEND}))
        compressor_.setParams(p[VN_PARAM_COMP_SUSTAIN], p[VN_PARAM_COMP_ATTACK], p[VN_PARAM_COMP_LEVEL],
                              p[VN_PARAM_COMP_BLEND]);
    if (handedOn({VN_PARAM_OD_DRIVE, VN_PARAM_OD_TONE, VN_PARAM_OD_LEVEL}))
        overdrive_.setParams(p[VN_PARAM_OD_DRIVE], p[VN_PARAM_OD_TONE], p[VN_PARAM_OD_LEVEL]);
    if (handedOn({VN_PARAM_DIST_GAIN, VN_PARAM_DIST_TONE, VN_PARAM_DIST_LEVEL}))
        distortion_.setParams(p[VN_PARAM_DIST_GAIN], p[VN_PARAM_DIST_TONE], p[VN_PARAM_DIST_LEVEL]);
    if (handedOn({VN_PARAM_FUZZ_FUZZ, VN_PARAM_FUZZ_TONE, VN_PARAM_FUZZ_LEVEL}))
        fuzz_.setParams(p[VN_PARAM_FUZZ_FUZZ], p[VN_PARAM_FUZZ_TONE], p[VN_PARAM_FUZZ_LEVEL]);
    if (handedOn({VN_PARAM_BOOST_GAIN, VN_PARAM_BOOST_TONE}))
        boost_.setParams(p[VN_PARAM_BOOST_GAIN], p[VN_PARAM_BOOST_TONE]);
    if (handedOn({VN_PARAM_OCTAVE_SUB, VN_PARAM_OCTAVE_UP, VN_PARAM_OCTAVE_DRY}))
        octave_.setParams(p[VN_PARAM_OCTAVE_SUB], p[VN_PARAM_OCTAVE_UP], p[VN_PARAM_OCTAVE_DRY]);
    if (handedOn({VN_PARAM_AMP_MODEL, VN_PARAM_AMP_GAIN, VN_PARAM_AMP_BASS, VN_PARAM_AMP_MID,
                  VN_PARAM_AMP_TREBLE, VN_PARAM_AMP_PRESENCE, VN_PARAM_AMP_MASTER}))
        amp_.setParams(choiceIndex(p[VN_PARAM_AMP_MODEL]), p[VN_PARAM_AMP_GAIN], p[VN_PARAM_AMP_BASS],
                       p[VN_PARAM_AMP_MID], p[VN_PARAM_AMP_TREBLE], p[VN_PARAM_AMP_PRESENCE],
                       p[VN_PARAM_AMP_MASTER]);
    if (handedOn({VN_PARAM_CAB_MODEL, VN_PARAM_CAB_MIC, VN_PARAM_CAB_LOWCUT, VN_PARAM_CAB_HIGHCUT}))
        cabinet_.setParams(choiceIndex(p[VN_PARAM_CAB_MODEL]), p[VN_PARAM_CAB_MIC], p[VN_PARAM_CAB_LOWCUT],
                           p[VN_PARAM_CAB_HIGHCUT]);
    // The bands are handed over as a pointer to the first one, so their parameter ids must stay
    // consecutive and in order.
    if (handedOn({VN_PARAM_EQ_BAND1, VN_PARAM_EQ_BAND2, VN_PARAM_EQ_BAND3, VN_PARAM_EQ_BAND4,
                  VN_PARAM_EQ_BAND5, VN_PARAM_EQ_LEVEL}))
        equalizer_.setParams(p + VN_PARAM_EQ_BAND1, p[VN_PARAM_EQ_LEVEL]);
    if (handedOn({VN_PARAM_MOD_MODE, VN_PARAM_MOD_RATE, VN_PARAM_MOD_DEPTH, VN_PARAM_MOD_MIX,
                  VN_PARAM_MOD_FEEDBACK}))
        modulation_.setParams(choiceIndex(p[VN_PARAM_MOD_MODE]), p[VN_PARAM_MOD_RATE], p[VN_PARAM_MOD_DEPTH],
                              p[VN_PARAM_MOD_MIX], p[VN_PARAM_MOD_FEEDBACK]);
    delay_.setParams(isOn(VN_PARAM_DELAY_ON), choiceIndex(p[VN_PARAM_DELAY_MODE]), p[VN_PARAM_DELAY_TIME],
                     p[VN_PARAM_DELAY_FEEDBACK], p[VN_PARAM_DELAY_MIX], p[VN_PARAM_DELAY_TONE]);
    reverb_.setParams(isOn(VN_PARAM_REVERB_ON), choiceIndex(p[VN_PARAM_REVERB_TYPE]), p[VN_PARAM_REVERB_MIX],
                      p[VN_PARAM_REVERB_DECAY], p[VN_PARAM_REVERB_PREDELAY], p[VN_PARAM_REVERB_TONE]);
    // Read after the hand-over, which can itself wake a unit. When one of them clears later, the
    // comparison at the top fails and the next update hands over its settings again.
    delayCleared_ = delay_.isCleared();
    reverbCleared_ = reverb_.isCleared();
    // Only the target is set here; outputStage glides muteGain_ towards it sample by sample.
    muteTarget_ = isOn(VN_PARAM_TUNER_MUTE) ? 0.0f : 1.0f;

    orderDecode(kStompCount, stompOrder_, p[VN_PARAM_ORDER_STOMPS]);
    orderDecode(kEffectCount, effectOrder_, p[VN_PARAM_ORDER_FX]);

    // Runs once, after the units have their first settings. Levels and fades jump to their set
    // values, so the first slice neither ramps in nor cross-fades a unit that was on from the
    // start.
    if (firstUpdate_) {
        firstUpdate_ = false;
        for (int32_t i = kFadeWah; i < kFadeCount; ++i)
            resetUnit(i);
        inputRamp_.jump(inputLevel_(p[VN_PARAM_INPUT_GAIN]));
        outputGain_ = outputLevel_(p[VN_PARAM_OUTPUT_LEVEL]);
        // Indexed by fade number, so the entries must keep the order of the kFade constants.
        static constexpr vn_param_id kSwitch[kFadeCount] = {
            VN_PARAM_GATE_ON, VN_PARAM_WAH_ON,  VN_PARAM_COMP_ON,  VN_PARAM_OD_ON,
            VN_PARAM_DIST_ON, VN_PARAM_FUZZ_ON, VN_PARAM_BOOST_ON, VN_PARAM_OCTAVE_ON,
            VN_PARAM_AMP_ON,  VN_PARAM_CAB_ON,  VN_PARAM_EQ_ON,    VN_PARAM_MOD_ON};
        for (int32_t i = 0; i < kFadeCount; ++i) {
            const bool on = isOn(static_cast<int32_t>(kSwitch[i]));
            fades_[i].position = on ? 1.0f : 0.0f;
            fades_[i].active = on;
        }
    }
}

// Covers only the units that have a fade. The delay and the reverb have none, and resetAll resets
// them itself.
void Chain::resetUnit(int32_t fadeIndex) {
    switch (fadeIndex) {
    case kFadeGate:
        gate_.reset();
        break;
    case kFadeWah:
        wah_.reset();
        break;
    case kFadeCompressor:
        compressor_.reset();
        break;
    case kFadeOverdrive:
        overdrive_.reset();
        break;
    case kFadeDistortion:
        distortion_.reset();
        break;
    case kFadeFuzz:
        fuzz_.reset();
        break;
    case kFadeBoost:
        boost_.reset();
        break;
    case kFadeOctave:
        octave_.reset();
        break;
    case kFadeAmp:
        amp_.reset();
        break;
    case kFadeCabinet:
        cabinet_.reset();
        break;
    case kFadeEqualizer:
        equalizer_.reset();
        break;
    case kFadeModulation:
        modulation_.reset();
        break;
    default:
        break;
    }
}

// Where a switchable unit stands this slice. A unit fully off is reset once, then left alone.
Chain::FadeStep Chain::fadeStep(int32_t fadeIndex, bool on) {
    // active means the unit may hold state from running. After switching off, the position falls
    // to 0 over one or more slices; the next slice then resets the unit, clears active and
    // bypasses it. Switching on again in mid-fade continues from the current position.
    BypassFade& fade = fades_[fadeIndex];
    if (on) {
        fade.active = true;
        return fade.position >= 1.0f ? FadeStep::full : FadeStep::crossFade;
    }
    if (fade.position <= 0.0f) {
        if (fade.active) {
            resetUnit(fadeIndex);
            fade.active = false;
        }
        return FadeStep::bypass;
    }
    fade.active = true;
    return FadeStep::crossFade;
}

namespace {

// How long the oversampled units must have given silence for silence before they rest.
constexpr double kRingOut = 0.05;

// True when every sample is a zero of either sign.
bool allZero(const float* x, int32_t n) {
    // The shift drops the sign bit, so -0.0 (0x80000000) counts as zero, while a NaN leaves bits
    // set and does not.
    uint32_t bits = 0;
    for (int32_t i = 0; i < n; ++i)
        bits |= std::bit_cast<uint32_t>(x[i]) << 1;
    return bits == 0;
}

// Mixes dry into wet along the fade from `position`; returns where the fade ends.
float crossFade(float position, float step, bool on, float* wet, const float* dry, int32_t n) {
    // The position moves before it is used, so the first sample is already one step in. A
    // 64-sample slice at 48 kHz covers 64 / 576 of the fade, about 0.11, and its 512 oversampled
    // samples cover the same share.
    for (int32_t i = 0; i < n; ++i) {
        position = on ? std::min(position + step, 1.0f) : std::max(position - step, 0.0f);
        wet[i] = dry[i] + (wet[i] - dry[i]) * position;
    }
    return position;
}

// to[i] = from[i] * gain, and the block's peak as peakOf finds it.
float scaleAndPeak(const float* from, float* to, int32_t n, float gain) {
    using namespace lanes;
    // Four samples at a time, then the remaining n % 4 one by one with the same arithmetic. A NaN
    // compares false in both loops, so it is written to the output but does not become the peak.
    const Float4 g = splat(gain);
    Float4 top = splat(0.0f);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Float4 y = load(from + i) * g;
        store(to + i, y);
        const Float4 a = absolute(y);
        top = top < a ? a : top;
    }
    float p = std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
    for (; i < n; ++i) {
        to[i] = from[i] * gain;
        p = std::max(p, std::fabs(to[i]));
    }
    return p;
}

} // namespace

// No knob gliding, every stomp off and reset, and the amplifier off and reset or rested.
bool Chain::settled() const {
    // A resting slice skips fadeStep, so a fade under way or a reset still due would be left
    // hanging; either one gives false here. A switch flipped in this slice has changed its
    // smoothed value and set stillFor_ to 0, which ends the rest at once.
    if (stillFor_ == 0) return false;
    for (int32_t i = kFadeWah; i < kFadeAmp; ++i)
        if (fades_[i].position != 0.0f || fades_[i].active) return false;
    const BypassFade& amp = fades_[kFadeAmp];
    if (amp.position == 0.0f) return !amp.active;
    return amp.position == 1.0f && amp_.rested();
}

// Processes in place and keeps a dry copy only while fading. dry must hold n samples and must not
// overlap buffer; oversampled callers pass the larger scratch buffer.
template <class Process>
void Chain::runMono(int32_t fadeIndex, bool on, float* buffer, float* dry, int32_t n, Process&& process) {
    const FadeStep step = fadeStep(fadeIndex, on);
    if (step == FadeStep::bypass) return;
    if (step == FadeStep::crossFade) std::copy(buffer, buffer + n, dry);
    process(buffer);
    if (step == FadeStep::crossFade) {
        BypassFade& fade = fades_[fadeIndex];
        fade.position = crossFade(fade.position, fade.step, on, buffer, dry, n);
    }
}

template <class Process>
void Chain::runStereo(int32_t fadeIndex, bool on, float* left, float* right, int32_t n, Process&& process) {
    const FadeStep step = fadeStep(fadeIndex, on);
    if (step == FadeStep::bypass) return;
    if (step == FadeStep::crossFade) {
        std::copy(left, left + n, dryLeft_.data());
        std::copy(right, right + n, dryRight_.data());
    }
    process(left, right);
    if (step == FadeStep::crossFade) {
        BypassFade& fade = fades_[fadeIndex];
        // Both sides fade from the same starting position. The right side's result is dropped and
        // only the left's is stored, so the fade advances once per slice and not twice.
        crossFade(fade.position, fade.step, on, right, dryRight_.data(), n);
        fade.position = crossFade(fade.position, fade.step, on, left, dryLeft_.data(), n);
    }
}

// The numbers are those decoded into stompOrder_, so renumbering a case changes what a stored
// order means. n counts oversampled samples. The stomps share one dry buffer because they run one
// after another.
void Chain::processStomp(int32_t number, float* buffer, int32_t n) {
    float* dry = dryOversampled_.data();
    switch (number) {
    case 0:
        runMono(kFadeWah, isOn(VN_PARAM_WAH_ON), buffer, dry, n, [&](float* b) { wah_.process(b, n); });
        break;
    case 1:
        runMono(kFadeCompressor, isOn(VN_PARAM_COMP_ON), buffer, dry, n,
                [&](float* b) { compressor_.process(b, n); });
        break;
    case 2:
        runMono(kFadeOverdrive, isOn(VN_PARAM_OD_ON), buffer, dry, n,
                [&](float* b) { overdrive_.process(b, n); });
        break;
    case 3:
        runMono(kFadeDistortion, isOn(VN_PARAM_DIST_ON), buffer, dry, n,
                [&](float* b) { distortion_.process(b, n); });
        break;
    case 4:
        runMono(kFadeFuzz, isOn(VN_PARAM_FUZZ_ON), buffer, dry, n, [&](float* b) { fuzz_.process(b, n); });
        break;
    case 5:
        runMono(kFadeBoost, isOn(VN_PARAM_BOOST_ON), buffer, dry, n, [&](float* b) { boost_.process(b, n); });
        break;
    case 6:
        runMono(kFadeOctave, isOn(VN_PARAM_OCTAVE_ON), buffer, dry, n,
                [&](float* b) { octave_.process(b, n); });
        break;
    default:
        break;
    }
}

void Chain::processEffect(int32_t number, float* left, float* right, int32_t n) {
    switch (number) {
    case 0:
        runStereo(kFadeEqualizer, isOn(VN_PARAM_EQ_ON), left, right, n,
                  [&](float* l, float* r) { equalizer_.process(l, r, n); });
        break;
    case 1:
        runStereo(kFadeModulation, isOn(VN_PARAM_MOD_ON), left, right, n,
                  [&](float* l, float* r) { modulation_.process(l, r, n); });
        break;
    // The delay and the reverb receive their switch through setParams and are called in every
    // slice, on or off, so they handle their own bypass.
    case 2:
        delay_.process(left, right, n);
        break;
    case 3:
        reverb_.process(left, right, n);
        break;
    default:
        break;
    }
}

// Parameters come first, because the levels, the switches and the test for resting below all
// depend on this slice's values.
void Chain::processSlice(const float* input, float* left, float* right, int32_t n, const ChainBuses& buses) {
    updateParams(n);
    const float* p = smoothed_;

    float* work = work_.data();
    const float inputGain = inputLevel_(p[VN_PARAM_INPUT_GAIN]);
    if (inputRamp_.gain == inputGain) {
        // A steady level, as the ramp would apply it.
        inputPeak_ = scaleAndPeak(input, work, n, inputGain);
    } else {
        std::copy(input, input + n, work);
        inputRamp_.apply(work, n, inputGain);
        inputPeak_ = peakOf(work, n);
    }
    // Holds the input after its gain and before the gate.
    std::copy(work, work + n, inputCopy_.data());

    // dryLeft_ serves as scratch for the mono units here; the stereo effects need it only later in
    // the slice.
    runMono(kFadeGate, isOn(VN_PARAM_GATE_ON), work, dryLeft_.data(), n,
            [&](float* b) { gate_.process(b, n); });

    // Zeros in give zeros out once the amplifier has rung out: while digital silence comes in (an idle
    // input, a closed gate), no stomp is on and nothing is moving, the work at eight times the rate is
    // skipped and the state kept as it stands.
    const bool silentIn = allZero(work, n);
    // At 48 kHz the wait is 2400 samples, or 38 slices of 64. While resting, work is already all
    // zeros and goes on to the cabinet as it is. A single nonzero sample after the gate ends the
    // rest within the same slice.
    resting_ = restsOnSilence_ && silentIn && quietSamples_ >= static_cast<int64_t>(kRingOut * sampleRate_) &&
               settled();
    if (!resting_) {
        float* high = workOversampled_.data();
        const int32_t highN = 8 * n;
        oversampler_.up(work, high, n);
        for (int32_t number : stompOrder_)
            processStomp(number, high, highN);
        runMono(kFadeAmp, isOn(VN_PARAM_AMP_ON), high, dryOversampled_.data(), highN,
                [&](float* b) { amp_.process(b, highN); });
        oversampler_.down(high, work, n);
        // Counts samples only while both the input and the result of the oversampled part are
        // exactly zero, so a ringing amplifier or one nonzero sample starts the wait over.
        quietSamples_ = silentIn && allZero(work, n) ? quietSamples_ + n : 0;
    }

    // Outside the resting branch, so the cabinet and everything after it still run during silence
    // and their tails can finish.
    runMono(kFadeCabinet, isOn(VN_PARAM_CAB_ON), work, dryLeft_.data(), n,
            [&](float* b) { cabinet_.process(b, n); });

    std::copy(work, work + n, left);
    std::copy(work, work + n, right);
    for (int32_t number : effectOrder_)
        processEffect(number, left, right, n);

    // The looper is handed the signal before the track and the metronome are added. All three come
    // after the effects, so the gate, amplifier and effects do not colour them.
    if (looper) looper->process(left, right, n, looperLevel_(p[VN_PARAM_LOOPER_LEVEL]));
    const float trackGain = trackLevel_(p[VN_PARAM_TRACK_LEVEL]);
    if (track) track->process(left, right, n, trackGain);
    if (metronome) metronome->process(left, right, n);

    // Copied before the system audio is added, so that audio does not enter the send. The send
    // also goes without the master level and the limiter; outputStage applies only the mute to it.
    if (buses.sendLeft) {
        std::copy(left, left + n, buses.sendLeft);
        std::copy(right, right + n, buses.sendRight);
    }
    // System audio shares the backing track's level knob.
    if (buses.systemLeft) {
        for (int32_t i = 0; i < n; ++i) {
            left[i] += buses.systemLeft[i] * trackGain;
            right[i] += buses.systemRight[i] * trackGain;
        }
    }
    outputStage(left, right, n, buses.sendLeft, buses.sendRight);
}

// Master level (ramped over the slice), the tuner's mute (also on the send), the limiter and the clamp.
// A non-finite sample silences the slice, the send with it, and resets every unit. The level pass finds
// the loudest side for the limiter, and the limiter the peaks for the meters.
void Chain::outputStage(float* left, float* right, int32_t n, float* sendLeft, float* sendRight) {
    // The gain rises linearly and lands on the new level at the last frame, where the next slice
    // starts. From 0.5 to 1.0 over 4 frames it is 0.625, 0.75, 0.875 and 1.0.
    const float g1 = outputLevel_(smoothed_[VN_PARAM_OUTPUT_LEVEL]);
    const float g0 = outputGain_;
    outputGain_ = g1;
    const float rise = g1 - g0;
    const auto length = static_cast<float>(n);
    float loudest = 0; // as Limiter::loudestOf finds it
    // Once a step of the mute's glide rounds to nothing it holds, and the frames are independent.
    if (muteGain_ + (muteTarget_ - muteGain_) * muteCoeff_ == muteGain_) {
        using namespace lanes;
        const Float4 m = splat(muteGain_);
        int32_t i = 0;
        Float4 frame{1.0f, 2.0f, 3.0f, 4.0f}; // i + 1 on each lane
        Float4 top = splat(0.0f);
        for (; i + 4 <= n; i += 4, frame += splat(4.0f)) {
            if (sendLeft) {
                store(sendLeft + i, load(sendLeft + i) * m);
                store(sendRight + i, load(sendRight + i) * m);
            }
            const Float4 g = (splat(g0) + splat(rise) * frame / splat(length)) * m;
            const Float4 l = load(left + i) * g, r = load(right + i) * g;
            store(left + i, l);
            store(right + i, r);
            // The comparisons keep a NaN out of top, so loudest says nothing about whether the
            // samples are finite; the limiter's result decides that.
            const Float4 al = absolute(l), ar = absolute(r);
            const Float4 peak = al < ar ? ar : al;
            top = top < peak ? peak : top;
        }
        loudest = std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
        for (; i < n; ++i) {
            if (sendLeft) {
                sendLeft[i] *= muteGain_;
                sendRight[i] *= muteGain_;
            }
            const float g = (g0 + rise * static_cast<float>(i + 1) / length) * muteGain_;
            left[i] *= g;
            right[i] *= g;
            loudest = std::max(loudest, std::max(std::fabs(left[i]), std::fabs(right[i])));
        }
    } else {
        // Each mute gain builds on the one before, so a moving mute is worked out frame by frame.
        for (int32_t i = 0; i < n; ++i) {
            muteGain_ += (muteTarget_ - muteGain_) * muteCoeff_;
            if (sendLeft) {
                sendLeft[i] *= muteGain_;
                sendRight[i] *= muteGain_;
            }
            const float g = (g0 + rise * static_cast<float>(i + 1) / length) * muteGain_;
            left[i] *= g;
            right[i] *= g;
            loudest = std::max(loudest, std::max(std::fabs(left[i]), std::fabs(right[i])));
        }
    }

    // std::clamp passes NaN through; the limiter checks the limited values.
    if (limiter_.processBlock(left, right, n, loudest, outputPeakLeft_, outputPeakRight_)) return;
    // Reached when the limiter reports a non-finite value. Without the reset, a unit that feeds
    // back its own state could carry that value into later slices. processSlice has already filled
    // the send, so it is silenced here too.
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    resetAll();
    if (sendLeft) {
        std::fill(sendLeft, sendLeft + n, 0.0f);
        std::fill(sendRight, sendRight + n, 0.0f);
    }
    outputPeakLeft_ = outputPeakRight_ = 0;
}

// Clears the signal state but leaves the parameters, fade positions and players alone. fullUpdate_
// gets the next updateParams past its early return, so the delay and the reverb hear their
// settings again. The other units hear theirs only when a knob moves, so their resets must keep
// them.
void Chain::resetAll() {
    for (int32_t i = 0; i < kFadeCount; ++i)
        resetUnit(i);
    delay_.reset();
    reverb_.reset();
    oversampler_.reset();
    limiter_.reset();
    fullUpdate_ = true;
    quietSamples_ = 0;
}

} // namespace vn

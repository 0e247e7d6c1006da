#include "dsp/Amp.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"
#if VN_HAVE_WIDE
#include "dsp/BiquadSteps.h"
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <type_traits>

namespace vn {

const AmpVoicing& ampVoicing(int32_t model) {
    // clang-format off
    static const AmpVoicing voicings[kAmpVoicingCount] = {
        {.inputHighpass = 40, .brightDb = 4, .stageCount = 1,
         .stageGainDb = {-6, 0, 0}, .stageGainAddedDb = {28, 0, 0},
         .stageHighpass = {20, 0, 0}, .stageLowpass = {14000, 0, 0},
         .bass = 110, .middle = 450, .middleQ = 0.7f, .middleOffsetDb = -2, .treble = 2400,
         .resonanceDb = 2, .sag = 0.3f, .outputDb = 3, .outputAddedDb = -8},
        {.inputHighpass = 70, .brightDb = 3, .stageCount = 2,
         .stageGainDb = {2, 6, 0}, .stageGainAddedDb = {20, 16, 0},
         .stageHighpass = {40, 80, 0}, .stageLowpass = {12000, 9000, 0},
         .bass = 110, .middle = 750, .middleQ = 0.8f, .middleOffsetDb = 1, .treble = 2000,
         .resonanceDb = 3, .sag = 0.22f, .outputDb = -8, .outputAddedDb = -4},
        {.inputHighpass = 110, .brightDb = 0, .stageCount = 3,
         .stageGainDb = {12, 10, 6}, .stageGainAddedDb = {16, 12, 10},
         .stageHighpass = {120, 150, 100}, .stageLowpass = {9000, 7000, 6000},
         .bass = 100, .middle = 650, .middleQ = 0.9f, .middleOffsetDb = -2, .treble = 2200,
         .resonanceDb = 4, .sag = 0.12f, .outputDb = -11, .outputAddedDb = -2},
        {.inputHighpass = 40, .brightDb = 2, .stageCount = 2,
         .stageGainDb = {0, 2, 0}, .stageGainAddedDb = {18, 14, 0},
         .stageHighpass = {25, 40, 0}, .stageLowpass = {9000, 7000, 0},
         .bass = 120, .middle = 600, .middleQ = 0.6f, .middleOffsetDb = 2, .treble = 2200,
         .resonanceDb = 4, .sag = 0.45f, .outputDb = -6, .outputAddedDb = -4},
        {.inputHighpass = 60, .brightDb = 5, .stageCount = 2,
         .stageGainDb = {0, 0, 0}, .stageGainAddedDb = {20, 12, 0},
         .stageHighpass = {40, 60, 0}, .stageLowpass = {14000, 10000, 0},
         .bass = 100, .middle = 1800, .middleQ = 0.8f, .middleOffsetDb = 3, .treble = 3000,
         .resonanceDb = 1, .sag = 0.35f, .outputDb = -4, .outputAddedDb = -5},
        {.inputHighpass = 140, .brightDb = 0, .stageCount = 3,
         .stageGainDb = {14, 12, 8}, .stageGainAddedDb = {18, 14, 10},
         .stageHighpass = {150, 180, 120}, .stageLowpass = {8000, 6500, 5500},
         .bass = 90, .middle = 500, .middleQ = 0.7f, .middleOffsetDb = -5, .treble = 2500,
         .resonanceDb = 5, .sag = 0.08f, .outputDb = -12, .outputAddedDb = -2},
        {.inputHighpass = 30, .brightDb = 0, .stageCount = 1,
         .stageGainDb = {-10, 0, 0}, .stageGainAddedDb = {20, 0, 0},
         .stageHighpass = {15, 0, 0}, .stageLowpass = {9000, 0, 0},
         .bass = 100, .middle = 500, .middleQ = 0.7f, .middleOffsetDb = 1, .treble = 2000,
         .resonanceDb = 1, .sag = 0.05f, .outputDb = 6, .outputAddedDb = -6},
        {.inputHighpass = 60, .brightDb = 4, .stageCount = 2,
         .stageGainDb = {4, 4, 0}, .stageGainAddedDb = {22, 16, 0},
         .stageHighpass = {30, 70, 0}, .stageLowpass = {13000, 10000, 0},
         .bass = 100, .middle = 800, .middleQ = 0.7f, .middleOffsetDb = 2, .treble = 2600,
         .resonanceDb = 3, .sag = 0.28f, .outputDb = -9, .outputAddedDb = -4},
        {.inputHighpass = 80, .brightDb = 1, .stageCount = 3,
         .stageGainDb = {6, 4, 2}, .stageGainAddedDb = {14, 12, 8},
         .stageHighpass = {60, 90, 80}, .stageLowpass = {7000, 6000, 5000},
         .bass = 110, .middle = 700, .middleQ = 0.6f, .middleOffsetDb = 3, .treble = 1800,
         .resonanceDb = 3, .sag = 0.25f, .outputDb = -9, .outputAddedDb = -3},
        {.inputHighpass = 25, .brightDb = 0, .stageCount = 1,
         .stageGainDb = {-4, 0, 0}, .stageGainAddedDb = {24, 0, 0},
         .stageHighpass = {12, 0, 0}, .stageLowpass = {8000, 0, 0},
         .bass = 80, .middle = 400, .middleQ = 0.7f, .middleOffsetDb = -1, .treble = 1800,
         .resonanceDb = 3, .sag = 0.15f, .outputDb = 2, .outputAddedDb = -7},
    };
    // clang-format on
    return voicings[std::clamp(model, 0, kAmpVoicingCount - 1)];
}

float Amp::stage(float r) {
    return r >= 0.0f ? softClip(r) : 1.6f * softClip(0.625f * r);
}

void Amp::prepare(double rate) {
    sampleRate_ = rate;
    sagAttack_ = smoothingCoeff(0.01, rate);
    sagRelease_ = smoothingCoeff(0.15, rate);
    model_ = -1;
    setParams(modelKnob_, gain_, bassKnob_, midKnob_, trebleKnob_, presenceKnob_, masterKnob_);
    reset();
}

void Amp::setParams(int32_t model, float gain, float bass, float mid, float treble, float presence,
                    float master) {
    model = std::clamp(model, 0, kAmpVoicingCount - 1);
    modelKnob_ = model;
    gain_ = gain;
    bassKnob_ = bass;
    midKnob_ = mid;
    trebleKnob_ = treble;
    presenceKnob_ = presence;
    masterKnob_ = master;

    const AmpVoicing& v = ampVoicing(model);
    const double fs = sampleRate_;
    if (model != model_) {
        model_ = model;
        inputFilter_.highpass(fs, v.inputHighpass, 0.6);
        for (int j = 0; j < 3; ++j)
            stageFilter_[j].onePoles(onePoleCoeff(v.stageHighpass[j] > 0 ? v.stageHighpass[j] : 20.0, fs),
                                     onePoleCoeff(v.stageLowpass[j] > 0 ? v.stageLowpass[j] : 20000.0, fs));
        resonance_.peak(fs, 90.0, 0.9, v.resonanceDb);
        sag_ = v.sag;
        stageCount_ = v.stageCount;
    }
    // The bright boost fades out as the gain rises.
    bright_.highShelf(fs, 3000.0, 0.7, (1.0 - gain) * v.brightDb);
    for (int j = 0; j < 3; ++j)
        stageGain_[j] = dbToGain(v.stageGainDb[j] + gain * v.stageGainAddedDb[j]);
    bass_.lowShelf(fs, v.bass, 0.7, (bass - 0.5) * 20.0);
    middle_.peak(fs, v.middle, v.middleQ, (mid - 0.5) * 16.0 + v.middleOffsetDb);
    treble_.highShelf(fs, v.treble, 0.7, (treble - 0.5) * 20.0);
    presence_.highShelf(fs, 3500.0, 0.7, 12.0 * presence - 3.6);
    master_ = dbToGain(20.0f * master - 8.0f);
    level_ = dbToGain(v.outputDb + gain * v.outputAddedDb);
}

void Amp::reset() {
    for (Biquad* b : {&inputFilter_, &bright_, &bass_, &middle_, &treble_, &presence_, &resonance_})
        b->reset();
    for (Biquad& b : stageFilter_)
        b.reset();
    sagEnvelope_ = 0.0f;
    ramp_.jump(level_);
}

namespace {

// Amp::stage(x * gain) on one sample or on every lane.
template <class V> [[gnu::always_inline]] inline V stageShape(V x, float gain) {
    const V r = x * gain;
    if constexpr (std::is_same_v<V, float>) {
        return Amp::stage(r);
    } else {
        const auto positive = r >= lanes::splatOf<V>(0.0f);
        const V s = lanes::softClip(positive ? r : lanes::splatOf<V>(0.625f) * r);
        return positive ? s : lanes::splatOf<V>(1.6f) * s;
    }
}

// buffer[i] = Amp::stage(buffer[i] * gain), eight or four lanes at a time.
void stageBlock(float* buffer, int32_t n, float gain) {
    shapeBlock(
        buffer, n, [gain](auto x) __attribute__((always_inline)) { return stageShape(x, gain); });
}

} // namespace

// Each section over the whole block in its look-ahead form, and the clipping (with its divisions) four or
// eight lanes at a time, pass after pass.
template <int Stages> void Amp::run(float* buffer, int32_t n) {
#if VN_HAVE_WIDE
    if (lanes::wide) {
        runWide<Stages>(buffer, n);
        return;
    }
#endif
    inputFilter_.processBlock(buffer, n);
    bright_.processBlock(buffer, n);
    for (int j = 0; j < Stages; ++j) {
        stageBlock(buffer, n, stageGain_[j]);
        stageFilter_[j].processBlock(buffer, n);
    }
    toneAndPower(buffer, n);
}

// The sag's envelope is the one recursion here that must go a sample at a time.
void Amp::sagBlock(float* buffer, int32_t n) {
    const float master = master_, sag = sag_, attack = sagAttack_, release = sagRelease_;
    float sagEnv = sagEnvelope_;
    for (int32_t i = 0; i < n; ++i) {
        const float a = buffer[i] * master;
        const float level = std::fabs(a);
        sagEnv += (level - sagEnv) * (level > sagEnv ? attack : release);
        buffer[i] = a / (1.0f + sag * sagEnv);
    }
    sagEnvelope_ = sagEnv;
}

void Amp::toneAndPower(float* buffer, int32_t n) {
    bass_.processBlock(buffer, n);
    middle_.processBlock(buffer, n);
    treble_.processBlock(buffer, n);
    sagBlock(buffer, n);
    softClipBlock(buffer, n, 1.0f);
    presence_.processBlock(buffer, n);
    resonance_.processBlock(buffer, n);
}

#if VN_HAVE_WIDE
// The same operations as the passes, so the same bits, in one pass of eight-sample steps. Each section
// works on its own block, one block behind the section before it (the input filter on block j, the bright
// filter on block j - 1, and so on down to the resonance), so the sections of one step do not wait on each
// other, and the samples go from section to section in registers. The sag's envelope, eight serial
// updates a step, is written in among the sections. The samples past the last whole step take the
// per-sample forms, as processBlock gives them.
template <int Stages> VN_WIDE void Amp::runWide(float* buffer, int32_t n) {
    using lanes::Float8;
    using Mask8 = int32_t __attribute__((vector_size(32)));
    using biquadSteps::Stepper;
    // Each section's place in the line: the block it works on is the step's less its place.
    constexpr bool kPre = false;
    if (!kPre) {
        inputFilter_.processBlock(buffer, n);
        bright_.processBlock(buffer, n);
        for (int j = 0; j < Stages; ++j) {
            stageBlock(buffer, n, stageGain_[j]);
            stageFilter_[j].processBlock(buffer, n);
        }
    }
    constexpr int kInput = 0, kBright = 1, kStage = 2, kBass = kPre ? kStage + Stages : 0,
                  kMiddle = kBass + 1, kTreble = kMiddle + 1, kSag = kTreble + 1, kPower = kSag + 1,
                  kResonance = kPower + 1, kDepth = kResonance + 1;
    const int32_t steps = n / 8, whole = 8 * steps;
    Stepper input(inputFilter_), bright(bright_), bass(bass_), middle(middle_), treble(treble_),
        presence(presence_), resonance(resonance_);
    Stepper stages[3] = {Stepper(stageFilter_[0]), Stepper(stageFilter_[1]), Stepper(stageFilter_[2])};
    const float gains[3] = {stageGain_[0], stageGain_[1], stageGain_[2]};
    const float master = master_, sag = sag_, attack = sagAttack_, release = sagRelease_;
    float sagEnv = sagEnvelope_;
    Float8 out[kDepth] = {}; // each section's output, into the next section at the next step
    Float8 mastered{};       // the block in the envelope, times the master
    Float8 levels{}, envelope{};
    float env[8] = {};
    auto run = [](Stepper & s, Float8 & x) __attribute__((always_inline, target("avx2"))) {
        __m256 v = std::bit_cast<__m256>(x);
        s.run(v);
        x = std::bit_cast<Float8>(v);
    };
    auto envelopeSteps = [&](int from, int to) __attribute__((always_inline)) {
        for (int k = from; k < to; ++k) {
            sagEnv += (levels[k] - sagEnv) * (levels[k] > sagEnv ? attack : release);
            env[k] = sagEnv;
        }
    };
    // The sections from the last to the first, so each reads what the one before it made last step.
    auto step = [&](int32_t j, bool checked) __attribute__((always_inline, target("avx2"))) {
        auto on = [&](int place) { return !checked || (j - place >= 0 && j - place < steps); };
        if (on(kResonance)) {
            Float8 p = out[kPower];
            run(resonance, p);
            lanes::store(buffer + 8 * (j - kResonance), p);
        }
        if (on(kPower)) {
            out[kPower] = lanes::softClip((mastered / (1.0f + sag * envelope)) * 1.0f);
            run(presence, out[kPower]);
        }
        const bool sagging = on(kSag);
        if (sagging) {
            mastered = out[kTreble] * master;
            levels = std::bit_cast<Float8>(std::bit_cast<Mask8>(mastered) & 0x7fffffff);
            envelopeSteps(0, 2);
        }
        if (on(kTreble)) {
            out[kTreble] = out[kMiddle];
            run(treble, out[kTreble]);
        }
        if (on(kMiddle)) {
            out[kMiddle] = out[kBass];
            run(middle, out[kMiddle]);
        }
        if (sagging) envelopeSteps(2, 4);
        if (on(kBass)) {
            out[kBass] = kPre ? out[kStage + Stages - 1] : lanes::load<Float8>(buffer + 8 * (j - kBass));
            run(bass, out[kBass]);
        }
        for (int k = Stages - 1; k >= 0; --k) {
            if (kPre && on(kStage + k)) {
                out[kStage + k] = stageShape(out[kStage + k - 1], gains[k]);
                run(stages[k], out[kStage + k]);
            }
            if (sagging && k == Stages - 1) envelopeSteps(4, 6);
        }
        if (sagging) envelopeSteps(6, 8);
        if (kPre && on(kBright)) {
            out[kBright] = out[kInput];
            run(bright, out[kBright]);
        }
        if (kPre && on(kInput)) {
            out[kInput] = lanes::load<Float8>(buffer + 8 * j);
            run(input, out[kInput]);
        }
        if (sagging) envelope = Float8{env[0], env[1], env[2], env[3], env[4], env[5], env[6], env[7]};
    };
    if (steps > 0) {
        const int32_t last = steps + kDepth - 2; // the step in which the resonance takes the last block
        const int32_t full = std::min(steps, last + 1);
        int32_t j = 0;
        for (; j < std::min(kDepth - 1, full); ++j)
            step(j, true);
        for (; j < full; ++j)
            step(j, false);
        for (; j <= last; ++j)
            step(j, true);
    }
    for (Stepper* s : {&input, &bright, &stages[0], &stages[1], &stages[2], &bass, &middle, &treble,
                       &presence, &resonance})
        s->finish();
    sagEnvelope_ = sagEnv;
    if (whole < n) {
        float* rest = buffer + whole;
        const int32_t m = n - whole;
        if (kPre) {
            inputFilter_.processSamples(rest, m);
            bright_.processSamples(rest, m);
            for (int j = 0; j < Stages; ++j) {
                stageBlock(rest, m, stageGain_[j]);
                stageFilter_[j].processSamples(rest, m);
            }
        }
        bass_.processSamples(rest, m);
        middle_.processSamples(rest, m);
        treble_.processSamples(rest, m);
        sagBlock(rest, m);
        softClipBlock(rest, m, 1.0f);
        presence_.processSamples(rest, m);
        resonance_.processSamples(rest, m);
    }
}
#endif

void Amp::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    switch (stageCount_) {
    case 1:
        run<1>(buffer, n);
        break;
    case 2:
        run<2>(buffer, n);
        break;
    default:
        run<3>(buffer, n);
        break;
    }
    ramp_.apply(buffer, n, level_);
}

} // namespace vn

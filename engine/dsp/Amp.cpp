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

// buffer[i] = Amp::stage(buffer[i] * gain), eight or four lanes at a time.
void stageBlock(float* buffer, int32_t n, float gain) {
    shapeBlock(
        buffer, n, [gain](auto x) __attribute__((always_inline)) {
            using V = decltype(x);
            const V r = x * gain;
            if constexpr (std::is_same_v<V, float>) {
                return Amp::stage(r);
            } else {
                const auto positive = r >= lanes::splatOf<V>(0.0f);
                const V s = lanes::softClip(positive ? r : lanes::splatOf<V>(0.625f) * r);
                return positive ? s : lanes::splatOf<V>(1.6f) * s;
            }
        });
}

} // namespace

// The work is split into passes over the block: each section over the whole block in its look-ahead form
// and the clipping (with its divisions) four or eight lanes at a time.
template <int Stages> void Amp::run(float* buffer, int32_t n) {
    inputFilter_.processBlock(buffer, n);
    bright_.processBlock(buffer, n);
    for (int j = 0; j < Stages; ++j) {
        stageBlock(buffer, n, stageGain_[j]);
        stageFilter_[j].processBlock(buffer, n);
    }
#if VN_HAVE_WIDE
    if (lanes::wide) {
        toneAndPowerWide(buffer, n);
        return;
    }
#endif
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
// The same operations as toneAndPower, so the same bits, in one pass of eight-sample steps. The sag's
// envelope, eight serial updates a step, is what the processor would otherwise wait on, so each step runs
// three independent pieces of work written in among each other: the tone stack on eight samples, the
// envelope over the eight before them, and the clip, presence and resonance on the eight before those.
// The samples past the last whole step take the per-sample forms, as processBlock gives them.
VN_WIDE void Amp::toneAndPowerWide(float* buffer, int32_t n) {
    using lanes::Float8;
    using Mask8 = int32_t __attribute__((vector_size(32)));
    const int32_t steps = n / 8, whole = 8 * steps;
    biquadSteps::Stepper bass(bass_), middle(middle_), treble(treble_), presence(presence_),
        resonance(resonance_);
    const float master = master_, sag = sag_, attack = sagAttack_, release = sagRelease_;
    float sagEnv = sagEnvelope_;
    // Between the pieces of work the samples stay in registers: a vector read back from memory that was
    // written in smaller pieces would wait for those writes to land.
    Float8 levels{}, envelope{};
    float env[8] = {};
    Float8 mastered{};               // the eight samples in the envelope, times the master
    __m128 toned0 = {}, toned1 = {}; // the tone stack's last eight samples, into the envelope next step
    auto envelopeSteps = [&](int from, int to) __attribute__((always_inline)) {
        for (int k = from; k < to; ++k) {
            sagEnv += (levels[k] - sagEnv) * (levels[k] > sagEnv ? attack : release);
            env[k] = sagEnv;
        }
    };
    // Step j: the tone stack on block j, the envelope on block j - 1, the rest on block j - 2 (each where
    // there is such a block).
    auto step = [&](int32_t j, bool tone, bool sagging, bool power)
        __attribute__((always_inline, target("avx2"))) {
        float* const toneAt = buffer + 8 * j;
        float* const powerAt = toneAt - 16;
        __m128 t0 = {}, t1 = {}, p0 = {}, p1 = {};
        if (power) {
            const Float8 sagged = mastered / (1.0f + sag * envelope);
            const auto clipped = std::bit_cast<__m256>(lanes::softClip(sagged * 1.0f));
            p0 = _mm256_castps256_ps128(clipped);
            p1 = _mm256_extractf128_ps(clipped, 1);
        }
        if (sagging) {
            mastered = std::bit_cast<Float8>(_mm256_set_m128(toned1, toned0)) * master;
            levels = std::bit_cast<Float8>(std::bit_cast<Mask8>(mastered) & 0x7fffffff);
        }
        if (tone) {
            t0 = _mm_loadu_ps(toneAt);
            t1 = _mm_loadu_ps(toneAt + 4);
        }
        if (sagging) envelopeSteps(0, 2);
        if (tone) bass.run(t0, t1);
        if (sagging) envelopeSteps(2, 4);
        if (power) presence.run(p0, p1);
        if (sagging) envelopeSteps(4, 6);
        if (tone) middle.run(t0, t1);
        if (sagging) envelopeSteps(6, 8);
        if (power) {
            resonance.run(p0, p1);
            _mm_storeu_ps(powerAt, p0);
            _mm_storeu_ps(powerAt + 4, p1);
        }
        if (tone) {
            treble.run(t0, t1);
            toned0 = t0;
            toned1 = t1;
        }
        if (sagging) envelope = Float8{env[0], env[1], env[2], env[3], env[4], env[5], env[6], env[7]};
    };
    if (steps >= 2) {
        step(0, true, false, false);
        step(1, true, true, false);
        for (int32_t j = 2; j < steps; ++j)
            step(j, true, true, true);
        step(steps, false, true, true);
        step(steps + 1, false, false, true);
    } else if (steps == 1) {
        step(0, true, false, false);
        step(1, false, true, false);
        step(2, false, false, true);
    }
    for (biquadSteps::Stepper* s : {&bass, &middle, &treble, &presence, &resonance})
        s->finish();
    sagEnvelope_ = sagEnv;
    if (whole < n) {
        float* rest = buffer + whole;
        const int32_t m = n - whole;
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

/*
 * Turns a voicing table and seven knobs into the filters, gains and envelope constants of an
 * amplifier, then runs blocks of samples through them. prepare() fixes the sample rate, builds the
 * envelope tables and applies the stored knobs through setParams(), which can later be called
 * alone when a knob moves. process() hands the block to one of two builds of the same pass, wide
 * or narrow, and applies the output level last through a ramp.
 */
#include "dsp/Amp.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#if VN_HAVE_WIDE
#include <immintrin.h>
#endif

namespace vn {

// Each "Db" and "AddedDb" pair is a level at gain 0 and what is added by gain 1. Entries beyond
// stageCount are zeros, which setParams() must turn into usable filter corners. A model outside
// the table is clamped to its nearest end.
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

// The negative half is the positive curve stretched 1.6 times both ways. As 1.6 x 0.625 = 1, the
// slopes meet at zero while the two halves bend at different levels, which makes the clipping
// asymmetric.
float Amp::stage(float r) {
    return r >= 0.0f ? softClip(r) : 1.6f * softClip(0.625f * r);
}

void Amp::prepare(double rate) {
    sampleRate_ = rate;
    // The attack takes more than the release, so the envelope's step is the larger of the two moves.
    const double attack = smoothingCoeff(0.01, rate), release = smoothingCoeff(0.15, rate);
    attackTake_ = attack;
    attackKeep_ = 1.0 - attack;
    releaseTake_ = release;
    releaseKeep_ = 1.0 - release;
    // Entry k holds keep^(k + 1), what is left of the starting envelope after k + 1 steps, so
    // eight steps can be worked out without waiting for one another.
    double a = 1.0, r = 1.0;
    for (int k = 0; k < 8; ++k) {
        a *= attackKeep_;
        r *= releaseKeep_;
        attackPowers_[k] = a;
        releasePowers_[k] = r;
    }
    // Level m's share of the envelope after step k >= m: take keep^(k - m).
    auto shares = [](double keep, double take, double(&to)[12][4]) {
        // Rows 0 to 3 hold levels 0 to 3 for steps 0 to 3, and rows 4 to 11 hold levels 0 to 7 for
        // steps 4 to 7. Levels 4 to 7 cannot affect the earlier steps, so those zeros are not
        // stored. Level 5 at step 6, for example, goes to to[9][2] as take x keep.
        for (int m = 0; m < 8; ++m)
            for (int k = 0; k < 8; ++k) {
                double share = 0;
                if (k >= m) {
                    share = take;
                    for (int p = m; p < k; ++p)
                        share *= keep;
                }
                if (k < 4 && m < 4) to[m][k] = share;
                if (k >= 4) to[4 + m][k - 4] = share;
            }
    };
    shares(attackKeep_, attackTake_, attackShares_);
    shares(releaseKeep_, releaseTake_, releaseShares_);
    // No real model is -1, so setParams() rebuilds the filters it otherwise keeps while the model
    // is unchanged; they depend on the new rate too.
    model_ = -1;
    setParams(modelKnob_, gain_, bassKnob_, midKnob_, trebleKnob_, presenceKnob_, masterKnob_);
    // Comes after setParams() because the ramp jumps to the level_ computed there.
    reset();
}

// Stores the knobs as well as applying them, so that prepare() can apply them again at another
// rate. The formulas take the knobs as 0 .. 1, but only the model is clamped here.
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
    // These depend on the model and the rate alone, so moving another knob leaves them as they
    // are.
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
    // Model 1 at gain 0.5 sets its first stage to 2 + 0.5 x 20 = 12 dB.
    for (int j = 0; j < 3; ++j)
        stageGain_[j] = dbToGain(v.stageGainDb[j] + gain * v.stageGainAddedDb[j]);
    // Bass and treble span -10 to +10 dB and are flat at 0.5. The middle spans -8 to +8 dB around
    // the model's own offset, so its centre position need not be flat.
    bass_.lowShelf(fs, v.bass, 0.7, (bass - 0.5) * 20.0);
    middle_.peak(fs, v.middle, v.middleQ, (mid - 0.5) * 16.0 + v.middleOffsetDb);
    treble_.highShelf(fs, v.treble, 0.7, (treble - 0.5) * 20.0);
    // Runs from -3.6 to +8.4 dB and is flat at 0.3.
    presence_.highShelf(fs, 3500.0, 0.7, 12.0 * presence - 3.6);
    // Runs from -8 to +12 dB, with unity gain at 0.4.
    master_ = dbToGain(20.0f * master - 8.0f);
    // The added part is negative in every voicing, offsetting some of the loudness that the stages
    // gain: model 1 goes from -8 dB to -12 dB as gain goes from 0 to 1.
    level_ = dbToGain(v.outputDb + gain * v.outputAddedDb);
}

// Clears the signal history but must leave the coefficients alone, since prepare() calls it after
// setting them.
void Amp::reset() {
    for (Biquad* b : {&inputFilter_, &bright_, &bass_, &middle_, &treble_, &presence_, &resonance_})
        b->reset();
    for (Biquad& b : stageFilter_)
        b.reset();
    sagEnvelope_ = 0.0;
    ramp_.jump(level_);
}

namespace {

// buffer[i] = Amp::stage(buffer[i]), eight or four lanes at a time.
void stageBlock(float* buffer, int32_t n) {
    // The lambda is compiled once for plain floats and again for each vector type. The vector
    // branch restates the curve of Amp::stage, so a change to one must be made in both.
    shapeBlock(
        buffer, n, [](auto r) __attribute__((always_inline)) {
            using V = decltype(r);
            if constexpr (std::is_same_v<V, float>) {
                return Amp::stage(r);
            } else {
                // Lanes cannot branch separately, so the sign picks the scale before and after a
                // single softClip call.
                const auto positive = r >= lanes::splatOf<V>(0.0f);
                const V s = lanes::softClip(positive ? r : lanes::splatOf<V>(0.625f) * r);
                return positive ? s : lanes::splatOf<V>(1.6f) * s;
            }
        });
}

} // namespace

#if VN_HAVE_WIDE
#pragma GCC push_options
#pragma GCC target("avx2")
// The same source is included twice to define AmpPasses<true> and AmpPasses<false>. Only this copy
// sits inside the AVX2 region, which keeps those instructions out of the narrow one.
#define VN_AMP_WIDE true
#include "dsp/AmpPasses.inc"
#undef VN_AMP_WIDE
#pragma GCC pop_options
#endif

#define VN_AMP_WIDE false
#include "dsp/AmpPasses.inc"
#undef VN_AMP_WIDE

void Amp::process(float* buffer, int32_t n) {
    if (n <= 0) return;
#if VN_HAVE_WIDE
    // Without VN_HAVE_WIDE the test and its else vanish, and the narrow call below stands alone as
    // an unconditional statement.
    if (lanes::wide)
        AmpPasses<true>::process(*this, buffer, n);
    else
#endif
        AmpPasses<false>::process(*this, buffer, n);
    ramp_.apply(buffer, n, level_);
}

} // namespace vn

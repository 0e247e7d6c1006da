#include "dsp/Amp.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace vn {

const AmpVoicing& ampVoicing(int32_t model) {
    // input HP, bright, stages, stage gains at 0, added at 1, stage HP, stage LP, bass, middle, middle Q,
    // middle offset, treble, resonance, sag, output at 0, output added at 1
    // clang-format off
    static const AmpVoicing voicings[kAmpVoicingCount] = {
        {40, 4, 1, {-6, 0, 0}, {28, 0, 0}, {20, 0, 0}, {14000, 0, 0}, 110, 450, 0.7f, -2, 2400, 2, 0.3f, 3, -8},
        {70, 3, 2, {2, 6, 0}, {20, 16, 0}, {40, 80, 0}, {12000, 9000, 0}, 110, 750, 0.8f, 1, 2000, 3, 0.22f, -8, -4},
        {110, 0, 3, {12, 10, 6}, {16, 12, 10}, {120, 150, 100}, {9000, 7000, 6000}, 100, 650, 0.9f, -2, 2200, 4,
         0.12f, -11, -2},
        {40, 2, 2, {0, 2, 0}, {18, 14, 0}, {25, 40, 0}, {9000, 7000, 0}, 120, 600, 0.6f, 2, 2200, 4, 0.45f, -6, -4},
        {60, 5, 2, {0, 0, 0}, {20, 12, 0}, {40, 60, 0}, {14000, 10000, 0}, 100, 1800, 0.8f, 3, 3000, 1, 0.35f, -4,
         -5},
        {140, 0, 3, {14, 12, 8}, {18, 14, 10}, {150, 180, 120}, {8000, 6500, 5500}, 90, 500, 0.7f, -5, 2500, 5,
         0.08f, -12, -2},
        {30, 0, 1, {-10, 0, 0}, {20, 0, 0}, {15, 0, 0}, {9000, 0, 0}, 100, 500, 0.7f, 1, 2000, 1, 0.05f, 6, -6},
        {60, 4, 2, {4, 4, 0}, {22, 16, 0}, {30, 70, 0}, {13000, 10000, 0}, 100, 800, 0.7f, 2, 2600, 3, 0.28f, -9, -4},
        {80, 1, 3, {6, 4, 2}, {14, 12, 8}, {60, 90, 80}, {7000, 6000, 5000}, 110, 700, 0.6f, 3, 1800, 3, 0.25f, -9,
         -3},
        {25, 0, 1, {-4, 0, 0}, {24, 0, 0}, {12, 0, 0}, {8000, 0, 0}, 80, 400, 0.7f, -1, 1800, 3, 0.15f, 2, -7},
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
        for (int j = 0; j < 3; ++j) {
            stageHighpass_[j].setFrequency(v.stageHighpass[j] > 0 ? v.stageHighpass[j] : 20.0, fs);
            stageLowpass_[j].setFrequency(v.stageLowpass[j] > 0 ? v.stageLowpass[j] : 20000.0, fs);
        }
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
    for (int j = 0; j < 3; ++j) {
        stageHighpass_[j].reset();
        stageLowpass_[j].reset();
    }
    sagEnvelope_ = 0.0f;
    ramp_.jump(level_);
}

// The work is split into passes over the block, each small enough for its filter states to stay in
// registers; values cross a pass boundary only where they are float32 anyway, so the result is the same
// as one pass per sample. The stage count is fixed per voicing, so each count gets its own unrolled loop.
template <int Stages> void Amp::run(float* buffer, int32_t n) {
    {
        Biquad input = inputFilter_, bright = bright_;
        for (int32_t i = 0; i < n; ++i)
            buffer[i] = bright.process(input.process(buffer[i]));
        inputFilter_ = input;
        bright_ = bright;
    }
    {
        OnePole hp[Stages], lp[Stages];
        float gain[Stages];
        for (int j = 0; j < Stages; ++j) {
            hp[j] = stageHighpass_[j];
            lp[j] = stageLowpass_[j];
            gain[j] = stageGain_[j];
        }
        for (int32_t i = 0; i < n; ++i) {
            float r = buffer[i];
            for (int j = 0; j < Stages; ++j)
                r = lp[j].lowpass(hp[j].highpass(stage(r * gain[j])));
            buffer[i] = r;
        }
        for (int j = 0; j < Stages; ++j) {
            stageHighpass_[j] = hp[j];
            stageLowpass_[j] = lp[j];
        }
    }
    {
        Biquad bass = bass_, middle = middle_, treble = treble_;
        const float master = master_, sag = sag_, attack = sagAttack_, release = sagRelease_;
        float sagEnv = sagEnvelope_;
        for (int32_t i = 0; i < n; ++i) {
            float a = treble.process(middle.process(bass.process(buffer[i]))) * master;
            const float level = std::fabs(a);
            sagEnv += (level - sagEnv) * (level > sagEnv ? attack : release);
            a = a / (1.0f + sag * sagEnv);
            buffer[i] = softClip(a);
        }
        bass_ = bass;
        middle_ = middle;
        treble_ = treble;
        sagEnvelope_ = sagEnv;
    }
    {
        Biquad presence = presence_, resonance = resonance_;
        for (int32_t i = 0; i < n; ++i)
            buffer[i] = resonance.process(presence.process(buffer[i]));
        presence_ = presence;
        resonance_ = resonance;
    }
}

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

// The amplifier's stretch-by-stretch form against the per-sample amplifier it replaces: the same sections,
// clips and sag, differing by rounding only. Both are held to an extended-precision per-sample amplifier.
#include "EffectSignals.h"
#include "dsp/Amp.h"
#include "dsp/Biquad.h"
#include "dsp/Formulas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sample rate in hertz for both the designs and Amp::prepare; the two must agree or the filters
// compared would differ.
constexpr double kHigh = 384000.0;

// Positions from 0 to 1. For the tone knobs 0.5 is the middle of the range, where bass and treble
// add 0 dB.
struct Knobs {
    float gain, bass, mid, treble, presence, master;
};

// The amplifier's designs, made as Amp::setParams makes them.
struct Designs {
    vn::Biquad input, bright, stageFilter[3], bass, middle, treble, presence, resonance;
    float stageGain[3] = {1, 1, 1};
    int stages = 1;
    float master = 1, sag = 0, level = 1;
    float attack = 0, release = 0;

    // Must follow Amp::setParams number for number: a design that differs here would show up as an
    // error of the amplifier under test.
    Designs(int model, const Knobs& k) {
        const vn::AmpVoicing& v = vn::ampVoicing(model);
        const double fs = kHigh;
        input.highpass(fs, v.inputHighpass, 0.6);
        // All three filters are made even if the voicing has fewer stages, because ExactAmp gives
        // each a fixed place. A corner not above zero falls back to 20 Hz or 20000 Hz.
        for (int j = 0; j < 3; ++j)
            stageFilter[j].onePoles(
                vn::onePoleCoeff(v.stageHighpass[j] > 0 ? v.stageHighpass[j] : 20.0, fs),
                vn::onePoleCoeff(v.stageLowpass[j] > 0 ? v.stageLowpass[j] : 20000.0, fs));
        resonance.peak(fs, 90.0, 0.9, v.resonanceDb);
        sag = v.sag;
        stages = v.stageCount;
        // The bright shelf fades as gain rises: the full brightDb at gain 0, and 0 dB at gain 1.
        bright.highShelf(fs, 3000.0, 0.7, (1.0 - k.gain) * v.brightDb);
        for (int j = 0; j < 3; ++j)
            stageGain[j] = vn::dbToGain(v.stageGainDb[j] + k.gain * v.stageGainAddedDb[j]);
        // Knob 0 gives -10 dB, 0.5 gives 0 dB and 1 gives +10 dB.
        bass.lowShelf(fs, v.bass, 0.7, (k.bass - 0.5) * 20.0);
        middle.peak(fs, v.middle, v.middleQ, (k.mid - 0.5) * 16.0 + v.middleOffsetDb);
        treble.highShelf(fs, v.treble, 0.7, (k.treble - 0.5) * 20.0);
        // Runs from -3.6 dB at 0 to +8.4 dB at 1, and is flat at 0.3.
        presence.highShelf(fs, 3500.0, 0.7, 12.0 * k.presence - 3.6);
        // Runs from -8 dB at 0 to +12 dB at 1, with unity gain at 0.4.
        master = vn::dbToGain(20.0f * k.master - 8.0f);
        level = vn::dbToGain(v.outputDb + k.gain * v.outputAddedDb);
        attack = vn::smoothingCoeff(0.01, fs);
        release = vn::smoothingCoeff(0.15, fs);
    }
};

// A section in T: float64 for the per-sample amplifier (float in and out), long double for the reference.
template <typename T> struct Section {
    // A transposed direct form II biquad: two state values carry everything the section remembers
    // between samples.
    T b0, b1, b2, a1, a2, s1 = 0, s2 = 0;
    explicit Section(const vn::Biquad& b) : b0(b.b0), b1(b.b1), b2(b.b2), a1(b.a1), a2(b.a2) {}
    // A new design carrying on from `state`'s state.
    Section(const vn::Biquad& b, const Section& state) : Section(b) {
        // Only the state is taken over. Starting from zero instead would put a jump into the
        // output at each turn of a knob.
        s1 = state.s1;
        s2 = state.s2;
    }
    // The order matters: s1 needs the old s2, so it is updated first. From rest, an input of 1
    // gives y = b0 and leaves s1 = b1 - a1 * b0 and s2 = b2 - a2 * b0.
    T process(T x) {
        const T y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// The amplifier a sample at a time as it ran before: every section rounds its output to float, the sag's
// envelope is a float one-pole that picks its attack or release each sample.
struct PerSampleAmp {
    // Declared before the sections because members are built in this order and the tone sections
    // are made from it.
    Designs d;
    std::vector<Section<double>> pre, post;
    std::vector<Section<double>> stage;
    Section<double> bass, middle, treble;
    float env = 0;

    PerSampleAmp(int model, const Knobs& k) : d(model, k), bass(d.bass), middle(d.middle), treble(d.treble) {
        // The places in these two lists are relied on by redesign and process: bright is pre[1],
        // presence is post[0].
        pre = {Section<double>(d.input), Section<double>(d.bright)};
        post = {Section<double>(d.presence), Section<double>(d.resonance)};
        for (int j = 0; j < d.stages; ++j)
            stage.emplace_back(d.stageFilter[j]);
    }
    // Float in and float out, with the state kept in double, so rounding happens between sections
    // and not inside them.
    static float run(Section<double>& s, float x) { return static_cast<float>(s.process(x)); }

    // New knobs: the same sections with their states kept.
    void redesign(const Designs& next) {
        // Copied first, since the pointers below refer to d. Input, stage filters and resonance
        // depend on the model alone and are left as they are, so `next` must be for the same
        // model. The envelope carries on too.
        d = next;
        for (auto [to, from] : {std::pair{&pre[1], &d.bright},
                                {&bass, &d.bass},
                                {&middle, &d.middle},
                                {&treble, &d.treble},
                                {&post[0], &d.presence}})
            *to = Section<double>(*from, *to);
    }

    // Signal order: input highpass, bright, the gain stages with a filter after each, tone stack,
    // master with sag, presence, resonance, output level.
    float process(float x) {
        x = run(pre[1], run(pre[0], x));
        for (int j = 0; j < d.stages; ++j)
            x = run(stage[size_t(j)], vn::Amp::stage(x * d.stageGain[j]));
        x = run(treble, run(middle, run(bass, x)));
        const float a = x * d.master;
        const float level = std::fabs(a);
        // Sag turns the level down as the envelope rises: with sag 0.5 and env at 1, the signal is
        // divided by 1.5 before the clip. The envelope is updated first, so the current sample
        // already counts.
        env += (level - env) * (level > env ? d.attack : d.release);
        x = vn::softClip(a / (1.0f + d.sag * env) * 1.0f);
        x = run(post[1], run(post[0], x));
        return x * d.level;
    }
};

using Wide = long double;

// The curve meets its limits without a step: at x = 3 it gives 3 * 36 / 108 = 1. Near zero its
// slope is 1.
Wide softClipExact(Wide x) {
    if (x > 3) return 1;
    if (x < -3) return -1;
    return x * (27 + x * x) / (27 + 9 * x * x);
}

// Asymmetric clip: the positive half ends at 1, the negative half at -1.6, reached at r = -4.8.
// Since 1.6 * 0.625 = 1, the slope is the same on both sides of zero.
Wide stageExact(Wide r) {
    return r >= 0 ? softClipExact(r) : Wide(1.6L) * softClipExact(Wide(0.625L) * r);
}

// The same amplifier in extended precision, nothing rounded to float: the reference.
struct ExactAmp {
    Designs d;
    // Fixed places: 0 input, 1 bright, 2 to 4 the stages, 5 bass, 6 middle, 7 treble, 8 presence,
    // 9 resonance. The redesign and process functions index by these numbers.
    std::vector<Section<Wide>> sections;
    Wide env = 0;

    ExactAmp(int model, const Knobs& k) : d(model, k) {
        for (const vn::Biquad* b :
             {&d.input, &d.bright, &d.stageFilter[0], &d.stageFilter[1], &d.stageFilter[2], &d.bass,
              &d.middle, &d.treble, &d.presence, &d.resonance})
            sections.emplace_back(*b);
    }

    void redesign(const Designs& next) {
        d = next;
        // The pointers lead into d, so d must already hold the new designs. These are the five
        // sections a knob can change.
        const std::pair<size_t, const vn::Biquad*> moved[] = {
            {1, &d.bright}, {5, &d.bass}, {6, &d.middle}, {7, &d.treble}, {8, &d.presence}};
        for (const auto& [at, from] : moved)
            sections[at] = Section<Wide>(*from, sections[at]);
    }

    Wide process(float input) {
        Wide x = sections[0].process(input);
        x = sections[1].process(x);
        // Places past d.stages are skipped, so with two stages section 4 exists but never runs.
        for (int j = 0; j < d.stages; ++j)
            x = sections[size_t(2 + j)].process(stageExact(x * d.stageGain[j]));
        x = sections[7].process(sections[6].process(sections[5].process(x)));
        const Wide a = x * d.master;
        const Wide level = std::fabs(a);
        // The coefficients are the same floats the per-sample amplifier uses, only widened. The
        // reference therefore differs in arithmetic, not in design.
        env += (level - env) * (level > env ? Wide(d.attack) : Wide(d.release));
        x = softClipExact(a / (1 + d.sag * env));
        x = sections[9].process(sections[8].process(x));
        return x * d.level;
    }
};

// Block lengths covering whole blocks of eight stretches, fewer stretches, and short tails.
const int32_t kLengths[] = {512, 1, 7, 64, 130, 513, 300, 8, 1023, 512, 191, 2048};

// "new" is vn::Amp and "old" the per-sample amplifier, both measured against the exact one;
// fromOld is the distance between the two.
struct Errors {
    double fromOld = 0, newMax = 0, oldMax = 0, newSquares = 0, oldSquares = 0, peak = 0;
    size_t count = 0;

    // Differences from the reference are taken in long double and narrowed afterwards, so the
    // error itself is not lost to rounding.
    void add(float y, float old, Wide exact) {
        fromOld = std::max(fromOld, std::fabs(double(y) - old));
        const double e = static_cast<double>(std::fabs(y - exact)),
                     o = static_cast<double>(std::fabs(old - exact));
        newMax = std::max(newMax, e);
        oldMax = std::max(oldMax, o);
        newSquares += e * e;
        oldSquares += o * o;
        peak = std::max(peak, static_cast<double>(std::fabs(exact)));
        ++count;
    }
};

TEST(AmpForms, StretchFormIsThePerSampleAmplifierForEveryVoicing) {
    const std::vector<float> chord = fxtest::chord(kHigh, 60000);
    std::vector<float> hot = chord;
    // About 30 dB of gain, held to full scale, so the stages and the sag are driven hard.
    for (float& v : hot)
        v = std::clamp(v * 31.6f, -1.0f, 1.0f);
    const std::pair<std::string, std::vector<float>> signals[] = {{"chord", chord}, {"hot", hot}};
    // The middle of each knob, then two opposite extremes.
    const Knobs knobs[] = {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
                           {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f},
                           {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}};
    for (const auto& [name, x] : signals) {
        for (int model = 0; model < vn::kAmpVoicingCount; ++model) {
            for (const Knobs& k : knobs) {
                vn::Amp amp;
                amp.prepare(kHigh);
                amp.setParams(model, k.gain, k.bass, k.mid, k.treble, k.presence, k.master);
                amp.reset();
                PerSampleAmp old(model, k);
                ExactAmp exact(model, k);
                std::vector<float> y = x;
                size_t done = 0;
                for (int b = 0; done < y.size(); ++b) {
                    // The lengths start over after 5309 samples, and the last block is cut to what
                    // is left.
                    const auto n = static_cast<int32_t>(
                        std::min<size_t>(kLengths[b % std::size(kLengths)], y.size() - done));
                    // Works in place on y, which leaves x untouched as input for the two
                    // comparison amplifiers.
                    amp.process(y.data() + done, n);
                    done += size_t(n);
                }
                Errors e;
                // The knobs stay put during this test, so the comparison amplifiers can run after
                // all the blocks are done.
                for (size_t i = 0; i < x.size(); ++i)
                    e.add(y[i], old.process(x[i]), exact.process(x[i]));
                const std::string what =
                    name + ", model " + std::to_string(model) + ", gain " + std::to_string(k.gain);
                // No further from the exact amplifier than the per-sample one, at the worst and overall.
                EXPECT_LE(e.newMax, e.oldMax) << what;
                // Sums will do in place of means, as both cover the same samples.
                EXPECT_LE(e.newSquares, e.oldSquares) << what;
                // Within -120 dB of the peak of the per-sample one, or twice its own error where that is
                // more.
                EXPECT_LE(e.fromOld, std::max(1e-6 * e.peak, 2 * e.oldMax)) << what;
            }
        }
    }
}

TEST(AmpForms, KnobsTurnedBetweenBlocksTakeEffectAsBefore) {
    // The tone stack, presence and master move before every block, so the stretches' tables are made
    // again each time; the states carry over as the per-sample sections' do.
    const std::vector<float> x = fxtest::chord(kHigh, 40000);
    for (int model : {1, 5, 9}) {
        // t swings between 0.05 and 0.95, moving bass against mid. Gain stays at 0.8, so the
        // bright shelf and stage gains keep their values. Block 0 has t = 0.5, which gives a
        // master of 0.5.
        auto knobsAt = [](int b) {
            const float t = 0.5f + 0.45f * static_cast<float>(std::sin(0.37 * b));
            return Knobs{0.8f, t, 1.0f - t, t * t, 0.5f * t, 0.3f + 0.4f * t};
        };
        Knobs k = knobsAt(0);
        vn::Amp amp;
        amp.prepare(kHigh);
        amp.setParams(model, k.gain, k.bass, k.mid, k.treble, k.presence, k.master);
        amp.reset();
        PerSampleAmp old(model, k);
        ExactAmp exact(model, k);
        std::vector<float> y = x;
        Errors e;
        size_t done = 0;
        for (int b = 0; done < y.size(); ++b) {
            k = knobsAt(b);
            amp.setParams(model, k.gain, k.bass, k.mid, k.treble, k.presence, k.master);
            // All three amplifiers get the new knobs before the same sample; a change one block
            // early or late would read as an error.
            old.redesign(Designs(model, k));
            exact.redesign(Designs(model, k));
            const auto n =
                static_cast<int32_t>(std::min<size_t>(kLengths[b % std::size(kLengths)], y.size() - done));
            amp.process(y.data() + done, n);
            // Compared inside the block loop, unlike the test above, because the per-sample
            // amplifiers must run these samples before the next redesign.
            for (int32_t i = 0; i < n; ++i)
                e.add(y[done + size_t(i)], old.process(x[done + size_t(i)]),
                      exact.process(x[done + size_t(i)]));
            done += size_t(n);
        }
        const std::string what = "model " + std::to_string(model);
        // The same limits as with fixed knobs: turning them is allowed no extra error.
        EXPECT_LE(e.newMax, e.oldMax) << what;
        EXPECT_LE(e.newSquares, e.oldSquares) << what;
        EXPECT_LE(e.fromOld, std::max(1e-6 * e.peak, 2 * e.oldMax)) << what;
    }
}

} // namespace

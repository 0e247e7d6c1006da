// The block forms of the recursive filters against the per-sample forms they replace: the same filter,
// differing by rounding only, with the state carried across blocks and design changes as before.
#include "EffectSignals.h"
#include "dsp/Amp.h"
#include "dsp/Biquad.h"
#include "dsp/Lanes.h"
#include "dsp/OnePole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kHigh = 384000.0;

// The per-sample transposed direct form II every section ran before the block form: float in, float64
// arithmetic, float out.
struct PerSample {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;

    void design(const vn::Biquad& b) {
        b0 = b.b0;
        b1 = b.b1;
        b2 = b.b2;
        a1 = b.a1;
        a2 = b.a2;
    }
    float process(float input) {
        const double x = input;
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return static_cast<float>(y);
    }
};

// The same in extended precision with the output left unrounded: the reference both forms are held to.
struct Exact {
    long double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;

    void design(const vn::Biquad& b) {
        b0 = b.b0;
        b1 = b.b1;
        b2 = b.b2;
        a1 = b.a1;
        a2 = b.a2;
    }
    long double process(float input) {
        const long double x = input;
        const long double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

struct Design {
    std::string name;
    std::function<void(vn::Biquad&)> apply;
};

std::vector<Design> designs() {
    const double fs = kHigh;
    return {
        {"lowpass 20 kHz", [=](vn::Biquad& b) { b.lowpass(fs, 20000, 0.707); }},
        {"lowpass 150 Hz q 8", [=](vn::Biquad& b) { b.lowpass(fs, 150, 8); }},
        {"lowpass at the top", [=](vn::Biquad& b) { b.lowpass(fs, 0.48 * fs, 0.7); }},
        {"highpass 12 Hz", [=](vn::Biquad& b) { b.highpass(fs, 12, 0.6); }},
        {"highpass 20 Hz", [=](vn::Biquad& b) { b.highpass(fs, 20, 0.707); }},
        {"highpass 5 Hz q 2", [=](vn::Biquad& b) { b.highpass(fs, 5, 2); }},
        {"highpass 110 Hz", [=](vn::Biquad& b) { b.highpass(fs, 110, 0.6); }},
        {"low shelf +12 dB", [=](vn::Biquad& b) { b.lowShelf(fs, 100, 0.7, 12); }},
        {"low shelf -10 dB", [=](vn::Biquad& b) { b.lowShelf(fs, 120, 0.7, -10); }},
        {"high shelf +12 dB", [=](vn::Biquad& b) { b.highShelf(fs, 3000, 0.7, 12); }},
        {"high shelf -10 dB", [=](vn::Biquad& b) { b.highShelf(fs, 2000, 0.7, -10); }},
        {"peak 90 Hz", [=](vn::Biquad& b) { b.peak(fs, 90, 0.9, 5); }},
        {"peak 900 Hz q 6 +15 dB", [=](vn::Biquad& b) { b.peak(fs, 900, 6, 15); }},
        {"peak 5 kHz -12 dB", [=](vn::Biquad& b) { b.peak(fs, 5000, 1.2, -12); }},
        {"fresh section", [](vn::Biquad&) {}},
    };
}

struct Signal {
    std::string name;
    std::vector<float> samples;
};

// A strummed chord, and the same driven 30 dB into a hard clip: square edges and full scale.
std::vector<Signal> signals() {
    std::vector<float> chord = fxtest::chord(kHigh, 60000);
    std::vector<float> hot = chord;
    for (float& v : hot)
        v = std::clamp(v * 31.6f, -1.0f, 1.0f);
    return {{"chord", chord}, {"hot", hot}};
}

// Block lengths that cover the short path, the tail after the eight-sample steps and long blocks.
const int32_t kLengths[] = {512, 1, 7, 8, 9, 15, 64, 513, 2, 300, 16, 1023};

template <typename Run> void inBlocks(std::vector<float>& x, Run run) {
    size_t done = 0;
    for (int k = 0; done < x.size(); ++k) {
        const auto n =
            static_cast<int32_t>(std::min<size_t>(kLengths[k % std::size(kLengths)], x.size() - done));
        run(x.data() + done, n, k);
        done += static_cast<size_t>(n);
    }
}

struct Errors {
    double fromPerSample = 0; // largest |block - per-sample|
    double blockError = 0;    // largest |block - exact|
    double perSampleError = 0;
    double peak = 0;
};

Errors measure(const std::vector<float>& block, const std::vector<float>& perSample,
               const std::vector<long double>& exact) {
    Errors e;
    for (size_t i = 0; i < block.size(); ++i) {
        e.fromPerSample = std::max(e.fromPerSample, std::fabs(double(block[i]) - perSample[i]));
        e.blockError = std::max(e.blockError, static_cast<double>(std::fabs(block[i] - exact[i])));
        e.perSampleError =
            std::max(e.perSampleError, static_cast<double>(std::fabs(perSample[i] - exact[i])));
        e.peak = std::max(e.peak, std::fabs(double(perSample[i])));
    }
    return e;
}

// Within -120 dB of the peak of the per-sample form, and no further from the exact filter than it is.
void expectSameFilter(const Errors& e, const std::string& what) {
    EXPECT_LE(e.fromPerSample, 1e-6 * e.peak) << what;
    EXPECT_LE(e.blockError, e.perSampleError * (1 + 1e-3) + 1e-12 * e.peak) << what;
}

// The root-mean-square distance of each form's state from the exact state over the block boundaries.
struct StateErrors {
    double block = 0, perSample = 0;
    int count = 0;

    void add(const vn::Biquad& b, const PerSample& old, const Exact& exact) {
        auto square = [](long double v) { return static_cast<double>(v * v); };
        block += square(b.s1 - exact.s1) + square(b.s2 - exact.s2);
        perSample += square(old.s1 - exact.s1) + square(old.s2 - exact.s2);
        ++count;
    }
    double blockRms() const { return std::sqrt(block / (2 * count)); }
    double perSampleRms() const { return std::sqrt(perSample / (2 * count)); }
};

TEST(BlockForms, BiquadBlockIsThePerSampleFilterForEveryDesign) {
    double logRatios = 0; // of the state errors, block over per-sample
    int ratios = 0;
    for (const Signal& s : signals()) {
        for (const Design& d : designs()) {
            vn::Biquad block;
            d.apply(block);
            PerSample old;
            Exact exact;
            old.design(block);
            exact.design(block);
            std::vector<float> y = s.samples, expected(s.samples.size());
            std::vector<long double> reference(s.samples.size());
            StateErrors states;
            size_t at = 0;
            inBlocks(y, [&](float* b, int32_t n, int) {
                block.processBlock(b, n);
                for (int32_t i = 0; i < n; ++i, ++at) {
                    expected[at] = old.process(s.samples[at]);
                    reference[at] = exact.process(s.samples[at]);
                }
                states.add(block, old, exact);
            });
            const std::string what = s.name + ", " + d.name;
            expectSameFilter(measure(y, expected, reference), what);
            // The state (unrounded float64) is as exact as the per-sample form's: the same order case by case
            // and no worse over the whole table.
            EXPECT_LE(states.blockRms(), 3 * states.perSampleRms()) << what;
            if (states.perSampleRms() > 0) {
                logRatios += std::log(states.blockRms() / states.perSampleRms());
                ++ratios;
            }
        }
    }
    EXPECT_LE(logRatios / ratios, 0.0);
}

TEST(BlockForms, BiquadDesignChangesTakeEffectAtTheNextBlock) {
    // A swept peak and a high-pass whose corner moves, redesigned before every block as a modulated unit
    // does, plus a jump between two unrelated designs now and then.
    for (const Signal& s : signals()) {
        vn::Biquad block;
        PerSample old;
        Exact exact;
        std::vector<float> y = s.samples, expected(s.samples.size());
        std::vector<long double> reference(s.samples.size());
        size_t at = 0;
        auto design = [&](int k) {
            if (k % 9 == 4)
                block.highpass(kHigh, 12 + 3 * (k % 5), 0.6);
            else
                block.peak(kHigh, 400 + 300 * std::sin(0.3 * k), 2.0, 9.0);
            old.design(block);
            exact.design(block);
        };
        inBlocks(y, [&](float* b, int32_t n, int k) {
            design(k);
            for (int32_t i = 0; i < n; ++i, ++at) {
                expected[at] = old.process(s.samples[at]);
                reference[at] = exact.process(s.samples[at]);
            }
            block.processBlock(b, n);
        });
        expectSameFilter(measure(y, expected, reference), s.name);
    }
}

TEST(BlockForms, BiquadSampleAndBlockCallsShareTheState) {
    const std::vector<float> x = fxtest::chord(kHigh, 6000);
    vn::Biquad b;
    b.peak(kHigh, 700, 3, 10);
    PerSample old;
    old.design(b);
    std::vector<float> y(x.size()), expected(x.size());
    size_t i = 0;
    for (int round = 0; i < x.size(); ++round) {
        // A block, then a few samples one at a time, then a reset now and then.
        const size_t n = std::min<size_t>(100 + 37 * (round % 4), x.size() - i);
        std::copy(x.begin() + static_cast<long>(i), x.begin() + static_cast<long>(i + n),
                  y.begin() + static_cast<long>(i));
        b.processBlock(y.data() + i, static_cast<int32_t>(n));
        for (size_t k = i; k < i + n; ++k)
            expected[k] = old.process(x[k]);
        i += n;
        for (int k = 0; k < 5 && i < x.size(); ++k, ++i) {
            y[i] = b.process(x[i]);
            expected[i] = old.process(x[i]);
        }
        if (round % 5 == 4) {
            b.reset();
            old.s1 = old.s2 = 0;
            EXPECT_EQ(b.s1, 0.0);
            EXPECT_EQ(b.s2, 0.0);
        }
    }
    const double peak = fxtest::peak(expected);
    for (size_t k = 0; k < x.size(); ++k)
        ASSERT_NEAR(y[k], expected[k], 1e-6 * peak) << "sample " << k;
}

// The look-ahead form as a plain scalar transcription: its tables worked out in extended precision, then
// every output and the new state summed in one fixed order, lane by lane. The block form's vector code
// must give exactly these bits, on every path the processor offers.
struct EightAtATime {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
    double fromS1[8] = {}, fromS2[8] = {}, h[16] = {}, u[16] = {}, step[8] = {};

    void design(const vn::Biquad& b) {
        b0 = b.b0;
        b1 = b.b1;
        b2 = b.b2;
        a1 = b.a1;
        a2 = b.a2;
        using Wide = long double;
        const Wide wa1 = a1, wa2 = a2, wb0 = b0;
        auto apply = [&](Wide v[2]) {
            const Wide first = -wa1 * v[0] + v[1], second = -wa2 * v[0];
            v[0] = first;
            v[1] = second;
        };
        Wide row[2] = {1, 0};
        for (int k = 0; k < 8; ++k) {
            fromS1[k] = static_cast<double>(row[0]);
            fromS2[k] = static_cast<double>(row[1]);
            const Wide next[2] = {-wa1 * row[0] - wa2 * row[1], row[0]};
            row[0] = next[0];
            row[1] = next[1];
        }
        Wide col[2] = {b1 - wa1 * wb0, b2 - wa2 * wb0};
        for (int k = 0; k < 16; ++k)
            h[k] = 0;
        h[7] = b0;
        for (int m = 0; m < 8; ++m) {
            if (m < 7) h[8 + m] = static_cast<double>(col[0]);
            u[2 * (7 - m)] = static_cast<double>(col[0]);
            u[2 * (7 - m) + 1] = static_cast<double>(col[1]);
            apply(col);
        }
        for (int c = 0; c < 2; ++c) {
            Wide v[2] = {Wide(c == 0), Wide(c == 1)};
            for (int k = 0; k < 8; ++k)
                apply(v);
            for (int r = 0; r < 2; ++r) {
                step[4 * c + r] = static_cast<double>(v[r]);
                step[4 * c + 2 + r] = static_cast<double>(v[r] - step[4 * c + r]);
            }
        }
    }

    void process(float* buffer, int32_t n) {
        int32_t i = 0;
        for (; i + 8 <= n; i += 8) {
            double x[8], y[8], inputs[4], own[4];
            for (int k = 0; k < 8; ++k)
                x[k] = buffer[i + k];
            for (int k = 0; k < 4; ++k) {
                y[k] = ((h[7 + k] * x[0] + h[6 + k] * x[1]) + (h[5 + k] * x[2] + h[4 + k] * x[3])) +
                       (fromS1[k] * s1 + fromS2[k] * s2);
                y[4 + k] = (((h[11 + k] * x[0] + h[10 + k] * x[1]) + (h[9 + k] * x[2] + h[8 + k] * x[3])) +
                            ((h[7 + k] * x[4] + h[6 + k] * x[5]) + (h[5 + k] * x[6] + h[4 + k] * x[7]))) +
                           (fromS1[4 + k] * s1 + fromS2[4 + k] * s2);
                inputs[k] = (u[k] * x[k / 2] + u[4 + k] * x[2 + k / 2]) +
                            (u[8 + k] * x[4 + k / 2] + u[12 + k] * x[6 + k / 2]);
                own[k] = step[k] * s1 + step[4 + k] * s2;
            }
            s1 = ((inputs[0] + inputs[2]) + own[2]) + own[0];
            s2 = ((inputs[1] + inputs[3]) + own[3]) + own[1];
            for (int k = 0; k < 8; ++k)
                buffer[i + k] = static_cast<float>(y[k]);
        }
        for (; i < n; ++i) {
            const double x = buffer[i];
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            buffer[i] = static_cast<float>(y);
        }
    }
};

TEST(BlockForms, BiquadBlockGivesTheBitsOfItsScalarTranscription) {
    for (const Signal& s : signals()) {
        for (const Design& d : designs()) {
            // Each design held, then redesigned before every block now and then as a modulated unit does.
            for (bool sweep : {false, true}) {
                vn::Biquad block;
                d.apply(block);
                EightAtATime reference;
                reference.design(block);
                std::vector<float> y = s.samples, expected = s.samples;
                size_t differing = 0, statesDiffering = 0;
                inBlocks(y, [&](float* b, int32_t n, int k) {
                    if (sweep && k % 3 == 1) {
                        block.peak(kHigh, 300 + 250 * std::sin(0.7 * k), 1.5, 6.0);
                        reference.design(block);
                    }
                    float* e = expected.data() + (b - y.data());
                    block.processBlock(b, n);
                    reference.process(e, n);
                    differing += std::memcmp(b, e, sizeof(float) * static_cast<size_t>(n)) != 0;
                    statesDiffering += block.s1 != reference.s1 || block.s2 != reference.s2;
                });
                const std::string what = s.name + ", " + d.name + (sweep ? ", swept" : "");
                EXPECT_EQ(differing, 0u) << what;
                EXPECT_EQ(statesDiffering, 0u) << what;
            }
        }
    }
}

// A float one-pole high-pass into a float one-pole low-pass, as the amplifier's stages had them, against
// the one section they make in float64. The float pair's own rounding grows where the high-pass corner is low
// (its state moves by tiny steps; about -127 dB of the peak here), so the section must stay within -120 dB of
// both and no further from the exact pair than the float pair is.
TEST(BlockForms, OnePolePairRunsAsOneSection) {
    const double corners[][2] = {{12, 8000}, {20, 14000}, {150, 5500}, {60, 20000}};
    for (const Signal& s : signals()) {
        for (const auto& c : corners) {
            vn::OnePole hp, lp;
            hp.setFrequency(c[0], kHigh);
            lp.setFrequency(c[1], kHigh);
            vn::Biquad section;
            section.onePoles(hp.coeff, lp.coeff);
            const long double c1 = hp.coeff, c2 = lp.coeff;
            long double a = 0, b = 0;
            std::vector<float> y = s.samples, old(s.samples.size());
            double sectionError = 0, oldError = 0, fromOld = 0, peak = 0;
            inBlocks(y, [&](float* block, int32_t n, int) { section.processBlock(block, n); });
            for (size_t i = 0; i < y.size(); ++i) {
                const float x = s.samples[i];
                old[i] = lp.lowpass(hp.highpass(x));
                a += (x - a) * c1;
                b += ((x - a) - b) * c2;
                sectionError = std::max(sectionError, static_cast<double>(std::fabs(y[i] - b)));
                oldError = std::max(oldError, static_cast<double>(std::fabs(old[i] - b)));
                fromOld = std::max(fromOld, std::fabs(double(y[i]) - old[i]));
                peak = std::max(peak, static_cast<double>(std::fabs(b)));
            }
            const std::string what =
                s.name + ", " + std::to_string(int(c[0])) + " Hz into " + std::to_string(int(c[1]));
            EXPECT_LE(sectionError, 1e-6 * peak) << what;
            EXPECT_LE(sectionError, oldError) << what;
            EXPECT_LE(fromOld, 1e-6 * peak) << what;
        }
    }
}

// Where the processor has AVX2 the amplifier clips eight lanes at a time and runs its tone stack, sag and
// power stage as one pass of eight-sample steps; else it makes one pass after another, four lanes at a
// time. The same bits either way, for every voicing, on a clean and a hot signal and with odd block
// lengths.
TEST(BlockForms, AmpGivesTheSameBitsWithEightOrFourLanes) {
    const bool wide = vn::lanes::wide;
    for (const Signal& s : signals()) {
        for (int32_t model = 0; model < vn::kAmpVoicingCount; ++model) {
            std::vector<float> out[2];
            for (int k = 0; k < 2; ++k) {
                vn::lanes::wide = wide && k == 0;
                vn::Amp amp;
                amp.prepare(kHigh);
                amp.setParams(model, 0.8f, 0.5f, 0.6f, 0.4f, 0.7f, 0.6f);
                amp.reset();
                out[k] = std::vector<float>(s.samples.begin(), s.samples.begin() + 20000);
                inBlocks(out[k], [&](float* b, int32_t n, int) { amp.process(b, n); });
            }
            size_t differing = 0;
            for (size_t i = 0; i < out[0].size(); ++i)
                differing += std::memcmp(&out[0][i], &out[1][i], sizeof(float)) != 0;
            EXPECT_EQ(differing, 0u) << s.name << ", model " << model;
        }
    }
    vn::lanes::wide = wide;
}

} // namespace

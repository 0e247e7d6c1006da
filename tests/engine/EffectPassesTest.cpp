// The modulation, delay and reverb work a block in passes (LFOs, read positions and filter coefficients
// for the whole block first, then the recursions with both sides together). Each is checked here against
// its plain per-sample form, kept below as the reference: the output must be the same bit for bit (or,
// where a recursion was reformulated, within rounding of it), for any block size, with settings changing
// between blocks, on every lane path the processor has.
#include "dsp/Approx.h"
#include "dsp/DelayLine.h"
#include "dsp/Formulas.h"
#include "dsp/Modulation.h"
#include "dsp/OnePole.h"
#include "dsp/Reverb.h"
#include "dsp/StereoDelay.h"

#include "EffectSignals.h"
#include "LanePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

// The modulation one sample of one side at a time.
class PerSampleModulation {
public:
    // The LFO's sine: as the unit takes it (the nearest float in the sweeps and the tremolo, the library's
    // in the delay-line modes), the library's everywhere, or long double's rounded.
    enum class Sine { kUnits, kLibrary, kLongDouble };
    // The vibe's coefficients and chain: as the unit works them out, or in float throughout as it once did.
    enum class Vibe { kUnits, kFloat };
    explicit PerSampleModulation(Sine lfoSine = Sine::kUnits, Vibe vibeForm = Vibe::kUnits)
        : sine(lfoSine), vibe(vibeForm) {}

    void prepare(double fs) {
        sampleRate = fs;
        int32_t length = 1;
        while (length < static_cast<int64_t>(0.04 * fs) + 8)
            length *= 2;
        lines[0].assign(static_cast<size_t>(length), 0.0f);
        lines[1].assign(static_cast<size_t>(length), 0.0f);
        mask = length - 1;
    }
    void setParams(int32_t newMode, float newRate, float newDepth, float newMix, float newFeedback) {
        mode = std::clamp(newMode, 0, 6);
        rate = newRate, depth = newDepth, mix = newMix;
        feedback = std::min(newFeedback, 0.95f);
        const float e = std::sin(static_cast<float>(vn::kPi) * mix);
        makeup = mode <= 1                ? 1.0f + 0.45f * e
                 : mode == 2 || mode == 6 ? 1.0f + 0.55f * e
                 : mode == 3              ? 1.0f / (1.0f - 0.2f * depth)
                 : mode == 4              ? 1.0f
                                          : 1.0f + 0.2f * depth * mix;
        drumCoeff = static_cast<float>(1.0 - std::exp(-2.0 * vn::kPi * 800.0 / sampleRate));
    }
    void process(float* left, float* right, int32_t n) {
        const auto step = static_cast<float>(rate / sampleRate);
        const float offset = mode == 5 ? 0.5f : mode == 3 ? 0.0f : 0.25f;
        // The vibe's double form applies its makeup gain itself.
        const float gain = mode == 6 && vibe == Vibe::kUnits ? 1.0f : makeup;
        for (int32_t i = 0; i < n; ++i) {
            vibeFresh = i % 64 == 0;
            phase += step;
            if (phase >= 1.0f) phase -= std::floor(phase);
            left[i] = sample(0, left[i], phase) * gain;
            float other = phase + offset;
            if (other >= 1.0f) other -= 1.0f;
            // The vibe's right side takes the cosine of the left side's turn.
            right[i] = sample(1, right[i], mode == 6 && vibe == Vibe::kUnits ? phase : other) * gain;
            writeIndex = (writeIndex + 1) & mask;
        }
    }

private:
    static float stage(float u, float a, float& state) {
        const float y = a * u + state;
        state = u - a * y;
        return y;
    }
    float sweep(float f, float fs) {
        const float k = vn::tanOf(static_cast<float>(vn::kPi) * f / fs);
        return (k - 1.0f) / (k + 1.0f);
    }
    // The vibe's four coefficients worked out and kept in double: (tan w - 1) / (tan w + 1) is
    // tan(w - pi / 4), the four tangents sharing the reciprocal of their denominators' product. The float
    // form beyond w = pi / 2.
    void vibeCoeffs(float lfo, float fs, double (&a)[4]) {
        const float x = depth * (lfo * 0.5f * (1.0f - 0.25f * lfo) + 0.5f);
        const double y = static_cast<double>(x) * 2.58496250072115618146;
        const double spread = vn::exp2Of(y);
        double e[4], z[4], p[4], q[4];
        for (int j = 0; j < 4; ++j) {
            e[j] = spread * (vn::kPi * kVibeCentres[j] / fs) - 0.25 * vn::kPi;
            vn::approx::tanParts(e[j], z[j], p[j], q[j]);
        }
        const double q01 = q[0] * q[1], q23 = q[2] * q[3];
        const double r = 1.0 / (q01 * q23);
        const double r01 = r * q23, r23 = r * q01;
        const double inverse[4] = {r01 * q[1], r01 * q[0], r23 * q[3], r23 * q[2]};
        const bool inside =
            y < 120.0 && y > -120.0 && spread * (vn::kPi * kVibeCentres[3] / fs) <= 0.5 * vn::kPi;
        for (int j = 0; j < 4; ++j)
            a[j] = inside ? e[j] + e[j] * (z[j] * p[j] * inverse[j])
                          : sweep(kVibeCentres[j] * vn::powOf(6.0f, x), fs);
    }
    float sample(int32_t c, float x, float ph) {
        float* line = lines[c].data();
        auto read = [&](float d) { return vn::readDelayLine(line, uint32_t(mask), uint32_t(writeIndex), d); };
        const auto fs = static_cast<float>(sampleRate);
        const float turn = static_cast<float>(2.0 * vn::kPi) * ph;
        const bool sweeps = mode == 2 || mode == 3 || mode == 6;
        float lfo = std::sin(turn);
        if (sine == Sine::kLongDouble)
            lfo = static_cast<float>(sinl(static_cast<long double>(turn)));
        else if (sine == Sine::kUnits && sweeps)
            lfo = vn::sinOf(turn);
        if (c == 1 && mode == 6 && vibe == Vibe::kUnits)
            lfo = sine == Sine::kLongDouble ? static_cast<float>(cosl(static_cast<long double>(turn)))
                  : sine == Sine::kUnits    ? vn::cosOf(turn)
                                            : std::cos(turn);
        float y;
        if (mode == 0) {
            y = read(((lfo * 0.5f + 0.5f) * 0.006f * depth + 0.007f) * fs);
            line[writeIndex] = x + 0.4f * feedback * y;
        } else if (mode == 1) {
            const float tri = 1.0f - std::fabs(2.0f * ph - 1.0f);
            y = read((tri * 0.0045f * depth + 0.0003f) * fs);
            line[writeIndex] = vn::softClip(feedback * y + x);
        } else if (mode == 2) {
            const float a = sweep(200.0f * vn::exp2Of(4.0f * depth * (0.5f * lfo + 0.5f)), fs);
            y = x + feedback * feedbackState[c];
            for (int i = 0; i < 6; ++i)
                y = stage(y, a, allpass[c][i]);
            feedbackState[c] = vn::softClip(y);
        } else if (mode == 3) {
            const float g = 10.0f * mix + 1.0f;
            return x * (1.0f - (vn::softClip(g * lfo) / vn::softClip(g) * 0.5f + 0.5f) * depth);
        } else if (mode == 4) {
            y = read((lfo * 0.0025f * depth + 0.005f) * fs);
            line[writeIndex] = x;
        } else if (mode == 5) {
            float& low = drum[c];
            low += (x - low) * drumCoeff;
            line[writeIndex] = x - low;
            const float horn = read((0.0006f * depth * lfo + 0.0009f) * fs);
            y = low * (1.0f - 0.25f * depth * (0.5f - 0.5f * lfo)) +
                horn * (1.0f - 0.4f * depth * (0.5f + 0.5f * lfo));
        } else if (vibe == Vibe::kFloat) {
            const float q = lfo * 0.5f * (1.0f - 0.25f * lfo) + 0.5f;
            const float spread = vn::powOf(6.0f, depth * q);
            y = x + 0.5f * feedback * feedbackState[c];
            for (int i = 0; i < 4; ++i)
                y = stage(y, sweep(kVibeCentres[i] * spread, fs), allpass[c][i]);
            feedbackState[c] = vn::softClip(y);
        } else {
            double a[4], (&s)[4] = vibeState[c];
            vibeCoeffs(lfo, fs, a);
            // In double, each stage's output from the chain's input u = x + g fed:
            // y_j = (a_1 .. a_j) u + c_j, the last one (a_1 .. a_4) x + c_4 + (a_1 .. a_4) g fed. The
            // states carry over in float between blocks of at most 64.
            if (vibeFresh) {
                for (int j = 0; j < 4; ++j)
                    s[j] = allpass[c][j];
                vibeFed[c] = feedbackState[c];
            }
            const double g = 0.5f * feedback;
            const double p2 = a[0] * a[1], p3 = p2 * a[2], p4 = p3 * a[3], w2 = a[3] * a[2], w1 = w2 * a[1];
            const double c2 = a[1] * s[0] + s[1], c3 = a[2] * c2 + s[2];
            const double c4 = (w1 * s[0] + w2 * s[1]) + (a[3] * s[2] + s[3]);
            const double y4 = (p4 * x + c4) + (p4 * g) * vibeFed[c];
            const double u = x + g * vibeFed[c];
            const double y1 = a[0] * u + s[0], y2 = p2 * u + c2, y3 = p3 * u + c3;
            s[0] = u - a[0] * y1, s[1] = y1 - a[1] * y2, s[2] = y2 - a[2] * y3, s[3] = y3 - a[3] * y4;
            const double x2 = y4 * y4;
            vibeFed[c] = y4 > 3.0 ? 1.0 : y4 < -3.0 ? -1.0 : y4 * (27.0 + x2) / (27.0 + 9.0 * x2);
            for (int j = 0; j < 4; ++j)
                allpass[c][j] = static_cast<float>(s[j]);
            feedbackState[c] = static_cast<float>(vibeFed[c]);
            return static_cast<float>((x + double(mix) * (y4 - x)) * double(makeup));
        }
        return x + mix * (y - x);
    }

    static constexpr float kVibeCentres[4] = {75.0f, 180.0f, 560.0f, 1500.0f};
    Sine sine;
    Vibe vibe;
    double sampleRate = 48000;
    std::vector<float> lines[2];
    int32_t mask = 0, writeIndex = 0, mode = 0;
    float phase = 0, rate = 0, depth = 0, mix = 0, feedback = 0, makeup = 1, drumCoeff = 0;
    float allpass[2][6] = {}, feedbackState[2] = {}, drum[2] = {};
    double vibeState[2][4] = {}, vibeFed[2] = {};
    bool vibeFresh = true;
};

// The vibe one sample at a time in long double from the same float phase as the unit: the reference its
// float forms are measured against.
class LongDoubleVibe {
public:
    using Real = long double;
    LongDoubleVibe(double fs, float newRate, float newDepth, float newMix, float newFeedback)
        : sampleRate(fs), rate(newRate), depth(newDepth), mix(newMix),
          feedback(std::min(newFeedback, 0.95f)) {
        makeup = 1.0f + 0.55f * std::sin(static_cast<float>(vn::kPi) * mix);
    }
    void process(float* left, float* right, int32_t n) {
        const auto step = static_cast<float>(rate / sampleRate);
        for (int32_t i = 0; i < n; ++i) {
            phase += step;
            if (phase >= 1.0f) phase -= std::floor(phase);
            out[0].push_back(sample(0, left[i], phase));
            out[1].push_back(sample(1, right[i], phase));
        }
    }
    std::vector<Real> out[2];

private:
    static Real softClip(Real x) {
        if (x > 3) return 1;
        if (x < -3) return -1;
        return x * (27 + x * x) / (27 + 9 * x * x);
    }
    Real sample(int c, float in, float ph) {
        const Real pi = 3.141592653589793238462643383279502884L;
        // The right side a quarter cycle ahead.
        const Real turn = 2 * pi * ph;
        const Real lfo = c == 0 ? std::sin(turn) : std::cos(turn);
        const Real spread = std::pow(Real(6), depth * (lfo * 0.5L * (1 - 0.25L * lfo) + 0.5L));
        const Real x = in;
        Real y = x + 0.5L * feedback * fed[c];
        for (int j = 0; j < 4; ++j) {
            const Real t = std::tan(pi * kCentres[j] * spread / static_cast<float>(sampleRate));
            const Real a = (t - 1) / (t + 1);
            const Real u = y;
            y = a * u + state[c][j];
            state[c][j] = u - a * y;
        }
        fed[c] = softClip(y);
        return (x + mix * (y - x)) * makeup;
    }
    static constexpr Real kCentres[4] = {75, 180, 560, 1500};
    double sampleRate;
    float rate, depth, mix, feedback, makeup, phase = 0;
    Real state[2][4] = {}, fed[2] = {};
};

// The reverb one frame at a time, its eight lines in two four-lane vectors.
class PerSampleReverb {
public:
    void prepare(double fs) {
        using R = vn::Reverb;
        sampleRate = fs;
        const double r = fs / 48000.0;
        auto power = [](double n) {
            uint32_t p = 1;
            while (p < n)
                p *= 2;
            return p;
        };
        for (int i = 0; i < 8; ++i) {
            lines[i].assign(power(int64_t(1.6 * R::kBaseLengths[i] * r) + 64), 0.0f);
            lineMasks[i] = uint32_t(lines[i].size() - 1);
        }
        for (int j = 0; j < 4; ++j) {
            diffusers[j].assign(power(int64_t(1.6 * R::kDiffuserLengths[j] * r) + 8), 0.0f);
            diffuserMasks[j] = uint32_t(diffusers[j].size() - 1);
        }
        predelayLine.assign(power(int64_t(0.25 * fs) + 8), 0.0f);
        predelayMask = uint32_t(predelayLine.size() - 1);
        inputFade.coeff = vn::smoothingCoeff(0.01, fs);
        wet.coeff = vn::smoothingCoeff(0.02, fs);
    }
    void setParams(bool isOn, int32_t t, float mix, float newDecay, float predelayMs, float tone) {
        using R = vn::Reverb;
        const float sizes[5] = {0.55f, 1.35f, 0.8f, 0.5f, 1.55f},
                    diffusions[5] = {0.62f, 0.7f, 0.78f, 0.86f, 0.72f};
        const float dampingScale[5] = {1.0f, 1.0f, 1.4f, 0.6f, 0.8f};
        const double fs = sampleRate, r = fs / 48000.0;
        on = isOn;
        type = t;
        for (int i = 0; i < 8; ++i)
            lineLengths[i] = float(sizes[t] * r * R::kBaseLengths[i]);
        for (int j = 0; j < 4; ++j) {
            const auto length = int32_t(R::kDiffuserLengths[j] * r * (t == R::kPlate ? 1.2 : sizes[t]));
            diffuserLengths[j] = length < 2 ? 1 : length;
        }
        diffusion = diffusions[t];
        highPass[0].coeff = highPass[1].coeff = vn::onePoleCoeff(t == R::kSpring ? 260 : 120, fs);
        const float decay = std::max(newDecay, 0.1f);
        for (int i = 0; i < 8; ++i)
            lineGains[i] = float(std::pow(10.0, -3.0 * lineLengths[i] / (decay * fs)));
        for (auto& d : damping)
            d.coeff = vn::onePoleCoeff(1500.0 * std::pow(2.0, 3.0 * tone) * dampingScale[t], fs);
        predelay = std::max(int32_t(std::clamp(predelayMs * 0.001 * fs, 0.0, double(predelayMask) - 1)), 1);
        wet.target = mix;
        if (first) wet.jump();
        first = false;
        inputFade.target = on ? 1.0f : 0.0f;
    }
    void process(float* left, float* right, int32_t n) {
        using namespace vn::lanes;
        using R = vn::Reverb;
        const auto fs = float(sampleRate);
        const float modDepth = 6.0f * fs / 48000.0f, g = diffusion;
        for (int32_t f = 0; f < n; ++f) {
            const uint32_t w = writeIndex;
            const float in = (left[f] + right[f]) * 0.5f * inputFade.step();
            predelayLine[w & predelayMask] = in;
            float a = predelayLine[(w - uint32_t(predelay)) & predelayMask];
            for (int j = 0; j < 4; ++j) {
                float* d = diffusers[j].data();
                const float t = d[(w - uint32_t(diffuserLengths[j])) & diffuserMasks[j]];
                const float v = a + g * t;
                d[w & diffuserMasks[j]] = v;
                a = t - g * v;
            }
            Float4 y[2];
            for (int h = 0; h < 2; ++h)
                for (int k = 0; k < 4; ++k) {
                    const int i = 4 * h + k;
                    float p = lfoPhases[i] + R::kModRates[i] / fs;
                    p = p > 1.0f ? p - 1.0f : p;
                    lfoPhases[i] = p;
                    const float x = 2.0f * p - 1.0f;
                    const float m = 1.0f - 4.0f * x * (1.0f - std::fabs(x));
                    y[h][k] =
                        vn::readDelayLine(lines[i].data(), lineMasks[i], w, lineLengths[i] + m * modDepth);
                }
            const float outL =
                0.35f * (y[0][0] - y[0][1] + y[0][2] - y[0][3] + y[1][0] - y[1][1] + y[1][2] - y[1][3]);
            const float outR =
                0.35f * (y[0][0] + y[0][1] - y[0][2] - y[0][3] + y[1][0] + y[1][1] - y[1][2] - y[1][3]);
            for (Float4& v : y) {
                const Float4 s = {v[0] + v[1], v[0] - v[1], v[2] + v[3], v[2] - v[3]};
                v = Float4{s[0] + s[2], s[1] + s[3], s[0] - s[2], s[1] - s[3]};
            }
            const Float4 mixed[2] = {y[0] + y[1], y[0] - y[1]};
            for (int h = 0; h < 2; ++h)
                for (int k = 0; k < 4; ++k) {
                    const int i = 4 * h + k;
                    const float written = damping[i].lowpass(mixed[h][k] * 0.35355338f * lineGains[i]) +
                                          R::kInputSigns[i] * 0.35f * a;
                    lines[i][w & lineMasks[i]] = written;
                }
            writeIndex = w + 1;
            const float mix = wet.step();
            left[f] += mix * highPass[0].highpass(outL);
            right[f] += mix * highPass[1].highpass(outR);
        }
    }

private:
    double sampleRate = 48000;
    std::vector<float> lines[8], diffusers[4], predelayLine;
    uint32_t lineMasks[8] = {}, diffuserMasks[4] = {}, predelayMask = 0, writeIndex = 0;
    int32_t diffuserLengths[4] = {}, predelay = 1, type = 0;
    float lineLengths[8] = {}, lineGains[8] = {}, lfoPhases[8] = {}, diffusion = 0;
    vn::OnePole damping[8], highPass[2];
    vn::Glide inputFade, wet;
    bool on = false, first = true;
};

// The delay one frame at a time, its returns' one-poles in float as the unit once ran them, or in long
// double.
class PerSampleDelay {
public:
    enum class Band { kFloat, kLongDouble };
    explicit PerSampleDelay(Band form = Band::kFloat) : bandForm(form) {}

    void prepare(double fs) {
        sampleRate = fs;
        int32_t length = 1;
        while (length < static_cast<int64_t>(2.1 * fs))
            length *= 2;
        lines[0].assign(size_t(length), 0.0f);
        lines[1].assign(size_t(length), 0.0f);
        mask = length - 1;
        maxDelay = float(length - 2 - std::ceil(2.12 * 0.0007 * fs));
        time.coeff = vn::smoothingCoeff(0.12, fs);
        inputFade.coeff = vn::smoothingCoeff(0.008, fs);
        wet.coeff = vn::smoothingCoeff(0.02, fs);
        highL.coeff = highR.coeff = vn::onePoleCoeff(80, fs);
    }
    void setParams(bool isOn, int32_t newMode, float timeMs, float newFeedback, float mix, float tone) {
        const double fs = sampleRate;
        on = isOn;
        mode = newMode;
        time.target = std::clamp(float(timeMs * 0.001 * fs), 2.0f, maxDelay);
        feedback = std::min(newFeedback, 0.95f);
        wet.target = mix;
        if (first) time.jump(), wet.jump();
        first = false;
        const double base = mode == 1 ? 800 : mode == 3 ? 1200 : 2000, range = mode == 1 || mode == 3 ? 5 : 6;
        lowL.coeff = lowR.coeff = vn::onePoleCoeff(std::pow(range, double(tone)) * base, fs);
        highL.coeff = highR.coeff = vn::onePoleCoeff(mode == 1 ? 120 : mode == 3 ? 150 : 60, fs);
        inputFade.target = on ? 1.0f : 0.0f;
    }
    void process(float* left, float* right, int32_t n) {
        const auto fs = float(sampleRate);
        const float wobbleDepth = mode == 1 ? 0.00035f * fs : mode == 3 ? 0.0007f * fs : 0.0f;
        const auto lfoStep = float(2.0 * vn::kPi * 0.55 / sampleRate), twoPi = float(2.0 * vn::kPi);
        const bool twoLines = mode == 2 || mode == 4;
        float *lineL = lines[0].data(), *lineR = lines[1].data();
        for (int32_t i = 0; i < n; ++i) {
            float d = time.step();
            if (wobbleDepth > 0) {
                lfoPhase += lfoStep;
                if (lfoPhase > twoPi) lfoPhase -= twoPi;
                float wobble = std::sin(lfoPhase) + 1.0f;
                if (mode == 3) wobble += 0.12f * std::sin(11.0f * lfoPhase);
                d += wobble * wobbleDepth;
            }
            const auto m = uint32_t(mask), w = uint32_t(writeIndex);
            const float l = vn::readDelayLine(lineL, m, w, d);
            const float r = vn::readDelayLine(lineR, m, w, mode == 4 ? 0.75f * d : d);
            const float in = (left[i] + right[i]) * 0.5f * inputFade.step();
            const float fl = band(0, l);
            const float fr = twoLines ? band(1, r) : 0.0f;
            if (mode == 0) lineL[w] = lineR[w] = feedback * fl + in;
            if (mode == 1 || mode == 3) lineL[w] = lineR[w] = vn::softClip(feedback * fl + in);
            if (mode == 2) lineL[w] = feedback * fr + in, lineR[w] = feedback * fl;
            if (mode == 4) lineL[w] = feedback * fl + in, lineR[w] = feedback * fr + in;
            const float mix = wet.step();
            left[i] += mix * l;
            right[i] += mix * (twoLines ? r : l);
            writeIndex = (writeIndex + 1) & mask;
        }
    }

private:
    float band(int side, float x) {
        vn::OnePole& lowPass = side == 0 ? lowL : lowR;
        vn::OnePole& highPass = side == 0 ? highL : highR;
        if (bandForm == Band::kFloat) return highPass.highpass(lowPass.lowpass(x));
        long double &lo = exactLow[side], &hi = exactHigh[side];
        lo += (x - lo) * static_cast<long double>(lowPass.coeff);
        hi += (lo - hi) * static_cast<long double>(highPass.coeff);
        return static_cast<float>(lo - hi);
    }

    Band bandForm;
    long double exactLow[2] = {}, exactHigh[2] = {};
    double sampleRate = 48000;
    std::vector<float> lines[2];
    int32_t mask = 0, writeIndex = 0, mode = 0;
    bool on = false, first = true;
    float feedback = 0, lfoPhase = 0, maxDelay = 0;
    vn::Glide time, inputFade, wet;
    vn::OnePole lowL, lowR, highL, highR;
};

// A chord with noise, then a hot burst that drives the feedback paths into their clippers.
std::vector<float> testSignal(size_t n) {
    std::vector<float> x = fxtest::chord(kRate, n);
    const std::vector<float> hiss = fxtest::noise(n, 3, 0.05f);
    for (size_t i = 0; i < n; ++i)
        x[i] += hiss[i] + (i > n / 2 && i < n / 2 + 2000 ? 2.5f * hiss[i] * 40.0f : 0.0f);
    return x;
}

// Block sizes to cut the signal into, used in turn.
const std::vector<std::vector<int32_t>> kCuts = {{1}, {7}, {64}, {64, 1, 13, 50, 3}};

bool sameBits(const std::vector<float>& a, const std::vector<float>& b, size_t& at) {
    for (at = 0; at < a.size(); ++at)
        if (std::memcmp(&a[at], &b[at], sizeof(float)) != 0) return false;
    return true;
}

// The four-lane powers give each lane what the scalar forms do, also when a lane leaves the polynomial's
// range and all four go to the scalar form.
TEST(EffectPasses, FourLanePowersMatchTheScalarForms) {
    for (int i = 0; i <= 4000; ++i) {
        const float x = -30.0f + 60.0f * static_cast<float>(i) / 4000.0f;
        const float odd = i == 2000 ? 130.0f : i == 3000 ? NAN : 0.3f;
        const vn::lanes::Float4 v{x, -0.5f * x, odd, 0.01f * x};
        const vn::lanes::Float4 e = vn::exp2Of(v), p = vn::powOf(6.0f, v);
        for (int lane = 0; lane < 4; ++lane) {
            const float ev = vn::exp2Of(v[lane]), pv = vn::powOf(6.0f, v[lane]);
            ASSERT_EQ(std::memcmp(&e[lane], &ev, sizeof ev), 0) << v[lane];
            ASSERT_EQ(std::memcmp(&p[lane], &pv, sizeof pv), 0) << v[lane];
        }
    }
}

TEST(EffectPasses, ModulationMatchesItsPerSampleFormInEveryMode) {
    struct Settings {
        float rate, depth, mix, feedback;
    };
    const Settings settings[] = {
        {0.8f, 0.5f, 0.5f, 0.3f}, {7.0f, 1.0f, 1.0f, 0.95f}, {0.1f, 0.0f, 0.2f, 0.0f}};
    const std::vector<float> x = testSignal(9000);
    for (const bool wide : lanepaths::available()) {
        const lanepaths::Use path(wide);
        for (int32_t mode = 0; mode < 7; ++mode)
            for (const Settings& s : settings)
                for (const auto& cut : kCuts) {
                    vn::Modulation blocks;
                    PerSampleModulation reference;
                    blocks.prepare(kRate);
                    reference.prepare(kRate);
                    std::vector<float> l1 = x, r1 = x, l2 = x, r2 = x;
                    for (size_t i = 0; i < x.size(); ++i)
                        r1[i] = r2[i] = -0.7f * x[x.size() - 1 - i];
                    size_t at = 0;
                    for (size_t k = 0; at < x.size(); ++k) {
                        const auto n =
                            static_cast<int32_t>(std::min<size_t>(cut[k % cut.size()], x.size() - at));
                        // The depth glides between blocks, as a turned knob does.
                        const float depth = s.depth * (1.0f - 0.5f * static_cast<float>(at) / x.size());
                        blocks.setParams(mode, s.rate, depth, s.mix, s.feedback);
                        reference.setParams(mode, s.rate, depth, s.mix, s.feedback);
                        blocks.process(l1.data() + at, r1.data() + at, n);
                        reference.process(l2.data() + at, r2.data() + at, n);
                        at += static_cast<size_t>(n);
                    }
                    size_t differs = 0;
                    ASSERT_TRUE(sameBits(l1, l2, differs))
                        << lanepaths::name(wide) << " mode " << mode << " rate " << s.rate << " block "
                        << cut[0] << " left at " << differs;
                    ASSERT_TRUE(sameBits(r1, r2, differs))
                        << lanepaths::name(wide) << " mode " << mode << " rate " << s.rate << " block "
                        << cut[0] << " right at " << differs;
                }
    }
}

// The LFO's sine once came from the library, which misses the nearest float now and then; the sweeps'
// and the tremolo's own sine never does. Every mode stays within -120 dB of what the library's sine gave,
// on a guitar-like signal and a hot one driven into the feedback's clipper, and no farther from what the
// long double sine gives.
TEST(EffectPasses, ModulationWithTheNearestSineStaysWithinRoundingOfTheLibrarysSine) {
    const std::vector<float> guitar = testSignal(24000);
    const std::vector<float> hot = [&] {
        std::vector<float> h = guitar;
        for (float& v : h)
            v *= 8.0f;
        return h;
    }();
    using Sine = PerSampleModulation::Sine;
    for (const std::vector<float>* x : {&guitar, &hot})
        for (int32_t mode = 0; mode < 7; ++mode) {
            auto render = [&](auto& unit) {
                unit.prepare(kRate);
                unit.setParams(mode, 3.1f, 1.0f, 0.8f, 0.9f);
                std::vector<float> left = *x, right(x->size());
                for (size_t i = 0; i < x->size(); ++i)
                    right[i] = -0.7f * (*x)[x->size() - 1 - i];
                for (size_t at = 0; at < x->size(); at += 64)
                    unit.process(left.data() + at, right.data() + at, 64);
                left.insert(left.end(), right.begin(), right.end());
                return left;
            };
            vn::Modulation unit;
            PerSampleModulation library(Sine::kLibrary), longDouble(Sine::kLongDouble);
            const std::vector<float> now = render(unit), before = render(library), best = render(longDouble);
            double worst = 0, nowOff = 0, beforeOff = 0;
            for (size_t i = 0; i < now.size(); ++i) {
                worst = std::max(worst, std::fabs(double(now[i]) - before[i]));
                nowOff = std::max(nowOff, std::fabs(double(now[i]) - best[i]));
                beforeOff = std::max(beforeOff, std::fabs(double(before[i]) - best[i]));
            }
            const double top = fxtest::peak(now);
            EXPECT_LE(worst, 1e-6 * top) << "mode " << mode << (x == &hot ? " hot" : "");
            EXPECT_LE(nowOff, beforeOff) << "mode " << mode << (x == &hot ? " hot" : "");
        }
}

// At low rates the vibe's top stages sweep past a quarter of the rate, and the values beyond half of it
// take the float form: still the per-sample form's bits, on every lane path.
TEST(EffectPasses, VibeBeyondItsDoubleFormsRangeMatchesItsPerSampleForm) {
    const std::vector<float> x = testSignal(6000);
    for (const bool wide : lanepaths::available()) {
        const lanepaths::Use path(wide);
        for (const double fs : {8000.0, 12000.0}) {
            vn::Modulation blocks;
            PerSampleModulation reference;
            blocks.prepare(fs);
            reference.prepare(fs);
            std::vector<float> l1 = x, r1 = x, l2 = x, r2 = x;
            for (size_t at = 0; at < x.size(); at += 50) {
                const auto n = static_cast<int32_t>(std::min<size_t>(50, x.size() - at));
                blocks.setParams(vn::Modulation::kVibe, 2.0f, 1.0f, 0.7f, 0.8f);
                reference.setParams(vn::Modulation::kVibe, 2.0f, 1.0f, 0.7f, 0.8f);
                blocks.process(l1.data() + at, r1.data() + at, n);
                reference.process(l2.data() + at, r2.data() + at, n);
            }
            size_t differs = 0;
            ASSERT_TRUE(sameBits(l1, l2, differs))
                << lanepaths::name(wide) << " rate " << fs << " at " << differs;
            ASSERT_TRUE(sameBits(r1, r2, differs))
                << lanepaths::name(wide) << " rate " << fs << " at " << differs;
        }
    }
}

// The vibe works its coefficients out in double and runs its chain from each stage's product of
// coefficients; its float form rounded at every step. Against the same design in long double, on a
// guitar-like signal and a hot one driven into the feedback's clipper, at the usual rates and at extreme
// settings, the unit is no farther off than the float form (largest and RMS error), and stays within
// rounding of it: within 1e-6 of the peak, or twice the float form's own largest error where that is more.
TEST(EffectPasses, VibeStaysWithinRoundingOfItsFloatForm) {
    struct Settings {
        float rate, depth, mix, feedback;
    };
    const Settings settings[] = {{0.8f, 0.5f, 0.5f, 0.3f},
                                 {7.0f, 1.0f, 1.0f, 0.95f},
                                 {3.1f, 1.0f, 0.8f, 0.9f},
                                 {0.1f, 0.0f, 0.2f, 0.0f},
                                 {12.0f, 1.0f, 1.0f, 0.0f}};
    const std::vector<float> guitar = testSignal(24000);
    const std::vector<float> hot = [&] {
        std::vector<float> h = guitar;
        for (float& v : h)
            v *= 8.0f;
        return h;
    }();
    using Form = PerSampleModulation;
    for (const double fs : {44100.0, 48000.0, 96000.0})
        for (const Settings& st : settings)
            for (const std::vector<float>* x : {&guitar, &hot}) {
                std::vector<float> inRight(x->size());
                for (size_t i = 0; i < x->size(); ++i)
                    inRight[i] = -0.7f * (*x)[x->size() - 1 - i];
                auto render = [&](auto& unit) {
                    unit.prepare(fs);
                    unit.setParams(vn::Modulation::kVibe, st.rate, st.depth, st.mix, st.feedback);
                    std::vector<float> left = *x, right = inRight;
                    for (size_t at = 0; at < x->size(); at += 64)
                        unit.process(left.data() + at, right.data() + at, 64);
                    left.insert(left.end(), right.begin(), right.end());
                    return left;
                };
                vn::Modulation unit;
                Form before(Form::Sine::kUnits, Form::Vibe::kFloat);
                const std::vector<float> now = render(unit), old = render(before);
                LongDoubleVibe exact(fs, st.rate, st.depth, st.mix, st.feedback);
                {
                    std::vector<float> left = *x, right = inRight;
                    exact.process(left.data(), right.data(), static_cast<int32_t>(left.size()));
                }
                std::vector<long double> best = exact.out[0];
                best.insert(best.end(), exact.out[1].begin(), exact.out[1].end());
                double nowMax = 0, oldMax = 0, nowSquares = 0, oldSquares = 0, apart = 0;
                for (size_t i = 0; i < now.size(); ++i) {
                    const double nowOff = static_cast<double>(std::fabs(now[i] - best[i]));
                    const double oldOff = static_cast<double>(std::fabs(old[i] - best[i]));
                    nowMax = std::max(nowMax, nowOff), oldMax = std::max(oldMax, oldOff);
                    nowSquares += nowOff * nowOff, oldSquares += oldOff * oldOff;
                    apart = std::max(apart, std::fabs(double(now[i]) - old[i]));
                }
                const std::string where = "rate " + std::to_string(fs) + " lfo " + std::to_string(st.rate) +
                                          " feedback " + std::to_string(st.feedback) +
                                          (x == &hot ? " hot" : "");
                EXPECT_LE(nowMax, oldMax) << where;
                EXPECT_LE(nowSquares, oldSquares) << where;
                EXPECT_LE(apart, std::max(1e-6 * fxtest::peak(old), 2 * oldMax)) << where;
            }
}

// The delay's returns run their one-poles in double, four frames at a time from the state before them;
// they once ran in float one frame after another. In every mode, for any block size, with the time, tone
// and switch moving between blocks, on a signal whose hot burst drives the feedback into its clipper: the
// unit is no farther off than the float form from the same delay with long double one-poles (largest and
// RMS error), stays within rounding of the float form (1e-6 of the peak, or twice the float form's own
// largest error where that is more), and every lane path gives the same bits.
TEST(EffectPasses, DelayStaysWithinRoundingOfItsPerSampleFormInEveryMode) {
    const std::vector<float> x = testSignal(9000);
    using Form = PerSampleDelay::Band;
    for (int32_t mode = 0; mode < 5; ++mode)
        for (float fromMs : {380.0f, 0.01f})
            for (const auto& cut : kCuts) {
                std::vector<float> firstPath;
                for (bool wide : lanepaths::available()) {
                    const lanepaths::Use path(wide);
                    vn::StereoDelay blocks;
                    PerSampleDelay old(Form::kFloat), exact(Form::kLongDouble);
                    blocks.prepare(kRate);
                    old.prepare(kRate);
                    exact.prepare(kRate);
                    std::vector<float> l1 = x, r1 = x;
                    for (size_t i = 0; i < x.size(); ++i)
                        r1[i] = 0.5f * x[x.size() - 1 - i];
                    std::vector<float> l2 = l1, r2 = r1, l3 = l1, r3 = r1;
                    size_t at = 0;
                    for (size_t k = 0; at < x.size(); ++k) {
                        const auto n =
                            static_cast<int32_t>(std::min<size_t>(cut[k % cut.size()], x.size() - at));
                        // The time glides between blocks (through the length of a block when it starts
                        // short); the unit is switched off for the last third.
                        const float move = static_cast<float>(at) / x.size();
                        const float ms = fromMs + 3.0f * move, tone = 1.0f - move;
                        blocks.setParams(move < 0.67f, mode, ms, 0.9f, 0.6f, tone);
                        old.setParams(move < 0.67f, mode, ms, 0.9f, 0.6f, tone);
                        exact.setParams(move < 0.67f, mode, ms, 0.9f, 0.6f, tone);
                        blocks.process(l1.data() + at, r1.data() + at, n);
                        old.process(l2.data() + at, r2.data() + at, n);
                        exact.process(l3.data() + at, r3.data() + at, n);
                        at += static_cast<size_t>(n);
                    }
                    l1.insert(l1.end(), r1.begin(), r1.end());
                    l2.insert(l2.end(), r2.begin(), r2.end());
                    l3.insert(l3.end(), r3.begin(), r3.end());
                    double nowMax = 0, oldMax = 0, nowSquares = 0, oldSquares = 0, apart = 0;
                    for (size_t i = 0; i < l1.size(); ++i) {
                        const double nowOff = std::fabs(double(l1[i]) - l3[i]);
                        const double oldOff = std::fabs(double(l2[i]) - l3[i]);
                        nowMax = std::max(nowMax, nowOff), oldMax = std::max(oldMax, oldOff);
                        nowSquares += nowOff * nowOff, oldSquares += oldOff * oldOff;
                        apart = std::max(apart, std::fabs(double(l1[i]) - l2[i]));
                    }
                    const std::string where = std::string(lanepaths::name(wide)) + ", mode " +
                                              std::to_string(mode) + " from " + std::to_string(fromMs) +
                                              " block " + std::to_string(cut[0]);
                    EXPECT_LE(nowMax, oldMax) << where;
                    EXPECT_LE(nowSquares, oldSquares) << where;
                    EXPECT_LE(apart, std::max(1e-6 * fxtest::peak(l2), 2 * oldMax)) << where;
                    if (firstPath.empty()) {
                        firstPath = l1;
                        continue;
                    }
                    size_t differs = 0;
                    ASSERT_TRUE(sameBits(l1, firstPath, differs)) << where << " differs at " << differs;
                }
            }
}

TEST(EffectPasses, ReverbMatchesItsPerSampleFormInEveryType) {
    const std::vector<float> x = testSignal(9000);
    for (bool wide : lanepaths::available())
        for (int32_t type = 0; type < 5; ++type)
            for (const auto& cut : kCuts) {
                const lanepaths::Use path(wide);
                vn::Reverb blocks;
                PerSampleReverb reference;
                blocks.prepare(kRate);
                reference.prepare(kRate);
                std::vector<float> l1 = x, r1 = x, l2 = x, r2 = x;
                size_t at = 0;
                for (size_t k = 0; at < x.size(); ++k) {
                    const auto n = static_cast<int32_t>(std::min<size_t>(cut[k % cut.size()], x.size() - at));
                    // Decay, tone and pre-delay move between blocks; the pre-delay comes down to a single
                    // sample.
                    const float move = static_cast<float>(at) / x.size();
                    const float predelay = type == 0 ? 0.0f : 30.0f * (1.0f - move);
                    blocks.setParams(true, type, 0.4f, 0.5f + 3.0f * move, predelay, move);
                    reference.setParams(true, type, 0.4f, 0.5f + 3.0f * move, predelay, move);
                    blocks.process(l1.data() + at, r1.data() + at, n);
                    reference.process(l2.data() + at, r2.data() + at, n);
                    at += static_cast<size_t>(n);
                }
                size_t differs = 0;
                ASSERT_TRUE(sameBits(l1, l2, differs)) << lanepaths::name(wide) << ", type " << type
                                                       << " block " << cut[0] << " left at " << differs;
                ASSERT_TRUE(sameBits(r1, r2, differs)) << lanepaths::name(wide) << ", type " << type
                                                       << " block " << cut[0] << " right at " << differs;
            }
}

// A pre-delay at the line's longest, where the chunk's writes would land on positions it still reads.
TEST(EffectPasses, ReverbMatchesItsPerSampleFormAtTheLongestPredelay) {
    const std::vector<float> x = testSignal(20000);
    for (bool wide : lanepaths::available()) {
        const lanepaths::Use path(wide);
        vn::Reverb blocks;
        PerSampleReverb reference;
        blocks.prepare(kRate);
        reference.prepare(kRate);
        std::vector<float> l1 = x, r1 = x, l2 = x, r2 = x;
        for (size_t at = 0; at < x.size(); at += 64) {
            const auto n = static_cast<int32_t>(std::min<size_t>(64, x.size() - at));
            blocks.setParams(true, vn::Reverb::kHall, 0.4f, 2.0f, 1000.0f, 0.5f);
            reference.setParams(true, vn::Reverb::kHall, 0.4f, 2.0f, 1000.0f, 0.5f);
            blocks.process(l1.data() + at, r1.data() + at, n);
            reference.process(l2.data() + at, r2.data() + at, n);
        }
        size_t differs = 0;
        ASSERT_TRUE(sameBits(l1, l2, differs)) << lanepaths::name(wide) << ", left at " << differs;
        ASSERT_TRUE(sameBits(r1, r2, differs)) << lanepaths::name(wide) << ", right at " << differs;
    }
}

} // namespace

#include "dsp/Cabinet.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>

namespace vn {
namespace {

struct SectionDesign {
    char kind; // 'H' high-pass, 'L' low-pass, 'P' peak
    float freq, q, gainDb;
};

// One row per speaker design (models 0, 1, 2, 4, 5, 6, 7).
// clang-format off
constexpr SectionDesign kDesigns[7][8] = {
    {{'H', 70, 0.7f, 0}, {'P', 115, 1.6f, 2.5f}, {'P', 400, 1, -1.5f}, {'P', 1500, 1.2f, 2},
     {'P', 2800, 2, 4}, {'P', 4300, 3, -6}, {'L', 5600, 0.9f, 0}, {'L', 7500, 0.6f, 0}},
    {{'H', 80, 0.9f, 0}, {'P', 105, 1.4f, 3}, {'P', 600, 1, -1}, {'P', 1200, 1.2f, 2},
     {'P', 2400, 1.8f, 3.5f}, {'P', 3600, 3, -5}, {'L', 6000, 0.8f, 0}, {'L', 7000, 0.6f, 0}},
    {{'H', 72, 1.3f, 0}, {'P', 120, 1.2f, 4}, {'P', 450, 1, -3}, {'P', 1800, 1.4f, 3},
     {'P', 2900, 2, 4}, {'P', 4100, 2.5f, -8}, {'L', 5000, 0.9f, 0}, {'L', 6200, 0.6f, 0}},
    {{'H', 110, 0.8f, 0}, {'P', 180, 1.4f, 3}, {'P', 550, 1, -1}, {'P', 1300, 1.2f, 2.5f},
     {'P', 3000, 2, 5}, {'P', 4500, 3, -6}, {'L', 5200, 0.9f, 0}, {'L', 6800, 0.6f, 0}},
    {{'H', 85, 0.8f, 0}, {'P', 130, 1.3f, 3}, {'P', 500, 1, -2}, {'P', 1400, 1.1f, 1.5f},
     {'P', 3200, 1.8f, 4.5f}, {'P', 4800, 3, -5}, {'L', 6200, 0.8f, 0}, {'L', 8000, 0.6f, 0}},
    {{'H', 78, 1.1f, 0}, {'P', 125, 1.3f, 3.5f}, {'P', 420, 1, -2}, {'P', 1600, 1.3f, 2.5f},
     {'P', 2600, 1.8f, 4}, {'P', 3900, 2.5f, -7}, {'L', 5200, 0.9f, 0}, {'L', 6500, 0.6f, 0}},
    {{'H', 38, 0.9f, 0}, {'P', 75, 1.2f, 4}, {'P', 250, 0.9f, -2.5f}, {'P', 800, 1, 1},
     {'P', 2200, 1.5f, 3}, {'P', 3300, 2.5f, -6}, {'L', 3800, 0.8f, 0}, {'L', 5000, 0.6f, 0}},
};
// clang-format on

} // namespace

void Cabinet::prepare(double fs, int32_t maxBlock) {
    sampleRate = fs;
    conv.prepare(fs, maxBlock);
    for (auto& s : sections)
        s.reset();
    designed = false;
    ramp.jump(outputLevel);
    // 48 log-spaced points from 100 Hz to 4 kHz.
    for (int m = 0; m < 48; ++m) {
        const double w = 2.0 * kPi * 100.0 * std::pow(40.0, m / 47.0) / fs;
        cos1[m] = std::cos(w);
        sin1[m] = std::sin(w);
        cos2[m] = std::cos(2 * w);
        sin2[m] = std::sin(2 * w);
    }
}

void Cabinet::setParams(int32_t model, float mic, float lowCut, float highCut) {
    const Settings wanted{std::clamp(model, 0, kModelCount - 1), mic, lowCut, highCut};
    if (designed && wanted == current) return;
    current = wanted;
    designed = true;
    design(wanted);
}

void Cabinet::design(const Settings& s) {
    const double fs = sampleRate;
    sections[9].highpass(fs, s.lowCut, 0.707);
    sections[10].lowpass(fs, s.highCut, 0.707);
    if (s.model == kUserIr) {
        outputLevel = 1.0f; // the response is already loudness-matched
        return;
    }
    const SectionDesign* row = kDesigns[s.model < kUserIr ? s.model : s.model - 1];
    for (int i = 0; i < 8; ++i) {
        const SectionDesign& d = row[i];
        switch (d.kind) {
        // The microphone moves the speaker's top end from 1.2 to 0.8 times the design frequency.
        case 'L':
            sections[i].lowpass(fs, d.freq * (1.2 - 0.4 * s.mic), d.q);
            break;
        case 'H':
            sections[i].highpass(fs, d.freq, d.q);
            break;
        default:
            sections[i].peak(fs, d.freq, d.q, d.gainDb);
            break;
        }
    }
    sections[8].highShelf(fs, 2500, 0.7, 2.5 - 7.0 * s.mic);

    // Loudness match: every design has the mean square gain 0.9² over 100 Hz .. 4 kHz.
    double sum = 0;
    for (int m = 0; m < 48; ++m) {
        double r2 = 1;
        for (const Biquad& b : sections) {
            const double nr = b.b0 + b.b1 * cos1[m] + b.b2 * cos2[m];
            const double ni = -(b.b1 * sin1[m] + b.b2 * sin2[m]);
            const double dr = 1 + b.a1 * cos1[m] + b.a2 * cos2[m];
            const double di = -(b.a1 * sin1[m] + b.a2 * sin2[m]);
            r2 *= (nr * nr + ni * ni) / (dr * dr + di * di);
        }
        sum += r2;
    }
    outputLevel = static_cast<float>(0.9 / std::sqrt(sum / 48.0));
}

void Cabinet::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    if (current.model == kUserIr) {
        conv.process(buffer, n);
        sections[9].processBlock(buffer, n);
        sections[10].processBlock(buffer, n);
    } else {
        for (Biquad& s : sections)
            s.processBlock(buffer, n);
    }
    ramp.apply(buffer, n, outputLevel);
}

void Cabinet::reset() {
    for (auto& s : sections)
        s.reset();
    conv.reset();
    ramp.jump(outputLevel);
}

} // namespace vn

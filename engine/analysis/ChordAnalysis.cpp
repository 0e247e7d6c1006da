#include "analysis/ChordAnalysis.h"

#include "analysis/Harmony.h"
#include "analysis/RealFFT.h"
#include "dsp/Biquad.h"
#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>

namespace vn {
namespace {

constexpr double kAnalysisRate = 11025.0;

// Asks the caller whether to go on; no callback means yes.
struct Progress {
    vn_progress_fn fn;
    void* context;
    bool operator()(double fraction) const { return !fn || fn(context, static_cast<float>(fraction)) != 0; }
};

// Truncates a non-negative bin position, keeping it inside [lo, hi] before the conversion.
int32_t binAt(double position, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(std::clamp(std::trunc(position), double(lo), double(hi)));
}

// Pitch class, tuning weight and register of each bin of the chroma spectrum.
struct BinNote {
    int32_t pitchClass = 0;
    float weight = 0;
    bool bassBin = false;
    bool trebleBin = false;
};

// Tuning offset in cents from the peaks of non-overlapping frames between 100 Hz and 2 kHz, and the
// level (the 90th percentile of frame maxima) that the chroma's compression is set against.
void tuningPass(const std::vector<float>& x, double r, RealFFT& fft, const std::vector<float>& window,
                double& tuning, float& reference) {
    const int64_t n = static_cast<int64_t>(x.size());
    tuning = 0;
    reference = 1.0f;
    if (n < kChromaSize) return;
    const int32_t lo = binAt(100.0 * kChromaSize / r, 2, 2046);
    const int32_t hi = binAt(2000.0 * kChromaSize / r, 0, 2046);
    std::vector<float> frame(kChromaSize), re(kChromaSize / 2), im(kChromaSize / 2), mag(kChromaSize / 2);
    std::vector<float> maxima;
    double sumCos = 0, sumSin = 0;
    for (int64_t start = 0; start + kChromaSize <= n; start += kChromaSize) {
        for (int32_t i = 0; i < kChromaSize; ++i)
            frame[i] = x[start + i] * window[i];
        fft.forward(frame.data(), re.data(), im.data());
        float frameMax = 0;
        for (int32_t b = lo - 1; b <= hi + 1; ++b) {
            mag[b] = std::hypot(re[b], im[b]);
            frameMax = std::max(frameMax, mag[b]);
        }
        if (!(frameMax > 0)) continue;
        maxima.push_back(frameMax);
        for (int32_t b = lo; b <= hi; ++b) {
            if (mag[b] < 0.1f * frameMax || !(mag[b] > mag[b - 1]) || mag[b] < mag[b + 1]) continue;
            const double a = std::log(mag[b - 1] + 1e-12), c = std::log(mag[b] + 1e-12),
                         e = std::log(mag[b + 1] + 1e-12);
            const double offset = std::clamp(0.5 * (a - e) / (a - 2 * c + e - 1e-12), -0.5, 0.5);
            const double frequency = (b + offset) * r / kChromaSize;
            const double s = 12.0 * std::log2(frequency / 440.0);
            const double phase = s - std::floor(s);
            sumCos += mag[b] * std::cos(2 * kPi * phase);
            sumSin += mag[b] * std::sin(2 * kPi * phase);
        }
    }
    if (!maxima.empty()) {
        std::sort(maxima.begin(), maxima.end());
        reference = std::max(1e-6f, maxima[maxima.size() * 9 / 10]);
    }
    if (sumCos != 0 || sumSin != 0) {
        const double t = std::atan2(sumSin, sumCos) / (2 * kPi) * 100.0;
        tuning = t >= 50.0 ? t - 100.0 : t;
    }
}

} // namespace

bool extractFeatures(const std::vector<float>& x, double r, Features& features, vn_progress_fn progressFn,
                     void* context) {
    const Progress progress{progressFn, context};
    const int64_t n = static_cast<int64_t>(x.size());
    features = Features{};
    features.rate = r;
    RealFFT fft(kChromaSize);
    const std::vector<float> window = hann(kChromaSize);

    float reference = 1.0f;
    tuningPass(x, r, fft, window, features.tuning, reference);
    if (n >= kChromaSize && !progress(0.1)) return false;

    // Which pitch class each bin from 60 Hz to 2.1 kHz feeds, tempered against the measured tuning.
    constexpr int32_t kBins = kChromaSize / 2;
    std::vector<BinNote> notes(kBins);
    const int32_t kLo = binAt(60.0 * kChromaSize / r, 1, kBins);
    const int32_t kHi = binAt(2100.0 * kChromaSize / r, 0, kBins - 1);
    const double tuningFactor = std::exp2(-features.tuning / 1200.0);
    for (int32_t k = kLo; k <= kHi; ++k) {
        const double f = k * r / kChromaSize;
        const double m = 12.0 * std::log2(tuningFactor * f / 440.0) + 69.0;
        const double p = std::round(m);
        BinNote& note = notes[k];
        note.pitchClass = ((static_cast<int32_t>(p) % 12) + 12) % 12;
        const double c = std::cos(kPi * (m - p));
        note.weight = static_cast<float>(c * c);
        note.bassBin = f < 262.0;
        note.trebleBin = f >= 98.0;
    }

    // Chroma: log-compressed magnitudes folded onto pitch classes, separately for bass and treble.
    std::vector<float> frame(kChromaSize), re(kBins), im(kBins);
    const int64_t P = n >= kChromaSize ? (n - kChromaSize) / kChromaHop + 1 : 0;
    features.treble.assign(static_cast<size_t>(P), Chroma{});
    features.bass.assign(static_cast<size_t>(P), Chroma{});
    features.rms.assign(static_cast<size_t>(P), 0.0f);
    const float scale = 100.0f / reference;
    for (int64_t p = 0; p < P; ++p) {
        const float* s = x.data() + p * kChromaHop;
        double energy = 0;
        for (int32_t i = 0; i < kChromaSize; ++i) {
            energy += double(s[i]) * s[i];
            frame[i] = s[i] * window[i];
        }
        features.rms[p] = static_cast<float>(std::sqrt(energy / kChromaSize));
        fft.forward(frame.data(), re.data(), im.data());
        Chroma& treble = features.treble[p];
        Chroma& bass = features.bass[p];
        for (int32_t k = kLo; k <= kHi; ++k) {
            const BinNote& note = notes[k];
            const float v = std::log1p(std::hypot(re[k], im[k]) * scale) * note.weight;
            if (note.trebleBin) treble[note.pitchClass] += v;
            if (note.bassBin) bass[note.pitchClass] += v;
        }
        if (p % 256 == 0 && !progress(std::min(1.0, 0.1 + 0.5 * double(p) / double(P)))) return false;
    }

    // Onsets: positive change of log magnitude between frames, summed over the spectrum.
    RealFFT small(kOnsetSize);
    const std::vector<float> smallWindow = hann(kOnsetSize);
    constexpr int32_t kSmallBins = kOnsetSize / 2;
    const int64_t Q = n >= kOnsetSize ? (n - kOnsetSize) / kOnsetHop + 1 : 0;
    std::vector<float> sframe(kOnsetSize), sre(kSmallBins), sim(kSmallBins), previous(kSmallBins, 0.0f);
    std::vector<float>& onset = features.onset;
    onset.assign(static_cast<size_t>(Q), 0.0f);
    for (int64_t q = 0; q < Q; ++q) {
        const float* s = x.data() + q * kOnsetHop;
        for (int32_t i = 0; i < kOnsetSize; ++i)
            sframe[i] = s[i] * smallWindow[i];
        small.forward(sframe.data(), sre.data(), sim.data());
        float flux = 0;
        for (int32_t k = 1; k < kSmallBins; ++k) {
            const float level = std::log1p(0.5f * std::hypot(sre[k], sim[k]));
            flux += std::max(0.0f, level - previous[k]);
            previous[k] = level;
        }
        onset[q] = q == 0 ? 0.0f : flux;
        if (q % 1024 == 0 && !progress(std::min(1.0, 0.6 + 0.3 * double(q) / double(Q)))) return false;
    }

    // Remove the local mean over 0.2 s either side, then scale to unit root mean square.
    if (Q > 0) {
        const int64_t c = std::max<int64_t>(1, static_cast<int64_t>(r / kOnsetHop * 0.2));
        std::vector<double> prefix(static_cast<size_t>(Q) + 1, 0.0);
        for (int64_t j = 0; j < Q; ++j)
            prefix[j + 1] = prefix[j] + onset[j];
        for (int64_t j = 0; j < Q; ++j) {
            const int64_t a = std::max<int64_t>(0, j - c), b = std::min(Q - 1, j + c);
            const double mean = (prefix[b + 1] - prefix[a]) / double(b - a + 1);
            onset[j] = static_cast<float>(std::max(0.0, onset[j] - mean));
        }
        double square = 0;
        for (float v : onset)
            square += double(v) * v;
        const double rms = std::sqrt(square / double(Q));
        if (rms > 0)
            for (float& v : onset)
                v = static_cast<float>(v / rms);
    }
    return true;
}

namespace {

// The beat period in onset frames, from the onset curve's autocorrelation weighed towards 120 BPM.
// 0 when the curve is too short.
double findLag(const std::vector<float>& onset, double r) {
    const int64_t Q = static_cast<int64_t>(onset.size());
    const double fpm = r / kOnsetHop * 60.0;
    const int64_t lagMax = static_cast<int64_t>(fpm / 50.0);
    const int64_t lagMin = std::max<int64_t>(2, static_cast<int64_t>(fpm / 220.0));
    if (Q < 8 * lagMax + 4 || lagMin > lagMax) return 0;

    const int64_t maxLag = 4 * lagMax + 2;
    std::vector<double> A(static_cast<size_t>(maxLag) + 1, 0.0);
    for (int64_t g = 1; g <= maxLag && g < Q; ++g) {
        double sum = 0;
        for (int64_t i = 0; i + g < Q; ++i)
            sum += double(onset[i + g]) * onset[i];
        A[g] = sum / double(Q - g);
    }
    int64_t best = 0;
    double bestScore = -1e30;
    for (int64_t g = lagMin; g <= lagMax; ++g) {
        const double octave = std::log2(fpm / double(g) / 120.0);
        const double prior = std::exp(-2.0 * octave * octave);
        double sum = A[g];
        if (2 * g <= 4 * lagMax) sum += 0.5 * A[2 * g];
        if (3 * g < maxLag) sum += 0.25 * A[3 * g];
        if (4 * g < maxLag) sum += 0.25 * A[4 * g];
        const double score = prior * sum;
        if (score > bestScore) {
            bestScore = score;
            best = g;
        }
    }
    double lag = double(best);
    if (best > lagMin && best < lagMax) {
        const double den = A[best - 1] - 2 * A[best] + A[best + 1];
        if (den < 0) lag += std::clamp(0.5 * (A[best - 1] - A[best + 1]) / den, -0.5, 0.5);
    }
    return lag;
}

// Beat frames by dynamic programming: each beat adds its onset strength and pays for straying from
// the lag. Empty when the curve is too short for the lag.
std::vector<int64_t> trackBeats(const std::vector<float>& onset, double lag) {
    const int64_t Q = static_cast<int64_t>(onset.size());
    if (!(lag >= 2) || Q < static_cast<int64_t>(4 * lag)) return {};
    const int64_t gMin = std::max<int64_t>(1, std::lround(lag / 2)), gMax = std::lround(2 * lag);
    std::vector<double> penalty(static_cast<size_t>(gMax) + 1, 0.0);
    for (int64_t g = gMin; g <= gMax; ++g) {
        const double d = std::log(double(g) / lag);
        penalty[g] = -100.0 * d * d;
    }
    const float peak = *std::max_element(onset.begin(), onset.end());
    std::vector<double> score(static_cast<size_t>(Q));
    std::vector<int64_t> back(static_cast<size_t>(Q), -1);
    bool started = false; // no path is chained through the silence before the music
    for (int64_t t = 0; t < Q; ++t) {
        started = started || onset[t] >= 0.01f * peak;
        if (!started) {
            score[t] = onset[t];
            continue;
        }
        double best = 0;
        int64_t from = -1;
        for (int64_t g = gMin; g <= std::min(gMax, t); ++g) {
            const double s = score[t - g] + penalty[g];
            if (from < 0 || s > best) {
                best = s;
                from = t - g;
            }
        }
        score[t] = onset[t] + (from >= 0 ? best : 0.0);
        back[t] = from;
    }
    std::vector<int64_t> beats;
    for (int64_t f = std::max_element(score.begin(), score.end()) - score.begin(); f >= 0; f = back[f])
        beats.push_back(f);
    std::reverse(beats.begin(), beats.end());

    // Trim weak beats at either end: the path runs on through silence before and after the music.
    std::vector<float> strength(beats.size());
    for (size_t i = 0; i < beats.size(); ++i) {
        const int64_t f = beats[i];
        strength[i] = *std::max_element(onset.begin() + std::max<int64_t>(0, f - 2),
                                        onset.begin() + std::min(f + 2, Q - 1) + 1);
    }
    std::vector<float> sorted = strength;
    const float floor = 0.1f * median(sorted);
    size_t first = 0, last = beats.size();
    while (first < last && strength[first] < floor)
        ++first;
    while (last > first && strength[last - 1] < floor)
        --last;
    return {beats.begin() + static_cast<std::ptrdiff_t>(first),
            beats.begin() + static_cast<std::ptrdiff_t>(last)};
}

} // namespace

bool analyzeChords(const int16_t* samples, int64_t frames, double rate, ChordAnalysis& out,
                   vn_progress_fn progressFn, void* context) {
    out = ChordAnalysis{};
    if (!samples || frames < 1 || !std::isfinite(rate) || !(rate > 0)) return false;
    const Progress progress{progressFn, context};

    // Mono at about 11 kHz: an eighth-order Butterworth low-pass at 0.42 of the new rate, then every
    // d-th frame.
    const double decimation = std::max(1.0, std::round(rate / kAnalysisRate));
    const int64_t d = static_cast<int64_t>(std::min(decimation, double(frames)));
    const double r = rate / decimation;
    std::vector<float> x(static_cast<size_t>((frames + d - 1) / d));
    if (d > 1) {
        Biquad sections[4];
        const double qs[4] = {0.5098, 0.6013, 0.9, 2.5629};
        for (int i = 0; i < 4; ++i)
            sections[i].lowpass(rate, 0.42 * r, qs[i]);
        for (int64_t i = 0; i < frames; ++i) {
            float m = (float(samples[2 * i]) + float(samples[2 * i + 1])) / 65536.0f;
            for (Biquad& s : sections)
                m = s.process(m);
            if (i % d == 0) x[i / d] = m;
        }
    } else {
        for (int64_t i = 0; i < frames; ++i)
            x[i] = (float(samples[2 * i]) + float(samples[2 * i + 1])) / 65536.0f;
    }
    if (!progress(0.05)) return false;

    Features features;
    if (!extractFeatures(x, r, features, progressFn, context)) return false;
    out.tuning = features.tuning;

    const std::vector<int64_t> beatFrames = trackBeats(features.onset, findLag(features.onset, r));
    for (int64_t f : beatFrames)
        out.beats.push_back(std::max(0.0, (f * double(kOnsetHop) + 634.88) / r));
    if (out.beats.size() < 8) return false;
    if (!progress(0.92)) return false;
    out.bpm = (out.beats.size() - 1) * 60.0 / (out.beats.back() - out.beats.front());

    chooseChords(features, out);
    progress(1.0);
    return !out.bars.empty();
}

} // namespace vn

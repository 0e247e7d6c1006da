#include "analysis/Harmony.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vn {
namespace {

constexpr int32_t kTemplateCount = 60;

// Index of the highest score, the first on a tie.
int32_t best(const std::vector<float>& scores) {
    return static_cast<int32_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
}

void add(Chroma& sum, const Chroma& v) {
    for (size_t i = 0; i < 12; ++i)
        sum[i] += v[i];
}

float dot(const Chroma& a, const Chroma& b) {
    float s = 0;
    for (size_t i = 0; i < 12; ++i)
        s += a[i] * b[i];
    return s;
}

// Chroma, bass and level of one beat.
struct BeatSummary {
    Chroma treble{}, bass{};
    float energy = 0;
};

} // namespace

const std::vector<ChordType>& chordTypes() {
    static const std::vector<ChordType> types = {
        {0, {0, 4, 7}, 0.0f},      {1, {0, 3, 7}, 0.0f},      {2, {0, 4, 7, 10}, 0.07f},
        {3, {0, 4, 7, 11}, 0.08f}, {4, {0, 3, 7, 10}, 0.07f},
    };
    return types;
}

const std::vector<Template>& templates() {
    static const std::vector<Template> all = [] {
        std::vector<Template> list;
        for (const ChordType& type : chordTypes()) {
            for (int32_t root = 0; root < 12; ++root) {
                // Each chord tone also lends a little to its fifth and its major third, where its
                // strongest overtones fall.
                Chroma w{};
                for (int32_t interval : type.intervals) {
                    const int32_t pc = (root + interval) % 12;
                    w[pc] += 1.75f;
                    w[(pc + 7) % 12] += 0.33f;
                    w[(pc + 4) % 12] += 0.15f;
                }
                const float norm = std::sqrt(dot(w, w));
                for (float& v : w)
                    v /= norm;
                list.push_back({root, type.quality, w, type.penalty});
            }
        }
        return list;
    }();
    return all;
}

std::vector<float> chordScores(const Chroma& treble, const Chroma& bass) {
    const Chroma t = normalized(treble);
    const Chroma b = normalized(bass);
    std::vector<float> scores(kTemplateCount);
    const std::vector<Template>& all = templates();
    for (int32_t i = 0; i < kTemplateCount; ++i)
        scores[i] = dot(t, all[i].weights) + 0.12f * b[all[i].root] - all[i].penalty;
    return scores;
}

bool prefersFlats(const Chroma& chroma) {
    // Probe-tone ratings of the twelve degrees above the tonic.
    static constexpr float major[12] = {6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f,
                                        2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f};
    static constexpr float minor[12] = {6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f,
                                        2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f};
    static constexpr bool flatMajor[12] = {0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0};
    static constexpr bool flatMinor[12] = {1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0};

    const auto correlation = [&](const float* profile, int32_t tonic) {
        double chromaMean = 0, profileMean = 0;
        for (int32_t i = 0; i < 12; ++i) {
            chromaMean += chroma[(tonic + i) % 12];
            profileMean += profile[i];
        }
        chromaMean /= 12;
        profileMean /= 12;
        double cross = 0, profileSquares = 0, chromaSquares = 0;
        for (int32_t i = 0; i < 12; ++i) {
            const double c = chroma[(tonic + i) % 12] - chromaMean, p = profile[i] - profileMean;
            cross += c * p;
            profileSquares += p * p;
            chromaSquares += c * c;
        }
        return cross / std::sqrt(profileSquares * chromaSquares + 1e-12);
    };
    double bestCorrelation = -2;
    bool flats = false;
    for (int32_t tonic = 0; tonic < 12; ++tonic) {
        const double asMajor = correlation(major, tonic);
        if (asMajor > bestCorrelation) {
            bestCorrelation = asMajor;
            flats = flatMajor[tonic];
        }
        const double asMinor = correlation(minor, tonic);
        if (asMinor > bestCorrelation) {
            bestCorrelation = asMinor;
            flats = flatMinor[tonic];
        }
    }
    return flats;
}

void chooseChords(const Features& features, ChordAnalysis& out) {
    const std::vector<double>& beats = out.beats;
    const int32_t B = static_cast<int32_t>(beats.size());
    const int64_t frameCount = static_cast<int64_t>(features.treble.size());
    const auto centre = [&](int64_t k) { return (double(kChromaHop) * k + kChromaSize / 2) / features.rate; };
    const double beatLength = 60.0 / out.bpm;

    // Sum the chroma frames centred inside a beat from t lasting D, leaving out its first and last tenth.
    // The search for its first frame starts at `from` and leaves it there for the next beat.
    const auto summarise = [&](double t, double D, int64_t& from) {
        BeatSummary s;
        int64_t d = from;
        while (d < frameCount && centre(d) < t + 0.1 * D)
            ++d;
        if (d >= frameCount) return s;
        from = d;
        int64_t count = 0;
        double rmsSum = 0;
        for (int64_t k = d; k < frameCount && centre(k) <= t + 0.9 * D; ++k, ++count) {
            add(s.treble, features.treble[k]);
            add(s.bass, features.bass[k]);
            rmsSum += features.rms[k];
        }
        if (count > 0) {
            s.energy = static_cast<float>(rmsSum / double(count));
        } else {
            s.treble = features.treble[d];
            s.bass = features.bass[d];
            s.energy = features.rms[d];
        }
        return s;
    };
    std::vector<BeatSummary> summary(static_cast<size_t>(B));
    Chroma keyChroma{};
    int64_t searchFrom = 0;
    for (int32_t b = 0; b < B; ++b) {
        const double t = beats[b];
        const double D = (b + 1 < B ? beats[b + 1] : t + beatLength) - t;
        summary[b] = summarise(t, D, searchFrom);
        add(keyChroma, summary[b].treble);
    }
    out.flats = prefersFlats(keyChroma) ? 1 : 0;

    // How much the harmony moves into each beat.
    std::vector<float> novelty(static_cast<size_t>(B), 0.0f);
    for (int32_t b = 1; b < B; ++b)
        novelty[b] = 1.0f - dot(normalized(summary[b - 1].treble), normalized(summary[b].treble));

    std::vector<float> energies(static_cast<size_t>(B));
    for (int32_t b = 0; b < B; ++b)
        energies[b] = summary[b].energy;
    const float E = median(energies);
    int32_t first = B - 1;
    for (int32_t b = 0; b < B - 1; ++b)
        if (summary[b].energy >= 0.1f * E) {
            first = b;
            break;
        }

    // Metre and downbeat: changes of harmony gather on the first beat of the bar. Four unless three
    // is clearly better.
    const double averageNovelty = std::accumulate(novelty.begin(), novelty.end(), 0.0) / B;
    const auto bestPhase = [&](int32_t V, int32_t& phase) {
        double bestScore = 0;
        for (int32_t p = 0; p < V; ++p) {
            double sum = 0;
            int32_t count = 0;
            for (int32_t b = p; b < B; b += V, ++count)
                sum += novelty[b];
            double score = count > 0 ? sum / count / (averageNovelty + 1e-9) : 0.0;
            if (p == first % V) score *= 1.1;
            if (p == 0 || score > bestScore) {
                bestScore = score;
                phase = p;
            }
        }
        return bestScore;
    };
    int32_t phase4 = 0, phase3 = 0;
    const double score4 = bestPhase(4, phase4);
    const double score3 = bestPhase(3, phase3);
    const int32_t V = score3 > 1.2 * score4 ? 3 : 4;
    const int32_t phase = V == 3 ? phase3 : phase4;
    out.beatsPerBar = V;

    // One bar over V beat summaries: one chord, two in 4/4 when the halves clearly differ, or none when
    // it is quiet or fits no chord.
    const std::vector<Template>& all = templates();
    const auto makeBar = [&](const BeatSummary* beat, double start, double end) {
        const auto sumOver = [&](int32_t from, int32_t count, Chroma& treble, Chroma& bass) {
            treble = Chroma{};
            bass = Chroma{};
            for (int32_t b = from; b < from + count; ++b) {
                add(treble, beat[b].treble);
                add(bass, beat[b].bass);
            }
        };
        ChordBar bar{};
        bar.start = start;
        bar.end = end;
        double energy = 0;
        for (int32_t b = 0; b < V; ++b)
            energy += beat[b].energy;
        energy /= V;
        Chroma treble, bass;
        sumOver(0, V, treble, bass);
        const std::vector<float> scores = chordScores(treble, bass);
        const int32_t w = best(scores);
        if (energy >= 0.05 * E && scores[w] >= 0.5f) {
            bar.chordCount = 1;
            bar.roots[0] = all[w].root;
            bar.qualities[0] = all[w].quality;
            if (V == 4) {
                // Two chords when the halves on their own fit clearly better than one chord does.
                sumOver(0, 2, treble, bass);
                const std::vector<float> h1 = chordScores(treble, bass);
                sumOver(2, 2, treble, bass);
                const std::vector<float> h2 = chordScores(treble, bass);
                const int32_t a = best(h1), c = best(h2);
                if (all[a].root != all[c].root && 0.5 * (h1[a] + h2[c]) - 0.5 * (h1[w] + h2[w]) > 0.06) {
                    bar.chordCount = 2;
                    bar.roots[0] = all[a].root;
                    bar.qualities[0] = all[a].quality;
                    bar.roots[1] = all[c].root;
                    bar.qualities[1] = all[c].quality;
                }
            }
        }
        return bar;
    };

    // Whole bars before the first downbeat are bars too: music that starts on its downbeat has its first
    // beat at the very start of the audio, where no beat is ever found. They are laid out at the tempo,
    // back from the first downbeat; the earliest may begin up to a quarter of a beat before the audio
    // does. Less than a bar there is an upbeat and belongs to no bar.
    const double barLength = V * beatLength;
    std::vector<ChordBar> leading;
    for (double end = beats[phase]; end - barLength >= -0.25 * beatLength;) {
        const double start = std::max(0.0, end - barLength);
        std::vector<BeatSummary> beat(static_cast<size_t>(V));
        int64_t from = 0;
        for (int32_t b = 0; b < V; ++b)
            beat[b] = summarise(start + b * (end - start) / V, (end - start) / V, from);
        leading.push_back(makeBar(beat.data(), start, end));
        end = start;
        if (start <= 0) break;
    }
    out.bars.assign(leading.rbegin(), leading.rend());

    for (int32_t s = phase; s + V <= B; s += V)
        out.bars.push_back(
            makeBar(&summary[s], beats[s], s + V < B ? beats[s + V] : beats[s + V - 1] + beatLength));
}

} // namespace vn

/*
 * Finds guitar fingerings for a chord by trying every combination and rating each one. The chord
 * is first reduced to bit masks of pitch classes; each four-fret window then lists the usable
 * frets of every string, and the combinations are scored one by one. Accepted shapes go into a map
 * under a packed key, so a shape met in several windows is kept once, and are finally ranked by
 * score and text. A single fingering passed in from outside goes through the same rating, so both
 * paths agree on what is playable.
 */
#include "notation/Voicing.h"

#include "notation/Chord.h"
#include "notation/ChordQuality.h"
#include "notation/HashCombine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <unordered_map>

namespace fv {

int Voicing::lowestFret() const {
    int lowest = 0;
    for (int f : frets)
        if (f > 0 && (lowest == 0 || f < lowest)) lowest = f;
    return lowest;
}

int Voicing::baseFret() const {
    if (frets.empty()) return 1;
    const int highest = *std::max_element(frets.begin(), frets.end());
    // An open C shape, 3 at the highest, starts the diagram at 1; 7 9 9 7 7 10 starts it at 7.
    if (highest <= 4) return 1;
    return std::max(lowestFret(), 1);
}

std::string Voicing::text() const {
    const bool spaced = std::any_of(frets.begin(), frets.end(), [](int f) { return f >= 10; });
    std::string out;
    for (std::size_t i = 0; i < frets.size(); ++i) {
        if (spaced && i > 0) out += ' ';
        out += frets[i] < 0 ? std::string("x") : std::to_string(frets[i]);
    }
    return out;
}

namespace {

constexpr int kStrings = 6;
using Frets = std::array<int, kStrings>;

int soundingPitch(int string, int fret) {
    return pitchClassOf(Chord::tuning[static_cast<std::size_t>(string)] + fret);
}

// What one search needs to know of the chord: pitch-class sets as 12-bit masks.
struct Target {
    int root = 0;
    int bass = 0;
    // Bit p stands for pitch class p: C major, with classes 0, 4 and 7, is 1 + 16 + 128 = 145.
    unsigned tones = 0;    // chord tones and the bass
    unsigned required = 0; // tones that must sound
    int requiredCount = 0;
    int minStrings = 3;
};

// Rates one fingering; false when it is unplayable or does not sound the chord. The score is summed in
// this exact order so that equal shapes tie exactly and the ranking is stable.
bool score(const Frets& frets, const Target& t, double& out) {
    int played = 0, first = -1, last = -1, fretted = 0, open = 0;
    int minFret = 0, maxFret = 0, firstFretted = -1;
    unsigned sounded = 0;
    std::array<int, 12> perPitch{};
    for (int s = 0; s < kStrings; ++s) {
        const int f = frets[static_cast<std::size_t>(s)];
        if (f < 0) continue;
        ++played;
        if (first < 0) first = s;
        last = s;
        const int p = soundingPitch(s, f);
        sounded |= 1u << p;
        ++perPitch[static_cast<std::size_t>(p)];
        if (f == 0) {
            ++open;
        } else {
            if (fretted == 0 || f < minFret) minFret = f;
            if (fretted == 0 || f > maxFret) maxFret = f;
            if (firstFretted < 0) firstFretted = s;
            ++fretted;
        }
    }
    // A fully muted shape must leave here, because `first` would still be -1 when used as an index
    // below.
    if (played == 0 || played < t.minStrings) return false;
    // Adjacent strings fill the whole stretch from first to last; a muted string in between makes
    // the stretch longer than the count.
    if (last - first + 1 != played) return false;
    if (soundingPitch(first, frets[static_cast<std::size_t>(first)]) != t.bass) return false;
    if ((t.required & ~sounded) != 0) return false;

    // With only open strings minFret is still 0, so the barre logic below would take the open
    // strings for fretted ones.
    if (fretted == 0) {
        out = 100.0 + 3.0 * played;
        return true;
    }
    const int span = maxFret - minFret;
    if (span > 3) return false;
    if (open > 0 && maxFret >= 6) return false;

    // The strings at the lowest fret: a barre when two or more and no open string rings above the first.
    int atMin = 0, firstAtMin = -1;
    for (int s = 0; s < kStrings; ++s)
        if (frets[static_cast<std::size_t>(s)] == minFret) {
            ++atMin;
            if (firstAtMin < 0) firstAtMin = s;
        }
    bool barre = atMin >= 2;
    if (barre)
        for (int s = firstAtMin + 1; s < kStrings; ++s)
            if (frets[static_cast<std::size_t>(s)] == 0) barre = false;
    // A barre replaces all strings at the lowest fret with one finger: 133211 has six fretted
    // strings, three at fret 1, so 6 - 3 + 1 = 4. In 200232 the open strings above the first 2
    // rule a barre out, and four fretted strings take four fingers.
    const int fingers = barre ? fretted - atMin + 1 : fretted;
    if (fingers > 4) return false;

    const bool rich = t.requiredCount >= 3;
    // With one or two required tones, strings past the third cost a point each: five strings give
    // 9 - 2 = 7, where a fuller chord gets 15.
    const int base = rich ? 3 * played : 3 * std::min(played, 3) - std::max(played - 3, 0);
    double v = 100.0 + base;
    if (rich && played < 4) v += -4.0;
    if (!rich && first >= 2) v += -6.0;
    v += -1.2 * minFret;
    v += -1.5 * span;
    v -= 2.0 * fingers;
    if (!barre && fingers == 4) v += -2.0;
    if (maxFret >= 4 && open > 0) v += -7.0;
    v += 0.8 * open;
    if (barre) v -= firstFretted == firstAtMin ? 1.0 : 3.0;
    if (rich && last < 5) v += -4.0;
    const int doubled = *std::max_element(perPitch.begin(), perPitch.end());
    v += -1.5 * std::max(doubled - 2, 0);
    // The adjacency test above guarantees that string first + 1 is played whenever last > first.
    if (t.bass != t.root && last > first &&
        soundingPitch(first + 1, frets[static_cast<std::size_t>(first + 1)]) == t.root)
        v += 1.0;
    // For C major, x32010 scores 115 for five strings, less 1.2 for its lowest fret, 3 for a span
    // of 2 and 6 for three fingers, plus 1.6 for two open strings: 106.4.
    out = v;
    return true;
}

// Frets -1..15 packed five bits a string.
std::uint32_t pack(const Frets& frets) {
    // Adding 1 makes a muted string 0, and fret 15 becomes 16, so each string fits its five bits
    // and all six take 30.
    std::uint32_t key = 0;
    for (int f : frets)
        key = (key << 5) | static_cast<std::uint32_t>(f + 1);
    return key;
}

Frets unpack(std::uint32_t key) {
    Frets frets{};
    for (int s = kStrings - 1; s >= 0; --s) {
        frets[static_cast<std::size_t>(s)] = static_cast<int>(key & 31u) - 1;
        key >>= 5;
    }
    return frets;
}

// The chord's tones for the search; none for a quality outside the table.
std::optional<Target> targetOf(const Chord& chord) {
    const ChordQuality* q = chord.quality();
    if (q == nullptr) return std::nullopt;

    // With many intervals the fifth may go, and in 11ths and 13ths the 9th and 11th.
    const std::vector<int>& iv = q->intervals;
    const auto has = [&](int x) { return std::find(iv.begin(), iv.end(), x) != iv.end(); };
    // Intervals are semitones above the root. For 0, 4, 7, 10, 14 the five entries make the 7
    // optional, which leaves four required tones when the root is the bass.
    std::vector<int> optional;
    if (iv.size() > 4) optional.push_back(7);
    if (has(21) || has(20)) {
        optional.push_back(14);
        optional.push_back(17);
    }
    if (has(17) && iv.size() >= 6) optional.push_back(14);
    const auto isOptional = [&](int x) {
        return std::find(optional.begin(), optional.end(), x) != optional.end();
    };

    Target t;
    t.root = chord.root.pitchClass();
    t.bass = chord.bass ? chord.bass->pitchClass() : t.root;
    t.tones = 1u << t.bass;
    t.required = 1u << t.bass;
    for (int i : iv) {
        t.tones |= 1u << pitchClassOf(t.root + i);
        // Leaving out an optional interval doesn't clear its bit, so a fifth that is also the bass
        // stays required.
        if (!isOptional(i)) t.required |= 1u << pitchClassOf(t.root + i);
    }
    t.requiredCount = std::popcount(t.required);
    t.minStrings = t.requiredCount < 3 ? 2 : (t.requiredCount >= 4 ? 4 : 3);
    return t;
}

} // namespace

std::optional<double> detail::voicingScore(const Chord& chord, const Voicing& voicing) {
    if (voicing.frets.size() != static_cast<std::size_t>(kStrings)) return std::nullopt;
    const auto t = targetOf(chord);
    if (!t) return std::nullopt;
    Frets frets;
    std::copy(voicing.frets.begin(), voicing.frets.end(), frets.begin());
    double v;
    if (!score(frets, *t, v)) return std::nullopt;
    return v;
}

std::vector<Voicing> Chord::voicings(int limit) const {
    if (limit <= 0) return {};
    const auto target = targetOf(*this);
    if (!target) return {};
    const Target& t = *target;
    const unsigned tones = t.tones;

    std::unordered_map<std::uint32_t, double> found;
    for (int start = 1; start <= 12; ++start) {
        // Six slots suffice: muted, open and the four frets of the window.
        std::array<std::array<int, 6>, kStrings> choices{};
        std::array<int, kStrings> counts{};
        for (int s = 0; s < kStrings; ++s) {
            auto& list = choices[static_cast<std::size_t>(s)];
            int& n = counts[static_cast<std::size_t>(s)];
            // Every string can be muted, so no list is empty and the counting below always has a
            // valid first pick.
            list[static_cast<std::size_t>(n++)] = -1;
            if (start <= 4 && ((tones >> soundingPitch(s, 0)) & 1u)) list[static_cast<std::size_t>(n++)] = 0;
            for (int f = start; f <= start + 3; ++f)
                if ((tones >> soundingPitch(s, f)) & 1u) list[static_cast<std::size_t>(n++)] = f;
        }
        std::array<int, kStrings> pick{};
        while (true) {
            Frets frets;
            for (int s = 0; s < kStrings; ++s)
                frets[static_cast<std::size_t>(s)] =
                    choices[static_cast<std::size_t>(s)]
                           [static_cast<std::size_t>(pick[static_cast<std::size_t>(s)])];
            double v;
            if (score(frets, t, v)) {
                auto [it, inserted] = found.try_emplace(pack(frets), v);
                if (!inserted && v > it->second) it->second = v;
            }
            // Counts like an odometer with the highest string turning fastest: a string that runs
            // out returns to its first choice and carries to the next lower one. A carry past
            // string 0 means all combinations are done.
            int s = kStrings - 1;
            while (s >= 0 && ++pick[static_cast<std::size_t>(s)] == counts[static_cast<std::size_t>(s)])
                pick[static_cast<std::size_t>(s--)] = 0;
            if (s < 0) break;
        }
    }

    struct Ranked {
        double score;
        std::string text;
        Voicing voicing;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(found.size());
    for (const auto& [key, v] : found) {
        const Frets frets = unpack(key);
        Voicing voicing{std::vector<int>(frets.begin(), frets.end())};
        std::string text = voicing.text();
        ranked.push_back({v, std::move(text), std::move(voicing)});
    }
    // The map has no defined iteration order, so ties need the text to give the same result on
    // every run.
    const auto better = [](const Ranked& a, const Ranked& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.text < b.text;
    };
    const std::size_t keep = std::min(ranked.size(), static_cast<std::size_t>(limit));
    // Only the part that is returned gets sorted.
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep), ranked.end(),
                      better);
    std::vector<Voicing> out;
    out.reserve(keep);
    for (std::size_t i = 0; i < keep; ++i)
        out.push_back(std::move(ranked[i].voicing));
    return out;
}

} // namespace fv

std::size_t std::hash<fv::Voicing>::operator()(const fv::Voicing& v) const noexcept {
    // Hashes the same frets that equality compares, in order, so equal fingerings hash alike.
    std::size_t seed = v.frets.size();
    for (int f : v.frets)
        fv::detail::hashCombine(seed, f);
    return seed;
}

/*
 * Runs chord analysis on synthetic music whose tempo, bars and chords are known in advance, and
 * compares what comes back. Most tests start from a Song or a click track turned into interleaved
 * 16-bit stereo, which goes either through the C interface, where the result is an owned handle,
 * or straight into the C++ function, whose result fields can be read and printed. The ChordChoice
 * tests skip audio: they fill in beats and per-frame features by hand, so bar levels and chroma
 * are exact. The ChordTemplates tests go one step lower, to template weights, scores and key
 * spelling. The only state shared between tests is the cached C major track, which is read and
 * never changed.
 */
#include "analysis/ChordAnalysis.h"
#include "analysis/Harmony.h"
#include "vn_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

// Roots count semitones up from C, so {9, 1} is A minor. The gain scales every note of the chord.
struct Chord {
    int root;    // pitch class
    int quality; // 0 major, 1 minor
    double gain = 1;
    // Lets ChordLoop compare whole loops to recognise the cached track. The gain takes part in the
    // comparison too.
    bool operator==(const Chord&) const = default;
};

// A strummed-and-held band in miniature: on every beat the chord is struck again, a bass note on its
// root below a close triad, every note a harmonic tone with 1/h partials that decays over the beat.
struct Song {
    // Must not be empty, because render takes the beat's chord index modulo its size.
    std::vector<Chord> loop; // chords in order, each held for beatsPerBar / chordsPerBar beats
    int beatsPerBar = 4;
    // Must divide beatsPerBar: render uses integer division, so 3 beats with 2 chords would give
    // each chord one beat, and more chords than beats would divide by zero.
    int chordsPerBar = 1;
    double seconds = 20;
    double cents = 0;  // tuning offset of the whole band
    double lead = 0.3; // silence before the first beat
    double tail = 0;   // silence after the last
    double bpm = 120;
};

std::vector<int16_t> render(const Song& song) {
    const int64_t frames = static_cast<int64_t>(song.seconds * kRate);
    std::vector<float> mix(frames, 0.0f);
    const double beat = 60.0 / song.bpm;
    const int beatsPerChord = song.beatsPerBar / song.chordsPerBar;
    // Each stroke's start is computed from the beat number rather than by adding up rounded
    // lengths, so the beats don't drift over a long track. The loop ends at the first beat that
    // would start inside the tail or past the end.
    for (int64_t b = 0;; ++b) {
        const int64_t from = static_cast<int64_t>((song.lead + b * beat) * kRate);
        if (from >= frames - static_cast<int64_t>(song.tail * kRate)) break;
        const Chord chord = song.loop[(b / beatsPerChord) % song.loop.size()];
        const int third = chord.quality == 1 ? 3 : 4;
        // Folds the bass into MIDI notes 41 to 52 and the triad's root into 55 to 66, so the bass
        // stays below the chord for every root. A minor (root 9) gets bass 45 and triad 57, 60,
        // 64.
        const int bass = chord.root < 5 ? 48 + chord.root : 36 + chord.root;
        const int low = chord.root < 7 ? 60 + chord.root : 48 + chord.root;
        const int notes[] = {bass, low, low + third, low + 7};
        // A stroke cut off by the end of the track gets the shorter end here, so its release still
        // fades to nothing at the last frame instead of stopping abruptly.
        const int64_t to = std::min(frames, from + static_cast<int64_t>(beat * kRate));
        for (int i = 0; i < 4; ++i) {
            const double f0 = 440.0 * std::exp2((notes[i] - 69) / 12.0 + song.cents / 1200.0);
            for (int h = 1; h <= 6 && h * f0 < 5000; ++h) {
                // A phasor turned by one fixed step per sample gives the sine as its imaginary
                // part, which saves a sine call per sample. The start angle differs by partial and
                // by note, so the partials don't all begin in phase.
                const std::complex<double> step = std::polar(1.0, 2 * M_PI * h * f0 / kRate);
                std::complex<double> z = std::polar(1.0, 0.7 * h + i);
                double env = chord.gain * (i == 0 ? 0.09 : 0.06) / h;
                // Partial h falls by a factor of exp(-(2 + h)) per second, so higher partials die
                // sooner. Over a 0.5 s beat the fundamental drops to exp(-1.5), about 0.22, which
                // makes the next stroke stand out as an onset.
                const double decay = std::exp(-(2.0 + h) / kRate);
                for (int64_t t = from; t < to; ++t) {
                    // 3 ms attack; a 20 ms release into the next stroke.
                    const double shape =
                        std::min({1.0, double(t - from) / (0.003 * kRate), double(to - t) / (0.02 * kRate)});
                    mix[t] += static_cast<float>(env * shape * z.imag());
                    z *= step;
                    env *= decay;
                }
            }
        }
    }
    // Both channels carry the same signal. The mix is clamped before scaling, so loud sums can't
    // overflow the 16-bit sample.
    std::vector<int16_t> stereo(2 * frames);
    for (int64_t t = 0; t < frames; ++t)
        stereo[2 * t] = stereo[2 * t + 1] =
            static_cast<int16_t>(std::lround(std::clamp(mix[t], -1.0f, 1.0f) * 32000));
    return stereo;
}

// Short clicks, 0.5 s apart.
std::vector<int16_t> clickTrack(double bpm, double seconds, double first) {
    const int64_t frames = static_cast<int64_t>(seconds * kRate);
    std::vector<int16_t> stereo(2 * frames, 0);
    // Clicks are 60 / bpm seconds apart: 0.5 s at 120, 0.25 s at 240.
    for (double t = first; t < seconds; t += 60.0 / bpm) {
        const int64_t at = static_cast<int64_t>(t * kRate);
        // A click lasts 441 samples, 10 ms, by which time its envelope has decayed to under a
        // thousandth. The second condition keeps a click near the end inside the buffer.
        for (int64_t i = 0; i < 441 && at + i < frames; ++i) {
            const double v = 0.5 * std::exp(-i / 60.0) * std::sin(2 * M_PI * 1500 * i / kRate);
            stereo[2 * (at + i)] = stereo[2 * (at + i) + 1] = static_cast<int16_t>(std::lround(v * 32767));
        }
    }
    return stereo;
}

const std::vector<Chord> kPopInC = {{0, 0}, {9, 1}, {5, 0}, {7, 0}};  // C Am F G
const std::vector<Chord> kPopInF = {{5, 0}, {2, 1}, {10, 0}, {0, 0}}; // F Dm Bb C

// Rendered once for the whole suite.
const std::vector<int16_t>& popInC() {
    // Built on the first call with Song's defaults, 20 s at 120 BPM after 0.3 s of silence.
    // Callers share it by const reference.
    static const std::vector<int16_t> track = render(Song{kPopInC});
    return track;
}

// Owns the C handle and destroys it when the test ends. The deleter is a function pointer, so it
// has to be given even for the empty state.
struct Analysis {
    std::unique_ptr<vn_chord_analysis, void (*)(vn_chord_analysis*)> handle{nullptr,
                                                                            vn_chord_analysis_destroy};
    // False means the analysis gave no result, either because the input was refused or because the
    // progress callback stopped it.
    explicit operator bool() const { return handle != nullptr; }
};

Analysis analyze(const std::vector<int16_t>& stereo, double rate = kRate, vn_progress_fn progress = nullptr,
                 void* context = nullptr) {
    Analysis a;
    // The length is passed in frames, hence half the number of interleaved samples.
    a.handle.reset(
        vn_analyze_chords(stereo.data(), static_cast<int64_t>(stereo.size() / 2), rate, progress, context));
    return a;
}

// Text for SCOPED_TRACE, so a failed check shows the whole analysis. Both chord slots are printed
// whatever the chord count, so read only the first chordCount of them.
std::string describe(const vn::ChordAnalysis& a) {
    std::string s;
    char line[160];
    std::snprintf(line, sizeof line, "bpm %.2f, %d/4, flats %d, tuning %.1f, %zu beats\n", a.bpm,
                  a.beatsPerBar, a.flats, a.tuning, a.beats.size());
    s += line;
    for (const vn::ChordBar& b : a.bars) {
        std::snprintf(line, sizeof line, "  %6.2f-%6.2f  %d: %d/%d %d/%d\n", b.start, b.end, b.chordCount,
                      b.roots[0], b.qualities[0], b.roots[1], b.qualities[1]);
        s += line;
    }
    return s;
}

// Fills the C++ result directly, so tests can read its vectors. It has no failure flag: the size
// checks in the tests have to catch an empty result.
vn::ChordAnalysis analyzeDirect(const std::vector<int16_t>& stereo) {
    vn::ChordAnalysis a;
    vn::analyzeChords(stereo.data(), static_cast<int64_t>(stereo.size() / 2), kRate, a, nullptr, nullptr);
    return a;
}

TEST(ChordAnalysis, ClickTrainGivesItsTempoAndBeats) {
    struct Case {
        double clickBpm, wantBpm;
    } cases[] = {
        {120, 120}, {100, 100}, {240, 120}, // faster than the search range: every second click
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clickBpm);
        const double first = 0.25;
        const vn::ChordAnalysis a = analyzeDirect(clickTrack(c.clickBpm, 15, first));
        SCOPED_TRACE(describe(a));
        EXPECT_NEAR(a.bpm, c.wantBpm, 0.5);
        const double period = 60.0 / c.wantBpm;
        // Leaves room for two unfound clicks. At 120 BPM, 15 s holds 30 clicks from 0.25 s on, and
        // the bound is 29 - 1 = 28.
        ASSERT_GE(a.beats.size(), size_t(14.5 / period) - 1);
        // Within two onset frames of a click, and one beat period apart.
        for (double t : a.beats) {
            // The remainder is signed and measured to the nearest click, so a beat slightly early
            // gives a small negative value rather than almost a full period. Using the click
            // period lets the 240 BPM case lock to either set of alternate clicks.
            const double offset = std::remainder(t - first, 60.0 / c.clickBpm);
            EXPECT_LT(std::abs(offset), 0.024) << t;
        }
        for (size_t i = 1; i < a.beats.size(); ++i)
            EXPECT_NEAR(a.beats[i] - a.beats[i - 1], period, 0.012);
    }
}

struct KeyCase {
    const char* name;
    std::vector<Chord> loop;
    int flats;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// KeyCase. Without it the parameter would be printed as raw bytes.
void PrintTo(const KeyCase& key, std::ostream* os) {
    *os << key.name;
}

class ChordLoop : public testing::TestWithParam<KeyCase> {};

// I - vi - IV - V at 120 BPM, a chord per bar, to 20 s: bar by bar, with the key's spelling.
TEST_P(ChordLoop, ComesBackBarByBar) {
    const KeyCase& key = GetParam();
    const Song song{key.loop};
    // One arm is a reference and the other a temporary, so the result is a temporary either way, a
    // copy of the cached track in the C case. The const reference keeps it alive until the test
    // ends.
    const std::vector<int16_t>& track = key.loop == kPopInC ? popInC() : render(song);
    const Analysis result = analyze(track);
    ASSERT_TRUE(result);
    const vn_chord_analysis* a = result.handle.get();
    EXPECT_NEAR(vn_chord_analysis_bpm(a), 120.0, 0.5);
    EXPECT_EQ(vn_chord_analysis_beats_per_bar(a), 4);
    EXPECT_EQ(vn_chord_analysis_flats(a), key.flats);
    EXPECT_NEAR(vn_chord_analysis_tuning(a), 0.0, 3.0);
    const int count = vn_chord_analysis_bar_count(a);
    // 19.7 s of music at 2 s a bar holds nine whole bars.
    EXPECT_GE(count, 9);
    for (int j = 0; j < count; ++j) {
        SCOPED_TRACE(j);
        vn_chord_bar bar;
        vn_chord_analysis_bar(a, j, &bar);
        EXPECT_NEAR(bar.start, song.lead + 2.0 * j, 0.03);
        EXPECT_NEAR(bar.end, song.lead + 2.0 * (j + 1), 0.03);
        ASSERT_EQ(bar.chordCount, 1);
        EXPECT_EQ(bar.roots[0], key.loop[j % 4].root);
        EXPECT_EQ(bar.qualities[0], key.loop[j % 4].quality);
        // With one chord in the bar, the second slot must read as zeros, not as leftovers from the
        // uninitialised struct.
        EXPECT_EQ(bar.roots[1], 0);
        EXPECT_EQ(bar.qualities[1], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ChordLoop, testing::Values(KeyCase{"C", kPopInC, 0}, KeyCase{"F", kPopInF, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChordAnalysis, SharpRecordingReportsItsTuningAndTheSameChords) {
    Song song{kPopInC};
    song.seconds = 12;
    song.cents = 20;
    const vn::ChordAnalysis a = analyzeDirect(render(song));
    SCOPED_TRACE(describe(a));
    EXPECT_NEAR(a.tuning, 20.0, 3.0);
    // 11.7 s of music holds five whole bars. Four are enough to compare one pass of the loop.
    ASSERT_GE(a.bars.size(), 4u);
    for (size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(a.bars[j].chordCount, 1);
        EXPECT_EQ(a.bars[j].roots[0], kPopInC[j].root);
        EXPECT_EQ(a.bars[j].qualities[0], kPopInC[j].quality);
    }
}

TEST(ChordAnalysis, WaltzHasThreeBeatsInABar) {
    Song song{{{0, 0}, {5, 0}, {7, 0}, {9, 1}}};
    song.beatsPerBar = 3;
    song.seconds = 12;
    const vn::ChordAnalysis a = analyzeDirect(render(song));
    SCOPED_TRACE(describe(a));
    EXPECT_EQ(a.beatsPerBar, 3);
    // Bars last 1.5 s, so 11.7 s holds seven whole ones; one may be lost.
    ASSERT_GE(a.bars.size(), 6u);
    for (size_t j = 0; j < a.bars.size(); ++j) {
        EXPECT_NEAR(a.bars[j].start, song.lead + 1.5 * j, 0.03);
        EXPECT_EQ(a.bars[j].chordCount, 1);
        EXPECT_EQ(a.bars[j].roots[0], song.loop[j % 4].root);
    }
}

// Music that starts on its downbeat (a track trimmed to it, or a file cut there) keeps its first bar: the
// beat at the very start is never found, so that bar begins before the first found beat.
TEST(ChordAnalysis, FirstBarCountsFromTheStartOfTheAudio) {
    const std::vector<Chord> cgAmF = {{0, 0}, {7, 0}, {9, 1}, {5, 0}};
    const std::vector<Chord> dmBbFC = {{2, 1}, {10, 0}, {5, 0}, {0, 0}};
    const std::vector<Chord> cFGAm = {{0, 0}, {5, 0}, {7, 0}, {9, 1}};
    struct Case {
        const char* name;
        std::vector<Chord> loop;
        double bpm;
        int beatsPerBar;
        double lead;
    } cases[] = {
        {"C G Am F, 120, 4/4, at 0 s", cgAmF, 120, 4, 0.0},
        {"C G Am F, 120, 4/4, after 0.05 s", cgAmF, 120, 4, 0.05},
        {"Dm Bb F C, 100, 4/4, at 0 s", dmBbFC, 100, 4, 0.0},
        {"Dm Bb F C, 100, 4/4, after 0.05 s", dmBbFC, 100, 4, 0.05},
        {"C G Am F, 90, 4/4, at 0 s", cgAmF, 90, 4, 0.0},
        {"C F G Am, 120, 3/4, at 0 s", cFGAm, 120, 3, 0.0},
        {"C F G Am, 100, 3/4, after 0.05 s", cFGAm, 100, 3, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Song song{c.loop};
        song.bpm = c.bpm;
        song.beatsPerBar = c.beatsPerBar;
        song.lead = c.lead;
        const double bar = c.beatsPerBar * 60.0 / c.bpm;
        const int whole = 8;
        // The extra 10 ms holds the start of a ninth bar's first stroke, so there is sound at the
        // point where the eighth bar ends. At 120 BPM in 4/4 from 0 s, that stroke starts at 16.0
        // s in a 16.01 s track.
        song.seconds = c.lead + whole * bar + 0.01;
        const vn::ChordAnalysis a = analyzeDirect(render(song));
        SCOPED_TRACE(describe(a));
        EXPECT_EQ(a.beatsPerBar, c.beatsPerBar);
        // The last bar may lose its end to the last beat that is found; every other bar is there.
        ASSERT_GE(a.bars.size(), size_t(whole - 1));
        ASSERT_LE(a.bars.size(), size_t(whole));
        // The tolerance below would accept a start slightly under zero when the lead is 0, so a
        // first bar reckoned back past the start of the audio is ruled out here.
        EXPECT_GE(a.bars[0].start, 0.0);
        for (size_t j = 0; j < a.bars.size(); ++j) {
            SCOPED_TRACE(j);
            EXPECT_NEAR(a.bars[j].start, c.lead + bar * double(j), 0.04);
            ASSERT_EQ(a.bars[j].chordCount, 1);
            EXPECT_EQ(a.bars[j].roots[0], c.loop[j % 4].root);
            EXPECT_EQ(a.bars[j].qualities[0], c.loop[j % 4].quality);
        }
    }
}

TEST(ChordAnalysis, HalfBarChangesSplitTheBar) {
    // C Am | D Bm: the change at the bar line is bigger than the one inside the bar.
    Song song{{{0, 0}, {9, 1}, {2, 0}, {11, 1}}};
    // Each chord lasts two beats, 1 s, so the loop of four spans two bars. C and Am share two
    // notes while Am and D share one, which is what marks the bar line.
    song.chordsPerBar = 2;
    song.seconds = 12;
    const vn::ChordAnalysis a = analyzeDirect(render(song));
    SCOPED_TRACE(describe(a));
    EXPECT_EQ(a.beatsPerBar, 4);
    ASSERT_GE(a.bars.size(), 5u);
    for (size_t j = 0; j < a.bars.size(); ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(a.bars[j].start, song.lead + 2.0 * j, 0.03);
        // Bar j starts at chord 2j of the endless loop: bar 3 takes indices 6 and 7, which wrap to
        // D and Bm.
        const Chord first = song.loop[(2 * j) % 4], second = song.loop[(2 * j + 1) % 4];
        ASSERT_EQ(a.bars[j].chordCount, 2);
        EXPECT_EQ(a.bars[j].roots[0], first.root);
        EXPECT_EQ(a.bars[j].qualities[0], first.quality);
        EXPECT_EQ(a.bars[j].roots[1], second.root);
        EXPECT_EQ(a.bars[j].qualities[1], second.quality);
    }
}

// A chroma with 1 at each listed pitch class and 0 elsewhere, so {0, 4, 7} is a pure C major
// triad.
vn::Chroma chroma(std::initializer_list<int> pitchClasses) {
    vn::Chroma c{};
    for (int pc : pitchClasses)
        c[pc] = 1.0f;
    return c;
}

// Straight from features, where each bar's level is exactly what the test sets.
TEST(ChordChoice, QuietBarHasNoChordWhateverItsChroma) {
    vn::Features f;
    f.rate = 11025;
    vn::ChordAnalysis a;
    a.bpm = 120;
    for (int b = 0; b < 24; ++b)
        a.beats.push_back(0.3 + 0.5 * b);
    // C and F in turn, a bar each; the third bar very soft.
    const vn::Chroma cMajor = chroma({0, 4, 7}), fMajor = chroma({5, 9, 0});
    // Frames run to 13 s so that they cover the last bar, which ends at 12.3 s.
    for (int k = 0; k * vn::kChromaHop < 13 * f.rate; ++k) {
        const double centre = (k * vn::kChromaHop + vn::kChromaSize / 2) / f.rate;
        // Rounds down rather than toward zero, so a frame centred before the first beat gets bar
        // -1 instead of joining bar 0. As -1 % 2 is nonzero, such a frame sounds as F and the
        // first bar line is a chord change too.
        const int bar = static_cast<int>(std::floor((centre - 0.3) / 2.0));
        // This bar carries the same clean C chroma as bar 0, so only its level, 0.04 against 1 or
        // about 28 dB down, can take its chord away.
        const bool quiet = bar == 2;
        f.treble.push_back(bar % 2 ? fMajor : cMajor);
        f.bass.push_back(bar % 2 ? chroma({5}) : chroma({0}));
        f.rms.push_back(quiet ? 0.04f : 1.0f);
    }
    vn::chooseChords(f, a);
    SCOPED_TRACE(describe(a));
    EXPECT_EQ(a.beatsPerBar, 4);
    // 24 beats make six bars, and the quiet one must still be listed, only without a chord.
    ASSERT_EQ(a.bars.size(), 6u);
    for (size_t j = 0; j < a.bars.size(); ++j) {
        EXPECT_NEAR(a.bars[j].start, 0.3 + 2.0 * j, 1e-9);
        EXPECT_EQ(a.bars[j].chordCount, j == 2 ? 0 : 1) << j;
    }
    // The last beat is at 0.3 + 23 * 0.5 = 11.8 s, so the final bar's end has to be reckoned one
    // beat beyond it.
    EXPECT_DOUBLE_EQ(a.bars[5].end, 12.3);
}

// An upbeat of less than a bar before the first downbeat is no bar of its own.
TEST(ChordChoice, UpbeatShorterThanABarIsNoBar) {
    vn::Features f;
    f.rate = 11025;
    vn::ChordAnalysis a;
    a.bpm = 120;
    // One beat of upbeat at 1.0 s, then bars of C and F from 1.5 s.
    for (int b = 0; b < 17; ++b)
        a.beats.push_back(1.0 + 0.5 * b);
    const vn::Chroma cMajor = chroma({0, 4, 7}), fMajor = chroma({5, 9, 0});
    for (int k = 0; k * vn::kChromaHop < 10 * f.rate; ++k) {
        const double centre = (k * vn::kChromaHop + vn::kChromaSize / 2) / f.rate;
        // The upbeat from 1.0 to 1.5 s falls in bar -1 and sounds as F, so the first change to C
        // comes at 1.5 s and marks the downbeat.
        const int bar = static_cast<int>(std::floor((centre - 1.5) / 2.0));
        f.treble.push_back(bar % 2 ? fMajor : cMajor);
        f.bass.push_back(bar % 2 ? chroma({5}) : chroma({0}));
        f.rms.push_back(1.0f);
    }
    vn::chooseChords(f, a);
    SCOPED_TRACE(describe(a));
    // The 16 beats from 1.5 to 9.0 s make four bars. A fifth entry would mean the upbeat had been
    // counted.
    ASSERT_EQ(a.bars.size(), 4u);
    EXPECT_DOUBLE_EQ(a.bars[0].start, 1.5);
}

TEST(ChordAnalysis, TrackTooShortForATempoFails) {
    Song song{kPopInC};
    // Too short at 8 s, while the 12 s songs in the other tests are analysed.
    song.seconds = 8;
    EXPECT_FALSE(analyze(render(song)));
}

TEST(ChordAnalysis, UnusableInputFails) {
    // A track known to succeed at its proper rate, so the rate is the only reason for these calls
    // to fail.
    const std::vector<int16_t>& track = popInC(); // analysable at 44.1 kHz
    for (double rate : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 0.0, -44100.0}) {
        EXPECT_FALSE(analyze(track, rate)) << rate;
    }
    EXPECT_EQ(vn_analyze_chords(nullptr, 1000, kRate, nullptr, nullptr), nullptr);
    EXPECT_EQ(vn_analyze_chords(track.data(), 0, kRate, nullptr, nullptr), nullptr);
}

struct ProgressLog {
    std::vector<float> fractions;
    // The default of -1 matches no call, so the log lets the analysis run to its end.
    int stopAt = -1; // index of the call that answers 0
    static int32_t callback(void* context, float fraction) {
        auto* log = static_cast<ProgressLog*>(context);
        log->fractions.push_back(fraction);
        // The fraction has just been added, so size - 1 is the index of this call. With stopAt 2,
        // the third call answers 0 and three fractions are logged.
        return static_cast<int>(log->fractions.size()) - 1 == log->stopAt ? 0 : 1;
    }
};

TEST(ChordAnalysis, ProgressRisesToOne) {
    ProgressLog log;
    ASSERT_TRUE(analyze(popInC(), kRate, ProgressLog::callback, &log));
    // Has to stop the test here, since the checks below index the second and the second-to-last
    // entries.
    ASSERT_GE(log.fractions.size(), 5u);
    EXPECT_FLOAT_EQ(log.fractions.front(), 0.05f);
    EXPECT_FLOAT_EQ(log.fractions[1], 0.1f);
    EXPECT_FLOAT_EQ(log.fractions[log.fractions.size() - 2], 0.92f);
    EXPECT_FLOAT_EQ(log.fractions.back(), 1.0f);
    for (size_t i = 1; i < log.fractions.size(); ++i)
        EXPECT_GE(log.fractions[i], log.fractions[i - 1]);
}

// Answering 0 stops the analysis at any call but the last.
TEST(ChordAnalysis, ProgressAnsweringZeroStopsIt) {
    // A full run first counts the calls, so the stops below can be placed relative to the last
    // one.
    ProgressLog full;
    analyze(popInC(), kRate, ProgressLog::callback, &full);
    const int calls = static_cast<int>(full.fractions.size());
    // The first call, one in the middle, and the last call whose answer still counts.
    for (int stop : {0, 2, calls - 2}) {
        ProgressLog log;
        log.stopAt = stop;
        EXPECT_FALSE(analyze(popInC(), kRate, ProgressLog::callback, &log)) << "stop at call " << stop;
        // A stop at index 2 must leave exactly three logged calls.
        EXPECT_EQ(static_cast<int>(log.fractions.size()), stop + 1) << "called on after the stop";
    }
    ProgressLog last;
    // The answer to the final call comes too late to cancel, so the result must still be complete.
    last.stopAt = calls - 1;
    const Analysis a = analyze(popInC(), kRate, ProgressLog::callback, &last);
    ASSERT_TRUE(a);
    EXPECT_GE(vn_chord_analysis_bar_count(a.handle.get()), 9);
}

TEST(ChordAnalysis, BarOutsideTheListIsZeroed) {
    const Analysis a = analyze(popInC());
    ASSERT_TRUE(a);
    const int count = vn_chord_analysis_bar_count(a.handle.get());
    for (int index : {-1, count}) {
        vn_chord_bar bar;
        // Fills the struct with a nonzero pattern, so a field the call leaves untouched shows up
        // below.
        std::memset(&bar, 0x5a, sizeof bar);
        vn_chord_analysis_bar(a.handle.get(), index, &bar);
        EXPECT_EQ(bar.start, 0.0);
        EXPECT_EQ(bar.end, 0.0);
        EXPECT_EQ(bar.chordCount, 0);
        // The OR is zero only if all four values are.
        EXPECT_EQ(bar.roots[0] | bar.roots[1] | bar.qualities[0] | bar.qualities[1], 0);
    }
    // Destroying a null handle must be accepted.
    vn_chord_analysis_destroy(nullptr);
}

TEST(ChordTemplates, CMajorWeighsItsTonesAndOvertones) {
    const std::vector<vn::Template>& all = vn::templates();
    ASSERT_EQ(all.size(), 60u);
    // Templates are ordered by quality, then root: index = 12 * quality + root, five qualities in
    // all. The score lookups below rely on this.
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(all[i].root, i % 12);
        EXPECT_EQ(all[i].quality, i / 12);
    }
    const vn::Chroma& w = all[0].weights;
    // Recovers the scale factor from the root's weight, so the table can hold the unscaled
    // numbers.
    const float unit = w[0] / 1.75f; // weights are scaled to unit length
    // The weights outside the triad sit on overtones of its notes: D is the third harmonic of G, G
    // sharp the fifth of E, and B the third of E and the fifth of G.
    const float want[12] = {1.75f, 0, 0.33f, 0, 1.90f, 0, 0, 2.08f, 0.15f, 0, 0, 0.48f};
    for (int pc = 0; pc < 12; ++pc)
        EXPECT_NEAR(w[pc], want[pc] * unit, 1e-5f) << pc;

    const std::vector<float> scores = vn::chordScores(chroma({0, 4, 7}), chroma({0}));
    EXPECT_NEAR(scores[0], 1.10f, 0.01f);      // C
    EXPECT_NEAR(scores[2 * 12], 0.91f, 0.01f); // C7
    EXPECT_NEAR(scores[3 * 12], 0.86f, 0.01f); // Cmaj7
    // Index 0 is C major, which must beat the sevenths that contain the same triad.
    EXPECT_EQ(std::max_element(scores.begin(), scores.end()) - scores.begin(), 0);

    // Equal energy in every pitch class must not look like a chord. A plain cosine with the C
    // major template would already give about 0.57, over the bound.
    vn::Chroma flat;
    flat.fill(0.4f);
    for (float s : vn::chordScores(flat, chroma({0})))
        EXPECT_LT(s, 0.5f);
}

TEST(ChordTemplates, KeySpelling) {
    const float major[12] = {6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f,
                             2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f};
    const float minor[12] = {6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f,
                             2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f};
    // Turns a profile, listed by semitones above the tonic, into a chroma by pitch class. For A
    // minor (tonic 9), entry 3 lands on (9 + 3) % 12 = 0, which is C.
    const auto key = [](const float* profile, int tonic) {
        vn::Chroma c{};
        for (int i = 0; i < 12; ++i)
            c[(tonic + i) % 12] = profile[i];
        return c;
    };
    EXPECT_FALSE(vn::prefersFlats(key(minor, 9))); // A minor
    EXPECT_TRUE(vn::prefersFlats(key(minor, 2)));  // D minor
    EXPECT_TRUE(vn::prefersFlats(key(major, 5)));  // F major
    EXPECT_FALSE(vn::prefersFlats(key(major, 7))); // G major
    EXPECT_TRUE(vn::prefersFlats(key(major, 10))); // B flat major
}

} // namespace

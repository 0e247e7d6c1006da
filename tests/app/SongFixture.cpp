/*
 * Synthesises a four-chord song from decaying sine tones and writes it as a 16-bit stereo WAV. The
 * song is built beat by beat in two float planes, one for each channel; notes and clicks are added
 * to what is already there, so ringing notes overlap. Folding to mono comes after the last note,
 * and the file is written from the finished planes. Nothing is random, so the same settings give
 * the same samples.
 */
#include "SongFixture.h"

#include "track/WavWriter.h"

#include <array>
#include <cmath>
#include <vector>

namespace fixtures {
namespace {

// Equal temperament around note 69 at 440 Hz: twelve steps down, 57 gives 220 Hz.
double hz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A plucked note: a few harmonics under a decaying envelope, added into `out` from `start`.
void pluck(std::vector<float>& out, int rate, double start, int midi, double level, double decay) {
    const auto first = static_cast<size_t>(start * rate);
    // Four decay times, by which the envelope is down to about 2%. A decay of 0.35 s rings for 1.4
    // s, across more than two beats.
    const auto length = static_cast<size_t>(decay * 4 * rate);
    const double w = 2 * M_PI * hz(midi) / rate;
    // The second condition cuts off a note that would ring past the end of the song.
    for (size_t i = 0; i < length && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The last factor ramps the level up over the first 2 ms, so the note has no abrupt start.
        const double envelope = level * std::exp(-t / decay) * std::min(1.0, t * 500);
        const double x = std::sin(w * i) + 0.5 * std::sin(2 * w * i) + 0.25 * std::sin(3 * w * i);
        out[first + i] += static_cast<float>(envelope * x);
    }
}

// A short, bright tick.
void click(std::vector<float>& out, int rate, double start, double level) {
    const auto first = static_cast<size_t>(start * rate);
    const auto length = static_cast<size_t>(0.02 * rate);
    const double w = 2 * M_PI * 2000 / rate;
    for (size_t i = 0; i < length && first + i < out.size(); ++i)
        out[first + i] +=
            static_cast<float>(level * std::exp(-static_cast<double>(i) / (0.004 * rate)) * std::sin(w * i));
}

} // namespace

bool writeStrummedSong(const QString& path, const StrummedSong& song) {
    const auto frames = static_cast<size_t>(song.seconds * song.rate);
    std::vector<std::vector<float>> planes(2, std::vector<float>(frames, 0.0f));
    // Voicings from the low string up, and the chord tones the lead line walks through.
    struct Chord {
        std::array<int, 5> notes;
        std::array<int, 4> lead;
    };
    const std::array<Chord, 4> chords = {{
        {{48, 52, 55, 60, 64}, {72, 76, 79, 76}}, // C
        {{45, 52, 57, 60, 64}, {69, 72, 76, 72}}, // Am
        {{41, 48, 53, 57, 60}, {69, 72, 77, 72}}, // F
        {{43, 47, 50, 55, 59}, {67, 71, 74, 71}}, // G
    }};
    // Rounded down: 30 s gives (30 - 0.3) / 0.6 = 49.5, so 49 beats, the last at 29.1 s. With 0
    // beats the planes keep their zeros.
    const int beats = song.silent ? 0 : static_cast<int>((song.seconds - kSongStart) / kSongBeat);
    for (int b = 0; b < beats; ++b) {
        const double at = kSongStart + b * kSongBeat;
        // The chord changes every four beats and the cycle repeats after 16: beat 17 is in bar 4,
        // which is C again.
        const Chord& chord = chords[static_cast<size_t>((b / 4) % 4)];
        // Down strums on the beat, the strings 8 ms apart; the right guitar a little later and softer.
        for (size_t s = 0; s < chord.notes.size(); ++s) {
            const double low = s == 0 ? 0.09 : 0.06;
            pluck(planes[0], song.rate, at + 0.008 * s, chord.notes[s], low, 0.35);
            // The right guitar plays the same strings an octave higher.
            pluck(planes[1], song.rate, at + 0.012 + 0.008 * s, chord.notes[s] + 12, low * 0.6, 0.3);
        }
        // Adding identical samples to both planes is what places the click and the lead in the
        // centre.
        for (auto& plane : planes) {
            click(plane, song.rate, at, b % 4 == 0 ? 0.12 : 0.08);
            // The lead falls halfway between beats, 0.3 s after the strum.
            pluck(plane, song.rate, at + 0.3, chord.lead[static_cast<size_t>(b % 4)], 0.05, 0.2);
        }
    }
    if (song.mono)
        for (size_t i = 0; i < frames; ++i)
            planes[0][i] = planes[1][i] = 0.5f * (planes[0][i] + planes[1][i]);

    fv::WavWriter writer(path, song.rate, 2, 16);
    if (writer.openError()) return false;
    // Both calls return something that tests true on failure; finish() is reached only when the
    // write succeeded.
    return !writer.write(planes, static_cast<int>(frames)) && !writer.finish();
}

} // namespace fixtures

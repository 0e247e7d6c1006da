/*
 * Keeps a sample counter and a grid of beat times, and synthesises a click from each beat. The
 * control thread stores settings and bumps `generation` to ask for a restart; `process` notices
 * the new number and resets the counters itself, so they have a single writer while audio runs.
 * Each slice is cut at the beats inside it, with `startBeat` setting up the click and scheduling
 * the next beat. Beat and phase go back through atomics for `status`.
 */
#include "play/Metronome.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>

namespace vn {
namespace {

constexpr double kClickSeconds = 0.035;
constexpr double kAccentHz = 1760.0;
constexpr double kBeatHz = 1175.0;
// The envelope falls by e^-6 (about 52 dB) over the click.
constexpr double kDecay = 6.0;

// Samples from a segment's first beat to its beat m.
double beatOffset(int64_t m, double rate, double bpm) {
    // At 48000 Hz and 90 bpm one beat is 32000 samples.
    return static_cast<double>(m) * 60.0 * rate / bpm;
}

} // namespace

void Metronome::setSampleRate(double rate) {
    if (std::isfinite(rate) && rate > 0.0) sampleRate = rate;
}

void Metronome::configure(int32_t beats, bool sounds, double tempo, float gain) {
    beatsPerBar.store(std::clamp(beats, 1, kMaxBeatsPerBar), std::memory_order_relaxed);
    audible.store(sounds, std::memory_order_relaxed);
    // NaN has to be caught first because `std::clamp` would pass it through; infinities are
    // clamped to the limits.
    if (!std::isnan(tempo)) bpm.store(std::clamp(tempo, kMinBpm, kMaxBpm), std::memory_order_relaxed);
    if (!std::isnan(gain)) level.store(std::clamp(gain, 0.0f, 1.0f), std::memory_order_relaxed);
}

void Metronome::start() {
    generation.fetch_add(1, std::memory_order_relaxed);
    // Release: a slice that sees the click running also sees the new generation.
    running.store(true, std::memory_order_release);
}

void Metronome::stop() {
    running.store(false, std::memory_order_relaxed);
}

vn_click_status Metronome::status() const {
    vn_click_status s{};
    s.running = running.load(std::memory_order_relaxed) ? 1 : 0;
    // The last beat number stays stored after `stop`, so a stopped click reports -1 here instead.
    s.beat = s.running ? beat.load(std::memory_order_relaxed) : -1;
    s.beatPhase = beatPhase.load(std::memory_order_relaxed);
    s.bpm = bpm.load(std::memory_order_relaxed);
    return s;
}

void Metronome::startBeat(double bpmNow) {
    count += 1;
    beat.store(count, std::memory_order_relaxed);
    length = remaining = static_cast<int32_t>(kClickSeconds * sampleRate);
    const int32_t bar = std::max(beatsPerBar.load(std::memory_order_relaxed), 1);
    // The accent follows the count since the restart, so a change of beats per bar regroups the
    // whole count: beat 8 is accented in four, beat 9 in three.
    step = 2.0 * kPi * (count % bar == 0 ? kAccentHz : kBeatHz) / sampleRate;

    // A new tempo counts from this beat on; the beat already scheduled keeps its time.
    if (bpmNow != segmentBpm || sampleRate != segmentRate) {
        // `t` is the exact time of the beat now starting, relative to the old anchor. Carrying its
        // fraction into the new segment keeps the rounding of `ceil` out of later beats.
        double t = anchorFraction;
        if (segmentBpm > 0.0) t += beatOffset(segmentBeats, segmentRate, segmentBpm);
        const double whole = std::floor(t);
        anchorSample += static_cast<int64_t>(whole);
        anchorFraction = t - whole;
        segmentBeats = 0;
        segmentBpm = bpmNow;
        segmentRate = sampleRate;
    }
    segmentBeats += 1;
    // At 48000 Hz and 130 bpm a beat is 22153.85 samples. Beat 7 lands on 155077, where adding a
    // rounded 22154 seven times would give 155078.
    const double until = std::ceil(anchorFraction + beatOffset(segmentBeats, segmentRate, segmentBpm));
    // The next beat is at least one sample ahead, so each run in `process` has a positive length
    // and its loop ends.
    nextBeat = std::max(anchorSample + static_cast<int64_t>(until), sampleIndex + 1);
}

void Metronome::process(float* left, float* right, int32_t n) {
    const bool on = running.load(std::memory_order_acquire);
    const int32_t gen = generation.load(std::memory_order_relaxed);
    if (gen != seenGeneration) {
        seenGeneration = gen;
        count = -1;
        // With both the index and the next beat at 0, the first sample processed starts beat 0.
        sampleIndex = nextBeat = anchorSample = segmentBeats = 0;
        anchorFraction = segmentBpm = segmentRate = 0.0;
        remaining = 0;
        beat.store(-1, std::memory_order_relaxed);
    }
    if (!on) return;

    const double bpmNow = bpm.load(std::memory_order_relaxed);
    const bool sounds = audible.load(std::memory_order_relaxed);
    const double gain = level.load(std::memory_order_relaxed);

    for (int32_t i = 0; i < n;) {
        if (sampleIndex >= nextBeat) startBeat(bpmNow);
        const int32_t run = static_cast<int32_t>(std::min<int64_t>(n - i, nextBeat - sampleIndex));
        const int32_t sounding = std::min(run, remaining);
        if (sounds) {
            // Resumes a click that spans slices: at 48000 Hz it lasts 1680 samples, so after a
            // slice of 512 the next one continues at sample 512.
            const int32_t k0 = length - remaining;
            for (int32_t j = 0; j < sounding; ++j) {
                const double k = k0 + j;
                const float v =
                    static_cast<float>(std::sin(k * step) * std::exp(-kDecay * k / length) * gain);
                left[i + j] += v;
                right[i + j] += v;
            }
        }
        // Counted down even when muted, so a click made audible halfway joins at its proper place.
        remaining -= sounding;
        i += run;
        sampleIndex += run;
    }

    // The phase is measured against the spacing of the beat in progress, so a tempo change inside a
    // beat keeps it within 0..1.
    const double spb = 60.0 * (segmentBpm > 0.0 ? segmentRate / segmentBpm : sampleRate / bpmNow);
    double untilNext = static_cast<double>(anchorSample - sampleIndex) + anchorFraction;
    if (segmentBpm > 0.0) untilNext += beatOffset(segmentBeats, segmentRate, segmentBpm);
    // At 32000 samples per beat with 24000 still to go, the phase is 0.25.
    beatPhase.store(1.0 - std::max(untilNext, 0.0) / spb, std::memory_order_relaxed);
}

} // namespace vn

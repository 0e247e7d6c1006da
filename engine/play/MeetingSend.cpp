/*
 * Mixes voice, rig and test tone into the send one sample at a time, limits the result and records
 * peaks. The host writes targets and a tone count into atomics; `beginCycle` copies them, so all
 * slices of a cycle work from the same values. `process` then runs for each slice, and `endCycle`
 * writes the remaining tone count back.
 */
#include "MeetingSend.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>

namespace vn {
namespace {

// Each sample closes 0.2 % of the remaining gap, so after 500 samples about 37 % of a gain change
// is left.
constexpr float kSmoothing = 0.002f; // per sample, towards the host's gains
constexpr float kCeiling = 0.89f;
constexpr float kRelease = 0.0005f;   // per sample, back towards unity
constexpr double kFirstSeconds = 0.6; // 440 Hz, then 659.26 Hz for the rest of the second
constexpr double kEdgeSeconds = 0.015;
constexpr float kToneAmplitude = 0.25f;
constexpr double kTwoPi = 2.0 * kPi;

} // namespace

void MeetingSend::prepare(double sampleRate) {
    rate_ = sampleRate;
    voiceNow_ = voiceTarget_.load(std::memory_order_relaxed);
    rigNow_ = rigTarget_.load(std::memory_order_relaxed);
    limiter_.prepare(kCeiling, kRelease);
    toneRemaining_.store(0);
}

void MeetingSend::setLevels(float voice, float rig) {
    // Negative gains become 0, which rules out inverting the signal.
    if (std::isfinite(voice)) voiceTarget_.store(std::max(voice, 0.0f), std::memory_order_relaxed);
    if (std::isfinite(rig)) rigTarget_.store(std::max(rig, 0.0f), std::memory_order_relaxed);
}

void MeetingSend::startTone() {
    toneRemaining_.store(static_cast<int32_t>(std::trunc(rate_)));
}

void MeetingSend::beginCycle() {
    voiceCycle_ = voiceTarget_.load(std::memory_order_relaxed);
    rigCycle_ = rigTarget_.load(std::memory_order_relaxed);
    // The starting count is kept beside the running one because `endCycle` needs it to detect a
    // restart.
    toneStart_ = toneRemaining_.load(std::memory_order_relaxed);
    toneCount_ = toneStart_;
    voicePeak_ = rigPeak_ = sendPeak_ = 0.0f;
}

// The next tone sample while the count lasts, 0 after: two notes with 15 ms edges.
float MeetingSend::nextTone() {
    if (toneCount_ <= 0) return 0.0f;
    // Time follows from the countdown: at 48000 Hz a count of 48000 gives 0 s, and 19200 gives 0.6
    // s, where the second note begins.
    const double t = (std::trunc(rate_) - toneCount_) / rate_;
    const bool first = t < kFirstSeconds;
    const double frequency = first ? 440.0 : 659.26;
    const double noteTime = first ? t : t - kFirstSeconds;
    const double noteLength = first ? kFirstSeconds : 1.0 - kFirstSeconds;
    const double envelope = std::clamp(std::min(noteLength - noteTime, noteTime) / kEdgeSeconds, 0.0, 1.0);
    // The phase carries on from one note to the next; only the frequency changes.
    tonePhase_ += kTwoPi * frequency / rate_;
    if (tonePhase_ > kTwoPi) tonePhase_ -= kTwoPi;
    --toneCount_;
    return static_cast<float>(std::sin(tonePhase_) * envelope) * kToneAmplitude;
}

void MeetingSend::process(const float* voice, float* left, float* right, float* mainLeft, float* mainRight,
                          float toneGain, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        voiceNow_ += (voiceCycle_ - voiceNow_) * kSmoothing;
        rigNow_ += (rigCycle_ - rigNow_) * kSmoothing;
        const float v = voice ? voice[i] * voiceNow_ : 0.0f;
        const float tone = nextTone();
        const float rigLeft = left[i] * rigNow_;
        const float rigRight = right[i] * rigNow_;
        float outLeft = v + tone + rigLeft;
        float outRight = v + tone + rigRight;
        // A non-finite mix is silenced before it can reach the limiter's gain.
        if (std::isfinite(outLeft) && std::isfinite(outRight)) {
            limiter_.process(outLeft, outRight);
        } else {
            outLeft = outRight = 0.0f;
        }
        left[i] = outLeft;
        right[i] = outRight;
        if (tone != 0.0f) {
            mainLeft[i] += tone * toneGain;
            mainRight[i] += tone * toneGain;
        }
        // `std::max` returns its first argument when the second is NaN, so keeping the running
        // peak first stops a NaN from sticking in it.
        voicePeak_ = std::max(voicePeak_, std::fabs(v));
        rigPeak_ = std::max(rigPeak_, std::max(std::fabs(rigLeft), std::fabs(rigRight)));
        sendPeak_ = std::max(sendPeak_, std::max(std::fabs(outLeft), std::fabs(outRight)));
    }
}

void MeetingSend::endCycle() {
    if (toneStart_ <= 0) return;
    int32_t expected = toneStart_;
    // The exchange succeeds only while the atomic still holds the count this cycle began with, so
    // a count stored by `startTone` in between is not overwritten.
    toneRemaining_.compare_exchange_strong(expected, toneCount_, std::memory_order_relaxed);
}

} // namespace vn

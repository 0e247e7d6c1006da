#include "play/BackingTrack.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace vn {
namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;

// Quality factors of four sections that together make an eighth-order Butterworth low-pass.
constexpr double kButterworthQ[4] = {0.5098, 0.6013, 0.9, 2.5629};

// Four-point Catmull-Rom cubic between y0 (t = 0) and y1 (t = 1).
inline float cubic(float ym1, float y0, float y1, float y2, float t) {
    return y0 + t * (0.5f * (y1 - ym1) + t * (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2 +
                                              t * (0.5f * (y2 - ym1) + 1.5f * (y0 - y1))));
}

inline int64_t clampFrame(int64_t i, int64_t last) {
    return i < 0 ? 0 : (i > last ? last : i);
}

// out[j] = mean of left + right over `step` frames from first + j * step, scaled to about -1..1.
void monoMix(const TrackData& t, int64_t first, int32_t count, int32_t step, float* out) {
    const int16_t* x = t.samples;
    const int64_t last = t.frames - 1;
    const double scale = 1.0 / (step * 65536.0);
    for (int32_t j = 0; j < count; ++j) {
        int32_t sum = 0;
        const int64_t base = first + static_cast<int64_t>(j) * step;
        for (int32_t q = 0; q < step; ++q) {
            const int64_t i = clampFrame(base + q, last);
            sum += x[2 * i] + x[2 * i + 1];
        }
        out[j] = static_cast<float>(sum * scale);
    }
}

// Dot product of a and b and energy of b over n values. Two groups of four independent lanes: the
// compiler keeps each group in one vector register without having to reassociate a single float sum.
void dotAndEnergy(const float* a, const float* b, int32_t n, float& dot, float& energy) {
    float d0[4] = {}, e0[4] = {}, d1[4] = {}, e1[4] = {};
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (int j = 0; j < 4; ++j) {
            d0[j] += a[i + j] * b[i + j];
            e0[j] += b[i + j] * b[i + j];
        }
        for (int j = 0; j < 4; ++j) {
            d1[j] += a[i + 4 + j] * b[i + 4 + j];
            e1[j] += b[i + 4 + j] * b[i + 4 + j];
        }
    }
    float ds = 0, es = 0;
    for (int j = 0; j < 4; ++j) {
        ds += d0[j] + d1[j];
        es += e0[j] + e1[j];
    }
    for (; i < n; ++i) {
        ds += a[i] * b[i];
        es += b[i] * b[i];
    }
    dot = ds;
    energy = es;
}

// The offset into candidates whose `length` values best match reference, by correlation normalised by
// the candidate's energy. The earliest offset wins a tie.
int32_t bestMatch(const float* reference, const float* candidates, int32_t length, int32_t count) {
    double best = -1e30;
    int32_t bestOffset = 0;
    for (int32_t o = 0; o < count; ++o) {
        float dot, energy;
        dotAndEnergy(reference, candidates + o, length, dot, energy);
        const double score = dot / std::sqrt(static_cast<double>(energy) + 1e-9);
        if (score > best) {
            best = score;
            bestOffset = o;
        }
    }
    return bestOffset;
}

} // namespace

int32_t TrackData::hopFor(double rate) {
    // The cap only keeps the frame arithmetic in range for absurd rates.
    const double frames = std::min(std::trunc(rate * 0.025), 16777216.0);
    const int32_t hop = static_cast<int32_t>(frames) / 8 * 8;
    return std::max(64, hop);
}

BackingTrack::BackingTrack() = default;

BackingTrack::~BackingTrack() {
    delete current_;
    delete pending_.load();
    delete retired_.load();
}

// ---- Control thread ---------------------------------------------------------------------------------

void BackingTrack::setEngineRate(double rate) {
    if (std::isfinite(rate) && rate > 0) engineRate_.store(rate, std::memory_order_relaxed);
}

namespace {

bool usable(const int16_t* samples, int64_t frames, double rate) {
    return samples && frames > 0 && std::isfinite(rate) && rate > 0;
}

// The stretch's buffers, sized for the track's rate. False when they can't be had.
bool prepare(TrackData& t, double rate) {
    try {
        t.rate = rate;
        t.hop = TrackData::hopFor(rate);
        const int32_t hop = t.hop;
        t.window.resize(2 * static_cast<size_t>(hop));
        for (int32_t i = 0; i < 2 * hop; ++i)
            t.window[i] = static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / hop));
        t.output.assign(2 * static_cast<size_t>(hop) + 6, 0.0f);
        t.reference.assign(hop, 0.0f);
        t.candidates.assign(2 * static_cast<size_t>(hop) + 16, 0.0f);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

// Back to the empty track, its buffers given up: what a load too big to hold publishes, rather than let
// the failure cross the C interface.
void empty(TrackData& t) {
    t.samples = nullptr;
    std::vector<int16_t>().swap(t.owned);
    t.frames = 0;
    t.rate = 44100;
    t.hop = 0;
    std::vector<float>().swap(t.window);
    std::vector<float>().swap(t.output);
    std::vector<float>().swap(t.reference);
    std::vector<float>().swap(t.candidates);
}

} // namespace

TrackData::~TrackData() {
    if (release) release(releaseContext);
}

void BackingTrack::load(const int16_t* samples, int64_t frames, double rate, bool swap, bool play) {
    auto* t = new TrackData;
    t->swap = swap;
    t->play = play;
    if (usable(samples, frames, rate)) {
        bool copied = false;
        try {
            t->owned.assign(samples, samples + 2 * frames);
            copied = true;
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
        if (copied && prepare(*t, rate)) {
            t->samples = t->owned.data();
            t->frames = frames;
        } else {
            empty(*t);
        }
    }
    publish(t);
}

void BackingTrack::loadShared(const int16_t* samples, int64_t frames, double rate, bool swap, bool play,
                              vn_release_fn release, void* context) {
    auto* t = new TrackData;
    t->swap = swap;
    t->play = play;
    t->release = release;
    t->releaseContext = context;
    if (usable(samples, frames, rate) && prepare(*t, rate)) {
        t->samples = samples;
        t->frames = frames;
    } else {
        empty(*t);
        // Nothing of the host's is held: it has its samples back at once.
        t->release = nullptr;
        if (release) release(context);
    }
    publish(t);
}

void BackingTrack::publish(TrackData* t) {
    // A restart that was never taken still stands when a swap replaces it unheard.
    const bool sameAudio = t->swap && t->frames == loadedFrames_ && t->rate == loadedRate_;
    loadRestarts_ = !sameAudio || (loadRestarts_ && pending_.load(std::memory_order_acquire));
    loadedFrames_ = t->frames;
    loadedRate_ = t->rate;
    collectGarbage();
    // A track still pending was never heard; the new one replaces it.
    delete pending_.exchange(t, std::memory_order_acq_rel);
}

void BackingTrack::collectGarbage() {
    delete retired_.exchange(nullptr, std::memory_order_acq_rel);
}

void BackingTrack::setSpeed(float speed) {
    if (std::isfinite(speed)) speed_.store(std::clamp(speed, 0.5f, 1.0f), std::memory_order_relaxed);
}

void BackingTrack::setPitch(float semitones) {
    if (std::isfinite(semitones))
        pitch_.store(std::clamp(semitones, -12.0f, 12.0f), std::memory_order_relaxed);
}

void BackingTrack::setRegion(double start, double end) {
    regionStart_.store(start > 0 ? start : 0.0, std::memory_order_relaxed);
    regionEnd_.store(end > start ? end : 0.0, std::memory_order_relaxed);
}

void BackingTrack::seek(double seconds) {
    if (seconds >= 0) pendingSeek_.store(seconds, std::memory_order_relaxed);
}

vn_track_status BackingTrack::status() const {
    vn_track_status s{};
    const double duration = durationSeconds_.load(std::memory_order_relaxed);
    s.loaded = duration > 0;
    s.playing = playing_.load(std::memory_order_relaxed);
    s.looping = looping_.load(std::memory_order_relaxed);
    s.position = positionSeconds_.load(std::memory_order_relaxed);
    s.duration = duration;
    s.speed = speed_.load(std::memory_order_relaxed);
    s.pitch = pitch_.load(std::memory_order_relaxed);
    s.regionStart = regionStart_.load(std::memory_order_relaxed);
    s.regionEnd = regionEnd_.load(std::memory_order_relaxed);
    return s;
}

vn_track_status BackingTrack::idleStatus() const {
    vn_track_status s = status();
    const bool loaded = loadedFrames_ > 3;
    s.loaded = loaded;
    s.playing = false;
    s.duration = loaded ? static_cast<double>(loadedFrames_) / loadedRate_ : 0.0;
    const double last = loaded ? static_cast<double>(loadedFrames_ - 1) / loadedRate_ : 0.0;
    const double seek = pendingSeek_.load(std::memory_order_relaxed);
    if (seek >= 0)
        s.position = seek;
    else if (loadRestarts_ && pending_.load(std::memory_order_acquire))
        s.position = 0;
    s.position = std::min(s.position, last);
    return s;
}

// ---- Real-time thread -------------------------------------------------------------------------------

void BackingTrack::handOver() {
    // While the last replaced track has not been collected, a new one waits in pending.
    if (!pending_.load(std::memory_order_relaxed) || retired_.load(std::memory_order_acquire)) return;
    TrackData* t = pending_.exchange(nullptr, std::memory_order_acq_rel);
    if (!t) return;
    TrackData* old = current_;
    current_ = t;
    retired_.store(old, std::memory_order_release);
    if (t->swap && old && old->frames == t->frames && old->rate == t->rate) {
        // The same audio in another mix: carry on where we were.
        if (stretching_) resetStretch();
        return;
    }
    position_ = 0;
    stretching_ = false;
    playing_.store(t->play && t->frames >= 4, std::memory_order_relaxed);
}

void BackingTrack::process(float* left, float* right, int32_t n, float gain) {
    handOver();
    const TrackData* t = current_;
    if (!t || t->frames <= 3) {
        durationSeconds_.store(0, std::memory_order_relaxed);
        return;
    }
    const double rate = t->rate;
    const double lastFrame = static_cast<double>(t->frames - 1);

    const float s = std::clamp(speed_.load(std::memory_order_relaxed), 0.5f, 1.0f);
    const float p = std::clamp(pitch_.load(std::memory_order_relaxed), -12.0f, 12.0f);
    const bool shifted = std::fabs(p) > 0.005f;
    const double f = shifted ? std::exp2(p / 12.0) : 1.0;
    const bool wanted = shifted || s < 0.999f;

    const double seek = pendingSeek_.exchange(-1.0, std::memory_order_relaxed);
    const bool seeked = seek >= 0;
    if (seeked) position_ = std::min(lastFrame, seek * rate);
    if ((wanted && seeked) || wanted != stretching_) {
        stretching_ = wanted;
        if (wanted) resetStretch();
    }

    // The A-B region counts when it lasts at least 50 ms and starts before the last frame.
    const double a = regionStart_.load(std::memory_order_relaxed) * rate;
    const double b = regionEnd_.load(std::memory_order_relaxed) * rate;
    const bool region = a + 0.05 * rate < b && a < lastFrame;
    Loop loop;
    loop.start = region ? a : 0.0;
    loop.end = region ? std::min(lastFrame, b) : lastFrame;
    loop.length = std::max(1.0, loop.end - loop.start);

    if (playing_.load(std::memory_order_relaxed)) {
        const bool looping = looping_.load(std::memory_order_relaxed);
        // Track frames (or stretch-output frames) per output frame.
        const double m = rate / engineRate_.load(std::memory_order_relaxed) * f;
        // Reading the stretch output faster than one frame per frame folds its top octave down.
        updateAntiAlias(stretching_ && m > 1.02 ? 0.4 / m : 0.0);
        if (stretching_)
            renderStretched(*t, left, right, n, gain, m, s / f, loop, looping);
        else
            renderDirect(*t, left, right, n, gain, m, loop, looping);
    }

    positionSeconds_.store(position_ / rate, std::memory_order_relaxed);
    durationSeconds_.store(static_cast<double>(t->frames) / rate, std::memory_order_relaxed);
}

void BackingTrack::updateAntiAlias(double ratio) {
    if (std::fabs(ratio - cutoffRatio_) <= 0.0001) return;
    const double previous = cutoffRatio_;
    cutoffRatio_ = ratio;
    if (ratio <= 0) return; // bypassed; the design stays for the next time
    const double rate = current_->rate;
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            filters_[4 * c + k].lowpass(rate, ratio * rate, kButterworthQ[k]);
    if (previous == 0)
        for (Biquad& section : filters_)
            section.reset();
}

void BackingTrack::renderDirect(const TrackData& t, float* left, float* right, int32_t n, float gain,
                                double step, const Loop& loop, bool looping) {
    const int16_t* x = t.samples;
    const int64_t last = t.frames - 1;
    for (int32_t i = 0; i < n; ++i) {
        const int64_t k = static_cast<int64_t>(position_);
        const float frac = static_cast<float>(position_ - static_cast<double>(k));
        const int64_t i0 = 2 * clampFrame(k - 1, last), i1 = 2 * clampFrame(k, last);
        const int64_t i2 = 2 * clampFrame(k + 1, last), i3 = 2 * clampFrame(k + 2, last);
        left[i] += gain * kSampleScale * cubic(x[i0], x[i1], x[i2], x[i3], frac);
        right[i] += gain * kSampleScale * cubic(x[i0 + 1], x[i1 + 1], x[i2 + 1], x[i3 + 1], frac);
        position_ += step;
        if (position_ >= loop.end) {
            if (looping) {
                position_ = loop.start + std::fmod(position_ - loop.end, loop.length);
            } else {
                position_ = loop.start;
                playing_.store(false, std::memory_order_relaxed);
                return;
            }
        }
    }
}

void BackingTrack::renderStretched(const TrackData& t, float* left, float* right, int32_t n, float gain,
                                   double step, double grainStep, const Loop& loop, bool looping) {
    const double hop = t.hop;
    const float* out = t.output.data();
    for (int32_t i = 0; i < n; ++i) {
        while (readPosition_ >= hop + 1) {
            if (position_ >= loop.end) {
                if (looping) {
                    position_ = loop.start + std::fmod(position_ - loop.end, loop.length);
                } else {
                    position_ = loop.start;
                    playing_.store(false, std::memory_order_relaxed);
                    resetStretch();
                    return;
                }
            }
            stretchHop(grainStep);
            readPosition_ -= hop;
        }
        // 1 <= readPosition < hop + 1, so frames k - 1 .. k + 2 lie inside the buffer.
        const int32_t k = static_cast<int32_t>(readPosition_);
        const float frac = static_cast<float>(readPosition_ - k);
        const float* o = out + 2 * (k - 1);
        left[i] += gain * cubic(o[0], o[2], o[4], o[6], frac);
        right[i] += gain * cubic(o[1], o[3], o[5], o[7], frac);
        readPosition_ += step;
    }
}

void BackingTrack::resetStretch() {
    TrackData& t = *current_;
    std::fill(t.output.begin(), t.output.end(), 0.0f);
    // The next grain's tail is then the natural continuation at the position.
    grainStart_ = static_cast<int64_t>(position_) - t.hop;
    readPosition_ = t.hop + 1.0;
    for (Biquad& section : filters_)
        section.reset();
}

void BackingTrack::stretchHop(double step) {
    TrackData& t = *current_;
    const int32_t hop = t.hop;
    float* out = t.output.data();
    // The last three frames of the previous hop become the history for the cubic read.
    std::copy(out + 2 * hop, out + 2 * hop + 6, out);

    const int64_t start = bestStart(static_cast<int64_t>(position_));
    const int16_t* x = t.samples;
    const float* w = t.window.data();
    const int64_t last = t.frames - 1;
    const bool filtered = cutoffRatio_ > 0;
    for (int32_t i = 0; i < hop; ++i) {
        // The falling half of the previous grain over the rising half of the new one.
        const int64_t tail = 2 * clampFrame(grainStart_ + hop + i, last);
        const int64_t head = 2 * clampFrame(start + i, last);
        const float fall = w[hop + i], rise = w[i];
        float l = (x[tail] * fall + x[head] * rise) * kSampleScale;
        float r = (x[tail + 1] * fall + x[head + 1] * rise) * kSampleScale;
        if (filtered) {
            for (int k = 0; k < 4; ++k) {
                l = filters_[k].process(l);
                r = filters_[4 + k].process(r);
            }
        }
        out[2 * (3 + i)] = l;
        out[2 * (3 + i) + 1] = r;
    }
    grainStart_ = start;
    position_ += step * hop;
}

int64_t BackingTrack::bestStart(int64_t target) {
    TrackData& t = *current_;
    const int32_t hop = t.hop, half = hop / 2, quarter = hop / 4;
    float* reference = t.reference.data();
    float* candidates = t.candidates.data();
    const int64_t continuation = grainStart_ + hop;

    // Coarse: every fourth frame from target - half to target + half, on four-frame means.
    monoMix(t, continuation, quarter, 4, reference);
    monoMix(t, target - half, (hop + 2 * half) / 4, 4, candidates);
    const int32_t k = bestMatch(reference, candidates, quarter, quarter + 1);

    // Fine: -3 .. +3 frames around the coarse choice.
    monoMix(t, continuation, hop, 1, reference);
    const int64_t c = target - half + 4 * static_cast<int64_t>(k);
    monoMix(t, c - 3, hop + 6, 1, candidates);
    return c - 3 + bestMatch(reference, candidates, hop, 7);
}

} // namespace vn

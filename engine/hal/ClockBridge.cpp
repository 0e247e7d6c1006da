#include "hal/ClockBridge.h"

#include <zita-resampler/vresampler.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vn::hal {

namespace {

constexpr unsigned kFilterLength = 32; // half the resampler's filter, in input frames
constexpr double kDamping = 0.7;
constexpr double kMaxCorrection = 0.01; // no two working clocks are 1 % apart
constexpr double kLearnSeconds = 0.1;   // the fill is averaged this long before it is held
constexpr int kStepLooks = 4;           // looks in a row away from the level that make a step
constexpr double kBurstStretch = 0.25;  // a bursty side's extreme is taken over stretches this long

} // namespace

void ClockBridge::Stamp::publish(int64_t f, double t) {
    const uint32_t s = sequence.load(std::memory_order_relaxed);
    sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    frames.store(f, std::memory_order_relaxed);
    time.store(t, std::memory_order_relaxed);
    sequence.store(s + 2, std::memory_order_release);
}

bool ClockBridge::Stamp::load(int64_t* f, double* t) const {
    for (int tries = 0; tries < 4; ++tries) {
        const uint32_t s0 = sequence.load(std::memory_order_acquire);
        if (s0 == 0) return false;
        const int64_t fv = frames.load(std::memory_order_relaxed);
        const double tv = time.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((s0 & 1) == 0 && sequence.load(std::memory_order_relaxed) == s0) {
            *f = fv;
            *t = tv;
            return true;
        }
    }
    return false; // the writer is busy right now; steer again next time
}

ClockBridge::ClockBridge() : resampler_(std::make_unique<VResampler>()) {}
ClockBridge::~ClockBridge() = default;

void ClockBridge::prepare(const Setup& setup) {
    setup_ = setup;
    setup_.channels = std::max(setup_.channels, 1);
    setup_.writePeriod = std::max(setup_.writePeriod, 1);
    setup_.readPeriod = std::max(setup_.readPeriod, 1);
    const double ratio = setup_.readRate / setup_.writeRate; // consumer frames per producer frame
    ringRate_ = setup_.resampleOnWrite ? setup_.readRate : setup_.writeRate;
    // The ring must hold one whole period of each side at its lowest point, plus the margin.
    const double writeInRing = setup_.resampleOnWrite ? setup_.writePeriod * ratio : setup_.writePeriod;
    const double readInRing = setup_.resampleOnWrite ? setup_.readPeriod : setup_.readPeriod / ratio;
    target_ = std::ceil(writeInRing + readInRing + setup_.margin);
    dropAbove_ = target_ + writeInRing + readInRing;
    // Steps of a period are told from drift where the fill comes steadily; a producer in bursts moves
    // it by more than a period all the time, and its averaged fill is steered as it is.
    stepAbove_ = setup_.smoothing > 0 || setup_.bursts != Setup::Bursts::none
                     ? 0
                     : 0.75 * std::min(writeInRing, readInRing);
    floor_ = setup_.margin;
    const double otherPeriod =
        setup_.resampleOnWrite ? setup_.readPeriod / setup_.readRate : setup_.writePeriod / setup_.writeRate;
    hold_ = 2 * otherPeriod;
    ring_.allocate(setup_.channels,
                   static_cast<int32_t>(std::max(4 * target_ + writeInRing + readInRing, 1024.0)));
    resampler_->setup(ratio, static_cast<unsigned>(setup_.channels), kFilterLength);
    resampler_->set_rratio(1.0);
    const double w = 2 * std::numbers::pi * setup_.loopHz;
    kp_ = 2 * kDamping * w;
    ki_ = w * w;
    integral_ = 0;
    smoothed_ = 0;
    relearn();
    primed_ = false;
    taking_ = false;
    wasTaking_ = false;
    writerStamp_.sequence.store(0);
    readerStamp_.sequence.store(0);
    underruns_ = 0;
    overruns_ = 0;
    fillError_ = 0;
    correction_ = 1;
}

void ClockBridge::relearn() {
    learnSum_ = 0;
    learnTime_ = 0;
    level_ = 0;
    dropping_ = false;
    looks_ = 0;
    away_ = 0;
    pad_ = 0;
    stretchTime_ = 0;
    haveBefore_ = false;
}

double ClockBridge::undisturbed(double median, double seconds) {
    const bool high = setup_.bursts == Setup::Bursts::producer; // a late producer only lowers the fill
    if (stretchTime_ == 0)
        extremeNow_ = median;
    else
        extremeNow_ = high ? std::max(extremeNow_, median) : std::min(extremeNow_, median);
    stretchTime_ += seconds;
    const double both = !haveBefore_ ? extremeNow_
                        : high       ? std::max(extremeNow_, extremeBefore_)
                                     : std::min(extremeNow_, extremeBefore_);
    if (stretchTime_ >= kBurstStretch) {
        extremeBefore_ = extremeNow_;
        haveBefore_ = true;
        stretchTime_ = 0;
    }
    return both;
}

bool ClockBridge::steer(double fill, double seconds) {
    // The median of the last few looks: a late wake-up of either side moves one look, not the median.
    recent_[static_cast<size_t>(looks_ % kLooks)] = fill;
    ++looks_;
    std::array<double, kLooks> sorted = recent_;
    const auto n = static_cast<size_t>(std::min<int64_t>(looks_, kLooks));
    std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.begin() + n);
    const double looked = sorted[n / 2];
    const double median = setup_.bursts != Setup::Bursts::none ? undisturbed(looked, seconds) : looked;
    fillError_.store(median - (level_ > 0 ? level_ : target_), std::memory_order_relaxed);
    // Far too full (a device that stalled while the other side went on): the excess goes at once,
    // and the loop, which follows drift, learns nothing from it.
    const double measured = setup_.smoothing > 0 && level_ > 0 ? smoothed_ : median;
    if (measured - target_ > dropAbove_ || (dropping_ && measured > target_)) {
        dropping_ = true;
        return false;
    }
    if (dropping_) relearn();
    // The fill it starts at is the one it holds: where the two sides' periods fall against each other
    // is chance, and steering that away would bend the pitch for seconds.
    if (level_ <= 0) {
        learnSum_ += median * seconds;
        learnTime_ += seconds;
        const double learn = kLearnSeconds + setup_.smoothing +
                             (setup_.bursts != Setup::Bursts::none ? 2 * kBurstStretch : 0.0);
        if (learnTime_ < learn) {
            resampler_->set_rratio(1.0 / (1.0 + integral_));
            return true;
        }
        level_ = std::max(learnSum_ / learnTime_, floor_);
        smoothed_ = level_;
        return true;
    }
    // A side that missed or gained a period moves the fill by a period and it stays there; drift moves
    // it a fraction of a frame per period. The producer that missed one (a late thread's xrun) left a
    // gap on its own device: the same gap here, as silence, brings the fill back without bending the
    // pitch. A consumer that missed one (its device ran dry) leaves the fill higher: held there.
    if (stepAbove_ > 0) {
        away_ = std::abs(median - level_) > stepAbove_ ? away_ + 1 : 0;
        if (away_ >= kStepLooks) {
            away_ = 0;
            if (median > level_) {
                level_ = median;
            } else {
                pad_ += level_ - median;
                looks_ = 0; // the looks before the silence are no measure any more
                return true;
            }
        }
    }
    if (setup_.smoothing > 0) smoothed_ += (median - smoothed_) * (1 - std::exp(-seconds / setup_.smoothing));
    const double error = ((setup_.smoothing > 0 ? smoothed_ : median) - level_) / ringRate_; // seconds
    integral_ = std::clamp(integral_ + ki_ * error * seconds, -kMaxCorrection, kMaxCorrection);
    const double correction = std::clamp(kp_ * error + integral_, -kMaxCorrection, kMaxCorrection);
    // Too full: take more input for each output frame.
    resampler_->set_rratio(1.0 / (1.0 + correction));
    correction_.store(1.0 / (1.0 + correction), std::memory_order_relaxed);
    return true;
}

void ClockBridge::write(const float* frames, int32_t count, double now) {
    if (count <= 0) return;
    if (!setup_.resampleOnWrite) {
        if (ring_.write(frames, count) < count) overruns_.fetch_add(1, std::memory_order_relaxed);
        writerStamp_.publish(ring_.written(), now);
        return;
    }
    int64_t readFrames = 0;
    double readTime = 0;
    const bool taking = taking_.load(std::memory_order_acquire);
    if (taking != wasTaking_) relearn();
    wasTaking_ = taking;
    if (!taking) {
        // The device has not begun to take, or ran dry: up to the target and no further, so that it
        // starts at the latency the loop holds. What comes before is not heard.
        if (ring_.readable() >= static_cast<int64_t>(target_)) return;
    } else if (readerStamp_.load(&readFrames, &readTime)) {
        const double ahead = std::clamp(now - readTime, 0.0, hold_) * ringRate_;
        if (!steer(static_cast<double>(ring_.written() - readFrames) - ahead, count / setup_.writeRate))
            return; // this block goes, until the fill is back at its target
        for (int64_t span = 0; pad_ >= 1;) {
            float* to = ring_.writeSpan(&span);
            span = std::min(span, static_cast<int64_t>(pad_));
            if (span <= 0) break;
            std::fill_n(to, static_cast<size_t>(span) * static_cast<size_t>(setup_.channels), 0.0f);
            ring_.commitWrite(span);
            pad_ -= static_cast<double>(span);
        }
        pad_ = 0;
    }
    VResampler& r = *resampler_;
    r.inp_count = static_cast<unsigned>(count);
    r.inp_data = const_cast<float*>(frames);
    while (r.inp_count > 0) {
        int64_t span = 0;
        float* to = ring_.writeSpan(&span);
        if (span == 0) {
            // The reader has stopped taking: the rest of this block is lost.
            r.out_data = nullptr;
            r.out_count = static_cast<unsigned>(4 * count + 64);
            r.process();
            overruns_.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        r.out_data = to;
        r.out_count = static_cast<unsigned>(span);
        r.process();
        ring_.commitWrite(span - r.out_count);
    }
}

void ClockBridge::read(float* frames, int32_t count, double now) {
    if (count <= 0) return;
    const auto samples = static_cast<size_t>(count) * static_cast<size_t>(setup_.channels);
    if (!primed_) {
        if (ring_.readable() < static_cast<int64_t>(target_)) {
            std::fill_n(frames, samples, 0.0f);
            return;
        }
        primed_ = true;
        taking_.store(true, std::memory_order_release);
        if (!setup_.resampleOnWrite) relearn();
    }
    if (!setup_.resampleOnWrite) {
        int64_t written = 0;
        double writeTime = 0;
        if (writerStamp_.load(&written, &writeTime)) {
            const double ahead = std::clamp(now - writeTime, 0.0, hold_) * ringRate_;
            const double fill = static_cast<double>(written - ring_.read()) + ahead;
            if (!steer(fill, count / setup_.readRate)) {
                // A producer that stalled and then delivered its backlog: skip to the target.
                const auto skip = std::min(static_cast<int64_t>(fill - target_), ring_.readable() - 1);
                if (skip > 0) ring_.commitRead(skip);
                relearn();
            }
        }
        // Silence for a step the producer missed, in the consumer's frames, before the ring plays on.
        int32_t silent = 0;
        if (pad_ >= 1) {
            const double ratio = setup_.readRate / setup_.writeRate;
            silent = static_cast<int32_t>(std::min<double>(count, pad_ * ratio));
            std::fill_n(frames, static_cast<size_t>(silent) * static_cast<size_t>(setup_.channels), 0.0f);
            pad_ = std::max(pad_ - silent / ratio, 0.0);
            if (pad_ < 1) pad_ = 0;
        }
        VResampler& r = *resampler_;
        r.out_count = static_cast<unsigned>(count - silent);
        r.out_data = frames + static_cast<size_t>(silent) * static_cast<size_t>(setup_.channels);
        while (r.out_count > 0) {
            int64_t span = 0;
            const float* from = ring_.readSpan(&span);
            if (span == 0) {
                // The writer fell behind: play silence for the rest and fill up again first.
                r.inp_data = nullptr;
                r.inp_count = 4 * r.out_count + 2 * kFilterLength;
                r.process();
                underruns_.fetch_add(1, std::memory_order_relaxed);
                primed_ = false;
                taking_.store(false, std::memory_order_release);
                break;
            }
            r.inp_data = const_cast<float*>(from);
            r.inp_count = static_cast<unsigned>(span);
            r.process();
            ring_.commitRead(span - r.inp_count);
        }
        return;
    }
    const int64_t got = ring_.readInto(frames, count);
    if (got < count) {
        std::fill_n(frames + got * setup_.channels, static_cast<size_t>(count - got) * setup_.channels, 0.0f);
        underruns_.fetch_add(1, std::memory_order_relaxed);
        primed_ = false;
        taking_.store(false, std::memory_order_release);
    }
    readerStamp_.publish(ring_.read(), now);
}

double ClockBridge::latencyFrames() const {
    const double ratio = setup_.readRate / setup_.writeRate;
    return setup_.resampleOnWrite ? target_ + kFilterLength * ratio : (target_ + kFilterLength) * ratio;
}

} // namespace vn::hal

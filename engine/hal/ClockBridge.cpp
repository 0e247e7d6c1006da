#include "hal/ClockBridge.h"

#include <zita-resampler/vresampler.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vn::hal {

namespace {

constexpr unsigned kFilterLength = 32; // half the resampler's filter, in input frames
constexpr double kDamping = 0.7;
constexpr double kMaxCorrection = 0.01; // no two working clocks are 1 % apart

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
    primed_ = false;
    writerStamp_.sequence.store(0);
    readerStamp_.sequence.store(0);
    underruns_ = 0;
    overruns_ = 0;
    fillError_ = 0;
    correction_ = 1;
}

void ClockBridge::steer(double fill, double seconds) {
    double error = (fill - target_) / ringRate_; // seconds of sound too many in the ring
    if (setup_.smoothing > 0) {
        smoothed_ += (error - smoothed_) * (1 - std::exp(-seconds / setup_.smoothing));
        error = smoothed_;
    }
    integral_ = std::clamp(integral_ + ki_ * error * seconds, -kMaxCorrection, kMaxCorrection);
    const double correction = std::clamp(kp_ * error + integral_, -kMaxCorrection, kMaxCorrection);
    // Too full: take more input for each output frame.
    resampler_->set_rratio(1.0 / (1.0 + correction));
    fillError_.store(fill - target_, std::memory_order_relaxed);
    correction_.store(1.0 / (1.0 + correction), std::memory_order_relaxed);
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
    if (readerStamp_.load(&readFrames, &readTime)) {
        const double ahead = std::clamp(now - readTime, 0.0, hold_) * ringRate_;
        steer(static_cast<double>(ring_.written() - readFrames) - ahead, count / setup_.writeRate);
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
    }
    if (!setup_.resampleOnWrite) {
        int64_t written = 0;
        double writeTime = 0;
        if (writerStamp_.load(&written, &writeTime)) {
            const double ahead = std::clamp(now - writeTime, 0.0, hold_) * ringRate_;
            steer(static_cast<double>(written - ring_.read()) + ahead, count / setup_.readRate);
        }
        VResampler& r = *resampler_;
        r.out_count = static_cast<unsigned>(count);
        r.out_data = frames;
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
    }
    readerStamp_.publish(ring_.read(), now);
}

double ClockBridge::latencyFrames() const {
    const double ratio = setup_.readRate / setup_.writeRate;
    return setup_.resampleOnWrite ? target_ + kFilterLength * ratio : (target_ + kFilterLength) * ratio;
}

} // namespace vn::hal

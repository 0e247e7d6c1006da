// Pitch reading of a stream of samples. The real-time side low-passes, decimates to about 11-12 kHz and
// appends to a ring; the reading is made on the thread that asks for it, by a normalised squared-
// difference search refined by a parabola and then over several whole periods.
#pragma once

#include "dsp/Biquad.h"
#include "vn_engine.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace vn {

class Tuner {
public:
    static constexpr int32_t kRingSize = 8192;
    static constexpr int32_t kFrameSize = 2048; // kept samples one reading looks at
    static constexpr int32_t kMaxLag = 1023;

    explicit Tuner(double rate = 48000);

    // ---- Control thread (prepare only while push is not running) -----------------------------------
    // Designs the filters and the decimation for an input rate and empties the ring; keeps the range.
    // A rate that is not finite and positive keeps the previous one.
    void prepare(double rate, bool microphone);
    // Low clamped to 25..1000 Hz; high at least twice the low and at most 1500 Hz unless twice the low
    // is more. A call with a value that is not finite is ignored.
    void setRange(double lowHz, double highHz);
    // Reads the last kFrameSize kept samples. Frequency 0 means no pitch.
    vn_tuner_reading analyze();

    double lowHz() const { return lowHz_; }
    double highHz() const { return highHz_; }
    double analysisRate() const { return analysisRate_; }
    int32_t decimation() const { return decimation_; }
    float gateDb() const { return gateDb_; }

    // ---- Real-time thread ---------------------------------------------------------------------------
    void push(const float* samples, int32_t n);

private:
    double refine(double period, int32_t periods, bool& inside) const;
    double inputRate_ = 48000;
    double analysisRate_ = 12000;
    double lowHz_ = 25;
    double highHz_ = 1500;
    float gateDb_ = -58;
    int32_t decimation_ = 4;
    int32_t phase_ = 0;
    bool microphone_ = false;
    Biquad lowpass_[2];  // ahead of the decimation
    Biquad highpass_[2]; // keeps a microphone's rumble out; run only for a microphone

    // One writer (push), one reader (analyze): the writer publishes `written_` after the samples.
    std::array<std::atomic<float>, kRingSize> ring_;
    std::atomic<uint32_t> written_{0};

    // Analysis scratch.
    std::array<float, kFrameSize> frame_;
    std::array<float, kMaxLag + 1> difference_;
};

} // namespace vn

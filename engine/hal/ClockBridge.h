// Carries one stream from a device on one clock to a device on another. A lock-free ring sits between
// the two sides and a variable-ratio resampler on one of them; the resampler's ratio follows the ring's
// fill, so drift between the two clocks never runs the ring dry or over. The fill is read in time, not
// in frames: the other side's last frame count is carried forward to now at its nominal rate, which
// takes out the saw-tooth of its periods and leaves only the slow drift for the loop to follow.
// The loop follows drift only, and bends the pitch by a few cents at most: it never slews a fill back to
// a level (at its limit that would be seconds of sharp or flat sound). A playback device that has not
// begun to take gets the ring filled to its target and no further; the fill it then starts at is the
// one held; a step of a period (one side missed one) is held where it went up and filled with silence
// where it went down, as the side that missed it played a gap too; a fill far over its target is
// dropped back to it at once.
#pragma once

#include "hal/FrameRing.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class VResampler;

namespace vn::hal {

class ClockBridge {
public:
    struct Setup {
        int32_t channels = 2;
        double writeRate = 48000; // nominal rate of the producer's clock
        double readRate = 48000;  // nominal rate of the consumer's clock
        int32_t writePeriod = 64; // the most frames one write brings
        int32_t readPeriod = 64;  // the most frames one read takes
        // Where the resampler sits: on the reading side for a capture on a foreign clock (the ring holds
        // the device's own frames), on the writing side for a playback on one (the ring holds the
        // device's frames, made from the rig's).
        bool resampleOnWrite = false;
        int32_t margin = 64; // frames kept beyond two periods against jitter and drift
        double loopHz = 0.1; // how fast the ratio follows the fill
        // A producer that comes in bursts (a sound server) has its fill averaged over this many seconds
        // first, so that the bursts do not wobble the pitch.
        double smoothing = 0;
        // A side that is a sound server's stream: it loses nothing, but a late thread of the server's
        // gives or takes what it owes in one burst. The fill is judged by the level the bursts leave
        // alone (its highest over the last moments when the producer is late now and then, its lowest
        // when the consumer is), never read as a step.
        enum class Bursts { none, producer, consumer };
        Bursts bursts = Bursts::none;
        // The loop for a server's stream straight from it: the bursts' sizes change with the machine's
        // load, and the level they leave with them, so slowly enough that such a shift bends the pitch
        // by a cent or two, never by five. Devices of one server drift apart by parts in a hundred
        // thousand at most.
        static constexpr double kBurstsLoopHz = 0.005;
    };

    ClockBridge();
    ~ClockBridge();
    ClockBridge(const ClockBridge&) = delete;
    ClockBridge& operator=(const ClockBridge&) = delete;

    // Control thread, before either side runs: sizes the ring and the resampler.
    void prepare(const Setup& setup);

    // The producer's thread: `count` frames (at most writePeriod) that reached it at time `now` (seconds,
    // one clock shared with the reader).
    void write(const float* frames, int32_t count, double now);
    // The consumer's thread: fills `count` frames (at most readPeriod); silence until the ring has filled
    // to its target the first time and after an underrun.
    void read(float* frames, int32_t count, double now);

    // The delay the bridge adds, in frames of the consumer's rate.
    double latencyFrames() const;
    int64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
    int64_t overruns() const { return overruns_.load(std::memory_order_relaxed); }
    // How far the fill stands from the level held (from its target while learning), in frames of the
    // ring, as last measured.
    double fillError() const { return fillError_.load(std::memory_order_relaxed); }
    // The ratio the resampler runs at, relative to the nominal rates' ratio.
    double correction() const { return correction_.load(std::memory_order_relaxed); }
    double targetFill() const { return target_; }
    const Setup& setup() const { return setup_; }

private:
    // A frame count and the time it was reached, published by one side for the other.
    struct Stamp {
        std::atomic<uint32_t> sequence{0};
        std::atomic<int64_t> frames{0};
        std::atomic<double> time{0};
        void publish(int64_t f, double t);
        bool load(int64_t* f, double* t) const;
    };

    // Runs the loop once on the resampling side and sets the resampler's ratio. False while the fill
    // is so far over its target that the caller drops frames to get back to it instead.
    bool steer(double fill, double seconds);
    // The resampling side: the fill to hold is measured afresh (at a start, after a drop).
    void relearn();

    Setup setup_;
    FrameRing ring_;
    std::unique_ptr<VResampler> resampler_;
    double ringRate_ = 48000;
    double target_ = 0;
    double dropAbove_ = 0; // a fill error beyond this many frames is dropped, not steered away
    double stepAbove_ = 0; // a median this far from the level for a few looks is a step; 0: none
    double floor_ = 0;     // the least fill held: below it the loop steers up
    double hold_ = 0;      // longest the other side's stamp is carried forward, in seconds
    double integral_ = 0;
    double smoothed_ = 0;
    double level_ = 0; // the fill held, once learnt; 0 while learning
    double learnSum_ = 0, learnTime_ = 0;
    static constexpr int kLooks = 7;
    std::array<double, kLooks> recent_{}; // the last looks at the fill
    // Bursts: the fill's extreme over the current stretch of looks and over the one before.
    double extremeNow_ = 0, extremeBefore_ = 0, stretchTime_ = 0;
    bool haveBefore_ = false;
    double undisturbed(double median, double seconds);
    int64_t looks_ = 0;
    int away_ = 0;   // looks in a row with the median away from the level
    double pad_ = 0; // silence owed to the ring for a step the producer missed, in ring frames
    double kp_ = 0, ki_ = 0;
    bool primed_ = false;             // the consumer's side
    bool dropping_ = false;           // the resampling side: down to the target before steering again
    bool wasTaking_ = false;          // the producer's last look at taking_
    std::atomic<bool> taking_{false}; // the consumer plays from the ring (primed), for the producer
    Stamp writerStamp_, readerStamp_;
    std::atomic<int64_t> underruns_{0}, overruns_{0};
    std::atomic<double> fillError_{0}, correction_{1};
};

} // namespace vn::hal

// The clock bridge between two devices that drift apart, driven by two simulated clocks over ten
// minutes of sound: the ring never runs dry or over, its fill stays steady, and a tone comes out at the
// pitch it went in with.
#include "hal/ClockBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using vn::hal::ClockBridge;

struct Case {
    const char* name;
    double writeRate, readRate;   // nominal
    double writeDrift, readDrift; // how far each clock really runs from its nominal rate
    int32_t writePeriod, readPeriod;
    bool resampleOnWrite;
    // A producer that delivers `burst` frames at once (a sound server), in writes of writePeriod.
    int32_t burst = 0;
    int32_t margin = 64;
    double loopHz = 0.1, smoothing = 0;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The tone's frequency relative to the expected one, from the slope of its phase over a stretch of
// output (complex demodulation in blocks, phase unwrapped, least squares).
class PitchMeter {
public:
    PitchMeter(double cyclesPerSample, int32_t block)
        : omega_(2 * std::numbers::pi * cyclesPerSample), step_(std::polar(1.0, omega_)), block_(block) {}

    void push(float x) {
        sum_ += static_cast<double>(x) * std::conj(phasor_);
        phasor_ *= step_;
        if (++inBlock_ < block_) return;
        phasor_ /= std::abs(phasor_);
        double phase = std::arg(sum_);
        if (!phases_.empty()) {
            while (phase - phases_.back() > std::numbers::pi)
                phase -= 2 * std::numbers::pi;
            while (phase - phases_.back() < -std::numbers::pi)
                phase += 2 * std::numbers::pi;
        }
        phases_.push_back(phase);
        sum_ = 0;
        inBlock_ = 0;
    }

    // Pitch error in cents over blocks [from, to).
    double cents(size_t from, size_t to) const {
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = from; i < to && i < phases_.size(); ++i) {
            const double x = static_cast<double>(i), y = phases_[i];
            n += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx); // radians per block
        const double relative = slope / (omega_ * block_);
        return 1200 * std::log2(1 + relative);
    }
    size_t blocks() const { return phases_.size(); }

private:
    double omega_;
    std::complex<double> step_;
    int32_t block_;
    std::complex<double> phasor_{1, 0}, sum_{0, 0};
    int32_t inBlock_ = 0;
    std::vector<double> phases_;
};

class ClockBridgeDrift : public ::testing::TestWithParam<Case> {};

TEST_P(ClockBridgeDrift, HoldsItsFillAndThePitchOverTenMinutes) {
    const Case& c = GetParam();
    ClockBridge bridge;
    ClockBridge::Setup setup;
    setup.channels = 1;
    setup.writeRate = c.writeRate;
    setup.readRate = c.readRate;
    setup.writePeriod = c.writePeriod;
    setup.readPeriod = c.readPeriod;
    setup.resampleOnWrite = c.resampleOnWrite;
    setup.margin = c.margin;
    setup.loopHz = c.loopHz;
    setup.smoothing = c.smoothing;
    bridge.prepare(setup);
    const int32_t burst = c.burst > 0 ? c.burst : c.writePeriod;

    constexpr double kSeconds = 600;
    constexpr double kTone = 997;
    const double writeSeconds = burst / (c.writeRate * (1 + c.writeDrift));
    const double readSeconds = c.readPeriod / (c.readRate * (1 + c.readDrift));
    // The tone as heard in real time, counted in the reader's real samples.
    const double expected = kTone * (1 + c.writeDrift) / (c.readRate * (1 + c.readDrift));
    const int32_t block = 4800;
    PitchMeter meter(expected, block);

    std::vector<float> in(static_cast<size_t>(c.writePeriod)), out(static_cast<size_t>(c.readPeriod));
    int64_t written = 0, writes = 0, reads = 0;
    double worstFill = 0;
    bool started = false;
    while (true) {
        const double tw = static_cast<double>(writes) * writeSeconds;
        const double tr = static_cast<double>(reads) * readSeconds;
        if (std::min(tw, tr) > kSeconds) break;
        if (tw <= tr) {
            for (int32_t part = 0; part < burst / c.writePeriod; ++part) {
                for (float& x : in)
                    x = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * kTone *
                                                          static_cast<double>(written++) / c.writeRate));
                bridge.write(in.data(), c.writePeriod, tw);
            }
            ++writes;
        } else {
            bridge.read(out.data(), c.readPeriod, tr);
            ++reads;
            for (float x : out) {
                started = started || x != 0.0f;
                if (started) meter.push(x);
            }
            if (tr > 20) worstFill = std::max(worstFill, std::abs(bridge.fillError()));
        }
    }

    EXPECT_EQ(bridge.underruns(), 0);
    EXPECT_EQ(bridge.overruns(), 0);
    // Steady: once settled, the fill stays within a few frames of its target (a burst's worth for a
    // producer that comes in bursts).
    EXPECT_LT(worstFill, c.burst > 0 ? c.burst + 4.0 : 4.0);
    EXPECT_GT(bridge.latencyFrames(), 0.0);
    EXPECT_LT(bridge.latencyFrames(), 2.5 * (burst + c.readPeriod) + c.margin + 200);

    // After the first minute, every half minute of output is within 0.01 cent of the true pitch.
    const size_t perWindow = static_cast<size_t>(30 * c.readRate / block);
    const size_t first = static_cast<size_t>(60 * c.readRate / block);
    ASSERT_GT(meter.blocks(), first + 10 * perWindow);
    for (size_t from = first; from + perWindow <= meter.blocks(); from += perWindow)
        EXPECT_LT(std::abs(meter.cents(from, from + perWindow)), 0.01) << "window from block " << from;
}

INSTANTIATE_TEST_SUITE_P(
    TwoClocks, ClockBridgeDrift,
    ::testing::Values(Case{"CaptureFast", 48000, 48000, +0.001, 0, 256, 64, false},
                      Case{"CaptureSlowOtherRate", 44100, 48000, -0.001, 0, 64, 64, false},
                      Case{"SendToSlowDevice", 48000, 48000, 0, -0.001, 64, 128, true},
                      Case{"SendToFastDeviceOtherRate", 48000, 44100, 0, +0.001, 64, 256, true},
                      Case{"SoundServerInBursts", 48000, 48000, -0.001, 0, 256, 64, false, 2048, 2048, 0.02,
                           1.0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// What a sound server and a busy machine do to a send from the rig (48 kHz, 256-frame periods) to a
// server's device (44.1 kHz, 235-frame periods), with the settings the ALSA backend gives such a
// bridge: the device starts taking late, one side misses or gains a period, the device stalls, or
// every wake-up comes up to 2 ms late. None of it bends the pitch: from a second after the upset on,
// every two seconds of the tone are within a cent of where they belong (the loop used to slew such
// a fill back at its 1 % limit: 17 cents for seconds).
enum class Upset {
    LateStart,
    ProducerMissesAPeriod,
    ConsumerMissesAPeriod,
    ConsumerTakesAnExtraPeriod,
    ConsumerStalls,
    LateWakeUps
};

class ClockBridgeUpset : public ::testing::TestWithParam<std::pair<const char*, Upset>> {};

TEST_P(ClockBridgeUpset, LeavesThePitchAlone) {
    const Upset upset = GetParam().second;
    ClockBridge bridge;
    ClockBridge::Setup setup;
    setup.channels = 1;
    setup.writeRate = 48000;
    setup.readRate = 44100;
    setup.writePeriod = 256;
    setup.readPeriod = 235;
    setup.resampleOnWrite = true;
    setup.margin = 512;
    setup.loopHz = 0.02;
    bridge.prepare(setup);

    constexpr double kSeconds = 40, kAt = 10, kTone = 997;
    const double writeSeconds = 256 / 48000.0, readSeconds = 235 / 44100.0;
    const double readerStart = upset == Upset::LateStart ? 0.5 : 0.0;
    const double from = (upset == Upset::LateStart ? readerStart : kAt) + 1.0;
    PitchMeter meter(kTone / 44100, 4410);
    std::vector<double> blockEnds; // when each of the meter's blocks was complete
    std::vector<float> in(256), out(235);
    uint32_t random = 12345;
    auto late = [&] {
        if (upset != Upset::LateWakeUps) return 0.0;
        random = random * 1664525u + 1013904223u;
        return 0.002 * (random >> 8) / double(1u << 24);
    };
    int64_t written = 0, writes = 0, reads = 0;
    bool started = false, missed = false, extra = false;
    auto readOnce = [&](double t) {
        bridge.read(out.data(), 235, t + late());
        for (float x : out) {
            started = started || x != 0.0f;
            if (started) meter.push(x);
        }
        while (blockEnds.size() < meter.blocks())
            blockEnds.push_back(t);
    };
    while (true) {
        const double tw = static_cast<double>(writes) * writeSeconds;
        const double tr = readerStart + static_cast<double>(reads) * readSeconds;
        if (std::min(tw, tr) > kSeconds) break;
        if (tw <= tr) {
            ++writes;
            if (upset == Upset::ProducerMissesAPeriod && tw >= kAt && !missed) {
                missed = true;
                continue;
            }
            for (float& x : in)
                x = static_cast<float>(0.5 *
                                       std::sin(2 * std::numbers::pi * kTone * double(written++) / 48000));
            bridge.write(in.data(), 256, tw + late());
        } else {
            ++reads;
            const bool skip = (upset == Upset::ConsumerMissesAPeriod && tr >= kAt && !missed) ||
                              (upset == Upset::ConsumerStalls && tr >= kAt && tr < kAt + 0.2);
            if (skip) {
                missed = upset == Upset::ConsumerMissesAPeriod;
                continue;
            }
            readOnce(tr);
            if (upset == Upset::ConsumerTakesAnExtraPeriod && tr >= kAt && !extra) {
                extra = true;
                readOnce(tr);
            }
        }
    }

    EXPECT_EQ(bridge.underruns(), 0);
    EXPECT_LT(std::abs(bridge.fillError()), 50.0);
    size_t first = 0;
    while (first < blockEnds.size() && blockEnds[first] < from)
        ++first;
    ASSERT_GT(blockEnds.size(), first + 200);
    for (size_t at = first; at + 20 <= blockEnds.size(); at += 20)
        EXPECT_LT(std::abs(meter.cents(at, at + 20)), 1.0) << "two seconds from " << blockEnds[at] << " s";
}

INSTANTIATE_TEST_SUITE_P(ASendToASoundServer, ClockBridgeUpset,
                         ::testing::Values(std::pair{"LateStart", Upset::LateStart},
                                           std::pair{"ProducerMissesAPeriod", Upset::ProducerMissesAPeriod},
                                           std::pair{"ConsumerMissesAPeriod", Upset::ConsumerMissesAPeriod},
                                           std::pair{"ConsumerTakesAnExtraPeriod",
                                                     Upset::ConsumerTakesAnExtraPeriod},
                                           std::pair{"ConsumerStalls", Upset::ConsumerStalls},
                                           std::pair{"LateWakeUps", Upset::LateWakeUps}),
                         [](const auto& info) { return std::string(info.param.first); });

// A stream straight from a sound server on a busy machine: nothing is lost, but the server's thread, late
// now and then, takes (a send) or gives (a capture) all it owes in one burst. A burst is
// no step: the bridge plays no silence for it, runs neither dry nor over, and the tone keeps its pitch
// within a cent over every two seconds. Judged as steps, such bursts padded silence into a send every
// second.
struct Bursty {
    const char* name;
    bool send; // the server consumes (a send to one of its sinks); else it produces (one of its sources)
    double least, most; // how late a late server is, in seconds: within the margin the side keeps
    double drift = 0;   // how much faster the server's clock runs (a source or sink on a card of its own)
};

class ClockBridgeServerBursts : public ::testing::TestWithParam<Bursty> {};

TEST_P(ClockBridgeServerBursts, PlayNoSilenceAndKeepThePitch) {
    const bool send = GetParam().send;
    const double least = GetParam().least, most = GetParam().most;
    const double serverPeriod = 256 / 48000.0 / (1 + GetParam().drift);
    ClockBridge bridge;
    ClockBridge::Setup setup;
    setup.channels = 1;
    setup.writePeriod = setup.readPeriod = 256;
    setup.resampleOnWrite = send;
    setup.margin = send ? 1024 : 512;
    setup.loopHz = ClockBridge::Setup::kBurstsLoopHz;
    setup.bursts = send ? ClockBridge::Setup::Bursts::consumer : ClockBridge::Setup::Bursts::producer;
    bridge.prepare(setup);

    constexpr double kSeconds = 120, kTone = 997, kPeriod = 256 / 48000.0;
    PitchMeter meter(kTone / 48000, 4800);
    std::vector<double> blockEnds;
    std::vector<float> in(256), out(256);
    uint32_t random = 777;
    auto chance = [&] {
        random = random * 1664525u + 1013904223u;
        return (random >> 8) / double(1u << 24);
    };
    int64_t written = 0, writes = 0, reads = 0, zeros = 0, run = 0;
    bool started = false;
    double serverFree = 0; // the server's side runs again from here
    double rolled = -1;    // the server's last period whose lateness was drawn
    // The rig's side keeps its own clock; the server's side owes a period each period but, late, pays
    // them together when it runs again.
    while (true) {
        const double tw = static_cast<double>(writes) * (send ? kPeriod : serverPeriod);
        const double tr = static_cast<double>(reads) * (send ? serverPeriod : kPeriod);
        if (std::min(tw, tr) > kSeconds) break;
        const bool serverWrites = !send;
        const double tServer = serverWrites ? tw : tr, tRig = serverWrites ? tr : tw;
        // The server's next period is due at tServer; late, it runs at serverFree and pays then.
        if (tServer > rolled && tServer >= serverFree) {
            rolled = tServer;
            if (chance() < 0.02) serverFree = tServer + least + (most - least) * chance();
        }
        const double at = std::max(tServer, serverFree);
        if (at <= tRig) {
            if (serverWrites) {
                for (float& x : in)
                    x = static_cast<float>(
                        0.5 * std::sin(2 * std::numbers::pi * kTone * double(written++) / 48000));
                bridge.write(in.data(), 256, at);
                ++writes;
            } else {
                bridge.read(out.data(), 256, at);
                ++reads;
            }
            if (serverWrites) continue;
        } else if (serverWrites) {
            bridge.read(out.data(), 256, tRig);
            ++reads;
        } else {
            for (float& x : in)
                x = static_cast<float>(0.5 *
                                       std::sin(2 * std::numbers::pi * kTone * double(written++) / 48000));
            bridge.write(in.data(), 256, tRig);
            ++writes;
            continue;
        }
        for (float x : out) {
            started = started || x != 0.0f;
            if (!started) continue;
            meter.push(x);
            // The tone itself passes through zero now and then, never twice in a row.
            run = x == 0.0f ? run + 1 : 0;
            zeros += run >= 2 ? 1 : 0;
        }
        while (blockEnds.size() < meter.blocks())
            blockEnds.push_back(tr);
    }

    EXPECT_EQ(bridge.underruns(), 0);
    EXPECT_EQ(bridge.overruns(), 0);
    EXPECT_EQ(zeros, 0) << zeros << " samples of silence played for a burst";
    size_t first = 0;
    while (first < blockEnds.size() && blockEnds[first] < 2.0)
        ++first;
    ASSERT_GT(blockEnds.size(), first + 200);
    for (size_t at = first; at + 20 <= blockEnds.size(); at += 20)
        EXPECT_LT(std::abs(meter.cents(at, at + 20)), 1.0) << "two seconds from " << blockEnds[at] << " s";
}

INSTANTIATE_TEST_SUITE_P(ASoundServerOnABusyMachine, ClockBridgeServerBursts,
                         ::testing::Values(Bursty{"ASendTheServerTakesInBursts", true, 0.015, 0.025},
                                           Bursty{"ACaptureTheServerGivesInBursts", false, 0.0, 0.008},
                                           Bursty{"ASendToACardAheadOfTheRig", true, 0.015, 0.025, 3e-4},
                                           Bursty{"ACaptureFromACardBehindTheRig", false, 0.0, 0.008, -3e-4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A writer that stops: the reader plays silence, counts one underrun and fills up again before it
// plays on, so a stalled card gives a gap, not a stutter.
TEST(ClockBridge, AStalledWriterGivesOneUnderrunThenRecovers) {
    ClockBridge bridge;
    ClockBridge::Setup setup;
    setup.channels = 2;
    bridge.prepare(setup);
    std::vector<float> in(128, 0.25f), out(128);
    double t = 0;
    const double period = 64 / 48000.0;
    auto cycle = [&](bool writerRuns) {
        if (writerRuns) bridge.write(in.data(), 64, t);
        bridge.read(out.data(), 64, t + period / 2);
        t += period;
    };
    for (int i = 0; i < 200; ++i)
        cycle(true);
    EXPECT_NEAR(out[10], 0.25f, 0.01f);
    for (int i = 0; i < 10; ++i)
        cycle(false);
    EXPECT_EQ(bridge.underruns(), 1);
    EXPECT_EQ(out[0], 0.0f);
    for (int i = 0; i < 200; ++i)
        cycle(true);
    EXPECT_EQ(bridge.underruns(), 1);
    EXPECT_NEAR(out[10], 0.25f, 0.01f);
}

} // namespace

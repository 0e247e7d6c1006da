// The engine's render callback at 48 kHz in 64-frame buffers with everything running at once: the rig,
// the looper overdubbing, a backing track at 0.75x, the click, the recorder writing wet and dry files,
// and a Meeting Mode send with its voice. The callback is called by hand on the simulated machine, so
// only its own cost is measured.
#include "Engine.h"
#include "hal/SimBackend.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vn::hal;

// Sizes the buffers and is also the frame count passed to the callback, so the two always agree.
// At 48 kHz one buffer lasts 1.333 ms.
constexpr int32_t kFrames = 64;
constexpr double kRate = 48000.0;

// The simulated machine, except that an IO is not run by a thread of its own: `crank` calls it.
class Cranked final : public Backend {
public:
    // The simulated machine is only referred to and has to outlive this object.
    explicit Cranked(SimBackend& sim) : sim_(sim) {}

    std::vector<ObjectId> devices() override { return sim_.devices(); }
    ObjectId defaultDevice(Scope s) override { return sim_.defaultDevice(s); }
    std::string uid(ObjectId d) override { return sim_.uid(d); }
    std::string name(ObjectId d) override { return sim_.name(d); }
    Transport transport(ObjectId d) override { return sim_.transport(d); }
    std::vector<int32_t> channelLayout(ObjectId d, Scope s) override { return sim_.channelLayout(d, s); }
    std::string channelName(ObjectId d, Scope s, int32_t c) override { return sim_.channelName(d, s, c); }
    std::optional<double> nominalRate(ObjectId d) override { return sim_.nominalRate(d); }
    Status setNominalRate(ObjectId d, double r) override { return sim_.setNominalRate(d, r); }
    std::vector<RateRange> availableRates(ObjectId d) override { return sim_.availableRates(d); }
    FrameRange bufferFrameRange(ObjectId d) override { return sim_.bufferFrameRange(d); }
    Status setBufferFrames(ObjectId d, int32_t f) override { return sim_.setBufferFrames(d, f); }
    std::optional<int32_t> bufferFrames(ObjectId d) override { return sim_.bufferFrames(d); }
    std::vector<ObjectId> streams(ObjectId d, Scope s) override { return sim_.streams(d, s); }
    std::optional<StreamFormat> streamFormat(ObjectId s) override { return sim_.streamFormat(s); }
    Latency latency(ObjectId d, Scope s) override { return sim_.latency(d, s); }
    Status createAggregate(const AggregateDescription& a, ObjectId* out) override {
        return sim_.createAggregate(a, out);
    }
    Status destroyAggregate(ObjectId a) override { return sim_.destroyAggregate(a); }
    Status addListener(ObjectId o, Event e, ListenerFn f, void* c) override {
        return sim_.addListener(o, e, f, c);
    }
    Status removeListener(ObjectId o, Event e, ListenerFn f, void* c) override {
        return sim_.removeListener(o, e, f, c);
    }

    // Remembers the callback without running it. There is room for one IO, so the id is fixed at
    // 1, the other IO methods ignore it, and a second creation would replace the first.
    Status createIo(ObjectId device, IoFn fn, void* context, IoId* out) override {
        device_ = device;
        fn_ = fn;
        context_ = context;
        *out = 1;
        return Status::Ok;
    }
    // Lays out zeroed buffers from the device's channel layout, so the device must have been set
    // by createIo. A layout of {2, 1} gives one buffer of 128 floats and one of 64.
    Status startIo(IoId) override {
        auto lay = [&](Scope scope, std::vector<std::vector<float>>& data, std::vector<Buffer>& buffers) {
            data.clear();
            buffers.clear();
            for (int32_t channels : sim_.channelLayout(device_, scope)) {
                data.emplace_back(static_cast<size_t>(channels * kFrames), 0.0f);
                // The pointer stays good while the outer vector grows, because moving an inner
                // vector keeps its storage where it is.
                buffers.push_back({data.back().data(), channels});
            }
        };
        lay(Scope::Input, inData_, inBuffers_);
        lay(Scope::Output, outData_, outBuffers_);
        return Status::Ok;
    }
    Status stopIo(IoId) override { return Status::Ok; }
    Status destroyIo(IoId) override {
        // After this the IO must not be cranked, as the callback is called without a check.
        fn_ = nullptr;
        return Status::Ok;
    }

    // One buffer's worth of input channel c of the IO, counted over its buffers.
    void setInput(int32_t c, const float* samples) {
        // A negative index stands for no channel and leaves the buffers as they are.
        if (c < 0) return;
        for (Buffer& b : inBuffers_) {
            if (c < b.channels) {
                // Samples are interleaved within a buffer. With buffers of 2 and 1 channels,
                // channel 2 passes the first buffer and becomes channel 0 of the second.
                for (int32_t i = 0; i < kFrames; ++i)
                    b.data[i * b.channels + c] = samples[i];
                return;
            }
            c -= b.channels;
        }
    }
    // Runs one callback on the calling thread, so its whole cost falls inside the caller's timing.
    // The IO must have been created and started first. The two lists live on the stack and are
    // valid for this call alone.
    void crank() {
        BufferList in{inBuffers_.data(), static_cast<int32_t>(inBuffers_.size())};
        BufferList out{outBuffers_.data(), static_cast<int32_t>(outBuffers_.size())};
        fn_(context_, &in, &out, kFrames);
    }

private:
    SimBackend& sim_;
    ObjectId device_ = kNoObject;
    IoFn fn_ = nullptr;
    void* context_ = nullptr;
    std::vector<std::vector<float>> inData_, outData_;
    std::vector<Buffer> inBuffers_, outBuffers_;
};

// A strummed chord held and struck again every second, and a voice-like tone.
std::vector<float> guitar(int n) {
    std::vector<float> x(static_cast<size_t>(n));
    const double strings[] = {82.41, 110.0, 146.83, 196.0, 246.94, 329.63};
    for (int i = 0; i < n; ++i) {
        // Time starts over each second, which restarts the decay and so strikes the chord again.
        const double t = std::fmod(i / kRate, 1.0);
        double v = 0;
        for (double f : strings)
            for (int h = 1; h <= 4; ++h)
                v += std::sin(2 * M_PI * f * h * t) * std::exp(-t * 2.0 * h) / h;
        // Six strings with four harmonics weighted 1, 1/2, 1/3 and 1/4 sum to 12.5 at most, and
        // 0.08 of that is 1.0, so the signal stays within full scale.
        x[static_cast<size_t>(i)] = static_cast<float>(0.08 * v);
    }
    return x;
}

std::vector<int16_t> backingTrack(double seconds, double rate) {
    const auto n = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> out(2 * n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The 220 Hz tone is struck every half second, which is 120 beats a minute, the tempo the
        // click is given below.
        const double beat = std::fmod(t, 0.5);
        const double v = 0.3 * std::sin(2 * M_PI * 55 * t) +
                         0.2 * std::sin(2 * M_PI * 220 * t) * std::exp(-6 * beat) +
                         0.1 * std::sin(2 * M_PI * 660 * t + std::sin(2 * M_PI * 3 * t));
        // The parts sum to at most 0.6, so the left channel peaks at 18000 and fits 16 bits; the
        // right is slightly quieter.
        out[2 * i] = static_cast<int16_t>(std::lround(v * 30000));
        out[2 * i + 1] = static_cast<int16_t>(std::lround(v * 28000));
    }
    return out;
}

void runEverything(benchmark::State& state, bool everyUnit) {
    SimConfig config;
    config.rateSettle = std::chrono::milliseconds(1);
    config.aggregateSettle = std::chrono::milliseconds(1);
    // The declaration order matters: the engine refers to the machine and the machine to the
    // simulator, so they are destroyed in the reverse order.
    SimBackend sim(config);
    Cranked machine(sim);
    vn::Engine engine(machine);
    engine.setMeeting(SimBackend::kLoopbackUid, SimBackend::kMicrophoneUid, 0);
    engine.setMeetingLevels(0.8f, 0.7f);
    if (everyUnit) {
        for (int id : {VN_PARAM_WAH_ON, VN_PARAM_COMP_ON, VN_PARAM_OD_ON, VN_PARAM_DIST_ON, VN_PARAM_FUZZ_ON,
                       VN_PARAM_BOOST_ON, VN_PARAM_OCTAVE_ON, VN_PARAM_EQ_ON, VN_PARAM_MOD_ON,
                       VN_PARAM_DELAY_ON, VN_PARAM_REVERB_ON})
            engine.setParam(id, 1);
        engine.setParam(VN_PARAM_CAB_MODEL, 3);
        // A decaying tone of 4080 samples, 85 ms at 48 kHz. Its envelope has fallen to about 0.001
        // by the end, so it stops without an audible step.
        std::vector<float> ir(4080);
        for (size_t i = 0; i < ir.size(); ++i)
            ir[i] = static_cast<float>(std::exp(-double(i) / 600.0) * std::sin(0.3 * double(i)));
        engine.setImpulseResponse(ir.data(), static_cast<int32_t>(ir.size()), kRate);
    }
    std::string error;
    if (!engine.start(SimBackend::kInterfaceUid, 0, SimBackend::kInterfaceUid, 0, kFrames, kRate, error)) {
        state.SkipWithError(error.c_str());
        return;
    }

    const std::vector<float> input = guitar(48000);
    const std::vector<float> voice = guitar(48000 + 7);
    size_t at = 0;
    // One buffer of playing: fills the guitar and microphone channels the engine's routing names,
    // then runs the callback.
    auto cycle = [&] {
        machine.setInput(engine.routing().inputIndex, input.data() + at);
        machine.setInput(engine.routing().micIndex, voice.data() + at);
        machine.crank();
        // The position wraps at 47,936, so the last block starts at 47,872 and a read of 64
        // samples never passes the end of the input.
        at = (at + kFrames) % (input.size() - kFrames);
    };

    // Two seconds of loop, then an overdub running on top of it.
    engine.looper().command(vn::Looper::kRecordPlayOverdub);
    // 1500 buffers of 64 frames are 96,000 frames, the two seconds at 48 kHz.
    for (int i = 0; i < 1500; ++i)
        cycle();
    engine.looper().command(vn::Looper::kRecordPlayOverdub); // play
    // A buffer is rendered between the two presses so they don't fall into the same one; the same
    // command means something else in each looper state.
    cycle();
    engine.looper().command(vn::Looper::kRecordPlayOverdub); // overdub
    // At 44.1 kHz the track differs from the engine's rate, so rate conversion is part of the load
    // along with the speed change.
    const std::vector<int16_t> track = backingTrack(30.0, 44100);
    engine.track().load(track.data(), static_cast<int64_t>(track.size() / 2), 44100, false, true);
    engine.track().setSpeed(0.75f);
    engine.metronome().configure(4, true, 120, 0.5f);
    engine.metronome().start();
    // The process id in the name keeps runs at the same time from writing to each other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("fv-bench-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    if (!engine.startRecording((dir / "wet.wav").string(), (dir / "dry.wav").string(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // About 133 ms of audio with everything switched on, rendered before timing begins.
    for (int i = 0; i < 100; ++i)
        cycle();

    for (auto _ : state) {
        cycle();
        // A long run would fill the recording's ring faster than real time; keep the writer ahead.
        if (engine.recorder().seconds() > 20.0) {
            // Reached after about 15,000 buffers. Recording starts again on the same two paths
            // with the clock stopped, so the restart isn't charged to the callback.
            state.PauseTiming();
            engine.startRecording((dir / "wet.wav").string(), (dir / "dry.wav").string(), error);
            state.ResumeTiming();
        }
    }
    // The meters are read before the engine stops, while they still reflect the run, and the
    // engine stops before its recording folder is removed.
    const vn_meters meters = engine.readMeters();
    engine.stop();
    std::filesystem::remove_all(dir);
    // Seconds of audio rendered per second spent: a callback of 133 µs for a 1.333 ms buffer gives
    // 10, and below 1 it couldn't keep up.
    state.counters["rtf"] =
        benchmark::Counter(kFrames / kRate, benchmark::Counter::kIsIterationInvariantRate);
    // Both peaks are reported so that a run that rendered silence shows up beside its timing.
    state.counters["peak"] = meters.outputPeakL;
    state.counters["send"] = meters.sendPeak;
}

void BM_RenderEverythingRunning(benchmark::State& state) {
    runEverything(state, false);
}
BENCHMARK(BM_RenderEverythingRunning);

void BM_RenderEverythingRunningEveryUnitOn(benchmark::State& state) {
    runEverything(state, true);
}
BENCHMARK(BM_RenderEverythingRunningEveryUnitOn);

} // namespace

BENCHMARK_MAIN();

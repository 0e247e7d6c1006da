// The simulated audio system: virtual devices in process that behave like hardware. Each running IO has
// its own thread at the device's pace (or as fast as it can with the fast clock); rate changes and new
// aggregates take a moment to settle, as on real devices; device-list, rate, overload and death events
// arrive on a notification thread. What the inputs play and where the outputs go is set by the host.
#pragma once

#include "hal/Hal.h"
#include "hal/Listeners.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vn::hal {

// How one simulated device looks.
struct SimDevice {
    std::string uid;
    std::string name;
    Transport transport = Transport::Other;
    std::vector<int32_t> inputStreams;   // channels per input stream
    std::vector<int32_t> outputStreams;  // channels per output stream
    std::vector<std::string> inputNames; // per channel, "" = unnamed; missing entries are unnamed
    std::vector<std::string> outputNames;
    double rate = 48000;
    bool rateReadable = true;
    std::vector<RateRange> rates = {{44100, 44100}, {48000, 48000}};
    FrameRange bufferRange = {16, 4096};
    int32_t bufferFrames = 512;
    StreamFormat format; // of every stream (channels come from the stream layout)
    Latency inputLatency;
    Latency outputLatency;
    bool loopback = false; // what the outputs play comes back on the inputs
};

struct SimConfig {
    bool fastClock = false;                        // run IO as fast as it can instead of in real time
    std::chrono::milliseconds rateSettle{60};      // how long a requested rate takes to show
    std::chrono::milliseconds aggregateSettle{60}; // how long a new aggregate takes to show its channels
    bool defaultDevices = true;                    // interface, microphone, speakers and loopback
    std::string inputPath;                         // WAV file every input plays, looped ("" = silence)
    std::string outputPath;                        // WAV file that receives the main output ("" = none)

    // FRETVANE_SIM_INPUT, FRETVANE_SIM_OUTPUT, FRETVANE_SIM_CLOCK=fast.
    static SimConfig fromEnvironment();
};

class SimBackend final : public Backend {
public:
    static constexpr const char* kInterfaceUid = "sim:interface";
    static constexpr const char* kMicrophoneUid = "sim:microphone";
    static constexpr const char* kSpeakersUid = "sim:speakers";
    static constexpr const char* kLoopbackUid = "sim:loopback";
    // The computer's own audio: what the default output device plays, for an aggregate to capture.
    static constexpr const char* kComputerAudioUid = "sim:computer-audio";

    static SimDevice audioInterface();
    static SimDevice microphone();
    static SimDevice speakers();
    static SimDevice loopback();

    explicit SimBackend(SimConfig config = {});
    ~SimBackend() override;
    SimBackend(const SimBackend&) = delete;
    SimBackend& operator=(const SimBackend&) = delete;

    std::vector<ObjectId> devices() override;
    ObjectId defaultDevice(Scope scope) override;
    std::string uid(ObjectId device) override;
    std::string name(ObjectId device) override;
    Transport transport(ObjectId device) override;
    std::vector<int32_t> channelLayout(ObjectId device, Scope scope) override;
    std::string channelName(ObjectId device, Scope scope, int32_t channel) override;
    std::optional<double> nominalRate(ObjectId device) override;
    Status setNominalRate(ObjectId device, double rate) override;
    std::vector<RateRange> availableRates(ObjectId device) override;
    FrameRange bufferFrameRange(ObjectId device) override;
    Status setBufferFrames(ObjectId device, int32_t frames) override;
    std::optional<int32_t> bufferFrames(ObjectId device) override;
    std::vector<ObjectId> streams(ObjectId device, Scope scope) override;
    std::optional<StreamFormat> streamFormat(ObjectId stream) override;
    Latency latency(ObjectId device, Scope scope) override;
    Status createAggregate(const AggregateDescription& description, ObjectId* out) override;
    Status destroyAggregate(ObjectId aggregate) override;
    Status createIo(ObjectId device, IoFn fn, void* context, IoId* out) override;
    Status startIo(IoId io) override;
    Status stopIo(IoId io) override;
    Status destroyIo(IoId io) override;
    Status addListener(ObjectId object, Event event, ListenerFn fn, void* context) override;
    Status removeListener(ObjectId object, Event event, ListenerFn fn, void* context) override;
    std::string computerAudioUid() override { return kComputerAudioUid; }

    // ---- What a test or a host does to the simulated machine ----

    // Plugs a device in (a new object) and announces the new device list.
    ObjectId addDevice(SimDevice device);
    // Unplugs the last device with that UID: its IO stops, it and every aggregate holding it report
    // their death, and the device list changes. False when there is none.
    bool removeDevice(const std::string& uid);
    void setDefaultDevice(Scope scope, const std::string& uid);
    // Another program moves the device's rate (and that of every aggregate it clocks).
    bool moveRate(const std::string& uid, double rate, bool announce = true);
    // The device (and every aggregate holding it) misses a buffer.
    void overload(const std::string& uid);
    // Raises several events on one object in one notification.
    void raise(ObjectId object, std::vector<Event> events);

    enum class Op { CreateAggregate, CreateIo, StartIo, SetRate };
    // The next such operation fails with that status.
    void failNext(Op op, Status status);

    // What the device's inputs play, looped: interleaved samples of `channels` channels at `rate`
    // (input channel c plays channel c mod channels; another rate is converted).
    void setInput(const std::string& uid, std::vector<float> samples, int32_t channels, double rate);
    void setComputerAudio(std::vector<float> samples, int32_t channels, double rate);
    // Keeps up to maxFrames frames of what the device's outputs play, all channels interleaved.
    void recordOutput(const std::string& uid, int64_t maxFrames);
    std::vector<float> recordedOutput(const std::string& uid);
    int64_t recordedFrames(const std::string& uid);

    ObjectId find(const std::string& uid);
    int32_t runningIoCount();

    // The IO plan, per running IO; defined in the source file.
    struct Io;
    struct Node;
    struct Source;

private:
    using Clock = std::chrono::steady_clock;

    Node* node(ObjectId id); // devices and aggregates, under mutex_
    Node* nodeByUid(const std::string& uid);
    bool takeFailure(Op op, Status* status);
    ObjectId newId() { return nextId_++; }
    void addStreams(Node& n);
    std::vector<ObjectId> aggregatesHolding(ObjectId device);
    void markIoDead(ObjectId device);
    void post(Clock::time_point due, std::function<void()> task);
    void announce(ObjectId object, std::vector<Event> events);
    void deliver(ObjectId object, const std::vector<Event>& events);
    void workerLoop();
    void ioLoop(Io* io);
    void fillInputs(Io& io, int32_t frames);
    void routeOutputs(Io& io, int32_t frames);
    void stopIoThread(Io& io);

    SimConfig config_;
    std::mutex mutex_;
    ObjectId nextId_ = 2;
    std::map<ObjectId, std::unique_ptr<Node>> nodes_;          // devices and aggregates, in order of arrival
    std::map<ObjectId, std::pair<ObjectId, int32_t>> streams_; // stream -> device, index (inputs first)
    ObjectId defaultInput_ = kNoObject;
    ObjectId defaultOutput_ = kNoObject;
    std::shared_ptr<const Source> fileInput_;
    std::shared_ptr<const Source> computerAudio_;
    std::map<Op, Status> failures_;
    IoId nextIo_ = 1;
    std::map<IoId, std::unique_ptr<Io>> ios_;

    Listeners listeners_;

    struct Task {
        Clock::time_point due;
        uint64_t order;
        std::function<void()> run;
    };
    std::mutex taskMutex_;
    std::condition_variable taskCv_;
    std::vector<Task> tasks_;
    uint64_t taskOrder_ = 0;
    bool quit_ = false;
    std::thread worker_;

    struct FileSink;
    std::unique_ptr<FileSink> fileSink_;
    std::mutex fileMutex_;
};

} // namespace vn::hal

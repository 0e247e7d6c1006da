// The engine: turns the chosen devices into one running device (a private aggregate when several must
// join), owns everything the real-time thread uses, and tells the host when the devices change.
#pragma once

#include "Chain.h"
#include "Devices.h"
#include "Params.h"
#include "hal/Hal.h"
#include "play/BackingTrack.h"
#include "play/Looper.h"
#include "play/MeetingSend.h"
#include "play/Metronome.h"
#include "play/Recorder.h"
#include "play/Tuner.h"
#include "vn_engine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vn {

// The longest slice the real-time thread processes at once, and the length of its scratch buffers.
constexpr int32_t kSlice = 1024;

inline constexpr const char* kAggregateName = "Fretvane I/O";

// What the engine listens for on the device it runs.
inline constexpr hal::Event kDeviceEvents[] = {hal::Event::Overload, hal::Event::NominalRate,
                                               hal::Event::Alive};

// Host events (vn_notify_fn).
enum : int32_t { kEventDevices = 1, kEventRate = 2 };

// The longest loop, in seconds.
constexpr double kLoopSeconds = 60.0;

// Tests may point this at a function that sees every real-time callback of the engine begin (true) and
// end (false), on the callback's thread. Set it only while no audio runs; the product leaves it null.
inline void (*realtimeProbe)(bool entering) = nullptr;

class Engine {
public:
    // Where the current (or last) run finds its channels; written by start before the IO exists.
    struct Routing {
        uint32_t device = 0;    // what the IO runs on: the aggregate or the one device
        uint32_t aggregate = 0; // 0 = none
        // Every device whose inputs the IO captures, with its first channel among the IO's inputs.
        std::vector<std::pair<uint32_t, int32_t>> capturedDevices;
        int32_t inputIndex = 0; // instrument input among the device's inputs; -1 = none
        int32_t outputChannel = 0;
        bool stereoOutput = true;
        int32_t tapIndex = -1;   // first of the two computer-audio inputs; -1 = none
        int32_t inputOffset = 0; // the input device's first channel among the device's inputs
        int32_t peakChannels = 0;
        int32_t sendIndex = -1; // first Meeting Mode output; -1 = no send
        bool stereoSend = true;
        int32_t micIndex = -1; // the voice among the device's inputs; -1 = none
    };

    explicit Engine(hal::Backend& backend);
    // Stops the recorders, the run and the tuner microphone and removes every listener; once it returns
    // no backend thread calls into the engine again.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Control thread ----

    // Stops whatever ran, then runs the devices; false with one of the user-facing texts in `error`.
    // Blocks while a new rate or a new aggregate settles (about three seconds at most).
    bool start(const std::string& inputUid, int32_t inputChannel, const std::string& outputUid,
               int32_t outputChannel, int32_t bufferFrames, double sampleRate, std::string& error);
    void stop();
    vn_engine_status status();
    double estimateLatencyMs();
    const Routing& routing() const { return routing_; }

    void setNotify(vn_notify_fn callback, void* context);
    void setParam(int32_t id, float value);
    void setImpulseResponse(const float* samples, int32_t count, double rate);
    void setSystemTap(const char* uid);
    void setMeeting(const char* meetingUid, const char* microphoneUid, int32_t microphoneChannel);
    // Linear gains, 0 and up; a value that is not finite leaves its gain as it is.
    void setMeetingLevels(float voice, float rig);
    // The one-second test tone of the Meeting Mode send, from its beginning.
    void startMeetingTone();
    // Takes the peaks (resetting them) and frees what the real-time thread has handed back.
    vn_meters readMeters();

    bool startRecording(const std::string& path, const std::string& dryPath, std::string& error);
    bool startCapture(const std::string& path, std::string& error);

    // The players and recorders the host drives directly; each keeps its own thread rules.
    Looper& looper() { return looper_; }
    BackingTrack& track() { return track_; }
    // The track's status: as the audio thread plays it, or, while audio is off, as it was last loaded.
    vn_track_status trackStatus() const { return procId != 0 ? track_.status() : track_.idleStatus(); }
    Metronome& metronome() { return metronome_; }
    Recorder& recorder() { return recorder_; }
    Recorder& captureRecorder() { return captureRecorder_; }

    // The tuner microphone: a device the running IO already captures (the instrument's device, for
    // one) is heard through that IO, any other device through an IO of its own. Stopping the engine
    // does not close it.
    bool listen(const std::string& uid, std::string& error);
    void stopListening();
    bool listeningInTime();
    bool listening() const { return listenProcId != 0 || listenShared; }
    // The reading of the tuner in use: the microphone's while one is listened to, else the instrument's.
    vn_tuner_reading tunerReading();
    void setTunerRange(double lowHz, double highHz);

    // What the host has set and what the current run holds, read back.
    float param(int32_t id) const { return params[id].load(std::memory_order_relaxed); }
    const std::vector<float>& impulseResponse() const { return impulse; }
    double impulseResponseRate() const { return impulseRate; }
    const MeetingSend& meetingSend() const { return send; }
    const std::string& meetingDevice() const { return meetingUid; }
    const std::string& meetingMicrophone() const { return micUid; }
    int32_t meetingMicrophoneChannel() const { return micChannel; }
    const Chain* rig() const { return chain.get(); }
    const Tuner& instrumentTuner() const { return inputTuner; }
    const Tuner& microphoneTuner() const { return listenTuner; }

    // ---- Notification thread ----

    static void onPropertyChanged(void* context, hal::ObjectId object, const hal::Event* events,
                                  int32_t count);

    // ---- Real-time thread ----

    static void ioProc(void* context, const hal::BufferList* input, const hal::BufferList* output,
                       int32_t frames);
    static void listenProc(void* context, const hal::BufferList* input, const hal::BufferList* output,
                           int32_t frames);

private:
    // The devices a start asked for, found in the device list.
    struct Selection {
        const DeviceInfo* input = nullptr;
        const DeviceInfo* output = nullptr;
        const DeviceInfo* meeting = nullptr;
        const DeviceInfo* mic = nullptr; // the Meeting Mode voice
        bool noInput = false;            // the host asked for no instrument input
        int32_t inputChannel = 0;
        int32_t outputChannel = 0;
    };
    struct Cycle;
    struct CyclePeaks;

    // Steps of start, in order.
    bool selectDevices(const std::vector<DeviceInfo>& devices, const std::string& inputUid,
                       const std::string& outputUid, Selection& selection, std::string& error);
    bool route(const Selection& selection, std::string& error);
    void settleRate(double requestedRate, double outputRate);
    void settleBufferFrames(int32_t requestedFrames);
    bool checkFormats(std::string& error);
    void prepareRealtime();
    bool startIo(std::string& error);

    bool createAggregate(const std::vector<const DeviceInfo*>& subDevices, std::string& error);
    void destroyAggregate();
    void addDeviceListeners();
    void removeDeviceListeners();
    void post(int32_t event);
    bool fail(std::string& error, std::string text);
    double readRate(uint32_t object);

    // Steps of a render cycle (real-time thread).
    void render(const hal::BufferList* input, const hal::BufferList* output, int32_t frames);
    void renderSlice(const Cycle& cycle, int32_t offset, int32_t k, float toneGain, CyclePeaks& peaks);
    void publishMeters(const hal::BufferList* input, int32_t frames, const CyclePeaks& peaks, bool sending);
    void renderListen(const hal::BufferList* input, int32_t frames);

    bool openListenIo(uint32_t device, const std::string& name, std::string& error);
    int32_t capturedChannel(uint32_t device) const;
    void shareListening(int32_t firstChannel);
    void unshareListening();
    void endSharedFeed();

    hal::Backend& backend;

    // Set by the host, kept across runs.
    std::atomic<float> params[kParamCount]; // the host's values, not clamped
    std::vector<float> impulse;
    double impulseRate = 0;
    std::string systemTapUid;
    std::string meetingUid;
    std::string micUid;
    int32_t micChannel = 0;

    // The parts.
    Looper looper_;
    BackingTrack track_;
    Recorder recorder_;
    Metronome metronome_;
    Recorder captureRecorder_;
    std::atomic<bool> captureArmed{false};
    std::unique_ptr<Chain> chain; // exists while audio runs
    MeetingSend send;
    Tuner inputTuner;
    Tuner listenTuner;

    // The tuner microphone. With an IO of its own, listenProcId is set; heard through the engine's IO
    // (the running IO already captures that device), listenShared is set and the render feeds
    // listenTuner from input channel listenIndex while listenFeed allows it.
    uint32_t listenDevice = 0;
    double listenRate = 0;
    hal::IoId listenProcId = 0;
    bool listenShared = false;
    // The microphone's own IO could not be opened again when audio stopped: reported as out of time so
    // the host opens it again and hears why it fails.
    bool listenLost = false;
    int32_t listenIndex = -1;
    // 0 off, 1 on, 2 on and held by a render call; only the render moves it from 1 to 2 and back.
    std::atomic<int32_t> listenFeed{0};

    // The current (or last) run.
    Routing routing_;
    hal::IoId procId = 0; // 0 = not running
    double sampleRate = 48000;
    int32_t bufferFrames = 128;
    double secondsPerTick; // of the steady clock, for the load measure

    // Per-slice scratch of the real-time threads.
    float inputBuffer[kSlice] = {};
    float outputLeft[kSlice] = {};
    float outputRight[kSlice] = {};
    float systemLeft[kSlice] = {};
    float systemRight[kSlice] = {};
    float sendLeft[kSlice] = {};
    float sendRight[kSlice] = {};
    float voiceBuffer[kSlice] = {};
    float listenBuffer[kSlice] = {};

    // Meters: raised by the real-time thread, taken by the host.
    std::atomic<float> inputPeak{0}, outputPeakL{0}, outputPeakR{0}, cpuLoad{0}, gateGain{0}, systemPeak{0},
        voicePeak{0}, rigSendPeak{0}, sendPeak{0};
    std::atomic<int32_t> overloads{0};
    // The running device's rate as the last rate notice read it (the start's rate until one comes).
    std::atomic<double> noticedRate{0};
    std::atomic<float> channelPeaks[8] = {};

    // The host's callback and its context, published as a pair: a reader retries while the control
    // thread is changing them, so it never pairs one callback with another's context.
    std::atomic<uint32_t> notifySequence{0};
    std::atomic<vn_notify_fn> notify{nullptr};
    std::atomic<void*> notifyContext{nullptr};
};

} // namespace vn

// The audio-hardware layer: what the engine needs of the machine's audio system, behind one small
// interface with two implementations (ALSA for real cards, the in-process simulation for tests and for
// machines without sound).
//
// Objects are numbered: 0 is no object, 1 the system itself, devices and streams from 2 on. A device
// has inputs and outputs, each split into streams; the IO callback receives one interleaved float
// buffer per stream, all of the same frame count. Reads that fail give an empty or absent value;
// operations that can fail return a Status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vn::hal {

using ObjectId = uint32_t;
constexpr ObjectId kNoObject = 0;
constexpr ObjectId kSystemObject = 1;

using IoId = uint32_t; // 0 = none

enum class Scope : uint8_t { Input, Output };

enum class Transport : uint8_t { Other, BuiltIn, Bluetooth, BluetoothLE, Virtual };

constexpr int32_t fourCharCode(const char (&c)[5]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(c[3])));
}

// The result of an operation. Ok is 0; the named failures are four-character codes, and a backend may
// carry its own codes too (ALSA: negative errno values).
enum class Status : int32_t {
    Ok = 0,
    NoObject = fourCharCode("!obj"),    // no such device, stream or IO
    BadArgument = fourCharCode("!arg"), // e.g. an empty aggregate
    Unsupported = fourCharCode("!sup"), // the device does not offer that rate or size
    NotRunning = fourCharCode("stop"),  // the device is gone or stopped
    Busy = fourCharCode("!hog"),        // the device is held by someone else
    Failed = fourCharCode("fail"),      // anything else
};

inline bool ok(Status s) {
    return s == Status::Ok;
}

// The text of a status for messages: its four bytes in single quotes when all are printable ASCII,
// otherwise the signed decimal number.
std::string describe(Status status);

struct RateRange {
    double minimum = 0;
    double maximum = 0;
};

struct FrameRange {
    int32_t minimum = 0;
    int32_t maximum = 0; // 0 = unknown
};

struct StreamFormat {
    bool linearPcm = true;
    bool isFloat = true;
    int32_t bitsPerChannel = 32;
    int32_t channels = 0;
};

// Delays of one side of a device, in frames.
struct Latency {
    uint32_t device = 0;
    uint32_t safetyOffset = 0;
    uint32_t firstStream = 0; // 0 without streams
};

// A private device joining several devices into one clock domain. The first sub-device is the clock;
// every later one with drift set is resampled to it. A computer-audio capture adds two inputs after the
// inputs of all sub-devices, when the source can be captured in this combination.
struct AggregateDescription {
    struct Member {
        std::string uid;
        bool drift = false;
    };
    std::string uid;
    std::string name;
    bool isPrivate = true;
    std::vector<Member> members;
    std::string computerAudioUid; // "" = none
    bool computerAudioDrift = true;
};

// One interleaved float buffer per stream; data may be null for a stream without sample memory.
struct Buffer {
    float* data = nullptr;
    int32_t channels = 0;
};

struct BufferList {
    Buffer* buffers = nullptr;
    int32_t count = 0;
};

// Called on the device's IO thread once per hardware buffer. input is null for a device without inputs,
// output null for one without outputs. Every buffer holds `frames` frames.
using IoFn = void (*)(void* context, const BufferList* input, const BufferList* output, int32_t frames);

enum class Event : uint8_t {
    DeviceList,  // the system's device list changed (system object)
    Overload,    // the device missed a buffer
    NominalRate, // the device's nominal rate changed
    Alive,       // the device appeared or died
};

// Called on the backend's notification thread with the events that happened together on one object,
// in order, filtered to those the listener registered for on that object.
using ListenerFn = void (*)(void* context, ObjectId object, const Event* events, int32_t count);

class Backend {
public:
    virtual ~Backend() = default;

    // Devices in the order the system reports them, the engine's own aggregates included.
    virtual std::vector<ObjectId> devices() = 0;
    virtual ObjectId defaultDevice(Scope scope) = 0;
    // Whether the default device leads to this one too (a sound server's default sink behind its own
    // PCM): it is then as much the default as the default device itself.
    virtual bool reachedByDefault(ObjectId, Scope) { return false; }

    virtual std::string uid(ObjectId device) = 0;
    virtual std::string name(ObjectId device) = 0;
    virtual Transport transport(ObjectId device) = 0;
    // The channel count of each buffer the IO callback receives in that scope, in order.
    virtual std::vector<int32_t> channelLayout(ObjectId device, Scope scope) = 0;
    virtual std::string channelName(ObjectId device, Scope scope, int32_t channel) = 0;

    virtual std::optional<double> nominalRate(ObjectId device) = 0;
    // Asks for a rate; the device may take a while to show it.
    virtual Status setNominalRate(ObjectId device, double rate) = 0;
    virtual std::vector<RateRange> availableRates(ObjectId device) = 0;

    virtual FrameRange bufferFrameRange(ObjectId device) = 0;
    virtual Status setBufferFrames(ObjectId device, int32_t frames) = 0;
    virtual std::optional<int32_t> bufferFrames(ObjectId device) = 0;

    virtual std::vector<ObjectId> streams(ObjectId device, Scope scope) = 0;
    // The format the IO callback sees for the stream.
    virtual std::optional<StreamFormat> streamFormat(ObjectId stream) = 0;
    virtual Latency latency(ObjectId device, Scope scope) = 0;

    // The aggregate's channels may appear a little after it is made.
    virtual Status createAggregate(const AggregateDescription& description, ObjectId* out) = 0;
    virtual Status destroyAggregate(ObjectId aggregate) = 0;

    virtual Status createIo(ObjectId device, IoFn fn, void* context, IoId* out) = 0;
    // An IO that only listens to the device's inputs (its callback gets no output), so that a device
    // another IO plays on or captures from can be shared rather than opened twice.
    virtual Status createInputIo(ObjectId device, IoFn fn, void* context, IoId* out) {
        return createIo(device, fn, context, out);
    }
    virtual Status startIo(IoId io) = 0;
    // After stopIo returns the callback is not running and is not called again.
    virtual Status stopIo(IoId io) = 0;
    virtual Status destroyIo(IoId io) = 0;
    // True once a started IO's device stopped answering (unplugged, its server gone); the IO stays
    // created and stopIo/destroyIo still end it.
    virtual bool ioLost(IoId) { return false; }

    virtual Status addListener(ObjectId object, Event event, ListenerFn fn, void* context) = 0;
    // After removeListener returns the listener is not running (unless it is the caller) and is not
    // called again.
    virtual Status removeListener(ObjectId object, Event event, ListenerFn fn, void* context) = 0;

    // The identifier of the computer's own audio for an aggregate's computerAudioUid, "" when the
    // machine offers none.
    virtual std::string computerAudioUid() { return {}; }
};

// Where the process may not make its IO thread real-time itself, the host may ask the desktop for it:
// called on the control thread with the thread's kernel id and the priority wanted. Set by the host.
struct RealtimeRequest {
    void (*fn)(void* context, int64_t threadId, int32_t priority) = nullptr;
    void* context = nullptr;
};
void setRealtimeRequest(RealtimeRequest request);
RealtimeRequest realtimeRequest();

// Test hook: called as a backend's IO thread enters (true) and leaves (false) the part of each cycle
// that must not allocate, lock or wait.
inline void (*ioProbe)(bool entering) = nullptr;
// Test hook: called as a backend's IO thread starts its loop (true) and leaves it (false).
inline void (*ioThreadProbe)(bool entering) = nullptr;

// The process-wide backend, chosen on first use: FRETVANE_AUDIO=sim selects the simulation,
// FRETVANE_AUDIO=alsa or nothing the machine's audio through ALSA (which lists no device on a machine
// without a card or a sound server).
Backend& systemBackend();
// Says on standard error which backend was chosen and why, once, when audio first starts (main thread).
void announceBackend();

} // namespace vn::hal

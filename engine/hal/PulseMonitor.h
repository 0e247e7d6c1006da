// The computer's own audio: the sound server's monitor of its default output, captured through
// libpulse (PipeWire serves the same protocol) on the server's own thread and handed to a clock bridge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_mainloop_api;
struct pa_time_event;
struct pa_sink_info;
struct pa_source_info;
struct pa_server_info;

namespace vn::hal {

class ClockBridge;

class PulseMonitor {
public:
    static constexpr int32_t kFrames = 256; // the most frames one write into the bridge carries

    PulseMonitor() = default;
    ~PulseMonitor();
    PulseMonitor(const PulseMonitor&) = delete;
    PulseMonitor& operator=(const PulseMonitor&) = delete;

    // Connects and starts capturing stereo float at `rate` into `bridge`; false with a reason when no
    // server answers or it has no default output to monitor.
    bool start(double rate, ClockBridge* bridge, std::string* error);
    void stop();

private:
    static void contextChanged(pa_context* context, void* self);
    static void streamChanged(pa_stream* stream, void* self);
    static void readable(pa_stream* stream, size_t bytes, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    ClockBridge* bridge_ = nullptr;
    std::vector<float> zeros_;
};

// Follows the sound server's outputs and inputs coming and going (a null sink made for Meeting Mode, a
// headset plugged in) and the server itself going away and coming back, for the device list. While no
// server answers it tries again every second.
class PulseWatch {
public:
    using Changed = void (*)(void* context);
    static constexpr int kRetryMs = 1000;
    // How long a listing waits for the server before it gives the last answer.
    static constexpr int kListMs = 300;

    // One of the server's own outputs (sinks) or inputs (sources) that is no hardware: a null sink, a
    // remap or filter source.
    struct ServerDevice {
        std::string name;        // the server's name, which the ALSA plugin takes
        std::string description; // what a player sees
        bool sink = true;
        int32_t channels = 2;
        double rate = 48000;
        bool serverDefault = false; // the server's default sink (or source): where "default" leads
    };

    PulseWatch() = default;
    ~PulseWatch();
    PulseWatch(const PulseWatch&) = delete;
    PulseWatch& operator=(const PulseWatch&) = delete;

    // Starts watching; `changed` runs on the watch's own thread whenever the server's devices change,
    // the server goes away or a server comes (back). True when a server answered at once.
    bool start(Changed changed, void* context);
    void stop();
    // Whether a server answers now.
    bool connected() const;
    // Whether a server took the connection but has not answered it yet (a hung one never does).
    bool connecting() const;
    // The server's virtual sinks and sources (no monitors, no hardware), asked now; when the server
    // does not answer within kListMs, what it said last. Empty while no server answers. `answered`
    // says whether it answered now.
    std::vector<ServerDevice> virtualDevices(bool* answered = nullptr);

    // For the server's callbacks.
    static void raise(void* self);

private:
    static void contextChanged(pa_context* context, void* self);
    static void retry(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when, void* self);
    void connect();    // in the loop's thread or under its lock
    void retryLater(); // likewise

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_time_event* timer_ = nullptr;
    Changed changed_ = nullptr;
    void* changedContext_ = nullptr;
    bool up_ = false; // the context is ready
    // The last listing went unanswered: later ones do not wait until the server answers a ping.
    bool silent_ = false;
    bool pinging_ = false;
    static void pinged(pa_context* context, const pa_server_info* info, void* self);
    // A listing under way (under the loop's lock): two answers, each ending with its end-of-list.
    struct Listing {
        std::vector<ServerDevice> found;
        std::string defaultSink, defaultSource;
        int pending = 0;
    };
    Listing* listing_ = nullptr;
    std::vector<ServerDevice> lastListed_;
    static void sinkListed(pa_context* context, const pa_sink_info* info, int eol, void* self);
    static void sourceListed(pa_context* context, const pa_source_info* info, int eol, void* self);
    static void serverListed(pa_context* context, const pa_server_info* info, void* self);
    bool starting_ = false; // the first connection: no change to report
};

} // namespace vn::hal

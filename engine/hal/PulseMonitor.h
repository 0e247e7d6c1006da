// The computer's own audio: the sound server's monitor of its default output, captured through
// libpulse (PipeWire serves the same protocol) on the server's own thread and handed to a clock bridge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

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
// headset plugged in), for the device list.
class PulseWatch {
public:
    using Changed = void (*)(void* context);

    PulseWatch() = default;
    ~PulseWatch();
    PulseWatch(const PulseWatch&) = delete;
    PulseWatch& operator=(const PulseWatch&) = delete;

    // False when no server answers; `changed` runs on the server's thread.
    bool start(Changed changed, void* context);
    void stop();

private:
    static void contextChanged(pa_context* context, void* self);

public:
    // Runs `changed` for the watch at `self` (the server's event callback does).
    static void raise(void* self);

private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    Changed changed_ = nullptr;
    void* changedContext_ = nullptr;
};

} // namespace vn::hal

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

} // namespace vn::hal

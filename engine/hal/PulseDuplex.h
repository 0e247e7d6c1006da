// A sound server's own input and output, spoken to directly through libpulse (PipeWire serves the same
// protocol) rather than through ALSA's plugin: the IO thread runs the connection's main loop itself, so
// that a period costs one wake-up and a few messages instead of the plugin's threads handing every call
// across. Opened on the control thread with a bounded wait, then run by one IO thread at a time; every
// wait is bounded and nothing waits on the server's answer.
#pragma once

#include "hal/PulseLoop.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;

namespace vn::hal {

class PulseDuplex {
public:
    struct Setup {
        std::string device; // the server's sink and source name; "" = its defaults
        double rate = 48000;
        int32_t inChannels = 0;  // 0 = no capture
        int32_t outChannels = 0; // 0 = no playback
        int32_t period = 256;    // frames per transfer
        int32_t periods = 4;     // the playback buffer, and the capture's before a backlog is dropped
    };

    PulseDuplex() = default;
    ~PulseDuplex();
    PulseDuplex(const PulseDuplex&) = delete;
    PulseDuplex& operator=(const PulseDuplex&) = delete;

    // Connects and opens the streams, waiting at most `seconds` for the server; false with a reason.
    // `stopFd` (an eventfd) wakes a waiting IO thread.
    bool open(const Setup& setup, int stopFd, double seconds, std::string* error);
    void close();

    // ---- On the IO thread ----
    // Sleeps until the server has something or `seconds` pass, sends what was written and takes in
    // what arrived. False once the connection or a stream failed.
    bool wait(double seconds);
    // Sends what was written, sleeps `seconds` without looking at the server, then takes in what
    // arrived meanwhile: a period's capture and the playback's request, which come apart, cost one
    // wake-up together. False as wait.
    bool hold(double seconds);
    // Moves what the server delivered into the capture queue; false once the connection failed.
    bool take();
    int32_t readableFrames() const { return fill_; }
    int32_t writableFrames() const { return writable_; }
    // One period of capture; short of it the rest is silence.
    void read(float* to, int32_t frames);
    bool write(const float* from, int32_t frames);
    // Silence queued so that the buffer holds all but one period: at the start, and after the server
    // ran dry, so that a late period costs one period of silence.
    bool prime();
    // True once each time the server ran dry or the capture queue overflowed since the last ask.
    bool dropped();
    // Drops a capture backlog beyond two buffers down to one; true when it did.
    bool catchUp();
    // Frames between a write and its sound, and frames the capture held before a read, as far as the
    // client sees them (the server's own device latency is not asked for: asking costs a message and
    // memory on the IO thread, and a null sink's figure is no sound's). -1 without that side.
    int32_t outDelayFrames() const;
    int32_t inDelayFrames() const;
    bool failed() const { return failed_; }

    int32_t bufferFrames() const { return bufferFrames_; }

private:
    static void contextChanged(pa_context* context, void* self);
    static void streamChanged(pa_stream* stream, void* self);
    static void underflow(pa_stream* stream, void* self);
    static void readable(pa_stream* stream, size_t bytes, void* self);
    static void writable(pa_stream* stream, size_t bytes, void* self);
    bool iterate(double seconds);

    std::unique_ptr<PulseLoop> loop_;
    pa_context* context_ = nullptr;
    pa_stream* record_ = nullptr;
    pa_stream* playback_ = nullptr;
    bool failed_ = false;
    bool ranDry_ = false;
    bool primed_ = false;
    // What the server said, as its messages came in: every call into the client library asks the
    // kernel who this process is, so the loop asks it only when something arrived.
    bool arrived_ = false; // the capture has something new
    int32_t writable_ = 0; // frames the playback asked for and has not been given
    int32_t inChannels_ = 0, outChannels_ = 0;
    int32_t period_ = 0, bufferFrames_ = 0;
    double rate_ = 48000;
    // The capture queue: a ring of whole frames.
    std::vector<float> ring_;
    int32_t capacity_ = 0, head_ = 0, fill_ = 0;
    std::vector<float> zeros_;
};

} // namespace vn::hal

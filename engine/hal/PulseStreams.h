// A sound server's inputs and outputs spoken to directly through libpulse (PipeWire serves the same
// protocol) rather than through ALSA's plugin: one connection for every stream of the IO, its main loop
// run by the IO thread itself, so that a period costs one wake-up and a few messages, and no thread of
// the plugin's (at normal priority, however the IO thread runs) stands between the server and the rig.
// Opened on the control thread with a bounded wait, then run by one IO thread at a time; every wait is
// bounded and nothing waits on the server's answer.
#pragma once

#include "hal/PulseLoop.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;

namespace vn::hal {

class PulseStreams {
public:
    struct StreamSetup {
        // The server's sink or source; "" = its default, which the stream then follows when the default
        // moves. A named one stays where it is put: the server never moves it to another device.
        std::string device;
        bool capture = false;
        int32_t channels = 2;
        int32_t period = 256; // frames per transfer
        int32_t periods =
            0; // a playback's buffer, and a capture's before a backlog is dropped; 0: the setup's
    };
    struct Setup {
        double rate = 48000; // every stream runs at it: the server converts for a device at another
        int32_t periods = 4; // a playback's buffer, and a capture's before a backlog is dropped
        std::vector<StreamSetup> streams;
    };

    PulseStreams() = default;
    ~PulseStreams();
    PulseStreams(const PulseStreams&) = delete;
    PulseStreams& operator=(const PulseStreams&) = delete;

    // Connects and opens the streams, waiting at most `seconds` for the server; false with a reason.
    // `stopFd` (an eventfd) wakes a waiting IO thread.
    bool open(const Setup& setup, int stopFd, double seconds, std::string* error);
    void close();
    size_t size() const { return streams_.size(); }

    // ---- On the IO thread; streams by their index in the setup ----
    // Sleeps until the server has something or `seconds` pass, sends what was written and takes in
    // what arrived. False once the connection or a stream failed.
    bool wait(double seconds);
    // Sends what was written, sleeps `seconds` without looking at the server, then takes in what
    // arrived meanwhile: a period's capture and the playback's request, which come apart, cost one
    // wake-up together. False as wait.
    bool hold(double seconds);
    // Moves what the server delivered into the captures' queues; false once the connection failed.
    bool take();
    int32_t readableFrames(size_t stream) const { return streams_[stream]->fill; }
    int32_t writableFrames(size_t stream) const { return streams_[stream]->writable; }
    // One period of capture; short of it the rest is silence.
    void read(size_t stream, float* to, int32_t frames);
    bool write(size_t stream, const float* from, int32_t frames);
    // Silence queued so that a playback's buffer holds all but one period: at the start, and after the
    // server ran dry, so that a late period costs one period of silence.
    bool prime(size_t stream);
    bool primeAll();
    // True once each time the server ran a playback dry or a capture queue overflowed since the last ask.
    bool dropped(size_t stream);
    // Drops the oldest `frames` of a capture's queue.
    void skip(size_t stream, int32_t frames);
    // A playback: frames between a write and its sound; a capture: frames it held before a read; as far
    // as the client sees them (the server's own device latency is not asked for: asking costs a message
    // and memory on the IO thread, and a null sink's figure is no sound's).
    int32_t delayFrames(size_t stream) const;
    bool failed() const { return failed_; }

    int32_t bufferFrames() const { return bufferFrames_; } // the first playback's, else the setup's

private:
    struct Stream {
        PulseStreams* owner = nullptr;
        pa_stream* stream = nullptr;
        bool capture = false;
        int32_t channels = 0, period = 0, bufferFrames = 0;
        bool ranDry = false;
        bool primed = false;
        // What the server said, as its messages came in: every call into the client library asks the
        // kernel who this process is, so the loop asks it only when something arrived.
        bool arrived = false;    // a capture has something new
        int32_t writable = 0;    // frames a playback asked for and has not been given
        std::vector<float> ring; // a capture's queue: whole frames
        int32_t capacity = 0, head = 0, fill = 0;
    };
    static void contextChanged(pa_context* context, void* self);
    static void streamChanged(pa_stream* stream, void* self);
    static void underflow(pa_stream* stream, void* self);
    static void readable(pa_stream* stream, size_t bytes, void* self);
    static void writableNow(pa_stream* stream, size_t bytes, void* self);
    bool iterate(double seconds);
    bool takeFrom(Stream& s);

    std::unique_ptr<PulseLoop> loop_;
    pa_context* context_ = nullptr;
    std::vector<std::unique_ptr<Stream>> streams_;
    bool failed_ = false;
    int32_t bufferFrames_ = 0;
    double rate_ = 48000;
    std::vector<float> zeros_;
};

} // namespace vn::hal

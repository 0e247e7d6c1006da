// A main loop of the IO thread's own for the sound server's client library: one thread at a time runs
// it (the control thread while connecting, then the IO thread), so it needs none of the library's own
// loop's wake-up pipe, which costs two system calls each time the library queues work for itself.
// Deferred work runs before every sleep, so a written period goes out without a look at the
// descriptors first; the sleep also ends when the stop descriptor fires.
#pragma once

#include <pulse/mainloop-api.h>

#include <vector>

namespace vn::hal {

class PulseLoop {
public:
    explicit PulseLoop(int stopFd);
    ~PulseLoop();
    PulseLoop(const PulseLoop&) = delete;
    PulseLoop& operator=(const PulseLoop&) = delete;

    pa_mainloop_api* api() { return &api_; }
    void setStopFd(int fd) { stopFd_ = fd; }
    // Runs the deferred work, sleeps until a descriptor or a timer wakes it, the stop descriptor fires
    // or `seconds` pass, and runs what woke it. False when a sleep failed for another reason than a
    // signal.
    bool iterate(double seconds);
    // Runs the deferred work and sleeps for `seconds` (or until a timer is due) on the stop descriptor
    // alone: what the server sends meanwhile waits in its queue and costs no wake-up. False as iterate.
    bool hold(double seconds);

    struct Io;
    struct Time;
    struct Defer;

private:
    bool runDeferred();
    double flush(double seconds);
    void sweep(); // frees what was freed during a run

    pa_mainloop_api api_{};
    int stopFd_ = -1;
    std::vector<Io*> ios_;
    std::vector<Time*> times_;
    std::vector<Defer*> defers_;
    bool dirty_ = false; // something was freed
};

} // namespace vn::hal

/*
 * Runs the client library's descriptors, timers and deferred work one pass at a time on the
 * calling thread. The library registers events through the function table in api_, which the
 * constructor fills, and each event is a heap object listed here. A pass runs deferred work, works
 * out how long it may sleep, polls, then calls back for ready descriptors and due timers.
 * Callbacks may create or free events at any point, so freeing only marks them and sweep() deletes
 * them once no list is being walked. Nothing is locked, so one thread at a time may use it.
 */
#include "hal/PulseLoop.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <poll.h>
#include <sys/time.h>

namespace vn::hal {

// The library's event types are opaque, so a pointer to this struct is handed out as its handle
// and cast back by asIo(). A dead event was freed by the library but may still be referenced by
// the pass in progress.
struct PulseLoop::Io {
    PulseLoop* loop;
    int fd;
    pa_io_event_flags_t events;
    pa_io_event_cb_t cb;
    void* userdata;
    pa_io_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

struct PulseLoop::Time {
    PulseLoop* loop;
    bool enabled = false;
    double due = 0; // monotonic seconds
    // The wall-clock time as the library gave it, passed back to the callback; due is the same
    // moment on the monotonic clock.
    timeval asked{};
    pa_time_event_cb_t cb = nullptr;
    void* userdata = nullptr;
    pa_time_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

struct PulseLoop::Defer {
    PulseLoop* loop;
    bool enabled = true;
    pa_defer_event_cb_t cb = nullptr;
    void* userdata = nullptr;
    pa_defer_event_destroy_cb_t destroy = nullptr;
    bool dead = false;
};

namespace {

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The library asks for its timers in wall-clock time (a loop not its own gets no monotonic ones).
double dueFrom(const timeval* tv) {
    // A null time means a disarmed timer, so the value returned is not used.
    if (!tv) return 0;
    timeval now;
    gettimeofday(&now, nullptr);
    // Asked for 100.2 s at 99.9 s, this gives 1 + (200000 - 900000) * 1e-6 = 0.3 s from now. Later
    // steps of the wall clock do not move the timer.
    const double ahead =
        static_cast<double>(tv->tv_sec - now.tv_sec) + static_cast<double>(tv->tv_usec - now.tv_usec) * 1e-6;
    return monotonicSeconds() + ahead;
}

using Io = PulseLoop::Io;
using Time = PulseLoop::Time;
using Defer = PulseLoop::Defer;

Io* asIo(pa_io_event* e) {
    return reinterpret_cast<Io*>(e);
}
Time* asTime(pa_time_event* e) {
    return reinterpret_cast<Time*>(e);
}
Defer* asDefer(pa_defer_event* e) {
    return reinterpret_cast<Defer*>(e);
}

} // namespace

// The library takes plain function pointers, so the lambdas capture nothing and find the loop
// through the table's userdata or the event itself.
PulseLoop::PulseLoop(int stopFd) : stopFd_(stopFd) {
    api_.userdata = this;
    api_.io_new = [](pa_mainloop_api* a, int fd, pa_io_event_flags_t events, pa_io_event_cb_t cb,
                     void* userdata) {
        auto* self = static_cast<PulseLoop*>(a->userdata);
        auto* e = new Io{self, fd, events, cb, userdata};
        self->ios_.push_back(e);
        return reinterpret_cast<pa_io_event*>(e);
    };
    api_.io_enable = [](pa_io_event* e, pa_io_event_flags_t events) { asIo(e)->events = events; };
    // The destroy callback runs at once, while the memory stays until sweep(), because this may be
    // called from the event's own callback.
    api_.io_free = [](pa_io_event* e) {
        Io* x = asIo(e);
        x->dead = true;
        x->loop->dirty_ = true;
        if (x->destroy) x->destroy(&x->loop->api_, e, x->userdata);
    };
    api_.io_set_destroy = [](pa_io_event* e, pa_io_event_destroy_cb_t cb) { asIo(e)->destroy = cb; };
    api_.time_new = [](pa_mainloop_api* a, const timeval* tv, pa_time_event_cb_t cb, void* userdata) {
        auto* self = static_cast<PulseLoop*>(a->userdata);
        auto* e = new Time{self};
        e->cb = cb;
        e->userdata = userdata;
        e->enabled = tv != nullptr;
        e->due = dueFrom(tv);
        if (tv) e->asked = *tv;
        self->times_.push_back(e);
        return reinterpret_cast<pa_time_event*>(e);
    };
    api_.time_restart = [](pa_time_event* e, const timeval* tv) {
        Time* x = asTime(e);
        x->enabled = tv != nullptr;
        x->due = dueFrom(tv);
        if (tv) x->asked = *tv;
    };
    api_.time_free = [](pa_time_event* e) {
        Time* x = asTime(e);
        x->dead = true;
        x->enabled = false;
        x->loop->dirty_ = true;
        if (x->destroy) x->destroy(&x->loop->api_, e, x->userdata);
    };
    api_.time_set_destroy = [](pa_time_event* e, pa_time_event_destroy_cb_t cb) { asTime(e)->destroy = cb; };
    api_.defer_new = [](pa_mainloop_api* a, pa_defer_event_cb_t cb, void* userdata) {
        auto* self = static_cast<PulseLoop*>(a->userdata);
        auto* e = new Defer{self};
        e->cb = cb;
        e->userdata = userdata;
        self->defers_.push_back(e);
        return reinterpret_cast<pa_defer_event*>(e);
    };
    api_.defer_enable = [](pa_defer_event* e, int b) { asDefer(e)->enabled = b != 0; };
    api_.defer_free = [](pa_defer_event* e) {
        Defer* x = asDefer(e);
        x->dead = true;
        x->enabled = false;
        x->loop->dirty_ = true;
        if (x->destroy) x->destroy(&x->loop->api_, e, x->userdata);
    };
    api_.defer_set_destroy = [](pa_defer_event* e, pa_defer_event_destroy_cb_t cb) {
        asDefer(e)->destroy = cb;
    };
    // There is no endless run to leave: each pass returns by itself.
    api_.quit = [](pa_mainloop_api*, int) {};
}

PulseLoop::~PulseLoop() {
    for (Io* e : ios_)
        delete e;
    for (Time* e : times_)
        delete e;
    for (Defer* e : defers_)
        delete e;
}

// Called after the deferred rounds and at the end of a pass, when no loop holds a pointer into the
// lists. Entries are nulled first and then removed together.
void PulseLoop::sweep() {
    if (!dirty_) return;
    dirty_ = false;
    auto drop = [](auto& list) {
        for (auto*& e : list)
            if (e->dead) {
                delete e;
                e = nullptr;
            }
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    };
    drop(ios_);
    drop(times_);
    drop(defers_);
}

// Each enabled deferred event once, as the library's own loop runs them; true when some stay enabled.
bool PulseLoop::runDeferred() {
    const size_t count = defers_.size(); // ones made while running wait for the next round
    // Goes by index because a callback may add an event and so move the vector's storage.
    for (size_t i = 0; i < count; ++i) {
        Defer* e = defers_[i];
        if (e->enabled && !e->dead) e->cb(&api_, reinterpret_cast<pa_defer_event*>(e), e->userdata);
    }
    return std::any_of(defers_.begin(), defers_.end(), [](const Defer* e) { return e->enabled && !e->dead; });
}

// Work queued for itself (a written period to send) goes out first, a few rounds at most; then how long
// a sleep may last: `seconds` at most, nothing while work stays queued, until the first timer due.
double PulseLoop::flush(double seconds) {
    bool pending = false;
    // Deferred work may queue more of itself. Four rounds bound the time spent here; if some is
    // still enabled the wait becomes zero and the next pass goes on with it.
    for (int round = 0; round < 4; ++round)
        if (!(pending = runDeferred())) break;
    sweep();
    const double now = monotonicSeconds();
    // No sleep exceeds one second, whatever the caller asks.
    double wait = pending ? 0.0 : std::clamp(seconds, 0.0, 1.0);
    for (const Time* t : times_)
        if (t->enabled && !t->dead) wait = std::min(wait, std::max(t->due - now, 0.0));
    return wait;
}

namespace {
timespec span(double seconds) {
    return {static_cast<time_t>(seconds), static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
}
} // namespace

bool PulseLoop::hold(double seconds) {
    const double wait = flush(seconds);
    // With work or a timer due there is no sleep. Timers are not run here but in the next
    // iterate().
    if (wait <= 0) return true;
    pollfd stop{stopFd_, POLLIN, 0};
    const timespec ts = span(wait);
    // Without a stop descriptor the list is empty and this is a plain sleep.
    const int woke = ppoll(&stop, stopFd_ >= 0 ? 1 : 0, &ts, nullptr);
    return woke >= 0 || errno == EINTR;
}

bool PulseLoop::iterate(double seconds) {
    const double wait = flush(seconds);

    constexpr size_t kMost = 32;
    std::array<pollfd, kMost> fds;
    std::array<Io*, kMost> owners{};
    size_t n = 0;
    // Its owner stays null, so the loop after the poll passes over it: it ends the sleep but is
    // not read, and stays readable.
    if (stopFd_ >= 0) fds[n++] = {stopFd_, POLLIN, 0};
    for (Io* e : ios_) {
        if (e->dead || n == kMost) continue;
        short events = 0;
        if (e->events & PA_IO_EVENT_INPUT) events |= POLLIN;
        if (e->events & PA_IO_EVENT_OUTPUT) events |= POLLOUT;
        owners[n] = e;
        fds[n++] = {e->fd, events, 0};
    }
    const timespec ts = span(wait);
    const int woke = ppoll(fds.data(), n, &ts, nullptr);
    // After a signal the descriptors' results are skipped, but timers that came due still run.
    if (woke < 0 && errno != EINTR) return false;

    for (size_t i = 0; woke > 0 && i < n; ++i) {
        Io* e = owners[i];
        // An earlier callback in this same loop may have freed the event.
        if (!e || e->dead || !fds[i].revents) continue;
        int flags = 0;
        if (fds[i].revents & POLLIN) flags |= PA_IO_EVENT_INPUT;
        if (fds[i].revents & POLLOUT) flags |= PA_IO_EVENT_OUTPUT;
        if (fds[i].revents & POLLHUP) flags |= PA_IO_EVENT_HANGUP;
        if (fds[i].revents & (POLLERR | POLLNVAL)) flags |= PA_IO_EVENT_ERROR;
        e->cb(&api_, reinterpret_cast<pa_io_event*>(e), e->fd, static_cast<pa_io_event_flags_t>(flags),
              e->userdata);
    }
    const double now = monotonicSeconds();
    // Timers created by a callback wait for the next pass.
    const size_t timers = times_.size();
    for (size_t i = 0; i < timers; ++i) {
        Time* t = times_[i];
        if (!t->enabled || t->dead || t->due > now) continue;
        // A timer fires once. It is switched off before the call so that a restart made inside the
        // callback stays in force.
        t->enabled = false;
        t->cb(&api_, reinterpret_cast<pa_time_event*>(t), &t->asked, t->userdata);
    }
    sweep();
    return true;
}

} // namespace vn::hal

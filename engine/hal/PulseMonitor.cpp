/*
 * Two clients of the sound server, each on a threaded libpulse loop of its own. PulseMonitor
 * connects a context and then a record stream, start() waiting for each to settle, after which
 * readable() pushes captured frames into the bridge on the loop's thread. PulseWatch keeps a
 * context connected, retrying by timer, reports changes through the caller's function and lists
 * virtual devices on request. The loop's lock guards what callers and callbacks share, and stop()
 * joins the loop's thread before it releases the context and frees the loop.
 */
#include "hal/PulseMonitor.h"

#include "hal/ClockBridge.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace vn::hal {

namespace {

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace

PulseMonitor::~PulseMonitor() {
    stop();
}

// Only wakes start(), which sleeps on the loop and reads the new state itself.
void PulseMonitor::contextChanged(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseMonitor*>(self)->loop_, 0);
}

void PulseMonitor::streamChanged(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseMonitor*>(self)->loop_, 0);
}

void PulseMonitor::readable(pa_stream* stream, size_t, void* selfPointer) {
    auto* self = static_cast<PulseMonitor*>(selfPointer);
    // One clock reading serves the whole batch: the pieces written below carry the time the data
    // was found, not the time each was recorded.
    const double now = monotonicSeconds();
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        // Zero bytes means nothing is buffered, and then nothing may be dropped. A hole has bytes
        // but a null pointer; it must be dropped like real data, or the next peek returns it
        // again.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) break;
        // A hole in the stream is silence of that length.
        const auto* frames = data ? static_cast<const float*>(data) : self->zeros_.data();
        // A stereo float frame takes 8 bytes: 4800 bytes are 600 frames, written as 256, 256 and
        // 88.
        auto left = static_cast<int64_t>(bytes / (2 * sizeof(float)));
        while (left > 0) {
            const auto n = static_cast<int32_t>(std::min<int64_t>(left, kFrames));
            self->bridge_->write(frames, n, now);
            if (data) frames += 2 * n;
            left -= n;
        }
        pa_stream_drop(stream);
    }
}

bool PulseMonitor::start(double rate, ClockBridge* bridge, std::string* error) {
    stop();
    // Set before the loop's thread exists, since readable() uses both there. The bridge is held by
    // a bare pointer and must outlive the capture.
    bridge_ = bridge;
    zeros_.assign(2 * kFrames, 0.0f);
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) {
        *error = "the sound server's client could not start";
        return false;
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Fretvane");
    pa_context_set_state_callback(context_, &PulseMonitor::contextChanged, this);
    // Held from before the thread starts, so no state change can slip in between reading the state
    // and waiting for the next. The wait gives the lock up while it sleeps.
    pa_threaded_mainloop_lock(loop_);
    bool ready = false;
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
        pa_threaded_mainloop_start(loop_) >= 0) {
        for (;;) {
            const pa_context_state_t s = pa_context_get_state(context_);
            if (s == PA_CONTEXT_READY) ready = true;
            if (s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s)) break;
            pa_threaded_mainloop_wait(loop_);
        }
    }
    if (!ready) {
        // stop() joins the loop's thread, which needs this lock to finish, so the lock goes first.
        pa_threaded_mainloop_unlock(loop_);
        *error = "no sound server answers, so there is no computer audio to capture";
        stop();
        return false;
    }
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(std::lround(rate)), 2};
    stream_ = pa_stream_new(context_, "Computer audio", &spec, nullptr);
    pa_stream_set_state_callback(stream_, &PulseMonitor::streamChanged, this);
    pa_stream_set_read_callback(stream_, &PulseMonitor::readable, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // A fragment matches one full write: 256 frames of 2 floats are 2048 bytes.
    attr.fragsize = static_cast<uint32_t>(kFrames * 2 * sizeof(float));
    ready = false;
    if (pa_stream_connect_record(stream_, "@DEFAULT_MONITOR@", &attr, PA_STREAM_ADJUST_LATENCY) >= 0) {
        for (;;) {
            const pa_stream_state_t s = pa_stream_get_state(stream_);
            if (s == PA_STREAM_READY) ready = true;
            if (s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s)) break;
            pa_threaded_mainloop_wait(loop_);
        }
    }
    pa_threaded_mainloop_unlock(loop_);
    if (!ready) {
        *error = "the sound server has no default output to listen to";
        stop();
        return false;
    }
    return true;
}

void PulseMonitor::stop() {
    if (!loop_) return;
    // Once the thread is joined no callback runs beside this code, so no lock is needed. The loop
    // is freed last because disconnecting can still run the state callbacks, which signal loop_.
    pa_threaded_mainloop_stop(loop_);
    if (stream_) {
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

// ---- The server's devices coming and going ----

PulseWatch::~PulseWatch() {
    stop();
}

// Runs on the loop's thread under its lock, so the caller's function must not call connected(),
// virtualDevices() or stop(), which take that lock themselves.
void PulseWatch::raise(void* selfPointer) {
    auto* self = static_cast<PulseWatch*>(selfPointer);
    self->changed_(self->changedContext_);
}

namespace {

void serverEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* self) {
    // The type packs what happened and what it happened to, so each is masked out. A change within
    // one sink or source, such as its volume, is not passed on.
    const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // The server's own change is its default sink or source moving: where "default" leads moved.
    const bool server = (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER;
    if (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE ||
        (server && kind == PA_SUBSCRIPTION_EVENT_CHANGE))
        PulseWatch::raise(self);
}

} // namespace

void PulseWatch::contextChanged(pa_context* context, void* selfPointer) {
    auto* self = static_cast<PulseWatch*>(selfPointer);
    // A context that connect() has replaced must not alter the state kept for the present one.
    if (context != self->context_) return;
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        self->up_ = true;
        // A listing or ping left unanswered belonged to the old connection, so the new one starts
        // without that mark.
        self->silent_ = self->pinging_ = false;
        pa_context_set_subscribe_callback(context, &serverEvent, self);
        if (pa_operation* o = pa_context_subscribe(
                context,
                static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                    PA_SUBSCRIPTION_MASK_SERVER),
                nullptr, nullptr))
            pa_operation_unref(o);
        if (!self->starting_) raise(self); // a server came (back): its devices are there again
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        // Failed retries land here too; only the step from up to down is reported, not each
        // failure while the server stays away.
        const bool wasUp = self->up_;
        self->up_ = false;
        if (wasUp) raise(self); // the server went away, and its devices with it
        self->retryLater();
    }
    pa_threaded_mainloop_signal(self->loop_, 0);
}

void PulseWatch::retry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    static_cast<PulseWatch*>(self)->connect();
}

void PulseWatch::retryLater() {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(kRetryMs) * 1000);
    // One timer serves all retries. It fires once and is rearmed here, so two calls for the same
    // failure still lead to one try.
    if (timer_)
        api->time_restart(timer_, &when);
    else
        timer_ = api->time_new(api, &when, &PulseWatch::retry, this);
}

void PulseWatch::connect() {
    if (context_) {
        // The callbacks go first: disconnecting changes the state, which contextChanged() would
        // take for another failure and set the timer again.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Fretvane");
    if (!context_) {
        retryLater();
        return;
    }
    pa_context_set_state_callback(context_, &PulseWatch::contextChanged, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) retryLater();
}

// False can still leave the watch running: when no server is there yet, the timer keeps trying and
// `changed` tells of the server once it comes.
bool PulseWatch::start(Changed changed, void* context) {
    stop();
    changed_ = changed;
    changedContext_ = context;
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    pa_threaded_mainloop_lock(loop_);
    // The return value tells the caller about a connection made during start(), so
    // contextChanged() must not report it as well.
    starting_ = true;
    connect();
    bool answered = false;
    if (pa_threaded_mainloop_start(loop_) >= 0) {
        // The first answer, briefly: a local server answers at once.
        for (int i = 0; i < 20 && !up_; ++i) {
            // Twenty rounds of 25 ms wait about half a second, less when the context fails. The
            // lock is released for each sleep, or the callback that sets up_ could not run.
            const pa_context_state_t s = context_ ? pa_context_get_state(context_) : PA_CONTEXT_FAILED;
            if (!PA_CONTEXT_IS_GOOD(s)) break;
            pa_threaded_mainloop_unlock(loop_);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            pa_threaded_mainloop_lock(loop_);
        }
        answered = up_;
    }
    starting_ = false;
    pa_threaded_mainloop_unlock(loop_);
    return answered;
}

bool PulseWatch::connected() const {
    if (!loop_) return false;
    pa_threaded_mainloop_lock(loop_);
    const bool up = up_;
    pa_threaded_mainloop_unlock(loop_);
    return up;
}

bool PulseWatch::connecting() const {
    if (!loop_) return false;
    pa_threaded_mainloop_lock(loop_);
    const pa_context_state_t state = context_ ? pa_context_get_state(context_) : PA_CONTEXT_UNCONNECTED;
    pa_threaded_mainloop_unlock(loop_);
    return state == PA_CONTEXT_CONNECTING || state == PA_CONTEXT_AUTHORIZING ||
           state == PA_CONTEXT_SETTING_NAME;
}

// ---- The server's own virtual devices ----

namespace {

// Hardware is reached through the server's own PCM already: a sink or source is listed apart only when
// the server made it (a null sink, a remap or filter source).
bool isHardware(bool hardwareFlag, const pa_proplist* properties) {
    // The flag settles it alone; the class property catches a device that lacks the flag. With
    // neither, the device counts as the server's own.
    if (hardwareFlag) return true;
    const char* kind = properties ? pa_proplist_gets(properties, PA_PROP_DEVICE_CLASS) : nullptr;
    return kind && std::string(kind) == "sound";
}

} // namespace

void PulseWatch::sinkListed(pa_context*, const pa_sink_info* info, int eol, void* selfPointer) {
    auto* self = static_cast<PulseWatch*>(selfPointer);
    // Null once virtualDevices() has given up waiting: its Listing is gone, and a late answer must
    // not write to it.
    if (!self->listing_) return;
    if (eol) {
        --self->listing_->pending;
        pa_threaded_mainloop_signal(self->loop_, 0);
        return;
    }
    if (!info || !info->name || isHardware(info->flags & PA_SINK_HARDWARE, info->proplist)) return;
    self->listing_->found.push_back({info->name, info->description ? info->description : info->name, true,
                                     info->sample_spec.channels,
                                     static_cast<double>(info->sample_spec.rate)});
}

void PulseWatch::sourceListed(pa_context*, const pa_source_info* info, int eol, void* selfPointer) {
    auto* self = static_cast<PulseWatch*>(selfPointer);
    if (!self->listing_) return;
    if (eol) {
        --self->listing_->pending;
        pa_threaded_mainloop_signal(self->loop_, 0);
        return;
    }
    // A valid sink index here means the source is that sink's monitor, not an input of its own.
    if (!info || !info->name || info->monitor_of_sink != PA_INVALID_INDEX ||
        isHardware(info->flags & PA_SOURCE_HARDWARE, info->proplist))
        return;
    self->listing_->found.push_back({info->name, info->description ? info->description : info->name, false,
                                     info->sample_spec.channels,
                                     static_cast<double>(info->sample_spec.rate)});
}

void PulseWatch::serverListed(pa_context*, const pa_server_info* info, void* selfPointer) {
    auto* self = static_cast<PulseWatch*>(selfPointer);
    if (!self->listing_) return;
    if (info && info->default_sink_name) self->listing_->defaultSink = info->default_sink_name;
    if (info && info->default_source_name) self->listing_->defaultSource = info->default_source_name;
    // This answer comes in one call with no end-of-list, so it is counted off at once, even when
    // info is null.
    --self->listing_->pending;
    pa_threaded_mainloop_signal(self->loop_, 0);
}

void PulseWatch::pinged(pa_context*, const pa_server_info*, void* selfPointer) {
    auto* self = static_cast<PulseWatch*>(selfPointer);
    self->pinging_ = false;
    self->silent_ = false;
}

std::vector<PulseWatch::ServerDevice> PulseWatch::virtualDevices(bool* answeredNow) {
    if (answeredNow) *answeredNow = false;
    if (!loop_) return {};
    pa_threaded_mainloop_lock(loop_);
    if (up_ && context_ && silent_ && !pinging_) {
        // A server that said nothing to the last listing (stopped, hung) is asked once more without
        // waiting: a listing waits on it again only once it answers.
        if (pa_operation* o = pa_context_get_server_info(context_, &PulseWatch::pinged, this)) {
            pinging_ = true;
            pa_operation_unref(o);
        }
    }
    // A listing in progress releases the lock while it sleeps, so a second caller can get here; it
    // takes the last answer instead of replacing listing_.
    if (!up_ || !context_ || listing_ || silent_) {
        const std::vector<ServerDevice> last = up_ ? lastListed_ : std::vector<ServerDevice>{};
        pa_threaded_mainloop_unlock(loop_);
        return last;
    }
    Listing listing;
    // The callbacks reach this local through the member, which must be null again before the
    // function returns.
    listing_ = &listing;
    pa_operation* sinks = pa_context_get_sink_info_list(context_, &PulseWatch::sinkListed, this);
    pa_operation* sources = pa_context_get_source_info_list(context_, &PulseWatch::sourceListed, this);
    pa_operation* server = pa_context_get_server_info(context_, &PulseWatch::serverListed, this);
    // Counting after the requests works because the lock keeps their callbacks off until the loop
    // below releases it. A request that could not be made is not waited for.
    listing.pending = (sinks ? 1 : 0) + (sources ? 1 : 0) + (server ? 1 : 0);
    // The answer, briefly: a hung server must not hold the device list up.
    for (int waited = 0; listing.pending > 0 && up_ && waited < kListMs; ++waited) {
        pa_threaded_mainloop_unlock(loop_);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pa_threaded_mainloop_lock(loop_);
    }
    const bool answered = sinks && sources && server && listing.pending == 0;
    // Marked only now, as the default names can arrive after the lists. When the default is
    // hardware, no device of its kind is marked.
    for (ServerDevice& d : listing.found)
        d.serverDefault = d.name == (d.sink ? listing.defaultSink : listing.defaultSource);
    for (pa_operation* o : {sinks, sources, server})
        if (o) {
            if (pa_operation_get_state(o) == PA_OPERATION_RUNNING) pa_operation_cancel(o);
            pa_operation_unref(o);
        }
    listing_ = nullptr;
    // A server that went away is not silent, only one still connected that left the listing
    // incomplete. A partial list is discarded and the last full one stays.
    silent_ = up_ && !answered;
    if (answered) lastListed_ = std::move(listing.found);
    if (answeredNow) *answeredNow = answered && up_;
    const std::vector<ServerDevice> result = up_ ? lastListed_ : std::vector<ServerDevice>{};
    pa_threaded_mainloop_unlock(loop_);
    return result;
}

void PulseWatch::stop() {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    // Freed under the lock, so no retry can connect anew while the context is taken down.
    if (timer_) {
        pa_threaded_mainloop_get_api(loop_)->time_free(timer_);
        timer_ = nullptr;
    }
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
    }
    // Joining the thread while holding the lock would hang, as the thread needs it to finish.
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    if (context_) {
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    up_ = false;
}

} // namespace vn::hal

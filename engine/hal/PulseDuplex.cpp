/*
 * Moves audio between a caller and a sound server over one capture and one playback stream. The
 * server callbacks only note what happened in failed_, ranDry_, arrived_ and writable_; the other
 * methods act on those flags without a lock, which holds as long as one thread at a time uses the
 * object. After open() comes prime(), then rounds of wait() or hold(), take(), read() and write().
 * Capture passes through ring_, while playback goes straight to the client library and leaves when
 * the loop next runs. failed_ stays set until the next open().
 */
#include "hal/PulseDuplex.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vn::hal {

namespace {

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// In a buffer attribute this value leaves the choice to the server.
constexpr uint32_t kAny = static_cast<uint32_t>(-1);
constexpr double kCloseSeconds = 2.0;

} // namespace

PulseDuplex::~PulseDuplex() {
    close();
}

void PulseDuplex::contextChanged(pa_context* context, void* selfPointer) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        static_cast<PulseDuplex*>(selfPointer)->failed_ = true;
}

// Creating and ready both count as good, so this trips only on a stream that failed or was ended.
void PulseDuplex::streamChanged(pa_stream* stream, void* selfPointer) {
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        static_cast<PulseDuplex*>(selfPointer)->failed_ = true;
}

// Before prime() has filled the buffer an underflow is expected and is not counted as a dropout.
void PulseDuplex::underflow(pa_stream*, void* selfPointer) {
    auto* self = static_cast<PulseDuplex*>(selfPointer);
    if (self->primed_) self->ranDry_ = true;
}

void PulseDuplex::readable(pa_stream*, size_t, void* selfPointer) {
    static_cast<PulseDuplex*>(selfPointer)->arrived_ = true;
}

// The server reports the whole amount it will take, so the count is replaced and not added to.
// With 2 channels, 2048 bytes are 2048 / (2 * 4) = 256 frames.
void PulseDuplex::writable(pa_stream*, size_t bytes, void* selfPointer) {
    auto* self = static_cast<PulseDuplex*>(selfPointer);
    self->writable_ = static_cast<int32_t>(bytes / (static_cast<size_t>(self->outChannels_) * sizeof(float)));
}

// The callbacks run inside the loop's pass and may set failed_, so the flag is read after it.
bool PulseDuplex::iterate(double seconds) {
    if (!loop_->iterate(seconds)) failed_ = true;
    return !failed_;
}

bool PulseDuplex::open(const Setup& setup, int stopFd, double seconds, std::string* error) {
    close();
    failed_ = ranDry_ = primed_ = false;
    inChannels_ = setup.inChannels;
    outChannels_ = setup.outChannels;
    period_ = std::max(setup.period, 1);
    rate_ = setup.rate;
    // At least two periods, so one can play while the next is made. A period of 256 with 4 periods
    // gives a buffer of 1024 frames and a capture ring of 4096.
    bufferFrames_ = period_ * std::max(setup.periods, 2);
    capacity_ = 4 * bufferFrames_;
    ring_.assign(static_cast<size_t>(capacity_) * static_cast<size_t>(std::max(inChannels_, 0)), 0.0f);
    head_ = fill_ = 0;
    // One period of silence, wide enough for either side. take() and prime() read from it, so both
    // must work in steps of at most period_ frames.
    zeros_.assign(
        static_cast<size_t>(period_) * static_cast<size_t>(std::max({inChannels_, outChannels_, 1})), 0.0f);
    // One deadline covers both the connection and the streams.
    const double until = monotonicSeconds() + seconds;
    auto fail = [&](const char* why) {
        *error = why;
        // The library's reason has to be read before close(), which releases the context.
        if (context_ && pa_context_errno(context_) != PA_OK)
            *error += std::string(" (") + pa_strerror(pa_context_errno(context_)) + ")";
        close();
        return false;
    };

    loop_ = std::make_unique<PulseLoop>(stopFd);
    context_ = pa_context_new(loop_->api(), "Fretvane");
    if (!context_) return fail("the sound server's client could not start");
    pa_context_set_state_callback(context_, &PulseDuplex::contextChanged, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail("no sound server answers");
    while (pa_context_get_state(context_) != PA_CONTEXT_READY) {
        const double left = until - monotonicSeconds();
        if (failed_) return fail("no sound server answers");
        if (left <= 0) return fail("the sound server does not answer");
        // Short slices let the loop above look at failed_ and the deadline at least about every 50
        // ms.
        iterate(std::min(left, 0.05));
    }

    const char* device = setup.device.empty() ? nullptr : setup.device.c_str();
    const auto rate = static_cast<uint32_t>(std::lround(rate_));
    if (outChannels_ > 0) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, rate, static_cast<uint8_t>(outChannels_)};
        playback_ = pa_stream_new(context_, "Rig", &spec, nullptr);
        if (!playback_) return fail("the sound server refused the output's format");
        pa_stream_set_state_callback(playback_, &PulseDuplex::streamChanged, this);
        pa_stream_set_underflow_callback(playback_, &PulseDuplex::underflow, this);
        pa_stream_set_write_callback(playback_, &PulseDuplex::writable, this);
        const auto frameBytes = static_cast<uint32_t>(outChannels_ * sizeof(float));
        pa_buffer_attr attr{};
        attr.maxlength = kAny;
        // For stereo and the 1024 frames above this asks for 1024 * 8 = 8192 bytes, and minreq
        // below for 2048, one period.
        attr.tlength = static_cast<uint32_t>(bufferFrames_) * frameBytes;
        attr.prebuf = kAny; // plays once the buffer is full: after the silence and the first period
        attr.minreq = static_cast<uint32_t>(period_) * frameBytes;
        attr.fragsize = kAny;
        if (pa_stream_connect_playback(playback_, device, &attr, PA_STREAM_EARLY_REQUESTS, nullptr, nullptr) <
            0)
            return fail("the sound server refused the output");
    }
    if (inChannels_ > 0) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, rate, static_cast<uint8_t>(inChannels_)};
        record_ = pa_stream_new(context_, "Instrument", &spec, nullptr);
        if (!record_) return fail("the sound server refused the input's format");
        pa_stream_set_state_callback(record_, &PulseDuplex::streamChanged, this);
        pa_stream_set_read_callback(record_, &PulseDuplex::readable, this);
        pa_buffer_attr attr{};
        attr.maxlength = kAny;
        attr.tlength = attr.prebuf = attr.minreq = kAny;
        // Capture is asked for in pieces of one period, to match the step in which the caller
        // reads.
        attr.fragsize = static_cast<uint32_t>(period_ * inChannels_ * sizeof(float));
        if (pa_stream_connect_record(record_, device, &attr, PA_STREAM_EARLY_REQUESTS) < 0)
            return fail("the sound server refused the input");
    }
    // A side that was not asked for has no stream and counts as ready.
    auto ready = [](pa_stream* s) { return !s || pa_stream_get_state(s) == PA_STREAM_READY; };
    while (!ready(playback_) || !ready(record_)) {
        const double left = until - monotonicSeconds();
        if (failed_) return fail("the sound server refused the device");
        if (left <= 0) return fail("the sound server does not answer");
        iterate(std::min(left, 0.05));
    }
    if (playback_) {
        // The server may grant another length than requested, and outDelayFrames() and catchUp()
        // must reckon with the real one.
        if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(playback_); granted && granted->tlength)
            bufferFrames_ = static_cast<int32_t>(granted->tlength / (outChannels_ * sizeof(float)));
        // Called by hand to set the starting count, so prime() can work before another request
        // comes in.
        writable(playback_, pa_stream_writable_size(playback_), this);
    }
    // Makes the first take() look for capture that came in while the streams were being set up.
    arrived_ = true;
    return !failed_;
}

void PulseDuplex::close() {
    // The streams end first, and the connection only once the server has let go of them (or did not
    // answer for kCloseSeconds): a server that finds a client gone while its stream still holds the
    // client's shared blocks can abort (PulseAudio 16 does, when the client left during a hang).
    const bool live = context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
    // Stays false when no stream was ready to be ended, and the wait below is then skipped.
    bool ending = false;
    for (pa_stream* s : {record_, playback_})
        if (live && s && pa_stream_get_state(s) == PA_STREAM_READY && pa_stream_disconnect(s) == 0)
            ending = true;
    if (ending && loop_) {
        loop_->setStopFd(-1); // a stop already asked for must not cut the wait short
        const double until = monotonicSeconds() + kCloseSeconds;
        auto ended = [](pa_stream* s) { return !s || !PA_STREAM_IS_GOOD(pa_stream_get_state(s)); };
        while ((!ended(record_) || !ended(playback_)) && pa_context_get_state(context_) == PA_CONTEXT_READY &&
               monotonicSeconds() < until)
            loop_->iterate(std::min(until - monotonicSeconds(), 0.05));
    }
    // The callbacks carry a pointer to this object, so they are taken off before the last calls
    // that could still change a state. Nulling the pointers lets close() run again, as it does
    // from open() and the destructor.
    for (pa_stream** s : {&record_, &playback_})
        if (*s) {
            pa_stream_set_state_callback(*s, nullptr, nullptr);
            pa_stream_set_underflow_callback(*s, nullptr, nullptr);
            pa_stream_set_read_callback(*s, nullptr, nullptr);
            pa_stream_set_write_callback(*s, nullptr, nullptr);
            pa_stream_unref(*s);
            *s = nullptr;
        }
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    // The loop goes last because the context hands its events back through the loop's api while it
    // is being released.
    loop_.reset();
}

bool PulseDuplex::wait(double seconds) {
    return loop_ && iterate(seconds);
}

// The sleep leaves the server's messages unread; the pass with no waiting time afterwards handles
// them together and runs the callbacks.
bool PulseDuplex::hold(double seconds) {
    if (!loop_) return false;
    if (!loop_->hold(seconds)) failed_ = true;
    return iterate(0);
}

// Empties the library's capture queue into ring_. Without news since the last call it returns
// before touching the library.
bool PulseDuplex::take() {
    if (failed_) return false;
    if (!record_ || !arrived_) return true;
    // Cleared before the queue is read to its end, so a later message sets it anew.
    arrived_ = false;
    const size_t frameBytes = static_cast<size_t>(inChannels_) * sizeof(float);
    for (;;) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(record_, &data, &bytes) < 0) {
            failed_ = true;
            return false;
        }
        // An empty queue hands out no fragment, so there is nothing to drop.
        if (bytes == 0) return true;
        // A hole in the stream is silence of its length.
        const auto* from = static_cast<const float*>(data);
        auto left = static_cast<int32_t>(bytes / frameBytes);
        while (left > 0) {
            const int32_t n = std::min(left, period_);
            // With 4096 frames of room, 4000 held and 256 coming, the oldest 160 go and 3840
            // remain, which leaves exactly the room needed. The loss is reported through
            // dropped().
            if (fill_ + n > capacity_) { // a reader far behind: the oldest goes
                const int32_t drop = fill_ + n - capacity_;
                head_ = (head_ + drop) % capacity_;
                fill_ -= drop;
                ranDry_ = true;
            }
            const int32_t tail = (head_ + fill_) % capacity_;
            // The copy is split where the ring ends: from tail 4000 of 4096, 96 of 256 frames go
            // there and 160 to the start. Without a wrap the second copy has length zero.
            const int32_t first = std::min(n, capacity_ - tail);
            const float* source = from ? from : zeros_.data();
            std::copy_n(source, static_cast<size_t>(first * inChannels_),
                        ring_.data() + static_cast<size_t>(tail) * static_cast<size_t>(inChannels_));
            std::copy_n(source + static_cast<size_t>(first * inChannels_),
                        static_cast<size_t>((n - first) * inChannels_), ring_.data());
            fill_ += n;
            // For a hole the pointer stays null, and the next step takes the same silence again.
            if (from) from += static_cast<size_t>(n * inChannels_);
            left -= n;
        }
        // The fragment's memory belongs to the library and is valid only until this call, so it
        // comes after the copying. A hole has to be dropped too, or the next peek would return it
        // again.
        pa_stream_drop(record_);
    }
}

// The buffer must have room for frames * inChannels_ samples, and it is filled in full: with 200
// frames queued and 256 asked, the last 56 are zeros.
void PulseDuplex::read(float* to, int32_t frames) {
    const int32_t n = std::min(frames, fill_);
    const int32_t first = std::min(n, capacity_ - head_);
    const auto ch = static_cast<size_t>(inChannels_);
    std::copy_n(ring_.data() + static_cast<size_t>(head_) * ch, static_cast<size_t>(first) * ch, to);
    std::copy_n(ring_.data(), static_cast<size_t>(n - first) * ch, to + static_cast<size_t>(first) * ch);
    std::fill(to + static_cast<size_t>(n) * ch, to + static_cast<size_t>(frames) * ch, 0.0f);
    head_ = (head_ + n) % capacity_;
    fill_ -= n;
}

// With no free callback given the library copies the samples, so the caller may reuse its buffer
// at once.
bool PulseDuplex::write(const float* from, int32_t frames) {
    if (!playback_ || failed_) return false;
    const size_t bytes = static_cast<size_t>(frames) * static_cast<size_t>(outChannels_) * sizeof(float);
    if (pa_stream_write(playback_, from, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) failed_ = true;
    // Keeps the count right between server requests; the next request overwrites it.
    writable_ = std::max(writable_ - frames, 0);
    return !failed_;
}

// With 1024 frames writable and a period of 256 this queues 768 frames in three writes, and the
// first real period then fills the buffer and starts playback. After a dropout only the part that
// is missing is filled.
bool PulseDuplex::prime() {
    if (!playback_) return true;
    int32_t silence = writableFrames() - period_;
    while (silence > 0 && !failed_) {
        const int32_t n = std::min(silence, period_);
        write(zeros_.data(), n);
        silence -= n;
    }
    primed_ = true;
    return !failed_;
}

// Reading clears the flag, so several dropouts between two calls are reported as one.
bool PulseDuplex::dropped() {
    const bool was = ranDry_;
    ranDry_ = false;
    return was;
}

// With a buffer of 1024 and a period of 256 nothing happens up to 2304 frames; at 2500 the oldest
// 1476 go and 1024 stay. The distance between limit and target keeps a small backlog from causing
// a cut at each call.
bool PulseDuplex::catchUp() {
    if (fill_ <= 2 * bufferFrames_ + period_) return false;
    const int32_t drop = fill_ - bufferFrames_;
    head_ = (head_ + drop) % capacity_;
    fill_ -= drop;
    return true;
}

// What the server has not asked for is still queued: a buffer of 1024 with 256 writable means 768
// frames ahead of a new write.
int32_t PulseDuplex::outDelayFrames() const {
    return playback_ ? std::max(bufferFrames_ - writableFrames(), 0) : -1;
}

int32_t PulseDuplex::inDelayFrames() const {
    return record_ ? fill_ : -1;
}

} // namespace vn::hal

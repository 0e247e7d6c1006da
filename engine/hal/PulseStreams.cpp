/*
 * Plays and captures a set of streams over one server connection, driven by the caller through
 * iterate() with no lock. The callbacks only leave marks: failed_, arrived, ranDry and writable.
 * open() connects the context, then the streams, and primeAll() fills the outputs with silence
 * before the first real period. After that the caller waits, lets take() move captured data into
 * each stream's ring, and uses read() and write(). A failure sticks in failed_ and makes the later
 * calls return false until open() starts over.
 */
#include "hal/PulseStreams.h"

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

constexpr uint32_t kAny = static_cast<uint32_t>(-1);
constexpr double kCloseSeconds = 2.0;

} // namespace

PulseStreams::~PulseStreams() {
    close();
}

void PulseStreams::contextChanged(pa_context* context, void* selfPointer) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        static_cast<PulseStreams*>(selfPointer)->failed_ = true;
}

// Also runs when close() ends a stream, so an orderly end sets failed_ too; open() clears it after
// its own call to close().
void PulseStreams::streamChanged(pa_stream* stream, void* streamPointer) {
    // A named device that goes away takes its stream with it: the server does not move it elsewhere.
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        static_cast<Stream*>(streamPointer)->owner->failed_ = true;
}

void PulseStreams::underflow(pa_stream*, void* streamPointer) {
    auto* s = static_cast<Stream*>(streamPointer);
    // Running dry before prime() has filled the buffer is no dropout and is not counted.
    if (s->primed) s->ranDry = true;
}

void PulseStreams::readable(pa_stream*, size_t, void* streamPointer) {
    static_cast<Stream*>(streamPointer)->arrived = true;
}

void PulseStreams::writableNow(pa_stream*, size_t bytes, void* streamPointer) {
    auto* s = static_cast<Stream*>(streamPointer);
    // The server counts bytes, the rest of the class frames: 2048 bytes of stereo float are 256
    // frames.
    s->writable = static_cast<int32_t>(bytes / (static_cast<size_t>(s->channels) * sizeof(float)));
}

bool PulseStreams::iterate(double seconds) {
    if (!loop_->iterate(seconds)) failed_ = true;
    return !failed_;
}

bool PulseStreams::open(const Setup& setup, int stopFd, double seconds, std::string* error) {
    close();
    failed_ = false;
    rate_ = setup.rate;
    const int32_t periods = std::max(setup.periods, 2);
    int32_t widest = 1, longest = 1;
    for (const StreamSetup& want : setup.streams) {
        // Each Stream has its own allocation because the callbacks keep its address, which must
        // hold while the vector grows.
        auto s = std::make_unique<Stream>();
        s->owner = this;
        s->capture = want.capture;
        s->channels = std::clamp(want.channels, 1, static_cast<int32_t>(PA_CHANNELS_MAX));
        s->period = std::max(want.period, 1);
        // At least two periods, so one can play while the next is made. A stream's own count wins
        // over the shared one: period 128 with 3 periods gives 384 frames.
        s->bufferFrames = s->period * (want.periods > 0 ? std::max(want.periods, 2) : periods);
        if (s->capture) {
            // The ring holds four buffers, room for a reader that falls behind: with 384 frames it
            // is 1536.
            s->capacity = 4 * s->bufferFrames;
            s->ring.assign(static_cast<size_t>(s->capacity) * static_cast<size_t>(s->channels), 0.0f);
        }
        widest = std::max(widest, s->channels);
        longest = std::max(longest, s->period);
        streams_.push_back(std::move(s));
    }
    bufferFrames_ = setup.streams.empty() ? 0 : streams_.front()->bufferFrames;
    // Sized for the longest period and the most channels, so one period of silence for any of the
    // streams fits.
    zeros_.assign(static_cast<size_t>(longest) * static_cast<size_t>(widest), 0.0f);
    // One deadline covers both waits below, the connection and the streams.
    const double until = monotonicSeconds() + seconds;
    auto fail = [&](const char* why) {
        *error = why;
        // The server's reason is read before close(), which releases the context that holds it.
        if (context_ && pa_context_errno(context_) != PA_OK)
            *error += std::string(" (") + pa_strerror(pa_context_errno(context_)) + ")";
        close();
        return false;
    };

    loop_ = std::make_unique<PulseLoop>(stopFd);
    context_ = pa_context_new(loop_->api(), "Fretvane");
    if (!context_) return fail("the sound server's client could not start");
    pa_context_set_state_callback(context_, &PulseStreams::contextChanged, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail("no sound server answers");
    while (pa_context_get_state(context_) != PA_CONTEXT_READY) {
        const double left = until - monotonicSeconds();
        if (failed_) return fail("no sound server answers");
        if (left <= 0) return fail("the sound server does not answer");
        // Short slices let the deadline be checked again. The result is not needed, as failed_ is
        // tested on the next round.
        iterate(std::min(left, 0.05));
    }

    const auto rate = static_cast<uint32_t>(std::lround(rate_));
    for (size_t i = 0; i < streams_.size(); ++i) {
        Stream& s = *streams_[i];
        // No name means the server's default, and the server may move that stream when the default
        // changes. A named device is pinned by PA_STREAM_DONT_MOVE below.
        const char* device = setup.streams[i].device.empty() ? nullptr : setup.streams[i].device.c_str();
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, rate, static_cast<uint8_t>(s.channels)};
        s.stream = pa_stream_new(context_, s.capture ? "Instrument" : "Rig", &spec, nullptr);
        if (!s.stream)
            return fail(s.capture ? "the sound server refused the input's format"
                                  : "the sound server refused the output's format");
        pa_stream_set_state_callback(s.stream, &PulseStreams::streamChanged, &s);
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_EARLY_REQUESTS |
                                                    (device ? PA_STREAM_DONT_MOVE : PA_STREAM_NOFLAGS));
        const auto frameBytes = static_cast<uint32_t>(static_cast<size_t>(s.channels) * sizeof(float));
        pa_buffer_attr attr{};
        attr.maxlength = kAny;
        if (s.capture) {
            pa_stream_set_read_callback(s.stream, &PulseStreams::readable, &s);
            attr.tlength = attr.prebuf = attr.minreq = kAny;
            // The server hands over about a period at a time: 128 stereo frames are 1024 bytes.
            attr.fragsize = static_cast<uint32_t>(s.period) * frameBytes;
            if (pa_stream_connect_record(s.stream, device, &attr, flags) < 0)
                return fail("the sound server refused the input");
        } else {
            pa_stream_set_underflow_callback(s.stream, &PulseStreams::underflow, &s);
            pa_stream_set_write_callback(s.stream, &PulseStreams::writableNow, &s);
            attr.tlength = static_cast<uint32_t>(s.bufferFrames) * frameBytes;
            attr.prebuf = kAny; // plays once the buffer is full: after the silence and the first period
            attr.minreq = static_cast<uint32_t>(s.period) * frameBytes;
            attr.fragsize = kAny;
            if (pa_stream_connect_playback(s.stream, device, &attr, flags, nullptr, nullptr) < 0)
                return fail("the sound server refused the output");
        }
    }
    auto ready = [&] {
        return std::all_of(streams_.begin(), streams_.end(),
                           [](const auto& s) { return pa_stream_get_state(s->stream) == PA_STREAM_READY; });
    };
    while (!ready()) {
        const double left = until - monotonicSeconds();
        if (failed_) return fail("the sound server refused the device");
        if (left <= 0) return fail("the sound server does not answer");
        iterate(std::min(left, 0.05));
    }
    bool first = true;
    for (auto& s : streams_) {
        if (s->capture) {
            // Data may have come in before the caller's first wait, so the first take() looks
            // without a callback's mark. Finding nothing does no harm.
            s->arrived = true;
            continue;
        }
        // The server may grant another size than was asked for, and delayFrames() must count with
        // the real one: 4096 bytes in stereo are 512 frames.
        if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(s->stream); granted && granted->tlength)
            s->bufferFrames =
                static_cast<int32_t>(granted->tlength / (static_cast<size_t>(s->channels) * sizeof(float)));
        // prime() works from this count, so it is set here without waiting for a callback.
        writableNow(s->stream, pa_stream_writable_size(s->stream), s.get());
        if (first) bufferFrames_ = s->bufferFrames;
        first = false;
    }
    return !failed_;
}

void PulseStreams::close() {
    // The streams end first, and the connection only once the server has let go of them (or did not
    // answer for kCloseSeconds): a server that finds a client gone while its stream still holds the
    // client's shared blocks can abort (PulseAudio 16 does, when the client left during a hang).
    const bool live = context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
    bool ending = false;
    for (auto& s : streams_)
        if (live && s->stream && pa_stream_get_state(s->stream) == PA_STREAM_READY &&
            pa_stream_disconnect(s->stream) == 0)
            ending = true;
    if (ending && loop_) {
        loop_->setStopFd(-1); // a stop already asked for must not cut the wait short
        const double until = monotonicSeconds() + kCloseSeconds;
        auto ended = [&] {
            return std::all_of(streams_.begin(), streams_.end(), [](const auto& s) {
                return !s->stream || !PA_STREAM_IS_GOOD(pa_stream_get_state(s->stream));
            });
        };
        // Calls the loop directly, so an error while closing only ends up at the deadline. A lost
        // connection ends the wait early, as no answer can come.
        while (!ended() && pa_context_get_state(context_) == PA_CONTEXT_READY && monotonicSeconds() < until)
            loop_->iterate(std::min(until - monotonicSeconds(), 0.05));
    }
    for (auto& s : streams_)
        if (s->stream) {
            // The library may hold the stream a little longer than this class does, so its
            // callbacks must not point at a Stream about to be destroyed.
            pa_stream_set_state_callback(s->stream, nullptr, nullptr);
            pa_stream_set_underflow_callback(s->stream, nullptr, nullptr);
            pa_stream_set_read_callback(s->stream, nullptr, nullptr);
            pa_stream_set_write_callback(s->stream, nullptr, nullptr);
            pa_stream_unref(s->stream);
            s->stream = nullptr;
        }
    streams_.clear();
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    // The context was made on this loop's api, so the loop goes after it.
    loop_.reset();
}

bool PulseStreams::wait(double seconds) {
    return loop_ && iterate(seconds);
}

bool PulseStreams::hold(double seconds) {
    if (!loop_) return false;
    if (!loop_->hold(seconds)) failed_ = true;
    // Runs the loop once more without waiting, so that the marks are up to date when this returns.
    return iterate(0);
}

bool PulseStreams::take() {
    if (failed_) return false;
    for (auto& s : streams_)
        if (s->capture && s->arrived && !takeFrom(*s)) return false;
    return true;
}

bool PulseStreams::takeFrom(Stream& s) {
    // Cleared before draining, and the loop below reads until the server's buffer is empty, so
    // nothing is left behind without a mark.
    s.arrived = false;
    const size_t frameBytes = static_cast<size_t>(s.channels) * sizeof(float);
    const auto ch = static_cast<size_t>(s.channels);
    for (;;) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(s.stream, &data, &bytes) < 0) {
            failed_ = true;
            return false;
        }
        if (bytes == 0) return true;
        // A hole in the stream is silence of its length.
        const auto* from = static_cast<const float*>(data);
        auto left = static_cast<int32_t>(bytes / frameBytes);
        while (left > 0) {
            // At most one period at a time: a hole is copied from zeros_, which holds no more than
            // that for certain.
            const int32_t n = std::min(left, s.period);
            // With capacity 1024, fill 960 and 128 new frames, 64 old ones go, leaving 896 and
            // then a full ring. The loss is reported through dropped().
            if (s.fill + n > s.capacity) { // a reader far behind: the oldest goes
                const int32_t drop = s.fill + n - s.capacity;
                s.head = (s.head + drop) % s.capacity;
                s.fill -= drop;
                s.ranDry = true;
            }
            const int32_t tail = (s.head + s.fill) % s.capacity;
            // The copy may wrap: at tail 960 of 1024, 128 frames go in as 64 at the end and 64 at
            // the start.
            const int32_t first = std::min(n, s.capacity - tail);
            const float* source = from ? from : zeros_.data();
            std::copy_n(source, static_cast<size_t>(first) * ch,
                        s.ring.data() + static_cast<size_t>(tail) * ch);
            std::copy_n(source + static_cast<size_t>(first) * ch, static_cast<size_t>(n - first) * ch,
                        s.ring.data());
            s.fill += n;
            if (from) from += static_cast<size_t>(n) * ch;
            left -= n;
        }
        pa_stream_drop(s.stream);
    }
}

// For capture streams only, since the others get no ring. Asked for more than is there, it fills
// the rest with silence: 128 wanted and 100 held gives 28 silent frames.
void PulseStreams::read(size_t stream, float* to, int32_t frames) {
    Stream& s = *streams_[stream];
    const int32_t n = std::min(frames, s.fill);
    const int32_t first = std::min(n, s.capacity - s.head);
    const auto ch = static_cast<size_t>(s.channels);
    std::copy_n(s.ring.data() + static_cast<size_t>(s.head) * ch, static_cast<size_t>(first) * ch, to);
    std::copy_n(s.ring.data(), static_cast<size_t>(n - first) * ch, to + static_cast<size_t>(first) * ch);
    std::fill(to + static_cast<size_t>(n) * ch, to + static_cast<size_t>(frames) * ch, 0.0f);
    s.head = (s.head + n) % s.capacity;
    s.fill -= n;
}

bool PulseStreams::write(size_t stream, const float* from, int32_t frames) {
    Stream& s = *streams_[stream];
    if (s.capture || !s.stream || failed_) return false;
    const size_t bytes = static_cast<size_t>(frames) * static_cast<size_t>(s.channels) * sizeof(float);
    // With no free callback the library copies the samples, so the caller may reuse its buffer at
    // once.
    if (pa_stream_write(s.stream, from, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) failed_ = true;
    // Keeps the count right until the next callback brings the server's own figure.
    s.writable = std::max(s.writable - frames, 0);
    return !failed_;
}

bool PulseStreams::prime(size_t stream) {
    Stream& s = *streams_[stream];
    if (s.capture) return true;
    // Leaves room for one real period, which fills the buffer and starts playback: 512 writable
    // with period 128 takes 384 frames of silence in three writes. Worked out beforehand because
    // write() lowers writable.
    int32_t silence = s.writable - s.period;
    while (silence > 0 && !failed_) {
        const int32_t n = std::min(silence, s.period);
        write(stream, zeros_.data(), n);
        silence -= n;
    }
    s.primed = true;
    return !failed_;
}

bool PulseStreams::primeAll() {
    for (size_t i = 0; i < streams_.size(); ++i)
        if (!prime(i)) return false;
    return true;
}

// Tells of an output that ran dry or an input that overflowed, once: asking clears the mark.
bool PulseStreams::dropped(size_t stream) {
    Stream& s = *streams_[stream];
    const bool was = s.ranDry;
    s.ranDry = false;
    return was;
}

void PulseStreams::skip(size_t stream, int32_t frames) {
    Stream& s = *streams_[stream];
    // Discards the oldest captured frames, as many as are held at most, to shorten the input's
    // delay. Negative counts do nothing.
    const int32_t drop = std::clamp(frames, 0, s.fill);
    if (!s.capture || drop == 0) return;
    s.head = (s.head + drop) % s.capacity;
    s.fill -= drop;
}

int32_t PulseStreams::delayFrames(size_t stream) const {
    const Stream& s = *streams_[stream];
    // Capture counts the frames waiting in the ring, playback those still queued: 512 less 128
    // writable is 384. After running dry more than the buffer may be writable, so the result stops
    // at zero.
    return s.capture ? s.fill : std::max(s.bufferFrames - s.writable, 0);
}

} // namespace vn::hal

// The running IO of the ALSA backend: opening the PCMs, the IO thread, xruns and vanished devices,
// the capture a second IO shares, and the watcher thread that turns what happened into events.
#include "hal/AlsaInternal.h"
#include "hal/PeriodClock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vn::hal {

namespace {

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

Status statusOf(int error) {
    switch (error) {
    case -EBUSY:
        return Status::Busy;
    case -ENOENT:
    case -ENODEV:
    case -ENXIO:
        return Status::NotRunning;
    case -EINVAL:
        return Status::Unsupported;
    default:
        return Status::Failed;
    }
}

bool gone(int error) {
    return error == -ENODEV || error == -ENXIO || error == -EBADFD || error == -EIO || error == -ENOTTY;
}

} // namespace

bool ioHolds(const std::map<IoId, std::unique_ptr<AlsaBackend::Io>>& ios, ObjectId device) {
    for (auto& [id, io] : ios)
        if (io->started)
            for (auto& s : io->streams)
                if (s->device == device) return true;
    return false;
}

// ---- Opening ----

static int setAvailMin(snd_pcm_t* pcm, int32_t frames, snd_pcm_uframes_t buffer) {
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm, sw);
    snd_pcm_sw_params_set_avail_min(pcm, sw, static_cast<snd_pcm_uframes_t>(frames));
    snd_pcm_sw_params_set_start_threshold(pcm, sw, buffer * 2); // started by hand
    return snd_pcm_sw_params(pcm, sw);
}

// Opens with s.period frames per transfer asked for; s.period and s.bufferFrames then hold what the
// device granted.
static int openStream(AlsaBackend::Stream& s, snd_pcm_stream_t direction) {
    int err = snd_pcm_open(&s.pcm, s.uid.c_str(), direction, SND_PCM_NONBLOCK);
    if (err < 0) {
        s.pcm = nullptr;
        return err;
    }
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    if ((err = snd_pcm_hw_params_any(s.pcm, hw)) < 0) return err;
    snd_pcm_hw_params_set_rate_resample(s.pcm, hw, 0);
    if ((err = snd_pcm_hw_params_set_access(s.pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) return err;
    if ((err = snd_pcm_hw_params_set_format(s.pcm, hw, s.format)) < 0) return err;
    if ((err = snd_pcm_hw_params_set_channels(s.pcm, hw, static_cast<unsigned>(s.channels))) < 0) return err;
    unsigned rate = static_cast<unsigned>(std::lround(s.rate));
    if ((err = snd_pcm_hw_params_set_rate_near(s.pcm, hw, &rate, nullptr)) < 0) return err;
    s.rate = rate;
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(s.period);
    if ((err = snd_pcm_hw_params_set_period_size_near(s.pcm, hw, &period, nullptr)) < 0) return err;
    if (s.server) {
        // The server's latency is the buffer it is given: a few periods, so that one late wake-up of
        // the server or of this thread is not yet a gap.
        snd_pcm_uframes_t buffer = static_cast<snd_pcm_uframes_t>(kServerPeriods) * period;
        snd_pcm_hw_params_set_buffer_size_near(s.pcm, hw, &buffer);
    } else {
        // Three periods: one being played or filled, one queued, one being written or read; two when
        // the card allows no more.
        unsigned periods = static_cast<unsigned>(kCardPeriods);
        if (snd_pcm_hw_params_set_periods_near(s.pcm, hw, &periods, nullptr) < 0) {
            snd_pcm_uframes_t buffer = static_cast<snd_pcm_uframes_t>(kCardPeriods) * period;
            snd_pcm_hw_params_set_buffer_size_near(s.pcm, hw, &buffer);
        }
    }
    if ((err = snd_pcm_hw_params(s.pcm, hw)) < 0) return err;
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    s.period = static_cast<int32_t>(period);
    s.bufferFrames = static_cast<int32_t>(buffer);
    if ((err = setAvailMin(s.pcm, s.period, buffer)) < 0) return err;
    return snd_pcm_prepare(s.pcm);
}

Status AlsaBackend::openIo(Io& io) {
    Device* d = device(io.device);
    if (!d || !d->present) return Status::NoObject;
    std::vector<Device*> list = members(*d);
    if (list.empty()) return Status::NoObject;
    Device* clock = list.front();
    io.rate = preferredRate(*clock);
    io.period = clock->frames;
    io.devicePeriod = devicePeriodFor(clock->server, io.period, io.rate);
    io.grantedBuffer = 0;
    io.announceTo = {io.device};
    for (Device* m : list)
        if (m->id != io.device) io.announceTo.push_back(m->id);

    // Devices all on the sound server's own protocol (its PCM, its sinks and sources): every stream
    // through one direct connection that the IO thread runs itself.
    const bool direct =
        !d->computerAudio && std::all_of(list.begin(), list.end(), [](const Device* m) { return m->pulse; });
    for (size_t k = 0; k < list.size(); ++k) {
        Device* m = list[k];
        for (bool capture : {true, false}) {
            const AlsaSide& side = capture ? m->in : m->out;
            if (side.channels <= 0 || (io.inputOnly && !capture)) continue;
            auto s = std::make_unique<Stream>();
            s->uid = m->uid;
            s->device = m->id;
            s->capture = capture;
            s->clock = k == 0;
            s->unclocked = m->unclocked;
            s->format = side.format;
            s->channels = side.channels;
            s->rate = k == 0 ? io.rate : preferredRate(*m);
            s->server = m->server;
            if (k == 0) {
                s->period = io.devicePeriod;
            } else {
                const auto own = static_cast<int32_t>(std::lround(io.period * s->rate / io.rate));
                s->period = std::clamp(std::max(own, devicePeriodFor(m->server, own, s->rate)),
                                       side.periods.minimum, side.periods.maximum);
            }
            if (side.format == SND_PCM_FORMAT_UNKNOWN) return Status::Unsupported;
            if (direct) {
                if (busy_.count(m->uid)) return Status::Busy;
                s->direct = true;
                s->format = SND_PCM_FORMAT_FLOAT_LE;
                // The server converts a device at another rate: every stream runs at the clock's rate
                // and in its periods, and a bridge follows only the drift between two devices' clocks.
                s->rate = io.rate;
                s->period = io.devicePeriod;
                io.streams.push_back(std::move(s));
                continue;
            }
            const int err = busy_.count(m->uid)
                                ? -EBUSY
                                : openStream(*s, capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK);
            if (err < 0) {
                if (s->pcm) snd_pcm_close(s->pcm);
                std::fprintf(stderr, "fretvane: cannot open %s for %s: %s\n", m->uid.c_str(),
                             capture ? "capture" : "playback", snd_strerror(err));
                return statusOf(err);
            }
            if (k == 0) {
                const bool first = io.streams.empty();
                io.rate = s->rate; // what the device really runs at
                if (first) {
                    // The device's period, in whole slices when it allows; else the callback takes
                    // the device's period as it comes.
                    io.devicePeriod = s->period;
                    if (io.devicePeriod % io.period != 0) io.period = io.devicePeriod;
                } else if (s->period != io.devicePeriod) {
                    // The clock's other side moves in the same transfers as the first.
                    s->period = io.devicePeriod;
                    setAvailMin(s->pcm, s->period, static_cast<snd_pcm_uframes_t>(s->bufferFrames));
                }
                if (!capture || io.grantedBuffer == 0) io.grantedBuffer = s->bufferFrames;
            }
            io.streams.push_back(std::move(s));
        }
    }
    if (direct) {
        PulseStreams::Setup setup;
        setup.rate = io.rate;
        setup.periods = kServerPeriods;
        for (auto& s : io.streams) {
            const Device* m = device(s->device);
            s->serverIndex = setup.streams.size();
            // A bridged playback takes from the server's clock at its own device's pace, a block of that
            // device's latency at a time: twice the buffer keeps such a block from running it dry.
            const int32_t periods = s->clock || s->capture ? kServerPeriods : 2 * kServerPeriods;
            setup.streams.push_back(
                {m ? m->pulseName : std::string(), s->capture, s->channels, s->period, periods});
        }
        io.pulse = std::make_unique<PulseStreams>();
        std::string error;
        if (!io.pulse->open(setup, io.stopFd, kServerOpenSeconds, &error)) {
            std::fprintf(stderr, "fretvane: cannot open %s: %s\n", d->uid.c_str(), error.c_str());
            return Status::NotRunning;
        }
        io.grantedBuffer = io.pulse->bufferFrames();
        for (auto& s : io.streams)
            s->bufferFrames = io.grantedBuffer;
    }
    // The clock's two sides on one card run from one start.
    if (clock->card >= 0 && io.streams.size() >= 2 && io.streams[0]->clock && io.streams[1]->clock)
        snd_pcm_link(io.streams[0]->pcm, io.streams[1]->pcm);

    // Buffers: each stream's frames as the callback sees them, inputs then outputs in member order.
    std::vector<Stream*> ins, outs;
    for (auto& s : io.streams) {
        const auto frames = static_cast<size_t>(s->period) * static_cast<size_t>(s->channels);
        s->raw.assign(frames * static_cast<size_t>(bytesPerSample(s->format)), 0);
        s->samples.assign(frames, 0.0f);
        if (!s->clock) {
            s->rig.assign(static_cast<size_t>(io.period) * static_cast<size_t>(s->channels), 0.0f);
            s->bridge = std::make_unique<ClockBridge>();
            ClockBridge::Setup b;
            b.channels = s->channels;
            b.resampleOnWrite = !s->capture;
            b.writeRate = s->capture ? s->rate : io.rate;
            b.readRate = s->capture ? io.rate : s->rate;
            b.writePeriod = s->capture ? s->period : io.period;
            b.readPeriod = s->capture ? io.period : s->period;
            if (s->server || clock->server) {
                // A sound server takes and gives in periods that slip against the other side's now and
                // then: a margin of two periods and a slower loop.
                b.margin = 2 * std::max(s->period, io.devicePeriod);
                b.loopHz = 0.02;
            }
            if (s->direct) {
                // Straight from the server, nothing is ever missed: what a device's thread late on a busy
                // machine did not take or give comes a moment later in one burst. Such a burst is no
                // step to fill with silence, and a playback, which one can drain by a whole buffer,
                // keeps twice the margin (a call hears it; the guitar coming in keeps its short one).
                b.bursts =
                    s->capture ? ClockBridge::Setup::Bursts::producer : ClockBridge::Setup::Bursts::consumer;
                if (!s->capture) b.margin *= 2;
                b.loopHz = ClockBridge::Setup::kBurstsLoopHz;
            }
            s->bridge->prepare(b);
        }
        (s->capture ? ins : outs).push_back(s.get());
    }
    io.inBuffers.clear();
    io.outBuffers.clear();
    io.inStep.clear();
    io.outStep.clear();
    for (Stream* s : ins) {
        io.inBuffers.push_back({s->clock ? s->samples.data() : s->rig.data(), s->channels});
        io.inStep.push_back(s->clock ? 1 : 0);
    }
    if (d->computerAudio) {
        std::string error;
        auto monitor = std::make_unique<PulseMonitor>();
        io.computerFrames.assign(static_cast<size_t>(io.period) * 2, 0.0f);
        io.computerBridge = std::make_unique<ClockBridge>();
        ClockBridge::Setup b;
        b.channels = 2;
        b.writeRate = io.rate;
        b.readRate = io.rate;
        b.writePeriod = PulseMonitor::kFrames;
        b.readPeriod = io.period;
        // The server hands its audio over in bursts of up to some tens of milliseconds: a deeper ring,
        // a slower loop and an averaged fill keep that from running it dry or bending the pitch.
        b.margin = 2048;
        b.loopHz = 0.02;
        b.smoothing = 1.0;
        io.computerBridge->prepare(b);
        if (monitor->start(io.rate, io.computerBridge.get(), &error))
            io.computer = std::move(monitor);
        else
            std::fprintf(stderr, "fretvane: no computer audio: %s\n", error.c_str());
        io.inBuffers.push_back({io.computerFrames.data(), 2});
        io.inStep.push_back(0);
    }
    for (Stream* s : outs) {
        io.outBuffers.push_back({s->clock ? s->samples.data() : s->rig.data(), s->channels});
        io.outStep.push_back(s->clock ? 1 : 0);
    }
    io.inBase.clear();
    io.outBase.clear();
    for (const Buffer& b : io.inBuffers)
        io.inBase.push_back(b.data);
    for (const Buffer& b : io.outBuffers)
        io.outBase.push_back(b.data);
    io.inList = {io.inBuffers.data(), static_cast<int32_t>(io.inBuffers.size())};
    io.outList = {io.outBuffers.data(), static_cast<int32_t>(io.outBuffers.size())};

    // Poll descriptors: the stop request first, then every clocked PCM's own.
    io.fds.assign(1, pollfd{io.stopFd, POLLIN, 0});
    for (auto& s : io.streams) {
        if (s->unclocked || !s->pcm) continue;
        const int n = snd_pcm_poll_descriptors_count(s->pcm);
        if (n <= 0) continue;
        s->firstFd = io.fds.size();
        s->fdCount = static_cast<size_t>(n);
        io.fds.resize(io.fds.size() + static_cast<size_t>(n));
        snd_pcm_poll_descriptors(s->pcm, io.fds.data() + s->firstFd, static_cast<unsigned>(n));
    }
    return Status::Ok;
}

// ---- The IO thread ----

namespace {

// Silence queued ahead of the first period: all of the buffer but the period being written, or only
// `frames` of it.
int prime(AlsaBackend::Stream& s, int64_t frames = -1) {
    if (s.capture) return 0;
    std::fill(s.raw.begin(), s.raw.end(), 0);
    int64_t left = frames >= 0 ? frames : std::max<int64_t>(s.bufferFrames - s.period, 0);
    if (s.unclocked) left = 0; // a PCM without a clock takes whatever it gets at once
    while (left > 0) {
        const auto n = std::min<int64_t>(left, s.period);
        const snd_pcm_sframes_t w = snd_pcm_writei(s.pcm, s.raw.data(), static_cast<snd_pcm_uframes_t>(n));
        if (w < 0) return static_cast<int>(w);
        left -= w;
    }
    return 0;
}

int startStream(AlsaBackend::Stream& s, int64_t primed = -1) {
    if (const int err = prime(s, primed); err < 0) return err;
    const int err = snd_pcm_start(s.pcm);
    return err == -EBADFD ? 0 : err; // already started through its linked twin
}

// After an xrun: back to a prepared, running stream, not reopened. A playback side gets one period of
// silence queued ahead of the period that came too late: that period is the dropout's whole cost.
int recover(AlsaBackend::Stream& s, int error) {
    int err = snd_pcm_recover(s.pcm, error, 1);
    if (err < 0) return err;
    if (snd_pcm_state(s.pcm) == SND_PCM_STATE_RUNNING) return 0;
    return startStream(s, s.unclocked ? 0 : s.period);
}

timespec after(double seconds) {
    seconds = std::max(seconds, 0.0);
    return {static_cast<time_t>(seconds), static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
}

// The host's callback, slice by slice over one device period of the clock's buffers.
void runSlices(AlsaBackend::Io* io, int32_t period, int32_t slice, double now) {
    // The callback runs slice by slice over the device's period.
    for (int32_t at = 0; at < period; at += slice) {
        // A stop that gives up on this thread waits while it is in the callback; past this check,
        // with the flag up, no stop has begun (both sides are sequentially consistent).
        io->inCallback.store(true);
        if (io->stop.load()) {
            io->inCallback.store(false);
            break;
        }
        const double when = now + at / io->rate;
        if (ioProbe) [[unlikely]]
            ioProbe(true);
        for (size_t i = 0; i < io->inBuffers.size(); ++i)
            if (io->inStep[i])
                io->inBuffers[i].data = io->inBase[i] + static_cast<size_t>(at) * io->inBuffers[i].channels;
        for (size_t i = 0; i < io->outBuffers.size(); ++i)
            if (io->outStep[i])
                io->outBuffers[i].data =
                    io->outBase[i] + static_cast<size_t>(at) * io->outBuffers[i].channels;
        for (auto& s : io->streams)
            if (!s->clock && s->capture) s->bridge->read(s->rig.data(), slice, when);
        if (io->computerBridge) io->computerBridge->read(io->computerFrames.data(), slice, when);
        for (Buffer& b : io->outBuffers)
            std::fill_n(b.data, static_cast<size_t>(slice) * static_cast<size_t>(b.channels), 0.0f);
        io->fn(io->context, io->inBuffers.empty() ? nullptr : &io->inList,
               io->outBuffers.empty() ? nullptr : &io->outList, slice);
        // A second IO listening to one of these inputs hears it from here.
        io->inGuest.store(true);
        if (AlsaBackend::Io* g = io->guest.io.load(); g && io->guest.stream >= 0) {
            BufferList one{&io->inBuffers[static_cast<size_t>(io->guest.stream)], 1};
            g->fn(g->context, &one, nullptr, slice);
        }
        io->inGuest.store(false);
        for (auto& s : io->streams)
            if (!s->clock && !s->capture) s->bridge->write(s->rig.data(), slice, when);
        if (ioProbe) [[unlikely]]
            ioProbe(false);
        io->inCallback.store(false);
    }
}

} // namespace

// The loop sleeps in ppoll on the clock's descriptors (or until an unclocked stream is due) and asks
// each PCM what woke it, since a plugin's descriptor (a sound server's among them) says only that
// something may have happened. A wake-up that brings no period goes back to sleep; a descriptor that
// keeps waking without one is not polled for a quarter period. A device that delivers nothing for
// kLostSeconds is reported gone.
void AlsaBackend::ioLoop(Io* io) {
    if (io->pulse) {
        pulseLoop(io);
        return;
    }
    Stream* clockIn = nullptr;
    Stream* clockOut = nullptr;
    for (auto& s : io->streams)
        if (s->clock) (s->capture ? clockIn : clockOut) = s.get();
    Stream* pace = clockOut ? clockOut : clockIn;
    const int32_t period = io->devicePeriod;
    const int32_t slice = io->period;
    const double periodSeconds = period / io->rate;
    const double lostAfter = std::max(kLostSeconds, 8 * periodSeconds);
    const double start = monotonicSeconds();
    for (auto& s : io->streams)
        s->next = start + s->period / s->rate;
    double lastPeriod = start; // when the clock last delivered
    int32_t idleWakes = 0;     // wake-ups in a row that brought nothing
    int32_t periods = 0;
    bool catchingUp = false; // reading off a server capture's backlog

    // Ends the run for good: the device went away.
    auto die = [&] {
        io->lost.store(true);
        io->dead.store(true);
        wake();
    };
    auto overload = [&] {
        io->overloads.fetch_add(1, std::memory_order_relaxed);
        wake();
    };
    // A transfer failed: recover an xrun, give up on a vanished device; false ends the loop.
    auto failed = [&](Stream& s, int error) {
        if (error == -EAGAIN) return true;
        if (gone(error)) {
            die();
            return false;
        }
        overload();
        // A card's two linked sides restart together, playback primed first, so that the capture does
        // not start against an empty playback buffer. A server's sides are two streams: the one that
        // ran dry restarts alone.
        const bool bothSides = s.clock && clockIn && clockOut && !s.server;
        int err = 0;
        if (bothSides) {
            for (Stream* side : {clockOut, clockIn}) {
                snd_pcm_drop(side->pcm);
                if (err >= 0) err = snd_pcm_prepare(side->pcm);
            }
            for (Stream* side : {clockOut, clockIn})
                if (err >= 0) err = startStream(*side);
        } else {
            err = recover(s, error);
        }
        if (err < 0) {
            die();
            return false;
        }
        return true;
    };
    auto transfer = [&](Stream& s, int32_t frames) -> snd_pcm_sframes_t {
        if (s.unplugged.load(std::memory_order_relaxed)) return -ENODEV;
        return s.capture ? snd_pcm_readi(s.pcm, s.raw.data(), static_cast<snd_pcm_uframes_t>(frames))
                         : snd_pcm_writei(s.pcm, s.raw.data(), static_cast<snd_pcm_uframes_t>(frames));
    };
    auto avail = [&](Stream& s) -> snd_pcm_sframes_t {
        if (s.unplugged.load(std::memory_order_relaxed)) return -ENODEV;
        return snd_pcm_avail_update(s.pcm);
    };

    if (ioThreadProbe) [[unlikely]]
        ioThreadProbe(true);
    bool ok = true;
    while (ok && !io->stop.load(std::memory_order_relaxed)) {
        double now = monotonicSeconds();
        if (now - lastPeriod > lostAfter) {
            die(); // nothing for longer than a busy machine would explain
            break;
        }
        double due = lastPeriod + lostAfter;
        for (auto& s : io->streams)
            if (s->unclocked) due = std::min(due, s->next);
        // Only wait on what is not ready yet, so that one ready side does not spin the loop.
        const bool doze = idleWakes >= 3;
        for (auto& s : io->streams)
            for (size_t i = 0; i < s->fdCount; ++i)
                io->fds[s->firstFd + i].fd = -1;
        bool clockReady = pace && !pace->unclocked;
        for (auto& s : io->streams) {
            if (s->unclocked || s->fdCount == 0) continue;
            const snd_pcm_sframes_t n = s->lastAvail = avail(*s);
            if (n < 0 || (n >= s->period && !s->clock)) {
                due = now; // a bridged device ready, or an error to handle at once
                continue;
            }
            if (n >= s->period) continue; // the clock's ready side waits for the other
            clockReady = false;
            if (doze) continue;
            snd_pcm_poll_descriptors(s->pcm, io->fds.data() + s->firstFd, static_cast<unsigned>(s->fdCount));
        }
        if (doze) due = std::min(due, now + periodSeconds / 4);
        if (clockReady) due = now;
        const bool sleeps = due > now;
        if (sleeps) {
            const timespec ts = after(due - now);
            const int woke = ppoll(io->fds.data(), io->fds.size(), &ts, nullptr);
            if (io->stop.load(std::memory_order_relaxed)) break;
            // Plugins clear their wake-up only when asked what woke them; what they say is the truth.
            bool events = false;
            if (woke > 0)
                for (auto& s : io->streams) {
                    if (s->fdCount == 0 || io->fds[s->firstFd].fd < 0) continue;
                    unsigned short revents = 0;
                    if (snd_pcm_poll_descriptors_revents(s->pcm, io->fds.data() + s->firstFd,
                                                         static_cast<unsigned>(s->fdCount), &revents) < 0 ||
                        (revents & (POLLIN | POLLOUT | POLLERR | POLLHUP | POLLNVAL)))
                        events = true;
                }
            if (woke > 0 && !events) {
                ++idleWakes; // nothing happened: back to sleep
                continue;
            }
            now = monotonicSeconds();
        }

        // The bridged devices, each at its own pace.
        bool moved = false;
        for (auto& sp : io->streams) {
            Stream& s = *sp;
            if (s.clock) continue;
            for (int rounds = 0; rounds < 8 && ok; ++rounds) {
                if (s.unclocked) {
                    if (now < s.next) break;
                    s.next += s.period / s.rate;
                } else {
                    const snd_pcm_sframes_t n = avail(s);
                    if (n < 0) {
                        ok = failed(s, static_cast<int>(n));
                        break;
                    }
                    if (n < s.period) break;
                }
                if (!s.capture) {
                    s.bridge->read(s.samples.data(), s.period, now);
                    fromFloat(s.format, s.samples.data(), s.raw.data(),
                              static_cast<int64_t>(s.period) * s.channels);
                }
                const snd_pcm_sframes_t n = transfer(s, s.period);
                if (n < 0) {
                    ok = failed(s, static_cast<int>(n));
                    break;
                }
                moved = true;
                if (s.capture) {
                    toFloat(s.format, s.raw.data(), s.samples.data(), n * s.channels);
                    s.bridge->write(s.samples.data(), static_cast<int32_t>(n), now);
                }
            }
        }
        if (!ok) break;

        // The clock's period.
        if (!pace) {
            lastPeriod = now; // nothing of its own to wait for
            continue;
        }
        if (pace->unclocked) {
            if (now < pace->next) continue;
            pace->next += periodSeconds;
            if (now - pace->next > 4.0 * periodSeconds) { // asleep too long: start afresh
                pace->next = now + periodSeconds;
                overload();
            }
        } else {
            bool ready = true;
            for (Stream* s : {clockIn, clockOut}) {
                if (!s) continue;
                // What the device said a moment ago still holds when the loop did not sleep since.
                const snd_pcm_sframes_t n = sleeps ? avail(*s) : s->lastAvail;
                if (n < 0) {
                    ok = failed(*s, static_cast<int>(n));
                    ready = false;
                } else if (n < s->period) {
                    ready = false;
                }
            }
            if (!ok) break;
            if (!ready) {
                if (!moved) ++idleWakes;
                continue;
            }
        }
        idleWakes = 0;
        lastPeriod = now;
        // A capture that fell far behind (the server stalled, then had more to deliver than a period
        // at a time) would keep the rig that late for good. The backlog waits in the server's client
        // queue, out of ALSA's sight except through the delay: beyond twice the buffer, the rig reads
        // it off down to one buffer, as one dropout.
        if (clockIn && clockIn->server && (periods % 8 == 0 || catchingUp)) {
            snd_pcm_sframes_t behind = 0;
            const auto limit = 2 * static_cast<snd_pcm_sframes_t>(clockIn->bufferFrames) + period;
            if (snd_pcm_delay(clockIn->pcm, &behind) == 0 && behind > limit) {
                if (!catchingUp) overload();
                catchingUp = true;
                for (int rounds = 0; rounds < 256 && behind > clockIn->bufferFrames; ++rounds) {
                    if (avail(*clockIn) < 2 * static_cast<snd_pcm_sframes_t>(period)) break;
                    if (transfer(*clockIn, period) < 0) break;
                    behind -= period;
                }
            } else {
                catchingUp = false;
            }
        }
        if (clockIn) {
            const snd_pcm_sframes_t n = transfer(*clockIn, period);
            if (n < 0) {
                if (!failed(*clockIn, static_cast<int>(n))) break;
                std::fill(clockIn->raw.begin(), clockIn->raw.end(), 0);
            }
        }
        if (clockIn)
            toFloat(clockIn->format, clockIn->raw.data(), clockIn->samples.data(),
                    static_cast<int64_t>(period) * clockIn->channels);
        runSlices(io, period, slice, now);
        if (clockOut) {
            if (ioProbe) [[unlikely]]
                ioProbe(true);
            fromFloat(clockOut->format, clockOut->samples.data(), clockOut->raw.data(),
                      static_cast<int64_t>(period) * clockOut->channels);
            if (ioProbe) [[unlikely]]
                ioProbe(false);
            snd_pcm_sframes_t n = transfer(*clockOut, period);
            if (n < 0) {
                if (!failed(*clockOut, static_cast<int>(n))) break;
                // The period that found the device stopped follows the silence queued by the recovery.
                if (snd_pcm_state(clockOut->pcm) == SND_PCM_STATE_RUNNING) n = transfer(*clockOut, period);
            } else if (snd_pcm_state(clockOut->pcm) == SND_PCM_STATE_PREPARED) {
                snd_pcm_start(clockOut->pcm); // the first period of a server's pair
            }
        }
        // Now and then, how long the sound takes through the device, for the round trip.
        if (++periods % 32 == 1 && !pace->unclocked) {
            snd_pcm_sframes_t delay = 0;
            if (clockOut && snd_pcm_delay(clockOut->pcm, &delay) == 0 && delay >= 0)
                io->outDelay.store(static_cast<int32_t>(delay), std::memory_order_relaxed);
            if (clockIn && snd_pcm_delay(clockIn->pcm, &delay) == 0 && delay >= 0)
                io->inDelay.store(static_cast<int32_t>(delay), std::memory_order_relaxed);
        }
    }
    if (ioThreadProbe) [[unlikely]]
        ioThreadProbe(false);
}

// The server's devices spoken to directly: the thread sleeps in the connection's main loop (or by the
// clock, when it knows when the next one comes) until the server has delivered the clock device's period
// and asked for one, then runs the callback over it. The other devices' streams cross their bridges at
// every wake-up, each at its own pace. A connection that fails, or a server that says nothing for
// kLostSeconds, is reported gone.
void AlsaBackend::pulseLoop(Io* io) {
    PulseStreams& server = *io->pulse;
    Stream* clockIn = nullptr;
    Stream* clockOut = nullptr;
    for (auto& s : io->streams)
        if (s->clock) (s->capture ? clockIn : clockOut) = s.get();
    const int32_t period = io->devicePeriod;
    const int32_t slice = io->period;
    const double lostAfter = std::max(kLostSeconds, 8 * period / io->rate);
    double lastPeriod = monotonicSeconds();
    int32_t periods = 0;
    int32_t backlog = 0; // periods in a row the capture held a whole period more than the one it needs
    auto die = [&] {
        io->lost.store(true);
        io->dead.store(true);
        wake();
    };
    auto overload = [&] {
        io->overloads.fetch_add(1, std::memory_order_relaxed);
        wake();
    };
    // The bridged streams: what a capture delivered goes into its bridge, what a playback asked for
    // comes out of its bridge; a playback that ran dry gets its silence back first.
    auto bridged = [&](double now) {
        for (auto& sp : io->streams) {
            Stream& s = *sp;
            if (s.clock) continue;
            if (s.capture) {
                if (server.dropped(s.serverIndex)) overload();
                for (int rounds = 0; rounds < 8 && server.readableFrames(s.serverIndex) >= s.period;
                     ++rounds) {
                    server.read(s.serverIndex, s.samples.data(), s.period);
                    s.bridge->write(s.samples.data(), s.period, now);
                }
            } else {
                if (server.dropped(s.serverIndex)) {
                    overload();
                    server.prime(s.serverIndex);
                }
                for (int rounds = 0; rounds < 8 && server.writableFrames(s.serverIndex) >= s.period;
                     ++rounds) {
                    s.bridge->read(s.samples.data(), s.period, now);
                    if (!server.write(s.serverIndex, s.samples.data(), s.period)) return false;
                }
            }
        }
        return true;
    };
    PeriodClock clock(period / io->rate);

    if (ioThreadProbe) [[unlikely]]
        ioThreadProbe(true);
    while (!io->stop.load(std::memory_order_relaxed)) {
        const double now = monotonicSeconds();
        if (now - lastPeriod > lostAfter || !server.take() || !bridged(now)) {
            die();
            break;
        }
        const bool ready = (!clockIn || server.readableFrames(clockIn->serverIndex) >= period) &&
                           (!clockOut || server.writableFrames(clockOut->serverIndex) >= period);
        if (!ready) {
            const double sleep = clock.hold(now);
            if (sleep > 0 ? !server.hold(sleep) : !server.wait(lastPeriod + lostAfter - now)) {
                die();
                break;
            }
            continue;
        }
        clock.ran(now);
        lastPeriod = now;
        // A server that stalls runs the playback dry and then delivers all the capture it held: the
        // playback gets its silence back ahead of this period, and the capture is read off down to this
        // period, so that the stall costs one dropout and the rig plays as soon after the guitar as
        // before, not the stall's length later from then on. A backlog that stays for a few periods (the
        // capture's clock a little ahead of the playback's) goes the same way.
        const bool ranDry = clockOut && server.dropped(clockOut->serverIndex);
        if (ranDry) {
            overload();
            server.prime(clockOut->serverIndex);
        }
        if (clockIn) {
            const int32_t spare = server.readableFrames(clockIn->serverIndex) - period;
            backlog = spare >= period ? backlog + 1 : 0;
            const bool lost = server.dropped(clockIn->serverIndex);
            if (spare >= period && (ranDry || backlog >= kBacklogPeriods)) {
                server.skip(clockIn->serverIndex, spare);
                backlog = 0;
                if (!ranDry && periods > 4 * kBacklogPeriods) overload(); // not the start's own settling
            } else if (lost) {
                overload();
            }
        }
        if (clockIn) server.read(clockIn->serverIndex, clockIn->samples.data(), period);
        runSlices(io, period, slice, now);
        if (io->stop.load(std::memory_order_relaxed)) break;
        if (clockOut) {
            if (ioProbe) [[unlikely]]
                ioProbe(true);
            fromFloat(SND_PCM_FORMAT_FLOAT_LE, clockOut->samples.data(), clockOut->raw.data(),
                      static_cast<int64_t>(period) * clockOut->channels);
            if (ioProbe) [[unlikely]]
                ioProbe(false);
            if (!server.write(clockOut->serverIndex, reinterpret_cast<const float*>(clockOut->raw.data()),
                              period)) {
                die();
                break;
            }
        }
        if (++periods % 32 == 1) {
            io->outDelay.store(clockOut ? server.delayFrames(clockOut->serverIndex) : -1,
                               std::memory_order_relaxed);
            io->inDelay.store(clockIn ? server.delayFrames(clockIn->serverIndex) : -1,
                              std::memory_order_relaxed);
        }
    }
    if (ioThreadProbe) [[unlikely]]
        ioThreadProbe(false);
}

// ---- IO on the control thread ----

Status AlsaBackend::createIo(ObjectId id, IoFn fn, void* context, IoId* out) {
    std::lock_guard lock(mutex_);
    if (!device(id)) return Status::NoObject;
    if (!fn) return Status::BadArgument;
    auto io = std::make_unique<Io>();
    io->id = nextIo_++;
    io->device = id;
    io->fn = fn;
    io->context = context;
    *out = io->id;
    ios_[io->id] = std::move(io);
    return Status::Ok;
}

Status AlsaBackend::createInputIo(ObjectId id, IoFn fn, void* context, IoId* out) {
    const Status status = createIo(id, fn, context, out);
    if (ok(status)) {
        std::lock_guard lock(mutex_);
        ios_[*out]->inputOnly = true;
    }
    return status;
}

static void closeStreams(AlsaBackend::Io& io) {
    if (io.computer) io.computer->stop();
    io.computer.reset();
    io.pulse.reset();
    for (auto& s : io.streams)
        if (s->pcm) {
            snd_pcm_drop(s->pcm);
            snd_pcm_close(s->pcm);
        }
    io.streams.clear();
    io.inBuffers.clear();
    io.outBuffers.clear();
    if (io.stopFd >= 0) close(io.stopFd);
    io.stopFd = -1;
}

Status AlsaBackend::runIo(Io& io) {
    Device* d = device(io.device);
    if (!d || !d->present) return Status::NotRunning;
    io.stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    io.stop = false;
    io.dead = false;
    io.lost = false;
    io.exit = 0;
    io.outDelay = -1;
    io.inDelay = -1;
    const Status status = openIo(io);
    if (!ok(status)) {
        closeStreams(io);
        return status;
    }
    // Playback first, primed, so that a linked capture starts with it rather than before it.
    std::stable_partition(io.streams.begin(), io.streams.end(), [](const auto& s) { return !s->capture; });
    // On a sound server the capture takes a moment to deliver its first period: the playback waits,
    // primed, and starts with that period (in the loop), so that it does not run dry first.
    const bool serverPair = std::any_of(io.streams.begin(), io.streams.end(),
                                        [](const auto& s) { return s->clock && s->capture && s->server; });
    if (io.pulse && !io.pulse->primeAll()) {
        std::fprintf(stderr, "fretvane: cannot start %s: the sound server went away\n", d->uid.c_str());
        closeStreams(io);
        return Status::NotRunning;
    }
    for (auto& s : io.streams) {
        if (s->direct) continue;
        const bool waits = serverPair && s->clock && !s->capture;
        if (const int err = waits ? prime(*s) : startStream(*s); err < 0) {
            std::fprintf(stderr, "fretvane: cannot start %s: %s\n", s->uid.c_str(), snd_strerror(err));
            closeStreams(io);
            return statusOf(err);
        }
    }
    io.started = true;
    io.threadId = 0;
    io.thread = std::thread([this, p = &io] {
        p->threadId.store(static_cast<int64_t>(gettid()));
        pthread_setname_np(pthread_self(), "fv-audio-io");
        ioLoop(p);
        // A stop that gave up waiting left this IO to its thread: close the device now that it answered.
        int running = 0;
        if (!p->exit.compare_exchange_strong(running, 1)) {
            closeStreams(*p);
            delete p;
        }
    });
    // Real-time scheduling where the process may take it, at a moderate priority below the sound
    // server's; else the host may ask the desktop for it (a desktop user's processes may not take it).
    sched_param param{};
    param.sched_priority = kIoPriority;
    const int err = pthread_setschedparam(io.thread.native_handle(), SCHED_FIFO, &param);
    bool asked = false;
    if (err != 0) {
        if (const RealtimeRequest hook = realtimeRequest(); hook.fn) {
            // The id is the thread's first step; a thread that has not begun yet is waited for.
            const double until = monotonicSeconds() + kStopWaitSeconds;
            int64_t id = 0;
            while ((id = io.threadId.load()) == 0 && io.exit.load() == 0 && monotonicSeconds() < until)
                std::this_thread::yield();
            if (id != 0) {
                hook.fn(hook.context, id, kIoPriority);
                asked = true;
            }
        }
    }
    static bool told = false;
    if (!told) {
        std::fprintf(
            stderr,
            "fretvane: audio runs on %s, %.0f Hz, %d-frame slices in %d-frame periods (%d buffered)%s, %s\n",
            d->name.c_str(), io.rate, io.period, io.devicePeriod, io.grantedBuffer,
            io.pulse ? " straight to the sound server" : "",
            err == 0 ? "real-time priority"
            : asked  ? "normal priority until the desktop grants real-time"
                     : "normal priority (real-time not permitted)");
        told = true;
    }
    return Status::Ok;
}

AlsaBackend::Io* AlsaBackend::haltIo(IoId id) {
    Io* io;
    {
        std::lock_guard lock(mutex_);
        auto it = ios_.find(id);
        if (it == ios_.end()) return nullptr;
        io = it->second.get();
    }
    io->stop = true;
    const uint64_t one = 1;
    if (io->stopFd >= 0) [[maybe_unused]]
        const auto n = ::write(io->stopFd, &one, sizeof one);
    bool leave = false;
    if (io->thread.joinable()) {
        // A thread stuck inside a plugin (a sound server's client library waiting on a server that is
        // gone) is not waited for beyond a moment: it is left to finish and close the device itself.
        const double until = monotonicSeconds() + kStopWaitSeconds;
        while (io->exit.load() == 0 && monotonicSeconds() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Never left inside the callback: the host frees what the callback uses once the stop returns.
        while (io->inCallback.load() && io->exit.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int running = 0;
        leave = io->exit.compare_exchange_strong(running, 2);
        if (leave)
            io->thread.detach();
        else
            io->thread.join();
    }
    // A device that stopped answering may not answer a close either, and a sound server's client
    // library waits on the server to close a stream: those are closed off this thread, waited for a
    // moment only.
    const bool closeElsewhere = !leave && !io->streams.empty() &&
                                (io->lost.load() || std::any_of(io->streams.begin(), io->streams.end(),
                                                                [](const auto& s) { return s->server; }));
    std::unique_lock lock(mutex_);
    if (leave || closeElsewhere) {
        auto& slot = ios_[id];
        auto fresh = std::make_unique<Io>();
        fresh->id = io->id;
        fresh->device = io->device;
        fresh->fn = io->fn;
        fresh->context = io->context;
        fresh->inputOnly = io->inputOnly;
        fresh->lost = io->lost.load();
        Io* old = slot.release();
        slot = std::move(fresh);
        Io* now = slot.get();
        if (leave) {
            std::fprintf(stderr, "fretvane: the audio device did not let go; it closes when it answers\n");
            return now;
        }
        auto closed = std::make_shared<std::atomic<bool>>(false);
        std::thread([old, closed] {
            closeStreams(*old);
            delete old;
            closed->store(true);
        }).detach();
        lock.unlock();
        const double until = monotonicSeconds() + kStopWaitSeconds;
        while (!closed->load() && monotonicSeconds() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return now;
    }
    closeStreams(*io);
    io->started = false;
    return io;
}

bool AlsaBackend::ioLost(IoId id) {
    std::lock_guard lock(mutex_);
    auto it = ios_.find(id);
    return it != ios_.end() && it->second->lost.load();
}

// The index among `host`'s inputs of the stream that captures `device`, -1 when it captures none.
static int32_t capturedAt(const AlsaBackend::Io& host, ObjectId device) {
    int32_t index = 0;
    for (auto& s : host.streams) {
        if (!s->capture) continue;
        if (s->device == device) return index;
        ++index;
    }
    return -1;
}

Status AlsaBackend::startIo(IoId id) {
    std::unique_lock lock(mutex_);
    auto it = ios_.find(id);
    if (it == ios_.end()) return Status::NoObject;
    Io& io = *it->second;
    if (io.started) return Status::Ok;
    Device* d = device(io.device);
    if (!d || !d->present) return Status::NotRunning;

    // A device that a running IO already captures is heard through that IO: hardware devices open once.
    if (io.inputOnly && !d->aggregate)
        for (auto& [otherId, other] : ios_) {
            if (!other->started || other->host || other.get() == &io || other->guest.io.load()) continue;
            const int32_t at = capturedAt(*other, d->id);
            if (at < 0) continue;
            other->guest.stream = at;
            other->guest.io.store(&io);
            io.host = other.get();
            io.started = true;
            return Status::Ok;
        }

    // A listener running on its own on a device this IO needs hands it over and becomes a guest.
    Io* listener = nullptr;
    if (!io.inputOnly)
        for (auto& [otherId, other] : ios_) {
            if (!other->started || other->host || !other->inputOnly || other.get() == &io) continue;
            for (Device* m : members(*d))
                if (m->id == other->device && m->in.channels > 0) listener = other.get();
        }
    if (listener) {
        const IoId listenerId = listener->id;
        lock.unlock();
        listener = haltIo(listenerId);
        lock.lock();
    }
    const Status status = runIo(io);
    if (listener) {
        const int32_t at = ok(status) ? capturedAt(io, listener->device) : -1;
        if (at >= 0) {
            io.guest.stream = at;
            io.guest.io.store(listener);
            listener->host = &io;
            listener->started = true;
        } else {
            runIo(*listener); // back on its own
        }
    }
    return status;
}

Status AlsaBackend::stopIo(IoId id) {
    Io* io;
    {
        std::lock_guard lock(mutex_);
        auto it = ios_.find(id);
        if (it == ios_.end()) return Status::NoObject;
        io = it->second.get();
        if (!io->started) return Status::Ok;
        if (io->host) {
            // A guest leaves its host; wait out a callback that may be under way.
            io->host->guest.io.store(nullptr);
            while (io->host->inGuest.load())
                std::this_thread::yield();
            io->host = nullptr;
            io->started = false;
            return Status::Ok;
        }
    }
    Io* guest = io->guest.io.exchange(nullptr);
    haltIo(id);
    // A listener that was served from this capture opens the device itself now.
    if (guest) {
        std::lock_guard lock(mutex_);
        guest->host = nullptr;
        guest->started = false;
        runIo(*guest);
    }
    return Status::Ok;
}

Status AlsaBackend::destroyIo(IoId id) {
    const Status s = stopIo(id);
    if (!ok(s)) return s;
    std::lock_guard lock(mutex_);
    ios_.erase(id);
    return Status::Ok;
}

void AlsaBackend::unplug(const std::string& uid) {
    std::lock_guard lock(mutex_);
    for (auto& [id, io] : ios_)
        for (auto& s : io->streams)
            if (s->uid == uid) s->unplugged = true;
}

// ---- The watcher: events from the IO threads and cards coming and going ----

void AlsaBackend::watchLoop() {
    while (!quit_) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {notifyFd_, POLLIN, 0}};
        if (poll(fds, notifyFd_ >= 0 ? 2 : 1, -1) < 0) continue;
        if (quit_) break;
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const auto n = ::read(wakeFd_, &count, sizeof count);
        }
        bool listChanged = serverChanged_.exchange(false);
        if (notifyFd_ >= 0 && (fds[1].revents & POLLIN)) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(notifyFd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = e->len ? e->name : "";
                if (name.rfind("controlC", 0) == 0 || name.rfind("pcmC", 0) == 0 || name == "snd")
                    listChanged = true;
                if (name == "snd" && (e->mask & IN_CREATE)) {
                    inotify_rm_watch(notifyFd_, notifyWatch_);
                    notifyWatch_ = inotify_add_watch(notifyFd_, "/dev/snd", IN_CREATE | IN_DELETE);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        // What the IO threads counted since the last look.
        std::vector<std::pair<ObjectId, std::vector<Event>>> events;
        {
            std::lock_guard lock(mutex_);
            for (ObjectId moved : rateMoved_)
                events.push_back({moved, {Event::NominalRate}});
            rateMoved_.clear();
            for (auto& [id, io] : ios_) {
                if (const int32_t over = io->overloads.exchange(0); over > 0)
                    for (ObjectId target : io->announceTo)
                        events.push_back({target, {Event::Overload}});
                if (io->dead.exchange(false)) {
                    std::fprintf(stderr, "fretvane: the audio device stopped answering\n");
                    for (ObjectId target : io->announceTo)
                        events.push_back({target, {Event::Alive}});
                    listChanged = true;
                }
            }
        }
        for (auto& [object, list] : events)
            deliver(object, list);
        if (listChanged) deliver(kSystemObject, {Event::DeviceList});
    }
}

} // namespace vn::hal

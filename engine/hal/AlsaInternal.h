// What the ALSA backend's files share: its device records, the sample formats it converts and the
// plan of one running IO.
#pragma once

#include "hal/AlsaBackend.h"
#include "hal/ClockBridge.h"
#include "hal/PulseMonitor.h"
#include "hal/PulseStreams.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <poll.h>
#include <thread>

namespace vn::hal {

// One direction of a device as probed.
struct AlsaSide {
    bool exists = false;
    bool probed = false; // false: the device could not be opened to look (busy); the values are guesses
    int32_t channels = 0;
    std::vector<std::string> names;
    std::vector<RateRange> rates;
    FrameRange periods{16, 4096};
    snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN; // the one it runs in; UNKNOWN: none converts
    int32_t offeredBits = 0;                          // width of what it offers instead
    ObjectId stream = kNoObject;
};

struct AlsaBackend::Device {
    ObjectId id = kNoObject;
    std::string uid; // the PCM name
    std::string name;
    Transport transport = Transport::Other;
    bool present = true;
    bool unclocked = false; // ends in a null PCM: nothing paces it, the backend does
    bool server = false;    // a sound-server PCM
    // A PCM that only leads to the sound server's pulse protocol: run through libpulse directly when it
    // is the IO's only device. pulseName is the server's sink or source name, "" its defaults.
    bool pulse = false;
    std::string pulseName;
    int card = -1; // hw devices: the card's index now
    AlsaSide in, out;
    double rate = 0;            // the rate asked for; 0 = the device's preference
    double serverRate = 0;      // a sound server's own sink or source: the rate the server runs it at
    bool serverDefault = false; // the server's default sink or source
    int32_t frames = 256;
    // Aggregates.
    bool aggregate = false;
    std::vector<ObjectId> members;
    bool computerAudio = false;
    std::vector<ObjectId> inStreams, outStreams; // aggregates: per member side, then computer audio
};

// The rate a device runs at when nobody asked for one: a server's sink or source at the server's rate,
// else 48000 when offered, else its first.
inline double preferredRate(const AlsaBackend::Device& d) {
    if (d.rate > 0) return d.rate;
    if (d.serverRate > 0) return d.serverRate;
    const AlsaSide& side = d.out.exists ? d.out : d.in;
    for (const RateRange& r : side.rates)
        if (r.minimum == 48000) return 48000;
    return side.rates.empty() ? 48000 : side.rates.front().minimum;
}

// ---- Periods, buffers and waits ----

// A sound server mixes in periods of its own: a client period shorter than it keeps up with starves
// and is filled with silence. Below this the device period grows to a whole number of slices.
constexpr double kServerPeriodSeconds = 0.0053;
// Periods in a server PCM's buffer, and in a card's.
constexpr int32_t kServerPeriods = 4;
constexpr int32_t kCardPeriods = 3;
// A device that delivers no period for this long (or eight periods, when longer) is gone.
constexpr double kLostSeconds = 2.5;
// How long a stop waits for the IO thread before it leaves the thread behind.
constexpr double kStopWaitSeconds = 0.5;
// Periods in a row a direct capture may hold a whole period more than it needs before the excess goes.
constexpr int32_t kBacklogPeriods = 8;
// The IO thread's real-time priority: a moderate one, below a sound server's own.
constexpr int32_t kIoPriority = 70;
// How long a start waits for the sound server to take a direct connection.
constexpr double kServerOpenSeconds = 2.0;

// The clock's transfer for a callback slice: the slice itself on a card, on a sound server the
// smallest whole number of slices that lasts kServerPeriodSeconds.
inline int32_t devicePeriodFor(bool server, int32_t slice, double rate) {
    slice = std::max(slice, 1);
    if (!server) return slice;
    const auto least = static_cast<int32_t>(std::ceil(kServerPeriodSeconds * rate - 1e-9));
    const int32_t slices = std::max<int32_t>(1, (least + slice - 1) / slice);
    return slices * slice;
}

// One open PCM of a running IO.
struct AlsaBackend::Stream {
    snd_pcm_t* pcm = nullptr;
    std::string uid;
    ObjectId device = kNoObject;
    bool capture = false;
    bool clock = false;     // the clock device's own side: no bridge
    bool unclocked = false; // paced by the thread, not by the device
    snd_pcm_format_t format = SND_PCM_FORMAT_FLOAT_LE;
    int32_t channels = 0;
    int32_t period = 0;       // frames per transfer (the clock's: the device period, several slices)
    int32_t bufferFrames = 0; // what the device granted
    bool server = false;      // a sound server's PCM: periods no shorter than the server sustains
    bool direct = false;      // spoken to through the IO's PulseStreams, not an ALSA PCM (pcm stays null)
    size_t serverIndex = 0;   // direct: the stream's index in the IO's PulseStreams
    double rate = 48000;
    std::vector<uint8_t> raw;   // one period in the device's format
    std::vector<float> samples; // one period as float, on the device's side
    std::vector<float> rig;     // one callback's worth as float, on the rig's side (bridged streams)
    std::unique_ptr<ClockBridge> bridge;
    double next = 0;                 // unclocked: when its next period is due
    snd_pcm_sframes_t lastAvail = 0; // as the IO loop last asked
    size_t firstFd = 0, fdCount = 0;
    std::atomic<bool> unplugged{false};
};

struct AlsaBackend::Io {
    IoId id = 0;
    ObjectId device = kNoObject;
    IoFn fn = nullptr;
    void* context = nullptr;
    bool started = false;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> dead{false}; // for the watcher to announce; cleared when announced
    std::atomic<bool> lost{false}; // the device stopped answering; stays until the IO stops
    // The thread's end: 0 running, 1 returned, 2 abandoned by a stop that waited too long (the thread
    // then closes the device and frees the IO itself).
    std::atomic<int> exit{0};
    std::atomic<bool> inCallback{false};          // the thread is in the host's callback
    std::atomic<int64_t> threadId{0};             // the IO thread's kernel id, once it runs
    std::atomic<int32_t> outDelay{-1};            // frames between a write and its sound, as last measured
    std::atomic<int32_t> inDelay{-1};             // frames the capture held before a read, as last measured
    std::atomic<int32_t> overloads{0};            // counted here, announced by the watcher
    std::vector<std::unique_ptr<Stream>> streams; // the clock's sides first
    std::vector<Buffer> inBuffers, outBuffers;
    std::vector<float*> inBase, outBase;  // each buffer's start
    std::vector<uint8_t> inStep, outStep; // 1: a clock stream's buffer, stepped slice by slice
    BufferList inList{}, outList{};
    std::vector<ObjectId> announceTo; // the IO's device and what it is made of
    int32_t period = 256;             // the slice the callback gets
    int32_t devicePeriod = 256;       // the clock's transfer: a whole number of slices
    int32_t grantedBuffer = 0;        // the clock's playback (else capture) buffer as granted
    double rate = 48000;
    int stopFd = -1;
    std::vector<pollfd> fds;
    std::unique_ptr<PulseStreams> pulse;    // the server's own inputs and outputs, when spoken to directly
    std::unique_ptr<PulseMonitor> computer; // the computer's audio, on the sound server's clock
    std::unique_ptr<ClockBridge> computerBridge;
    std::vector<float> computerFrames;
    // A second IO on a device this one captures: served from this stream instead of opening it twice.
    struct Guest {
        std::atomic<Io*> io{nullptr};
        int32_t stream = -1; // index into the input buffers
    };
    Guest guest;
    std::atomic<bool> inGuest{false};
    Io* host = nullptr; // set while this IO is a guest
    bool inputOnly = false;
};

// ---- Sample formats ----

constexpr std::array<snd_pcm_format_t, 5> kFormats = {SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S32_LE,
                                                      SND_PCM_FORMAT_S24_3LE, SND_PCM_FORMAT_S24_LE,
                                                      SND_PCM_FORMAT_S16_LE};

inline int32_t bytesPerSample(snd_pcm_format_t f) {
    switch (f) {
    case SND_PCM_FORMAT_S16_LE:
        return 2;
    case SND_PCM_FORMAT_S24_3LE:
        return 3;
    default:
        return 4;
    }
}

// The device's samples to float, -1..1.
inline void toFloat(snd_pcm_format_t f, const uint8_t* from, float* to, int64_t samples) {
    switch (f) {
    case SND_PCM_FORMAT_FLOAT_LE:
        std::memcpy(to, from, static_cast<size_t>(samples) * 4);
        break;
    case SND_PCM_FORMAT_S32_LE:
        for (int64_t i = 0; i < samples; ++i) {
            int32_t v;
            std::memcpy(&v, from + 4 * i, 4);
            to[i] = static_cast<float>(v * (1.0 / 2147483648.0));
        }
        break;
    case SND_PCM_FORMAT_S24_3LE:
        for (int64_t i = 0; i < samples; ++i) {
            const uint8_t* b = from + 3 * i;
            const int32_t v = static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 8) |
                                                   (static_cast<uint32_t>(b[1]) << 16) |
                                                   (static_cast<uint32_t>(b[2]) << 24)) >>
                              8;
            to[i] = static_cast<float>(v * (1.0 / 8388608.0));
        }
        break;
    case SND_PCM_FORMAT_S24_LE:
        for (int64_t i = 0; i < samples; ++i) {
            int32_t v;
            std::memcpy(&v, from + 4 * i, 4);
            v = static_cast<int32_t>(static_cast<uint32_t>(v) << 8) >> 8; // the low three bytes, signed
            to[i] = static_cast<float>(v * (1.0 / 8388608.0));
        }
        break;
    case SND_PCM_FORMAT_S16_LE:
        for (int64_t i = 0; i < samples; ++i) {
            int16_t v;
            std::memcpy(&v, from + 2 * i, 2);
            to[i] = static_cast<float>(v * (1.0 / 32768.0));
        }
        break;
    default:
        std::fill_n(to, samples, 0.0f);
        break;
    }
}

inline int32_t quantize(float x, double scale, int32_t top) {
    const double v = static_cast<double>(x) * scale;
    if (v != v) return 0; // NaN gives silence
    const double c = std::clamp(v, -scale, static_cast<double>(top));
    return static_cast<int32_t>(c < 0 ? c - 0.5 : c + 0.5);
}

// Float, -1..1, to the device's samples, clipped at full scale.
inline void fromFloat(snd_pcm_format_t f, const float* from, uint8_t* to, int64_t samples) {
    switch (f) {
    case SND_PCM_FORMAT_FLOAT_LE:
        for (int64_t i = 0; i < samples; ++i) {
            const float x = from[i];
            const float v = x != x ? 0.0f : std::clamp(x, -1.0f, 1.0f); // NaN gives silence
            std::memcpy(to + 4 * i, &v, 4);
        }
        break;
    case SND_PCM_FORMAT_S32_LE:
        for (int64_t i = 0; i < samples; ++i) {
            const int32_t v = quantize(from[i], 2147483648.0, 2147483647);
            std::memcpy(to + 4 * i, &v, 4);
        }
        break;
    case SND_PCM_FORMAT_S24_3LE:
        for (int64_t i = 0; i < samples; ++i) {
            const int32_t v = quantize(from[i], 8388608.0, 8388607);
            to[3 * i] = static_cast<uint8_t>(v);
            to[3 * i + 1] = static_cast<uint8_t>(v >> 8);
            to[3 * i + 2] = static_cast<uint8_t>(v >> 16);
        }
        break;
    case SND_PCM_FORMAT_S24_LE:
        for (int64_t i = 0; i < samples; ++i) {
            const int32_t v = quantize(from[i], 8388608.0, 8388607);
            std::memcpy(to + 4 * i, &v, 4);
        }
        break;
    case SND_PCM_FORMAT_S16_LE:
        for (int64_t i = 0; i < samples; ++i) {
            const auto v = static_cast<int16_t>(quantize(from[i], 32768.0, 32767));
            std::memcpy(to + 2 * i, &v, 2);
        }
        break;
    default:
        std::memset(to, 0, static_cast<size_t>(samples) * 4);
        break;
    }
}

} // namespace vn::hal

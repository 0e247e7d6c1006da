// The real-time side of the engine: the device IO callback (the rig, the players, the recorders, the
// tuners, the Meeting Mode send and the meters, once per hardware buffer, in slices of at most kSlice
// frames) and the tuner microphone's own IO callback. Nothing here allocates, frees, locks or waits.
#include "Engine.h"

#include "dsp/Denormals.h"
#include "dsp/Formulas.h"
#include "dsp/Peak.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vn {
namespace {

using Clock = std::chrono::steady_clock;

constexpr float kCaptureThreshold = 0.001f;

// One channel of a buffer list: its first sample and the distance between frames. `data` is null when
// the channel is absent or its buffer has no sample memory.
struct Channel {
    float* data = nullptr;
    int32_t stride = 0;

    float at(int32_t frame) const { return data[static_cast<size_t>(frame) * static_cast<size_t>(stride)]; }
    float& operator[](int32_t frame) {
        return data[static_cast<size_t>(frame) * static_cast<size_t>(stride)];
    }
};

// Channel c counted over all buffers of the list in order.
Channel findChannel(const hal::BufferList* list, int32_t c) {
    if (!list || c < 0) return {};
    for (int32_t b = 0; b < list->count; ++b) {
        const hal::Buffer& buffer = list->buffers[b];
        if (c < buffer.channels) return {buffer.data ? buffer.data + c : nullptr, buffer.channels};
        c -= std::max(buffer.channels, 0);
    }
    return {};
}

void copySlice(const Channel& from, int32_t offset, int32_t n, float* to) {
    for (int32_t i = 0; i < n; ++i)
        to[i] = from.at(offset + i);
}

// A meter cell only rises on the real-time side; the host takes it with an exchange.
void raise(std::atomic<float>& cell, float value) {
    if (value > cell.load(std::memory_order_relaxed)) cell.store(value, std::memory_order_relaxed);
}

// Zeroes every output buffer; false when there is nothing to render into.
bool silence(const hal::BufferList* output, int32_t frames) {
    if (!output || output->count == 0) return false;
    for (int32_t b = 0; b < output->count; ++b) {
        const hal::Buffer& buffer = output->buffers[b];
        if (buffer.data && buffer.channels > 0)
            std::fill_n(buffer.data, static_cast<size_t>(std::max(frames, 0)) * buffer.channels, 0.0f);
    }
    return output->buffers[0].channels > 0 && frames >= 1;
}

} // namespace

// Where this cycle's channels are.
struct Engine::Cycle {
    Channel in, mainLeft, mainRight, tapLeft, tapRight, sendLeft, sendRight, voice, listen;
    bool system = false;  // the computer's audio, both sides found
    bool sending = false; // a Meeting Mode send with sample memory
    bool feedingListen = false;
};

// The largest magnitudes of this cycle so far.
struct Engine::CyclePeaks {
    float input = 0, left = 0, right = 0, system = 0;
};

void Engine::ioProc(void* context, const hal::BufferList* input, const hal::BufferList* output,
                    int32_t frames) {
    DenormalGuard guard;
    if (realtimeProbe) [[unlikely]]
        realtimeProbe(true);
    static_cast<Engine*>(context)->render(input, output, frames);
    if (realtimeProbe) [[unlikely]]
        realtimeProbe(false);
}

void Engine::render(const hal::BufferList* input, const hal::BufferList* output, int32_t frames) {
    const Clock::time_point t0 = Clock::now();
    if (!silence(output, frames)) return;
    const Chain* rig = chain.get();
    if (!rig) return;

    const Routing& r = routing_;
    Cycle cycle;
    cycle.in = r.inputIndex >= 0 ? findChannel(input, r.inputIndex) : Channel{};
    cycle.mainLeft = findChannel(output, r.outputChannel);
    cycle.mainRight = r.stereoOutput ? findChannel(output, r.outputChannel + 1) : Channel{};
    if (r.tapIndex >= 0) {
        cycle.tapLeft = findChannel(input, r.tapIndex);
        cycle.tapRight = findChannel(input, r.tapIndex + 1);
        cycle.system = cycle.tapLeft.data && cycle.tapRight.data;
    }
    if (r.sendIndex >= 0) {
        cycle.sendLeft = findChannel(output, r.sendIndex);
        if (cycle.sendLeft.data && r.stereoSend) cycle.sendRight = findChannel(output, r.sendIndex + 1);
    }
    cycle.sending = cycle.sendLeft.data != nullptr;
    if (cycle.sending && r.micIndex >= 0) cycle.voice = findChannel(input, r.micIndex);
    // The tuner microphone, when it is heard through this IO.
    int32_t feed = 1;
    cycle.feedingListen = listenFeed.compare_exchange_strong(feed, 2, std::memory_order_acquire);
    if (cycle.feedingListen) cycle.listen = findChannel(input, listenIndex);

    // The test tone sounds in the main output at half the master level.
    const float toneGain = dbToGain(rig->target(VN_PARAM_OUTPUT_LEVEL)) * 0.5f;
    if (cycle.sending) send.beginCycle();

    CyclePeaks peaks;
    for (int32_t offset = 0; offset < frames;) {
        const int32_t k = std::min(frames - offset, kSlice);
        renderSlice(cycle, offset, k, toneGain, peaks);
        offset += k;
    }
    if (cycle.feedingListen) listenFeed.store(1, std::memory_order_release);
    if (cycle.sending) send.endCycle();
    publishMeters(input, frames, peaks, cycle.sending);

    const double seconds = static_cast<double>((Clock::now() - t0).count()) * secondsPerTick;
    raise(cpuLoad, static_cast<float>(seconds / (frames / sampleRate)));
}

void Engine::renderSlice(const Cycle& cycle, int32_t offset, int32_t k, float toneGain, CyclePeaks& peaks) {
    if (cycle.in.data)
        copySlice(cycle.in, offset, k, inputBuffer);
    else
        std::fill_n(inputBuffer, k, 0.0f);

    ChainBuses buses;
    if (cycle.system) {
        copySlice(cycle.tapLeft, offset, k, systemLeft);
        copySlice(cycle.tapRight, offset, k, systemRight);
        const float slicePeak = std::max(peakOf(systemLeft, k), peakOf(systemRight, k));
        peaks.system = std::max(peaks.system, slicePeak);
        // A capture starts with the first audible slice, from that slice's first frame.
        if (slicePeak > kCaptureThreshold) captureArmed.store(false, std::memory_order_relaxed);
        if (!captureArmed.load(std::memory_order_relaxed))
            captureRecorder_.push(systemLeft, systemRight, systemLeft, k);
        buses.systemLeft = systemLeft;
        buses.systemRight = systemRight;
    }
    if (cycle.sending) {
        buses.sendLeft = sendLeft;
        buses.sendRight = sendRight;
    }

    chain->process(inputBuffer, outputLeft, outputRight, k, buses);
    inputTuner.push(chain->inputCopy(), k);
    if (cycle.listen.data) {
        copySlice(cycle.listen, offset, k, listenBuffer);
        listenTuner.push(listenBuffer, k);
    }
    recorder_.push(outputLeft, outputRight, inputBuffer, k);
    peaks.input = std::max(peaks.input, chain->inputPeak());
    peaks.left = std::max(peaks.left, chain->outputPeakLeft());
    peaks.right = std::max(peaks.right, chain->outputPeakRight());

    if (cycle.sending) {
        const float* voice = nullptr;
        if (cycle.voice.data) {
            copySlice(cycle.voice, offset, k, voiceBuffer);
            voice = voiceBuffer;
        }
        send.process(voice, sendLeft, sendRight, outputLeft, outputRight, toneGain, k);
        Channel left = cycle.sendLeft, right = cycle.sendRight;
        if (right.data) {
            for (int32_t i = 0; i < k; ++i) {
                left[offset + i] = sendLeft[i];
                right[offset + i] = sendRight[i];
            }
        } else if (routing_.stereoSend) {
            for (int32_t i = 0; i < k; ++i)
                left[offset + i] = sendLeft[i];
        } else {
            for (int32_t i = 0; i < k; ++i)
                left[offset + i] = (sendLeft[i] + sendRight[i]) * 0.5f;
        }
    }

    Channel mainLeft = cycle.mainLeft, mainRight = cycle.mainRight;
    if (mainLeft.data && mainRight.data) {
        for (int32_t i = 0; i < k; ++i) {
            mainLeft[offset + i] = outputLeft[i];
            mainRight[offset + i] = outputRight[i];
        }
    } else if (mainLeft.data) {
        for (int32_t i = 0; i < k; ++i)
            mainLeft[offset + i] = (outputLeft[i] + outputRight[i]) * 0.5f;
    }
}

void Engine::publishMeters(const hal::BufferList* input, int32_t frames, const CyclePeaks& peaks,
                           bool sending) {
    raise(inputPeak, peaks.input);
    raise(outputPeakL, peaks.left);
    raise(outputPeakR, peaks.right);
    raise(systemPeak, peaks.system);
    if (sending) {
        raise(voicePeak, send.voicePeak());
        raise(rigSendPeak, send.rigPeak());
        raise(sendPeak, send.sendPeak());
    }
    for (int32_t c = 0; c < routing_.peakChannels; ++c) {
        const Channel channel = findChannel(input, routing_.inputOffset + c);
        if (!channel.data) continue;
        float peak = 0.0f;
        for (int32_t i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(channel.at(i)));
        raise(channelPeaks[c], peak);
    }
    gateGain.store(chain->gateGain(), std::memory_order_relaxed);
}

void Engine::listenProc(void* context, const hal::BufferList* input, const hal::BufferList* /*output*/,
                        int32_t frames) {
    DenormalGuard guard;
    if (realtimeProbe) [[unlikely]]
        realtimeProbe(true);
    static_cast<Engine*>(context)->renderListen(input, frames);
    if (realtimeProbe) [[unlikely]]
        realtimeProbe(false);
}

// The microphone's first channel, into the second tuner.
void Engine::renderListen(const hal::BufferList* input, int32_t frames) {
    if (!input) return;
    for (int32_t b = 0; b < input->count; ++b) {
        const hal::Buffer& buffer = input->buffers[b];
        if (buffer.channels <= 0 || !buffer.data) continue;
        const auto stride = static_cast<size_t>(buffer.channels);
        for (int32_t offset = 0; offset < frames;) {
            const int32_t k = std::min(frames - offset, kSlice);
            for (int32_t i = 0; i < k; ++i)
                listenBuffer[i] = buffer.data[static_cast<size_t>(offset + i) * stride];
            listenTuner.push(listenBuffer, k);
            offset += k;
        }
        return;
    }
}

} // namespace vn

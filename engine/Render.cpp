// The device IO callback: the rig, the players, the recorders, the tuners, the Meeting Mode send and the
// meters, once per hardware buffer, in slices of at most kSlice frames. Nothing here allocates, frees,
// locks or waits.
#include "Engine.h"

#include "dsp/Formulas.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vn {
namespace {

using Clock = std::chrono::steady_clock;

constexpr float kCaptureThreshold = 0.001f;
constexpr float kSendSmoothing = 0.002f; // per sample, towards the host's gains
constexpr float kSendCeiling = 0.89f;
constexpr float kSendRelease = 0.0005f;   // per sample, back towards unity
constexpr double kToneFirstSeconds = 0.6; // 440 Hz, then 659.26 Hz for the rest of the second
constexpr double kToneEdgeSeconds = 0.015;
constexpr float kToneAmplitude = 0.25f;
constexpr double kTwoPi = 2.0 * kPi;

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

float peakOf(const float* x, int32_t n) {
    float p = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

// A meter cell only rises on the real-time side; the host takes it with an exchange.
void raise(std::atomic<float>& cell, float value) {
    if (value > cell.load(std::memory_order_relaxed)) cell.store(value, std::memory_order_relaxed);
}

} // namespace

void Engine::ioProc(void* context, const hal::BufferList* input, const hal::BufferList* output,
                    int32_t frames) {
    if (realtimeProbe) [[unlikely]]
        realtimeProbe(true);
    static_cast<Engine*>(context)->render(input, output, frames);
    if (realtimeProbe) [[unlikely]]
        realtimeProbe(false);
}

void Engine::render(const hal::BufferList* input, const hal::BufferList* output, int32_t frames) {
    const Clock::time_point t0 = Clock::now();
    if (!output || output->count == 0) return;
    for (int32_t b = 0; b < output->count; ++b) {
        const hal::Buffer& buffer = output->buffers[b];
        if (buffer.data && buffer.channels > 0)
            std::fill_n(buffer.data, static_cast<size_t>(std::max(frames, 0)) * buffer.channels, 0.0f);
    }
    if (output->buffers[0].channels <= 0 || frames < 1) return;
    Chain* rig = chain.get();
    if (!rig) return;

    // Where this cycle's channels are.
    const Channel in = inputIndex >= 0 ? findChannel(input, inputIndex) : Channel{};
    Channel mainLeft = findChannel(output, outputChannel);
    Channel mainRight = stereoOutput ? findChannel(output, outputChannel + 1) : Channel{};
    Channel tapLeft, tapRight;
    if (tapIndex >= 0) {
        tapLeft = findChannel(input, tapIndex);
        tapRight = findChannel(input, tapIndex + 1);
        if (!tapLeft.data || !tapRight.data) tapLeft = tapRight = {};
    }
    const bool system = tapLeft.data != nullptr;
    Channel outSendLeft, outSendRight;
    if (sendIndex >= 0) {
        outSendLeft = findChannel(output, sendIndex);
        if (outSendLeft.data && stereoSend) outSendRight = findChannel(output, sendIndex + 1);
    }
    const bool sending = outSendLeft.data != nullptr;
    const Channel voice = sending && micIndex >= 0 ? findChannel(input, micIndex) : Channel{};
    // The tuner microphone, when it is heard through this IO.
    int32_t feed = 1;
    const bool feedingListen = listenFeed.compare_exchange_strong(feed, 2, std::memory_order_acquire);
    const Channel listenChannel = feedingListen ? findChannel(input, listenIndex) : Channel{};

    const float voiceTarget = voiceGain.load(std::memory_order_relaxed);
    const float rigTarget = rigGain.load(std::memory_order_relaxed);
    const int32_t toneStart = toneRemaining.load(std::memory_order_relaxed);
    int32_t toneCount = toneStart;
    const double toneSamples = std::trunc(sampleRate);
    const float master =
        dbToGain(clampToRange(VN_PARAM_OUTPUT_LEVEL,
                              params[VN_PARAM_OUTPUT_LEVEL].load(std::memory_order_relaxed))) *
        0.5f;

    float cycleInput = 0, cycleLeft = 0, cycleRight = 0, cycleSystem = 0;
    float cycleVoice = 0, cycleRig = 0, cycleSend = 0;

    for (int32_t offset = 0; offset < frames;) {
        const int32_t k = std::min(frames - offset, kSlice);

        if (in.data)
            copySlice(in, offset, k, inputBuffer);
        else
            std::fill_n(inputBuffer, k, 0.0f);

        if (system) {
            copySlice(tapLeft, offset, k, systemLeft);
            copySlice(tapRight, offset, k, systemRight);
            const float slicePeak = std::max(peakOf(systemLeft, k), peakOf(systemRight, k));
            cycleSystem = std::max(cycleSystem, slicePeak);
            // A capture starts with the first audible slice, from that slice's first frame.
            if (slicePeak > kCaptureThreshold) captureArmed.store(false, std::memory_order_relaxed);
            if (!captureArmed.load(std::memory_order_relaxed))
                captureRecorder.push(systemLeft, systemRight, systemLeft, k);
            rig->systemLeft = systemLeft;
            rig->systemRight = systemRight;
        } else {
            rig->systemLeft = rig->systemRight = nullptr;
        }
        rig->sendLeft = sending ? sendLeft : nullptr;
        rig->sendRight = sending ? sendRight : nullptr;

        rig->process(inputBuffer, outputLeft, outputRight, k);
        inputTuner.push(rig->inputCopy(), k);
        if (listenChannel.data) {
            copySlice(listenChannel, offset, k, listenBuffer);
            listenTuner.push(listenBuffer, k);
        }
        recorder.push(outputLeft, outputRight, inputBuffer, k);
        cycleInput = std::max(cycleInput, rig->inputPeak());
        cycleLeft = std::max(cycleLeft, rig->outputPeakLeft());
        cycleRight = std::max(cycleRight, rig->outputPeakRight());

        if (mainLeft.data && mainRight.data) {
            for (int32_t i = 0; i < k; ++i) {
                mainLeft[offset + i] = outputLeft[i];
                mainRight[offset + i] = outputRight[i];
            }
        } else if (mainLeft.data) {
            for (int32_t i = 0; i < k; ++i)
                mainLeft[offset + i] = (outputLeft[i] + outputRight[i]) * 0.5f;
        }

        if (sending) {
            for (int32_t i = 0; i < k; ++i) {
                voiceGainNow += (voiceTarget - voiceGainNow) * kSendSmoothing;
                rigGainNow += (rigTarget - rigGainNow) * kSendSmoothing;
                const float v = voice.data ? voice.at(offset + i) * voiceGainNow : 0.0f;

                float tone = 0.0f;
                if (toneCount > 0) {
                    const double t = (toneSamples - toneCount) / sampleRate;
                    const bool first = t < kToneFirstSeconds;
                    const double frequency = first ? 440.0 : 659.26;
                    const double noteTime = first ? t : t - kToneFirstSeconds;
                    const double noteLength = first ? kToneFirstSeconds : 1.0 - kToneFirstSeconds;
                    const double envelope =
                        std::clamp(std::min(noteLength - noteTime, noteTime) / kToneEdgeSeconds, 0.0, 1.0);
                    tonePhase += kTwoPi * frequency / sampleRate;
                    if (tonePhase > kTwoPi) tonePhase -= kTwoPi;
                    tone = static_cast<float>(std::sin(tonePhase) * envelope) * kToneAmplitude;
                    --toneCount;
                }

                const float rigLeft = sendLeft[i] * rigGainNow;
                const float rigRight = sendRight[i] * rigGainNow;
                const float mixLeft = v + tone + rigLeft;
                const float mixRight = v + tone + rigRight;
                float outLeft = 0.0f, outRight = 0.0f;
                if (std::isfinite(mixLeft) && std::isfinite(mixRight)) {
                    const float peak = std::max(std::fabs(mixLeft), std::fabs(mixRight));
                    float g = sendLimiterGain;
                    g = g * peak > kSendCeiling ? kSendCeiling / peak : g + (1.0f - g) * kSendRelease;
                    sendLimiterGain = g;
                    outLeft = std::clamp(g * mixLeft, -1.0f, 1.0f);
                    outRight = std::clamp(g * mixRight, -1.0f, 1.0f);
                }
                if (outSendRight.data) {
                    outSendLeft[offset + i] = outLeft;
                    outSendRight[offset + i] = outRight;
                } else if (stereoSend) {
                    outSendLeft[offset + i] = outLeft;
                } else {
                    outSendLeft[offset + i] = (outLeft + outRight) * 0.5f;
                }
                if (tone != 0.0f) {
                    if (mainLeft.data) mainLeft[offset + i] += tone * master;
                    if (mainRight.data) mainRight[offset + i] += tone * master;
                }
                cycleVoice = std::max(cycleVoice, std::fabs(v));
                cycleRig = std::max(cycleRig, std::max(std::fabs(rigLeft), std::fabs(rigRight)));
                cycleSend = std::max(cycleSend, std::max(std::fabs(outLeft), std::fabs(outRight)));
            }
        }
        offset += k;
    }
    if (feedingListen) listenFeed.store(1, std::memory_order_release);

    raise(inputPeak, cycleInput);
    raise(outputPeakL, cycleLeft);
    raise(outputPeakR, cycleRight);
    raise(systemPeak, cycleSystem);
    if (sending) {
        raise(voicePeak, cycleVoice);
        raise(rigSendPeak, cycleRig);
        raise(sendPeak, cycleSend);
    }
    // A tone the host restarted during this cycle keeps its full length.
    if (toneStart > 0) {
        int32_t expected = toneStart;
        toneRemaining.compare_exchange_strong(expected, toneCount, std::memory_order_relaxed);
    }
    for (int32_t c = 0; c < peakChannels; ++c) {
        const Channel channel = findChannel(input, inputOffset + c);
        if (!channel.data) continue;
        float peak = 0.0f;
        for (int32_t i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(channel.at(i)));
        raise(channelPeaks[c], peak);
    }
    gateGain.store(rig->gateGain(), std::memory_order_relaxed);

    const double seconds = static_cast<double>((Clock::now() - t0).count()) * secondsPerTick;
    raise(cpuLoad, static_cast<float>(seconds / (frames / sampleRate)));
}

vn_meters Engine::readMeters() {
    if (chain) chain->convolver().collectGarbage();
    track.collectGarbage();
    vn_meters m{};
    m.inputPeak = inputPeak.exchange(0.0f);
    m.outputPeakL = outputPeakL.exchange(0.0f);
    m.outputPeakR = outputPeakR.exchange(0.0f);
    m.cpuLoad = cpuLoad.exchange(0.0f);
    m.gateGain = gateGain.load();
    m.overloads = overloads.load();
    m.systemPeak = systemPeak.exchange(0.0f);
    m.voicePeak = voicePeak.exchange(0.0f);
    m.rigSendPeak = rigSendPeak.exchange(0.0f);
    m.sendPeak = sendPeak.exchange(0.0f);
    m.channelCount = procId != 0 ? peakChannels : 0;
    for (int32_t c = 0; c < 8; ++c)
        m.channelPeaks[c] = channelPeaks[c].exchange(0.0f);
    return m;
}

} // namespace vn

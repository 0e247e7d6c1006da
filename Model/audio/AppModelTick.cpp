// The 30 Hz tick, the one bridge from the engine's single-word meters to the screen, and the engine's
// two events.
#include "core/AppModel.h"

#include "core/Log.h"

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

using namespace std::chrono_literals;

constexpr float kFallPerTick = 0.8f;   // dB, so a meter falls 24 dB a second
constexpr float kClipPeak = 0.98f;     // an input peak this high lights the clip light...
constexpr auto kClipHold = 1500ms;     // ...for this long
constexpr auto kDropoutHold = 20s;     // the dropout warning after the last new overload
constexpr float kSignalPeak = 0.001f;  // computer audio counts as arriving above this...
constexpr auto kSignalHold = 1500ms;   // ...and its light stays on this long
constexpr float kLoadDecay = 0.95f;    // the load figure falls 5 % a tick from its peak
constexpr int64_t kLoadEvery = 15;     // ticks between two load figures shown
constexpr int64_t kTunerEarEvery = 15; // ticks between two decisions of what the tuner hears

float decibels(float peak) {
    return 20.0f * std::log10(std::max(peak, 0.000001f));
}

// Jumps up at once, falls by a fixed step per tick.
float falling(float shown, float peak) {
    return std::max(decibels(peak), shown - kFallPerTick);
}

} // namespace

void AppModel::tick() {
    vn_meters reading{};
    vn_engine_read_meters(engine, &reading);
    tickWith(reading);
}

void AppModel::tickWith(const vn_meters& m) {
    const Instant t = now();
    const auto publish = [this](MeterChannel channel, float db) {
        if (meters.feed) meters.feed(channel, db);
    };

    meters.inputDb = falling(meters.inputDb, m.inputPeak);
    meters.outLDb = falling(meters.outLDb, m.outputPeakL);
    meters.outRDb = falling(meters.outRDb, m.outputPeakR);
    publish(MeterChannel::input, meters.inputDb);
    publish(MeterChannel::outputL, meters.outLDb);
    publish(MeterChannel::outputR, meters.outRDb);

    meters.voiceDb = falling(meters.voiceDb, m.voicePeak);
    meters.rigSendDb = falling(meters.rigSendDb, m.rigSendPeak);
    meters.sendDb = falling(meters.sendDb, m.sendPeak);
    publish(MeterChannel::meetingVoice, meters.voiceDb);
    publish(MeterChannel::meetingRig, meters.rigSendDb);
    publish(MeterChannel::meetingSend, meters.sendDb);

    if (m.inputPeak >= kClipPeak) clipUntil = t + kClipHold;
    meters.inputClip = t < clipUntil;

    // A gate switched off lets everything through.
    meters.gateOpen = params[VN_PARAM_GATE_ON].value() <= 0.5f || m.gateGain > 0.5f;

    meters.cpu = std::max(m.cpuLoad, meters.cpu * kLoadDecay);
    const int percent = static_cast<int>(std::lround(meters.cpu * 100.0f));
    if (tickCount % kLoadEvery == 0) meters.cpuPercent = percent;

    if (m.overloads != meters.overloads()) {
        if (m.overloads > meters.overloads()) {
            qCWarning(logAudio).noquote()
                << QString::asprintf("Audio dropout: %d since start (DSP %d%%)", m.overloads, percent);
            dropoutUntil = t + kDropoutHold;
        }
        meters.overloads = m.overloads; // a restarted engine counts from 0 again
    }
    meters.droppingOut = t < dropoutUntil;

    if (showSetup()) {
        const int n = std::clamp<int32_t>(m.channelCount, 0, 8);
        std::vector<float> levels = inputChannelDb().size() == static_cast<size_t>(n)
                                        ? inputChannelDb()
                                        : std::vector<float>(static_cast<size_t>(n), -120.0f);
        for (int i = 0; i < n; ++i)
            levels[static_cast<size_t>(i)] = falling(levels[static_cast<size_t>(i)], m.channelPeaks[i]);
        inputChannelDb = std::move(levels);
    }

    if (m.systemPeak > kSignalPeak) macAudioSignalUntil = t + kSignalHold;
    transport.macAudioSignal =
        state().kind() == EngineState::Kind::running && status().systemAudio != 0 && t < macAudioSignalUntil;

    ++tickCount;

    if (transport.progressionPlaying())
        pollProgression();
    else
        pollTrackChords();
    if (showTuner() && tickCount % kTunerEarEvery == 0) refreshTunerEar();
    if (showTuner() && tickCount % 2 == 0) updateTuner();
    pollTransport();
    pushRemote(tickCount);
}

void AppModel::handleEngineEvent(int32_t event) {
    switch (event) {
    case 1: // the device list changed: handled once, 0.4 s after the last of a burst
        deviceWork->schedule(400ms, [this] { devicesChanged(); });
        break;
    case 2: // the device's rate moved: reopen at the new rate
        if (wantsAudio) startAudio();
        break;
    default:
        break;
    }
}

} // namespace fv

// The audio devices, starting and stopping audio, the output mute and the engine's events, in their
// plain form: the device rules (choosing and checking devices, Meeting Mode and computer audio at the
// start, following a device that comes and goes) build on these.
#include "AppModel.h"

#include "Localization.h"
#include "Log.h"

#include <QTimer>

namespace fv {
namespace {

using namespace std::chrono_literals;

// Turns a null pointer into an empty string, so a text the engine does not give can be tested with
// isEmpty().
QString textOf(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

// Reads the whole list anew from the engine. A device's index is its place in this one refresh, so
// keep the uid, not the index, to find a device again later.
void AppModel::refreshDevices() {
    const int32_t n = vn_devices_refresh();
    std::vector<AudioDevice> list;
    // A negative count would become a huge size_t; as 0 it reserves nothing, and the loop below
    // does not run either.
    list.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        AudioDevice d;
        d.index = i;
        d.uid = textOf(vn_device_uid(i));
        d.name = textOf(vn_device_name(i));
        d.inputs = vn_device_inputs(i);
        d.outputs = vn_device_outputs(i);
        d.sampleRate = vn_device_sample_rate(i);
        d.isBuiltIn = vn_device_is_builtin(i);
        d.isBluetooth = vn_device_is_bluetooth(i);
        d.isVirtual = vn_device_is_virtual(i);
        d.isDefaultInput = vn_device_is_default(i, true);
        d.isDefaultOutput = vn_device_is_default(i, false);
        list.push_back(std::move(d));
    }
    // Assigned in one go once complete, so devices() never shows a half-filled list.
    devices = std::move(list);
}

// Notes the wish at once but starts on a later turn of the event loop, so the caller returns first
// and a stopAudio() in between still wins.
void AppModel::startAudio() {
    wantsAudio = true;
    QTimer::singleShot(0, this, [this] { startAudioNow(); });
}

void AppModel::startAudioNow() {
    if (!wantsAudio) return;
    refreshDevices();
    // This start reads the current config, so a restart still pending would only do the same
    // again.
    restartWork->cancel();

    // Devices not chosen yet are the system's defaults.
    AudioConfig open = config();
    // Takes the system default if it has channels in the wanted direction, else the first listed
    // device that has some, else an empty uid. A default output with 0 outputs is passed over.
    const auto defaultUID = [this](bool input) {
        for (const AudioDevice& d : devices())
            if (input ? (d.isDefaultInput && d.inputs > 0) : (d.isDefaultOutput && d.outputs > 0))
                return d.uid;
        for (const AudioDevice& d : devices())
            if ((input ? d.inputs : d.outputs) > 0) return d.uid;
        return QString();
    };
    // Only the local copy is filled in: config() stays empty, so the next start looks up the
    // defaults afresh.
    if (open.inputUID.isEmpty()) open.inputUID = defaultUID(true);
    if (open.outputUID.isEmpty()) open.outputUID = defaultUID(false);
    // Audio needs an output, so the start ends here before the engine is called. A missing input
    // does not end it.
    if (open.outputUID.isEmpty()) {
        state = EngineState::failed(LK(QStringLiteral("No audio output device found.")));
        return;
    }
    // kNoInput is the choice to run without an input; a uid still empty after the lookup means no
    // listed device has one. Both reach the engine as an empty string, and inputOff keeps them
    // apart.
    const bool inputLive = open.inputUID != AudioConfig::kNoInput;
    if (!inputLive)
        inputOff = InputOff::chosen;
    else if (open.inputUID.isEmpty())
        inputOff = InputOff::noDevice;
    else
        inputOff = std::nullopt;

    char message[512] = {};
    // Named variables, because the pointers from constData() must stay valid through the engine
    // call.
    const QByteArray input = inputLive ? open.inputUID.toUtf8() : QByteArray();
    const QByteArray output = open.outputUID.toUtf8();
    const bool ok =
        vn_engine_start(engine, input.constData(), open.inputChannel, output.constData(), open.outputChannel,
                        open.bufferFrames, open.sampleRate, message, sizeof message);
    state =
        ok ? EngineState::running() : EngineState::failed(localizedEngineMessage(QString::fromUtf8(message)));
    // Read after a failed start too, so status() does not keep the values of an earlier run.
    vn_engine_status s{};
    vn_engine_get_status(engine, &s);
    status = s;
    if (!ok)
        qCWarning(logAudio) << "Audio failed to start:" << message;
    else
        qCInfo(logAudio) << "Audio running:" << open.inputUID << "->" << open.outputUID << s.sampleRate
                         << "Hz" << s.bufferFrames << "frames";
}

void AppModel::stopAudio() {
    wantsAudio = false;
    // A pending restart calls startAudio(), which sets wantsAudio again and would undo this stop.
    restartWork->cancel();
    vn_engine_stop(engine);
    state = EngineState::stopped();
    vn_engine_status s{};
    vn_engine_get_status(engine, &s);
    status = s;
}

void AppModel::scheduleRestart() {
    // Without this check a restart asked for while audio is stopped would turn it on.
    if (!wantsAudio) return;
    restartWork->schedule(250ms, [this] { startAudio(); });
}

void AppModel::updateTunerMute() {
    // Either reason is enough: with the tuner hidden, setupMuted() alone still gives 1.0.
    const float mute = (showTuner() && tunerMutesOutput()) || setupMuted() ? 1.0f : 0.0f;
    vn_engine_set_param(engine, VN_PARAM_TUNER_MUTE, mute);
    params[VN_PARAM_TUNER_MUTE].value = mute;
    scheduleSave();
}

void AppModel::handleEngineEvent(int32_t event) {
    // Event 1 reads the device list again after 400 ms; event 2 restarts audio if it is wanted.
    // Other numbers are ignored.
    if (event == 1) {
        deviceWork->schedule(400ms, [this] { refreshDevices(); });
    } else if (event == 2) {
        if (wantsAudio) startAudio();
    }
}

void AppModel::tick() {
    ++tickCount;
    // Worked out from the clock on each tick, so the light goes out by itself once midiBlinkUntil
    // has passed.
    transport.midiBlink = now() < midiBlinkUntil;
    if (transport.progressionPlaying()) pollProgression();
}

} // namespace fv

// The audio devices, starting and stopping audio, the debounced restart, the output mute and the setup
// guide. All on the main thread; on Linux nothing asks for the microphone, so a start runs in one go on
// the main loop right after it is asked for.
#include "core/AppModel.h"

#include "audio/AudioChoice.h"
#include "core/Localization.h"
#include "core/Log.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <array>

namespace fv {
namespace {

using namespace std::chrono_literals;

// How often audio is tried again on a device that stopped answering while it stays listed.
constexpr auto kRetryLostDevice = 1s;

QString textOf(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

const AudioDevice* deviceWith(const std::vector<AudioDevice>& devices, const QString& uid) {
    for (const AudioDevice& d : devices)
        if (d.uid == uid) return &d;
    return nullptr;
}

} // namespace

// ---- Devices ----

void AppModel::refreshDevices() {
    const int32_t n = vn_devices_refresh();
    std::vector<AudioDevice> list;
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
    devices = std::move(list);
}

std::vector<AudioDevice> AppModel::inputDevices() const {
    std::vector<AudioDevice> list;
    std::copy_if(devices().begin(), devices().end(), std::back_inserter(list),
                 [](const AudioDevice& d) { return d.inputs > 0; });
    return list;
}

std::vector<AudioDevice> AppModel::outputDevices() const {
    std::vector<AudioDevice> list;
    std::copy_if(devices().begin(), devices().end(), std::back_inserter(list),
                 [](const AudioDevice& d) { return d.outputs > 0; });
    return list;
}

QStringList AppModel::channelNames(const std::optional<AudioDevice>& device, bool input) const {
    QStringList names;
    if (!device) return names;
    const int count = input ? device->inputs : device->outputs;
    for (int i = 0; i < count; ++i) {
        std::array<char, 128> buffer{};
        const bool named = vn_device_channel_name(device->index, input, i, buffer.data(),
                                                  static_cast<int32_t>(buffer.size()));
        buffer.back() = '\0';
        const QString text = named ? QString::fromUtf8(buffer.data()) : QString();
        if (!text.isEmpty())
            names << QStringLiteral("%1: %2").arg(i + 1).arg(text);
        else
            names << QStringLiteral("%1 %2")
                         .arg(input ? QCoreApplication::translate("AppModel", "Input")
                                    : QCoreApplication::translate("AppModel", "Output"))
                         .arg(i + 1);
    }
    return names;
}

std::vector<double> AppModel::sampleRates(const std::optional<AudioDevice>& device) const {
    if (!device) return {};
    std::array<double, 16> buffer{};
    const int32_t n =
        vn_device_sample_rates(device->index, buffer.data(), static_cast<int32_t>(buffer.size()));
    const auto count = static_cast<size_t>(std::clamp<int32_t>(n, 0, static_cast<int32_t>(buffer.size())));
    return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count)};
}

AudioConfig AppModel::resolveConfig() const {
    return fv::resolveConfig(chosenConfig_, devices());
}

// Whether the devices of `c` are listed. A device not chosen yet counts as present when the automatic
// choice finds one, so that a start that failed for want of a device is retried when one arrives.
bool AppModel::devicesPresent(const AudioConfig& c) const {
    const bool inputPresent =
        inputOff().has_value() || c.inputUID.isEmpty() || deviceWith(devices(), c.inputUID) != nullptr;
    const bool outputPresent = c.outputUID.isEmpty() ? !resolveConfig().outputUID.isEmpty()
                                                     : deviceWith(devices(), c.outputUID) != nullptr;
    return inputPresent && outputPresent;
}

void AppModel::devicesChanged() {
    refreshDevices();
    qCInfo(logAudio) << "Audio devices changed:" << devices().size() << "listed";
    meetingDevicesChanged();

    const bool running = state().kind() == EngineState::Kind::running;
    if (running && inputOff() == InputOff::noDevice && !resolveConfig().inputUID.isEmpty()) {
        startAudio(); // an input arrived while the rig ran without one
        return;
    }
    const bool present = devicesPresent(config());
    // A device that stopped answering may still be listed: the engine then no longer reports running.
    vn_engine_status now{};
    vn_engine_get_status(engine, &now);
    if (running && (!present || !now.running)) {
        vn_engine_stop(engine);
        state = EngineState::failed(QCoreApplication::translate(
            "AppModel", "Audio device disconnected. Reconnect it, or pick another in Settings."));
        vn_engine_status s{};
        vn_engine_get_status(engine, &s);
        status = s;
        // Still wanted: the device's return restarts audio; one still listed is tried again by itself.
        if (present) {
            retryingLostDevice_ = true;
            retryWhileListed();
        }
        return;
    }
    if (running && resolveConfig() != config()) {
        startAudio(); // the player's own device is back in place of this run's stand-in
        return;
    }
    if (wantsAudio && !running && (present || devicesPresent(chosenConfig_))) startAudio();
}

void AppModel::retryWhileListed() {
    retryWork->schedule(kRetryLostDevice, [this] {
        if (!retryingLostDevice_ || !wantsAudio || state().kind() != EngineState::Kind::failed ||
            !devicesPresent(config()))
            return;
        // Asked off the main thread first: a start opens the device on this thread, and a server that
        // took the connection and says nothing would hold the window for as long as it waits.
        soundServer().ask(this, [this](SoundServerAnswer answer) {
            soundServerAnswer = answer;
            if (!retryingLostDevice_ || !wantsAudio || state().kind() != EngineState::Kind::failed) return;
            if (answer == SoundServerAnswer::notAnswering)
                retryWhileListed();
            else
                startAudio();
        });
    });
}

// ---- Starting and stopping ----

void AppModel::startAudio() {
    wantsAudio = true;
    QTimer::singleShot(0, this, [this] { startAudioNow(); });
}

void AppModel::startAudioNow() {
    // The guitar input is live unless the player chose none: no permission gate stands in the way here,
    // and a capture device that cannot be opened makes the engine say so itself.
    const bool inputLive = config().inputUID != AudioConfig::kNoInput;
    if (!wantsAudio) return; // stopped again before this start came round

    refreshDevices();
    if (const AudioConfig resolved = resolveConfig(); resolved != config()) {
        resolving_ = true;
        config = resolved;
        resolving_ = false;
    }
    restartWork->cancel(); // this start supersedes it

    const AudioConfig open = config();
    if (open.outputUID.isEmpty()) {
        // Nothing listed at all (no card, no sound server) says so plainly: the header offers what helps.
        state = EngineState::failed(
            devices().empty() ? noAudioDeviceText()
                              : QCoreApplication::translate("AppModel", "No audio output device found."));
        return;
    }
    if (inputLive)
        inputOff = open.inputUID.isEmpty() ? std::optional(InputOff::noDevice) : std::nullopt;
    else
        inputOff = InputOff::chosen;
    inputError = std::nullopt;

    if (macAudioEnabled() && !systemTap) systemTap = SystemAudioTap::create();
    const QByteArray tapUID = macAudioEnabled() && systemTap ? systemTap->uid.toUtf8() : QByteArray();
    vn_engine_set_system_tap(engine, tapUID.isEmpty() ? nullptr : tapUID.constData());

    configureMeeting();

    std::array<char, 512> message{};
    QByteArray input = inputLive ? open.inputUID.toUtf8() : QByteArray();
    const QByteArray output = open.outputUID.toUtf8();
    const auto start = [&] {
        return vn_engine_start(engine, input.constData(), open.inputChannel, output.constData(),
                               open.outputChannel, open.bufferFrames, open.sampleRate, message.data(),
                               static_cast<int32_t>(message.size()));
    };
    bool ok = start();
    if (!ok && meetingMode()) {
        // Give Meeting Mode up rather than the rig, and say why on the Meeting Mode panel.
        meetingMode = false;
        meetingError = localizedEngineMessage(QString::fromUtf8(message.data()));
        vn_engine_set_meeting(engine, nullptr, nullptr, 0);
        ok = start();
    }
    if (!ok && !input.isEmpty()) {
        // The guitar input would not open (busy, gone, refused): the rig still plays, output only, as
        // with a refused microphone, and the notice shows the device's own reason.
        message.back() = '\0';
        const QString inputMessage = localizedEngineMessage(QString::fromUtf8(message.data()));
        input.clear();
        if (start()) {
            ok = true;
            inputOff = InputOff::noPermission;
            inputError = inputMessage;
            qCWarning(logAudio).noquote()
                << QStringLiteral("Audio runs without its input: %1").arg(inputMessage);
        }
    }
    message.back() = '\0';
    const QString engineMessage = QString::fromUtf8(message.data());
    state = ok ? EngineState::running() : EngineState::failed(localizedEngineMessage(engineMessage));
    vn_engine_status s{};
    vn_engine_get_status(engine, &s);
    status = s;
    if (!macAudioEnabled()) systemTap.reset();

    if (!ok) {
        // Tried again while the lost device stays listed: said once, not at every try.
        if (!retryingLostDevice_ || engineMessage != lastStartFailure_)
            qCWarning(logAudio).noquote() << QStringLiteral("Audio failed to start: %1").arg(engineMessage);
        lastStartFailure_ = engineMessage;
        if (retryingLostDevice_) retryWhileListed();
        return;
    }
    retryingLostDevice_ = false;
    lastStartFailure_.clear();
    if (macAudioEnabled() && !s.systemAudio) {
        macAudioError = QCoreApplication::translate("AppModel", "Couldn't reach computer audio");
        qCWarning(logAudio).noquote()
            << QStringLiteral("Computer audio unavailable (tap %1)")
                   .arg(systemTap ? QStringLiteral("not in the device") : QStringLiteral("not created"));
    }
    logRunning();
}

void AppModel::logRunning() {
    const AudioConfig& c = config();
    const AudioDevice* in = deviceWith(devices(), c.inputUID);
    const AudioDevice* out = deviceWith(devices(), c.outputUID);
    const vn_engine_status& s = status();
    qCInfo(logAudio).noquote() << QString::asprintf(
        "Audio running: %s in %d \u2192 %s out %d, %f Hz, %d frames, %.*f ms round trip",
        qUtf8Printable(in ? in->name : QStringLiteral("no input")), c.inputChannel + 1,
        qUtf8Printable(out ? out->name : QStringLiteral("?")), c.outputChannel + 1, s.sampleRate,
        s.bufferFrames, 1, s.latencyMs);
}

void AppModel::stopAudio() {
    wantsAudio = false;
    retryingLostDevice_ = false;
    retryWork->cancel();
    // A restart still pending would bring audio back a moment after the player stopped it.
    restartWork->cancel();
    vn_engine_stop(engine);
    systemTap.reset();
    state = EngineState::stopped();
    vn_engine_status s{};
    vn_engine_get_status(engine, &s);
    status = s;
}

void AppModel::toggleAudio() {
    if (state().kind() == EngineState::Kind::running)
        stopAudio();
    else
        startAudio();
}

void AppModel::scheduleRestart() {
    if (!wantsAudio) return;
    restartWork->schedule(250ms, [this] {
        if (wantsAudio) startAudio();
    });
}

void AppModel::macAudioEnabledChanged() {
    settings_->setBool(QStringLiteral("macaudio.enabled"), macAudioEnabled());
    macAudioError = std::nullopt;
    scheduleRestart();
}

// ---- The output mute and the setup guide ----

void AppModel::updateTunerMute() {
    const float mute = (showTuner() && tunerMutesOutput()) || setupMuted() ? 1.0f : 0.0f;
    vn_engine_set_param(engine, VN_PARAM_TUNER_MUTE, mute);
    params[VN_PARAM_TUNER_MUTE].value = mute;
    scheduleSave();
}

void AppModel::runSetup() {
    showAudioSettings = false;
    setupMuted = true;
    showSetup = true;
}

void AppModel::finishSetup() {
    settings_->setBool(QStringLiteral("setup.done"), true);
    showSetup = false;
}

void AppModel::showSetupChanged() {
    if (showSetup()) return;
    setupMuted = false;
    inputChannelDb = std::vector<float>{};
}

} // namespace fv

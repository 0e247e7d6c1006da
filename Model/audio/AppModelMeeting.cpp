// Meeting Mode's part in every start: which virtual device carries the send, the microphone and its
// channel, the send levels, and what happens when the send device goes away.
#include "core/AppModel.h"

#include "core/Localization.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

float gainOf(float db) {
    return std::pow(10.0f, db / 20.0f);
}

} // namespace

std::vector<AudioDevice> AppModel::meetingDevices() const {
    std::vector<AudioDevice> list;
    std::copy_if(devices().begin(), devices().end(), std::back_inserter(list),
                 [](const AudioDevice& d) { return d.isVirtual && d.outputs > 0; });
    return list;
}

std::optional<AudioDevice> AppModel::meetingDevice() const {
    const std::vector<AudioDevice> candidates = meetingDevices();
    if (const OptionalText& uid = meetingDeviceUID(); uid)
        for (const AudioDevice& d : candidates)
            if (d.uid == *uid) return d;
    // A loopback gives back what it is sent, so a call program can take the send as its microphone.
    for (const AudioDevice& d : candidates)
        if (d.inputs > 0) return d;
    return std::nullopt;
}

void AppModel::configureMeeting() {
    if (!meetingMode()) {
        vn_engine_set_meeting(engine, nullptr, nullptr, 0);
        return;
    }
    const std::optional<AudioDevice> send = meetingDevice();
    if (!send) {
        meetingMode = false;
        meetingError = LK(QStringLiteral("The virtual audio device for Meeting Mode is not connected."));
        vn_engine_set_meeting(engine, nullptr, nullptr, 0);
        return;
    }
    const QByteArray sendUID = send->uid.toUtf8();
    QByteArray micUID;
    int channel = std::max(meetingMicChannel(), 0);
    if (const OptionalText& mic = meetingMicUID(); mic && !mic->isEmpty()) {
        micUID = mic->toUtf8();
        for (const AudioDevice& d : devices())
            if (d.uid == *mic && d.inputs > 0) channel = std::clamp(meetingMicChannel(), 0, d.inputs - 1);
    }
    vn_engine_set_meeting(engine, sendUID.constData(), micUID.isEmpty() ? nullptr : micUID.constData(),
                          channel);
    const float voice = meetingVoiceMuted() ? 0.0f : gainOf(meetingVoiceDb());
    vn_engine_meeting_levels(engine, voice, gainOf(meetingRigDb()));
}

void AppModel::meetingDevicesChanged() {
    if (!meetingMode()) return;
    if (const std::optional<AudioDevice> send = meetingDevice();
        send && (!meetingDeviceUID() || send->uid == *meetingDeviceUID()))
        return;
    meetingMode = false;
    meetingError = QCoreApplication::translate(
        "AppModel", "The virtual audio device was disconnected, so Meeting Mode is off.");
    vn_engine_set_meeting(engine, nullptr, nullptr, 0);
    if (wantsAudio) startAudio();
}

} // namespace fv

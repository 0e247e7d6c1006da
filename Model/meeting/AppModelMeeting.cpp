// Meeting Mode: which virtual device carries the send and which microphone the voice, the name a call
// program shows for the send, the switch and the pickers, the levels, the routing at every start, the
// send device going away, and the loopback pair made on the sound server.
#include "core/AppModel.h"

#include "core/Localization.h"
#include "core/Log.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace fv {
namespace {

// Known loopback drivers, best first: a word's place is the device's rank.
constexpr std::array<const char*, 6> kLoopbacks = {"blackhole", "loopback", "vb-cable",
                                                   "vb cable",  "vbcable",  "soundflower"};
// Virtual devices of call programs, audio utilities and this program, never a send device.
constexpr std::array<const char*, 10> kNotLoopbacks = {
    "zoomaudio", "teams audio", "microsoft teams",  "krisp",       "webex",
    "wemeet",    "eqmac",       "background music", "soundsource", "fretvane"};

float gainOf(float db) {
    return std::pow(10.0f, db / 20.0f);
}

// The file manager's order of names: the user's language, digit runs by value, case ignored.
QCollator fileManagerOrder() {
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// A device of the ALSA loopback card: what is played into one of its two devices is recorded from the
// other. The card's id and the device's number, when `device` is one.
struct LoopbackCardDevice {
    QString card;
    int number = 0;
};

std::optional<LoopbackCardDevice> loopbackCardDevice(const AudioDevice& device) {
    static const QRegularExpression pattern(QStringLiteral("^hw:CARD=([^,]+),DEV=([01])$"));
    if (!device.isVirtual) return std::nullopt;
    const QRegularExpressionMatch m = pattern.match(device.uid);
    if (!m.hasMatch()) return std::nullopt;
    return LoopbackCardDevice{m.captured(1), m.captured(2).toInt()};
}

bool isLoopbackPairSink(const AudioDevice& d) {
    return d.outputs > 0 && d.name == QLatin1String(SoundServer::kSinkDescription);
}

bool isLoopbackPairSource(const AudioDevice& d) {
    return d.inputs > 0 && d.name == QLatin1String(SoundServer::kSourceDescription);
}

// The loopback pair's sink is listed without its microphone.
bool halfOfLoopbackPair(const std::vector<AudioDevice>& devices) {
    return std::any_of(devices.begin(), devices.end(), isLoopbackPairSink) &&
           std::none_of(devices.begin(), devices.end(), isLoopbackPairSource);
}

} // namespace

// ---- Pure rules ----

std::optional<int> AppModel::loopbackRank(const AudioDevice& device) {
    const QString name = device.name.toLower();
    const QString uid = device.uid.toLower();
    for (size_t i = 0; i < kLoopbacks.size(); ++i) {
        const QLatin1String word(kLoopbacks[i]);
        if (name.contains(word) || uid.contains(word)) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::vector<AudioDevice> AppModel::meetingCandidates(const std::vector<AudioDevice>& devices,
                                                     const QString& output) {
    struct Ranked {
        AudioDevice device;
        int rank;
    };
    constexpr int kUnranked = 1 << 20;
    // A default output (the sound server's own PCM) plays into the server's default sink, which is then
    // as much the rig's output as the PCM itself.
    const AudioDevice* rigOutput = nullptr;
    for (const AudioDevice& d : devices)
        if (!output.isEmpty() && d.uid == output) rigOutput = &d;
    const bool pairHalved = halfOfLoopbackPair(devices);
    std::vector<Ranked> kept;
    for (const AudioDevice& d : devices) {
        if (d.outputs < 1) continue;
        if (!output.isEmpty() && d.uid == output) continue; // the rig's own output is never the call's
        if (rigOutput && rigOutput->isDefaultOutput && d.isDefaultOutput) continue;
        // The loopback pair is one device to the call: its sink without its microphone carries nothing
        // a call can hear, and the panel offers to make the missing half.
        if (pairHalved && isLoopbackPairSink(d)) continue;
        const std::optional<int> rank = loopbackRank(d);
        if (!rank) {
            if (!d.isVirtual) continue;
            const QString name = d.name.toLower();
            if (std::any_of(kNotLoopbacks.begin(), kNotLoopbacks.end(),
                            [&](const char* word) { return name.contains(QLatin1String(word)); }))
                continue;
        }
        kept.push_back({d, rank.value_or(kUnranked)});
    }
    const QCollator order = fileManagerOrder();
    std::stable_sort(kept.begin(), kept.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.device.outputs != b.device.outputs) return a.device.outputs < b.device.outputs;
        return order.compare(a.device.name, b.device.name) < 0;
    });
    std::vector<AudioDevice> out;
    out.reserve(kept.size());
    for (Ranked& r : kept)
        out.push_back(std::move(r.device));
    return out;
}

std::optional<QString> AppModel::microphoneName(const AudioDevice& device,
                                                const std::vector<AudioDevice>& devices) {
    // The loopback card: played into device 0, heard on device 1, and the other way round.
    if (const std::optional<LoopbackCardDevice> card = loopbackCardDevice(device)) {
        for (const AudioDevice& d : devices)
            if (const std::optional<LoopbackCardDevice> other = loopbackCardDevice(d);
                other && other->card == card->card && other->number != card->number && d.inputs > 0)
                return d.name;
        return std::nullopt;
    }
    if (device.inputs > 0) return device.name;
    const QStringList words = device.name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return std::nullopt;
    const QString& family = words.front();
    for (const AudioDevice& d : devices)
        if (d.isVirtual && d.inputs > 0 && d.uid != device.uid &&
            d.name.startsWith(family, Qt::CaseSensitive))
            return d.name;
    return std::nullopt;
}

// ---- The devices in use ----

std::vector<AudioDevice> AppModel::meetingDevices() const {
    return meetingCandidates(devices(), config().outputUID);
}

std::optional<AudioDevice> AppModel::meetingDevice() const {
    const std::vector<AudioDevice> candidates = meetingDevices();
    if (const OptionalText& uid = meetingDeviceUID(); uid)
        for (const AudioDevice& d : candidates)
            if (d.uid == *uid) return d;
    // A known loopback driver is used without asking; any other virtual device only once chosen.
    for (const AudioDevice& d : candidates)
        if (loopbackRank(d)) return d;
    return std::nullopt;
}

std::vector<AudioDevice> AppModel::meetingMics() const {
    std::vector<AudioDevice> list;
    std::copy_if(devices().begin(), devices().end(), std::back_inserter(list),
                 [](const AudioDevice& d) { return d.inputs > 0 && !d.isVirtual && !loopbackRank(d); });
    return list;
}

std::optional<AudioDevice> AppModel::meetingMic() const {
    const std::vector<AudioDevice> mics = meetingMics();
    if (mics.empty()) return std::nullopt;
    if (const OptionalText& uid = meetingMicUID(); uid)
        for (const AudioDevice& d : mics)
            if (d.uid == *uid) return d;
    for (const AudioDevice& d : mics)
        if (d.isDefaultInput) return d;
    for (const AudioDevice& d : mics)
        if (d.isBuiltIn) return d;
    return mics.front();
}

std::optional<QString> AppModel::meetingMicrophoneName() const {
    const std::optional<AudioDevice> send = meetingDevice();
    if (!send) return std::nullopt;
    return microphoneName(*send, devices());
}

// ---- Choices and their settings ----

// Meeting Mode and the mute are never read: every launch starts with both off.
void AppModel::restoreMeeting() {
    meetingDeviceUID = settings_->text(QStringLiteral("meeting.device"));
    meetingMicUID = settings_->text(QStringLiteral("meeting.mic"));
    meetingMicChannel =
        static_cast<int>(settings_->intValue(QStringLiteral("meeting.micChannel")).value_or(0));
    if (auto db = settings_->doubleValue(QStringLiteral("meeting.voiceDb")))
        meetingVoiceDb = static_cast<float>(*db);
    if (auto db = settings_->doubleValue(QStringLiteral("meeting.rigDb")))
        meetingRigDb = static_cast<float>(*db);
}

void AppModel::rememberMeeting() {
    if (!persists) return;
    SettingsStore& s = settings();
    const auto text = [&](const char* key, const OptionalText& value) {
        if (value)
            s.setText(QString::fromLatin1(key), *value);
        else
            s.remove(QString::fromLatin1(key));
    };
    text("meeting.device", meetingDeviceUID());
    text("meeting.mic", meetingMicUID());
    s.setInt(QStringLiteral("meeting.micChannel"), meetingMicChannel());
    s.setDouble(QStringLiteral("meeting.voiceDb"), static_cast<double>(meetingVoiceDb()));
    s.setDouble(QStringLiteral("meeting.rigDb"), static_cast<double>(meetingRigDb()));
}

void AppModel::setMeetingMode(bool on) {
    meetingError = std::nullopt;
    if (on) {
        refreshDevices();
        const std::optional<AudioDevice> send = meetingDevice();
        if (!send) {
            showMeeting = true; // the panel says what is missing
            return;
        }
        meetingDeviceUID = send->uid; // the device taken by default stays the choice
        rememberMeeting();
    }
    if (on == meetingMode()) return;
    meetingMode = on;
    if (!on && !wantsAudio) return;
    startAudio();
}

void AppModel::chooseMeetingDevice(const QString& uid) {
    if (meetingDeviceUID() == std::optional(uid)) return;
    meetingDeviceUID = uid;
    rememberMeeting();
    if (meetingMode()) scheduleRestart();
}

void AppModel::chooseMeetingMic(const QString& uid, int channel) {
    // Compared with the microphone in use, which may be the default rather than a stored choice.
    if (const std::optional<AudioDevice> mic = meetingMic();
        mic && mic->uid == uid && channel == meetingMicChannel())
        return;
    meetingMicUID = uid;
    meetingMicChannel = channel;
    rememberMeeting();
    if (meetingMode()) scheduleRestart();
}

// ---- The engine ----

void AppModel::pushMeetingLevels() {
    const float voice = meetingVoiceMuted() ? 0.0f : gainOf(meetingVoiceDb());
    vn_engine_meeting_levels(engine, voice, gainOf(meetingRigDb())); // the rig has no mute
}

void AppModel::configureMeeting() {
    if (meetingMode()) {
        if (const std::optional<AudioDevice> send = meetingDevice()) {
            const std::optional<AudioDevice> mic = meetingMic();
            const int highest = mic ? mic->inputs - 1 : 0;
            const int channel = highest < 0 ? 0 : std::clamp(meetingMicChannel(), 0, highest);
            const QByteArray sendUID = send->uid.toUtf8();
            const QByteArray micUID = mic ? mic->uid.toUtf8() : QByteArray();
            vn_engine_set_meeting(engine, sendUID.constData(), mic ? micUID.constData() : nullptr,
                                  static_cast<int32_t>(channel));
            pushMeetingLevels();
            return;
        }
        meetingMode = false;
        meetingError = LK(QStringLiteral("The virtual audio device for Meeting Mode is not connected."));
    }
    vn_engine_set_meeting(engine, nullptr, nullptr, 0);
}

void AppModel::meetingDevicesChanged() {
    // A chosen device that went away while a known loopback driver remains is replaced by that driver at
    // the next start, and Meeting Mode stays on.
    if (!meetingMode() || meetingDevice()) return;
    meetingMode = false;
    meetingError = QCoreApplication::translate(
        "AppModel", "The virtual audio device was disconnected, so Meeting Mode is off.");
    vn_engine_set_meeting(engine, nullptr, nullptr, 0);
    if (wantsAudio) startAudio();
}

// ---- The loopback pair on the sound server ----

void AppModel::createMeetingDevice() {
    if (meetingDeviceCreating()) return;
    meetingDeviceCreating = true;
    meetingError = std::nullopt;
    soundServer().createMeetingDevice(this, [this](const std::optional<QString>& error) {
        meetingDeviceCreating = false;
        if (error) {
            meetingError =
                QCoreApplication::translate("AppModel", "Couldn't make the loopback device: %1").arg(*error);
            qCWarning(logAudio).noquote() << QStringLiteral("Loopback pair not made: %1").arg(*error);
            return;
        }
        qCInfo(logAudio) << "Loopback pair in place on the sound server";
        refreshDevices();
    });
}

void AppModel::askSoundServer() {
    if (askingServer_) return;
    askingServer_ = true;
    soundServer().ask(this, [this](SoundServerAnswer answer) {
        askingServer_ = false;
        soundServerAnswer = answer;
    });
}

} // namespace fv

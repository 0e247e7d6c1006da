/*
 * Turns the state of Meeting Mode into what its panel shows, and carries the panel's actions back
 * to the model. `meetingFacts` first copies what is needed out of `AppModel` into one struct;
 * `MeetingPresentation::of` and its helpers then derive texts, indexes and flags from that struct
 * without touching the model. The functions at the end go the other way: they change the model,
 * then have it save the choice or pass it to the engine. "Live" is decided by one shared rule, so
 * the status line and the test button agree.
 */
#include "meeting/MeetingPresentation.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "meeting/SoundServer.h"

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

// Both bounds are whole decibels, so rounding a clamped position cannot leave the range. They
// apply to slider positions only: a level restored from the settings is shown as it is.
constexpr float kLowestDb = -24.0f;
constexpr float kHighestDb = 12.0f;
constexpr size_t kMostOffers = 4;

// The first match wins; -1 means that no entry has this uid.
template <typename List> int indexOf(const List& devices, const QString& uid) {
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].uid == uid) return static_cast<int>(i);
    return -1;
}

} // namespace

// The model picks `device` out of the same list as `candidates`, and `mic` out of `mics`, so the
// index look-ups in `of` find them as long as the devices don't change between these calls.
MeetingFacts meetingFacts(const AppModel& model) {
    MeetingFacts f;
    f.state = model.state().kind();
    f.engineSends = model.status().meeting != 0;
    f.meetingMode = model.meetingMode();
    f.device = model.meetingDevice();
    f.candidates = model.meetingDevices();
    f.mic = model.meetingMic();
    f.mics = model.meetingMics();
    f.micChannel = model.meetingMicChannel();
    if (f.mic) f.micChannelNames = model.channelNames(f.mic, true);
    f.microphoneName = model.meetingMicrophoneName();
    f.devices = model.devices();
    f.outputUID = model.config().outputUID;
    f.voiceDb = model.meetingVoiceDb();
    f.rigDb = model.meetingRigDb();
    f.voiceMuted = model.meetingVoiceMuted();
    f.error = model.meetingError();
    f.soundServer = model.soundServerAnswer();
    f.creating = model.meetingDeviceCreating();
    return f;
}

// A running engine is not enough: it may be running without the send, which `meetingStatusLine`
// shows as starting.
bool meetingSendLive(EngineState::Kind state, bool engineSends) {
    return state == EngineState::Kind::running && engineSends;
}

QString meetingOutputName(const std::vector<AudioDevice>& devices, const QString& outputUID) {
    for (const AudioDevice& d : devices)
        if (d.uid == outputUID) return d.name;
    // Reached when the output's uid is empty or its device is not listed; the status sentence
    // still needs something in its place.
    return QStringLiteral("?");
}

QString meetingLevelText(float db, bool muted) {
    if (muted) return LK(QStringLiteral("Muted"));
    // Rounded here because `%.0f` on its own would normally take halves to the even number: 2.5
    // shows as "+3 dB", not "+2 dB", which matches the slider's rounding.
    const double whole = std::round(static_cast<double>(db));
    // A level that rounds to nothing reads "+0 dB", never "-0 dB".
    return QString::asprintf("%+.0f dB", whole == 0.0 ? 0.0 : whole);
}

float meetingLevelFromSlider(double position) {
    // For example, -30 becomes -24, 3.6 becomes 4, and -0.3 rounds to a negative zero that is
    // stored as plain 0.
    const double clamped =
        std::clamp(position, static_cast<double>(kLowestDb), static_cast<double>(kHighestDb));
    const double whole = std::round(clamped); // halves away from zero
    return static_cast<float>(whole == 0.0 ? 0.0 : whole);
}

// The order of the tests matters. Live comes first, so a send that is still going out is reported
// even when the switch is already off. After that the mode is known to be on, and the engine's
// state separates starting from audio off.
MeetingStatusLine meetingStatusLine(const MeetingFacts& f) {
    const QString device = f.device ? f.device->name : QString();
    // Both names go into one `arg` call, so a device name that itself contains "%2" is not filled
    // in by the second.
    if (meetingSendLive(f.state, f.engineSends))
        return {MeetingStatusLine::Case::live, QStringLiteral("dot.radiowaves.left.and.right"),
                LK(QStringLiteral(
                       "Your voice and guitar are now mixed into “%1”. You still hear the guitar on %2."))
                    .arg(device, meetingOutputName(f.devices, f.outputUID)),
                MeetingTint::ok};
    if (!f.meetingMode)
        return {MeetingStatusLine::Case::off, QStringLiteral("arrow.right.circle"),
                LK(QStringLiteral("Turn it on to send to “%1”. Your own output stays as it is.")).arg(device),
                MeetingTint::secondary};
    if (f.state == EngineState::Kind::running)
        return {MeetingStatusLine::Case::starting, QStringLiteral("hourglass"),
                LK(QStringLiteral("Starting…")), MeetingTint::warn};
    return {MeetingStatusLine::Case::audioOff, QStringLiteral("hourglass"),
            LK(QStringLiteral("Audio is off: start it to send to the call.")), MeetingTint::warn};
}

QString meetingUseTitle(const QString& name) {
    return LK(QStringLiteral("Use “%1”")).arg(name);
}

MeetingGuidance meetingGuidance(const MeetingFacts& f) {
    MeetingGuidance g;
    g.title = LK(QStringLiteral("No virtual audio device found"));
    // Any answer but `absent` keeps the create button on the panel; it can be pressed only while
    // the server runs and no creation is under way.
    if (f.soundServer != SoundServerAnswer::absent) {
        const bool answers = f.soundServer == SoundServerAnswer::runs;
        g.explanation =
            answers ? LK(QStringLiteral("Meeting Mode sends the sound through a virtual audio device, "
                                        "which the meeting app then uses as its "
                                        "microphone. This computer doesn't have one Fretvane knows. "
                                        "Fretvane can add one to the sound server."))
                    : LK(QStringLiteral("Meeting Mode sends the sound through a virtual audio device, "
                                        "which the meeting app then uses as its microphone. This computer "
                                        "doesn't have one Fretvane knows, and the sound server isn't "
                                        "answering just now."));
        g.offersCreate = true;
        g.createTitle =
            f.creating ? LK(QStringLiteral("Creating…")) : LK(QStringLiteral("Create Loopback Device"));
        g.createEnabled = answers && !f.creating;
        g.createHelp =
            answers ? LK(QStringLiteral("Adds “%1” and “%2” to the sound server until it restarts"))
                          .arg(QLatin1String(SoundServer::kSinkDescription),
                               QLatin1String(SoundServer::kSourceDescription))
                    : LK(QStringLiteral("The sound server isn't answering; once it does, Fretvane can add "
                                        "them to it"));
        g.commandLead = LK(QStringLiteral("Or in a terminal:"));
        g.command = SoundServer::terminalCommand();
        g.after = LK(QStringLiteral("It shows up here as soon as it is made; then turn Meeting Mode on."));
    } else {
        g.explanation = LK(QStringLiteral("Meeting Mode sends the sound through a virtual audio device, "
                                          "which the meeting app then uses as its "
                                          "microphone. This computer has no sound server (PipeWire or "
                                          "PulseAudio) for Fretvane to add one to; the "
                                          "ALSA loopback card serves as well."));
        g.commandLead = LK(QStringLiteral("In a terminal:"));
        g.command = QLatin1String(SoundServer::kLoopbackCardCommand);
        g.after = LK(QStringLiteral("It shows up here as soon as it is loaded; then turn Meeting Mode on."));
    }
    // Candidates can exist though no device is in use: the model takes only known loopback drivers
    // unasked, and any other virtual device must be chosen first.
    if (!f.candidates.empty()) {
        g.offerText =
            LK(QStringLiteral("Or send to a virtual device you already have, if other apps can pick what "
                              "it carries as a microphone:"));
        // With six candidates the first four are offered. None is a known driver here, so the
        // model's order puts those with the fewest outputs first, then goes by name.
        const size_t n = std::min(f.candidates.size(), kMostOffers);
        g.offers.assign(f.candidates.begin(), f.candidates.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return g;
}

MeetingPresentation MeetingPresentation::of(const MeetingFacts& f) {
    MeetingPresentation p;
    p.switchOn = f.meetingMode;
    p.switchEnabled = f.device.has_value();
    p.error = f.error;
    // Without a send device only the switch, the error and the guidance are filled in; everything
    // below may rely on `f.device`.
    if (!f.device) {
        p.guidance = meetingGuidance(f);
        return p;
    }
    p.setup = true;
    p.status = meetingStatusLine(f);
    p.showsSteps = f.meetingMode;
    // With no matching microphone found, the step names the send device and is worded differently,
    // since that name may not be what the call program lists.
    if (f.microphoneName) {
        p.stepOne =
            LK(QStringLiteral("In your meeting app, set the microphone to “%1”.")).arg(*f.microphoneName);
        p.stepOneCopy = *f.microphoneName;
    } else {
        p.stepOne =
            LK(QStringLiteral("In your meeting app, set the microphone to the one that carries “%1”."))
                .arg(f.device->name);
        p.stepOneCopy = f.device->name;
    }

    p.showsSendPicker = f.candidates.size() >= 2;
    p.sendIndex = indexOf(f.candidates, f.device->uid);
    p.hasMic = f.mic.has_value();
    if (f.mic) {
        p.micIndex = indexOf(f.mics, f.mic->uid);
        p.showsChannelPicker = f.mic->inputs >= 2;
        if (p.showsChannelPicker) {
            p.channels = f.micChannelNames;
            // The stored channel may stem from a microphone with more inputs: 3 on a two-input one
            // shows as 1. `configureMeeting` clamps the same way, so the picker shows the channel
            // in use. At least two inputs here keep the upper bound above the lower.
            p.channelIndex = std::clamp(f.micChannel, 0, f.mic->inputs - 1);
        }
    }

    p.voiceText = meetingLevelText(f.voiceDb, f.voiceMuted);
    p.voiceTint = f.voiceMuted ? MeetingTint::bad : MeetingTint::secondary;
    p.rigText = meetingLevelText(f.rigDb, false);
    p.levelsOpacity = f.meetingMode ? 1.0 : 0.55;
    p.testEnabled = meetingSendLive(f.state, f.engineSends);
    p.muteSymbol = f.voiceMuted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill");
    p.muteHelp = f.voiceMuted
                     ? LK(QStringLiteral("Your voice is muted: only the guitar is sent. Click to unmute."))
                     : LK(QStringLiteral("Mute your voice and keep sending the guitar"));
    p.muteName =
        f.voiceMuted ? LK(QStringLiteral("Unmute your voice")) : LK(QStringLiteral("Mute your voice"));
    return p;
}

// Only one text is remembered, so copying another ends the first one's "Copied" at once.
void CopiedText::copy(const QString& text, Clock::time_point now) {
    if (text_ == text && now < until_) return; // a second click does not prolong it
    text_ = text;
    until_ = now + kShown;
}

// The time is compared only when this is called, so the caller has to ask again after the interval
// for the usual label to return.
QString CopiedText::label(const QString& label, const QString& text, Clock::time_point now) const {
    if (text_ == text && now < until_) return LK(QStringLiteral("Copied"));
    return label;
}

// The level is stored before the other two calls because both read it back from the model. Moving
// the voice level while muted is saved, but the engine still gets a gain of 0.
void setMeetingLevel(AppModel& model, MeetingLevel level, double position) {
    const float db = meetingLevelFromSlider(position);
    if (level == MeetingLevel::voice)
        model.meetingVoiceDb = db;
    else
        model.meetingRigDb = db;
    model.rememberMeeting();
    model.pushMeetingLevels();
}

// The voice level itself is untouched: at -6 dB the engine's gain goes from about 0.5 to 0 and
// back.
void toggleMeetingVoiceMute(AppModel& model) {
    model.meetingVoiceMuted = !model.meetingVoiceMuted();
    model.rememberMeeting();
    model.pushMeetingLevels();
}

void testMeetingRouting(AppModel& model) {
    // Asked of the model again, since the presentation behind the button may be older than the
    // click.
    if (!meetingSendLive(model.state().kind(), model.status().meeting != 0)) return;
    vn_engine_meeting_tone(model.engine);
}

// The choice must come first: `setMeetingMode` looks the send device up, and a device that is no
// known loopback driver is found only once chosen. In the other order the mode could stay off.
void useMeetingDevice(AppModel& model, const QString& uid) {
    model.chooseMeetingDevice(uid);
    model.setMeetingMode(true);
}

} // namespace fv

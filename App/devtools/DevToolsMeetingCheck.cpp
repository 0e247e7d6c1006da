// "--meeting-check": Meeting Mode's send on the machine's own devices, heard through a loopback.
#include "devtools/DevToolsCheck.h"
#include "devtools/DevToolsWait.h"
#include "devtools/MeetingSelfCheck.h"

#include "core/AppModel.h"
#include "meeting/SoundServer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fv::DevTools {
namespace {

std::optional<AudioDevice> device(const std::vector<AudioDevice>& devices,
                                  const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    for (const AudioDevice& d : devices)
        if (d.name == *text || d.uid == *text) return d;
    return std::nullopt;
}

QString listed(const AudioDevice& d) {
    return QStringLiteral("%1 (%2 out, %3 in)")
        .arg(d.name, QString::number(d.outputs), QString::number(d.inputs));
}

// What the tuner heard and the largest meter peaks while listening; which looks found the listening
// side silent, and how many dropouts the device counted meanwhile.
struct Heard {
    std::vector<float> heard;
    float sent = 0, rig = 0, output = 0, voice = 0;
    std::vector<bool> silentLooks;
    int dropouts = 0;
};

// The looks from the first that heard sound to the last, and how many of them heard silence: the
// stream's start and the tail after the tone are no gaps.
struct Holes {
    int looks = 0, silent = 0;
};
Holes holesIn(const std::vector<bool>& silentLooks) {
    const auto first = std::find(silentLooks.begin(), silentLooks.end(), false);
    const auto last = std::find(silentLooks.rbegin(), silentLooks.rend(), false);
    if (first == silentLooks.end()) return {int(silentLooks.size()), int(silentLooks.size())};
    const auto end = last.base();
    return {int(end - first), int(std::count(first, end, true))};
}

// A look at the listening side below this level, while a tone plays into the send, heard a gap.
constexpr float kSilentDb = -60.0f;

// Polls the tuner and the meters between turns of the event loop of 0.05 s each, for `seconds`.
Heard listen(vn_engine* engine, double seconds) {
    Heard h;
    QElapsedTimer clock;
    clock.start();
    vn_meters before{};
    vn_engine_read_meters(engine, &before);
    int32_t overloads = before.overloads;
    while (double(clock.nsecsElapsed()) / 1e9 < seconds) {
        turnEventLoop(std::chrono::milliseconds(50));
        vn_tuner_reading r{};
        vn_engine_tuner(engine, &r);
        if (r.frequency > 0 && r.clarity > 0.5f) h.heard.push_back(r.frequency);
        h.silentLooks.push_back(!(r.level > kSilentDb));
        vn_meters m{};
        vn_engine_read_meters(engine, &m);
        h.dropouts += std::max(m.overloads - overloads, 0);
        overloads = m.overloads;
        h.sent = std::max(h.sent, m.sendPeak);
        h.rig = std::max(h.rig, m.rigSendPeak);
        h.output = std::max({h.output, m.outputPeakL, m.outputPeakR});
        h.voice = std::max(h.voice, m.voicePeak);
    }
    return h;
}

// What a send that holds may cost over the tone's 2.5 s: silence in at most one look in a hundred, and
// dropouts (a period of 256 frames each) adding up to at most a hundredth of the time, 4 of 468 periods.
constexpr double kMostSilentShare = 0.01;
constexpr int kMostDropouts = 4;

// How many of the frequencies lie within 1 % of the target.
int near(const std::vector<float>& frequencies, double target) {
    return int(std::count_if(frequencies.begin(), frequencies.end(),
                             [&](float f) { return std::abs(f - target) < 0.01 * target; }));
}

// Two seconds of a 440 Hz sine at about 30 % of full scale, 16-bit stereo at 48 kHz.
std::vector<int16_t> testTrack() {
    std::vector<int16_t> samples(96000 * 2);
    for (size_t i = 0; i < 96000; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            int16_t(std::sin(double(i) * 2764.601535159018 / 48000) * 9830.1);
    return samples;
}

bool start(vn_engine* engine, const AudioDevice& output, QString* error) {
    char text[512] = {};
    const bool ok = vn_engine_start(engine, "", 0, output.uid.toUtf8().constData(), 0, 256, 0, text,
                                    int32_t(sizeof text));
    if (!ok) *error = QString::fromUtf8(text);
    return ok;
}

QString fixed(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

} // namespace

MeetingPick pickMeetingRoute(const std::vector<AudioDevice>& devices, const std::optional<QString>& out,
                             const std::optional<QString>& send, const std::optional<QString>& hear,
                             bool soundServerRuns) {
    MeetingPick pick;
    std::vector<AudioDevice> outputs;
    std::copy_if(devices.begin(), devices.end(), std::back_inserter(outputs),
                 [](const AudioDevice& d) { return d.outputs > 0; });
    std::optional<AudioDevice> output = device(devices, out);
    for (const AudioDevice& d : outputs)
        if (!output && d.isBuiltIn) output = d;
    for (const AudioDevice& d : outputs)
        if (!output && d.isDefaultOutput) output = d;
    if (!output) {
        pick.lines << QStringLiteral("no output device");
        return pick;
    }

    const std::vector<AudioDevice> candidates = AppModel::meetingCandidates(devices, output->uid);
    QStringList found;
    for (const AudioDevice& d : candidates)
        found << listed(d);
    pick.lines << QStringLiteral("virtual devices found: ") +
                      (found.isEmpty() ? QStringLiteral("none") : found.join(QStringLiteral(", ")));

    std::optional<AudioDevice> sendTo = device(devices, send);
    if (!sendTo && !candidates.empty()) sendTo = candidates.front();
    if (!sendTo) {
        pick.lines << QStringLiteral(
                          "No virtual audio device to send to. Make Fretvane's own in the Meeting Mode "
                          "panel, or with: ") +
                          (soundServerRuns ? SoundServer::terminalCommand()
                                           : QString::fromUtf8(SoundServer::kLoopbackCardCommand));
        return pick;
    }

    // Where a call program hears the send: the device itself, or the input its loopback pairs it with.
    const std::optional<QString> partner = AppModel::microphoneName(*sendTo, devices);
    const std::optional<AudioDevice> listening = device(devices, hear ? hear : partner);
    if (!listening) {
        pick.lines << sendTo->name + QStringLiteral(" has no input to listen at; name one with --hear");
        return pick;
    }
    MeetingRoute route{*output, *sendTo, *listening, std::nullopt};
    if (listening->uid == sendTo->uid)
        route.voiceNote = QStringLiteral("      (the voice isn't checked: ") + sendTo->name +
                          QStringLiteral(" is its own input, and a real microphone would be needed)");
    else if (partner && listening->name == *partner)
        route.voiceNote = QStringLiteral("      (the voice isn't checked: ") + listening->name +
                          QStringLiteral(" hears what is sent to ") + sendTo->name +
                          QStringLiteral(", and a real microphone would be needed)");
    pick.route = route;
    return pick;
}

int meetingCheck(const QString&) {
    AppModel model(false);
    model.refreshDevices();
    const MeetingPick pick =
        pickMeetingRoute(model.devices(), value(QStringLiteral("--out")), value(QStringLiteral("--send")),
                         value(QStringLiteral("--hear")), model.soundServer().runs());
    for (const QString& line : pick.lines)
        printLine(line);
    if (!pick.route) return 2;
    const MeetingRoute& route = *pick.route;
    printLine(QStringLiteral("output ") + route.output.name + QStringLiteral(" · sending to ") +
              route.send.name + QStringLiteral(" · listening at ") + route.listening.name);

    vn_engine* engine = model.engine;
    const QByteArray send = route.send.uid.toUtf8();
    vn_engine_set_param(engine, 1, -60); // the master level, at the bottom of its range
    vn_engine_set_meeting(engine, send.constData(), nullptr, 0);
    vn_engine_meeting_levels(engine, 1.0f, 1.0f);
    QString error;
    if (!start(engine, route.output, &error)) {
        printLine(QStringLiteral("couldn't start: ") + error);
        return 2;
    }

    SelfCheck run;
    vn_engine_status status{};
    vn_engine_get_status(engine, &status);
    run.check(status.meeting != 0 && status.meetingVoice == 0 && status.usesAggregate != 0,
              QStringLiteral("the engine runs with %1 beside %2, at %3 Hz")
                  .arg(route.send.name, route.output.name, QString::number(qint64(status.sampleRate))));

    vn_engine_tuner_range(engine, 60, 1200);
    char text[512] = {};
    if (!vn_engine_tuner_listen(engine, route.listening.uid.toUtf8().constData(), text,
                                int32_t(sizeof text))) {
        printLine(QStringLiteral("couldn't listen at ") + route.listening.name + QStringLiteral(": ") +
                  QString::fromUtf8(text));
        return 2;
    }

    const std::vector<int16_t> track = testTrack();
    vn_engine_play_track(engine, track.data(), 96000, 48000);
    const Heard playing = listen(engine, 2.5);
    run.check(near(playing.heard, 440) >= 5,
              QStringLiteral("an A played by the rig is heard at %1 (%2 of %3 readings at 440 Hz)")
                  .arg(route.listening.name, QString::number(near(playing.heard, 440)),
                       QString::number(playing.heard.size())));
    run.check(playing.rig > 0.1f && playing.sent > 0.1f,
              QStringLiteral("the send meters move (rig %1, to the call %2)")
                  .arg(fixed(playing.rig, 2), fixed(playing.sent, 2)));
    run.check(playing.output < 0.005f,
              QStringLiteral("and the master level, right down, doesn't turn the call down (output %1)")
                  .arg(fixed(playing.output, 4)));
    // A send that breaks up still carries the A now and then: what a call hears must hold. The tuner
    // looks every 50 ms; a look that finds the listening side silent heard a gap of its own.
    const Holes holes = holesIn(playing.silentLooks);
    const double silentShare = holes.looks > 0 ? double(holes.silent) / holes.looks : 1.0;
    run.check(silentShare <= kMostSilentShare && playing.dropouts <= kMostDropouts,
              QStringLiteral("and it holds: %1 dropouts, %2 % of %3 looks silent")
                  .arg(playing.dropouts)
                  .arg(fixed(100 * silentShare, 1))
                  .arg(holes.looks));

    vn_engine_set_track(engine, nullptr, 0, 0);
    const Heard quiet = listen(engine, 0.8);
    vn_engine_meeting_tone(engine);
    const Heard tone = listen(engine, 1.4);
    run.check(quiet.sent < 0.01f,
              QStringLiteral("with nothing playing, nothing is sent (%1)").arg(fixed(quiet.sent, 4)));
    const int a = near(tone.heard, 440), e = near(tone.heard, 659.26);
    run.check(a >= 2 && e >= 1,
              QStringLiteral("the test tone arrives: %1 readings of its A, %2 of its E").arg(a).arg(e));

    if (route.voiceNote) {
        printLine(*route.voiceNote);
    } else {
        vn_engine_tuner_listen_stop(engine);
        const QByteArray microphone = route.listening.uid.toUtf8();
        vn_engine_set_meeting(engine, send.constData(), microphone.constData(), 0);
        vn_engine_meeting_levels(engine, 0.5f, 1.0f);
        if (!start(engine, route.output, &error)) {
            printLine(QStringLiteral("couldn't start with a microphone: ") + error);
            return 2;
        }
        vn_engine_get_status(engine, &status);
        const float atRest = listen(engine, 0.5).voice;
        vn_engine_meeting_tone(engine);
        const float withSound = listen(engine, 1.4).voice;
        run.check(withSound > 0.05f && atRest < 0.01f && status.meetingVoice != 0,
                  QStringLiteral(
                      "a microphone's sound is sent with the rig (voice meter %1 at rest, %2 with sound)")
                      .arg(fixed(atRest, 3), fixed(withSound, 2)));
        vn_engine_meeting_levels(engine, 0.0f, 1.0f);
        (void)listen(engine, 0.3);
    }

    vn_engine_tuner_listen_stop(engine);
    vn_engine_stop(engine);
    vn_engine_get_status(engine, &status);
    run.check(status.running == 0 && status.meeting == 0,
              QStringLiteral("and stopping lets go of the devices"));
    return run.finish();
}

} // namespace fv::DevTools

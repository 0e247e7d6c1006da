// "--meeting-check [--out D] [--send D] [--hear D]": the Meeting Mode send heard end to end. The rig plays
// a tone into its output turned right down while the send goes to a virtual device; the engine's tuner
// listens where a call program would.
#pragma once

#include "audio/AudioRecords.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fv::DevTools {

// The devices of one run.
struct MeetingRoute {
    AudioDevice output;
    AudioDevice send;
    AudioDevice listening;
    // The note printed in place of the voice check, when the listening device hears the send itself
    // (the send device's own input, or the input its loopback pairs it with); none when it is a microphone.
    std::optional<QString> voiceNote;
};

// What the run prints before it starts the engine, and the route, or none when it can't be set up.
struct MeetingPick {
    QStringList lines;
    std::optional<MeetingRoute> route;
};

// Each option names a device by its exact name or uid. The output: the option's, else the first built-in
// output, else the default one. The send: the option's, else the first candidate. The listening device:
// the option's (which must exist), else the input the send is heard at. `soundServerRuns` picks the
// advice given when there is nothing to send to.
MeetingPick pickMeetingRoute(const std::vector<AudioDevice>& devices, const std::optional<QString>& out,
                             const std::optional<QString>& send, const std::optional<QString>& hear,
                             bool soundServerRuns);

int meetingCheck(const QString& unused);

} // namespace fv::DevTools

// What the Meeting Mode panel shows and what its clicks do, decided apart from drawing: the status line,
// the steps, the pickers, the level texts and the slider's rounding, the copy button's label, and the
// guidance when no virtual device exists.
#pragma once

#include "audio/AudioRecords.h"
#include "meeting/SoundServer.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace fv {

class AppModel;

// What the panel reads, gathered once per redraw.
struct MeetingFacts {
    EngineState::Kind state = EngineState::Kind::stopped;
    bool engineSends = false; // the engine's status reports the send
    bool meetingMode = false;
    std::optional<AudioDevice> device; // the send device
    std::vector<AudioDevice> candidates;
    std::optional<AudioDevice> mic;
    std::vector<AudioDevice> mics;
    int micChannel = 0;
    QStringList micChannelNames;
    std::optional<QString> microphoneName;
    std::vector<AudioDevice> devices;
    QString outputUID;
    float voiceDb = 0;
    float rigDb = 0;
    bool voiceMuted = false;
    std::optional<QString> error;
    // Whether a sound server answers, so that the loopback pair can be made on it.
    SoundServerAnswer soundServer = SoundServerAnswer::absent;
    bool creating = false; // the pair is being made
};
MeetingFacts meetingFacts(const AppModel& model);

enum class MeetingTint { ok, secondary, warn, bad };

// The send is live: audio runs and the engine mixes into the virtual device, whatever the switch says.
bool meetingSendLive(EngineState::Kind state, bool engineSends);
// The rig's output device by name; "?" when it is not listed.
QString meetingOutputName(const std::vector<AudioDevice>& devices, const QString& outputUID);
// A level as the row reads it: "+0 dB", "-24 dB", or "Muted".
QString meetingLevelText(float db, bool muted);
// A slider position as the level stored: within -24...+12, whole decibels, halves away from zero.
float meetingLevelFromSlider(double position);

struct MeetingStatusLine {
    enum class Case { live, off, starting, audioOff };
    Case kind = Case::off;
    QString symbol;
    QString text;
    MeetingTint tint = MeetingTint::secondary;
};
MeetingStatusLine meetingStatusLine(const MeetingFacts& facts);

// The guidance when there is no send device.
struct MeetingGuidance {
    QString title;
    QString explanation;
    bool offersCreate = false; // the button that makes the loopback pair
    QString createTitle;
    bool createEnabled = false;
    QString createHelp;
    QString commandLead;
    QString command;
    QString after;
    QString offerText;
    std::vector<AudioDevice> offers; // at most four, in the candidates' order
};
MeetingGuidance meetingGuidance(const MeetingFacts& facts);
// A device button's title: "Use “name”".
QString meetingUseTitle(const QString& name);

struct MeetingPresentation {
    bool switchOn = false;
    bool switchEnabled = false;
    bool setup = false; // a send device exists: status, steps, routing and levels show
    MeetingStatusLine status;
    bool showsSteps = false;
    QString stepOne;
    QString stepOneCopy; // what "Copy Name" copies
    // Routing.
    bool showsSendPicker = false;
    int sendIndex = -1;
    bool hasMic = false;
    int micIndex = -1;
    bool showsChannelPicker = false;
    QStringList channels;
    int channelIndex = 0; // shown, never stored
    // Levels.
    QString voiceText;
    MeetingTint voiceTint = MeetingTint::secondary;
    QString rigText;
    double levelsOpacity = 1.0;
    bool testEnabled = false;
    QString muteSymbol;
    QString muteHelp;
    QString muteName;
    // The rest.
    std::optional<MeetingGuidance> guidance;
    std::optional<QString> error;

    static MeetingPresentation of(const MeetingFacts& facts);
};

// The copy button's memory: the text last copied and when. "Copied" shows for 1.5 s after a click on
// the button of that same text; clicking again meanwhile does not prolong it.
class CopiedText {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kShown{1500};

    void copy(const QString& text, Clock::time_point now);
    // "Copied" while `text` was copied less than 1.5 s ago, else `label`.
    QString label(const QString& label, const QString& text, Clock::time_point now) const;
    // When "Copied" goes back to the label, for the view's timer.
    std::optional<Clock::time_point> until() const { return text_ ? std::optional(until_) : std::nullopt; }

private:
    std::optional<QString> text_;
    Clock::time_point until_{};
};

// What the panel's controls do, through the model.
enum class MeetingLevel { voice, rig };
// Stores a level moved to `position` (rounded) and pushes it, even when it rounds to the stored value.
void setMeetingLevel(AppModel& model, MeetingLevel level, double position);
void toggleMeetingVoiceMute(AppModel& model);
// Plays the two test notes, only while the send is live.
void testMeetingRouting(AppModel& model);
// An offered device: chosen as the send device, then Meeting Mode on.
void useMeetingDevice(AppModel& model, const QString& uid);

} // namespace fv

// The first-run setup guide without its widgets: the pages and their titles, the device rows and their
// notes and warnings, the automatic switch to the channel the guitar is on, the level the guide sets from
// the loudest strum, the buffer it raises when it hears crackles and its verdict on the delay. The view
// paints what `SetupGuideState` says and forwards its buttons to it.
#pragma once

#include "audio/AudioRecords.h"
#include "core/ModelMembers.h"
#include "settings/AudioSettings.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace fv {

class AppModel;

namespace SetupGuide {

using AudioSettings::Tone;
using AudioSettings::ToneText;

enum class Step { welcome = 0, input = 1, output = 2, check = 3 };
inline constexpr int kStepCount = 3; // the pages after the welcome
// The step of a raw value, none outside 0...3.
std::optional<Step> step(int raw);

inline constexpr float kSilentDb = -120;
inline constexpr float kSwitchFloorDb = -35; // a channel must be louder than this to take over
inline constexpr float kSwitchMarginDb = 12; // ... and this much louder than the chosen one
inline constexpr auto kSwitchPause = std::chrono::seconds(2);
inline constexpr float kHeardDb = -45;   // the chosen channel hears the guitar
inline constexpr float kPlayingDb = -55; // the player has strummed on the sound check
inline constexpr float kClippingDb = -1; // the interface clips before the rig
inline constexpr float kTargetDb = -12;  // where the loudest strum lands after the gain
inline constexpr int kChannelRows = 8;
inline constexpr int kLargestRaise = 512; // the guide raises the buffer no further

QString title(Step step);
// "Step 2 of 3"; none on the welcome page.
std::optional<QString> stepCounter(Step step);

// The level of `channel` in `levels`, -120 when it lies outside.
float liveDb(const std::vector<float>& levels, int channel);
// The channel to switch to: the loudest (lowest index on ties) when it is not the chosen one, is louder
// than -35 dB and more than 12 dB louder than the chosen one, and the last switch is more than 2 s ago.
std::optional<int> autoSwitch(const std::vector<float>& levels, int channel, Instant now, Instant lastSwitch);

// The level bar's fill: (db + 60) / 60 of the width, clamped, in bad above -3 dB, ok above -45 dB, else
// secondary.
struct BarFill {
    double fraction = 0;
    Tone tone = Tone::secondary;
    bool operator==(const BarFill&) const = default;
};
BarFill barFill(float db);
// The target zone: from -18 dB to -6 dB, as fractions of the width.
inline constexpr double kTargetStart = 42.0 / 60.0;
inline constexpr double kTargetWidth = 12.0 / 60.0;

// A channel's name in the status line: its listed name, else "Input n".
QString shortName(const QStringList& names, int index);
QString heardText(bool running, float liveDb, const QString& shortName);
// What stops the guitar from being heard: the engine's failure, or the input's own error while the rig
// runs without it.
std::optional<QString> problem(const EngineState& state, std::optional<InputOff> inputOff,
                               const std::optional<QString>& inputError);

// One selectable device row.
struct DeviceRow {
    QString uid;
    QString title;
    QString note;
    QString symbol;
    bool warning = false;
    bool selected = false;
    bool operator==(const DeviceRow&) const = default;
};
// The input devices, then "No guitar input" (uid "none").
std::vector<DeviceRow> inputRows(const std::vector<AudioDevice>& inputs, const AudioConfig& config);
// The configuration after choosing an input row, none when that row is already chosen. "none" keeps the
// channel; another device starts again at channel 0.
std::optional<AudioConfig> chooseInput(const AudioConfig& config, const QString& uid);
std::optional<AudioConfig> chooseOutput(const AudioConfig& config, const QString& uid);

std::optional<QString> outputWarning(const AudioDevice& output, const std::vector<AudioDevice>& devices,
                                     const AudioConfig& config);
QString outputNote(const AudioDevice& output, const std::vector<AudioDevice>& devices,
                   const AudioConfig& config);
std::vector<DeviceRow> outputRows(const std::vector<AudioDevice>& outputs,
                                  const std::vector<AudioDevice>& devices, const AudioConfig& config);
// The output pairs offered: only for a device with 3 or more outputs.
std::vector<AudioSettings::OutputPair> guidePairs(const std::optional<AudioDevice>& output);

// Whether the page's right button may be pressed.
bool canContinue(Step step, const std::vector<AudioDevice>& devices, const AudioConfig& config);

QString checkIntroduction(const AudioConfig& config);

// What "Set Level for Me" does with the loudest level heard: the gain to set (none when the interface
// clips) and the note.
struct LevelSetting {
    std::optional<float> gain;
    QString note;
    bool operator==(const LevelSetting&) const = default;
};
LevelSetting levelFor(float peak, float minGain, float maxGain);
// The line under the level bar.
ToneText levelNote(const std::optional<QString>& note, float heardDb);

// The buffer after `count` dropouts on the sound check, or none: two new ones since `since` raise a
// buffer below 512 frames to twice its size, at least 64 and at most 512.
std::optional<int> raisedBuffer(int count, int since, int bufferFrames);
QString bufferNote(int frames);
ToneText bufferLine(const std::optional<QString>& note);

// The delay panel: the figure and the verdict, and the figure's colour.
struct DelayVerdict {
    QString figure;
    QString text;
    Tone tone = Tone::secondary;
    bool operator==(const DelayVerdict&) const = default;
};
DelayVerdict delay(bool running, double latencyMs);

} // namespace SetupGuide

// The guide's state while it is shown, acting on the model. Made afresh each time the guide opens.
class SetupGuideState {
public:
    using Step = SetupGuide::Step;

    explicit SetupGuideState(AppModel& model);

    Step step() const { return step_; }
    float heardDb() const { return heardDb_; }
    const std::optional<QString>& levelNoteText() const { return levelNote_; }
    const std::optional<QString>& bufferNoteText() const { return bufferNote_; }
    int dropoutsAtCheck() const { return dropoutsAtCheck_; }
    Instant lastAutoSwitch() const { return lastAutoSwitch_; }

    // Changes page: every page but the sound check mutes the output; entering the check starts its
    // listening afresh.
    void go(Step step);
    // Starts audio when the model persists and audio is not running.
    void start();
    // New channel levels: the automatic switch on the input page, the loudest level on the check.
    void listen(const std::vector<float>& levels);
    // A new dropout count.
    void dropouts(int count);
    // "Set Level for Me".
    void setLevel();

    // The footer.
    void skip();
    void back();
    void next();
    bool canContinue() const;

    void chooseInput(const QString& uid);
    void chooseChannel(int channel);
    void chooseOutput(const QString& uid);
    void chooseOutputPair(int channel);

    float liveDb() const;
    // The level that reaches the rig: the live level plus the input gain.
    float rigDb() const;
    bool canSetLevel() const { return heardDb_ >= SetupGuide::kPlayingDb; }
    QStringList channelNames() const; // of the chosen input device, at most eight
    QString heardText() const;
    std::optional<QString> problem() const;
    SetupGuide::ToneText levelNote() const;
    SetupGuide::ToneText bufferLine() const;
    SetupGuide::DelayVerdict delay() const;
    std::optional<AudioDevice> inputDevice() const;
    std::optional<AudioDevice> outputDevice() const;

private:
    bool running() const;

    AppModel& model_;
    Step step_ = Step::welcome;
    Instant lastAutoSwitch_ = kDistantPast;
    float heardDb_ = SetupGuide::kSilentDb;
    std::optional<QString> levelNote_;
    std::optional<QString> bufferNote_;
    int dropoutsAtCheck_ = 0;
    std::optional<int> raisedAt_; // the count at the last raise, until the restarted engine counts anew
};

} // namespace fv

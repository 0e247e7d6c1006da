/*
 * Leads the user through the setup guide: pick an input, pick an output, then check level,
 * crackles and delay. The SetupGuide functions decide from their arguments, while SetupGuideState
 * feeds them the model's values and writes the results back. Step changes pass through go, which
 * mutes the output outside the sound check and clears the readings on entering it. Levels arrive
 * through listen and overload counts through dropouts; both look at the current step first and do
 * nothing on steps that don't need them. setLevel works from the peak listen has held, so it is of
 * use only after some playing.
 */
#include "setup/SetupGuide.h"

#include "core/AppModel.h"
#include "core/Localization.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace fv {
namespace SetupGuide {
namespace {

// Translations are looked up under this context, which is not the namespace's name; changing it
// would bring back the untranslated texts.
QString tr(const char* text) {
    return QCoreApplication::translate("SetupGuideView", text);
}

bool listed(const std::vector<AudioDevice>& devices, const QString& uid) {
    return AudioSettings::findDevice(devices, uid).has_value();
}

} // namespace

std::optional<Step> step(int raw) {
    // Checked before the cast, so -1 or 4 gives none rather than a Step that no switch handles.
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<Step>(raw);
}

QString title(Step step) {
    switch (step) {
    case Step::welcome:
        return tr("Let's get your guitar playing");
    case Step::input:
        return tr("Where is your guitar plugged in?");
    case Step::output:
        return tr("Where do you want to hear it?");
    case Step::check:
        return tr("Sound check");
    }
    return {};
}

std::optional<QString> stepCounter(Step step) {
    if (step == Step::welcome) return std::nullopt;
    // The enumerator's own value is the number shown, so reordering the steps would also change
    // the counter.
    return tr("Step %1 of %2").arg(static_cast<int>(step)).arg(kStepCount);
}

float liveDb(const std::vector<float>& levels, int channel) {
    // A channel without a reading counts as silent, so callers need not check it against the
    // device. The negative test comes first, because -1 cast to size_t would be a huge index.
    if (channel < 0 || static_cast<size_t>(channel) >= levels.size()) return kSilentDb;
    return levels[static_cast<size_t>(channel)];
}

// Proposes the loudest channel if it is not the current one, is above the floor, beats the current
// one by the margin, and the pause since the last switch is over. None means stay.
std::optional<int> autoSwitch(const std::vector<float>& levels, int channel, Instant now,
                              Instant lastSwitch) {
    if (levels.empty()) return std::nullopt;
    // max_element keeps the first of equal greatest levels: the lowest channel wins a tie.
    const auto loudest = std::max_element(levels.begin(), levels.end());
    const int index = static_cast<int>(loudest - levels.begin());
    if (index == channel) return std::nullopt;
    // Written as a negated "greater than", so a NaN level fails the test and causes no switch.
    if (!(*loudest > kSwitchFloorDb)) return std::nullopt;
    // The margin keeps two inputs of nearly equal level from taking turns.
    if (!(*loudest > liveDb(levels, channel) + kSwitchMarginDb)) return std::nullopt;
    // kDistantPast stands for no switch so far and skips the pause, so the first switch need not
    // wait.
    if (lastSwitch != kDistantPast && now - lastSwitch <= kSwitchPause) return std::nullopt;
    return index;
}

BarFill barFill(float db) {
    BarFill f;
    // Maps -60 to 0 dB onto 0 to 1: -30 gives 0.5, and levels beyond either end stay at that end.
    f.fraction = std::clamp((static_cast<double>(db) + 60.0) / 60.0, 0.0, 1.0);
    // Tested from the loudest down on the unclamped level; exactly -3 dB is not yet bad.
    f.tone = db > -3 ? Tone::bad : db > kHeardDb ? Tone::ok : Tone::secondary;
    return f;
}

QString shortName(const QStringList& names, int index) {
    // The list may be shorter than the chosen channel requires, so index 2 without a name reads
    // "Input 3".
    if (index >= 0 && index < names.size()) return names[index];
    return tr("Input %1").arg(index + 1);
}

QString heardText(bool running, float live, const QString& shortName) {
    if (!running) return tr("Audio isn't running yet.");
    if (live > kHeardDb) return tr("Heard you on %1. That's the one.").arg(shortName);
    return tr("Listening on every input\u2026 Fretvane switches to the one your guitar is on.");
}

std::optional<QString> problem(const EngineState& state, std::optional<InputOff> inputOff,
                               const std::optional<QString>& inputError) {
    // No permission gate on this system: an input that would not open says why itself.
    if (inputOff == InputOff::noPermission && inputError && !inputError->isEmpty()) return inputError;
    // The input's own error wins over a failed engine. An input off for lack of permission but
    // without an error text falls through to here.
    if (state.kind() == EngineState::Kind::failed) return state.message();
    return std::nullopt;
}

std::vector<DeviceRow> inputRows(const std::vector<AudioDevice>& inputs, const AudioConfig& config) {
    std::vector<DeviceRow> rows;
    for (const AudioDevice& d : inputs) {
        DeviceRow row;
        row.uid = d.uid;
        row.title = d.name;
        if (d.isBuiltIn) {
            row.note = tr("Built-in microphone: fine for a look around, not for a guitar");
            row.symbol = QStringLiteral("laptopcomputer");
        } else {
            row.note = counted("SetupGuideView", "%n inputs", d.inputs);
            row.symbol = QStringLiteral("cable.connector");
        }
        // If the configured identifier is not in the list, no device row is selected.
        row.selected = d.uid == config.inputUID;
        rows.push_back(row);
    }
    // Added after the loop whatever the list holds, so someone with no input device still has a
    // row to choose, and canContinue accepts it.
    DeviceRow none;
    none.uid = AudioConfig::kNoInput;
    none.title = tr("No guitar input");
    none.note = tr("Acoustic guitar, or no interface yet: play along with tracks, chords and lyrics");
    none.symbol = QStringLiteral("music.note");
    none.selected = config.inputUID == AudioConfig::kNoInput;
    rows.push_back(none);
    return rows;
}

std::optional<AudioConfig> chooseInput(const AudioConfig& config, const QString& uid) {
    // None means nothing to write: choosing the current device again keeps its channel.
    if (uid == config.inputUID) return std::nullopt;
    AudioConfig c = config;
    c.inputUID = uid;
    // A real device starts at its first channel. With no input there is no device for a channel to
    // belong to, so the number is left alone.
    if (uid != AudioConfig::kNoInput) c.inputChannel = 0;
    return c;
}

std::optional<AudioConfig> chooseOutput(const AudioConfig& config, const QString& uid) {
    if (uid == config.outputUID) return std::nullopt;
    AudioConfig c = config;
    c.outputUID = uid;
    c.outputChannel = 0;
    return c;
}

std::optional<QString> outputWarning(const AudioDevice& output, const std::vector<AudioDevice>& devices,
                                     const AudioConfig& config) {
    // Comes before the built-in checks, since the delay is a problem whatever the input is.
    if (output.isBluetooth)
        return tr("Bluetooth adds too much delay to play along with. Use wired headphones.");
    if (!output.isBuiltIn) return std::nullopt;
    // Searched in devices rather than among the outputs, because the input may not be one of them.
    // An input that is not listed gives no feedback warning.
    const std::optional<AudioDevice> input = AudioSettings::findDevice(devices, config.inputUID);
    if (!input || !input->isBuiltIn) return std::nullopt;
    if (QLocale().toLower(output.name).contains(QLocale().toLower(QStringLiteral("headphone"))))
        return std::nullopt;
    return tr("The computer's microphone will pick up its speakers and howl. Use headphones.");
}

QString outputNote(const AudioDevice& output, const std::vector<AudioDevice>& devices,
                   const AudioConfig& config) {
    // The order decides which note wins: a Bluetooth output that is also the input shows the delay
    // warning, not "the least delay".
    if (std::optional<QString> warning = outputWarning(output, devices, config)) return *warning;
    if (output.uid == config.inputUID) return tr("Same device as your guitar: the least delay");
    if (output.isBuiltIn) return tr("The computer's own speakers or headphone socket");
    return counted("SetupGuideView", "%n outputs", output.outputs);
}

std::vector<DeviceRow> outputRows(const std::vector<AudioDevice>& outputs,
                                  const std::vector<AudioDevice>& devices, const AudioConfig& config) {
    std::vector<DeviceRow> rows;
    for (const AudioDevice& d : outputs) {
        DeviceRow row;
        row.uid = d.uid;
        row.title = d.name;
        row.note = outputNote(d, devices, config);
        // Asks the same function as the note does, so the flag is set exactly when the note is a
        // warning.
        row.warning = outputWarning(d, devices, config).has_value();
        row.symbol = d.isBluetooth ? QStringLiteral("dot.radiowaves.left.and.right")
                     : d.isBuiltIn ? QStringLiteral("laptopcomputer")
                                   : QStringLiteral("headphones");
        row.selected = d.uid == config.outputUID;
        rows.push_back(row);
    }
    return rows;
}

std::vector<AudioSettings::OutputPair> guidePairs(const std::optional<AudioDevice>& output) {
    // With one or two outputs there is at most one pair, so nothing to choose; 4 outputs give 1–2
    // and 3–4.
    if (!output || output->outputs < 3) return {};
    return AudioSettings::outputPairs(output);
}

bool canContinue(Step step, const std::vector<AudioDevice>& devices, const AudioConfig& config) {
    switch (step) {
    case Step::input:
        // Playing without a guitar input is a valid answer here, while the output step needs a
        // listed device. A device unplugged since it was chosen is no longer listed and holds the
        // guide at its step.
        return config.inputUID == AudioConfig::kNoInput || listed(devices, config.inputUID);
    case Step::output:
        return listed(devices, config.outputUID);
    case Step::welcome:
    case Step::check:
        return true;
    }
    return true;
}

QString checkIntroduction(const AudioConfig& config) {
    if (config.inputUID == AudioConfig::kNoInput)
        return tr("You're set for playing along. Load a backing track or turn on computer audio, and it will "
                  "come out here.");
    return tr("Strum as hard as you ever will for a few seconds. You should hear the amp now.");
}

// peak is the level before the input gain, so kTargetDb minus peak is the whole gain to set, not
// an amount to add to the present one.
LevelSetting levelFor(float peak, float minGain, float maxGain) {
    // The signal is already clipped before this gain, so lowering it would not help. No gain is
    // returned, and setLevel leaves the parameter as it is.
    if (peak > kClippingDb)
        return {std::nullopt,
                tr("Your interface is clipping before the sound reaches Fretvane. Turn its gain "
                   "knob down a little, then strum again.")};
    const float wanted = kTargetDb - peak;
    const float gain = std::clamp(wanted, minGain, maxGain);
    // Up to 3 dB short still counts as set: with maxGain 24, a wanted 26 gives 24 and the normal
    // text, while a wanted 28 gives 24 and the advice to turn up the interface.
    if (wanted > maxGain + 3)
        return {gain, tr("Set as high as it goes, but the guitar is still quiet. Turn up the gain knob on "
                         "your interface and switch on Inst/Hi-Z, then strum again.")};
    // Rounded as the figure shows it, so a gain a hair below zero reads "+0", never "-0".
    const double shown = std::round(static_cast<double>(gain));
    return {gain, tr("Level set (%1 dB). The meter should reach the marked zone when you strum hard.")
                      .arg(QString::asprintf("%+.0f", shown == 0 ? 0.0 : shown))};
}

ToneText levelNote(const std::optional<QString>& note, float heardDb) {
    // A stored result outranks the live state, so it stays readable after setLevel has cleared the
    // peak.
    if (note) return {*note, Tone::text};
    if (heardDb < kPlayingDb) return {tr("Waiting to hear you play\u2026"), Tone::secondary};
    return {tr("Heard you. Press Set Level for Me when you've played your loudest."), Tone::secondary};
}

std::optional<int> raisedBuffer(int count, int since, int bufferFrames) {
    // A single dropout is let pass: with since at 3, a count of 4 does nothing and 5 raises the
    // buffer.
    if (count < since + 2) return std::nullopt;
    if (bufferFrames >= kLargestRaise) return std::nullopt;
    // Doubled, then held within the limits: 16 doubles to 32 and is lifted to 64, and a double
    // above kLargestRaise is cut to it. The test above ensures the result is larger than the
    // present size.
    return std::clamp(2 * bufferFrames, 64, kLargestRaise);
}

QString bufferNote(int frames) {
    return counted("SetupGuideView",
                   "Heard a crackle, so the buffer was raised to %n samples. That adds a touch of delay and "
                   "keeps the sound clean.",
                   frames);
}

ToneText bufferLine(const std::optional<QString>& note) {
    if (note) return {*note, Tone::text};
    return {tr("Fretvane listens for crackles while you play and fixes them by itself."), Tone::secondary};
}

DelayVerdict delay(bool running, double latencyMs) {
    if (!running) return {QStringLiteral("\u2014"), tr("Audio isn't running."), Tone::secondary};
    DelayVerdict v;
    v.figure = QString::asprintf("%.0f ms", latencyMs);
    // The unrounded latency picks the band, so 11.6 shows as "12 ms" and still counts as instant.
    if (latencyMs < 12) {
        v.text = tr("from string to ear. Feels instant.");
        v.tone = Tone::ok;
    } else if (latencyMs < 20) {
        v.text = tr("from string to ear. Fine for most playing.");
        v.tone = Tone::warn;
    } else {
        v.text = tr("from string to ear. You may notice it; one interface for both guitar and headphones is "
                    "fastest.");
        v.tone = Tone::bad;
    }
    return v;
}

} // namespace SetupGuide

namespace G = SetupGuide;

SetupGuideState::SetupGuideState(AppModel& model) : model_(model) {}

bool SetupGuideState::running() const {
    return model_.state().kind() == EngineState::Kind::running;
}

void SetupGuideState::go(Step step) {
    step_ = step;
    // Written even when unchanged: the model re-applies the output mute on every write.
    model_.setupMuted = step != Step::check;
    // Each entry to the check starts afresh. The present overload count becomes the baseline, so
    // crackles from earlier steps don't raise the buffer. bufferNote_ is kept, so a raise made on
    // an earlier visit is still reported.
    if (step == Step::check) {
        heardDb_ = G::kSilentDb;
        levelNote_ = std::nullopt;
        dropoutsAtCheck_ = model_.meters.overloads();
        raisedAt_ = std::nullopt;
    }
}

void SetupGuideState::start() {
    // Does nothing when audio already runs, so next may call it again after the user has gone back
    // to the welcome page.
    if (!model_.persists || running()) return;
    model_.startAudio();
}

void SetupGuideState::listen(const std::vector<float>& levels) {
    if (step_ == Step::check) {
        // Holds the highest level of the chosen channel since the last clearing, because levelFor
        // needs the hardest strum, not the latest reading.
        heardDb_ = std::max(heardDb_, G::liveDb(levels, model_.config().inputChannel));
        return;
    }
    if (step_ != Step::input) return;
    const Instant now = model_.now();
    const std::optional<int> to = G::autoSwitch(levels, model_.config().inputChannel, now, lastAutoSwitch_);
    if (!to) return;
    // Set only on a real switch, so the pause runs from the last change and not from the last
    // reading.
    lastAutoSwitch_ = now;
    // Copied, changed and assigned back, so the model gets the new configuration in one write.
    AudioConfig c = model_.config();
    c.inputChannel = *to;
    model_.config = c;
}

void SetupGuideState::dropouts(int count) {
    if (step_ != Step::check) return;
    // After a raise the old engine may still count on until the restart starts it again from 0; those
    // belong to the buffer already replaced.
    if (raisedAt_) {
        // A count below the one at the raise shows that the new engine has started. With a
        // baseline of 3, a count of 5 raises the buffer and sets raisedAt_ to 5; a following 6 is
        // ignored, a 1 ends the wait, and a 2 can raise it again.
        if (count >= *raisedAt_) return;
        raisedAt_ = std::nullopt;
    }
    const std::optional<int> frames = G::raisedBuffer(count, dropoutsAtCheck_, model_.config().bufferFrames);
    if (!frames) return;
    AudioConfig c = model_.config();
    c.bufferFrames = *frames;
    model_.config = c;
    // The restarted engine counts from 0; the old baseline would hide its first dropouts.
    dropoutsAtCheck_ = 0;
    raisedAt_ = count;
    bufferNote_ = G::bufferNote(*frames);
}

void SetupGuideState::setLevel() {
    const ParamValue& gain = model_.param(VN_PARAM_INPUT_GAIN);
    const G::LevelSetting s = G::levelFor(heardDb_, gain.info.min, gain.info.max);
    if (s.gain) model_.set(VN_PARAM_INPUT_GAIN, *s.gain);
    levelNote_ = s.note;
    // Cleared after use, so the next press judges only what is played from now on, for example
    // after the interface's knob was turned.
    heardDb_ = G::kSilentDb;
}

void SetupGuideState::skip() {
    model_.finishSetup();
    // When the guide is left on the welcome page, next has not started the audio yet, so that is
    // done here.
    if (!running()) start();
}

void SetupGuideState::back() {
    if (step_ == Step::welcome) return;
    // Relies on the Step values being consecutive. Passing through go also mutes the output again
    // when the sound check is left.
    go(static_cast<Step>(static_cast<int>(step_) - 1));
}

void SetupGuideState::next() {
    if (!canContinue()) return;
    switch (step_) {
    case Step::welcome:
        // Audio has to run before the input step, which listens to the channels to find the
        // guitar.
        start();
        go(Step::input);
        break;
    case Step::input:
        go(Step::output);
        break;
    case Step::output:
        go(Step::check);
        break;
    case Step::check:
        // The last step has no successor, so step_ stays at the check and the model is told that
        // setup is over.
        model_.finishSetup();
        break;
    }
}

bool SetupGuideState::canContinue() const {
    return G::canContinue(step_, model_.devices(), model_.config());
}

void SetupGuideState::chooseInput(const QString& uid) {
    // Nothing is written when the device is already the chosen one.
    if (std::optional<AudioConfig> c = G::chooseInput(model_.config(), uid)) model_.config = *c;
}

void SetupGuideState::chooseChannel(int channel) {
    AudioConfig c = model_.config();
    c.inputChannel = channel;
    model_.config = c;
}

void SetupGuideState::chooseOutput(const QString& uid) {
    if (std::optional<AudioConfig> c = G::chooseOutput(model_.config(), uid)) model_.config = *c;
}

void SetupGuideState::chooseOutputPair(int channel) {
    AudioConfig c = model_.config();
    c.outputChannel = channel;
    model_.config = c;
}

float SetupGuideState::liveDb() const {
    return G::liveDb(model_.inputChannelDb(), model_.config().inputChannel);
}

float SetupGuideState::rigDb() const {
    // Decibels add: -18 at the input with a gain of +6 gives -12. This is the level after the
    // gain, whereas heardDb_ holds the one before it.
    return liveDb() + model_.param(VN_PARAM_INPUT_GAIN).value();
}

std::optional<AudioDevice> SetupGuideState::inputDevice() const {
    return AudioSettings::findDevice(model_.devices(), model_.config().inputUID);
}

std::optional<AudioDevice> SetupGuideState::outputDevice() const {
    return AudioSettings::findDevice(model_.devices(), model_.config().outputUID);
}

QStringList SetupGuideState::channelNames() const {
    // Cut to the rows the page has room for. heardText takes the uncut list, so a chosen channel
    // beyond the cut still gets its own name.
    return model_.channelNames(inputDevice(), true).mid(0, G::kChannelRows);
}

QString SetupGuideState::heardText() const {
    const QStringList names = model_.channelNames(inputDevice(), true);
    return G::heardText(running(), liveDb(), G::shortName(names, model_.config().inputChannel));
}

std::optional<QString> SetupGuideState::problem() const {
    return G::problem(model_.state(), model_.inputOff(), model_.inputError());
}

G::ToneText SetupGuideState::levelNote() const {
    // heardDb_ is a held peak, so "Heard you" stays up in the pauses between strums until setLevel
    // or a new check clears it.
    return G::levelNote(levelNote_, heardDb_);
}

G::ToneText SetupGuideState::bufferLine() const {
    return G::bufferLine(bufferNote_);
}

G::DelayVerdict SetupGuideState::delay() const {
    // Passing running() along keeps the latency of a stopped engine from being shown.
    return G::delay(running(), model_.status().latencyMs);
}

} // namespace fv

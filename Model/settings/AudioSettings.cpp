/*
 * Turns the model's audio, MIDI and language values into the texts, tones and rows of the settings
 * window, and its choices into new configurations. Most of it is free functions that keep no state
 * and work from their arguments; audioFacts runs the audio ones in one pass. That pass starts with
 * shownConfig, because the devices, the route and the channel pairs follow from its result. The
 * functions that take a configuration by value return a changed copy, which the caller has to
 * store. Writing to the model is left to chooseLanguage and resetMIDIMappings.
 */
#include "settings/AudioSettings.h"

#include "audio/AudioChoice.h"
#include "core/AppModel.h"
#include "core/Localization.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace fv::AudioSettings {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("AudioSettings", text);
}

// A missing device reads "?", so a route can still be written when an identifier matches nothing.
QString deviceName(const std::optional<AudioDevice>& device) {
    return device ? device->name : QStringLiteral("?");
}

QString inputOffReason(InputOff off) {
    switch (off) {
    case InputOff::chosen:
        return tr("No guitar input");
    case InputOff::noDevice:
        return tr("No guitar input found");
    case InputOff::noPermission:
        return tr("No microphone access");
    }
    // Reached only by a value outside the three cases. With no default label, a compiler can warn
    // when an enumerator is added without a text.
    return {};
}

} // namespace

std::optional<AudioDevice> findDevice(const std::vector<AudioDevice>& devices, const QString& uid) {
    for (const AudioDevice& d : devices)
        if (d.uid == uid) return d;
    return std::nullopt;
}

std::vector<OutputPair> outputPairs(const std::optional<AudioDevice>& output) {
    std::vector<OutputPair> pairs;
    if (!output) return pairs;
    const int n = output->outputs;
    // One channel needs its own row: the loop below would run zero times for it and leave nothing
    // to pick.
    if (n == 1) {
        pairs.push_back({0, tr("Output 1 (mono)")});
        return pairs;
    }
    // Stopping at n - 1 keeps both channels of a pair real: 5 outputs give c = 0 and 2, labelled
    // 1–2 and 3–4, and 0 outputs give none. The stored channel counts from 0, the label from 1.
    for (int c = 0; c < n - 1; c += 2)
        pairs.push_back({c, tr("Outputs %1\u2013%2").arg(c + 1).arg(c + 2)});
    return pairs;
}

double currentRate(bool running, double runningRate, const std::optional<AudioDevice>& output) {
    // An engine that runs but reports 0 falls through to the device's listed rate. That one is
    // passed on unchecked; bufferLabel copes with a 0.
    if (running && runningRate > 0) return runningRate;
    if (output) return output->sampleRate;
    return kFallbackRate;
}

QString bufferLabel(int frames, double rate) {
    // Frames over rate is seconds: 128 / 48000 * 1000 = 2.67, shown as 2.7. A rate of 0 or less
    // gives 0.0 instead of a division by zero.
    const double ms = rate > 0 ? frames / rate * 1000.0 : 0.0;
    return counted("AudioSettings", "%n samples (%1 ms)", frames).arg(QString::asprintf("%.1f", ms));
}

QString sampleRateLabel(double rate) {
    // 48000 leaves no remainder and prints as 48; 44100 leaves 100 and prints as 44.1.
    if (std::fmod(rate, 1000.0) == 0) return tr("%1 kHz").arg(static_cast<long long>(rate / 1000));
    return tr("%1 kHz").arg(QString::asprintf("%.1f", rate / 1000));
}

ToneText latencyText(bool running, double latencyMs) {
    // The latency passed in is ignored while stopped, so a leftover figure is not shown.
    if (!running) return {QStringLiteral("\u2014"), Tone::secondary};
    const Tone tone = latencyMs < 10 ? Tone::ok : latencyMs < 20 ? Tone::warn : Tone::bad;
    return {QString::asprintf("%.1f ms", latencyMs), tone};
}

ToneText processingText(int cpuPercent, int overloads) {
    if (overloads < 1) return {tr("DSP %1%").arg(cpuPercent), Tone::secondary};
    return {counted("AudioSettings", "DSP %1% · %n dropouts", overloads).arg(cpuPercent), Tone::warn};
}

QString routeText(const RouteFacts& f) {
    const QString out = deviceName(f.output);
    // Returns early, so with the input off the sentence also leaves out the channel number and the
    // Meeting Mode device.
    if (f.inputOff) {
        // One pattern with both names, in one pass so that a name holding "%2" stays as it is.
        return tr("%1 · play-along only → %2").arg(inputOffReason(*f.inputOff), out);
    }
    const QString in = deviceName(f.input);
    QString text = in + QStringLiteral(" · ") + tr("In %1").arg(f.inputChannel + 1);
    // Names are compared, not identifiers. With both devices missing it is "?" against "?", and a
    // single one is written.
    if (out != in) text += QStringLiteral(" → ") + out;
    // The device is tested before it is read, and a send flagged on a stopped engine adds nothing.
    if (f.running && f.meetingSends && f.meetingDevice) text += QStringLiteral(" + ") + f.meetingDevice->name;
    return text;
}

// The checks are independent, so lines can add up: a Bluetooth output with a separate input gives
// the first and the last. A missing device skips the checks that need it.
QStringList warnings(const std::optional<AudioDevice>& input, const std::optional<AudioDevice>& output) {
    QStringList list;
    if (output && output->isBluetooth)
        list << tr("Bluetooth adds 150 ms or more of delay, which is too much to play along with. Use wired "
                   "headphones on your interface.");
    if (input && output && input->isBuiltIn && output->isBuiltIn) {
        const QLocale locale;
        // Both sides are lower-cased by the same locale, so "External Headphones" matches.
        const bool headphones =
            locale.toLower(output->name).contains(locale.toLower(QStringLiteral("headphone")));
        if (!headphones) list << tr("The built-in mic and speakers will feed back. Use headphones.");
    }
    if (input && output && input->uid != output->uid)
        list << tr(
            "Input and output are different devices, so they're joined with drift correction. Using one "
            "interface for both gives the lowest latency.");
    return list;
}

// The old channel may not exist on the new device: input 7 of an interface means nothing on a
// one-channel microphone.
AudioConfig withInputDevice(AudioConfig config, const QString& uid) {
    config.inputUID = uid;
    config.inputChannel = 0;
    return config;
}

AudioConfig withOutputDevice(AudioConfig config, const QString& uid) {
    config.outputUID = uid;
    config.outputChannel = 0;
    return config;
}

std::vector<MappingRow> mappingRows(const MIDIMap& map) {
    std::vector<MappingRow> rows;
    rows.reserve(map.size());
    // The map is ordered by controller number, low to high.
    for (const auto& [cc, target] : map)
        rows.push_back({cc, tr("CC %1").arg(cc), target, AppModel::title(target)});
    return rows;
}

ToneText controllersText(const QStringList& sources) {
    return {sources.isEmpty() ? tr("None connected") : sources.join(QStringLiteral(", ")), Tone::secondary};
}

ToneText connectedText(const QStringList& phones) {
    if (phones.isEmpty()) return {tr("No phones"), Tone::secondary};
    return {phones.join(QStringLiteral(", ")), Tone::ok};
}

// Zero or less gives none rather than an empty text, so the caller can drop the line.
std::optional<ToneText> wrongCodesText(int wrongCodes) {
    if (wrongCodes <= 0) return std::nullopt;
    return ToneText{tr("Wrong codes tried: %1. If they weren't yours, make a new code.").arg(wrongCodes),
                    Tone::warn};
}

QString meetingTitle(bool meetingMode) {
    return meetingMode ? tr("On: your voice and guitar are going to the call") : tr("Play guitar in a call");
}

// Going from a code back to none counts as a change too, and returning to the code in force hides
// the note again.
bool languageNoteShown(const std::optional<QString>& choice, const std::optional<QString>& atLaunch) {
    return choice != atLaunch;
}

AudioConfig shownConfig(const AudioConfig& config, const std::vector<AudioDevice>& devices) {
    if (!config.inputUID.isEmpty() && !config.outputUID.isEmpty()) return config;
    const AudioConfig automatic = resolveConfig(config, devices);
    // Starts from the stored choice and fills in only the side without an identifier, so the
    // automatic answer can't replace a chosen device. Device and channel are copied together,
    // because a channel number has meaning only on its device.
    AudioConfig shown = config;
    if (config.inputUID.isEmpty()) {
        shown.inputUID = automatic.inputUID;
        shown.inputChannel = automatic.inputChannel;
    }
    if (config.outputUID.isEmpty()) {
        shown.outputUID = automatic.outputUID;
        shown.outputChannel = automatic.outputChannel;
    }
    return shown;
}

// Choosing channel 1 while "A" is merely shown stores "A" with 1; the number alone would belong to
// no device. The channel is taken as given, with no range check.
AudioConfig withInputChannel(AudioConfig config, const AudioConfig& shown, int channel) {
    if (config.inputUID.isEmpty()) config.inputUID = shown.inputUID;
    config.inputChannel = channel;
    return config;
}

AudioConfig withOutputChannel(AudioConfig config, const AudioConfig& shown, int channel) {
    if (config.outputUID.isEmpty()) config.outputUID = shown.outputUID;
    config.outputChannel = channel;
    return config;
}

AudioFacts audioFacts(const AppModel& model) {
    AudioFacts f;
    f.shown = shownConfig(model.config(), model.devices());
    // From here on config is the shown choice, not the stored one, so the route and channel pairs
    // agree with the pickers even before a device has been chosen.
    const AudioConfig& config = f.shown;
    const vn_engine_status& status = model.status();
    f.running = model.state().kind() == EngineState::Kind::running;
    f.input = findDevice(model.devices(), config.inputUID);
    f.output = findDevice(model.devices(), config.outputUID);
    RouteFacts route;
    route.inputOff = model.inputOff();
    route.input = f.input;
    route.output = f.output;
    route.inputChannel = config.inputChannel;
    route.running = f.running;
    route.meetingSends = status.meeting != 0;
    route.meetingDevice = model.meetingDevice();
    f.route = routeText(route);
    f.processing = processingText(model.meters.cpuPercent(), model.meters.overloads());
    f.latency = latencyText(f.running, status.latencyMs);
    f.rate = currentRate(f.running, status.sampleRate, f.output);
    f.inputChannels = model.channelNames(f.input, true);
    f.outputPairs = outputPairs(f.output);
    f.sampleRates = model.sampleRates(f.output);
    f.warnings = warnings(f.input, f.output);
    return f;
}

void chooseLanguage(AppModel& model, const std::optional<QString>& code) {
    if (model.persists) AppLanguage::setChosen(model.settings(), code);
}

void resetMIDIMappings(AppModel& model) {
    // The whole map is replaced, not merged, and saved only afterwards, so the new map is the one
    // stored.
    model.midiMap = defaultMIDIMap();
    model.saveMIDIMap();
}

} // namespace fv::AudioSettings

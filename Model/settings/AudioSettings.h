// What the settings window shows and what its controls write, decided from the model's values: the
// route, the channel pairs, the buffer and rate labels, the latency and processing texts with their
// colours, the routing warnings, the MIDI mapping rows and the language note.
#pragma once

#include "audio/AudioRecords.h"
#include "core/ModelTypes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace fv {

class AppModel;

namespace AudioSettings {

// The buffer sizes offered, in frames.
inline constexpr std::array<int, 6> kBufferSizes{32, 64, 128, 256, 512, 1024};
// The rate assumed when neither the engine nor the output device gives one.
inline constexpr double kFallbackRate = 48000;

// The colour a text is shown in, by its role in the palette.
enum class Tone { text, secondary, ok, warn, bad };

struct ToneText {
    QString text;
    Tone tone = Tone::text;
    bool operator==(const ToneText&) const = default;
};

// The first device with this identifier, or none.
std::optional<AudioDevice> findDevice(const std::vector<AudioDevice>& devices, const QString& uid);

// One choice of the output channel picker: the first channel of the pair (0 for a mono output).
struct OutputPair {
    int channel = 0;
    QString label;
    bool operator==(const OutputPair&) const = default;
};
// "Output 1 (mono)" for one channel, else "Outputs 1–2", "Outputs 3–4", ... (a trailing odd channel is
// not offered); none without a device.
std::vector<OutputPair> outputPairs(const std::optional<AudioDevice>& output);

// The running rate, else the output device's listed rate, else 48 kHz.
double currentRate(bool running, double runningRate, const std::optional<AudioDevice>& output);
// "128 samples (2.7 ms)" at `rate`.
QString bufferLabel(int frames, double rate);
// "48 kHz" for whole kilohertz, else "44.1 kHz".
QString sampleRateLabel(double rate);
// The round trip "5.3 ms" while running: ok below 10 ms, warn below 20, bad from 20; else "—" secondary.
ToneText latencyText(bool running, double latencyMs);
// "DSP 12%" secondary, or "DSP 12% · 3 dropouts" in warn from the first dropout.
ToneText processingText(int cpuPercent, int overloads);

// What the route sentence is made of.
struct RouteFacts {
    std::optional<InputOff> inputOff{};
    std::optional<AudioDevice> input{};
    std::optional<AudioDevice> output{};
    int inputChannel = 0;
    bool running = false;
    bool meetingSends = false;                  // the engine runs with a Meeting Mode send
    std::optional<AudioDevice> meetingDevice{}; // where that send goes
};
// "Interface · In 1 → Speakers", one interface both ways without the arrow, or the reason the guitar is
// off with " · play-along only → " and the output; " + " the Meeting Mode device while it sends.
QString routeText(const RouteFacts& facts);

// The routing problems, in order: Bluetooth output; built-in input and speakers feeding back (an
// output named like headphones is spared); input and output on different devices.
QStringList warnings(const std::optional<AudioDevice>& input, const std::optional<AudioDevice>& output);

// The configuration after choosing a device: its channel starts again at 0, the rest stays.
AudioConfig withInputDevice(AudioConfig config, const QString& uid);
AudioConfig withOutputDevice(AudioConfig config, const QString& uid);

// The choice as the pickers show it: a device not chosen yet (an empty identifier) stands as the one the
// automatic choice opens at the start, with its channel; a chosen device stays as it is, listed or not.
// Without it the pickers of a window whose audio has not started would be blank.
AudioConfig shownConfig(const AudioConfig& config, const std::vector<AudioDevice>& devices);
// The configuration after choosing a channel of the device shown: a device not chosen yet becomes the
// one shown, so that the channel is kept with it.
AudioConfig withInputChannel(AudioConfig config, const AudioConfig& shown, int channel);
AudioConfig withOutputChannel(AudioConfig config, const AudioConfig& shown, int channel);

// One controller mapping as listed: "CC 11", the target and its title, by controller number.
struct MappingRow {
    int controller = 0;
    QString label;
    MIDITarget target;
    QString title;
    bool operator==(const MappingRow&) const = default;
};
std::vector<MappingRow> mappingRows(const MIDIMap& map);
// "Controllers": the sources' names joined, or "None connected"; secondary either way.
ToneText controllersText(const QStringList& sources);
// "Connected": the phones' names joined in ok, or "No phones" in secondary.
ToneText connectedText(const QStringList& phones);
// Under the phones, in warn, once hellos with wrong codes have arrived for the current code; none before.
std::optional<ToneText> wrongCodesText(int wrongCodes);
// The Meeting Mode row's first line.
QString meetingTitle(bool meetingMode);

// Whether the language note shows: the choice differs from the one in force since the start (two
// missing codes are equal).
bool languageNoteShown(const std::optional<QString>& choice, const std::optional<QString>& atLaunch);

// Everything the audio part of the window shows, from the model as it is now.
struct AudioFacts {
    AudioConfig shown; // what the pickers select (`shownConfig`)
    bool running = false;
    std::optional<AudioDevice> input;
    std::optional<AudioDevice> output;
    QString route;
    ToneText processing;
    ToneText latency;
    double rate = kFallbackRate;
    QStringList inputChannels;
    std::vector<OutputPair> outputPairs;
    std::vector<double> sampleRates;
    QStringList warnings;
};
AudioFacts audioFacts(const AppModel& model);

// Stores the interface language for the next start (none: the system's); nothing while the model does
// not persist.
void chooseLanguage(AppModel& model, const std::optional<QString>& code);
// Every controller mapping gone but controller 11 on the wah's position, saved.
void resetMIDIMappings(AppModel& model);

} // namespace AudioSettings
} // namespace fv

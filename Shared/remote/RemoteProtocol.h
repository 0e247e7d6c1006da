// The phone remote's wire protocol: one JSON object per line, each object with exactly one member named
// after the message's kind whose value is an object of the message's values ("_0" for a single
// unlabelled value, {} for none, absent optionals left out). Both directions decode and encode here, so
// the desktop and the manual client in bench/tools speak the same text.
#pragma once

#include "notation/Tuning.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fv::remote {

// The one reason a refused hello is given; the phone shows it as it is.
inline constexpr std::string_view kDeniedReason =
    "Wrong pairing code. Check the code in Fretvane \xE2\x86\x92 Settings \xE2\x86\x92 iPhone Remote.";
inline constexpr std::string_view kKeyCountError = "Invalid number of keys found, expected one.";
inline constexpr int64_t kProtocolVersion = 1;

struct RemotePedal {
    std::string key; // the unit's on/off parameter, "gate.on"
    std::string name;
    bool on = false;
    bool operator==(const RemotePedal&) const = default;
};

struct RemoteKnob {
    std::string key;
    std::string name;
    std::string group; // "Volume", "Amp", "Effects" or "Playback"
    double value = 0;  // 0...1 along the knob's travel
    std::string text;  // the value as the desktop shows it, with its unit
    bool operator==(const RemoteKnob&) const = default;
};

struct RemoteTuner {
    bool hasPitch = false;
    std::string note;
    int64_t octave = 0;
    float cents = 0;
    float frequency = 0;
    float inputDb = 0;
    std::optional<int64_t> target;
    std::optional<int64_t> string; // counted from 0
    bool operator==(const RemoteTuner&) const = default;
};

// Everything a paired phone sees, in the order the members are written.
struct RemoteState {
    std::string macName;
    bool running = false;
    std::vector<std::string> presets;
    std::optional<int64_t> presetIndex;
    std::string presetName;
    bool modified = false;
    std::vector<RemotePedal> pedals;
    std::vector<std::string> ampChannels;
    int64_t ampChannel = 0;
    std::vector<RemoteKnob> knobs;
    bool tunerOn = false;
    bool tunerMutes = false;
    int32_t looperState = 0;
    double looperLength = 0;
    bool canUndo = false;
    std::optional<std::string> trackName;
    bool trackLoaded = false;
    bool trackPlaying = false;
    bool recording = false;
    std::optional<std::vector<std::string>> chords;
    std::optional<int64_t> chordIndex;
    std::optional<double> trackSpeed;
    std::optional<int64_t> trackSection;
    std::optional<std::map<std::string, std::vector<int64_t>>> fingerings;
    std::optional<std::string> tunerInstrument;
    std::optional<Tuning> tuning;
    std::optional<bool> tunerHasCustom;
    std::optional<int64_t> tunerLocked;
    std::optional<std::string> tunerNotice;
    // Field by field; floating-point fields by value, so a NaN never equals anything.
    bool operator==(const RemoteState&) const = default;
};

// Phone to desktop, in declaration order.
namespace client {
struct Hello {
    std::string code;
    std::string device;
    int64_t version = 0;
    bool operator==(const Hello&) const = default;
};
struct Tuner {
    bool on = false;
    bool operator==(const Tuner&) const = default;
};
struct TunerMute {
    bool mutes = false;
    bool operator==(const TunerMute&) const = default;
};
struct TunerTuning {
    std::string instrument;
    std::string id;
    bool operator==(const TunerTuning&) const = default;
};
struct TunerString {
    std::optional<int64_t> string; // none: follow any string
    bool operator==(const TunerString&) const = default;
};
struct Preset {
    int64_t index = 0;
    bool operator==(const Preset&) const = default;
};
struct StepPreset {
    int64_t by = 0;
    bool operator==(const StepPreset&) const = default;
};
struct Toggle {
    std::string key;
    bool operator==(const Toggle&) const = default;
};
struct Set {
    std::string key;
    double normalized = 0;
    bool operator==(const Set&) const = default;
};
struct AmpChannel {
    int64_t index = 0;
    bool operator==(const AmpChannel&) const = default;
};
struct Looper {
    int32_t command = 0;
    bool operator==(const Looper&) const = default;
};
struct TrackPlay {
    bool operator==(const TrackPlay&) const = default;
};
struct Record {
    bool operator==(const Record&) const = default;
};
struct Audio {
    bool on = false;
    bool operator==(const Audio&) const = default;
};
struct ChordSelect {
    int64_t index = 0;
    bool operator==(const ChordSelect&) const = default;
};
struct ChordStep {
    int64_t by = 0;
    bool operator==(const ChordStep&) const = default;
};
struct ChordAdd {
    std::string text;
    bool operator==(const ChordAdd&) const = default;
};
struct ChordRemove {
    int64_t index = 0;
    bool operator==(const ChordRemove&) const = default;
};
struct ChordShow {
    std::string text;
    bool operator==(const ChordShow&) const = default;
};
struct ChordFingering {
    std::string chord;
    std::vector<int64_t> frets;
    bool operator==(const ChordFingering&) const = default;
};
struct TrackSpeed {
    double speed = 0;
    bool operator==(const TrackSpeed&) const = default;
};
struct TrackSection {
    bool operator==(const TrackSection&) const = default;
};
} // namespace client

using RemoteClientMessage =
    std::variant<client::Hello, client::Tuner, client::TunerMute, client::TunerTuning, client::TunerString,
                 client::Preset, client::StepPreset, client::Toggle, client::Set, client::AmpChannel,
                 client::Looper, client::TrackPlay, client::Record, client::Audio, client::ChordSelect,
                 client::ChordStep, client::ChordAdd, client::ChordRemove, client::ChordShow,
                 client::ChordFingering, client::TrackSpeed, client::TrackSection>;

// Desktop to phone.
namespace server {
struct Welcome {
    std::string macName;
    int64_t version = kProtocolVersion;
    bool operator==(const Welcome&) const = default;
};
struct Denied {
    std::string reason;
    bool operator==(const Denied&) const = default;
};
struct State {
    RemoteState state;
    bool operator==(const State&) const = default;
};
struct Tuner {
    RemoteTuner reading;
    bool operator==(const Tuner&) const = default;
};
struct Lyrics {
    std::string text;
    bool operator==(const Lyrics&) const = default;
};
} // namespace server

using RemoteServerMessage =
    std::variant<server::Welcome, server::Denied, server::State, server::Tuner, server::Lyrics>;

// The kind's name as it travels ("hello", "chordFingering", "state", ...).
std::string_view kindName(const RemoteClientMessage& message);
std::string_view kindName(const RemoteServerMessage& message);

// A decoded message or why the line was refused.
template <class Message> struct Decoded {
    std::optional<Message> message;
    std::string error;
    explicit operator bool() const { return message.has_value(); }
};

// Containers a line may nest: the envelope, the kind's object and, inside a state, a record, its list
// and the list's entries. Deeper lines are refused before anything is built.
inline constexpr int kMaxDepth = 5;

Decoded<RemoteClientMessage> decodeClient(std::string_view line);
Decoded<RemoteServerMessage> decodeServer(std::string_view line);

// Compact JSON without the line feed; none when a number is not finite.
std::optional<std::string> encodeJSON(const RemoteClientMessage& message);
std::optional<std::string> encodeJSON(const RemoteServerMessage& message);

// Splits one connection's bytes into lines.
class LineFramer {
public:
    // An unterminated rest longer than this is thrown away.
    static constexpr std::size_t kMaxBuffer = 1'048'576;

    // The complete lines in the bytes received so far, in order, without their line feeds; empty lines
    // give nothing. A carriage return before the line feed stays.
    std::vector<std::string> append(std::string_view bytes);

    // The message's JSON and one line feed; none when it cannot be encoded.
    static std::optional<std::string> encode(const RemoteServerMessage& message);
    static std::optional<std::string> encode(const RemoteClientMessage& message);

    const std::string& buffer() const { return buffer_; }

private:
    std::string buffer_;
};

} // namespace fv::remote

// Instrument tunings: the open strings as MIDI notes, the built-in tables of guitar, bass and ukulele,
// and what the tuner derives from a tuning.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

// A closed range of frequencies in hertz; low <= high.
struct FrequencyRange {
    double low = 0;
    double high = 0;
    bool operator==(const FrequencyRange&) const = default;
};

struct Tuning {
    std::string id;         // unique within one instrument: "standard", "drop-d", ...
    std::string name;       // English display name
    std::vector<int> notes; // MIDI notes of the open strings in the instrument's string order (A4 = 69)
    bool flats = false;     // note names are written with flats

    // Listening to any note: no strings.
    static const Tuning& chromatic();

    // The band the tuner listens to: from half the lowest string's frequency (at least 25 Hz) to 1500 Hz;
    // 25..1500 Hz without strings. Low never exceeds high, however high the lowest string.
    FrequencyRange listeningRange() const;

    // The string whose note is nearest `pitch` (a fractional MIDI note); the lower index on a tie. None
    // without strings.
    std::optional<int> nearestString(double pitch) const;

    // The pitch-class names of the strings, in string order: "E A D G B E", "E♭ A♭ D♭ G♭ B♭ E♭";
    // "Any note" without strings.
    std::string summary() const;

    bool operator==(const Tuning&) const = default;
};

enum class TunerInstrument { guitar, bass, ukulele };

// Every instrument, in the tuner's order.
inline constexpr std::array<TunerInstrument, 3> kTunerInstruments = {
    TunerInstrument::guitar, TunerInstrument::bass, TunerInstrument::ukulele};

// "guitar", "bass", "ukulele": the stored form and identity of an instrument.
std::string_view rawValue(TunerInstrument instrument);
// The instrument of a raw text; none for any other text.
std::optional<TunerInstrument> tunerInstrument(std::string_view raw);

// The built-in tunings of an instrument in the tuner's order; the first is its default.
const std::vector<Tuning>& tunings(TunerInstrument instrument);
// "chromatic" for every instrument, else the first built-in tuning with that id; none otherwise.
std::optional<Tuning> tuning(TunerInstrument instrument, std::string_view id);

namespace Pitch {
// The printed name of a MIDI note: pitch-class name and octave (40 -> "E2", 61 with flats -> "D♭4",
// 0 -> "C-1").
std::string label(int note, bool flats);
// The pitch-class name with the screen's signs ("C♯" or "D♭").
std::string_view pitchClassName(int note, bool flats);
} // namespace Pitch

// JSON: {"id", "name", "notes": [MIDI notes], "flats"}, all four required. Reading throws
// nlohmann::json::exception for a missing member, a wrong type or a note outside 0..127.
void to_json(nlohmann::json& j, const Tuning& tuning);
void from_json(const nlohmann::json& j, Tuning& tuning);
// An instrument is its raw text; any other text throws.
void to_json(nlohmann::json& j, TunerInstrument instrument);
void from_json(const nlohmann::json& j, TunerInstrument& instrument);

} // namespace fv

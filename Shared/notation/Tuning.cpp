/*
 * Holds the built-in tuning tables and derives from a tuning what a tuner needs: a band of
 * frequencies, the closest string and printable names. A lookup goes from an instrument to its
 * table and then by id, with the chromatic tuning answered before any table is searched. The
 * tables and the chromatic tuning are function-local statics, built on first use and handed out by
 * reference. The JSON readers check everything before they assign, so a throw leaves the caller's
 * value as it was.
 */
#include "notation/Tuning.h"

#include "notation/Chord.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

constexpr double kLowestListened = 25.0;
constexpr double kHighestListened = 1500.0;

// Both name tables are indexed by pitch class with C at 0, so they must keep the same twelve-step
// order.
constexpr std::array<const char*, 12> kSharpNames = {"C", "C\u266F", "D", "D\u266F", "E", "F", "F\u266F",
                                                     "G", "G\u266F", "A", "A\u266F", "B"};
constexpr std::array<const char*, 12> kFlatNames = {"C", "D\u266D", "D", "E\u266D", "E", "F", "G\u266D",
                                                    "G", "A\u266D", "A", "B\u266D", "B"};

// Throws the library's own exception type, so a caller catching nlohmann::json::exception gets
// these range errors together with the missing members and wrong types raised by at() and get().
[[noreturn]] void fail(const nlohmann::json& j, const char* what) {
    throw nlohmann::json::out_of_range::create(406, what, &j);
}

} // namespace

const Tuning& Tuning::chromatic() {
    static const Tuning t{"chromatic", "Chromatic", {}, false};
    return t;
}

FrequencyRange Tuning::listeningRange() const {
    // This return also keeps min_element below from being dereferenced on an empty list.
    if (notes.empty()) return {kLowestListened, kHighestListened};
    const int lowest = *std::min_element(notes.begin(), notes.end());
    // Equal temperament, twelve steps to a doubling: the low E of a standard guitar, 40, gives
    // about 82.4 Hz and so a floor near 41.2 Hz. A five-string bass starts at 23, about 30.9 Hz,
    // whose half falls under the minimum and is raised to 25 Hz.
    const double frequency = 440.0 * std::pow(2.0, (lowest - 69.0) / 12.0);
    // A custom tuning with a very high lowest string would put the floor above the ceiling.
    const double low = std::min(std::max(kLowestListened, frequency / 2.0), kHighestListened);
    return {low, kHighestListened};
}

std::optional<int> Tuning::nearestString(double pitch) const {
    if (notes.empty()) return std::nullopt;
    int best = 0;
    double bestDistance = std::abs(notes[0] - pitch);
    for (std::size_t i = 1; i < notes.size(); ++i) {
        const double d = std::abs(notes[i] - pitch);
        // The strict comparison keeps the earlier string on a tie: in standard guitar tuning 47.5
        // lies 2.5 from both 45 and 50, and index 1 wins.
        if (d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

std::string Tuning::summary() const {
    if (notes.empty()) return "Any note";
    std::string out;
    for (int n : notes) {
        if (!out.empty()) out += ' ';
        out += Pitch::pitchClassName(n, flats);
    }
    return out;
}

std::string_view rawValue(TunerInstrument instrument) {
    switch (instrument) {
    case TunerInstrument::guitar:
        return "guitar";
    case TunerInstrument::bass:
        return "bass";
    case TunerInstrument::ukulele:
        return "ukulele";
    }
    return "guitar";
}

std::optional<TunerInstrument> tunerInstrument(std::string_view raw) {
    // Searching through rawValue keeps one spelling for both directions. The match is exact,
    // including case.
    for (TunerInstrument i : kTunerInstruments)
        if (rawValue(i) == raw) return i;
    return std::nullopt;
}

const std::vector<Tuning>& tunings(TunerInstrument instrument) {
    // Each row is id, display name, open-string notes and the flats flag. The first row is the
    // default, so order matters as well as content.
    static const std::vector<Tuning> guitar = {
        {"standard", "Standard", {40, 45, 50, 55, 59, 64}, false},
        {"drop-d", "Drop D", {38, 45, 50, 55, 59, 64}, false},
        {"half-down", "Half Step Down", {39, 44, 49, 54, 58, 63}, true},
        {"whole-down", "Whole Step Down", {38, 43, 48, 53, 57, 62}, false},
        {"drop-c", "Drop C", {36, 43, 48, 53, 57, 62}, false},
        {"double-drop-d", "Double Drop D", {38, 45, 50, 55, 59, 62}, false},
        {"dadgad", "DADGAD", {38, 45, 50, 55, 57, 62}, false},
        {"open-d", "Open D", {38, 45, 50, 54, 57, 62}, false},
        {"open-e", "Open E", {40, 47, 52, 56, 59, 64}, false},
        {"open-g", "Open G", {38, 43, 50, 55, 59, 62}, false},
        {"open-a", "Open A", {40, 45, 52, 57, 61, 64}, false},
        {"open-c", "Open C", {36, 43, 48, 55, 60, 64}, false},
        {"baritone", "Baritone (B Standard)", {35, 40, 45, 50, 54, 59}, false},
        {"seven", "7-String", {35, 40, 45, 50, 55, 59, 64}, false},
    };
    static const std::vector<Tuning> bass = {
        {"standard", "Standard", {28, 33, 38, 43}, false},
        {"drop-d", "Drop D", {26, 33, 38, 43}, false},
        {"half-down", "Half Step Down", {27, 32, 37, 42}, true},
        {"whole-down", "Whole Step Down", {26, 31, 36, 41}, false},
        {"drop-c", "Drop C", {24, 31, 36, 41}, false},
        {"five", "5-String", {23, 28, 33, 38, 43}, false},
        {"five-high-c", "5-String, High C", {28, 33, 38, 43, 48}, false},
        {"six", "6-String", {23, 28, 33, 38, 43, 48}, false},
    };
    // Ukulele strings are listed from the fourth string, so standard and D tuning are re-entrant.
    static const std::vector<Tuning> ukulele = {
        {"standard", "Standard", {67, 60, 64, 69}, false},
        {"low-g", "Low G", {55, 60, 64, 69}, false},
        {"d", "D Tuning", {69, 62, 66, 71}, false},
        {"baritone", "Baritone", {50, 55, 59, 64}, false},
    };
    switch (instrument) {
    case TunerInstrument::guitar:
        return guitar;
    case TunerInstrument::bass:
        return bass;
    case TunerInstrument::ukulele:
        return ukulele;
    }
    return guitar;
}

std::optional<Tuning> tuning(TunerInstrument instrument, std::string_view id) {
    // Tested before the tables, so a row with this id would never be reached.
    if (id == "chromatic") return Tuning::chromatic();
    for (const Tuning& t : tunings(instrument))
        if (t.id == id) return t;
    return std::nullopt;
}

std::string_view Pitch::pitchClassName(int note, bool flats) {
    return (flats ? kFlatNames : kSharpNames)[static_cast<std::size_t>(pitchClassOf(note))];
}

// Subtracting 11 before the division turns truncation into flooring: -12 gives -23 / 12 = -1 and
// octave -2, while -13 gives -24 / 12 = -2 and octave -3. Widening to long long first keeps the
// subtraction from overflowing at the lowest int.
std::string Pitch::label(int note, bool flats) {
    // Octave numbers floor, so notes below 0 still name the octave they sit in.
    const long long octave = (note >= 0 ? note / 12 : (static_cast<long long>(note) - 11) / 12) - 1;
    return std::string(pitchClassName(note, flats)) + std::to_string(octave);
}

void to_json(nlohmann::json& j, const Tuning& tuning) {
    j = nlohmann::json{
        {"id", tuning.id}, {"name", tuning.name}, {"notes", tuning.notes}, {"flats", tuning.flats}};
}

void from_json(const nlohmann::json& j, Tuning& tuning) {
    Tuning read;
    read.id = j.at("id").get<std::string>();
    read.name = j.at("name").get<std::string>();
    read.flats = j.at("flats").get<bool>();
    const nlohmann::json& notes = j.at("notes");
    // Needed because the library also lets a loop run over an object's values or a single scalar,
    // which would otherwise pass as a list of notes.
    if (!notes.is_array())
        throw nlohmann::json::type_error::create(
            302, std::string("type must be array, but is ") + notes.type_name(), &notes);
    read.notes.reserve(notes.size());
    for (const nlohmann::json& n : notes) {
        if (!n.is_number_integer())
            throw nlohmann::json::type_error::create(
                302, std::string("type must be an integer, but is ") + n.type_name(), &n);
        // MIDI notes only: anything else has no pitch the tuner or a tab could use.
        if (n.is_number_unsigned() ? n.get<std::uint64_t>() > 127
                                   : (n.get<std::int64_t>() < 0 || n.get<std::int64_t>() > 127))
            fail(n, "note must be a MIDI note 0 to 127");
        // The range was tested in the value's own 64-bit type, so the narrowing here is exact;
        // 4294967336 is refused above instead of wrapping to 40.
        read.notes.push_back(n.get<int>());
    }
    tuning = std::move(read);
}

void to_json(nlohmann::json& j, TunerInstrument instrument) {
    j = std::string(rawValue(instrument));
}

void from_json(const nlohmann::json& j, TunerInstrument& instrument) {
    // A value that is not a string already throws inside get; only unknown text reaches the
    // failure below.
    const auto found = tunerInstrument(j.get<std::string>());
    if (!found) fail(j, "not an instrument");
    instrument = *found;
}

} // namespace fv

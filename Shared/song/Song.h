// A saved song: a snapshot of the sound, the chord book, the sheet and its settings, and the backing
// track with its speed, pitch, stem levels and the sheet lines tied to it. All songs are kept together in
// one JSON array ("Songs.json").
#pragma once

#include "notation/Chord.h"
#include "song/Progression.h"
#include "song/SheetSync.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

// The level of one separated stem in a song's mix.
enum class StemLevel { full, reduced, off };

inline constexpr StemLevel kStemLevels[] = {StemLevel::full, StemLevel::reduced, StemLevel::off};

// "full", "reduced", "off"; none for any other text.
const char* stemLevelName(StemLevel level);
std::optional<StemLevel> stemLevelNamed(std::string_view name);

// Dates are kept as seconds, with fraction, since 1 January 2001 00:00:00 UTC.
using SystemTime = std::chrono::system_clock::time_point;
double secondsSince2001(SystemTime time);
SystemTime dateSince2001(double seconds);

struct Song {
    // Fields in coding order. An absent optional field stands for its neutral value, so a song that never
    // touched a setting carries no key for it.
    std::string id; // upper-case hyphenated hexadecimal UUID text, 36 characters
    std::string name;
    std::optional<std::string> presetID;
    std::map<std::string, float> values; // preset parameters by dotted key; empty: the song has no sound
    std::optional<std::string> irPath;   // only when the cabinet was set to the loaded impulse response
    std::vector<Chord> chords;
    std::map<std::string, std::vector<int>> fingerings; // by `Chord::text`: a fret per string, low first
    Progression progression;
    std::string lyrics;
    double lyricsScrollSpeed = 12;
    std::optional<std::string> trackPath;
    float trackSpeed = 1;
    std::optional<int> trackPitch;                              // absent: 0
    std::optional<std::map<std::string, StemLevel>> trackStems; // absent: every stem at full level
    std::optional<int> chordTranspose;                          // absent: 0
    std::optional<bool> rhythmScroll;                           // absent: off
    std::optional<double> rhythmBarsPerChord;                   // absent: 1
    std::optional<double> opened;                               // seconds since 2001, see secondsSince2001
    std::optional<SheetSync> sync;                              // absent: no ties

    // Over all nineteen fields; a NaN never equals anything.
    bool operator==(const Song&) const = default;

    // True for the 36-character hyphenated hexadecimal form of a UUID (8-4-4-4-12), in either case.
    static bool isValidID(std::string_view text);
};

// A song object. Reading throws nlohmann::json::exception for a missing or null required key, a wrong
// type, an integer beyond 32 bits, an identifier that is no UUID text or an unknown stem level; unknown
// keys are ignored, and the identifier is kept in upper case. Writing leaves out every absent optional
// field and never writes a number that is not finite: such a tempo, speed or scroll speed falls back to
// its default, and such an optional value or parameter value is left out.
void to_json(nlohmann::json& j, const Song& song);
void from_json(const nlohmann::json& j, Song& song);

namespace SongList {

// The whole list as "Songs.json" holds it: a pretty-printed array with the keys of every object sorted.
// Never fails: text that is not UTF-8 is written with replacement characters.
std::string encode(const std::vector<Song>& songs);

// The list in a "Songs.json" text, or none when any part of it is unreadable; `why` receives the reason.
std::optional<std::vector<Song>> decode(std::string_view json, std::string* why = nullptr);

} // namespace SongList

} // namespace fv

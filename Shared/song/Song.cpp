/*
 * Converts songs to and from JSON, one at a time and as the whole saved list, with the small text
 * and date helpers this needs. SongList::encode runs to_json over each song and SongList::decode
 * runs from_json over each array item, so the two conversions must agree on keys, types and which
 * fields may be absent. Reading is strict and reports trouble by throwing the JSON library's
 * exceptions, which decode turns into an empty result with a reason. Writing is lenient: it
 * replaces or leaves out what could not be read back.
 */
#include "song/Song.h"

#include "song/JsonFields.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace fv {
namespace {

constexpr std::chrono::sys_days kReferenceDay{std::chrono::year{2001} / std::chrono::January / 1};

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Changes ASCII letters only, whatever the locale, which covers every letter an accepted
// identifier can hold.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace

const char* stemLevelName(StemLevel level) {
    switch (level) {
    case StemLevel::full:
        return "full";
    case StemLevel::reduced:
        return "reduced";
    case StemLevel::off:
        return "off";
    }
    // Reached only by a value that is none of the enumerators.
    return "full";
}

std::optional<StemLevel> stemLevelNamed(std::string_view name) {
    // Compares with the texts stemLevelName writes, so both directions share one spelling. A new
    // level must also be added to kStemLevels, or it would be written but not recognised when
    // read.
    for (const StemLevel level : kStemLevels)
        if (name == stemLevelName(level)) return level;
    return std::nullopt;
}

double secondsSince2001(SystemTime time) {
    // Negative for a date before 2001; noon UTC on 1 January 2001 gives 43200.
    return std::chrono::duration<double>(time - SystemTime(kReferenceDay)).count();
}

SystemTime dateSince2001(double seconds) {
    // The cast cuts the value to whole clock ticks, so a date can come back slightly off after a
    // round trip. The seconds must be finite and within the clock's range, because they become an
    // integer count.
    return SystemTime(kReferenceDay) +
           std::chrono::duration_cast<SystemTime::duration>(std::chrono::duration<double>(seconds));
}

bool Song::isValidID(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits with one hyphen between them put the hyphens at 8, 8
        // + 1 + 4 = 13, 18 and 23.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != '-' : !isHex(text[i])) return false;
    }
    return true;
}

void to_json(nlohmann::json& j, const Song& s) {
    const Song defaults;
    auto finiteOr = [](double v, double fallback) { return std::isfinite(v) ? v : fallback; };

    j = nlohmann::json::object();
    j["id"] = upper(s.id);
    j["name"] = s.name;
    if (s.presetID) j["presetID"] = *s.presetID;
    nlohmann::json values = nlohmann::json::object();
    // The JSON library would write a NaN or infinity as null, which is no number when read back,
    // and one bad value makes decode refuse the whole list.
    for (const auto& [key, value] : s.values)
        if (std::isfinite(value)) values[key] = jsonfields::widened(value);
    j["values"] = std::move(values);
    if (s.irPath) j["irPath"] = *s.irPath;
    // Created as an array up front so that a song without chords still writes the key, which
    // from_json requires; values and fingerings start as empty objects for the same reason.
    nlohmann::json chords = nlohmann::json::array();
    for (const Chord& c : s.chords)
        chords.push_back(c);
    j["chords"] = std::move(chords);
    nlohmann::json fingerings = nlohmann::json::object();
    for (const auto& [key, frets] : s.fingerings)
        fingerings[key] = frets;
    j["fingerings"] = std::move(fingerings);
    j["progression"] = s.progression;
    j["lyrics"] = s.lyrics;
    j["lyricsScrollSpeed"] = finiteOr(s.lyricsScrollSpeed, defaults.lyricsScrollSpeed);
    if (s.trackPath) j["trackPath"] = *s.trackPath;
    j["trackSpeed"] = jsonfields::widened(std::isfinite(s.trackSpeed) ? s.trackSpeed : defaults.trackSpeed);
    if (s.trackPitch) j["trackPitch"] = *s.trackPitch;
    // A present but empty map is written as an empty object and read back as an empty map, so it
    // stays distinct from an absent one.
    if (s.trackStems) {
        nlohmann::json stems = nlohmann::json::object();
        for (const auto& [stem, level] : *s.trackStems)
            stems[stem] = stemLevelName(level);
        j["trackStems"] = std::move(stems);
    }
    if (s.chordTranspose) j["chordTranspose"] = *s.chordTranspose;
    if (s.rhythmScroll) j["rhythmScroll"] = *s.rhythmScroll;
    if (s.rhythmBarsPerChord && std::isfinite(*s.rhythmBarsPerChord))
        j["rhythmBarsPerChord"] = *s.rhythmBarsPerChord;
    if (s.opened && std::isfinite(*s.opened)) j["opened"] = *s.opened;
    if (s.sync) j["sync"] = *s.sync;
}

void from_json(const nlohmann::json& j, Song& song) {
    namespace f = jsonfields;
    // Filled separately and moved into the target only at the end, so a throw halfway leaves the
    // caller's song as it was.
    Song s;
    const nlohmann::json& id = f::required(j, "id");
    s.id = f::string(id);
    // Thrown as one of the library's own exception types because decode catches only those.
    if (!Song::isValidID(s.id)) throw nlohmann::json::other_error::create(501, "the id is no UUID", &id);
    s.id = upper(s.id);
    s.name = f::string(f::required(j, "name"));
    if (const auto* v = f::optional(j, "presetID")) s.presetID = f::string(*v);

    const nlohmann::json& values = f::required(j, "values");
    f::expectObject(values);
    for (const auto& [key, value] : values.items())
        s.values.emplace(key, f::float32(value));
    if (const auto* v = f::optional(j, "irPath")) s.irPath = f::string(*v);

    const nlohmann::json& chords = f::required(j, "chords");
    f::expectArray(chords);
    s.chords.reserve(chords.size());
    for (const auto& c : chords) {
        f::expectObject(c);
        s.chords.push_back(c.get<Chord>());
    }

    const nlohmann::json& fingerings = f::required(j, "fingerings");
    f::expectObject(fingerings);
    for (const auto& [key, frets] : fingerings.items()) {
        f::expectArray(frets);
        std::vector<int> list;
        list.reserve(frets.size());
        for (const auto& fret : frets)
            list.push_back(f::int32(fret));
        s.fingerings.emplace(key, std::move(list));
    }

    const nlohmann::json& progression = f::required(j, "progression");
    f::expectObject(progression);
    s.progression = progression.get<Progression>();
    s.lyrics = f::string(f::required(j, "lyrics"));
    s.lyricsScrollSpeed = f::number(f::required(j, "lyricsScrollSpeed"));
    if (const auto* v = f::optional(j, "trackPath")) s.trackPath = f::string(*v);
    s.trackSpeed = f::float32(f::required(j, "trackSpeed"));
    if (const auto* v = f::optional(j, "trackPitch")) s.trackPitch = f::int32(*v);
    if (const auto* stems = f::optional(j, "trackStems")) {
        f::expectObject(*stems);
        std::map<std::string, StemLevel> levels;
        for (const auto& [stem, value] : stems->items()) {
            const auto level = stemLevelNamed(f::string(value));
            if (!level) throw nlohmann::json::other_error::create(501, "unknown stem level", &value);
            levels.emplace(stem, *level);
        }
        s.trackStems = std::move(levels);
    }
    if (const auto* v = f::optional(j, "chordTranspose")) s.chordTranspose = f::int32(*v);
    if (const auto* v = f::optional(j, "rhythmScroll")) s.rhythmScroll = f::boolean(*v);
    if (const auto* v = f::optional(j, "rhythmBarsPerChord")) s.rhythmBarsPerChord = f::number(*v);
    if (const auto* v = f::optional(j, "opened")) s.opened = f::number(*v);
    if (const auto* v = f::optional(j, "sync")) {
        f::expectObject(*v);
        s.sync = v->get<SheetSync>();
    }
    song = std::move(s);
}

namespace SongList {

std::string encode(const std::vector<Song>& songs) {
    nlohmann::json list = nlohmann::json::array();
    for (const Song& s : songs)
        list.push_back(s);
    // Indents by two spaces and leaves non-ASCII characters as UTF-8 rather than escapes. The
    // replace handler matters because the default one throws on invalid UTF-8.
    return list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::vector<Song>> decode(std::string_view json, std::string* why) {
    try {
        const nlohmann::json list = nlohmann::json::parse(json);
        jsonfields::expectArray(list);
        std::vector<Song> songs;
        songs.reserve(list.size());
        // All or nothing: one bad song discards those already read. An empty array is a valid
        // empty list, not a failure.
        for (const auto& item : list) {
            jsonfields::expectObject(item);
            songs.push_back(item.get<Song>());
        }
        return songs;
    } catch (const nlohmann::json::exception& e) {
        if (why) *why = e.what();
        return std::nullopt;
    }
}

} // namespace SongList
} // namespace fv

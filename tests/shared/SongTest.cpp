/*
 * Checks how a list of songs is written to JSON text and read back. Two sample songs, one nearly
 * empty and one richly filled, go through encode and decode; the strict reading tests swap or
 * remove one member of the filled song before decoding. Writing is forgiving, as numbers that are
 * not finite and broken UTF-8 are replaced or left out, while reading returns no list at all if
 * one required or typed value is wrong. The text must also be stable, with sorted keys, so that
 * saving unchanged songs gives the same bytes.
 */
#include "song/Song.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using fv::Song;
namespace SongList = fv::SongList;

// In upper case, the form in which ids come back from decoding.
constexpr const char* kID = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

// Leaves all but the id and the name at their defaults, so the optional fields are unset.
Song blankSong() {
    Song s;
    s.id = kID;
    s.name = "Blank";
    return s;
}

// Uses values unlike the defaults, so that a field lost on the way shows up as a difference. The
// quotation marks in the name need escaping in JSON.
Song fullSong() {
    Song s = blankSong();
    s.name = "Wish \"you\" were / here";
    s.presetID = "factory:clean";
    // 0.1f has no exact binary form; widened to double it would print as 0.10000000149..., which
    // the round trip test rules out.
    s.values = {{"input.gain", 0.1f}, {"amp.model", 2}};
    s.irPath = "/irs/room.wav";
    s.chords = {*fv::Chord::parse("G"), *fv::Chord::parse("D/F#")};
    s.fingerings = {{"G", {3, 2, 0, 0, 0, 3}}};
    s.progression.text = "G | D/F#";
    s.progression.bpm = 96.5;
    s.progression.barTimes = std::vector<double>{1.5, 3.25};
    s.progression.barTrack = "/music/t.mp3";
    s.lyrics = "[G]So you [D/F#]think\n";
    s.lyricsScrollSpeed = 20;
    s.trackPath = "/music/t.mp3";
    s.trackSpeed = 0.85f;
    s.trackPitch = -2;
    s.trackStems = std::map<std::string, fv::StemLevel>{{"vocals", fv::StemLevel::reduced},
                                                        {"drums", fv::StemLevel::off}};
    s.chordTranspose = 3;
    s.rhythmScroll = true;
    s.rhythmBarsPerChord = 2;
    s.opened = 756'000'000.25;
    fv::SheetSync sync;
    sync.track = "/music/t.mp3";
    sync.place(0, "So you think", 12.5, fv::SyncAnchor::Source::tapped);
    s.sync = sync;
    return s;
}

TEST(SongJson, AbsentOptionalFieldsWriteNoKey) {
    // Parsing into the plain json type sorts the keys, so the list of progression keys below
    // checks which keys exist, not the order they were written in.
    const nlohmann::json j = nlohmann::json::parse(SongList::encode({blankSong()}));
    ASSERT_EQ(j.size(), 1u);
    for (const char* key : {"presetID", "irPath", "trackPath", "trackPitch", "trackStems", "chordTranspose",
                            "rhythmScroll", "rhythmBarsPerChord", "opened", "sync"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(j[0].contains(key));
    }
    std::vector<std::string> keys;
    for (const auto& [key, value] : j[0]["progression"].items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"beatsPerBar", "bpm", "click", "text"}));
    // Decode returns an optional, and comparing it directly with a list also fails when nothing
    // could be read.
    EXPECT_EQ(SongList::decode(SongList::encode({blankSong()})), std::vector<Song>{blankSong()});
}

TEST(SongJson, EveryFieldRoundTripsAndTheFileIsStable) {
    const std::vector<Song> songs = {fullSong(), blankSong()};
    const std::string once = SongList::encode(songs);
    const auto back = SongList::decode(once);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, songs);
    // Loading and saving again must not alter the text, which also rules out small changes to
    // floats on each pass.
    EXPECT_EQ(SongList::encode(*back), once);
    EXPECT_EQ(SongList::encode(songs), once);
    // Floats are written in their shortest form.
    EXPECT_NE(once.find("\"input.gain\": 0.1\n"), std::string::npos) << once;
    EXPECT_NE(once.find("\"trackSpeed\": 0.85"), std::string::npos) << once;
    // An empty list has no line break or space inside.
    EXPECT_EQ(SongList::encode({}), "[]");
}

TEST(SongJson, KeysAreSortedAndPrettyPrinted) {
    const std::string text = SongList::encode({fullSong()});
    EXPECT_NE(text.find('\n'), std::string::npos);
    const auto order = {"\"chordTranspose\"",
                        "\"chords\"",
                        "\"fingerings\"",
                        "\"id\"",
                        "\"irPath\"",
                        "\"lyrics\"",
                        "\"lyricsScrollSpeed\"",
                        "\"name\"",
                        "\"opened\"",
                        "\"presetID\"",
                        "\"progression\"",
                        "\"rhythmBarsPerChord\"",
                        "\"rhythmScroll\"",
                        "\"sync\"",
                        "\"trackPath\"",
                        "\"trackPitch\"",
                        "\"trackSpeed\"",
                        "\"trackStems\"",
                        "\"values\""};
    std::size_t last = 0;
    for (const char* key : order) {
        // A song's own keys are indented by four spaces and nested ones by more, so "text" or
        // "track" further in cannot match. The closing quote in the key keeps "lyrics" apart from
        // "lyricsScrollSpeed".
        const std::size_t at = text.find(std::string("\n  ") + "  " + key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
}

// A song object as text with one member replaced (or, with a null value, removed).
std::string withMember(const std::string& key, const nlohmann::json& value) {
    // Starting from a song that decodes well means that a refusal can come only from the changed
    // member.
    nlohmann::json list = nlohmann::json::parse(SongList::encode({fullSong()}));
    // Removal is asked for with a discarded value. A JSON null is stored as it is, since null and
    // a missing key are separate cases.
    if (value.is_discarded())
        list[0].erase(key);
    else
        list[0][key] = value;
    return list.dump();
}

TEST(SongJson, StrictReading) {
    const nlohmann::json removed(nlohmann::json::value_t::discarded);
    struct Case {
        const char* name;
        std::string text;
        bool readable;
    };
    nlohmann::json badBar = nlohmann::json::parse(R"({"text":"G","bpm":90,"beatsPerBar":4})");
    // Required fields refuse both null and absence, while an optional one accepts null as unset.
    // Numbers are not rounded or narrowed: 2.5 is no pitch, and 1e300 fits a double but not a
    // float. The two bad ids are one digit short and of the right length with a G, which is no hex
    // digit.
    const Case cases[] = {
        {"missing lyricsScrollSpeed", withMember("lyricsScrollSpeed", removed), false},
        {"null lyrics", withMember("lyrics", nullptr), false},
        {"missing values", withMember("values", removed), false},
        {"stem level half", withMember("trackStems", {{"vocals", "half"}}), false},
        {"id that is no UUID", withMember("id", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F"), false},
        {"id with a stray letter", withMember("id", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG"), false},
        {"name as a number", withMember("name", 3), false},
        {"pitch as a float", withMember("trackPitch", 2.5), false},
        {"pitch beyond 32 bits", withMember("trackPitch", 4294967296LL), false},
        {"a fret beyond 32 bits", withMember("fingerings", {{"G", {3, 5000000000LL}}}), false},
        {"a value beyond a float", withMember("values", {{"input.gain", 1e300}}), false},
        {"progression without click", withMember("progression", badBar), false},
        {"an unknown key", withMember("color", "blue"), true},
        {"a null optional key", withMember("trackPitch", nullptr), true},
        {"a string date", withMember("opened", "2001-01-01T00:00:00Z"), false},
        {"sync with an unknown source",
         withMember("sync", nlohmann::json::parse(R"({"track":"/t","anchors":[{"line":1,"text":"x","time":3,
                                                   "source":"guessed"}],"suggestions":[]})")),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        // The reason is printed when a case goes the wrong way; the calls below show that asking
        // for it is optional.
        EXPECT_EQ(SongList::decode(c.text, &why).has_value(), c.readable) << why;
    }
    // The top level must be a list and its members objects. Broken JSON gives an empty result as
    // well, not an exception.
    EXPECT_FALSE(SongList::decode("{}"));
    EXPECT_FALSE(SongList::decode("[1]"));
    EXPECT_FALSE(SongList::decode("[{"));
}

TEST(SongJson, ValuesAsStored) {
    const auto stems = SongList::decode(withMember("trackStems", {{"vocals", "reduced"}}));
    ASSERT_TRUE(stems);
    // Stems that are not named are not filled in; the map holds what was stored.
    EXPECT_EQ((*stems)[0].trackStems,
              (std::map<std::string, fv::StemLevel>{{"vocals", fv::StemLevel::reduced}}));

    const auto lower = SongList::decode(withMember("id", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"));
    ASSERT_TRUE(lower);
    // The lower-case id is brought to upper case, so the same id in either case compares equal
    // after reading.
    EXPECT_EQ((*lower)[0].id, kID);

    // Zero is a real date and must not be taken for unset. A whole number is accepted where a
    // double is kept.
    const auto opened = SongList::decode(withMember("opened", 0));
    ASSERT_TRUE(opened);
    using namespace std::chrono;
    EXPECT_EQ(fv::dateSince2001(*(*opened)[0].opened), sys_days{year{2001} / January / 1});
    // One and a half days: 86,400 + 43,200 = 129,600 seconds.
    EXPECT_EQ(fv::secondsSince2001(sys_days{year{2001} / January / 2} + hours{12}), 129600.0);
}

TEST(SongJson, EqualityCoversEveryField) {
    Song a = fullSong();
    Song b = a;
    EXPECT_EQ(a, b);
    b.opened = *a.opened + 1;
    EXPECT_NE(a, b);
    b = a;
    // Changes a value deep inside the optional sync, so the comparison has to go through its
    // contents and not just its presence.
    b.sync->anchors.front().time += 1;
    EXPECT_NE(a, b);
    b = a;
    b.progression.bpm = std::numeric_limits<double>::quiet_NaN();
    // NaN differs from itself, so a song holding one never equals its own copy. That is why the
    // next test looks at single fields instead of whole songs.
    EXPECT_NE(b, b);
}

TEST(SongJson, NonFiniteNumbersFallBackWhenWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Song s = fullSong();
    // Plain fields return to their defaults (90, 12 and 1) and optional ones become unset. One
    // infinite bar time drops the whole list, since leaving out a single entry would shift the
    // bars after it.
    s.progression.bpm = nan;
    s.progression.barTimes = std::vector<double>{1, std::numeric_limits<double>::infinity()};
    s.lyricsScrollSpeed = nan;
    s.trackSpeed = std::numeric_limits<float>::infinity();
    s.rhythmBarsPerChord = nan;
    s.opened = nan;
    s.values["amp.gain"] = std::numeric_limits<float>::quiet_NaN();
    const auto back = SongList::decode(SongList::encode({s, blankSong()}));
    ASSERT_TRUE(back);
    // The second song shows that one bad song does not cost the rest of the list.
    ASSERT_EQ(back->size(), 2u);
    const Song& read = (*back)[0];
    EXPECT_EQ(read.progression.bpm, 90);
    EXPECT_EQ(read.progression.barTimes, std::nullopt);
    EXPECT_EQ(read.lyricsScrollSpeed, 12);
    EXPECT_EQ(read.trackSpeed, 1);
    EXPECT_EQ(read.rhythmBarsPerChord, std::nullopt);
    EXPECT_EQ(read.opened, std::nullopt);
    EXPECT_FALSE(read.values.contains("amp.gain"));
    // Only the bad entry leaves the map; "input.gain" and "amp.model" stay.
    EXPECT_EQ(read.values.size(), 2u);
}

TEST(SongJson, TextThatIsNotUtf8IsStillWritten) {
    Song s = blankSong();
    // The byte 0xFF cannot occur in UTF-8, and the JSON library throws on it by default. It comes
    // back as the three bytes of the replacement character U+FFFD, with the text around it kept.
    s.name = "bad \xff byte";
    const std::string text = SongList::encode({s});
    const auto back = SongList::decode(text);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0].name, "bad \xEF\xBF\xBD byte");
}

} // namespace

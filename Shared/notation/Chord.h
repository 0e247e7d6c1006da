// Notes as musicians spell them and chords as root, quality suffix and slash bass.
//
// Pitch classes are 0..11 with C = 0. Stored and exchanged texts write chords with "#" and "b"
// (`Chord::text`), the screen with "♯" and "♭" (`Chord::display`). A chord whose quality is in the table is
// always held under its canonical suffix, so `Chord::text` is a stable key for a chord.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fv {

struct ChordQuality;
struct Voicing;

// x reduced to 0..11, for any x (negative ones included).
constexpr int pitchClassOf(long long x) {
    const int r = static_cast<int>(x % 12);
    return r < 0 ? r + 12 : r;
}

// A note as a letter with sharps or flats: A♯ and B♭ are different notes of one pitch class.
struct NoteName {
    int letter = 0;     // 0..6: C, D, E, F, G, A, B
    int accidental = 0; // sharps when positive, flats when negative, 0 for a natural

    // The letter names and their pitch classes, indexed by letter.
    static constexpr std::array<const char*, 7> letters = {"C", "D", "E", "F", "G", "A", "B"};
    static constexpr std::array<int, 7> letterPitch = {0, 2, 4, 5, 7, 9, 11};

    // The largest number of sharps or flats a stored note may carry (a double sharp or flat). Nothing in
    // the system spells more; JSON naming more is rejected.
    static constexpr int kMaxAccidental = 2;

    NoteName() = default;
    constexpr NoteName(int letter, int accidental) : letter(letter), accidental(accidental) {}

    // The plainest name of a pitch class (taken mod 12): a natural when there is one, else the sharp
    // (C♯, D♯, F♯, G♯, A♯) or, with `flats`, the flat (D♭, E♭, G♭, A♭, B♭).
    static NoteName fromPitchClass(int pitchClass, bool flats);

    // The names of pitch classes 0..11 in order.
    static std::array<NoteName, 12> chromatic(bool flats);

    // The note written at the start of `text` and how many characters it took: a letter A..G in either
    // case, then at most one "#", "♯", "b" or "♭". "bb" is B♭, "Cb" is C♭, "C##" reads as C♯ (2 chars).
    static std::optional<std::pair<NoteName, std::size_t>> parsePrefix(std::string_view text);

    // True when letter is 0..6 and the accidental is within kMaxAccidental.
    bool isValid() const;

    // (letter pitch + accidental) mod 12. A letter outside 0..6 is taken mod 7, so a hand-built note
    // never reads past the letter table.
    int pitchClass() const;

    // The letter's name ("C".."B"), the letter taken mod 7.
    const char* letterName() const;

    // The note moved by `semitones`, named from its new pitch class: with flats when `flats` is true,
    // with sharps when false; without a preference the note's own sign decides, and a natural gives a
    // flat only for E♭, A♭ and B♭. A multiple of 12 returns the note unchanged.
    NoteName transposed(long long semitones, std::optional<bool> flats = std::nullopt) const;

    // The note in ASCII ("C#", "Bb", "F##") and with the screen's signs ("C♯", "B♭").
    std::string text() const;
    std::string display() const;

    bool operator==(const NoteName&) const = default;
};

// A chord: root, quality suffix and optional slash bass.
struct Chord {
    NoteName root;
    // The canonical suffix of the quality when it is in the table; otherwise the suffix as written, with
    // "♯" turned into "#" and "♭" into "b".
    std::string suffix;
    std::optional<NoteName> bass; // absent in root position

    // Open strings of the guitar the fingering search assumes (standard tuning, low E first).
    static constexpr std::array<int, 6> tuning = {40, 45, 50, 55, 59, 64};

    // Reads a chord name such as "C#m7b5/G#", " am7 ", "Cmaj7", "CΔ", "C(add9)". Only a text that does not
    // start (after trimming) with a letter A..G is refused; an unknown suffix is kept as written.
    static std::optional<Chord> parse(std::string_view text);

    // A suffix reduced to the form `ChordQuality::lookup` takes: ASCII signs, no spaces, brackets or
    // commas, lower case, and the usual spellings ("M7", "min", "-", "Δ", "ø", "°", "+") rewritten.
    static std::string normalize(std::string_view suffix);

    // The quality of the suffix, or null when the table does not know it.
    const ChordQuality* quality() const;

    // "C#m7b5/G#": the plain name with "#" and "b".
    std::string text() const;
    // "C♯m7♭5/G♯": the name for the screen; every "#" and "b" of the suffix becomes "♯" and "♭".
    std::string display() const;

    // The chord tones, spelled from the root (C7: C E G B♭; Cdim7: C E♭ G♭ A); with a bass, the bass comes
    // first and tones of its pitch class are dropped (C/E: E C G). Empty for an unknown suffix.
    std::vector<NoteName> notes() const;

    // The interval names of the quality joined by spaces ("1 ♭3 ♭5 ♭7"); empty for an unknown suffix.
    std::string formula() const;

    // At most `limit` playable guitar fingerings, best first (see Voicing.h). Callers ask for 60.
    std::vector<Voicing> voicings(int limit) const;

    bool operator==(const Chord&) const = default;
};

// JSON: a note is {"letter": 0..6, "accidental": n}; a chord is {"root": note, "suffix": text, "bass":
// note} with "bass" written only when present (absent or null read as none; other members ignored).
// Reading throws nlohmann::json::exception for a missing member, a wrong type, a letter outside 0..6 or
// an accidental beyond kMaxAccidental.
void to_json(nlohmann::json& j, const NoteName& note);
void from_json(const nlohmann::json& j, NoteName& note);
void to_json(nlohmann::json& j, const Chord& chord);
void from_json(const nlohmann::json& j, Chord& chord);

} // namespace fv

template <> struct std::hash<fv::NoteName> { std::size_t operator()(const fv::NoteName& n) const noexcept; };
template <> struct std::hash<fv::Chord> { std::size_t operator()(const fv::Chord& c) const noexcept; };

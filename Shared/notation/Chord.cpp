/*
 * Chord names are read into a root, a quality suffix and an optional bass, and written back as
 * text, spelled tones, an interval formula or JSON. Parsing takes the root from the front, looks
 * for the slash from the back and treats what lies between as the suffix. Chord::normalize reduces
 * that suffix to the key ChordQuality::lookup expects. A chord keeps no pointer to its quality:
 * notes and formula look it up again from the suffix through quality() and walk its intervals.
 */
#include "notation/Chord.h"

#include "notation/ChordQuality.h"
#include "notation/HashCombine.h"
#include "text/Text.h"

#include <nlohmann/json.hpp>

#include <climits>

namespace fv {
namespace {

// The % operator keeps the sign of x, so -1 gives -1 and is lifted to 6. The result is a valid
// index into the letter tables for every int.
constexpr int mod7(int x) {
    const int r = x % 7;
    return r < 0 ? r + 7 : r;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    // An empty pattern would match at every position and the loop would not end.
    if (from.empty()) return;
    std::size_t at = s.find(from);
    while (at != std::string::npos) {
        s.replace(at, from.size(), to);
        // The search resumes behind the inserted text, so a replacement that contains the pattern
        // is not replaced again.
        at = s.find(from, at + to.size());
    }
}

// The letter a character names when upper-cased ("a" and "A" are 5), or -1.
int letterOf(std::string_view character) {
    // One-byte characters skip text::toUpper because the next line raises a..z by hand.
    std::string upper = character.size() == 1 ? std::string(character) : text::toUpper(character);
    if (upper.size() == 1 && upper[0] >= 'a' && upper[0] <= 'z') upper[0] = static_cast<char>(upper[0] - 32);
    for (int i = 0; i < 7; ++i)
        if (upper == NoteName::letters[static_cast<std::size_t>(i)]) return i;
    return -1;
}

// The note starting at character `at` of `chars` and how many characters it used.
template <class Characters>
std::optional<std::pair<NoteName, std::size_t>> noteAt(const Characters& chars, std::size_t at) {
    if (at >= chars.size()) return std::nullopt;
    const int letter = letterOf(chars[at]);
    if (letter < 0) return std::nullopt;
    if (at + 1 < chars.size()) {
        const std::string_view sign = chars[at + 1];
        // One sign at most is consumed. In "C##" the note takes 2 characters and the second "#" is
        // left to the caller.
        if (sign == "#" || sign == "\u266F") return std::pair{NoteName(letter, 1), std::size_t{2}};
        if (sign == "b" || sign == "\u266D") return std::pair{NoteName(letter, -1), std::size_t{2}};
    }
    return std::pair{NoteName(letter, 0), std::size_t{1}};
}

std::string writeNote(const NoteName& n, std::string_view sharp, std::string_view flat) {
    std::string out = n.letterName();
    // Widened so that negating the smallest int cannot overflow.
    const long long acc = n.accidental;
    const std::string_view sign = acc > 0 ? sharp : flat;
    for (long long i = 0; i < (acc < 0 ? -acc : acc); ++i)
        out += sign;
    return out;
}

// Letter steps above the root at which an interval is spelled.
int degreeOf(int interval) {
    // Intervals are semitones, and those above 12 belong to the second octave: 14 is a ninth and
    // lands one letter up, just like 2. The semitone count alone picks the letter, so 6 and 8 are
    // spelled as altered fifths and 9 as a sixth, even in a diminished seventh chord. That is why
    // Cdim7 ends on A.
    switch (interval) {
    case 0:
        return 0;
    case 1:
    case 2:
        return 1;
    case 3:
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
    case 7:
    case 8:
        return 4;
    case 9:
        return 5;
    case 13:
    case 14:
    case 15:
        return 1;
    case 17:
    case 18:
        return 3;
    case 20:
    case 21:
        return 5;
    default:
        // The sevenths, 10 and 11, arrive here.
        return 6;
    }
}

const char* intervalName(int interval) {
    switch (interval) {
    case 0:
        return "1";
    case 2:
        return "2";
    case 3:
        return "\u266D3";
    case 4:
        return "3";
    case 5:
        return "4";
    case 6:
        return "\u266D5";
    case 7:
        return "5";
    case 8:
        return "\u266F5";
    case 9:
        return "6";
    case 10:
        return "\u266D7";
    case 11:
        return "7";
    case 13:
        return "\u266D9";
    case 14:
        return "9";
    case 15:
        return "\u266F9";
    case 17:
        return "11";
    case 18:
        return "\u266F11";
    case 20:
        return "\u266D13";
    case 21:
        return "13";
    default:
        return "?";
    }
}

int readInt(const nlohmann::json& v) {
    // Floating-point values are refused even when whole, so 2.0 is a type error.
    if (!v.is_number_integer())
        throw nlohmann::json::type_error::create(
            302, std::string("type must be an integer, but is ") + v.type_name(), &v);
    // Unsigned values are tested in their own type, since one above the int64 range would wrap if
    // read as signed and could pass the check below.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX))
            throw nlohmann::json::out_of_range::create(406, "integer out of range", &v);
        return static_cast<int>(u);
    }
    const auto i = v.get<std::int64_t>();
    if (i < INT_MIN || i > INT_MAX)
        throw nlohmann::json::out_of_range::create(406, "integer out of range", &v);
    return static_cast<int>(i);
}

} // namespace

// ---- NoteName

NoteName NoteName::fromPitchClass(int pitchClass, bool flats) {
    const int p = pitchClassOf(pitchClass);
    for (int l = 0; l < 7; ++l)
        if (letterPitch[static_cast<std::size_t>(l)] == p) return {l, 0};
    // A black key is named from the white key beside it. Pitch class 10 becomes B flat from 11
    // with flats, and A sharp from 9 without.
    const int neighbour = flats ? p + 1 : p - 1; // never a boundary: 0 and 11 are naturals
    for (int l = 0; l < 7; ++l)
        if (letterPitch[static_cast<std::size_t>(l)] == neighbour) return {l, flats ? -1 : 1};
    return {0, 0}; // unreachable: every black key neighbours a white one
}

std::array<NoteName, 12> NoteName::chromatic(bool flats) {
    std::array<NoteName, 12> out;
    for (int p = 0; p < 12; ++p)
        out[static_cast<std::size_t>(p)] = fromPitchClass(p, flats);
    return out;
}

std::optional<std::pair<NoteName, std::size_t>> NoteName::parsePrefix(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Only the first two characters matter; cut long texts short before splitting them.
    std::size_t cut = std::min<std::size_t>(text.size(), 64);
    const text::CharacterViews chars(text.substr(0, cut));
    return noteAt(chars, 0);
}

bool NoteName::isValid() const {
    return letter >= 0 && letter <= 6 && accidental >= -kMaxAccidental && accidental <= kMaxAccidental;
}

int NoteName::pitchClass() const {
    // The sum is formed in long long so that an extreme accidental cannot overflow. C flat gives 0
    // - 1 = -1, which wraps to 11.
    return pitchClassOf(static_cast<long long>(letterPitch[static_cast<std::size_t>(mod7(letter))]) +
                        accidental);
}

const char* NoteName::letterName() const {
    return letters[static_cast<std::size_t>(mod7(letter))];
}

std::string NoteName::text() const {
    return writeNote(*this, "#", "b");
}
std::string NoteName::display() const {
    return writeNote(*this, "\u266F", "\u266D");
}

// ---- Chord

std::optional<Chord> Chord::parse(std::string_view input) {
    const text::CharacterViews chars(text::trimBlanksAndLineBreaks(input));
    const auto root = noteAt(chars, 0);
    if (!root) return std::nullopt;

    Chord chord;
    chord.root = root->first;
    std::size_t restEnd = chars.size();
    const std::size_t restBegin = root->second;
    // Only the last slash is tried as the start of a bass. In "C6/9" the text after it is no note,
    // so the slash stays in the suffix "6/9"; in "C6/9/E" the bass is E and the suffix is still
    // "6/9".
    for (std::size_t k = restEnd; k > restBegin; --k) {
        if (chars[k - 1] != "/") continue;
        const std::string_view after = text::trimBlanks(chars.slice(k, restEnd));
        const text::CharacterViews afterChars(after);
        const auto bass = noteAt(afterChars, 0);
        // The note must fill everything after the slash. In "C/add9" the "a" alone would read as
        // A, but it uses 1 of 4 characters, so the whole text remains suffix.
        if (bass && bass->second == afterChars.size()) {
            chord.bass = bass->first;
            restEnd = k - 1;
        }
        break;
    }

    const std::string_view rest = text::trimBlanks(chars.slice(restBegin, restEnd));
    if (const ChordQuality* q = ChordQuality::lookup(normalize(rest))) {
        // Different spellings meet here: "Cmin7" and "C-7" are both stored with the suffix "m7".
        chord.suffix = q->suffix;
    } else {
        chord.suffix = rest;
        replaceAll(chord.suffix, "\u266F", "#");
        replaceAll(chord.suffix, "\u266D", "b");
    }
    return chord;
}

std::string Chord::normalize(std::string_view suffix) {
    std::string s(suffix);
    replaceAll(s, "\u266F", "#");
    replaceAll(s, "\u266D", "b");
    std::erase_if(s, [](char c) { return c == ' ' || c == '(' || c == ')' || c == ','; });

    // This has to run before lower-casing, because the capital is all that tells "M7" (major) from
    // "m7" (minor). "Maj7" and "Min7" are left alone, as their letters already say which is meant.
    if (!s.empty() && s[0] == 'M') {
        const std::string lower = text::toLower(s);
        if (!lower.starts_with("ma") && !lower.starts_with("mi")) s.replace(0, 1, "maj");
    }
    s = text::toLower(s);

    static const char* const replacements[][2] = {
        {"major", "maj"},    {"minor", "m"},      {"min", "m"},       {"\u03947", "maj7"},
        {"\u03B47", "maj7"}, {"\u0394", "maj7"},  {"\u03B4", "maj7"}, {"\u00F87", "m7b5"},
        {"\u00F8", "m7b5"},  {"\u00B07", "dim7"}, {"\u00B0", "dim"},
    };
    for (const auto& [from, to] : replacements)
        replaceAll(s, from, to);

    // Catches the short form left over after the table: "mi7" becomes "m7".
    if (s.starts_with("mi")) s.replace(0, 2, "m");
    if (s.starts_with("-")) s.replace(0, 1, "m");
    // "+7" becomes "aug7", which the alias table knows. A lone "+" is kept because it is an alias
    // itself.
    if (s.starts_with("+") && text::count(s) > 1) s.replace(0, 1, "aug");
    // A major sixth is listed without "maj": "maj6" becomes "6", and "maj69" becomes "69", an
    // alias of "6/9".
    if (s == "maj6" || s == "maj6/9" || s == "maj69") s.erase(0, 3);
    return s;
}

const ChordQuality* Chord::quality() const {
    // Stored suffixes need normalizing too, since the lookup keys are lower case: "mMaj7" is found
    // as "mmaj7".
    return ChordQuality::lookup(normalize(suffix));
}

std::string Chord::text() const {
    std::string out = root.text() + suffix;
    if (bass) out += "/" + bass->text();
    return out;
}

std::string Chord::display() const {
    std::string s = suffix;
    replaceAll(s, "#", "\u266F");
    replaceAll(s, "b", "\u266D");
    std::string out = root.display() + s;
    if (bass) out += "/" + bass->display();
    return out;
}

std::vector<NoteName> Chord::notes() const {
    const ChordQuality* q = quality();
    if (q == nullptr) return {};
    const int rootPitch = root.pitchClass();
    const int rootLetter = mod7(root.letter);
    std::vector<NoteName> tones;
    // One extra place for the bass.
    tones.reserve(q->intervals.size() + 1);
    for (int interval : q->intervals) {
        // The letter comes from the interval's degree and the sign from the pitch. For the 10 in
        // C7 the letter is B (11) and the pitch 10, so a is -1 and the tone is B flat.
        const int letter = mod7(rootLetter + degreeOf(interval));
        const int p = pitchClassOf(rootPitch + pitchClassOf(interval));
        int a = p - NoteName::letterPitch[static_cast<std::size_t>(letter)];
        // Letter and pitch may lie on either side of C, so the difference is folded into -6..6.
        // The third of A flat minor is pitch 11 on the letter C: 11 - 0 = 11 becomes -1, C flat.
        // The seventh of C sharp maj7 is pitch 0 on B: -11 becomes 1, B sharp.
        if (a >= 7) a -= 12;
        if (a < -6) a += 12;
        // Tones that would need more than one sign get their plain name instead. The seventh of G
        // sharp maj7 would be F with two sharps (a = 2) and is given as G.
        if (a >= -1 && a <= 1)
            tones.emplace_back(letter, a);
        else
            tones.push_back(NoteName::fromPitchClass(p, root.accidental < 0));
    }
    if (bass) {
        const int b = bass->pitchClass();
        // Tones are compared by pitch class, so the bass keeps its own spelling: C7/A# starts with
        // A sharp and has no B flat.
        std::erase_if(tones, [b](const NoteName& n) { return n.pitchClass() == b; });
        tones.insert(tones.begin(), *bass);
    }
    return tones;
}

std::string Chord::formula() const {
    const ChordQuality* q = quality();
    if (q == nullptr) return {};
    std::string out;
    // The bass plays no part here, so Cm and Cm/G have the same formula.
    for (int interval : q->intervals) {
        if (!out.empty()) out += ' ';
        out += intervalName(interval);
    }
    return out;
}

// ---- JSON

void to_json(nlohmann::json& j, const NoteName& note) {
    j = nlohmann::json{{"letter", note.letter}, {"accidental", note.accidental}};
}

void from_json(const nlohmann::json& j, NoteName& note) {
    const int letter = readInt(j.at("letter"));
    const int accidental = readInt(j.at("accidental"));
    if (letter < 0 || letter > 6)
        throw nlohmann::json::out_of_range::create(406, "letter must be 0 to 6", &j);
    if (accidental < -NoteName::kMaxAccidental || accidental > NoteName::kMaxAccidental)
        throw nlohmann::json::out_of_range::create(406, "accidental out of range", &j);
    // Assigned last, so a failed read leaves the target note unchanged.
    note = NoteName(letter, accidental);
}

void to_json(nlohmann::json& j, const Chord& chord) {
    j = nlohmann::json{{"root", chord.root}, {"suffix", chord.suffix}};
    if (chord.bass) j["bass"] = *chord.bass;
}

void from_json(const nlohmann::json& j, Chord& chord) {
    // Read into a local first, so that an exception from a later member does not leave the target
    // half filled.
    Chord read;
    read.root = j.at("root").get<NoteName>();
    read.suffix = j.at("suffix").get<std::string>();
    const auto bass = j.find("bass");
    if (bass != j.end() && !bass->is_null()) read.bass = bass->get<NoteName>();
    chord = std::move(read);
}

} // namespace fv

std::size_t std::hash<fv::NoteName>::operator()(const fv::NoteName& n) const noexcept {
    std::size_t seed = 0;
    fv::detail::hashCombine(seed, n.letter);
    fv::detail::hashCombine(seed, n.accidental);
    return seed;
}

std::size_t std::hash<fv::Chord>::operator()(const fv::Chord& c) const noexcept {
    std::size_t seed = std::hash<fv::NoteName>{}(c.root);
    fv::detail::hashCombine(seed, c.suffix);
    // Whether there is a bass is mixed in as well, so a missing bass and a bass of C contribute
    // differently.
    fv::detail::hashCombine(seed, c.bass.has_value());
    if (c.bass) fv::detail::hashCombine(seed, *c.bass);
    return seed;
}

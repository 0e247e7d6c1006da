/*
 * Moves chords by semitones, in progressions, bracketed chord lines and whole sheets, and finds a
 * sheet's key. SheetKey reads the stated key or guesses one from the chords; Transpose::flats()
 * turns a key and a shift into a choice of sharps or flats, which the other functions take as an
 * argument. sheet() sorts lines by type and hands lyrics to chords(), which like progression()
 * parses each name, moves it through chord() and writes it back. Text that does not parse as a
 * chord is copied as it stands.
 */
#include "notation/Transpose.h"

#include "notation/ChordQuality.h"
#include "sheet/LyricSheet.h"
#include "text/Text.h"

#include <algorithm>
#include <array>

namespace fv {
namespace {

// "m" and "m7" count as minor, "maj7" does not.
bool isMinorKey(const Chord& key) {
    return key.suffix.starts_with("m") && !key.suffix.starts_with("maj");
}

// A minor chord has a minor third and no major third; an unknown suffix is minor when it reads so.
bool isMinorChord(const Chord& chord) {
    if (const ChordQuality* q = ChordQuality::lookup(Chord::normalize(chord.suffix))) {
        const auto has = [q](int i) {
            return std::find(q->intervals.begin(), q->intervals.end(), i) != q->intervals.end();
        };
        // A chord holding both thirds counts as major.
        return has(3) && !has(4);
    }
    return isMinorKey(chord);
}

// How well a chord fits the major key `d` semitones below its root.
double weight(bool minor, int d) {
    if (minor) {
        if (d == 9) return 2.0;
        if (d == 2 || d == 4) return 1.0;
    } else {
        if (d == 0) return 3.0;
        if (d == 5) return 2.0;
        if (d == 7) return 2.5;
    }
    return -0.5;
}

bool isIn(int p, std::initializer_list<int> set) {
    return std::find(set.begin(), set.end(), p) != set.end();
}

} // namespace

NoteName NoteName::transposed(long long semitones, std::optional<bool> flats) const {
    // Whole octaves return the note untouched, which also keeps its spelling.
    if (semitones % 12 == 0) return *this;
    // Reducing the shift before the addition keeps huge values from overflowing.
    const int p = pitchClassOf(static_cast<long long>(pitchClass()) + semitones % 12);
    bool useFlats = false;
    // The caller's choice comes first, then the note's own accidental, so F sharp up 2 becomes G
    // sharp. A natural takes a flat only on pitches 3, 8 and 10: G up 1 becomes A flat.
    if (flats)
        useFlats = *flats;
    else if (accidental != 0)
        useFlats = accidental < 0;
    else
        useFlats = isIn(p, {3, 8, 10});
    return fromPitchClass(p, useFlats);
}

namespace SheetKey {

std::optional<Chord> key(const LyricSheet& sheet) {
    if (sheet.key) {
        // Only a plain major or minor key is accepted; a stated "Am7" or unreadable text falls
        // through to the guess.
        if (auto chord = Chord::parse(*sheet.key); chord && (chord->suffix.empty() || chord->suffix == "m"))
            return chord;
    }
    // Chords are gathered in sheet order, since guess() gives the first and last extra weight.
    std::vector<Chord> found;
    for (const LyricLine& line : sheet.lines) {
        const auto* cells = line.cells();
        if (cells == nullptr) continue;
        for (const LyricCell& cell : *cells)
            if (cell.chord)
                if (auto chord = Chord::parse(*cell.chord)) found.push_back(std::move(*chord));
    }
    return guess(found);
}

// Scores all twelve major keys against the chords, then decides between the best one and its
// relative minor. No chords give no key.
std::optional<Chord> guess(const std::vector<Chord>& chords) {
    if (chords.empty()) return std::nullopt;
    std::vector<std::pair<int, bool>> roots; // pitch class and minor, per chord
    roots.reserve(chords.size());
    for (const Chord& c : chords)
        roots.emplace_back(c.root.pitchClass(), isMinorChord(c));

    int best = 0;
    double bestScore = -1.0;
    for (int t = 0; t < 12; ++t) {
        double score = 0;
        for (const auto& [p, minor] : roots)
            score += weight(minor, pitchClassOf(p - t));
        // The strict comparison lets the lowest pitch class win a tie.
        if (score > bestScore) {
            best = t;
            bestScore = score;
        }
    }

    const auto evidence = [&](int p, bool minor) {
        int count = 0;
        for (const auto& r : roots)
            count += r == std::pair{p, minor} ? 1 : 0;
        const int ends =
            (roots.front() == std::pair{p, minor} ? 1 : 0) + (roots.back() == std::pair{p, minor} ? 1 : 0);
        // Opening or closing on the chord adds 2 each. For Am F C Am the best major key is C with
        // evidence 1, while A minor has 2 + 4 = 6, so the key is A minor. A tie stays major.
        return count + 2 * ends;
    };
    const int relativeMinor = (best + 9) % 12;
    const bool minor = evidence(best, false) < evidence(relativeMinor, true);
    const int tonic = minor ? relativeMinor : best;

    Chord key;
    key.suffix = minor ? "m" : "";
    // The key is spelled like the first chord on that root, so a sheet written in G flat is not
    // renamed F sharp. The fallback serves a tonic that no chord names.
    const auto named = std::find_if(chords.begin(), chords.end(),
                                    [tonic](const Chord& c) { return c.root.pitchClass() == tonic; });
    key.root =
        named != chords.end() ? named->root : NoteName::fromPitchClass(tonic, isIn(tonic, {1, 3, 8, 10}));
    return key;
}

} // namespace SheetKey

namespace Transpose {

std::optional<bool> flats(const std::optional<Chord>& key, long long semitones) {
    if (!key) return std::nullopt;
    // A minor key is judged by its relative major, three semitones up. E minor counts as G; moved
    // up 1 that is A flat, so flats are used.
    const int p = key->root.pitchClass() + (isMinorKey(*key) ? 3 : 0);
    return isIn(pitchClassOf(p + semitones % 12), {5, 10, 3, 8, 1, 6});
}

Chord chord(const Chord& c, long long semitones, std::optional<bool> flats) {
    Chord moved = c;
    moved.root = c.root.transposed(semitones, flats);
    // The bass moves by the same shift and spelling as the root, so C over E up 2 becomes D over F
    // sharp; the rest of the chord is kept.
    if (c.bass) moved.bass = c.bass->transposed(semitones, flats);
    return moved;
}

// Bars and white space end a chord name and are copied exactly, so the spacing between chords
// survives.
std::string progression(std::string_view input, long long semitones, std::optional<bool> flats) {
    std::string out;
    std::string token;
    const auto flush = [&] {
        if (token.empty()) return;
        // These two signs are passed on before any attempt to read a chord.
        if (token == "%" || token == "-")
            out += token;
        else if (const auto c = Chord::parse(token))
            out += chord(*c, semitones, flats).text();
        else
            out += token;
        token.clear();
    };
    for (const std::string& ch : text::characters(input)) {
        if (ch == "|" || text::isWhiteSpace(ch)) {
            flush();
            out += ch;
        } else {
            token += ch;
        }
    }
    // The last name has no separator after it and would be lost without this call.
    flush();
    return out;
}

// Changes only chords in square brackets. An opening bracket that is never closed ends the search,
// and the remaining text is copied.
std::string chords(std::string_view line, long long semitones, std::optional<bool> flats) {
    std::string out;
    std::string_view rest = line;
    while (true) {
        const std::size_t open = rest.find('[');
        if (open == std::string_view::npos) {
            out += rest;
            return out;
        }
        const std::size_t close = rest.find(']', open + 1);
        if (close == std::string_view::npos) {
            out += rest;
            return out;
        }
        out += rest.substr(0, open);
        // Blanks inside the brackets do not prevent a match: "[ C ]" is read as C and written back
        // without them, while a bracket that holds no chord keeps its blanks.
        const std::string_view inside = text::trimBlanks(rest.substr(open + 1, close - open - 1));
        if (const auto c = Chord::parse(inside))
            out += "[" + chord(*c, semitones, flats).text() + "]";
        else
            out += rest.substr(open, close - open + 1);
        rest = rest.substr(close + 1);
        if (rest.empty()) return out;
    }
}

// The order of the tests matters: tab lines must be recognised before the others, and headings
// before chords() would search them for brackets.
std::string sheet(std::string_view input, long long semitones, std::optional<bool> flats) {
    const std::vector<std::string> lines = splitLines(input);
    std::vector<std::string> out;
    out.reserve(lines.size());
    int skip = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (skip > 0) {
            --skip;
            out.push_back(line);
        } else if (const auto block = TabBlock::read(lines, i)) {
            // The count includes the current line, so a block of 6 source lines leaves 5 to copy
            // unchanged.
            skip = block->sourceLines - 1;
            out.push_back(line);
        } else if (const auto d = LyricSheet::directive(line)) {
            // Of the directives only a key that parses is rewritten, in the one form "{key: ...}";
            // the others keep their original text.
            const auto c = d->name == "key" ? Chord::parse(d->value) : std::nullopt;
            out.push_back(c ? "{key: " + chord(*c, semitones, flats).text() + "}" : line);
        } else if (LyricSheet::sectionName(text::trimBlanks(line))) {
            out.push_back(line);
        } else {
            out.push_back(chords(line, semitones, flats));
        }
    }
    return joinLines(out);
}

} // namespace Transpose

} // namespace fv

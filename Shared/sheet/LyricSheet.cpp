#include "sheet/LyricSheet.h"

#include "notation/Chord.h"
#include "notation/ChordQuality.h"
#include "notation/HashCombine.h"
#include "text/Text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <limits>
#include <set>
#include <span>
#include <unordered_map>

namespace fv {
namespace {

bool isAsciiChar(std::string_view c, char want) {
    return c.size() == 1 && c[0] == want;
}

// Hiragana, katakana, CJK ideographs and Hangul syllables: each is a lyric cell of its own. CJK
// punctuation is not, so it stays with the character before it.
bool isCJK(std::string_view character) {
    const char32_t c = text::firstCodePoint(character);
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FFFF);
}

bool isCJKNumeral(std::string_view character) {
    static constexpr std::array<std::string_view, 10> numerals = {"一", "二", "三", "四", "五",
                                                                  "六", "七", "八", "九", "十"};
    return std::find(numerals.begin(), numerals.end(), character) != numerals.end();
}

const std::set<std::string, std::less<>>& sectionLabels() {
    static const std::set<std::string, std::less<>> labels = {
        // English
        "verse", "chorus", "prechorus", "pre-chorus", "pre chorus", "bridge", "intro", "outro", "interlude",
        "solo", "hook", "refrain", "coda", "instrumental", "ending",
        // Chinese, simplified and traditional
        "主歌", "副歌", "导歌", "導歌", "预副歌", "預副歌", "桥段", "橋段", "前奏", "间奏", "間奏", "尾奏",
        "尾声", "尾聲", "过门", "過門", "独奏", "獨奏", "说唱", "說唱",
        // Japanese (lower-cased like the text they are compared with)
        "aメロ", "bメロ", "cメロ", "サビ", "大サビ", "イントロ", "アウトロ", "ソロ"};
    return labels;
}

// Words that may stand between the chords of a chord line.
bool isFiller(std::string_view word) {
    static constexpr std::array<std::string_view, 8> fillers = {"|", "||",   "-",  "/",
                                                                "%", "N.C.", "NC", "n.c."};
    return std::find(fillers.begin(), fillers.end(), word) != fillers.end();
}

// "x2", "X3", "x-1": a repeat count on a chord line.
bool isRepeatCount(std::string_view word) {
    if (word.size() < 2 || (word[0] != 'x' && word[0] != 'X')) return false;
    std::string_view n = word.substr(1);
    if (n[0] == '+' || n[0] == '-') n.remove_prefix(1);
    return !n.empty() && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The chord a word names, when it is one whose quality the table knows.
bool isKnownChord(std::string_view word) {
    // Sheets repeat a handful of chords many times: the answers are kept per thread, a bounded few.
    thread_local std::unordered_map<std::string, bool> known;
    if (const auto found = known.find(std::string(word)); found != known.end()) return found->second;
    const auto chord = Chord::parse(word);
    const bool answer = chord && ChordQuality::lookup(Chord::normalize(chord->suffix)) != nullptr;
    if (known.size() >= 4096) known.clear();
    known.emplace(word, answer);
    return answer;
}

// Cuts `s` at the first run of spaces: the first word and the rest after the one space that ends it
// (empty pieces dropped; the rest is not trimmed).
std::vector<std::string_view> firstWordAndRest(std::string_view s) {
    std::vector<std::string_view> out;
    const std::size_t start = s.find_first_not_of(' ');
    if (start == std::string_view::npos) return out;
    s.remove_prefix(start);
    const std::size_t space = s.find(' ');
    out.push_back(s.substr(0, space));
    if (space != std::string_view::npos && space + 1 < s.size()) {
        out.push_back(s.substr(space + 1));
    }
    return out;
}

// An optional sign, then ASCII digits only, within 64 bits.
std::optional<int64_t> decimalInteger(std::string_view s) {
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Read with the sign in place so that the most negative value still fits.
    std::string digits = negative ? "-" + std::string(s) : std::string(s);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The header fields a metadata directive sets; the first non-empty value wins.
void note(LyricSheet& sheet, std::string_view name, std::string_view value) {
    if (value.empty()) return;
    const auto setOnce = [&](std::optional<std::string>& field) {
        if (!field) field = std::string(value);
    };
    if (name == "title" || name == "t")
        setOnce(sheet.title);
    else if (name == "artist")
        setOnce(sheet.artist);
    else if (name == "subtitle" || name == "st")
        setOnce(sheet.subtitle);
    else if (name == "key")
        setOnce(sheet.key);
    else if (name == "capo" && !sheet.capo)
        sheet.capo = decimalInteger(value);
}

// The section heading a directive stands for, or empty when it stands for none (metadata is noted).
std::string directiveHeading(LyricSheet& sheet, const LyricSheet::Directive& d) {
    const std::string& name = d.name;
    if (name == "c" || name == "comment" || name == "ci" || name == "comment_italic" || name == "cb" ||
        name == "comment_box" || name == "highlight")
        return d.value;
    const auto labelOr = [&](const char* fallback) {
        std::string l = LyricSheet::label(d.value);
        return l.empty() ? std::string(fallback) : l;
    };
    if (name == "soc" || name == "start_of_chorus" || name == "chorus") return labelOr("Chorus");
    if (name == "sov" || name == "start_of_verse") return labelOr("Verse");
    if (name == "sob" || name == "start_of_bridge") return labelOr("Bridge");
    if (name == "sot" || name == "start_of_tab") return LyricSheet::label(d.value);
    if (name == "sog" || name == "start_of_grid") return LyricSheet::gridLabel(d.value);
    if (name == "meta") {
        const auto pieces = firstWordAndRest(d.value);
        if (pieces.size() == 2) note(sheet, text::toLower(pieces[0]), text::trimBlanks(pieces[1]));
        return {};
    }
    note(sheet, name, d.value);
    return {};
}

// False when the first word of a line is surely no chord, filler or repeat count: it begins with none of
// their first letters. Found from the bytes: after ASCII white space a character begins at the next code
// point unless that one extends the one before (a combining mark), and then the split decides.
bool mayBeChordLine(std::string_view line) {
    const std::size_t p = line.find_first_not_of(" \t\n\v\f\r");
    if (p == std::string_view::npos) return false; // blank: no chord at all
    const auto b = static_cast<unsigned char>(line[p]);
    if (b < 0x80)
        return std::string_view("ABCDEFG|-/%NnxX").find(static_cast<char>(b)) != std::string_view::npos;
    const char32_t c = text::firstCodePoint(line.substr(p));
    if (c == U'\uFFFD' || text::isWhiteSpace(c)) return true;
    if (p > 0) {
        const auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK) return true;
    }
    return false; // a word beginning with a letter beyond ASCII
}

// The chords of a chord line with their columns, or none when the line is not one.
std::optional<std::vector<std::pair<std::string, std::size_t>>> chordColumns(std::string_view text) {
    if (!mayBeChordLine(text)) return std::nullopt;
    const text::CharacterViews line(text);
    for (std::size_t k = 0; k < line.size(); ++k)
        if (isAsciiChar(line[k], '[') || isAsciiChar(line[k], '{')) return std::nullopt;
    std::vector<std::pair<std::string, std::size_t>> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (text::isWhiteSpace(line[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && !text::isWhiteSpace(line[i]))
            ++i;
        const std::string word(line.slice(start, i));
        if (isFiller(word) || isRepeatCount(word)) continue;
        const char first = word[0];
        if (first < 'A' || first > 'G' || !isKnownChord(word)) return std::nullopt;
        out.emplace_back(word, start);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

bool isBlankLine(std::string_view line) {
    return text::trimBlanks(line).empty();
}

// A chord line merged into the lyric line below it: each chord goes to the start of the word under it,
// or onto the next word when it stands over a space.
std::string mergeChordLine(const std::vector<std::pair<std::string, std::size_t>>& chords,
                           std::string_view lyric) {
    text::Chars line = text::characters(lyric);
    std::size_t widest = 0;
    for (const auto& chord : chords)
        widest = std::max(widest, chord.second);
    if (line.size() < widest) line.resize(widest, " ");

    // Where each mark goes, found right to left on the lyric as it is: a mark already placed counts as
    // a word (its text has no white space), so a chord over trailing spaces joins the next chord. The
    // run starts and next words are worked out once, so a long line costs no more than its length.
    const std::size_t n = line.size();
    std::vector<bool> white(n);
    for (std::size_t k = 0; k < n; ++k)
        white[k] = text::isWhiteSpace(line[k]);
    std::vector<std::size_t> nextWord(n + 1, n), runStart(n + 1, 0);
    for (std::size_t k = n; k-- > 0;)
        nextWord[k] = white[k] ? nextWord[k + 1] : k;
    for (std::size_t k = 1; k <= n; ++k)
        runStart[k] = white[k - 1] ? k : runStart[k - 1];
    std::vector<std::size_t> at(chords.size());
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t placed = kNone; // the leftmost mark so far
    for (std::size_t c = chords.size(); c-- > 0;) {
        std::size_t p = chords[c].second;
        if (p < n && white[p]) {
            const std::size_t q = std::min(nextWord[p], std::max(placed, p));
            if (q < n || placed != kNone) p = q;
        } else {
            p = std::min(p, n);
            p = runStart[p];
        }
        at[c] = p;
        placed = std::min(placed, p);
    }

    // Marks at one place keep the chords' order.
    std::string out;
    out.reserve(lyric.size() + n + chords.size() * 8);
    std::size_t c = 0;
    std::vector<std::size_t> order(chords.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return at[a] < at[b]; });
    for (std::size_t k = 0; k <= n; ++k) {
        while (c < order.size() && at[order[c]] == k) {
            out += '[';
            out += chords[order[c]].first;
            out += ']';
            ++c;
        }
        if (k < n) out += line[k];
    }
    return out;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::size_t at = s.find(from);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    std::size_t done = 0;
    for (; at != std::string::npos; at = s.find(from, done)) {
        out.append(s, done, at - done);
        out += to;
        done = at + from.size();
    }
    out.append(s, done);
    s = std::move(out);
}

} // namespace

// ---- Lines and their kinds

const std::string* LyricLine::section() const {
    const auto* s = std::get_if<Section>(&kind);
    return s ? &s->name : nullptr;
}
const std::vector<LyricCell>* LyricLine::cells() const {
    const auto* l = std::get_if<Lyric>(&kind);
    return l ? &l->cells : nullptr;
}
const TabBlock* LyricLine::tab() const {
    const auto* t = std::get_if<Tab>(&kind);
    return t ? &t->block : nullptr;
}

bool fitsChordMark(std::string_view chord) {
    const text::Chars mark = text::characters("[" + std::string(chord) + "]");
    if (mark.size() < 2 || mark.front() != "[" || mark.back() != "]") return false;
    for (const std::string& c : text::characters(chord)) {
        const char32_t first = text::firstCodePoint(c);
        if (text::isLineBreak(first) || first < 0x20 || (first >= 0x7F && first < 0xA0)) return false;
        for (const char b : c)
            if (b == '[' || b == ']' || b == '{' || b == '}' || b == '\n' || b == '\r') return false;
    }
    return true;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    std::size_t size = lines.size();
    for (const std::string& line : lines)
        size += line.size();
    out.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

// ---- Parsing

LyricSheet::LyricSheet(std::string_view sheetText) {
    const std::vector<std::string> textLines = splitLines(sheetText);
    const std::span<const std::string> all(textLines);
    lines.reserve(textLines.size());
    int skip = 0;
    for (std::size_t i = 0; i < textLines.size(); ++i) {
        if (skip > 0) {
            --skip;
            continue;
        }
        const int id = static_cast<int>(i);
        const std::string& raw = textLines[i];
        if (auto block = TabBlock::read(all, i)) {
            skip = block->sourceLines - 1;
            lines.emplace_back().kind.emplace<LyricLine::Tab>(LyricLine::Tab{std::move(*block)});
            lines.back().id = id;
            continue;
        }
        const std::string_view trimmed = text::trimBlanks(raw);
        if (trimmed.empty()) {
            lines.emplace_back().id = id;
        } else if (trimmed.front() == '{' && trimmed.back() == '}') {
            if (const auto d = directive(trimmed)) {
                std::string heading = directiveHeading(*this, *d);
                if (!heading.empty()) {
                    lines.emplace_back().kind.emplace<LyricLine::Section>(
                        LyricLine::Section{std::move(heading)});
                    lines.back().id = id;
                }
            }
        } else if (auto name = sectionName(trimmed)) {
            lines.emplace_back().kind.emplace<LyricLine::Section>(LyricLine::Section{std::move(*name)});
            lines.back().id = id;
        } else {
            lines.emplace_back().kind.emplace<LyricLine::Lyric>(LyricLine::Lyric{cells(raw)});
            lines.back().id = id;
        }
    }
}

std::vector<Chord> LyricSheet::chords() const {
    std::vector<Chord> out;
    for (const LyricLine& line : lines) {
        const auto* lineCells = line.cells();
        if (lineCells == nullptr) continue;
        for (const LyricCell& cell : *lineCells) {
            if (!cell.chord) continue;
            auto chord = Chord::parse(*cell.chord);
            if (chord && std::find(out.begin(), out.end(), *chord) == out.end())
                out.push_back(std::move(*chord));
        }
    }
    return out;
}

// ---- Recognisers

std::optional<LyricSheet::Directive> LyricSheet::directive(std::string_view line) {
    const std::string_view trimmed = text::trimBlanks(line);
    if (trimmed.size() < 2 || trimmed.front() != '{' || trimmed.back() != '}') return std::nullopt;
    const std::string_view body = text::trimBlanks(trimmed.substr(1, trimmed.size() - 2));
    const std::size_t nameEnd = std::min(body.find(':'), body.find(' '));
    const std::string_view rawName = body.substr(0, nameEnd);
    std::string name = text::toLower(rawName);
    if (const std::size_t hyphen = name.find('-'); hyphen != std::string::npos) name.erase(hyphen);
    if (name.empty()) return std::nullopt;
    const text::CharacterViews nameChars(name);
    for (std::size_t i = 0; i < nameChars.size(); ++i)
        if (!text::isLetter(nameChars[i]) && !text::isNumber(nameChars[i]) && nameChars[i] != "_")
            return std::nullopt;
    std::string_view value = text::trimBlanks(body.substr(rawName.size()));
    if (!value.empty() && value.front() == ':') value = text::trimBlanks(value.substr(1));
    return Directive{std::move(name), std::string(value)};
}

std::string LyricSheet::label(std::string_view value) {
    static constexpr std::string_view key = "label=\"";
    if (const std::size_t at = value.find(key); at != std::string_view::npos) {
        const std::string_view rest = value.substr(at + key.size());
        return std::string(rest.substr(0, rest.find('"')));
    }
    if (value.find("=\"") != std::string_view::npos) return {};
    return std::string(value);
}

std::string LyricSheet::gridLabel(std::string_view value) {
    const std::string l = label(value);
    const auto pieces = firstWordAndRest(l);
    if (pieces.empty()) return l;
    const std::string_view first = pieces[0];
    for (const std::string& c : text::characters(first))
        if (!text::isNumber(c) && c != "+" && c != "x") return l;
    return pieces.size() > 1 ? std::string(text::trimBlanks(pieces[1])) : std::string();
}

std::optional<std::string> LyricSheet::sectionName(std::string_view trimmedLine) {
    if (trimmedLine.empty()) return std::nullopt;
    // A heading in brackets begins with one, a heading with a colon ends with one: other lines can only
    // be a bare section word.
    const bool opens = trimmedLine.front() == '[' || trimmedLine.starts_with("\u3010");
    const bool colon = trimmedLine.back() == ':' || trimmedLine.ends_with("\uFF1A");
    if (!opens && !colon) {
        if (isSectionLabel(trimmedLine)) return std::string(trimmedLine);
        return std::nullopt;
    }
    const text::CharacterViews ch(trimmedLine);
    if (ch.empty()) return std::nullopt;
    const auto hasOpening = [&ch](std::size_t from) {
        for (std::size_t i = from; i < ch.size(); ++i)
            if (ch[i] == "[") return true;
        return false;
    };
    const bool square = ch.front() == "[" && ch.back() == "]";
    const bool fullWidth = ch.front() == "\u3010" && ch.back() == "\u3011";
    if (ch.size() >= 2 && (square || fullWidth)) {
        if (hasOpening(1)) return std::nullopt;
        std::string name(text::trimBlanks(ch.slice(1, ch.size() - 1)));
        if (name.empty()) return std::nullopt;
        if (square && isKnownChord(name)) return std::nullopt; // a chord mark alone on its line
        return name;
    }
    if ((ch.back() == ":" || ch.back() == "\uFF1A") && ch.size() <= 30 && !hasOpening(0)) {
        std::string name(text::trimBlanks(ch.slice(0, ch.size() - 1)));
        if (name.empty()) return std::nullopt;
        return name;
    }
    if (isSectionLabel(trimmedLine)) return std::string(trimmedLine);
    return std::nullopt;
}

bool LyricSheet::isSectionLabel(std::string_view input) {
    const std::string_view trimmed = text::trimBlanks(input);
    const auto& labels = sectionLabels();
    // An ASCII character lower-cases on its own: when no section word begins with it, none can match.
    if (!trimmed.empty() && static_cast<unsigned char>(trimmed[0]) < 0x80) {
        char first = trimmed[0];
        if (first >= 'A' && first <= 'Z') first = static_cast<char>(first - 'A' + 'a');
        if (std::none_of(labels.begin(), labels.end(),
                         [first](const std::string& l) { return l[0] == first; }))
            return false;
    }
    const std::string lowered = text::toLower(trimmed);
    // Every way below of naming a section begins with a section word.
    if (std::none_of(labels.begin(), labels.end(),
                     [&](const std::string& l) { return lowered.starts_with(l); }))
        return false;
    if (text::count(lowered) > 16) return false;
    text::Chars ch = text::characters(lowered);
    if (labels.contains(lowered)) return true;

    while (!ch.empty() && (text::isNumber(ch.back()) || isCJKNumeral(ch.back())))
        ch.pop_back();
    const std::string rest(text::trimBlanks(text::join(ch)));
    if (labels.contains(rest)) return true;

    const text::Chars restChars = text::characters(rest);
    for (std::size_t i = restChars.size(); i-- > 0;) {
        if (restChars[i] != " ") continue;
        if (restChars.size() - i - 1 != 1) return false;
        return labels.contains(text::trimBlanks(text::join(restChars, 0, i)));
    }
    return false;
}

std::vector<LyricCell> LyricSheet::cells(std::string_view line) {
    const text::CharacterViews ch(line);
    const std::size_t n = ch.size();
    // The first "]" at or after a position; positions asked for only grow, so the line is scanned once.
    std::size_t closeAt = n + 1; // none found yet
    const auto nextClose = [&](std::size_t from) {
        if (closeAt > n || closeAt < from) {
            closeAt = from;
            while (closeAt < n && ch[closeAt] != "]")
                ++closeAt;
        }
        return closeAt;
    };

    // Cells are gathered in a vector the thread keeps and handed out in one of their own size.
    thread_local std::vector<LyricCell> gathered;
    std::vector<LyricCell>& out = gathered;
    out.clear();
    LyricCell cur;
    std::size_t from = 0, to = 0; // the characters of the current text
    bool curHasWord = false;      // the current text holds a non-whitespace character
    std::string_view last;        // the last character of the current text
    const auto close = [&] {
        cur.text.assign(ch.slice(from, to));
        if (cur.chord || !cur.text.empty()) out.push_back(std::move(cur));
        cur = LyricCell{};
        curHasWord = false;
        last = {};
    };

    std::size_t p = 0;
    while (p < n) {
        if (ch[p] == "[" && nextClose(p + 1) < n) {
            const std::size_t k = nextClose(p + 1);
            close();
            cur.chord = std::string(text::trimBlanks(ch.slice(p + 1, k)));
            cur.chordStart = static_cast<int>(p);
            cur.chordLength = static_cast<int>(k - p + 1);
            cur.offset = static_cast<int>(k + 1);
            p = k + 1;
            from = to = p;
            continue;
        }
        const std::string_view c = ch[p];
        const bool white = text::isWhiteSpace(c);
        bool startsCell = false;
        if (!last.empty() && !white) {
            const bool lastWhite = text::isWhiteSpace(last);
            if (lastWhite && (cur.chord || curHasWord))
                startsCell = true; // a word begins after a space
            else if (!lastWhite && isCJK(c))
                startsCell = true;
            else if (!lastWhite && isCJK(last) && (text::isLetter(c) || text::isNumber(c)))
                startsCell = true;
        }
        if (startsCell) {
            close();
            cur.offset = static_cast<int>(p);
            from = to = p;
        }
        to = p + 1;
        last = c;
        curHasWord = curHasWord || !white;
        ++p;
    }
    close();
    std::vector<LyricCell> cells(std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    out.clear();
    if (out.capacity() > 256) out = {}; // a very long line's room is not kept
    return cells;
}

// ---- Clean-up

std::string LyricSheet::normalize(std::string_view input) {
    std::string s(input);
    replaceAll(s, "\r\n", "\n");
    std::replace(s.begin(), s.end(), '\r', '\n');
    replaceAll(s, "\t", "    ");

    std::vector<std::string> in = splitLines(s);
    std::vector<std::string> out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto chords = chordColumns(in[i]);
        if (!chords) {
            out.push_back(std::move(in[i]));
            ++i;
            continue;
        }
        if (i + 1 < in.size()) {
            const std::string& next = in[i + 1];
            const std::string_view trimmed = text::trimBlanks(next);
            if (!trimmed.empty() && next.find('[') == std::string::npos && trimmed.front() != '{' &&
                !chordColumns(next) && !sectionName(trimmed) && !TabBlock::split(next)) {
                out.push_back(mergeChordLine(*chords, next));
                i += 2;
                continue;
            }
        }
        std::string alone;
        for (const auto& chord : *chords) {
            if (!alone.empty()) alone += "  ";
            alone += "[" + chord.first + "]";
        }
        out.push_back(std::move(alone));
        ++i;
    }
    while (!out.empty() && isBlankLine(out.back()))
        out.pop_back();
    return joinLines(out);
}

} // namespace fv

std::size_t std::hash<fv::LyricCell>::operator()(const fv::LyricCell& c) const noexcept {
    std::size_t seed = 0;
    fv::detail::hashCombine(seed, c.chord.has_value());
    if (c.chord) fv::detail::hashCombine(seed, *c.chord);
    fv::detail::hashCombine(seed, c.chordStart.value_or(-1));
    fv::detail::hashCombine(seed, c.chordLength);
    fv::detail::hashCombine(seed, c.text);
    fv::detail::hashCombine(seed, c.offset);
    return seed;
}

std::size_t std::hash<fv::LyricLine>::operator()(const fv::LyricLine& l) const noexcept {
    std::size_t seed = std::hash<int>{}(l.id);
    fv::detail::hashCombine(seed, l.kind.index());
    if (const auto* name = l.section()) fv::detail::hashCombine(seed, *name);
    if (const auto* cells = l.cells())
        for (const fv::LyricCell& c : *cells)
            fv::detail::hashCombine(seed, c);
    if (const auto* block = l.tab()) fv::detail::hashCombine(seed, *block);
    return seed;
}

std::size_t std::hash<fv::LyricSheet>::operator()(const fv::LyricSheet& s) const noexcept {
    std::size_t seed = 0;
    for (const auto* field : {&s.title, &s.artist, &s.subtitle, &s.key}) {
        fv::detail::hashCombine(seed, field->has_value());
        if (*field) fv::detail::hashCombine(seed, **field);
    }
    fv::detail::hashCombine(seed, s.capo.has_value());
    fv::detail::hashCombine(seed, s.capo.value_or(0));
    for (const fv::LyricLine& l : s.lines)
        fv::detail::hashCombine(seed, l);
    return seed;
}

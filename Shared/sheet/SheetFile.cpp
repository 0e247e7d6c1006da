// Reading sheet files: bytes to text, text to a sheet with its grid, tempo and metre.
#include "sheet/SheetFile.h"

#include "gp/GuitarPro.h"
#include "notation/Chord.h"
#include "sheet/LyricSheet.h"
#include "text/Text.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <memory>
#include <span>

namespace fv::SheetFile {
namespace {

// Writes one code point as one to four UTF-8 bytes: U+00E9 becomes C3 A9. It checks nothing, so
// callers must keep surrogates and values above U+10FFFF out.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 after its byte-order mark. Fails on an odd byte count, a lone surrogate or a U+0000 (a NUL
// means no text here as anywhere).
std::optional<std::string> decodeUtf16(std::string_view body, bool littleEndian) {
    if (body.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(body.size());
    const auto unit = [&](std::size_t i) -> char32_t {
        // Read as unsigned, because a plain char may be signed and a byte from 0x80 up would then
        // spread its sign bit over the shifted result.
        const auto a = static_cast<unsigned char>(body[i]);
        const auto b = static_cast<unsigned char>(body[i + 1]);
        return littleEndian ? static_cast<char32_t>(a | (b << 8)) : static_cast<char32_t>((a << 8) | b);
    };
    for (std::size_t i = 0; i < body.size(); i += 2) {
        char32_t c = unit(i);
        if (c == 0) return std::nullopt;
        // A low surrogate is valid just as the second half of a pair, and that half is consumed
        // below, so one met here stands alone.
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 3 >= body.size()) return std::nullopt;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of i then skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        appendUtf8(out, c);
    }
    return out;
}

// ASCII bytes take the short way. For the rest U8_NEXT advances i itself and sets c negative on an
// ill-formed or cut-off sequence, so the loop must not step i again.
bool isUtf8(std::string_view bytes) {
    const auto n = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < n) {
        if (static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]) < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes.data(), i, n, c);
        if (c < 0) return false;
    }
    return true;
}

// Charsets whose byte sequences are strict enough that converting without an error is evidence in
// itself. Any bytes convert under a single-byte charset, so such a guess must be confident.
bool isMultiByteCharset(std::string_view name) {
    static constexpr std::array<std::string_view, 8> names = {
        "Shift_JIS", "GB18030", "EUC-JP", "EUC-KR", "Big5", "ISO-2022-JP", "ISO-2022-KR", "ISO-2022-CN"};
    return std::find(names.begin(), names.end(), name) != names.end();
}
// Least confidence, on ICU's scale of 0 to 100, for a guess to be tried. At 30 a Shift_JIS guess
// goes on to the conversion, which can still refuse it, while a single-byte guess is dropped.
constexpr int32_t kMultiByteConfidence = 10;
constexpr int32_t kSingleByteConfidence = 50;

// Converts with a converter that stops at the first byte it cannot map; none on any loss.
std::optional<std::string> convertLosslessly(std::string_view bytes, const char* charset) {
    UErrorCode status = U_ZERO_ERROR;
    // The smart pointer closes the converter on each way out of the function, the early returns
    // included.
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(charset, &status), ucnv_close);
    if (U_FAILURE(status)) return std::nullopt;
    // By default ICU puts a substitute character where a byte cannot be mapped and reports
    // success. Stopping turns such a loss into an error status.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    // No charset here yields more UTF-16 units than it has bytes (a 4-byte GB18030 sequence gives a pair).
    std::vector<UChar> units(bytes.size() + 1);
    // The one spare unit is for the terminating NUL. Its absence is just a warning to ICU, not a
    // failure, so it has to be tested for by name.
    const int32_t length = ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()),
                                         bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
    std::string out;
    icu::UnicodeString(units.data(), length).toUTF8String(out);
    return out;
}

std::optional<std::string> decodeDetected(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), ucsdet_close);
    if (U_FAILURE(status)) return std::nullopt;
    // The detector keeps a pointer to the bytes instead of a copy, so they must outlive it. The
    // match and its name belong to the detector in turn and are used up before it closes.
    ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || match == nullptr) return std::nullopt;
    // ICU calls do nothing once the status holds a failure, so a single check after both covers
    // them.
    const char* name = ucsdet_getName(match, &status);
    const int32_t confidence = ucsdet_getConfidence(match, &status);
    if (U_FAILURE(status) || name == nullptr) return std::nullopt;
    const std::string_view charset(name);
    // UTF-8 has already failed, and UTF-16 or UTF-32 without a mark and without a zero byte is a guess.
    if (charset.starts_with("UTF-")) return std::nullopt;
    if (confidence < (isMultiByteCharset(charset) ? kMultiByteConfidence : kSingleByteConfidence))
        return std::nullopt;
    return convertLosslessly(bytes, name);
}

// Outside 0x80 to 0x9F a byte is its own code point, as in Latin-1. A byte without a mapping fails
// the whole text instead of dropping a character, which leaves decode to fall back to Latin-1.
std::optional<std::string> decodeWindows1252(std::string_view bytes) {
    // 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
    static constexpr std::array<char16_t, 32> high = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        if (c >= 0x80 && c <= 0x9F) {
            const char16_t mapped = high[c - 0x80];
            if (mapped == 0) return std::nullopt;
            appendUtf8(out, mapped);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

// Cannot fail, since each byte value is a code point of its own. That makes it fit to be the last
// resort in decode.
std::string decodeLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char b : bytes)
        appendUtf8(out, static_cast<unsigned char>(b));
    return out;
}

// Changes A to Z alone and ignores the locale, so an extension compares the same on each system.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool isBlankOfSpacesAndTabs(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The longest prefix whose characters pass `keep`.
template <class Keep> std::string numericPrefix(std::string_view value, Keep keep) {
    std::string out;
    // Walks characters rather than bytes, so the test sees a digit of several bytes whole. For a
    // test that accepts numbers, "120 bpm" gives "120".
    for (const std::string& c : text::characters(value)) {
        if (!keep(c)) break;
        out += c;
    }
    return out;
}

// True for an empty string as well, so callers test for emptiness themselves.
bool asciiDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A grid section found by parse. Its line numbers count the lines left after comment removal, and
// last is final once the end directive has been met.
struct Grid {
    std::string label;
    std::size_t first = 0, last = 0; // text lines of its start and end directives
    std::vector<std::string> bars;
};

// A stream can fail without setting errno. EIO then stands in, because an error code of 0 would
// read as success.
std::error_code lastError() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// Holds an error, the too-big flag or the content. Bytes are empty in the first two cases, so
// check those before taking empty bytes for an empty file.
struct FileBytes {
    std::string bytes;
    bool tooBig = false;
    std::error_code error;
};

// A whole file of at most `limit` bytes. A larger one is refused from its size without being opened; one
// whose size could not be known (or that grew since) is read no further than one byte past the limit.
FileBytes readBounded(const std::filesystem::path& path, std::uintmax_t limit) {
    namespace fs = std::filesystem;
    FileBytes out;
    const fs::file_status status = fs::status(path, out.error);
    if (out.error) return out;
    if (fs::is_directory(status)) {
        out.error = std::make_error_code(std::errc::is_a_directory);
        return out;
    }
    // Stays 0 for something that is not a regular file, such as a pipe, where the read loop alone
    // enforces the limit.
    std::uintmax_t expected = 0;
    if (fs::is_regular_file(status)) {
        expected = fs::file_size(path, out.error);
        if (out.error) return out;
        if (expected > limit) {
            out.tooBig = true;
            return out;
        }
    }

    // Cleared so that a value left by an earlier call is not reported as the reason this open
    // failed.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out.error = lastError();
        return out;
    }
    // Grows as the bytes arrive, so a wrong size costs no more than what is there.
    constexpr std::size_t kChunk = 1 << 16;
    out.bytes.reserve(static_cast<std::size_t>(std::min(expected, limit) + 1));
    while (out.bytes.size() <= limit) {
        const std::size_t have = out.bytes.size();
        // Asks for no more than limit + 1 bytes in total. With a limit of 100000 the first request
        // is 65536 and the second 34465.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(kChunk, limit + 1 - have));
        out.bytes.resize(have + want);
        file.read(out.bytes.data() + have, static_cast<std::streamsize>(want));
        // Trims the buffer to what arrived. A short last read sets the end and fail flags but not
        // bad, so its bytes are kept, while bad means a real read error.
        out.bytes.resize(have + static_cast<std::size_t>(file.gcount()));
        if (file.bad()) {
            out.error = lastError();
            out.bytes.clear();
            return out;
        }
        if (!file) break;
    }
    // The byte past the limit is the proof of a larger file; one of exactly the limit passes.
    if (out.bytes.size() > limit) {
        out.tooBig = true;
        out.bytes.clear();
    }
    return out;
}

} // namespace

// Entries are in lower case and without the dot, so a name must be brought to that form before it
// is looked up. The set is built on the first call and then shared.
const std::set<std::string, std::less<>>& extensions() {
    static const std::set<std::string, std::less<>> set = {"cho",   "crd", "chopro", "chordpro",
                                                           "chord", "pro", "tab",    "txt"};
    return set;
}

// The extension picks the route: Guitar Pro files give the sheet of their default track, and the
// rest is read as text whatever it is called. The content is not examined to choose between the
// two.
ReadResult read(const std::filesystem::path& path, const std::vector<std::string>& preferredLanguages) {
    std::string extension = path.extension().string();
    // The path's extension includes its dot, which the comparison below does without.
    if (!extension.empty()) extension.erase(0, 1);
    if (GuitarPro::isExtension(lowerAscii(extension))) {
        const Result<GPSong> song = readGuitarPro(path, preferredLanguages);
        if (!song) return song.error();
        const std::optional<int> track = song.value().defaultTrack();
        if (!track) return GuitarProError::unsupported({});
        return song.value().sheet(*track);
    }

    FileBytes file = readBounded(path, kMaxTextBytes);
    if (file.error) return file.error;
    if (file.tooBig) return ReadError::tooBig;
    const auto decoded = decode(file.bytes);
    if (!decoded) return ReadError::notText;
    return parse(*decoded);
}

// Loads the whole song with its tracks, where read goes on to make a sheet of one. A file over the
// size limit is reported as damaged.
Result<GPSong> readGuitarPro(const std::filesystem::path& path,
                             const std::vector<std::string>& preferredLanguages) {
    FileBytes file = readBounded(path, kMaxGuitarProBytes);
    if (file.error) return file.error;
    if (file.tooBig) return GuitarProError::damaged();
    // The span is a view into file.bytes, which therefore has to stay alive and unchanged while
    // the reader runs.
    const auto* data = reinterpret_cast<const uint8_t*>(file.bytes.data());
    GPResult<GPSong> song = GuitarPro::read(std::span(data, file.bytes.size()), preferredLanguages);
    if (!song) return song.error();
    return std::move(song).value();
}

// Tries encodings from the strictest to the most lenient, as the later ones accept almost any
// bytes and would hide the right answer. Latin-1 takes what is left, so the one way to get nothing
// is a NUL byte.
std::optional<std::string> decode(std::string_view bytes) {
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        // FF FE marks little endian, FE FF big endian. If the rest is not valid UTF-16 the bytes
        // go through the other tests, mark included.
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF))
            if (auto decoded = decodeUtf16(bytes.substr(2), b0 == 0xFF)) return decoded;
    }
    // Has to follow the UTF-16 attempt, since plain Latin text in UTF-16 has a zero in every
    // second byte.
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    if (isUtf8(bytes)) return std::string(bytes);
    if (auto detected = decodeDetected(bytes)) return detected;
    if (auto cp1252 = decodeWindows1252(bytes)) return cp1252;
    return decodeLatin1(bytes);
}

// Unifies the line ends, finds the directives, collects grids, tempo and metre from them, and then
// builds the text with and without the chosen grids.
ImportedSheet parse(std::string_view input) {
    std::string cleaned(input);
    // Removes the mark wherever it occurs, not just at the start. The search resumes at the same
    // position, so a second mark directly behind is found too.
    for (std::size_t at = cleaned.find("\uFEFF"); at != std::string::npos; at = cleaned.find("\uFEFF", at))
        cleaned.erase(at, 3);
    std::string unified;
    unified.reserve(cleaned.size());
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
        // A carriage return, alone or with a line feed, becomes one line feed, so files with
        // either kind of line end split alike.
        if (cleaned[i] == '\r') {
            unified += '\n';
            if (i + 1 < cleaned.size() && cleaned[i + 1] == '\n') ++i;
        } else {
            unified += cleaned[i];
        }
    }
    std::vector<std::string> lines = splitLines(unified);

    // Runs parallel to lines: entry i belongs to line i. Whatever removes a line has to remove its
    // entry too, as the comment filter below does.
    std::vector<std::optional<LyricSheet::Directive>> directives;
    directives.reserve(lines.size());
    bool anyDirective = false;
    for (const std::string& line : lines) {
        directives.push_back(LyricSheet::directive(line));
        anyDirective = anyDirective || directives.back().has_value();
    }
    if (anyDirective) {
        // With directives, "#" lines are ChordPro comments.
        std::vector<std::string> kept;
        std::vector<std::optional<LyricSheet::Directive>> keptDirectives;
        kept.reserve(lines.size());
        keptDirectives.reserve(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].starts_with("#")) continue;
            kept.push_back(std::move(lines[i]));
            keptDirectives.push_back(std::move(directives[i]));
        }
        lines = std::move(kept);
        directives = std::move(keptDirectives);
    }

    std::optional<double> bpm;
    std::optional<int> beatsPerBar;
    // The grid being read, if there is one. A new start directive replaces it, and a grid that is
    // not closed does not reach finished, so its lines stay in the text.
    std::optional<Grid> open;
    std::vector<Grid> finished;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& d = directives[i];
        if (!d) {
            if (open) {
                // The section's earlier bars go along so that a repeat sign at the start of this
                // line can refer to them. The result holds the new bars alone.
                std::vector<std::string> more = bars(lines[i], open->bars);
                open->bars.insert(open->bars.end(), more.begin(), more.end());
            }
            continue;
        }
        const std::string& name = d->name;
        if (name == "sog" || name == "start_of_grid") {
            open = Grid{LyricSheet::gridLabel(d->value), i, i, {}};
        } else if (name == "eog" || name == "end_of_grid") {
            if (open) {
                open->last = i;
                finished.push_back(std::move(*open));
                open.reset();
            }
        } else if (name == "tempo") {
            // The first usable value wins, not the first directive: after a tempo of 10, which is
            // out of range, a later 90 still counts.
            if (!bpm) bpm = tempo(d->value);
        } else if (name == "time") {
            if (!beatsPerBar) beatsPerBar = beats(d->value);
        } else if (name == "meta") {
            const std::string_view value = d->value;
            const std::size_t space = value.find(' ');
            // Needs a word, a space and something behind it: "tempo 120" splits into "tempo" and
            // "120" and then follows the same rule as the directive of that name.
            if (space != std::string_view::npos && space > 0 && space + 1 < value.size()) {
                const std::string word = text::toLower(value.substr(0, space));
                const std::string_view rest = value.substr(space + 1);
                if (word == "tempo" && !bpm) bpm = tempo(rest);
                if (word == "time" && !beatsPerBar) beatsPerBar = beats(rest);
            }
        }
    }

    const std::string progressionKey = text::toLower(progressionLabel);
    // Grids with the progression label take precedence, and the others count just when none has
    // it. The pointers lead into finished, which must not change from here on.
    std::vector<const Grid*> chosen;
    for (const Grid& g : finished)
        if (text::toLower(g.label) == progressionKey) chosen.push_back(&g);
    if (chosen.empty())
        for (const Grid& g : finished)
            chosen.push_back(&g);
    // Comes after the choice, so labelled grids without bars do not bring the other grids back in.
    std::erase_if(chosen, [](const Grid* g) { return g->bars.empty(); });

    ImportedSheet out;
    out.text = LyricSheet::normalize(joinLines(lines));
    if (chosen.empty()) {
        out.textWithoutGrid = out.text;
    } else {
        std::string progression;
        // Bars of several grids run on as one progression, in file order: "Am" and "F G" become
        // "Am | F G".
        for (const Grid* g : chosen)
            for (const std::string& bar : g->bars) {
                if (!progression.empty()) progression += " | ";
                progression += bar;
            }
        out.progression = std::move(progression);

        std::vector<std::string> rest;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Both directive lines belong to the range and go with the grid. Grids that were not
            // chosen keep their place in the text.
            const bool inGrid = std::any_of(chosen.begin(), chosen.end(),
                                            [i](const Grid* g) { return i >= g->first && i <= g->last; });
            if (inGrid) continue;
            // Drops blank lines at the top and shortens runs of them to one, so a removed grid
            // leaves no hole. This applies to the whole text, not just around the grid.
            if (isBlankOfSpacesAndTabs(lines[i]) && (rest.empty() || isBlankOfSpacesAndTabs(rest.back())))
                continue;
            rest.push_back(lines[i]);
        }
        out.textWithoutGrid = LyricSheet::normalize(joinLines(rest));
    }
    out.bpm = bpm;
    out.beatsPerBar = beatsPerBar;
    return out;
}

// Reads the number at the start of the value and ignores what follows: "120.5 bpm" gives 120.5,
// while "1.2.3" gives none. Values from 20 to 400 are accepted, both ends included.
std::optional<double> tempo(std::string_view value) {
    const std::string prefix =
        numericPrefix(value, [](const std::string& c) { return c == "." || text::isNumber(c); });
    // A plain decimal: ASCII digits with at most one point, and at least one digit.
    if (std::count(prefix.begin(), prefix.end(), '.') > 1) return std::nullopt;
    // The prefix may hold digits of other scripts, which from_chars cannot read, so what remains
    // without the point must be ASCII.
    std::string digits = prefix;
    std::erase(digits, '.');
    if (digits.empty() || !asciiDigits(digits)) return std::nullopt;
    const std::string number = "0" + prefix; // from_chars wants a digit before the point (".5")
    double v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    if (!(v >= 20 && v <= 400)) return std::nullopt;
    return v;
}

// Takes the upper number of a metre, as reading stops at the slash: "6/8" gives 6. Numbers other
// than 2, 3, 4 and 6 give none, so "12/8" has no result.
std::optional<int> beats(std::string_view value) {
    const std::string prefix = numericPrefix(value, [](const std::string& c) { return text::isNumber(c); });
    if (prefix.empty() || !asciiDigits(prefix)) return std::nullopt;
    int v = 0;
    const auto [end, ec] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), v);
    if (ec != std::errc() || end != prefix.data() + prefix.size()) return std::nullopt;
    if (v != 2 && v != 3 && v != 4 && v != 6) return std::nullopt;
    return v;
}

// Returns the bars of one grid line, each as its chord names or "%": "| Am | F G | x2" gives "Am"
// and "F G". The bars in previous are there to resolve repeats and are not returned.
std::vector<std::string> bars(std::string_view gridLine, const std::vector<std::string>& previous) {
    // Pass 1: the line cut into bars of tokens at its bar lines.
    const text::Chars ch = text::characters(gridLine);
    const std::size_t n = ch.size();
    std::vector<std::vector<std::string>> cut;
    std::string token;
    bool started = false;
    bool chordless = false;
    const auto endToken = [&] {
        // Text before the first bar line, such as a row label, is dropped here because no bar has
        // started yet.
        if (!token.empty() && started && !cut.empty()) cut.back().push_back(token);
        token.clear();
    };
    std::size_t i = 0;
    while (i < n) {
        // A colon counts as part of a bar line just when a bar follows it directly; elsewhere it
        // is an ordinary character of a token.
        const bool barLine = ch[i] == "|" || (ch[i] == ":" && i + 1 < n && ch[i + 1] == "|");
        if (!barLine) {
            if (ch[i] == " " || ch[i] == "\t")
                endToken();
            else
                token += ch[i];
            ++i;
            continue;
        }
        endToken();
        std::size_t j = ch[i] == ":" ? i + 1 : i;
        // Takes the whole sign at once, including forms such as "||", "|:" and "|2>", so that a
        // double line does not open an empty bar in between.
        while (j < n && ch[j] == "|")
            ++j;
        if (j < n && (ch[j] == ":" || ch[j] == ".")) ++j;
        while (j < n && (text::isNumber(ch[j]) || ch[j] == ">"))
            ++j;
        // A bar line at the very end opens an empty last entry, which the pop below removes.
        // Without it the last real bar would be lost in its place.
        if (j == n) {
            cut.emplace_back();
            break;
        }
        // "|S D D U U |" is a strumming pattern, not chords.
        if (cut.empty() && (ch[j] == "S" || ch[j] == "s") && (j + 1 == n || ch[j + 1] == " "))
            chordless = true;
        cut.emplace_back();
        started = true;
        i = j;
    }
    // A bar needs a line on both sides, so a single bar line yields nothing.
    if (chordless || cut.size() < 2) return {};
    cut.pop_back(); // what follows the last bar line is a comment ("x2")

    // Pass 2: each bar named by its chords, or as a repeat.
    std::vector<std::string> out;
    bool afterDoubleRepeat = false;
    for (const std::vector<std::string>& bar : cut) {
        if (bar.empty()) continue;
        // The bars so far: the section's earlier ones, then this line's (read in place, not copied).
        const std::size_t count = previous.size() + out.size();
        const auto all = [&](std::size_t k) -> const std::string& {
            return k < previous.size() ? previous[k] : out[k - previous.size()];
        };
        const bool doubleRepeat = std::find(bar.begin(), bar.end(), "%%") != bar.end();
        if (doubleRepeat) {
            // Looks past "%" entries to the bar they stand for. After C, G, % a "%%" therefore
            // gives G and G, not a copy of the repeat sign. Index 0 is returned untested, as
            // nothing lies before it.
            const auto lastNotRepeat = [&all](std::size_t from) {
                for (std::size_t k = from; k >= 1; --k)
                    if (all(k) != "%") return k;
                return std::size_t{0};
            };
            if (count >= 2) {
                // Copies, because all returns references into out, and the first push_back may
                // move its elements.
                const std::string first = all(lastNotRepeat(count - 2));
                const std::string second = all(lastNotRepeat(count - 1));
                out.push_back(first);
                out.push_back(second);
            } else if (count == 1) {
                out.emplace_back("%");
            }
            // The sign covers two bars, and both were added just now. A following bar without
            // chords is its second half and adds nothing, unless it has a "%" of its own.
            afterDoubleRepeat = true;
            continue;
        }
        std::string names;
        for (const std::string& t : bar) {
            std::size_t start = 0;
            while (start <= t.size()) {
                // A tilde joins chords inside one token: "C~G" gives C and then G. Without a
                // further tilde the piece runs to the end, and start moves past the size, which
                // ends the loop. Pieces that do not parse as chords are left out.
                const std::size_t tilde = std::min(t.find('~', start), t.size());
                const std::string_view piece = std::string_view(t).substr(start, tilde - start);
                if (!piece.empty())
                    if (const auto chord = Chord::parse(piece)) {
                        if (!names.empty()) names += ' ';
                        names += chord->text();
                    }
                start = tilde + 1;
            }
        }
        if (!names.empty()) {
            // A bar without chord names repeats the one before it, so it becomes "%". With no
            // earlier bar there is nothing to repeat and it is dropped.
            out.push_back(std::move(names));
        } else if (count > 0 && (!afterDoubleRepeat || std::find(bar.begin(), bar.end(), "%") != bar.end())) {
            out.emplace_back("%");
        }
        afterDoubleRepeat = false;
    }
    return out;
}

} // namespace fv::SheetFile

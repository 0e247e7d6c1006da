#include "text/Text.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace fv::text {
namespace {

// One character break iterator per thread: creating one loads rules and costs far more than a split.
icu::BreakIterator* characterBreaker() {
    thread_local std::unique_ptr<icu::BreakIterator> breaker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return breaker.get();
}

// One text per thread for the break iterator to read: opening it again reuses the buffers it holds.
UText* openedText(std::string_view s, UErrorCode& status) {
    struct Held {
        UText text = UTEXT_INITIALIZER;
        ~Held() { utext_close(&text); }
    };
    thread_local Held held;
    utext_openUTF8(&held.text, s.data(), static_cast<int64_t>(s.size()), &status);
    return &held.text;
}

// ASCII splits into one character per byte, except that "\r\n" stays together.
void asciiBoundaries(std::string_view s, std::vector<std::size_t>& out) {
    out.reserve(s.size() + 1);
    out.push_back(0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out.push_back(i + 1);
    }
}

// Calls `each(end)` with the end of every character of s in order (s not all ASCII), until it returns
// false. `each` must not split text itself: the thread has one break iterator.
template <class Each> void walkCharacters(std::string_view s, Each each) {
    icu::BreakIterator* breaker = characterBreaker();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = openedText(s, status);
    if (breaker != nullptr && U_SUCCESS(status)) breaker->setText(ut, status);
    if (breaker == nullptr || U_FAILURE(status)) {
        // Without a break iterator (no ICU data) code points stand in for characters.
        const auto n = static_cast<int32_t>(s.size());
        int32_t i = 0;
        while (i < n) {
            UChar32 c;
            U8_NEXT(s.data(), i, n, c);
            (void)c;
            if (!each(static_cast<std::size_t>(i))) return;
        }
        return;
    }
    std::size_t last = 0;
    for (int32_t p = breaker->next(); p != icu::BreakIterator::DONE; p = breaker->next()) {
        last = static_cast<std::size_t>(p);
        if (!each(last)) return;
    }
    if (last != s.size()) each(s.size());
}

void fillBoundaries(std::string_view s, std::vector<std::size_t>& out) {
    out.clear();
    if (isAscii(s)) {
        asciiBoundaries(s, out);
        return;
    }
    // Room for a character per code point, which is at most what there is.
    const auto starts = std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; });
    out.reserve(static_cast<std::size_t>(starts) + 1);
    out.push_back(0);
    walkCharacters(s, [&out](std::size_t end) {
        out.push_back(end);
        return true;
    });
}

// True when no break rule joins c to the code point before it, but the one after a prepended mark: ASCII
// but the LF of a CR LF, Latin letters, kana, CJK ideographs and full-width forms.
bool beginsCharacter(char32_t c) {
    return (c < 0x80 && c != U'\n') || (c >= 0xC0 && c <= 0x24F) || (c >= 0x3041 && c <= 0x3096) ||
           (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xFF01 && c <= 0xFF5E);
}

// The code point that ends s, when it is well formed (read forwards from where it begins, it ends s).
std::optional<char32_t> lastCodePoint(std::string_view s) {
    const auto n = static_cast<int32_t>(std::min<std::size_t>(s.size(), INT32_MAX));
    if (n == 0 || static_cast<std::size_t>(n) != s.size()) return std::nullopt;
    int32_t begin = n;
    UChar32 back;
    U8_PREV(s.data(), 0, begin, back);
    if (back < 0) return std::nullopt;
    int32_t end = begin;
    UChar32 forward;
    U8_NEXT(s.data(), end, n, forward);
    if (forward != back || end != n) return std::nullopt;
    return static_cast<char32_t>(back);
}

template <class Pred> std::string_view trimWith(std::string_view s, Pred inClass) {
    if (s.empty()) return s;
    if (isAscii(s)) {
        std::size_t b = 0, e = s.size();
        while (b < e && inClass(static_cast<char32_t>(static_cast<unsigned char>(s[b]))))
            ++b;
        while (e > b && inClass(static_cast<char32_t>(static_cast<unsigned char>(s[e - 1]))))
            --e;
        // "\r\n" is one character, so both go or both stay; both are line breaks and white space,
        // and neither is a blank, so the byte walk above agrees with the character walk.
        return s.substr(b, e - b);
    }
    // The first character begins with the first code point. The last one holds the last code point;
    // when that one begins a character wherever it stands, the last character is it alone or it after
    // prepended marks (Arabic number signs and the like), which belong to no class here. Text that keeps
    // both ends needs no split.
    if (!inClass(firstCodePoint(s))) {
        const auto last = lastCodePoint(s);
        if (last && beginsCharacter(*last) && !inClass(*last)) return s;
    }
    // Else one walk: the first character outside the class begins the result, the last one ends it.
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t begin = 0, first = kNone, last = kNone;
    walkCharacters(s, [&](std::size_t end) {
        if (!inClass(firstCodePoint(s.substr(begin, end - begin)))) {
            if (first == kNone) first = begin;
            last = end;
        }
        begin = end;
        return true;
    });
    if (first == kNone) return s.substr(s.size(), 0);
    return s.substr(first, last - first);
}

std::string asciiMapped(std::string_view s, char from, char to, int shift) {
    std::string out(s);
    for (char& c : out)
        if (c >= from && c <= to) c = static_cast<char>(c + shift);
    return out;
}

} // namespace

std::vector<std::size_t> boundaries(std::string_view s) {
    std::vector<std::size_t> out;
    fillBoundaries(s, out);
    return out;
}

Chars characters(std::string_view s) {
    std::vector<std::size_t> cuts;
    fillBoundaries(s, cuts);
    Chars out;
    out.reserve(cuts.size() - 1);
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
        out.emplace_back(s.substr(cuts[i], cuts[i + 1] - cuts[i]));
    return out;
}

std::size_t count(std::string_view s) {
    if (isAscii(s)) {
        std::size_t n = s.size();
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i] == '\r' && s[i + 1] == '\n') --n;
        return n;
    }
    std::size_t n = 0;
    walkCharacters(s, [&n](std::size_t) {
        ++n;
        return true;
    });
    return n;
}

CharacterViews::CharacterViews(std::string_view s) : text_(s) {
    if (isAscii(s) && s.find('\r') == std::string_view::npos) return;
    fillBoundaries(s, cuts_);
}

std::string_view CharacterViews::slice(std::size_t from, std::size_t to) const {
    to = std::min(to, size());
    if (from >= to) return {};
    return text_.substr(offset(from), offset(to) - offset(from));
}

std::string join(const Chars& chars, std::size_t from, std::size_t to) {
    to = std::min(to, chars.size());
    std::string out;
    for (std::size_t i = from; i < to; ++i)
        out += chars[i];
    return out;
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char32_t firstCodePoint(std::string_view s) {
    if (s.empty()) return 0;
    const auto first = static_cast<unsigned char>(s[0]);
    if (first < 0x80) return first;
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(s.data(), i, static_cast<int32_t>(std::min<std::size_t>(s.size(), 4)), c);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

bool isWhiteSpace(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}
bool isSpaceSeparator(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}
bool isBlank(char32_t c) {
    return c == U'\t' || isSpaceSeparator(c);
}
bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}
bool isLetter(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}
bool isNumber(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
std::optional<double> numericValue(char32_t c) {
    const double v = u_getNumericValue(static_cast<UChar32>(c));
    if (v == U_NO_NUMERIC_VALUE) return std::nullopt;
    return v;
}

bool isWhiteSpace(std::string_view ch) {
    return !ch.empty() && isWhiteSpace(firstCodePoint(ch));
}
bool isSpaceSeparator(std::string_view ch) {
    return !ch.empty() && isSpaceSeparator(firstCodePoint(ch));
}
bool isBlank(std::string_view ch) {
    return !ch.empty() && isBlank(firstCodePoint(ch));
}
bool isLineBreak(std::string_view ch) {
    return !ch.empty() && isLineBreak(firstCodePoint(ch));
}
bool isLetter(std::string_view ch) {
    return !ch.empty() && isLetter(firstCodePoint(ch));
}
bool isNumber(std::string_view ch) {
    return !ch.empty() && isNumber(firstCodePoint(ch));
}

std::string_view trimBlanks(std::string_view s) {
    return trimWith(s, [](char32_t c) { return isBlank(c); });
}
std::string_view trimBlanksAndLineBreaks(std::string_view s) {
    return trimWith(s, [](char32_t c) { return isBlank(c) || isLineBreak(c); });
}
std::string_view trimWhiteSpace(std::string_view s) {
    return trimWith(s, [](char32_t c) { return isWhiteSpace(c); });
}

std::string toUpper(std::string_view s) {
    if (isAscii(s)) return asciiMapped(s, 'a', 'z', 'A' - 'a');
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToUpper("", 0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink,
                              nullptr, status);
    return U_SUCCESS(status) ? out : std::string(s);
}

std::string toLower(std::string_view s) {
    if (isAscii(s)) return asciiMapped(s, 'A', 'Z', 'a' - 'A');
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink,
                              nullptr, status);
    return U_SUCCESS(status) ? out : std::string(s);
}

std::string nfc(std::string_view s) {
    if (isAscii(s)) return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(s);
    const icu::StringPiece piece(s.data(), static_cast<int32_t>(s.size()));
    if (normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(s);
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
    normalizer->normalizeUTF8(0, piece, sink, nullptr, status);
    return U_SUCCESS(status) ? out : std::string(s);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isAscii(a) && isAscii(b)) return false;
    return nfc(a) == nfc(b);
}

} // namespace fv::text

/*
 * Text helpers over UTF-8 bytes: validation and repair, comparison, trimming, splitting, cutting
 * and strict number parsing. ICU supplies the Unicode rules, and ASCII takes shorter paths where
 * the answer is the same. The functions that return views point into the caller's text, which must
 * outlive them. The number parsers accept no surrounding white space, so a caller has to trim
 * first.
 */
#include "gp/TextBits.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

namespace fv::textbits {

std::string utf8Lossy(std::string_view bytes) {
    // Well-formed text comes back byte for byte; only ill-formed text takes the trip through
    // UTF-16, where ICU puts U+FFFD in place of bad sequences.
    if (isWellFormedUTF8(bytes)) return std::string(bytes);
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), int32_t(bytes.size()))).toUTF8String(out);
    return out;
}

bool isWellFormedUTF8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int64_t n = int64_t(bytes.size());
    int64_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        // U8_NEXT works on int32 lengths; feed it a window that holds any sequence.
        const int32_t window = int32_t(std::min<int64_t>(n - i, 8));
        int32_t j = 0;
        UChar32 c;
        U8_NEXT(s + i, j, window, c);
        // U8_NEXT gives a negative value for overlong forms, surrogates and a sequence cut off by
        // the end of the text.
        if (c < 0) return false;
        i += j;
    }
    return true;
}

// Compares by NFC, so "é" as the bytes C3 A9 equals "e" followed by the combining accent CC 81. A
// failure in ICU counts as unequal.
bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    auto ascii = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (ascii(a) && ascii(b)) return false; // ASCII is its own normal form
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    auto normalised = [&](std::string_view s) {
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
        // Both calls share the outer status: once one fails, ICU does nothing in the next, so a
        // single check at the end covers the two.
        return nfc->normalize(u, status);
    };
    const icu::UnicodeString na = normalised(a);
    const icu::UnicodeString nb = normalised(b);
    return U_SUCCESS(status) && na == nb;
}

namespace {

// Whether the code point starting at i is white space; `length` gets its byte length (ill-formed: 1+).
bool whitespaceAt(std::string_view s, size_t i, size_t& length) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t window = int32_t(std::min<size_t>(s.size() - i, 8));
    int32_t j = 0;
    UChar32 c;
    U8_NEXT(p + i, j, window, c);
    // At least 1 even for an ill-formed byte, which is what keeps the scanning loops moving
    // forward.
    length = size_t(j);
    return c >= 0 && u_isUWhiteSpace(c);
}

// Whether the code point ending at `end` is white space; `start` gets where it begins.
bool whitespaceBefore(std::string_view s, size_t end, size_t& start) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    // Eight bytes are enough for a whole code point, and the short window keeps the index within
    // int32 however long the text is.
    const size_t from = end > 8 ? end - 8 : 0;
    int32_t j = int32_t(end - from);
    UChar32 c;
    U8_PREV(p + from, 0, j, c);
    start = from + size_t(j);
    return c >= 0 && u_isUWhiteSpace(c);
}

} // namespace

std::string_view trimWhitespace(std::string_view s) {
    size_t begin = 0, end = s.size(), step = 0;
    while (begin < end && whitespaceAt(s, begin, step))
        begin += step;
    size_t start = 0;
    while (end > begin && whitespaceBefore(s.substr(0, end), end, start))
        end = start;
    return s.substr(begin, end - begin);
}

// A piece is pushed when white space ends it, so runs of white space give no empty pieces: " a  b"
// yields "a" from offset 1 and "b" from offset 4.
std::vector<std::string_view> splitWhitespace(std::string_view s) {
    std::vector<std::string_view> pieces;
    size_t i = 0, pieceStart = 0, step = 0;
    bool inPiece = false;
    while (i < s.size()) {
        const bool space = whitespaceAt(s, i, step);
        if (space && inPiece) {
            pieces.push_back(s.substr(pieceStart, i - pieceStart));
            inPiece = false;
        } else if (!space && !inPiece) {
            pieceStart = i;
            inPiece = true;
        }
        i += step;
    }
    // The last piece has no white space after it to close it.
    if (inPiece) pieces.push_back(s.substr(pieceStart));
    return pieces;
}

std::string_view firstCharacters(std::string_view s, size_t count) {
    if (count == 0) return {};
    bool ascii = true;
    for (char ch : s)
        ascii = ascii && static_cast<unsigned char>(ch) < 0x80 && ch != '\r';
    if (ascii) return s.substr(0, count); // every ASCII character but CR LF is a cluster of its own

    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, s.data(), int64_t(s.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        utext_close(text);
        return s.substr(0, count);
    }
    // The iterator steps over grapheme clusters, so a letter and its combining accents count as
    // one character and are never parted.
    it->setText(text, status);
    int32_t boundary = it->first();
    // Stepping past the end gives DONE, which below means the text has no more than the wanted
    // characters and is returned whole.
    for (size_t i = 0; i < count && boundary != icu::BreakIterator::DONE; ++i)
        boundary = it->next();
    utext_close(text);
    // The UTF-8 UText reports native (byte) indices.
    if (boundary == icu::BreakIterator::DONE) return s;
    return s.substr(0, size_t(boundary));
}

std::optional<int> parseInt(std::string_view s) {
    if (s.empty()) return std::nullopt;
    bool negative = false;
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    if (i == s.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        value = value * 10 + (s[i] - '0');
        // Stopping here keeps long digit strings from overflowing the int64. The bound is one
        // above the int maximum because the sign is not yet applied: 2147483648 passes here, then
        // is accepted as -2147483648 and refused as a positive number below.
        if (value > int64_t(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

std::optional<double> parseNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        // std::from_chars takes no leading plus, so the sign is handled here; a second one, as in
        // "+-3", fails the digit check that follows.
        s.remove_prefix(1);
    }
    // Only digits, one point and an exponent: no "inf", "nan" or hexadecimal forms.
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.')) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // The whole text must be consumed, so "12px" fails, and so does "1e999", which is out of range
    // for a double.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

} // namespace fv::textbits

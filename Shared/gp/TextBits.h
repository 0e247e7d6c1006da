// Small Unicode helpers on ICU used by the Guitar Pro and ZIP readers. Texts are UTF-8 std::strings;
// embedded NUL bytes are ordinary characters throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv::textbits {

// Decodes UTF-8, replacing each ill-formed sequence by U+FFFD.
std::string utf8Lossy(std::string_view bytes);
inline std::string utf8Lossy(const uint8_t* data, size_t size) {
    return utf8Lossy(std::string_view(reinterpret_cast<const char*>(data), size));
}

bool isWellFormedUTF8(std::string_view bytes);

// Equal as texts: byte-equal, or equal after canonical (NFC) normalisation.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Leading and trailing code points with the White_Space property removed.
std::string_view trimWhitespace(std::string_view s);

// Pieces between runs of White_Space code points; no empty pieces.
std::vector<std::string_view> splitWhitespace(std::string_view s);

// The first `count` user-perceived characters (extended grapheme clusters).
std::string_view firstCharacters(std::string_view s, size_t count);

// A whole decimal integer with an optional sign that fits in an int; nothing else.
std::optional<int> parseInt(std::string_view s);

// A finite decimal number (optional sign, digits, point, exponent); nothing else.
std::optional<double> parseNumber(std::string_view s);

} // namespace fv::textbits

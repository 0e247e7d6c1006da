// Unicode text as all of Shared/ sees it.
//
// Texts are UTF-8 `std::string`s. A *character* is one user-perceived character, an extended grapheme
// cluster, never a byte or a code point: "é" written as e + U+0301 is one character, so is "\r\n" and a
// flag emoji. Every count, column and position that a user can see goes through `characters`,
// `boundaries` or `count` here, so that sheets, tabs and Guitar Pro texts agree on what a character is.
//
// Classification of a whole character (`isBlank(std::string_view)`, ...) looks at its first code point:
// a space carrying a combining mark is still a blank, a letter carrying one is still a letter.
//
// Casing is Unicode's full, locale-independent mapping ("ß" upper-cases to "SS", "Σ" at the end of a word
// lower-cases to "ς"). Input is expected to be well-formed UTF-8; an ill-formed sequence counts as a
// character of its own and classifies as U+FFFD. All functions are safe on any thread (each thread keeps
// its own break iterator).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv::text {

// A text split into its characters, each one extended grapheme cluster in UTF-8.
using Chars = std::vector<std::string>;

// Byte offsets of the character boundaries: 0, then the end of each character; the last is s.size().
// The empty text gives {0}. A text of n characters gives n + 1 offsets.
std::vector<std::size_t> boundaries(std::string_view s);

// The characters of s, in order.
Chars characters(std::string_view s);

// The number of characters in s.
std::size_t count(std::string_view s);

// The characters of a text as views into it, for reading a text without a string for each character.
// View i equals characters(s)[i]; the text must outlive the views.
class CharacterViews {
public:
    explicit CharacterViews(std::string_view s);

    std::size_t size() const { return cuts_.empty() ? text_.size() : cuts_.size() - 1; }
    bool empty() const { return size() == 0; }
    // Where character i begins in the text; offset(size()) is the text's size.
    std::size_t offset(std::size_t i) const { return cuts_.empty() ? i : cuts_[i]; }
    std::string_view operator[](std::size_t i) const {
        return text_.substr(offset(i), offset(i + 1) - offset(i));
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    // Characters [from, to) as one view (what `join` gives for them); `to` is clamped.
    std::string_view slice(std::size_t from, std::size_t to = static_cast<std::size_t>(-1)) const;

private:
    std::string_view text_;
    std::vector<std::size_t> cuts_; // boundaries; empty when every byte is a character (ASCII, no CR)
};

// The characters [from, to) joined back into one text; `to` is clamped to the list.
std::string join(const Chars& chars, std::size_t from = 0, std::size_t to = static_cast<std::size_t>(-1));

// True when every byte is ASCII (such a text is its own NFC form and splits into one character per byte,
// except "\r\n").
bool isAscii(std::string_view s);

// The first code point of s; U+FFFD when it is ill-formed, 0 for the empty text.
char32_t firstCodePoint(std::string_view s);

// Code point classes.
bool isWhiteSpace(char32_t c);     // the White_Space property (spaces, tabs and line breaks)
bool isSpaceSeparator(char32_t c); // general category Zs (space, no-break space, ideographic space, ...)
bool isBlank(char32_t c);          // Zs or the tab
bool isLineBreak(char32_t c);      // U+000A to U+000D, U+0085, U+2028, U+2029
bool isLetter(char32_t c);         // general category L (Lu, Ll, Lt, Lm, Lo)
bool isNumber(char32_t c);         // has a Unicode numeric type (digits, "½", "Ⅻ", "五", ...)
// The Unicode numeric value ("7" -> 7, "½" -> 0.5, "五" -> 5), none for a code point without one.
std::optional<double> numericValue(char32_t c);

// The same classes for one character (judged by its first code point); false for the empty text.
bool isWhiteSpace(std::string_view character);
bool isSpaceSeparator(std::string_view character);
bool isBlank(std::string_view character);
bool isLineBreak(std::string_view character);
bool isLetter(std::string_view character);
bool isNumber(std::string_view character);

// s without its leading and trailing characters of a class. Views into s.
std::string_view trimBlanks(std::string_view s);              // blanks: Zs and tab
std::string_view trimBlanksAndLineBreaks(std::string_view s); // blanks and line breaks
std::string_view trimWhiteSpace(std::string_view s);          // White_Space

// Full Unicode case mapping, independent of the user's locale.
std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);

// Normalization form C.
std::string nfc(std::string_view s);
// True when a and b are canonically equivalent (equal after NFC).
bool canonicallyEqual(std::string_view a, std::string_view b);

} // namespace fv::text

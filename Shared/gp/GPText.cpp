#include "gp/GPText.h"

#include "gp/TextBits.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unistr.h>

#include <optional>

namespace fv::GPText {

namespace {

// ICU converts through int32 lengths; fields larger than this (never seen in real files) are read as Latin 1.
constexpr size_t kMaxConverted = 256u << 20;

// Strict conversion with an ICU converter: any unmappable or ill-formed byte fails.
std::optional<std::string> convert(std::span<const uint8_t> bytes, const char* charset) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(charset, &status);
    if (U_FAILURE(status)) return std::nullopt;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    icu::UnicodeString text;
    if (U_SUCCESS(status)) {
        const auto* src = reinterpret_cast<const char*>(bytes.data());
        const int32_t srcLength = int32_t(bytes.size());
        // Every byte of these encodings gives at most two UTF-16 units.
        const int32_t capacity = srcLength * 2 + 1;
        UChar* dest = text.getBuffer(capacity);
        const int32_t length = ucnv_toUChars(cnv, dest, capacity, src, srcLength, &status);
        text.releaseBuffer(U_SUCCESS(status) ? length : 0);
    }
    ucnv_close(cnv);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool anyBeginsWith(const std::vector<std::string>& languages, std::string_view prefix) {
    for (const auto& l : languages)
        if (l.starts_with(prefix)) return true;
    return false;
}

} // namespace

std::string decode(std::span<const uint8_t> bytes, const std::vector<std::string>& preferredLanguages) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bool ascii = true;
    for (uint8_t b : bytes)
        ascii = ascii && b < 0x80;
    if (ascii || textbits::isWellFormedUTF8(raw)) return std::string(raw);

    std::vector<const char*> charsets;
    if (anyBeginsWith(preferredLanguages, "ja")) charsets.push_back("Shift_JIS");
    if (anyBeginsWith(preferredLanguages, "zh")) charsets.push_back("GB18030");
    charsets.push_back("windows-1252");
    if (bytes.size() <= kMaxConverted)
        for (const char* charset : charsets)
            if (auto text = convert(bytes, charset)) return *text;

    // Latin 1 maps every byte to the code point of the same number.
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        if (b < 0x80) {
            out.push_back(char(b));
        } else {
            out.push_back(char(0xC0 | (b >> 6)));
            out.push_back(char(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

} // namespace fv::GPText

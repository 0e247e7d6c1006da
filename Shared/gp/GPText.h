// Decoding of the text fields of binary Guitar Pro files, whose encoding the files don't record.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fv::GPText {

// Tries ASCII, strict UTF-8, Shift_JIS (only when a preferred language begins with "ja"), GB 18030
// (only with "zh"), Windows-1252 and Latin 1, in that order, and returns the first reading that
// decodes without error; the empty text when none does. `preferredLanguages` is the user's ordered
// list of language identifiers such as "ja-JP" or "zh-Hans-CN". Control characters and NULs are kept.
std::string decode(std::span<const uint8_t> bytes, const std::vector<std::string>& preferredLanguages);

} // namespace fv::GPText

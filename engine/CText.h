// Copying a text into a caller's buffer across the C interface.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vn {

// Truncated to length - 1 bytes and NUL-terminated; nothing is written for a null buffer or a length
// of 0 or below.
inline void copyText(std::string_view text, char* buffer, int32_t length) {
    if (!buffer || length <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace vn

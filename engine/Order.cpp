// Order codes: a permutation of n units packed as base-8 digits, the first unit most significant.
#include "Params.h"

#include <cmath>

namespace vn {
namespace {

// Reads m base-8 digits of v, least significant first, into out[m-1] down to out[0]. Each digit must be
// below m and distinct, and nothing may be left of v afterwards.
bool takeDigits(uint64_t v, int32_t m, int32_t* out) {
    bool seen[8] = {};
    for (int32_t i = m - 1; i >= 0; --i) {
        const auto digit = static_cast<int32_t>(v % 8);
        v /= 8;
        if (digit >= m || seen[digit]) return false;
        seen[digit] = true;
        out[i] = digit;
    }
    return v == 0;
}

} // namespace

float orderEncode(const int32_t* order, int32_t n) {
    if (!order || n <= 0) return 0.0f;
    uint64_t code = 0; // wraps instead of overflowing for absurd lengths
    for (int32_t i = 0; i < n; ++i)
        code = code * 8 + static_cast<uint64_t>(static_cast<int64_t>(order[i]));
    return static_cast<float>(static_cast<int64_t>(code));
}

bool orderDecode(int32_t n, int32_t* out, float code) {
    if (!out || n <= 0) return false;
    // Anything at or above 8^8 cannot hold a permutation of at most 8 digits.
    const bool usable = std::isfinite(code) && code >= 0.0f && code < 16777216.0f;
    if (usable) {
        const auto v = static_cast<uint64_t>(std::llround(static_cast<double>(code)));
        if (n <= 8 && takeDigits(v, n, out)) return true;
        for (int32_t m = n - 1; m >= 2; --m) {
            if (m > 8) continue;
            if (takeDigits(v, m, out)) {
                for (int32_t i = m; i < n; ++i)
                    out[i] = i;
                return true;
            }
        }
    }
    for (int32_t i = 0; i < n; ++i)
        out[i] = i;
    return false;
}

} // namespace vn

extern "C" {

float vn_order_encode(const int32_t* order, int32_t n) {
    return vn::orderEncode(order, n);
}

bool vn_order_decode(int32_t n, int32_t* out, float code) {
    return vn::orderDecode(n, out, code);
}

} // extern "C"

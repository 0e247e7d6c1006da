// The rig's parameter table and factory presets.
#pragma once

#include "vn_engine.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace vn {

constexpr int kParamCount = VN_PARAM_COUNT;

enum ParamKind : int32_t { kContinuous = 0, kOnOff = 1, kChoice = 2, kOrderCode = 3 };

// The row of `id`, clamped to 0..76. Rows live for the whole process.
const vn_param_info& paramInfo(int32_t id);

struct FactoryPreset {
    const char* name;
    float values[kParamCount];
};

int32_t factoryPresetCount();
// The preset of `index`, clamped to 0..count-1.
const FactoryPreset& factoryPreset(int32_t index);

// How the engine reads a stepped value: a switch is on above 0.5; a choice is the value rounded with
// halves up (truncate(value + 0.5)). Callers clamp the index to what they offer.
inline bool switchOn(float value) {
    return value > 0.5f;
}
inline int32_t choiceIndex(float value) {
    if (!std::isfinite(value)) return 0;
    const double v = static_cast<double>(value) + 0.5;
    if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Clamps to the row's range; a non-finite value becomes the row's default.
float clampToRange(int32_t id, float value);

// Order codes: a permutation of n units as base-8 digits, the first unit most significant.
float orderEncode(const int32_t* order, int32_t n);
bool orderDecode(int32_t n, int32_t* out, float code);

} // namespace vn

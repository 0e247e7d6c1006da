/*
 * Turns single JSON values into C++ values, throwing a nlohmann::json exception when the type or
 * range does not match. A record's reader picks a member with `required` or `optional` and hands
 * it to the converter for the wanted type. The functions share no state; each exception carries
 * the offending value, or the object searched, as its context.
 */
#include "song/JsonFields.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace fv::jsonfields {
namespace {

[[noreturn]] void wrongType(const char* wanted, const nlohmann::json& value) {
    throw nlohmann::json::type_error::create(
        302, std::string("type must be ") + wanted + ", but is " + value.type_name(), &value);
}

} // namespace

void expectObject(const nlohmann::json& value) {
    if (!value.is_object()) wrongType("object", value);
}

void expectArray(const nlohmann::json& value) {
    if (!value.is_array()) wrongType("array", value);
}

// The result points into `object`, so it is valid only while that object lives and the member
// stays in place.
const nlohmann::json* optional(const nlohmann::json& object, const char* key) {
    expectObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const nlohmann::json& required(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = optional(object, key);
    if (!value)
        throw nlohmann::json::out_of_range::create(403, std::string("key '") + key + "' not found", &object);
    return *value;
}

std::int64_t int64(const nlohmann::json& value) {
    if (!value.is_number_integer()) wrongType("an integer", value);
    // nlohmann stores parsed non-negative integers as unsigned, and `get` would wrap a large one:
    // 9223372036854775808 would come out negative.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw nlohmann::json::out_of_range::create(406, "integer out of range", &value);
    return value.get<std::int64_t>();
}

int int32(const nlohmann::json& value) {
    if (!value.is_number_integer()) wrongType("an integer", value);
    // Must come before the signed read, where 18446744073709551615 would turn into -1 and pass the
    // range check.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX))
            throw nlohmann::json::out_of_range::create(406, "integer out of range", &value);
        return static_cast<int>(u);
    }
    const auto i = value.get<std::int64_t>();
    if (i < INT_MIN || i > INT_MAX)
        throw nlohmann::json::out_of_range::create(406, "integer out of range", &value);
    return static_cast<int>(i);
}

double number(const nlohmann::json& value) {
    if (!value.is_number()) wrongType("a number", value);
    const double d = value.get<double>();
    if (!std::isfinite(d)) throw nlohmann::json::out_of_range::create(406, "number out of range", &value);
    return d;
}

float float32(const nlohmann::json& value) {
    const double d = number(value);
    // Checked before the cast, because converting a double beyond the float range is undefined.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        throw nlohmann::json::out_of_range::create(406, "number does not fit a float", &value);
    return static_cast<float>(d);
}

bool boolean(const nlohmann::json& value) {
    if (!value.is_boolean()) wrongType("a boolean", value);
    return value.get<bool>();
}

std::string string(const nlohmann::json& value) {
    if (!value.is_string()) wrongType("a string", value);
    return value.get<std::string>();
}

// Prints the float in its shortest form and parses that as a double. The plain cast set first
// remains the result if either step fails.
double widened(float value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double out = static_cast<double>(value);
    if (written.ec == std::errc()) std::from_chars(buffer, written.ptr, out);
    return out;
}

} // namespace fv::jsonfields

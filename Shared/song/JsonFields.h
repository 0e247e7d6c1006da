// Strict reading and careful writing of the song records' JSON.
//
// Reading: a required member that is missing or null, or a member of the wrong JSON type, throws a
// nlohmann::json exception, so that the reader of the whole record can refuse it as a whole. An
// optional member that is null counts as absent. Integers must be JSON integers within 32 bits.
//
// Writing: JSON cannot hold NaN or infinity (they would come out as null, which the strict reader takes
// for a missing member), so the writers never pass a non-finite number here.
#pragma once

#include "notation/Chord.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace fv::jsonfields {

// The member `key` of `object`, or null when it is missing or null. Throws when `object` is no object.
const nlohmann::json* optional(const nlohmann::json& object, const char* key);
// The member `key` of `object`; throws when it is missing or null.
const nlohmann::json& required(const nlohmann::json& object, const char* key);

void expectObject(const nlohmann::json& value);
void expectArray(const nlohmann::json& value);

int int32(const nlohmann::json& value);
std::int64_t int64(const nlohmann::json& value); // a JSON integer within 64 bits
double number(const nlohmann::json& value);
float float32(const nlohmann::json& value); // a number that fits a finite 32-bit float
bool boolean(const nlohmann::json& value);
std::string string(const nlohmann::json& value);

// The double whose shortest text is the float's shortest text, so 0.1f is written "0.1", not
// "0.10000000149011612", and reads back as the same float.
double widened(float value);

// A chord with its members in the record's order ("root", "suffix", "bass"), for either kind of JSON.
template <class Json> Json chord(const Chord& c) {
    Json out = Json::object();
    out["root"] = Json{{"letter", c.root.letter}, {"accidental", c.root.accidental}};
    out["suffix"] = c.suffix;
    if (c.bass) out["bass"] = Json{{"letter", c.bass->letter}, {"accidental", c.bass->accidental}};
    return out;
}

} // namespace fv::jsonfields

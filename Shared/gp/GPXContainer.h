// The ".gpx" container: a small file system of 4,096-byte sectors ("BCFS"), stored plain or packed with
// a bit-level scheme of its own ("BCFZ").
#pragma once

#include "gp/GuitarProError.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace fv::GPXContainer {

// The largest unpacked length a "BCFZ" stream may declare.
inline constexpr uint32_t kMaxInflatedLength = 256'000'000;

// The data a "BCFZ" stream holds (the magic itself is not checked). A stream that ends early gives
// the shorter output; the last copy or literal run may carry it a little past the declared length.
GPResult<std::vector<uint8_t>> inflate(std::span<const uint8_t> bytes);

// The files of a container given as a "BCFZ" stream or a "BCFS" image, by name; a later entry of the
// same name replaces an earlier one.
GPResult<std::map<std::string, std::vector<uint8_t>>> files(std::span<const uint8_t> bytes);

} // namespace fv::GPXContainer

// GPX containers, packed or plain, and the score document inside.
#include "FuzzCheck.h"

#include "gp/GPIFReader.h"
#include "gp/GPXContainer.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    // A packed container is unpacked once here and its image read as files() reads it after unpacking,
    // so that each input costs one unpacking, the most costly step.
    const auto inflated = fv::GPXContainer::inflate(bytes);
    if (inflated)
        fvfuzz::require(inflated->size() <= fv::GPXContainer::kMaxInflatedLength + 65536, "bounded output");
    const auto packed = [](std::span<const uint8_t> b) {
        return b.size() >= 4 && std::memcmp(b.data(), "BCFZ", 4) == 0;
    };
    if (packed(bytes) && (!inflated || packed(*inflated))) return 0; // files() finds no "BCFS" there
    const auto files = fv::GPXContainer::files(packed(bytes) ? std::span<const uint8_t>(*inflated) : bytes);
    if (!files) return 0;
    const auto score = files->find("score.gpif");
    if (score == files->end()) return 0;
    if (const auto song = fv::GPIFReader::read(score->second)) fvfuzz::checkSong(*song);
    return 0;
}

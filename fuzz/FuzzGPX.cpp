// GPX containers, packed or plain, and the score document inside.
#include "FuzzCheck.h"

#include "gp/GPIFReader.h"
#include "gp/GPXContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (const auto inflated = fv::GPXContainer::inflate(bytes))
        fvfuzz::require(inflated->size() <= fv::GPXContainer::kMaxInflatedLength + 65536, "bounded output");
    const auto files = fv::GPXContainer::files(bytes);
    if (!files) return 0;
    const auto score = files->find("score.gpif");
    if (score == files->end()) return 0;
    if (const auto song = fv::GPIFReader::read(score->second)) fvfuzz::checkSong(*song);
    return 0;
}

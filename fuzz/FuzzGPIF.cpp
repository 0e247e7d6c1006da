// Score documents (XML).
#include "FuzzCheck.h"

#include "gp/GPIFReader.h"

// Checks each song the reader returns; input it refuses counts as handled.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto song = fv::GPIFReader::read(std::span(data, size))) fvfuzz::checkSong(*song);
    return 0;
}

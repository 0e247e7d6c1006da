// Binary Guitar Pro 3 to 5 files, with every text encoding allowed.
#include "FuzzCheck.h"

#include "gp/GPBinaryReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto song = fv::GPBinaryReader(std::span(data, size), {"ja-JP", "zh-Hans-CN"}).read();
    if (song) fvfuzz::checkSong(*song);
    return 0;
}

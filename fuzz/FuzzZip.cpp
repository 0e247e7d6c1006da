// ZIP archives: listing, extracting every entry, finding the score document.
#include "FuzzCheck.h"

#include "zip/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto archive = fv::ZipArchive::open(std::span(data, size));
    if (!archive) return 0;
    for (const auto& entry : archive->entries()) {
        const auto contents = archive->contents(entry);
        if (!contents) continue;
        if (entry.method == 0) fvfuzz::require(contents->size() == entry.compressedSize, "stored size");
        if (entry.method == 8) fvfuzz::require(contents->size() == entry.size, "inflated size");
    }
    (void)archive->file("Content/score.gpif");
    return 0;
}

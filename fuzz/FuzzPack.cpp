// Pack archives as the installer reads them: which entries are taken, and the path each would be written
// to. Whatever the names, every taken path stays inside the pack's folder.
#include "FuzzCheck.h"

#include "zip/PackEntries.h"
#include "zip/ZipArchive.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto archive = fv::ZipArchive::open(std::span(data, size));
    if (!archive) return 0;
    std::vector<std::string> names;
    for (const auto& entry : archive->entries())
        names.push_back(entry.name);
    const std::string prefix = fv::PackEntries::sharedTopFolder(names);
    fvfuzz::require(prefix.empty() || (prefix.back() == '/' && prefix.size() > 1),
                    "a top folder ends in one slash");

    for (const auto& entry : archive->entries()) {
        const auto parts = fv::PackEntries::parts(entry.name, prefix);
        if (!parts) continue;
        fvfuzz::require(!parts->empty(), "a taken entry has a path");
        fvfuzz::require(fv::PackEntries::taken(parts->back()), "only pack files are taken");
        for (const std::string& part : *parts) {
            fvfuzz::require(!part.empty() && part.front() != '.', "no empty, dot or hidden part");
            fvfuzz::require(part.find('/') == std::string::npos && part.find('\\') == std::string::npos,
                            "no separator inside a part");
            for (const char c : part)
                fvfuzz::require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "no control character");
        }
        fvfuzz::require(!(parts->front().size() == 2 && parts->front()[1] == ':'), "no drive letter");
        // The installer extracts what it takes; the declared size bounds what comes out.
        const auto contents = archive->contents(entry);
        if (contents && entry.method == 8) fvfuzz::require(contents->size() == entry.size, "inflated size");
    }
    return 0;
}

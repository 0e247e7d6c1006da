/*
 * Routes a file's bytes to one of three readers by their leading magic; the extension check stands
 * apart. For a container, the score document is taken out first, and an error from opening it is
 * passed on unchanged.
 */
#include "gp/GuitarPro.h"

#include "gp/GPBinaryReader.h"
#include "gp/GPIFReader.h"
#include "gp/GPXContainer.h"
#include "zip/ZipArchive.h"

#include <algorithm>
#include <cstring>

namespace fv::GuitarPro {

namespace {

bool beginsWith(std::span<const uint8_t> bytes, const char* magic) {
    const size_t n = std::strlen(magic);
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

} // namespace

bool isExtension(std::string_view lowerCaseExtension) {
    return std::find(extensions.begin(), extensions.end(), lowerCaseExtension) != extensions.end();
}

GPResult<GPSong> read(std::span<const uint8_t> bytes, const std::vector<std::string>& preferredLanguages) {
    if (bytes.size() < 35) return GuitarProError::notGuitarPro();

    if (beginsWith(bytes, "PK")) {
        auto archive = ZipArchive::open(bytes);
        if (!archive) return archive.error();
        auto score = archive->file("Content/score.gpif");
        if (!score) return score.error();
        // Many kinds of ZIP archive begin with "PK", so one without the score entry counts as some
        // other kind of file.
        if (!score.value()) return GuitarProError::notGuitarPro();
        return GPIFReader::read(*score.value());
    }

    if (beginsWith(bytes, "BCFZ") || beginsWith(bytes, "BCFS")) {
        auto files = GPXContainer::files(bytes);
        if (!files) return files.error();
        const auto score = files->find("score.gpif");
        // Unlike "PK", this magic already marks the format, so a missing score means damage.
        if (score == files->end()) return GuitarProError::damaged();
        return GPIFReader::read(score->second);
    }

    return GPBinaryReader(bytes, preferredLanguages).read();
}

} // namespace fv::GuitarPro

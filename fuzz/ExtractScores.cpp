// Seeds for the score-document fuzzer: writes the score document of each ".gp" or ".gpx" file given
// into the output folder.
#include "gp/GPXContainer.h"
#include "zip/ZipArchive.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

// Each input is tried as a zip archive first and as a GPX container only when that fails. The
// score found is written under the input's file name with ".gpif" added; an input without one is
// skipped silently and the exit code stays 0.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: extract_scores OUTPUT_FOLDER FILE...\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        std::optional<std::vector<uint8_t>> score;
        if (auto archive = fv::ZipArchive::open(bytes)) {
            if (auto file = archive->file("Content/score.gpif"); file && *file) score = **file;
        } else if (auto files = fv::GPXContainer::files(bytes)) {
            if (auto it = files->find("score.gpif"); it != files->end()) score = it->second;
        }
        if (!score) continue;
        // The old extension is kept, so song.gp and song.gpx give song.gp.gpif and song.gpx.gpif
        // instead of overwriting each other.
        std::ofstream(out / (std::filesystem::path(argv[i]).filename().string() + ".gpif"), std::ios::binary)
            .write(reinterpret_cast<const char*>(score->data()), std::streamsize(score->size()));
    }
    return 0;
}

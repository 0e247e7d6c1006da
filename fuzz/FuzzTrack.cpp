// Audio files as a backing track is read: bytes from memory through the same IO the files take, decoded
// to 16-bit stereo. Whatever the bytes, the answer is a track that holds whole frames at a sane rate, or
// an error with a reason.
#include "track/AudioReader.h"
#include "track/TrackDecoding.h"

#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto opened = fv::AudioReader::openBytes(std::span(data, size));
    if (auto* error = std::get_if<fv::DecodeError>(&opened)) {
        require(!error->description.isEmpty(), "an error says why");
        return 0;
    }
    fv::AudioReader& reader = *std::get<std::unique_ptr<fv::AudioReader>>(opened);
    require(reader.rate() > 0 && reader.rate() <= fv::AudioReader::kMaxRate, "a sane rate");
    require(reader.channels() > 0, "at least one channel");
    auto decoded = fv::decodeTrack(reader);
    if (auto* error = std::get_if<fv::DecodeError>(&decoded)) {
        require(!error->description.isEmpty(), "an error says why");
        return 0;
    }
    const fv::DecodedTrack& track = std::get<fv::DecodedTrack>(decoded);
    require(!track.samples.empty() && track.samples.size() % 2 == 0, "whole stereo frames");
    require(static_cast<double>(track.samples.size() / 2) <= track.rate * fv::kMaxTrackSeconds,
            "at most twenty minutes");
    return 0;
}

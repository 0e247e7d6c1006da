#include "track/TrackDecoding.h"

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

// No audio format needs fewer bytes than this for a frame's worth of sound: a header promising more
// frames than this allows is not believed when the output is reserved.
constexpr int64_t kMaxFramesPerByte = 64;

} // namespace

std::variant<DecodedTrack, DecodeError> decodeTrack(AudioReader& reader, const std::function<bool()>& stop) {
    DecodedTrack track;
    track.rate = reader.rate();
    const auto wanted = static_cast<int64_t>(std::floor(track.rate * kMaxTrackSeconds));
    int64_t guess = reader.estimatedFrames() > 0 ? reader.estimatedFrames() : reader.byteSize() / 4;
    guess = std::min({guess, wanted, reader.byteSize() * kMaxFramesPerByte});
    track.samples.reserve(static_cast<size_t>(std::max<int64_t>(guess, 0)) * 2);

    const bool stereo = reader.channels() >= 2;
    std::vector<std::vector<float>> planes;
    int64_t read = 0;
    while (read < wanted) {
        if (stop && stop())
            return DecodeError{.kind = DecodeError::Kind::unreadable,
                               .description = QStringLiteral("cancelled")};
        const int ask = static_cast<int>(std::min<int64_t>(kTrackBlockFrames, wanted - read));
        auto got = reader.read(planes, ask);
        if (auto* error = std::get_if<DecodeError>(&got)) return *error;
        const int frames = std::get<int>(got);
        if (frames == 0) break;
        const float* left = planes[0].data();
        const float* right = planes[stereo ? 1 : 0].data();
        const size_t start = track.samples.size();
        track.samples.resize(start + static_cast<size_t>(frames) * 2);
        int16_t* out = track.samples.data() + start;
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = trackSample(left[i]);
            out[2 * i + 1] = trackSample(right[i]);
        }
        read += frames;
    }
    if (read == 0)
        return DecodeError{.kind = DecodeError::Kind::corrupt,
                           .description = QStringLiteral("no audio frames")};
    return track;
}

} // namespace fv

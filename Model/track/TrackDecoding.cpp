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
    // Room for what the header promises and a little over (an AAC stream gives some frames past its
    // container's length): memory reserved and never written costs nothing, while growing a full buffer
    // holds it twice for a moment and may leave it at double its size.
    const int64_t room = std::min(wanted, guess + std::max<int64_t>(guess / 16, 8192));
    track.samples.reserve(static_cast<size_t>(std::max<int64_t>(room, 0)) * 2);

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
        const size_t size = start + static_cast<size_t>(frames) * 2;
        // Past the guess: a quarter more at a time rather than twice as much.
        if (size > track.samples.capacity())
            track.samples.reserve(std::max(size, track.samples.capacity() + track.samples.capacity() / 4));
        track.samples.resize(size);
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

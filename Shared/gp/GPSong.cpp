/*
 * Answers questions about a song by scanning its tracks afresh on each call, so nothing is cached
 * that could go stale when tracks or beats change.
 */
#include "gp/GPSong.h"

namespace fv {

bool GPTrack::hasChords() const {
    for (const auto& bar : bars)
        for (const auto& beat : bar)
            if (beat.chord) return true;
    return false;
}

std::vector<int> GPSong::fretted() const {
    std::vector<int> result;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const GPTrack& t = tracks[i];
        if (!t.isPercussion && t.strings.size() >= 3 && t.strings.size() <= 12) result.push_back(int(i));
    }
    return result;
}

std::optional<int> GPSong::defaultTrack() const {
    const std::vector<int> candidates = fretted();
    if (candidates.empty()) return std::nullopt;
    // Candidates ascend, so the lowest index with a non-empty beat wins, and a track of rests
    // gives way to a later one.
    for (int i : candidates)
        for (const auto& bar : tracks[size_t(i)].bars)
            for (const auto& beat : bar)
                if (!beat.notes.empty()) return i;
    return candidates.front();
}

} // namespace fv

// Chords found in a decoded track by the engine's offline analysis.
#include "track/TrackAudio.h"

#include "stems/Progress.h"

#include "vn_engine.h"

#include <algorithm>
#include <array>
#include <memory>

namespace fv {
namespace {

// The analysis's qualities in its own order: major, minor, dominant 7th, major 7th, minor 7th.
constexpr std::array<const char*, 5> kSuffixes = {"", "m", "7", "maj7", "m7"};

} // namespace

std::optional<ChordSuggestion> ChordSuggestion::detect(const TrackAudio& audio, const Progress& progress) {
    std::unique_ptr<vn_chord_analysis, decltype(&vn_chord_analysis_destroy)> analysis(
        withProgress(progress,
                     [&](vn_progress_fn callback, void* context) {
                         return vn_analyze_chords(audio.samples.data(), audio.frames(), audio.rate, callback,
                                                  context);
                     }),
        &vn_chord_analysis_destroy);
    if (!analysis) return std::nullopt;
    const bool flats = vn_chord_analysis_flats(analysis.get()) != 0;
    ChordSuggestion found;
    const int32_t count = vn_chord_analysis_bar_count(analysis.get());
    for (int32_t i = 0; i < count; ++i) {
        vn_chord_bar b{};
        vn_chord_analysis_bar(analysis.get(), i, &b);
        Bar bar{b.start, b.end, {}};
        for (int32_t c = 0; c < std::min<int32_t>(b.chordCount, 2); ++c) {
            if (b.qualities[c] < 0 || b.qualities[c] >= static_cast<int32_t>(kSuffixes.size())) continue;
            Chord chord;
            chord.root = NoteName::fromPitchClass(b.roots[c], flats);
            chord.suffix = kSuffixes[static_cast<size_t>(b.qualities[c])];
            bar.chords.push_back(chord);
        }
        found.bars.push_back(std::move(bar));
    }
    return found;
}

} // namespace fv

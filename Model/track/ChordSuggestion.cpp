// Chords found in a decoded track by the engine's offline analysis, and the ways of reading them.
#include "track/ChordSuggestion.h"

#include "stems/Progress.h"

#include "vn_engine.h"

#include <algorithm>
#include <memory>

namespace fv {
namespace {

// The analysis's qualities in its own order: major, minor, dominant 7th, major 7th, minor 7th.
constexpr std::array<const char*, 5> kSuffixes = {"", "m", "7", "maj7", "m7"};

// A quality outside the table gets the empty suffix, which is also the one for major, so an
// unknown value never indexes past the array.
const char* suffixOf(int quality) {
    return quality >= 0 && quality < static_cast<int>(kSuffixes.size())
               ? kSuffixes[static_cast<size_t>(quality)]
               : "";
}

// The file's name without its last extension; a name that only starts with a dot keeps it.
QString nameWithoutExtension(const QString& path) {
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and keeps the whole string.
    // "/a/b.tar.gz" gives "b.tar".
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) name.truncate(dot);
    return name;
}

// n chords taken evenly from `list` by index; none from an empty list.
std::vector<Chord> spread(const std::vector<Chord>& list, size_t n) {
    std::vector<Chord> out;
    if (list.empty()) return out;
    // The integer division rounds down, so the index stays below the list's size. One chord spread
    // to two gives indexes 0 and 0; two spread to four give 0, 0, 1, 1.
    for (size_t i = 0; i < n; ++i)
        out.push_back(list[list.size() * i / n]);
    return out;
}

} // namespace

// Copies all that is needed out of the engine's handle into an Analysis, then leaves the
// interpretation to from(). The unique_ptr destroys the handle on every way out, so nothing may
// keep pointing into it.
std::optional<ChordSuggestion> ChordSuggestion::detect(const TrackAudio& audio, const Progress& progress) {
    std::unique_ptr<vn_chord_analysis, decltype(&vn_chord_analysis_destroy)> handle(
        withProgress(progress,
                     [&](vn_progress_fn callback, void* context) {
                         return vn_analyze_chords(audio.samples.data(), audio.frames(), audio.rate, callback,
                                                  context);
                     }),
        &vn_chord_analysis_destroy);
    if (!handle) return std::nullopt;
    Analysis analysis;
    analysis.bpm = vn_chord_analysis_bpm(handle.get());
    analysis.beatsPerBar = vn_chord_analysis_beats_per_bar(handle.get());
    analysis.flats = vn_chord_analysis_flats(handle.get()) != 0;
    analysis.tuningCents = vn_chord_analysis_tuning(handle.get());
    const int32_t count = vn_chord_analysis_bar_count(handle.get());
    for (int32_t i = 0; i < count; ++i) {
        vn_chord_bar b{};
        vn_chord_analysis_bar(handle.get(), i, &b);
        analysis.bars.push_back(
            {b.start, b.end, b.chordCount, {b.roots[0], b.roots[1]}, {b.qualities[0], b.qualities[1]}});
    }
    return from(analysis, audio.path);
}

// Works in two passes: first every reported bar is converted, the empty ones included, then the
// range from the first to the last bar with chords is kept. Empty bars between those two stay,
// because dropping them would shift the later bars against the track.
std::optional<ChordSuggestion> ChordSuggestion::from(const Analysis& analysis, const QString& path) {
    std::vector<Bar> bars;
    for (const Analysis::Bar& b : analysis.bars) {
        Bar bar{b.start, b.end, {}};
        // The roots and qualities arrays hold two entries, so the reported count is limited before
        // it is used as an index; a negative count gives an empty bar.
        const int count = std::clamp(b.chordCount, 0, 2);
        for (size_t c = 0; c < static_cast<size_t>(count); ++c)
            bar.chords.push_back(Chord{NoteName::fromPitchClass(b.roots[c], analysis.flats),
                                       suffixOf(b.qualities[c]), std::nullopt});
        bars.push_back(std::move(bar));
    }
    const auto hasChords = [](const Bar& bar) { return !bar.chords.empty(); };
    const auto first = std::find_if(bars.begin(), bars.end(), hasChords);
    if (first == bars.end()) return std::nullopt;
    // The base() of the reverse iterator points one past the last bar with chords, which is the
    // end that assign needs. With bars empty, C, empty, G, empty, the range covers the middle
    // three.
    const auto last = std::find_if(bars.rbegin(), bars.rend(), hasChords).base();

    ChordSuggestion s;
    s.trackPath = path;
    s.trackName = nameWithoutExtension(path);
    s.bpm = analysis.bpm;
    s.beatsPerBar = analysis.beatsPerBar;
    s.bars.assign(std::make_move_iterator(first), std::make_move_iterator(last));
    s.tuningCents = analysis.tuningCents;
    return s;
}

// Builds one cell per bar, then joins them. Bars C, empty, C, G give "C | % | % | G", and a fifth
// bar would start a new line. An empty bar before any chords gives an empty cell, as there is
// nothing to repeat. lastChords points into bars, which must not change meanwhile.
std::string ChordSuggestion::text() const {
    std::vector<std::string> cells;
    const std::vector<Chord>* lastChords = nullptr; // of the last bar with chords
    for (const Bar& bar : bars) {
        if (bar.chords.empty()) {
            cells.push_back(lastChords ? "%" : "");
            continue;
        }
        if (lastChords && *lastChords == bar.chords) {
            cells.push_back("%");
        } else {
            std::string cell;
            for (const Chord& chord : bar.chords)
                cell += (cell.empty() ? "" : " ") + chord.text();
            cells.push_back(std::move(cell));
        }
        lastChords = &bar.chords;
    }
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += i % 4 == 0 ? "\n" : " | ";
        out += cells[i];
    }
    return out;
}

ChordSuggestion ChordSuggestion::halved() const {
    ChordSuggestion s = *this;
    s.bpm = bpm * 0.5;
    s.bars.clear();
    for (size_t i = 0; i < bars.size(); i += 2) {
        // With an odd number of bars the last has no partner and is kept as it is, with its own
        // length.
        if (i + 1 == bars.size()) {
            s.bars.push_back(bars[i]);
            break;
        }
        const Bar& one = bars[i];
        const Bar& two = bars[i + 1];
        // Both halves get the same number of chords, so that even spacing over the merged bar
        // keeps each half in its own time. C followed by G Am gives n = 2 and the chords C C G Am;
        // C followed by G gives n = 1 and C G.
        const size_t n = std::max<size_t>({one.chords.size(), two.chords.size(), 1});
        // A bar without chords borrows those of its partner, so C followed by an empty bar becomes
        // C C and is reduced to C below. If both are empty, spread returns nothing and the merged
        // bar stays empty.
        const std::vector<Chord>& a = one.chords.empty() ? two.chords : one.chords;
        const std::vector<Chord>& b = two.chords.empty() ? one.chords : two.chords;
        Bar merged{one.start, two.end, spread(a, n)};
        const std::vector<Chord> rest = spread(b, n);
        merged.chords.insert(merged.chords.end(), rest.begin(), rest.end());
        // The check for empty is needed because all_of is true for an empty range, and resize(1)
        // would then add a default chord.
        if (!merged.chords.empty() && std::all_of(merged.chords.begin(), merged.chords.end(),
                                                  [&](const Chord& c) { return c == merged.chords.front(); }))
            merged.chords.resize(1);
        s.bars.push_back(std::move(merged));
    }
    return s;
}

// Starts from a copy of the whole suggestion, so the id, track and tuning carry over and only the
// tempo and bars are rebuilt. A bar from 10 to 12 seconds becomes 10 to 11 and 11 to 12.
ChordSuggestion ChordSuggestion::doubled() const {
    ChordSuggestion s = *this;
    s.bpm = bpm * 2;
    s.bars.clear();
    for (const Bar& bar : bars) {
        const double mid = (bar.start + bar.end) / 2;
        // A single chord sounds through the whole bar, so both halves carry it; an empty bar gives
        // two empty ones.
        if (bar.chords.size() < 2) {
            s.bars.push_back({bar.start, mid, bar.chords});
            s.bars.push_back({mid, bar.end, bar.chords});
            continue;
        }
        // An even number of chords splits equally: C C G Am becomes C C and G Am. With an odd
        // number the second half gets the extra chord.
        const auto cut = bar.chords.begin() + static_cast<std::ptrdiff_t>(bar.chords.size() / 2);
        s.bars.push_back({bar.start, mid, {bar.chords.begin(), cut}});
        s.bars.push_back({mid, bar.end, {cut, bar.chords.end()}});
    }
    return s;
}

std::vector<double> ChordSuggestion::barTimes() const {
    std::vector<double> times;
    times.reserve(bars.size());
    for (const Bar& bar : bars)
        times.push_back(bar.start);
    return times;
}

} // namespace fv

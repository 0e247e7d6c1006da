// The chords found in the backing track: taking a suggestion as the song's progression with bar times
// tied to the track, and the chord panel's playhead following the playing track through those bars.
#include "core/AppModel.h"

#include "chords/ProgressionRules.h"

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

// Selects the first entry of `chord` in the chord list, when it is there and not selected already.
void selectFirst(ChordBook& book, const Chord& chord) {
    const std::vector<Chord>& chords = book.chords();
    const auto found = std::find(chords.begin(), chords.end(), chord);
    if (found == chords.end()) return;
    const int index = static_cast<int>(found - chords.begin());
    if (book.selection() != index) book.selection = index;
}

} // namespace

void AppModel::useChords(const ChordSuggestion& suggestion, const std::string& text, bool following) {
    stopProgression();
    chordBook.setProgression(ProgressionPanel::trimmedDraft(text));

    Progression p = chordBook.progression();
    // std::round takes halves away from zero, as the tempo control does.
    p.bpm = std::clamp(std::round(suggestion.bpm), kMinTempo, kMaxTempo);
    if (std::isnan(p.bpm)) p.bpm = Progression{}.bpm;
    p.beatsPerBar = suggestion.beatsPerBar;
    if (following) {
        p.barTimes = suggestion.barTimes();
        p.barTrack = suggestion.trackPath.toStdString();
    } else {
        p.barTimes = std::nullopt;
        p.barTrack = std::nullopt;
    }
    chordBook.progression = p;
    configureClick(chordBook.progression().bpm);

    chordBook.showsProgression = true;
    chordBook.visible = true;
    if (!suggestion.bars.empty() && !suggestion.bars.front().chords.empty())
        selectFirst(chordBook, suggestion.bars.front().chords.front());
    chordSuggestion = std::nullopt;
}

bool AppModel::progressionFollowsTrack() const {
    const Progression& p = chordBook.progression();
    return p.barTimes && !p.barTimes->empty() && p.barTrack && trackPath() &&
           *p.barTrack == trackPath()->toStdString();
}

void AppModel::pollTrackChords() {
    if (transport.progressionPlaying()) return;
    const auto stopFollowing = [this] {
        followingTrack = false;
        chordBook.playhead = std::nullopt;
    };
    if (!progressionFollowsTrack() || !transport.trackLoaded()) {
        if (followingTrack) stopFollowing();
        return;
    }
    vn_track_status status{};
    vn_engine_track_status(engine, &status);
    // A paused track is not picked up; one paused while followed keeps its playhead.
    if (!status.playing && !followingTrack) return;

    const std::vector<Progression::Bar>& bars = chordBook.bars();
    const std::optional<Progression::BarAt> at =
        chordBook.progression().bar(status.position, static_cast<int>(bars.size()));
    if (!at) {
        if (followingTrack && status.playing) stopFollowing();
        return;
    }
    followingTrack = true;
    const Progression::Bar& bar = bars[static_cast<size_t>(at->index)];
    const int n = static_cast<int>(bar.size());
    const int chord = std::min(n - 1, static_cast<int>(n * at->fraction));
    const std::pair<int, int> playhead{at->index, chord};
    if (chordBook.playhead() == playhead) return;
    chordBook.playhead = playhead;
    if (chord >= 0) selectFirst(chordBook, bar[static_cast<size_t>(chord)]);
}

} // namespace fv

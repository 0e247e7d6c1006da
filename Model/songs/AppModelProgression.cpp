// The chord progression on the engine's click: one bar of count-in, then the bars in a loop with the
// playhead and the selected chord following the beat; the tempo set directly or by tapping.
#include "core/AppModel.h"

#include "chords/ProgressionRules.h"

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

using namespace std::chrono_literals;

constexpr auto kTapSeries = 2s; // a longer pause starts a new series of taps
// Five taps give at most four intervals to average, so an older tempo soon drops out.
constexpr size_t kTapsKept = 5;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

// Only the value handed to the engine is clamped: a stored count of 0 clicks as 1 and 16 as 12,
// while the progression keeps its own number.
void AppModel::configureClick(double bpm) {
    const Progression& p = chordBook.progression();
    // A count read from an edited file may be anything; the click knows 1 to 12 beats.
    vn_engine_click_configure(engine, std::clamp(p.beatsPerBar, 1, 12), p.click, bpm, kClickLevel);
}

void AppModel::startProgression() {
    if (chordBook.bars().empty()) return;
    configureClick(chordBook.progression().bpm);
    // The time from which pollProgression works out the beat while the engine isn't running.
    progressionStarted = now();
    vn_engine_click_start(engine);
    chordBook.playhead = std::nullopt;
    chordBook.countIn = chordBook.progression().beatsPerBar;
    chordBook.visible = true;
    chordBook.showsProgression = true;
    transport.progressionPlaying = true;
}

void AppModel::stopProgression() {
    if (!transport.progressionPlaying()) return;
    vn_engine_click_stop(engine);
    transport.progressionPlaying = false;
    chordBook.playhead = std::nullopt;
    chordBook.countIn = std::nullopt;
}

void AppModel::pollProgression() {
    const std::vector<Progression::Bar>& bars = chordBook.bars();
    if (bars.empty()) {
        stopProgression();
        return;
    }
    const Progression& p = chordBook.progression();
    int64_t beat = 0;
    if (state().kind() == EngineState::Kind::running) {
        vn_click_status click{};
        vn_engine_click_status(engine, &click);
        // A negative beat leaves the count-in and the playhead as they are until a later poll.
        if (click.beat < 0) return;
        beat = click.beat;
    } else {
        // At 120 bpm, 2.6 seconds make 5.2 beats, so beat 5; the lower bound of 0 keeps the beat
        // from going negative.
        const double elapsed = std::max(0.0, seconds(now() - progressionStarted));
        beat = static_cast<int64_t>(std::floor(elapsed * p.bpm / 60.0));
    }
    // At least 1, since the bar and the beat within it come from dividing by this.
    const int64_t perBar = std::max(1, p.beatsPerBar);
    // The first bar is the count-in. With 4 beats a bar, beat 0 gives -4 and shows 4 left, beat 3
    // shows 1, and beat 4 is the first beat of the first bar.
    const int64_t d = beat - perBar;
    if (d < 0) {
        const int left = static_cast<int>(-d);
        if (chordBook.countIn() != left) chordBook.countIn = left;
        return;
    }
    if (chordBook.countIn()) chordBook.countIn = std::nullopt;
    // With 4 beats a bar and 3 bars, beat 17 gives d = 13: 13 / 4 = 3 wraps to bar 0, and 13 % 4
    // puts it on that bar's second beat.
    const int bar = static_cast<int>((d / perBar) % static_cast<int64_t>(bars.size()));
    const int chord = p.chordIndex(bars[bar], static_cast<int>(d % perBar));
    const std::pair<int, int> at{bar, chord};
    // Stopping here while the place is unchanged also leaves alone a chord the player selects by
    // hand, until the playhead moves on.
    if (chordBook.playhead() == at) return;
    chordBook.playhead = at;
    if (chord < 0 || chord >= static_cast<int>(bars[bar].size())) return;
    const std::vector<Chord>& chords = chordBook.chords();
    const auto found = std::find(chords.begin(), chords.end(), bars[bar][chord]);
    if (found == chords.end()) return;
    const int index = static_cast<int>(found - chords.begin());
    if (chordBook.selection() != index) chordBook.selection = index;
}

void AppModel::setTempo(double bpm) {
    const double held = std::clamp(std::round(bpm), kMinTempo, kMaxTempo);
    Progression p = chordBook.progression();
    p.bpm = held;
    chordBook.progression = p;
    configureClick(held);
}

void AppModel::tapTempo() {
    const Instant at = now();
    if (!tempoTaps.empty() && at - tempoTaps.back() > kTapSeries) tempoTaps.clear();
    tempoTaps.push_back(at);
    if (tempoTaps.size() > kTapsKept) tempoTaps.erase(tempoTaps.begin());
    if (tempoTaps.size() < 2) return;
    // Four taps spread over 1.5 seconds have three intervals of 0.5 on average, which gives 120
    // bpm. Taps at the same instant have a mean of 0 and set nothing.
    const double mean = seconds(at - tempoTaps.front()) / static_cast<double>(tempoTaps.size() - 1);
    if (mean > 0) setTempo(60.0 / mean);
}

void AppModel::setBeatsPerBar(int beats) {
    Progression p = chordBook.progression();
    p.beatsPerBar = beats;
    chordBook.progression = p;
    // Has to follow the assignment, because configureClick reads the beats and the click switch
    // from the book.
    configureClick(chordBook.progression().bpm);
}

void AppModel::setClick(bool on) {
    Progression p = chordBook.progression();
    p.click = on;
    chordBook.progression = p;
    configureClick(chordBook.progression().bpm);
}

void AppModel::storeProgressionDraft(const std::string& draft) {
    // Stopping first clears the playhead and the count-in, which belong to the bars about to be
    // replaced.
    stopProgression();
    chordBook.setProgression(ProgressionPanel::trimmedDraft(draft));
}

} // namespace fv

/*
 * Turns a sheet into a timetable in seconds and looks up which line or chord cell belongs to a
 * time. `make` needs two passes, because a line without chords borrows a median that is known only
 * once the lines have been measured; the second pass lays the lines end to end. `chord` refines
 * the answer of `position`. The clock is independent of the plan: it holds one time value and
 * passes changes on to its observers.
 */
#include "notation/RhythmPlan.h"

#include "sheet/LyricSheet.h"

#include <algorithm>
#include <cmath>

namespace fv {

RhythmPlan RhythmPlan::make(const LyricSheet& sheet, double bpm, int beatsPerBar, double barsPerChord) {
    // A NaN tempo fails this test as well and takes the 3 seconds of 20 beats a minute.
    const double secondsPerBeat = bpm >= 20 ? 60.0 / bpm : 3.0;
    const double beats = beatsPerBar > 0 ? beatsPerBar : 1;
    if (!std::isfinite(barsPerChord) || barsPerChord < 0) barsPerChord = 1;

    struct Entry {
        int id;
        std::optional<double> bars;
        std::vector<int> chordCells;
    };
    std::vector<Entry> entries;
    for (const LyricLine& line : sheet.lines) {
        if (const auto* cells = line.cells()) {
            Entry e{line.id, std::nullopt, {}};
            for (std::size_t i = 0; i < cells->size(); ++i)
                if ((*cells)[i].chord) e.chordCells.push_back(static_cast<int>(i));
            if (!e.chordCells.empty()) e.bars = static_cast<double>(e.chordCells.size()) * barsPerChord;
            entries.push_back(std::move(e));
        } else if (const TabBlock* block = line.tab()) {
            int bars = 0;
            const int columns = block->rows.empty() ? 0 : static_cast<int>(block->rows.front().size());
            for (int c = 0; c < columns; ++c)
                bars += block->isBar(c) ? 1 : 0;
            entries.push_back({line.id, static_cast<double>(std::max(bars, 1)), {}});
        }
    }

    // Tab blocks count towards the median along with the chord lines. Bars of 1, 2, 4 and 8 give
    // index 2, so 4.
    std::vector<double> known;
    for (const Entry& e : entries)
        if (e.bars) known.push_back(*e.bars);
    std::sort(known.begin(), known.end());
    const double fallback = known.empty() ? 2.0 : known[known.size() / 2]; // the upper median

    const double secondsPerBar = secondsPerBeat * beats;
    RhythmPlan plan;
    double t = 0;
    for (Entry& e : entries) {
        const double duration = e.bars.value_or(fallback) * secondsPerBar;
        plan.lines.push_back({e.id, t, duration, std::move(e.chordCells)});
        t += duration;
    }
    plan.total = t;
    return plan;
}

std::optional<RhythmPlan::Position> RhythmPlan::position(double time) const {
    if (lines.empty()) return std::nullopt;
    // Searching from the back lets the later line win when a line of no duration shares its start
    // with the next. A time before the start, or NaN, matches nothing and falls to the first line.
    auto it = std::find_if(lines.rbegin(), lines.rend(), [time](const Line& l) { return l.start <= time; });
    const Line& line = it != lines.rend() ? *it : lines.front();
    double fraction = line.duration > 0 ? (time - line.start) / line.duration : 0;
    if (std::isnan(fraction)) fraction = 0; // a time that is no number
    return Position{line, std::clamp(fraction, 0.0, 0.999)};
}

std::optional<RhythmPlan::ChordAt> RhythmPlan::chord(double time) const {
    const auto at = position(time);
    if (!at || at->line.chordCells.empty()) return std::nullopt;
    const auto n = static_cast<double>(at->line.chordCells.size());
    // Three cells at fraction 0.5 give 1.5, cut to index 1.
    const auto k = std::min(at->line.chordCells.size() - 1, static_cast<std::size_t>(n * at->fraction));
    return ChordAt{at->line.id, at->line.chordCells[k]};
}

std::optional<double> RhythmPlan::start(int lineId) const {
    for (const Line& l : lines)
        if (l.id == lineId) return l.start;
    return std::nullopt;
}

void RhythmClock::setTime(double time) {
    if (time == time_) return; // NaN never equals, so it always notifies
    time_ = time;
    // A snapshot: an observer may forget itself or others while being told.
    const auto snapshot = observers_;
    // Each token is looked up again in the live list, so an observer forgotten by an earlier one
    // is skipped, while one added meanwhile waits for the next change.
    for (const auto& [token, observer] : snapshot)
        if (std::any_of(observers_.begin(), observers_.end(),
                        [t = token](const auto& o) { return o.first == t; }))
            observer(time_);
}

uint64_t RhythmClock::observe(Observer observer) {
    observers_.emplace_back(++nextToken_, std::move(observer));
    return nextToken_;
}

void RhythmClock::forget(uint64_t token) {
    std::erase_if(observers_, [token](const auto& o) { return o.first == token; });
}

} // namespace fv

/*
 * Builds a piecewise linear map between track time and scroll offset and reads it in both
 * directions. SyncMap::make thins the points until times and offsets both rise, then extends them
 * to the sheet's ends. RhythmTrack::y and RhythmTrack::time share one lookup with the columns
 * exchanged, so each column must be in rising order.
 */
#include "song/SyncMap.h"

#include <algorithm>

namespace fv {
namespace {

double interpolate(const std::vector<double>& from, const std::vector<double>& to, double at) {
    const std::size_t n = std::min(from.size(), to.size());
    if (n == 0) return 0;
    if (at <= from.front()) return to.front();
    if (at >= from[n - 1]) return to[n - 1];
    // The last entry at or before `at`.
    const auto next = std::upper_bound(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n), at);
    // `at` lies strictly between the ends here, so entries i and i + 1 both exist. Times 0, 5, 5,
    // 9 read at 5 give i = 2, the later of the equal entries.
    const auto i = static_cast<std::size_t>(next - from.begin()) - 1;
    const double span = from[i + 1] - from[i];
    if (!(span > 0)) return to[i];
    return to[i] + (at - from[i]) * (to[i + 1] - to[i]) / span;
}

} // namespace

double RhythmTrack::y(double time) const {
    return interpolate(times, ys, time);
}

double RhythmTrack::time(double y) const {
    return interpolate(ys, times, y);
}

namespace SyncMap {

std::optional<RhythmTrack> make(const std::vector<Point>& points, Extent sheet, double length) {
    std::vector<Point> taken;
    for (const Point& p : points)
        if (taken.empty() || (p.audioTime > taken.back().audioTime + 0.01 && p.y > taken.back().y + 0.5))
            taken.push_back(p);
    if (taken.empty()) return std::nullopt;

    const Point first = taken.front();
    const Point last = taken.back();
    // Points at 10 s, 100 pt and 30 s, 500 pt give 20 / 400 = 0.05; the filter above keeps that
    // divisor over 0.5.
    double rate; // seconds per point of scroll
    if (taken.size() >= 2)
        rate = (last.audioTime - first.audioTime) / (last.y - first.y);
    else
        rate = std::max((length > 0 ? length : 180.0) / std::max(1.0, sheet.end - sheet.start), 0.01);

    RhythmTrack track;
    auto add = [&](double time, double y) {
        track.times.push_back(time);
        track.ys.push_back(y);
    };
    // The added time may be negative: a first point at 2 s and 100 pt, at 0.05, puts offset 0 at
    // -3 s.
    if (sheet.start + 0.5 < first.y) add(first.audioTime - (first.y - sheet.start) * rate, sheet.start);
    for (const Point& p : taken)
        add(p.audioTime, p.y);
    if (sheet.end - 0.5 > last.y) add(last.audioTime + (sheet.end - last.y) * rate, sheet.end);
    // Happens when a single point lies within 0.5 pt of both ends or beyond them.
    if (track.times.size() < 2) return std::nullopt;
    track.total = track.times.back();
    return track;
}

} // namespace SyncMap
} // namespace fv

// What the trim waveform and its overview strip draw and what a press, a drag, a scroll or a pinch over
// them does, in points of the view and seconds of the file. Plain functions: any thread.
#pragma once

#include "track/TrackTrim.h"
#include "track/TrimRules.h"

#include <optional>
#include <vector>

namespace fv::trimwave {

// The waveform's place: `width` × `height` points showing `span` seconds from `origin`.
struct Frame {
    double width = 0;
    double height = 0;
    double origin = 0;
    double span = 1;
    double x(double t) const;    // the position of a time
    double time(double x) const; // the time at a position, held to the view
    bool visible(double t) const;
};

// Rows of the drawing, from the top.
constexpr double kRulerHeight = 18;
constexpr double kHandleWidth = 14;
constexpr double kGripWidth = 14;
constexpr double kGripHeight = 34;

struct Bar {
    double x = 0;
    double halfHeight = 0;
    bool kept = false;
};
// The bars across the view: 1.1 pt every 1.5 pt, levels from `fine` against the loudest peak (at least
// 0.02), never under 0.75 pt of half-height. Centred on `centreY(frame)`.
std::vector<Bar> bars(const TrackShape& shape, const Frame& frame, double start, double end);
double centreY(const Frame& frame);

// The ruler: the first step of 0.1 … 600 s that puts ticks at least 70 pt apart, else 600 s.
double rulerStep(double span, double width);
struct Tick {
    double x = 0;
    double time = 0;
    bool labelled = false; // not in the last 30 pt
};
std::vector<Tick> ticks(const Frame& frame);

// What a drag holds.
enum class Grip { start, end, none };
// The nearer visible handle within 14 pt of the press, the start on a tie.
Grip grip(const Frame& frame, double start, double end, double pressX);
// The handles after the pointer moved to `x` holding `grip`: half a second apart, inside the file.
TrimRegion drag(Grip grip, const Frame& frame, double start, double end, double duration, double x);
// A click away from the handles plays from where it landed, inside start … end − 0.2, when it moved less
// than 4 pt.
std::optional<double> seek(const Frame& frame, double start, double end, double pressX, double releaseX);

// The overview's frame over the whole file: at least 6 pt wide, kept inside the strip.
struct Window {
    double x = 0;
    double width = 0;
};
Window overviewFrame(double duration, double origin, double span, double width);
// The time under the pointer on the overview strip.
double overviewTime(double duration, double x, double width);
struct OverviewBar {
    double x = 0;
    double width = 0;
    double halfHeight = 0; // 0.5 when the bar is a 1 pt line
    bool kept = false;
};
std::vector<OverviewBar> overviewBars(const TrackShape& shape, double start, double end, double width,
                                      double height);

// A scroll or a pinch over the waveform.
struct Gesture {
    enum class Kind { none, pan, zoom };
    Kind kind = Kind::none;
    double points = 0; // pan: points of scrolling
    double factor = 1; // zoom: factor, above 1 enlarges
    double fx = 0;     // zoom: the kept place as a share of the width
    bool operator==(const Gesture&) const = default;
};
// `precise`: deltas in points (a trackpad); otherwise lines of a wheel, 12 points each. With Alt a wheel
// turns into a zoom; a wheel whose only movement is horizontal counts as vertical then.
Gesture scroll(double dx, double dy, bool precise, bool alt, double x, double width);
Gesture pinch(double magnification, double x, double width);
// A pan of `points` in seconds of the file (positive: towards the end).
double panSeconds(double points, double width, double span);

} // namespace fv::trimwave

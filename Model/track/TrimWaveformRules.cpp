/*
 * Maps between seconds of the file and points of the view, in both directions. `Frame` carries the
 * visible window: the drawing functions turn its times into bars and ticks, and the pointer
 * functions turn a position back into a time, a handle or a gesture. The overview functions do the
 * same against the whole file. Widths and spans used as divisors are mostly given a small minimum,
 * so a view without a size yet does not divide by zero.
 */
#include "track/TrimWaveformRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fv::trimwave {
namespace {

constexpr double kBarPitch = 1.5;
constexpr double kQuietest = 0.02;
constexpr double kLowestHalf = 0.75;
constexpr double kTickSpacing = 70;
constexpr double kUnlabelled = 30;
constexpr double kReach = 14;
constexpr double kApart = 0.5;
constexpr double kStill = 4;
constexpr double kSeekBeforeEnd = 0.2;
constexpr double kThinnestFrame = 6;
constexpr double kLinePoints = 12;
constexpr double kAltZoom = 0.01;

// The floor keeps a nearly silent track low: with a loudest peak of 0.005, its tallest overview
// bar reaches a quarter of the full height.
double norm(const std::vector<float>& peaks) {
    if (peaks.empty()) return kQuietest;
    return std::max(static_cast<double>(*std::max_element(peaks.begin(), peaks.end())), kQuietest);
}

} // namespace

// Not held to the view, unlike `time`: a time outside the window gives a position outside it.
double Frame::x(double t) const {
    return (t - origin) / std::max(span, 0.001) * std::max(width, 1.0);
}

double Frame::time(double px) const {
    const double w = std::max(width, 1.0);
    return origin + std::clamp(px, 0.0, w) / w * std::max(span, 0.001);
}

bool Frame::visible(double t) const {
    return origin <= t && t <= origin + std::max(span, 0.001);
}

double centreY(const Frame& frame) {
    return kRulerHeight + (frame.height - kRulerHeight) / 2;
}

std::vector<Bar> bars(const TrackShape& shape, const Frame& frame, double start, double end) {
    const double n0 = std::floor(frame.width / kBarPitch);
    if (n0 < 1) return {};
    const int n = static_cast<int>(n0);
    const double s = std::max(frame.span, 0.001);
    const double peak = norm(shape.peaks);
    // Leaves the tallest bar 24 points from the top, which is 6 below the ruler.
    const double full = centreY(frame) - 24;
    const long count = static_cast<long>(shape.fine.size());
    const double step = shape.fineWindow > 0 ? shape.fineWindow : 0.005;
    std::vector<Bar> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double t0 = frame.origin + static_cast<double>(i) / n * s;
        const double t1 = frame.origin + static_cast<double>(i + 1) / n * s;
        double level = 0;
        if (count > 0) {
            const long a = std::clamp(static_cast<long>(std::floor(t0 / step)), 0L, count - 1);
            // The lower bound `a` makes each bar read at least one value when zoomed in closely: a
            // bar from 1.002 to 1.004 s over 0.005 s windows reads value 200 alone. Bars past the
            // data repeat the last value.
            const long b = std::clamp(static_cast<long>(std::floor(t1 / step)), a, count - 1);
            level = *std::max_element(shape.fine.begin() + a, shape.fine.begin() + b + 1);
        }
        const double mid = (t0 + t1) / 2;
        out.push_back(
            {kBarPitch * i, std::max(level / peak * full, kLowestHalf), start <= mid && mid <= end});
    }
    return out;
}

double rulerStep(double span, double width) {
    const double s = std::max(span, 0.001);
    // For 10 s across 800 points, 0.5 s gives 40 points and 1 s gives 80, so the step is 1 s.
    for (double step : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0})
        if (step / s * width >= kTickSpacing) return step;
    return 600;
}

std::vector<Tick> ticks(const Frame& frame) {
    const double s = std::max(frame.span, 0.001);
    const double step = rulerStep(s, frame.width);
    std::vector<Tick> out;
    // Times are multiplied from `k` rather than summed, so rounding errors do not pile up. From an
    // origin of 12.3 s with a 5 s step, the first tick is at 15 s.
    for (double k = std::ceil(frame.origin / step);; ++k) {
        const double t = k * step;
        if (t > frame.origin + s) break;
        const double x = (t - frame.origin) / s * frame.width;
        out.push_back({x, t, x < frame.width - kUnlabelled});
    }
    return out;
}

Grip grip(const Frame& frame, double start, double end, double pressX) {
    // A handle outside the window is infinitely far away, so it can't be gripped; with both
    // outside, the answer is `none`.
    constexpr double far = std::numeric_limits<double>::infinity();
    const double dS = frame.visible(start) ? std::fabs(pressX - frame.x(start)) : far;
    const double dE = frame.visible(end) ? std::fabs(pressX - frame.x(end)) : far;
    if (std::min(dS, dE) > kReach) return Grip::none;
    return dS <= dE ? Grip::start : Grip::end;
}

TrimRegion drag(Grip grip, const Frame& frame, double start, double end, double duration, double x) {
    const double t = frame.time(x);
    if (grip == Grip::start) start = std::max(0.0, std::min(t, end - kApart));
    // The file's end is applied last and so wins over the half-second gap. With no grip, both
    // handles come back unchanged.
    if (grip == Grip::end) end = std::min(std::max(t, start + kApart), duration);
    return {start, end};
}

std::optional<double> seek(const Frame& frame, double start, double end, double pressX, double releaseX) {
    // Only the press and release points are compared, not the path between them.
    if (std::fabs(releaseX - pressX) >= kStill) return std::nullopt;
    const double t = frame.time(releaseX);
    if (start <= t && t < end - kSeekBeforeEnd) return t;
    return std::nullopt;
}

Window overviewFrame(double duration, double origin, double span, double width) {
    const double w = std::max(width, 1.0);
    const double d = std::max(duration, 0.001);
    const double frameWidth = std::max(span / d * w, kThinnestFrame);
    // Placed using the widened frame: for the last 2 s of a 600 s file on 300 points, the width
    // grows from 1 to 6 and `x` moves from 299 back to 294.
    return {std::min(origin / d * w, w - frameWidth), frameWidth};
}

double overviewTime(double duration, double x, double width) {
    const double w = std::max(width, 1.0);
    return std::clamp(x, 0.0, w) / w * duration;
}

std::vector<OverviewBar> overviewBars(const TrackShape& shape, double start, double end, double width,
                                      double height) {
    if (shape.peaks.empty()) return {};
    const double n = static_cast<double>(shape.peaks.size());
    const double peak = norm(shape.peaks);
    const double c = width / n;
    const double full = height / 2 - 2;
    std::vector<OverviewBar> out;
    out.reserve(shape.peaks.size());
    for (size_t i = 0; i < shape.peaks.size(); ++i) {
        double half = shape.peaks[i] / peak * full;
        if (half < 0.5) half = 0.5;
        // Peaks are taken as evenly spread over the file, and the middle of each decides whether
        // it is kept.
        const double at = (static_cast<double>(i) + 0.5) / n * shape.duration;
        out.push_back({static_cast<double>(i) * c, std::max(c, 0.5), half, start <= at && at <= end});
    }
    return out;
}

Gesture scroll(double dx, double dy, bool precise, bool alt, double x, double width) {
    if (!(width > 0) || x < 0 || x > width) return {};
    const double k = precise ? 1 : kLinePoints;
    // Qt hands a wheel turned with Alt held over as a horizontal one.
    if (alt && !precise && dy == 0) std::swap(dx, dy);
    dx *= k;
    dy *= k;
    // The exponential makes opposite scrolls cancel out: one wheel line up gives about 1.127, one
    // down about 0.887, and their product is 1.
    if (alt) return {Gesture::Kind::zoom, 0, std::exp(dy * kAltZoom), x / width};
    // The larger movement wins, so a slightly slanted scroll pans along one axis only.
    return {Gesture::Kind::pan, std::fabs(dy) <= std::fabs(dx) ? dx : dy, 1, 0};
}

Gesture pinch(double magnification, double x, double width) {
    if (!(width > 0) || x < 0 || x > width) return {};
    return {Gesture::Kind::zoom, 0, 1 + magnification, x / width};
}

double panSeconds(double points, double width, double span) {
    // The sign flips: scrolling 50 points on a 500 point view of 20 s gives -2 s.
    return -points / std::max(width, 1.0) * std::max(span, 0.001);
}

} // namespace fv::trimwave

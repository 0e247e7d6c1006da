/*
 * Turns parameter values into positions and geometry for knobs, faders, meters and choices, and
 * pointer or key movement back into values. The functions keep no state. paramPosition and
 * paramValueAt undo each other within a range that isn't empty, up to rounding; faderGeometry
 * builds on the first, and choiceStep finds its place through choiceOrderPosition.
 */
#include "kit/ControlMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fv {

float paramPosition(const ParamScale& scale, float value) {
    float v = value;
    if (v < scale.min) v = scale.min;
    if (v > scale.max) v = scale.max;
    // Equal ratios take equal travel: on 20 to 20000, 200 lies at ln 10 / ln 1000, a third of the
    // way.
    if (scale.isLog) return std::log(v / scale.min) / std::log(scale.max / scale.min);
    if (scale.max == scale.min) return 0.0f;
    return (v - scale.min) / (scale.max - scale.min);
}

float paramValueAt(const ParamScale& scale, double position) {
    float n = float(position);
    if (!(n > 0.0f)) n = 0.0f; // NaN lands on the minimum too
    if (n > 1.0f) n = 1.0f;
    if (scale.isLog) return scale.min * std::pow(scale.max / scale.min, n);
    return scale.min + (scale.max - scale.min) * n;
}

double knobDragPosition(double start, double dx, double dy, bool fine) {
    const double sweep = fine ? kKnobFineSweepPoints : kKnobSweepPoints;
    // Up is a negative dy, hence the minus: 36 right and 18 up adds (18 + 18) / 180 = 0.2, or 0.04
    // when fine.
    return start + (0.5 * dx - dy) / sweep;
}

double knobStepPosition(double position, int steps) {
    return std::clamp(position + kKnobStep * steps, 0.0, 1.0);
}

KnobFaceGeometry knobFaceGeometry(double normalized, double size) {
    KnobFaceGeometry g;
    g.size = size;
    g.normalized = std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0);
    return g;
}

float meterLevel(float db) {
    const float level = (db + 60.0f) / 63.0f;
    // Negated so that NaN reads as empty, like -60 dB and below.
    if (!(level > 0.0f)) return 0.0f;
    return std::min(level, 1.0f);
}

bool meterMoves(float shown, float level) {
    return std::fabs(level - shown) > kMeterRedrawStep;
}

QRectF meterFillRect(const QSizeF& size, float level, bool horizontal) {
    if (horizontal) return {0.0, 0.0, size.width() * level, size.height()};
    const double h = size.height() * level;
    return {0.0, size.height() - h, size.width(), h};
}

QRectF meterMarkRect(const QSizeF& size, float db, bool horizontal) {
    const double p = meterLevel(db);
    if (horizontal) return {p * size.width(), 0.0, 1.0, size.height()};
    return {0.0, size.height() - p * size.height() - 1.0, size.width(), 1.0};
}

FaderGeometry faderGeometry(const ParamScale& scale, float value, double height) {
    FaderGeometry g;
    g.position = paramPosition(scale, value);
    if (scale.min > 0.0f)
        g.zero = 0.0;
    else if (scale.max < 0.0f)
        g.zero = 1.0;
    else
        g.zero = paramPosition(scale, 0.0f);
    g.zeroLine = g.zero * height;
    // On -60 to 12, a value of -24 lies at 0.5 and zero at 0.833; a height of 120 gives a fill
    // from 60, 40 tall.
    g.fillBottom = std::min(g.position, g.zero) * height;
    g.fillHeight = std::fabs(g.position - g.zero) * height;
    g.cap = g.position * height;
    return g;
}

double faderPositionAt(double y, double height) {
    if (!(height > 0.0)) return 0.0;
    return std::clamp(1.0 - y / height, 0.0, 1.0);
}

QString faderValueText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.0f", double(value));
    return QString::fromLatin1(text);
}

int choiceIndex(float value) {
    // lround has no defined result for NaN or for values beyond a long, so both are dealt with
    // before rounding.
    if (std::isnan(value)) return 0;
    return int(std::lround(std::clamp(value, -1e6f, 1e6f)));
}

std::vector<int> choiceOrder(const std::optional<std::vector<int>>& order, int labelCount) {
    if (order) return *order;
    std::vector<int> all;
    for (int i = 0; i < labelCount; ++i)
        all.push_back(i);
    return all;
}

int choiceOrderPosition(const std::vector<int>& order, int choice) {
    const auto it = std::find(order.begin(), order.end(), choice);
    return it == order.end() ? 0 : int(it - order.begin());
}

int choiceStep(const std::vector<int>& order, int choice, int steps) {
    const int count = int(order.size());
    if (count == 0) return choice;
    const int position = choiceOrderPosition(order, choice);
    // C++ keeps the sign in a remainder, so count is added and taken off again: from position 0 of
    // 4, a step of -1 gives -1, then 3, the last entry.
    return order[size_t(((position + steps) % count + count) % count)];
}

bool switchIsOn(float value) {
    return value > 0.5f;
}

float footswitchTarget(float value) {
    return switchIsOn(value) ? 0.0f : 1.0f;
}

} // namespace fv

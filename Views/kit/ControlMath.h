// What the controls of the kit show and what the pointer and the keys do to a value, as plain functions
// of numbers: the widgets only paint these and forward events.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace fv {

// A parameter's range as the knobs and faders travel it: 0 is the minimum, 1 the maximum, logarithmic in
// between for parameters marked so (whose minimum is positive).
struct ParamScale {
    float min = 0.0f;
    float max = 1.0f;
    bool isLog = false;
};

// The position of `value` on the travel, 0..1 (the value is clamped into the range first).
float paramPosition(const ParamScale& scale, float value);
// The value at `position`, clamped to 0..1 first.
float paramValueAt(const ParamScale& scale, double position);

// Knob dragging: right and up raise the value, sideways movement counts half, and a whole sweep takes
// 180 points, or 900 with Shift held for fine work.
inline constexpr double kKnobSweepPoints = 180.0;
inline constexpr double kKnobFineSweepPoints = 900.0;
// The pointer must move this far before a press becomes a drag.
inline constexpr double kKnobDragThreshold = 1.0;
// The position a drag reaches from `start` after the whole translation (dx right, dy down, in points)
// with Shift up or down at this moment; not clamped.
double knobDragPosition(double start, double dx, double dy, bool fine);

// One press of an arrow key (or an accessibility increment) moves a knob by this much of its travel.
inline constexpr double kKnobStep = 0.05;
// The position after `steps` arrow presses (negative: down), clamped to 0..1.
double knobStepPosition(double position, int steps);

// The knob face drawn in a square of side `size`. Angles are in degrees clockwise from straight up.
struct KnobFaceGeometry {
    static constexpr double kTrackStart = -135.0; // the lower left, half past seven
    static constexpr double kTravel = 270.0;
    static constexpr double kStrokeWidth = 3.0;
    static constexpr double kPointerWidth = 2.5;

    double size = 0.0;
    double normalized = 0.0; // clamped into 0..1

    double valueSweep() const { return kTravel * normalized; }
    double pointerAngle() const { return normalized * kTravel - 135.0; }
    double capInset() const { return 0.14 * size; }
    double capDiameter() const { return size - 2.0 * capInset(); }
    double pointerLength() const { return 0.22 * size; }
    double pointerOffset() const { return 0.2 * size; } // from the centre to the pointer's centre
};
KnobFaceGeometry knobFaceGeometry(double normalized, double size);

// Level meters: a level in dB sits at (dB + 60) / 63 of the length, -60 dB empty and +3 dB full.
float meterLevel(float db);
// Whether a meter showing `shown` must redraw for `level`: changes of 0.002 of the length or less are
// not drawn, so a steady signal costs nothing.
inline constexpr float kMeterRedrawStep = 0.002f;
bool meterMoves(float shown, float level);
// The scale marks, in dB, drawn across the bar.
inline constexpr std::array<float, 4> kMeterMarksDb = {-6.0f, -12.0f, -24.0f, -48.0f};
// The bar's colours: Theme.ok up to 0.62, Theme.warn from 0.74 to 0.84, Theme.bad from 0.9.
inline constexpr std::array<float, 5> kMeterGradientStops = {0.0f, 0.62f, 0.74f, 0.84f, 0.9f};
// The lit part of a meter of `size` showing `level`, in widget coordinates (y down): from the left edge
// when horizontal, else from the bottom edge.
QRectF meterFillRect(const QSizeF& size, float level, bool horizontal);
// Where a scale mark at `db` lies across a meter of `size`: a 1-point line.
QRectF meterMarkRect(const QSizeF& size, float db, bool horizontal);

// The fader's track, measured in points up from its bottom edge.
struct FaderGeometry {
    double position = 0.0;   // n: where the value lies, 0..1
    double zero = 0.0;       // z: where 0 lies, clamped into the range
    double zeroLine = 0.0;   // centre of the zero line
    double fillBottom = 0.0; // the fill spans from the zero line to the value
    double fillHeight = 0.0;
    double cap = 0.0; // centre of the cap
};
FaderGeometry faderGeometry(const ParamScale& scale, float value, double height);
// The position a press at `y` points down from the top of a track `height` tall picks, clamped to 0..1.
double faderPositionAt(double y, double height);
// The value above the fader: always a sign, no decimals ("+3", "-12", "+0", "-0" for -0.3).
QString faderValueText(float value);
// An arrow key (or an accessibility increment) moves a fader by one unit of its parameter.
inline constexpr float kFaderStep = 1.0f;

// Stepped parameters hold their choice as a whole number; the shown choice is the value rounded to the
// nearest whole number, halves away from zero.
int choiceIndex(float value);
// The order a choice menu and its arrows go through: `order` when given, else 0 .. labelCount - 1.
std::vector<int> choiceOrder(const std::optional<std::vector<int>>& order, int labelCount);
// The index of `choice`'s first place in `order`, or 0 when it has none.
int choiceOrderPosition(const std::vector<int>& order, int choice);
// The choice the right arrow (steps 1) or the left arrow (steps -1) sends: both wrap around. An empty
// order gives `choice` back.
int choiceStep(const std::vector<int>& order, int choice, int steps);

// On/off parameters are on above 0.5 and are switched by writing exactly 0 or 1.
bool switchIsOn(float value);
float footswitchTarget(float value);

} // namespace fv

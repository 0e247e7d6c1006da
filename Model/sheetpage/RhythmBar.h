// What the rhythm bar shows and where a drag on it seeks: the bar the rhythm clock is in, counted from 1,
// of the plan's bars, and the fill of its track.
#pragma once

#include <QString>

namespace fv {

struct RhythmBarFace {
    static constexpr double kMinBarLength = 0.01; // seconds
    static constexpr double kMinFill = 4;         // points

    double progress = 0; // clock time / plan total, 0...1
    long long bar = 1;   // the current bar, 1...bars
    long long bars = 1;  // the plan's total in bars, rounded, at least 1

    static RhythmBarFace make(double time, double total, double barLength);

    // "Bar %1 of %2".
    QString label() const;
    // The fill's width over a track this wide.
    double fillWidth(double trackWidth) const;
    // The time a press or drag at `x` on a track this wide seeks to.
    static double seekTime(double x, double trackWidth, double total);

    static QString help();       // the track's help text
    static QString note();       // the text after the track
    static QString accessible(); // the row's accessible name
};

} // namespace fv

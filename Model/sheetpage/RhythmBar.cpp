/*
 * Converts the rhythm clock's seconds into a bar number and a fill, and a drag's place back into
 * seconds.
 */
#include "sheetpage/RhythmBar.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace fv {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("LyricsView", text);
}

} // namespace

RhythmBarFace RhythmBarFace::make(double time, double total, double barLength) {
    RhythmBarFace face;
    // Clamping does not remove NaN, so values that are not finite become 0 first. Time 10 of 60
    // with bars of 2 seconds gives progress 1/6, 30 bars and bar 6.
    if (!std::isfinite(time)) time = 0;
    if (!std::isfinite(total)) total = 0;
    face.progress = total > 0 ? std::clamp(time / total, 0.0, 1.0) : 0;
    const double length = std::isfinite(barLength) ? std::max(kMinBarLength, barLength) : kMinBarLength;
    // Halves away from zero; a total beyond what a count can hold is clamped long before.
    face.bars = std::max(1LL, std::llround(std::min(total / length, 1e15)));
    const double whole = std::floor(std::max(0.0, time) / length);
    // At the very end, 60 of 60, the count would be 31; it is held to the last bar, 30.
    face.bar = std::min(face.bars, static_cast<long long>(std::min(whole, 1e15)) + 1);
    return face;
}

QString RhythmBarFace::label() const {
    return tr("Bar %1 of %2").arg(bar).arg(bars);
}

double RhythmBarFace::fillWidth(double trackWidth) const {
    return std::max(kMinFill, progress * trackWidth);
}

double RhythmBarFace::seekTime(double x, double trackWidth, double total) {
    // The floor of 1 avoids dividing by zero before layout, and a drag past either end stops
    // there: x 75 on 300 points of a 60 second plan seeks to 15.
    const double fraction = std::clamp(x / std::max(1.0, trackWidth), 0.0, 1.0);
    return fraction * total;
}

QString RhythmBarFace::help() {
    return tr("Where rhythm scroll is in the song. Drag to move it.");
}

QString RhythmBarFace::note() {
    return tr("Follows your tempo, not the audio. Click a line to re-sync.");
}

QString RhythmBarFace::accessible() {
    return tr("Rhythm scroll position");
}

} // namespace fv

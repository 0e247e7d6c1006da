// Where the marks of a chord diagram go on a canvas of a given size, and the row placement of the flow
// layout that the chord panel's chips and cells share. Plain geometry in points; painting is elsewhere.
#pragma once

#include "notation/Voicing.h"

#include <limits>
#include <optional>
#include <vector>

namespace fv {

// A fretboard box for one fingering: six strings, the fret rows the fingering spans, the nut or the
// first fret's number, and one mark per string the fingering names.
struct DiagramGeometry {
    static constexpr double kGridTop = 20;
    static constexpr double kMarkY = 8; // centre line of open rings and muted crosses
    static constexpr double kRingDiameter = 8;
    static constexpr int kStrings = 6;

    enum class MarkKind { muted, open, fretted };
    struct Mark {
        int string = 0; // 0 = low E
        MarkKind kind = MarkKind::muted;
        double x = 0, y = 0;
        double radius = 0; // dots only
        bool root = false; // sounds the chord's root (never for a muted string)
    };
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
    };

    int baseFret = 1;
    int highestFret = 0;
    int fretsShown = 4;
    double gridLeft = 8, gridRight = 0, gridBottom = 0;
    double rowHeight = 0, stringPitch = 0;
    std::vector<double> fretLines;   // y of each fret line, top first (fretsShown + 1 of them)
    std::vector<double> stringLines; // x of each string line, low E first (always six)
    std::optional<Rect> nut;         // only at the first fret
    std::optional<double> labelY;    // centre of the base fret's number (x = 6), only above the first fret
    std::vector<Mark> marks;         // at most six: a longer fingering is drawn by its first six entries
};

// The diagram of `voicing` on a canvas `width` × `height`, strings sounding `rootPitchClass` marked.
DiagramGeometry diagramGeometry(const Voicing& voicing, int rootPitchClass, double width, double height);

// Items placed left to right at their own sizes; a new row starts when an item that is not first in its
// row would pass the width limit. Rows are top-aligned, as tall as their tallest item.
struct FlowPlacement {
    struct Size {
        double width = 0, height = 0;
    };
    struct Point {
        double x = 0, y = 0;
    };
    std::vector<Point> origins; // one per item, in order
    double widest = 0;          // the widest row, without a trailing gap
    double height = 0;          // all rows and the gaps between them

    static constexpr double kUnbounded = std::numeric_limits<double>::infinity();
};

// `rowSpacing` absent: rows are `spacing` apart.
FlowPlacement flowPlacement(const std::vector<FlowPlacement::Size>& sizes, double widthLimit, double spacing,
                            std::optional<double> rowSpacing = std::nullopt);

} // namespace fv

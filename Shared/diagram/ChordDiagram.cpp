/*
 * Computes positions for a chord diagram and for wrapped rows of items, without painting. The
 * diagram settles its fret range first, then the grid, then one mark per string, since each step
 * uses the sizes before it.
 */
#include "diagram/ChordDiagram.h"

#include "notation/Chord.h"

#include <algorithm>

namespace fv {

DiagramGeometry diagramGeometry(const Voicing& voicing, int rootPitchClass, double width, double height) {
    DiagramGeometry g;
    // Cut to six before baseFret() is asked, so extra entries cannot shift the grid or index past
    // the tuning.
    const size_t drawn = std::min<size_t>(voicing.frets.size(), DiagramGeometry::kStrings);
    const Voicing shown{std::vector<int>(voicing.frets.begin(), voicing.frets.begin() + long(drawn))};

    g.baseFret = shown.baseFret();
    for (int fret : shown.frets)
        g.highestFret = std::max(g.highestFret, fret);
    // At least four rows: base 5 and highest 7 span three, raised to four.
    g.fretsShown = std::max(4, g.highestFret - g.baseFret + 1);
    g.gridLeft = g.baseFret == 1 ? 8 : 20;
    g.gridRight = width - 8;
    g.gridBottom = height - 4;
    // The 24 is 20 above the grid and 4 below, so the last line lands on gridBottom. Height 124
    // with four rows gives 25 each.
    g.rowHeight = (height - 24) / g.fretsShown;
    g.stringPitch = (g.gridRight - g.gridLeft) / 5;

    for (int i = 0; i <= g.fretsShown; ++i)
        g.fretLines.push_back(DiagramGeometry::kGridTop + i * g.rowHeight);
    for (int k = 0; k < DiagramGeometry::kStrings; ++k)
        g.stringLines.push_back(g.gridLeft + k * g.stringPitch);

    if (g.baseFret == 1)
        g.nut = DiagramGeometry::Rect{g.gridLeft - 0.5, 17, (g.gridRight - g.gridLeft) + 1, 3.5};
    else
        g.labelY = DiagramGeometry::kGridTop + g.rowHeight / 2;

    const double radius = 0.36 * std::min(g.rowHeight, g.stringPitch);
    for (size_t j = 0; j < drawn; ++j) {
        const int fret = shown.frets[j];
        DiagramGeometry::Mark mark;
        mark.string = int(j);
        mark.x = g.gridLeft + double(j) * g.stringPitch;
        mark.y = DiagramGeometry::kMarkY;
        if (fret < 0) {
            mark.kind = DiagramGeometry::MarkKind::muted;
        } else {
            mark.root = pitchClassOf(Chord::tuning[j] + fret) == pitchClassOf(rootPitchClass);
            if (fret == 0) {
                mark.kind = DiagramGeometry::MarkKind::open;
            } else {
                mark.kind = DiagramGeometry::MarkKind::fretted;
                // The half puts the dot midway between its fret lines.
                mark.y = DiagramGeometry::kGridTop + (fret - g.baseFret + 0.5) * g.rowHeight;
                mark.radius = radius;
            }
        }
        g.marks.push_back(mark);
    }
    return g;
}

FlowPlacement flowPlacement(const std::vector<FlowPlacement::Size>& sizes, double widthLimit, double spacing,
                            std::optional<double> rowSpacing) {
    FlowPlacement out;
    const double rowGap = rowSpacing.value_or(spacing);
    double x = 0, y = 0, rowHeight = 0;
    for (const FlowPlacement::Size& size : sizes) {
        // The first item in a row is placed even when wider than the limit, so widest can exceed
        // it. An exact fit does not wrap.
        if (x > 0 && x + size.width > widthLimit) {
            y += rowHeight + rowGap;
            x = 0;
            rowHeight = 0;
        }
        out.origins.push_back({x, y});
        rowHeight = std::max(rowHeight, size.height);
        x += size.width + spacing;
        out.widest = std::max(out.widest, x - spacing);
    }
    out.height = y + rowHeight;
    return out;
}

} // namespace fv

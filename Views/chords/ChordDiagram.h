// One guitar fingering drawn as a fretboard box filling the widget: the grid, the nut or the first
// fret's number, dots, open rings and muted crosses, the strings sounding the root in the accent.
#pragma once

#include "notation/Voicing.h"

#include <QRectF>
#include <QWidget>

class QPainter;

namespace fv {

// Draws the diagram into `box` (its own top-left is the diagram's origin).
void paintChordDiagram(QPainter& painter, const QRectF& box, const Voicing& voicing, int rootPitchClass);

class ChordDiagram : public QWidget {
public:
    ChordDiagram(const Voicing& voicing, int rootPitchClass, QWidget* parent = nullptr);
    void setFingering(const Voicing& voicing, int rootPitchClass);
    const Voicing& voicing() const { return voicing_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Voicing voicing_;
    int rootPitchClass_;
};

} // namespace fv
